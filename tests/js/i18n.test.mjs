// The solver's message catalog, loaded as a CommonJS module.
import { describe, it, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { compileFunction } from 'node:vm';
import { createRequire } from 'node:module';
import { repoRoot } from './support/chromium.mjs';

const I18N_PATH = `${repoRoot}/scripts/solver/i18n.js`;
const CORE_PATH = `${repoRoot}/scripts/solver/core.js`;

// The repository's package.json declares ES modules, so require() would load the page scripts as
// modules without `module`; run them in the CommonJS wrapper instead, in this realm so that their
// arrays and errors compare with ours. Each call gives a fresh copy.
function loadCommonJs(path) {
  const module = { exports: {} };
  const wrapper = compileFunction(readFileSync(path, 'utf8'),
    ['exports', 'require', 'module', '__filename', '__dirname'], { filename: path });
  wrapper.call(module.exports, module.exports, createRequire(path), module, path, `${repoRoot}/scripts/solver`);
  return module.exports;
}

const ENGLISH_KEYS = [
  'description', 'title', 'collapse', 'expand', 'start', 'stop', 'hint', 'checkingAccount', 'guest',
  'member', 'memberBlocked', 'unknownBlocked', 'waiting', 'ready', 'stopping', 'stopped', 'unreadable',
  'notLoaded', 'tooLarge', 'zooming', 'zoomFailed', 'alreadyComplete', 'paused', 'incompleteCapture',
  'complete', 'progress', 'scaleChanged', 'notJoined', 'inaccessible', 'cannotUncover', 'uncovering',
  'unresponsive', 'captureFailed', 'noCapture', 'invalidTransform', 'rotatedPieces',
];

const PLACEHOLDERS = {
  ready: ['count'], incompleteCapture: ['count', 'total'], complete: ['moves'],
  progress: ['done', 'moves', 'total'], captureFailed: ['error'],
};

const placeholdersOf = (text) => [...text.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();

describe('catalog file', () => {
  const bytes = readFileSync(I18N_PATH);

  it('is UTF-8 without a byte-order mark, with LF line ends and exactly one final LF', () => {
    assert.doesNotThrow(() => new TextDecoder('utf-8', { fatal: true }).decode(bytes));
    const text = bytes.toString('utf8');
    assert.notEqual(text.charCodeAt(0), 0xfeff);
    assert.equal(text[0], '(');
    assert.ok(!text.includes('\r'), 'no CR');
    assert.ok(text.endsWith('\n') && !text.endsWith('\n\n'));
  });

  it('holds its accented letters as characters, not escapes', () => {
    const text = bytes.toString('utf8');
    for (const word of ['přihlášení', 'Puzzlelöser', '„Puzzle lösen“', '…', ' · ', '−', '▶']) {
      assert.ok(text.includes(word), word);
    }
    assert.ok(!/\\u[0-9a-fA-F]{4}/.test(text), 'no \\u escapes');
  });
});

describe('message table', () => {
  const { messages } = loadCommonJs(I18N_PATH);

  it('has English, Czech and German in that order', () => {
    assert.deepEqual(Object.keys(messages), ['en', 'cs', 'de']);
  });

  it('has the 36 English keys in their order', () => {
    assert.deepEqual(Object.keys(messages.en), ENGLISH_KEYS);
  });

  for (const language of ['cs', 'de']) {
    test(`${language} has exactly the English keys, in the English order, with the same placeholders`, () => {
      assert.deepEqual(Object.keys(messages[language]), Object.keys(messages.en));
      for (const key of ENGLISH_KEYS) {
        assert.equal(typeof messages[language][key], 'string', key);
        assert.deepEqual(placeholdersOf(messages[language][key]), placeholdersOf(messages.en[key]), key);
      }
    });
  }

  it('uses only the five placeholder names, where they belong', () => {
    for (const key of ENGLISH_KEYS) {
      assert.deepEqual(placeholdersOf(messages.en[key]), PLACEHOLDERS[key] || [], key);
    }
  });

  describe('typography in every language', () => {
    const ELLIPSIS_KEYS = ['checkingAccount', 'waiting', 'stopping', 'zooming', 'uncovering'];
    for (const language of ['en', 'cs', 'de']) {
      test(language, () => {
        const table = messages[language];
        for (const key of ENGLISH_KEYS) {
          assert.ok(!table[key].includes('...'), `${key} has three full stops`);
          assert.equal(table[key].trim(), table[key], `${key} has outer white space`);
        }
        for (const key of ELLIPSIS_KEYS) assert.ok(table[key].endsWith('\u2026'), key);
        for (const key of ['ready', 'progress']) assert.ok(table[key].includes(' \u00b7 '), key);
        for (const key of ['tooLarge', 'zoomFailed']) assert.ok(table[key].includes('\u2212'), key);
        assert.ok(table.paused.includes('\u25b6'));
      });
    }

    it('quotes the German start label in German quotes', () => {
      assert.ok(messages.de.ready.includes(`\u201e${messages.de.start}\u201c`));
    });
  });

  // The panel writes the texts into its markup as they are, and `collapse` into quoted attribute
  // values, so a markup character in any of them would change the panel instead of showing.
  it('holds no markup character in any language', () => {
    for (const language of ['en', 'cs', 'de']) {
      for (const key of ENGLISH_KEYS) {
        const found = messages[language][key].match(/[<>&"']/);
        assert.equal(found, null, `${language}.${key} holds ${found && found[0]}`);
      }
    }
  });

  describe('texts', () => {
    const CASES = [
      ['en', 'title', 'Jigidi solver'],
      ['cs', 'title', 'Jigidi solver'],
      ['de', 'title', 'Jigidi-Puzzlelöser'],
      ['en', 'checkingAccount', 'Checking sign-in status…'],
      ['en', 'tooLarge', 'The full puzzle does not fit. Zoom out using − and try again.'],
      ['en', 'paused', 'Resume the game with ▶ first.'],
      ['en', 'progress', 'Solving: {done}/{total} pieces in place · {moves} moves'],
      ['en', 'rotatedPieces', 'This version does not support rotated pieces.'],
      ['cs', 'ready', 'Připraveno · rozpoznáno {count} dílků. Spusť skládání tlačítkem.'],
      ['cs', 'zoomFailed', 'Nepodařilo se oddálit puzzle. Oddal ho ručně tlačítkem −.'],
      ['cs', 'uncovering', 'Uvolňuji zakrytý dílek…'],
      ['de', 'ready', 'Bereit · {count} Teile erkannt. Klicke auf „Puzzle lösen“, um zu starten.'],
      ['de', 'unreadable', 'Der Browser konnte die Teile nicht auslesen. '
        + 'Das Bild muss den Zugriff von anderen Ursprüngen erlauben (CORS).'],
      ['de', 'rotatedPieces', 'Diese Version unterstützt keine gedrehten Teile.'],
    ];
    for (const [language, key, text] of CASES) {
      test(`${language}.${key}`, () => assert.equal(messages[language][key], text));
    }
  });
});

describe('resolveLanguage', () => {
  const { resolveLanguage } = loadCommonJs(I18N_PATH);
  const CASES = [
    ['cs-CZ', 'cs'], ['de_AT', 'de'], [' DE ', 'de'], ['\tde\n', 'de'], ['EN-gb', 'en'], ['cs', 'cs'],
    ['sk', 'en'], ['fr-FR', 'en'], ['', 'en'], [undefined, 'en'], [null, 'en'], [42, 'en'],
    [['de'], 'en'], ['constructor', 'en'], ['toString', 'en'], ['__proto__', 'en'], ['-de', 'en'],
    ['_cs', 'en'], ['d e', 'en'],
  ];
  for (const [tag, expected] of CASES) {
    test(`${JSON.stringify(tag) ?? String(tag)} is ${expected}`, () => assert.equal(resolveLanguage(tag), expected));
  }
});

describe('translate', () => {
  const { messages, translate } = loadCommonJs(I18N_PATH);

  describe('fills placeholders', () => {
    const CASES = [
      ['stop for an unknown language is English', ['fr', 'stop'], 'Stop'],
      ['Czech ready with a count', ['cs', 'ready', { count: 12 }],
        'Připraveno · rozpoznáno 12 dílků. Spusť skládání tlačítkem.'],
      ['a missing value stays as written', ['en', 'progress', { done: 3, total: 10 }],
        'Solving: 3/10 pieces in place · {moves} moves'],
      ['without values nothing is filled', ['de', 'incompleteCapture'],
        'Nur {count} von {total} Teilen erkannt. Lade die Seite mit aktiviertem Puzzlelöser neu.'],
      ['zero counts as present', ['en', 'complete', { moves: 0 }], 'Done! Puzzle solved (0 moves).'],
      ['false counts as present', ['en', 'complete', { moves: false }], 'Done! Puzzle solved (false moves).'],
      ['the empty text counts as present', ['en', 'captureFailed', { error: '' }], 'Could not capture the pieces: '],
      ['numbers appear without grouping', ['en', 'complete', { moves: 12345 }], 'Done! Puzzle solved (12345 moves).'],
      ['null and undefined values are inserted as text',
        ['en', 'incompleteCapture', { count: null, total: undefined }],
        'Only null of undefined pieces detected. Reload the page with the solver enabled.'],
      ['an inserted placeholder is not expanded', ['en', 'captureFailed', { error: 'Only {count} left', count: 3 }],
        'Could not capture the pieces: Only {count} left'],
      ['replacement patterns in a value are literal', ['en', 'captureFailed', { error: "$& $1 $$ $'" }],
        "Could not capture the pieces: $& $1 $$ $'"],
      ['inherited values do not count', ['en', 'complete', Object.create({ moves: 5 })],
        'Done! Puzzle solved ({moves} moves).'],
      ['the language tag is resolved', [' CS_cz', 'stop'], 'Zastavit'],
    ];
    for (const [name, args, expected] of CASES) {
      test(name, () => assert.equal(translate(...args), expected));
    }
  });

  it('takes the value from toString of an object', () => {
    const error = { toString: () => 'boom' };
    assert.equal(translate('en', 'captureFailed', { error }), 'Could not capture the pieces: boom');
  });

  describe('unknown keys', () => {
    for (const [language, key] of [['en', 'nope'], ['de', 'nope'], ['en', 'toString'], ['cs', 'constructor'],
      ['en', '__proto__'], ['de', 'hasOwnProperty'], ['en', ''], ['en', undefined]]) {
      test(`${language} ${String(key)}`, () => {
        assert.throws(() => translate(language, key), (error) => error instanceof Error
          && error.message === `Unknown translation key: ${key}`);
      });
    }

    it('are not found on a polluted prototype either', () => {
      Object.prototype.pollutedKey = 'polluted';
      Object.prototype.count = 99;
      try {
        assert.throws(() => translate('en', 'pollutedKey'), /^Error: Unknown translation key: pollutedKey$/);
        assert.equal(translate('cs', 'ready', {}), messages.cs.ready);
      } finally {
        delete Object.prototype.pollutedKey;
        delete Object.prototype.count;
      }
    });
  });

  describe('falls back to English per key', () => {
    // A fresh catalog per case: `messages` is the live table that translate reads.
    const CASES = [
      ['a null text', (cs) => { cs.stop = null; }, 'Stop'],
      ['an undefined text', (cs) => { cs.stop = undefined; }, 'Stop'],
      ['a deleted text', (cs) => { delete cs.stop; }, 'Stop'],
      ['but not an empty one', (cs) => { cs.stop = ''; }, ''],
    ];
    for (const [name, change, expected] of CASES) {
      test(name, () => {
        const catalog = loadCommonJs(I18N_PATH);
        change(catalog.messages.cs);
        assert.equal(catalog.translate('cs', 'stop'), expected);
        assert.equal(catalog.translate('cs', 'start'), 'Složit puzzle', 'other keys stay Czech');
      });
    }

    it('fails when English lacks the key as well', () => {
      const catalog = loadCommonJs(I18N_PATH);
      delete catalog.messages.cs.stop;
      delete catalog.messages.en.stop;
      assert.throws(() => catalog.translate('cs', 'stop'), /Unknown translation key: stop/);
    });
  });

  it('only replaces brace-delimited word names, left to right', () => {
    const catalog = loadCommonJs(I18N_PATH);
    catalog.messages.en.stop = '{a-b} {} { count } {{count}} {count}{count} {x_1}';
    assert.equal(catalog.translate('en', 'stop', { count: 7, 'a-b': 1, x_1: '{count}' }),
      '{a-b} {} { count } {7} 77 {count}');
  });
});

describe('errors of the geometry core, as the solver shows them', () => {
  const { messages, translate } = loadCommonJs(I18N_PATH);
  const core = loadCommonJs(CORE_PATH);
  const caught = (fn) => { try { fn(); } catch (error) { return error; } assert.fail('no error'); };
  const CASES = [
    ['inverse', () => core.inverse([0, 0, 0, 0, 0, 0]), 'invalidTransform', 'Neplatná transformace plátna.'],
    ['targetMatrix', () => core.targetMatrix([0, 1, -1, 0, 0, 0], { width: 1, height: 1 }, 500, 500),
      'rotatedPieces', 'Otáčené dílky tato verze nepodporuje.'],
  ];
  for (const [name, fn, code, czech] of CASES) {
    test(`${name} raises a code that is an English catalog key`, () => {
      const error = caught(fn);
      assert.equal(error.code, code);
      assert.ok(Object.hasOwn(messages.en, error.code));
      assert.equal(translate('cs', error.code), czech);
    });
  }

  it('shows rotated pieces in the catalog text, not the error message', () => {
    const error = caught(CASES[1][1]);
    assert.equal(error.message, 'Rotated pieces are not supported.');
    assert.equal(translate('en', error.code), 'This version does not support rotated pieces.');
    assert.equal(translate('de', error.code), 'Diese Version unterstützt keine gedrehten Teile.');
  });
});
