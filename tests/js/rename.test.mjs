// The rename script in real Chromium on the route planner's trip page, run the way the host runs
// it: its text called with the launch URL's names as a JSON array and the launch URL's origin. A stand-in for the host's
// message channel records what the script posts, and a count of the observers watching the
// document's body shows how many the script leaves behind. Time is faked and stands still unless
// a test moves it, so "50 ms after the page settles" is exact.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, repoRoot } from './support/chromium.mjs';
import { startRouteServer } from '../fixtures/routes/server.mjs';

const RENAME = await readFile(join(repoRoot, 'app', 'RenameRoutes.js'), 'utf8');

const HEADINGS = '#layout-body div.route-items-list div.cont h4';
const STOPS = ['Old Town Square', 'Riverside Walk', 'Castle Hill', 'Botanical Garden', 'Vineyard Terrace', 'Monastery Library'];

const BRIDGE = `
  window.__posted = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = { postMessage: function (message) { window.__posted.push(message); } };
`;

const OBSERVERS = `
  (function () {
    var Native = window.MutationObserver;
    var live = new Set();
    window.__NativeMutationObserver = Native;
    window.__bodyObservers = function () { return live.size; };
    window.MutationObserver = class extends Native {
      observe(target, options) {
        if (target === document.body) live.add(this);
        return super.observe(target, options);
      }
      disconnect() {
        live.delete(this);
        return super.disconnect();
      }
    };
  })();
`;

// The host's encoding of the launch URL's names: JSON, with markup characters and the line
// separators escaped so that the array is safe anywhere in script text.
function hostArray(names) {
  return JSON.stringify(names).replace(/[<>&\u2028\u2029]/g, (c) => `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`);
}

// The host hands over the launch URL's origin too; by default the trip page's own.
const run = (page, urlNames = [], urlOrigin = server.origin) =>
  page.evaluate(`${RENAME}(${hostArray(urlNames)}, ${JSON.stringify(urlOrigin)});`);

let browser;
let server;

before(async () => {
  browser = await launchBrowser();
  server = await startRouteServer();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens a trip page (`flags` go in its hash), puts `windowName` (when given) in window.name, and
// hands the page to `body`. The page is checked for script errors afterwards.
async function withTrip({ flags = '', windowName, bridge = BRIDGE } = {}, body) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  try {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    if (bridge) await page.addInitScript({ content: bridge });
    await page.addInitScript({ content: OBSERVERS });
    await page.goto(`${server.origin}/trips/Autumn_Part2.json&n=Anna|Ben+Carter${flags ? `#${flags}` : ''}`);
    if (windowName !== undefined) await page.evaluate((name) => { window.name = name; }, windowName);
    await body(page);
    assert.deepEqual(errors, []);
  } finally {
    await page.close();
  }
}

const headings = (page) => page.evaluate((selector) => [...document.querySelectorAll(selector)].map((h) => h.textContent), HEADINGS);
const posted = (page) => page.evaluate(() => window.__posted);
const observers = (page) => page.evaluate(() => window.__bodyObservers());
// The page's h4 elements that are no route headings: the list's summary and the notes.
const otherHeadings = (page) => page.evaluate(() => [...document.querySelectorAll('.route-summary h4, .trip-notes h4')].map((h) => h.textContent));

// Moves time on by `ms` and answers how many changes the page saw meanwhile.
async function changesWithin(page, ms) {
  await page.evaluate(() => {
    window.__changes = 0;
    window.__watch = new window.__NativeMutationObserver((records) => { window.__changes += records.length; });
    window.__watch.observe(document.body, { childList: true, characterData: true, subtree: true, attributes: true });
  });
  await page.clock.runFor(ms);
  return page.evaluate(() => { window.__watch.disconnect(); return window.__changes; });
}

// Names as window.name carries them.
const named = (names) => JSON.stringify({ quorvex_names: names });

describe('rename script', () => {
  describe('relabels the route headings with the names in window.name', () => {
    const cases = [
      { name: 'two names over four stops: the rest keep their titles', names: 'Anna|Ben Carter', shown: ['Anna', 'Ben Carter', 'Castle Hill', 'Botanical Garden'], post: 'Anna - Ben Carter' },
      { name: 'more names than stops: the extra names are unused', names: 'Anna|Ben|Carla|Dan|Eva|Fred', shown: ['Anna', 'Ben', 'Carla', 'Dan'], post: 'Anna - Ben - Carla - Dan - Eva - Fred' },
      { name: '"||" empties the heading at its place', names: 'Anna||Carla', shown: ['Anna', '', 'Carla', 'Botanical Garden'], post: 'Anna -  - Carla' },
      { name: 'a trailing "|" empties the next heading', names: 'Anna|', shown: ['Anna', '', 'Castle Hill', 'Botanical Garden'], post: 'Anna - ' },
      { name: 'names are used exactly as written', names: ' Anna |Ben\tCarter', shown: [' Anna ', 'Ben\tCarter', 'Castle Hill', 'Botanical Garden'], post: ' Anna  - Ben\tCarter' },
      { name: 'a name equal to the title', names: 'Old Town Square|Ben', shown: ['Old Town Square', 'Ben', 'Castle Hill', 'Botanical Garden'], post: 'Old Town Square - Ben' },
      { name: 'six stops', flags: 'stops=6', names: 'Anna|Ben', shown: ['Anna', 'Ben', ...STOPS.slice(2)], post: 'Anna - Ben' },
      { name: 'a page without route items is left alone', flags: 'stops=0', names: 'Anna|Ben', shown: [], post: 'Anna - Ben' },
    ];
    for (const { name, flags, names, shown, post } of cases) {
      test(name, () => withTrip({ flags, windowName: named(names) }, async (page) => {
        const others = await otherHeadings(page);
        await run(page);
        assert.deepEqual(await headings(page), shown);
        assert.deepEqual(await posted(page), [post]);
        assert.deepEqual(await otherHeadings(page), others, 'only route headings are relabelled');
        assert.equal(await changesWithin(page, 500), 0, 'the page comes to rest');
      }));
    }

    test('names that the page put in window.name itself', () => withTrip({ flags: 'names=Anna|Ben%20Carter' }, async (page) => {
      await run(page);
      assert.deepEqual(await headings(page), ['Anna', 'Ben Carter', 'Castle Hill', 'Botanical Garden']);
    }));
  });

  describe('without names in window.name it renames nothing, posts nothing and still observes', () => {
    const cases = [
      { name: 'empty', windowName: '' },
      { name: 'not JSON', windowName: 'Anna|Ben' },
      { name: 'JSON without the names', windowName: '{"route":"autumn"}' },
      { name: 'empty names', windowName: named('') },
      { name: 'names that are no text', windowName: '{"quorvex_names":["Anna","Ben"]}' },
      { name: 'a number for names', windowName: '{"quorvex_names":7}' },
      { name: 'JSON null', windowName: 'null' },
      { name: 'a JSON string', windowName: '"Anna|Ben"' },
    ];
    for (const { name, windowName } of cases) {
      test(name, () => withTrip({ windowName }, async (page) => {
        await run(page);
        assert.deepEqual(await headings(page), STOPS.slice(0, 4));
        assert.deepEqual(await posted(page), []);
        assert.equal(await observers(page), 1);
        await page.evaluate(() => window.tripPage.render());
        await page.clock.runFor(100);
        assert.deepEqual(await headings(page), STOPS.slice(0, 4));
      }));
    }
  });

  describe('undoes the page\'s own rewrites 50 ms after they settle', () => {
    const renamed = ['Anna', 'Ben Carter', 'Castle Hill', 'Botanical Garden'];
    const cases = [
      { name: 'the list rebuilt', rewrite: () => window.tripPage.render(), shown: STOPS.slice(0, 4) },
      { name: 'a heading\'s text edited in place', rewrite: () => window.tripPage.retitle(1, 'Riverside Walk (closed)'), shown: ['Anna', 'Riverside Walk (closed)', 'Castle Hill', 'Botanical Garden'] },
      { name: 'the page\'s refresh button', rewrite: () => document.getElementById('refresh').click(), shown: STOPS.slice(0, 4) },
    ];
    for (const { name, rewrite, shown } of cases) {
      test(name, () => withTrip({ windowName: named('Anna|Ben Carter') }, async (page) => {
        await run(page);
        await page.clock.runFor(500);
        await page.evaluate(rewrite);
        assert.deepEqual(await headings(page), shown, 'the rewrite shows at first');
        await page.clock.runFor(30);
        await page.evaluate(rewrite);
        await page.clock.runFor(45);
        assert.deepEqual(await headings(page), shown, 'a burst of changes delays the pass');
        await page.clock.runFor(10);
        assert.deepEqual(await headings(page), renamed, 'renamed 50 ms after the last change');
        assert.deepEqual(await posted(page), ['Anna - Ben Carter'], 'the pass posts nothing');
      }));
    }
  });

  describe('run again in the same document', () => {
    test('leaves exactly one observer, and the newest names win', () => withTrip({ windowName: named('Anna|Ben') }, async (page) => {
      await run(page);
      assert.equal(await observers(page), 1);
      await page.evaluate(() => { window.name = JSON.stringify({ quorvex_names: 'Dana|Eli' }); });
      await run(page);
      assert.equal(await observers(page), 1);
      assert.deepEqual(await headings(page), ['Dana', 'Eli', 'Castle Hill', 'Botanical Garden']);
      await page.evaluate(() => window.tripPage.render());
      await page.clock.runFor(60);
      assert.deepEqual(await headings(page), ['Dana', 'Eli', 'Castle Hill', 'Botanical Garden']);
      assert.deepEqual(await posted(page), ['Anna - Ben', 'Dana - Eli']);
    }));

    test('cancels the pass that the earlier run had pending', () => withTrip({ windowName: named('Anna|Ben') }, async (page) => {
      await run(page);
      await page.evaluate(() => window.tripPage.render());
      await page.clock.runFor(20);
      // The page drops its names; the earlier run's pass, due in 30 ms, must not bring them back.
      await page.evaluate(() => { window.name = ''; });
      await run(page);
      await page.clock.runFor(100);
      assert.deepEqual(await headings(page), STOPS.slice(0, 4));
      assert.equal(await observers(page), 1);
    }));

    test('a third run still leaves one', () => withTrip({ windowName: '' }, async (page) => {
      for (let i = 0; i < 3; i++) await run(page);
      assert.equal(await observers(page), 1);
    }));
  });

  describe('takes the launch URL\'s names when window.name has none', () => {
    const cases = [
      { name: 'empty window.name', windowName: '', urlNames: ['Anna', 'Ben Carter'], shown: ['Anna', 'Ben Carter', 'Castle Hill', 'Botanical Garden'], post: ['Anna - Ben Carter'] },
      { name: 'window.name not JSON', windowName: 'tab-7', urlNames: ['Anna'], shown: ['Anna', ...STOPS.slice(1, 4)], post: ['Anna'] },
      { name: 'window.name with empty names', windowName: named(''), urlNames: ['Anna', 'Ben'], shown: ['Anna', 'Ben', ...STOPS.slice(2, 4)], post: ['Anna - Ben'] },
      { name: 'window.name\'s names win', windowName: named('Dana|Eli'), urlNames: ['Anna', 'Ben'], shown: ['Dana', 'Eli', ...STOPS.slice(2, 4)], post: ['Dana - Eli'] },
      { name: 'an empty name between two', windowName: '', urlNames: ['Anna', '', 'Carla'], shown: ['Anna', '', 'Carla', 'Botanical Garden'], post: ['Anna -  - Carla'] },
      { name: 'no "&n=" in the URL', windowName: '', urlNames: [], shown: STOPS.slice(0, 4), post: [] },
      { name: 'an "&n=" with nothing after it', windowName: '', urlNames: [''], shown: STOPS.slice(0, 4), post: [] },
    ];
    for (const { name, windowName, urlNames, shown, post } of cases) {
      test(name, () => withTrip({ windowName }, async (page) => {
        await run(page, urlNames);
        assert.deepEqual(await headings(page), shown);
        assert.deepEqual(await posted(page), post);
        await page.evaluate(() => window.tripPage.render());
        await page.clock.runFor(60);
        assert.deepEqual(await headings(page), shown, 'kept through a rewrite');
      }));
    }
  });

  describe('keeps the launch URL\'s names to the launch URL\'s origin', () => {
    const port = () => Number(new URL(server.origin).port);
    const elsewhere = [
      { name: 'another port', origin: () => `http://127.0.0.1:${port() + 1}` },
      { name: 'another scheme', origin: () => `https://127.0.0.1:${port()}` },
      { name: 'another host name for the same address', origin: () => `http://localhost:${port()}` },
      { name: 'the origin with a path', origin: () => `${server.origin}/` },
      { name: 'no origin', origin: () => '' },
      { name: 'an origin that is no text', origin: () => null },
    ];
    for (const { name, origin } of elsewhere) {
      test(`${name}: no names of its own, nothing renamed or posted`, () => withTrip({ windowName: '' }, async (page) => {
        await run(page, ['Anna', 'Ben'], origin());
        assert.deepEqual(await headings(page), STOPS.slice(0, 4));
        assert.deepEqual(await posted(page), []);
        assert.equal(await observers(page), 1, 'the script still ran');
      }));
      test(`${name}: the page's own names still rename`, () => withTrip({ windowName: named('Dana|Eli') }, async (page) => {
        await run(page, ['Anna', 'Ben'], origin());
        assert.deepEqual(await headings(page), ['Dana', 'Eli', ...STOPS.slice(2, 4)]);
        assert.deepEqual(await posted(page), ['Dana - Eli']);
      }));
    }

    // A page that replaced what the script calls learns nothing unless it is on the origin; on
    // the origin the same hooks see the names, which shows they would catch a leak.
    const HOOKS = () => {
      const seen = [];
      window.__seen = seen;
      const join = Array.prototype.join;
      const look = (value) => {
        const text = value && typeof value === 'object' && typeof value.length === 'number' ? join.call(value, '|') : value;
        if (typeof text === 'string' && text.includes('Anna')) seen.push(text);
      };
      for (const [owner, key] of [[Array.prototype, 'map'], [Array.prototype, 'join'], [Array, 'isArray'], [JSON, 'parse'], [window, 'String']]) {
        const original = owner[key];
        owner[key] = function (...args) { look(this); args.forEach(look); return original.apply(this, args); };
      }
      for (const [proto, key] of [[Node.prototype, 'textContent'], [HTMLElement.prototype, 'innerText']]) {
        const property = Object.getOwnPropertyDescriptor(proto, key);
        Object.defineProperty(proto, key, { ...property, set(value) { look(value); property.set.call(this, value); } });
      }
    };
    for (const { name, origin, leaks } of [
      { name: 'off the origin', origin: () => `http://127.0.0.1:${port() + 1}`, leaks: false },
      { name: 'on the origin', origin: () => server.origin, leaks: true },
    ]) {
      test(`a page that hooks the script's calls, ${name}`, () => withTrip({ windowName: '' }, async (page) => {
        await page.evaluate(HOOKS);
        await run(page, ['Anna', 'Ben'], origin());
        const seen = await page.evaluate(() => window.__seen.length);
        const sent = await posted(page);
        if (leaks) {
          assert.ok(seen > 0 && sent.length === 1, 'the hooks see the names on the origin');
        } else {
          assert.equal(seen, 0);
          assert.deepEqual(sent, []);
        }
      }));
    }
  });

  describe('names are text, never markup or code', () => {
    // Six names for the six stops; the last two hold line breaks, which must stay text too.
    const hostile = [
      'Ben "Bo" O\'Hara \\ \u00e9t\u00e9 \ud83d\ude8c',
      '</script><script>window.pwned = 1</script>',
      '<img src=x onerror="window.pwned = 2">',
      'Fish &amp; Chips & ${window.pwned = 3} \u2028',
      'Two\nlines',
      'Carriage\r\nreturn',
    ];
    const channels = [
      { name: 'from window.name', windowName: named(hostile.join('|')), urlNames: [] },
      { name: 'from the launch URL', windowName: '', urlNames: hostile },
    ];
    for (const { name, windowName, urlNames } of channels) {
      test(name, () => withTrip({ flags: 'stops=6', windowName }, async (page) => {
        await run(page, urlNames);
        const shown = await page.evaluate((selector) => [...document.querySelectorAll(selector)].map((h) => ({
          text: h.textContent, elements: h.children.length,
        })), HEADINGS);
        assert.deepEqual(shown, hostile.map((text) => ({ text, elements: 0 })));
        assert.equal(await page.evaluate(() => window.pwned), undefined);
        assert.equal(await page.evaluate(() => document.querySelectorAll('img, #layout-body script').length), 0);
        assert.deepEqual(await posted(page), [hostile.join(' - ')]);
        await page.clock.runFor(100);
        assert.equal(await changesWithin(page, 500), 0, 'the page comes to rest');
      }));
    }
  });

  describe('without a working host channel it still renames', () => {
    const cases = [
      { name: 'no chrome.webview', bridge: 'if (window.chrome) delete window.chrome.webview;' },
      { name: 'a chrome.webview without postMessage', bridge: 'window.chrome = window.chrome || {}; window.chrome.webview = {};' },
      { name: 'a postMessage that throws', bridge: 'window.chrome = window.chrome || {}; window.chrome.webview = { postMessage() { throw new Error("closed"); } };' },
    ];
    for (const { name, bridge } of cases) {
      test(name, () => withTrip({ bridge, windowName: named('Anna|Ben') }, async (page) => {
        await run(page);
        assert.deepEqual(await headings(page), ['Anna', 'Ben', 'Castle Hill', 'Botanical Garden']);
        assert.equal(await observers(page), 1);
      }));
    }
  });

  // The fake clock belongs to the whole browser context, so this runs in a browser of its own.
  describe('with the page\'s own timers', () => {
    let realBrowser;
    before(async () => { realBrowser = await launchBrowser(); });
    after(async () => { await realBrowser?.close(); });

    test('the launch URL\'s names come back after the page refreshes itself', async () => {
      const page = await realBrowser.newPage();
      try {
        await page.addInitScript({ content: BRIDGE });
        await page.goto(`${server.origin}/trips/Autumn_Part2.json&n=Anna|Ben+Carter#refresh=1500`);
        await run(page, ['Anna', 'Ben Carter']);
        assert.deepEqual(await headings(page), ['Anna', 'Ben Carter', 'Castle Hill', 'Botanical Garden']);
        await page.waitForFunction(() => document.querySelector('.trip-updated').textContent !== '', null, { timeout: 10_000 });
        await page.waitForFunction((selector) => document.querySelector(selector).textContent === 'Anna', HEADINGS, { timeout: 10_000 });
        assert.deepEqual(await headings(page), ['Anna', 'Ben Carter', 'Castle Hill', 'Botanical Garden']);
        assert.deepEqual(await posted(page), ['Anna - Ben Carter']);
      } finally {
        await page.close();
      }
    });
  });
});
