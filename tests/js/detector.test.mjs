// The account detector in real Chromium, registered the way the host registers it: a script run at
// the creation of every document, before the page's own scripts. A stand-in for the host's message
// channel, registered first, records every post together with the state of the game's "#body".
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, repoRoot, serve } from './support/chromium.mjs';
import { startFixtureServer } from '../fixtures/server.mjs';

const DETECTOR = await readFile(join(repoRoot, 'app', 'AccountDetector.js'), 'utf8');

const BRIDGE = `
  window.__posted = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage: function (message) {
      var body = document.querySelector('#body');
      window.__posted.push({ message: message, body: body ? body.className : null });
    },
  };
`;

// Game pages, one per case, served from memory: `icons` is the markup of the account icon(s),
// `game` the class of the game's "#body" element (null: no such element), `page` the class of the
// document's body element.
function gamePage({ icons = '<a id="account-status" class="icon guest">Sign in</a>', game = 'game-playing', page = '' }) {
  const body = game === null ? '<main class="content"></main>' : `<main id="body" class="${game}"></main>`;
  return `<!doctype html><html><head><meta charset="utf-8"><title>Puzzle</title></head>
<body class="${page}"><header class="site-header">${icons}</header>${body}</body></html>`;
}

let browser;
let server;
const routes = {};
let nextPage = 0;

// Registers `shape` as a page and answers its URL.
function pageUrl(shape) {
  const path = `/game-${nextPage++}.html`;
  routes[path] = { body: gamePage(shape) };
  return `${server.origin}${path}`;
}

before(async () => {
  browser = await launchBrowser();
  server = await serve(join(repoRoot, 'tests', 'fixtures'), routes);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Opens `url` with the bridge and the detector registered (`detectors` times). With `clock` the
// page's timers are faked and time stands still from before the document is created: the
// detector's first check is at time 0, and only the test moves time on.
async function open(url, { detectors = 1, clock = true, browser: owner = browser } = {}) {
  const page = await owner.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (clock) {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
  }
  await page.addInitScript({ content: BRIDGE });
  for (let i = 0; i < detectors; i++) await page.addInitScript({ content: DETECTOR });
  await page.goto(url);
  page.errors = errors;
  return page;
}

const posted = (page) => page.evaluate(() => window.__posted.map((post) => post.message));

async function withPage(url, options, body) {
  const page = await open(url, options);
  try {
    await body(page);
    assert.deepEqual(page.errors, []);
  } finally {
    await page.close();
  }
}

describe('account detector', () => {
  describe('reports the account it finds', () => {
    const cases = [
      { name: 'a guest icon on a game in play', shape: {}, report: 'guest' },
      { name: 'a guest icon on a paused game', shape: { game: 'game-paused' }, report: 'guest' },
      { name: 'a guest icon on a finished game', shape: { game: 'game-complete' }, report: 'guest' },
      { name: 'a guest icon whose title is blank', shape: { icons: '<a id="account-status" class="guest" title=" \t ">Sign in</a>' }, report: 'guest' },
      { name: 'a member icon', shape: { icons: '<a id="account-status" class="member">IV</a>' }, report: 'member' },
      { name: 'a member icon while the game loads', shape: { icons: '<a id="account-status" class="member">IV</a>', game: 'game-loading' }, report: 'member' },
      { name: 'an icon carrying both classes', shape: { icons: '<a id="account-status" class="guest member"></a>' }, report: 'member' },
      { name: 'a titled icon while the game loads', shape: { icons: '<a id="account-status" title="Ines Varga">IV</a>', game: 'game-loading' }, report: 'member' },
      { name: 'a titled icon while disconnected', shape: { icons: '<a id="account-status" title="Ines Varga">IV</a>', game: 'connection-disconnected' }, report: 'member' },
      { name: 'a titled icon on a page still loading', shape: { icons: '<a id="account-status" title="Ines">IV</a>', page: 'loading' }, report: 'member' },
      { name: 'a titled icon without a game', shape: { icons: '<a id="account-status" title="Ines Varga">IV</a>', game: null }, report: 'member' },
      { name: 'a titled guest icon', shape: { icons: '<a id="account-status" class="guest" title="Ines Varga">IV</a>', game: 'game-error' }, report: 'member' },
    ];
    for (const { name, shape, report } of cases) {
      test(name, () => withPage(pageUrl(shape), {}, async (page) => {
        await page.clock.runFor(200);
        assert.deepEqual(await posted(page), [`JIGIDI_MODE=${report}`]);
      }));
    }
  });

  describe('keeps checking, and reports nothing, until the page decides', () => {
    // Each page holds back the report; `fix` then changes the page so that it decides.
    const cases = [
      { name: 'two account icons', shape: { icons: '<a id="account-status" class="guest"></a><a id="account-status" class="guest"></a>' }, fix: 'document.querySelectorAll("#account-status")[1].remove()', report: 'guest' },
      { name: 'two member icons', shape: { icons: '<a id="account-status" class="member" title="Ines"></a><i id="account-status" class="member"></i>' }, fix: 'document.querySelector("i#account-status").remove()', report: 'member' },
      { name: 'no account icon', shape: { icons: '' }, fix: 'document.querySelector("header").innerHTML = \'<a id="account-status" class="guest"></a>\'', report: 'guest' },
      { name: 'an icon without class or title', shape: { icons: '<a id="account-status" class="icon"></a>' }, fix: 'document.querySelector("#account-status").classList.add("guest")', report: 'guest' },
      { name: 'an icon with a blank title only', shape: { icons: '<a id="account-status" title="   "></a>' }, fix: 'document.querySelector("#account-status").title = "Ines"', report: 'member' },
      { name: 'classes in another case', shape: { icons: '<a id="account-status" class="Guest MEMBER"></a>' }, fix: 'document.querySelector("#account-status").className = "guest"', report: 'guest' },
      { name: 'a guest icon without a game element', shape: { game: null }, fix: 'document.querySelector("main").id = "body"', report: 'guest' },
      ...['connection-disconnected', 'game-loading', 'game-error', 'game-closed'].map((state) => ({
        name: `a guest icon on a game marked "${state}"`,
        shape: { game: `game-view ${state}` },
        fix: `document.querySelector("#body").classList.remove("${state}")`,
        report: 'guest',
      })),
      { name: 'a guest icon on a page whose body is "loading"', shape: { page: 'loading' }, fix: 'document.body.classList.remove("loading")', report: 'guest' },
      { name: 'a guest icon on a game both loading and disconnected', shape: { game: 'game-loading connection-disconnected' }, fix: 'document.querySelector("#body").className = "game-playing"', report: 'guest' },
    ];
    for (const { name, shape, fix, report } of cases) {
      test(name, () => withPage(pageUrl(shape), {}, async (page) => {
        await page.clock.runFor(1000);
        assert.deepEqual(await posted(page), [], 'no report over five retry periods');
        await page.evaluate(fix);
        await page.clock.runFor(200);
        assert.deepEqual(await posted(page), [`JIGIDI_MODE=${report}`], 'the next check reports');
      }));
    }
  });

  test('checks every 200 ms: an icon added at 730 ms is reported at 800 ms', () => withPage(pageUrl({ icons: '' }), {}, async (page) => {
    await page.clock.runFor(730);
    await page.evaluate(() => {
      const icon = Object.assign(document.createElement('a'), { id: 'account-status', className: 'member', title: 'Ines' });
      document.querySelector('header').append(icon);
    });
    await page.clock.runFor(69);
    assert.deepEqual(await posted(page), []);
    await page.clock.runFor(1);
    assert.deepEqual(await posted(page), ['JIGIDI_MODE=member']);
  }));

  describe('reports once per document', () => {
    test('registered twice, it checks and reports once', () => withPage(pageUrl({ game: 'game-loading' }), { detectors: 2 }, async (page) => {
      await page.clock.runFor(600);
      await page.evaluate(() => document.querySelector('#body').classList.remove('game-loading'));
      await page.clock.runFor(1000);
      assert.deepEqual(await posted(page), ['JIGIDI_MODE=guest']);
    }));

    test('after its report it neither checks again nor reports a change', () => withPage(pageUrl({}), {}, async (page) => {
      await page.clock.runFor(200);
      await page.evaluate(() => {
        const icon = document.querySelector('#account-status');
        icon.className = 'member';
        icon.title = 'Ines Varga';
      });
      await page.clock.runFor(1000);
      assert.deepEqual(await posted(page), ['JIGIDI_MODE=guest']);
    }));

    test('run again in the same document, it stays silent', () => withPage(pageUrl({ icons: '' }), {}, async (page) => {
      await page.evaluate(DETECTOR);
      await page.clock.runFor(400);
      await page.evaluate(() => {
        document.querySelector('header').innerHTML = '<a id="account-status" class="guest"></a>';
      });
      await page.evaluate(DETECTOR);
      await page.clock.runFor(1000);
      assert.deepEqual(await posted(page), ['JIGIDI_MODE=guest']);
    }));

    test('a new document reports again', () => withPage(pageUrl({}), {}, async (page) => {
      await page.clock.runFor(200);
      await page.reload();
      await page.clock.runFor(1000);
      assert.deepEqual(await posted(page), ['JIGIDI_MODE=guest']);
    }));
  });

  // The fake clock belongs to the whole browser context, so these run in a browser of their own.
  describe('with the page\'s own timers', () => {
    let site;
    let realBrowser;
    before(async () => {
      site = await startFixtureServer();
      realBrowser = await launchBrowser();
    });
    after(async () => {
      await realBrowser?.close();
      await site?.close();
    });

    const real = (url, body) => withPage(url, { browser: realBrowser, clock: false }, body);

    test('an icon that the page\'s own script adds later is reported', () => {
      const url = pageUrl({ icons: '<script>setTimeout(() => { document.querySelector("header").innerHTML = \'<a id="account-status" class="guest"></a>\'; }, 500);</script>' });
      return real(url, async (page) => {
        await page.waitForFunction(() => window.__posted.length > 0, null, { timeout: 10_000 });
        assert.deepEqual(await posted(page), ['JIGIDI_MODE=guest']);
      });
    });

    // The local puzzle site leaves "game-loading" 1500 ms after its picture has loaded.
    const cases = [
      { account: 'member', report: 'JIGIDI_MODE=member', loading: true },
      { account: 'guest', report: 'JIGIDI_MODE=guest', loading: false },
    ];
    for (const { account, report, loading } of cases) {
      test(`on the local puzzle site, a ${account} is reported ${loading ? 'while the game still loads' : 'once the game has loaded'}`, () =>
        real(`${site.origin}/puzzle/?account=${account}&loading=1500&size=3x2`, async (page) => {
          await page.waitForFunction(() => window.__posted.length > 0, null, { timeout: 15_000 });
          const [post, ...more] = await page.evaluate(() => window.__posted);
          assert.equal(post.message, report);
          assert.equal(post.body.split(' ').includes('game-loading'), loading, `#body was "${post.body}"`);
          assert.deepEqual(more, []);
        }));
    }
  });
});
