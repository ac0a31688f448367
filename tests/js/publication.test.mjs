// How the catalog and the geometry core publish themselves when they run as page scripts in
// Chromium: read-only, hidden, replaceable globals, or module.exports where a CommonJS module exists.
import { after, before, describe, it, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, repoRoot, serve } from './support/chromium.mjs';

const I18N = readFileSync(`${repoRoot}/scripts/solver/i18n.js`, 'utf8');
const CORE = readFileSync(`${repoRoot}/scripts/solver/core.js`, 'utf8');
const SCRIPTS = [['JigidiSolverI18n', I18N], ['JigidiSolverCore', CORE]];

// Records at parse time what the bundle defined before any page script ran.
const PAGE = `<!doctype html><meta charset="utf-8"><title>publication</title>
<script>window.seenAtParse = [typeof window.JigidiSolverI18n, typeof window.JigidiSolverCore];</script>`;
const TAGS_PAGE = `<!doctype html><meta charset="utf-8"><title>files</title>
<script src="/scripts/solver/i18n.js"></script><script src="/scripts/solver/core.js"></script>`;

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await serve(repoRoot, {
    '/page.html': { body: PAGE },
    '/tags.html': { body: TAGS_PAGE },
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function withPage(fn) {
  const page = await browser.newPage();
  try {
    return await fn(page);
  } finally {
    await page.close();
  }
}

// What the page sees of one published global.
function describeGlobal(name) {
  const descriptor = Object.getOwnPropertyDescriptor(window, name);
  if (!descriptor) return null;
  const api = descriptor.value;
  const strictWrite = (() => {
    'use strict';
    try { window[name] = {}; return 'allowed'; } catch (error) { return error.name; }
  })();
  return {
    configurable: descriptor.configurable,
    enumerable: descriptor.enumerable,
    writable: descriptor.writable,
    hasGetter: 'get' in descriptor,
    listed: Object.keys(window).includes(name),
    members: Object.keys(api).sort(),
    functions: Object.keys(api).filter((key) => typeof api[key] === 'function').sort(),
    strictWrite,
    unchanged: window[name] === api,
  };
}

const EXPECTED = {
  JigidiSolverI18n: {
    members: ['messages', 'resolveLanguage', 'translate'],
    functions: ['resolveLanguage', 'translate'],
  },
  JigidiSolverCore: {
    members: ['accountState', 'aligned', 'drawMatrix', 'identity', 'inverse', 'multiply', 'point', 'targetMatrix'],
  },
};
EXPECTED.JigidiSolverCore.functions = EXPECTED.JigidiSolverCore.members;

function assertPublished(seen, name) {
  assert.deepEqual(seen, {
    configurable: true, enumerable: false, writable: false, hasGetter: false, listed: false,
    ...EXPECTED[name], strictWrite: 'TypeError', unchanged: true,
  }, name);
}

// The ways a page receives the scripts: inline tags, as the host's document-creation bundle
// (catalog and core joined by CR LF), and as files fetched over HTTP.
const LOADERS = [
  ['as inline page scripts', async (page) => {
    await page.goto(`${server.origin}/page.html`);
    for (const [, content] of SCRIPTS) await page.addScriptTag({ content });
  }],
  ['as a document-creation bundle', async (page) => {
    await page.addInitScript({ content: `${I18N}\r\n${CORE}` });
    await page.goto(`${server.origin}/page.html`);
    assert.deepEqual(await page.evaluate(() => window.seenAtParse), ['object', 'object'],
      'both globals exist before the page\'s own scripts run');
  }],
  ['as script files', async (page) => {
    await page.goto(`${server.origin}/tags.html`);
  }],
];

describe('published as page globals', () => {
  for (const [name, load] of LOADERS) {
    test(name, () => withPage(async (page) => {
      await load(page);
      for (const [global] of SCRIPTS) assertPublished(await page.evaluate(describeGlobal, global), global);
      // The texts arrive intact, accents and all, and the core works in the page.
      assert.deepEqual(await page.evaluate(() => [
        window.JigidiSolverI18n.translate('de-DE', 'ready', { count: 7 }),
        window.JigidiSolverI18n.translate('fr', 'stop'),
        window.JigidiSolverCore.inverse([2, 0, 0, 4, 10, 20]).map((value) => value + 0),
      ]), [
        'Bereit · 7 Teile erkannt. Klicke auf „Puzzle lösen“, um zu starten.',
        'Stop',
        [0.5, 0, 0, 0.25, -5, -5],
      ]);
    }));
  }

  it('adds nothing else to the window', () => withPage(async (page) => {
    await page.goto(`${server.origin}/page.html`);
    const before = await page.evaluate(() => Object.getOwnPropertyNames(window));
    for (const [, content] of SCRIPTS) await page.addScriptTag({ content });
    const added = await page.evaluate((names) => Object.getOwnPropertyNames(window)
      .filter((name) => !names.includes(name)), before);
    assert.deepEqual(added.sort(), ['JigidiSolverCore', 'JigidiSolverI18n']);
  }));

  it('is replaced by a second run', () => withPage(async (page) => {
    await page.goto(`${server.origin}/page.html`);
    for (const [, content] of SCRIPTS) await page.addScriptTag({ content });
    await page.evaluate(() => {
      window.firstRun = [window.JigidiSolverI18n, window.JigidiSolverCore];
      window.JigidiSolverI18n.messages.en.stop = 'changed by the page';
    });
    for (const [, content] of SCRIPTS) await page.addScriptTag({ content });
    for (const [global] of SCRIPTS) assertPublished(await page.evaluate(describeGlobal, global), global);
    assert.deepEqual(await page.evaluate(() => [
      window.JigidiSolverI18n !== window.firstRun[0],
      window.JigidiSolverCore !== window.firstRun[1],
      window.JigidiSolverI18n.translate('en', 'stop'),
    ]), [true, true, 'Stop']);
  }));
});

describe('published through module.exports', () => {
  const CASES = [
    ['a module with exports takes the API and no global appears', '{ exports: {} }', true],
    ['a module with null exports leaves publication to the global', '{ exports: null }', false],
    ['a module without exports leaves publication to the global', '{}', false],
  ];
  for (const [name, moduleSource, exported] of CASES) {
    test(name, () => withPage(async (page) => {
      await page.goto(`${server.origin}/page.html`);
      for (const [global, content] of SCRIPTS) {
        await page.addScriptTag({ content: `window.module = ${moduleSource};` });
        await page.addScriptTag({ content });
        const seen = await page.evaluate((global) => ({
          global: Object.getOwnPropertyDescriptor(window, global) !== undefined,
          exportsKeys: window.module.exports ? Object.keys(window.module.exports).sort() : null,
        }), global);
        if (exported) {
          assert.deepEqual(seen, { global: false, exportsKeys: EXPECTED[global].members }, global);
        } else {
          assert.equal(seen.global, true, global);
          assertPublished(await page.evaluate(describeGlobal, global), global);
        }
      }
    }));
  }
});
