// The solver's panel and its start-up gating: when it appears, what it is made of, how it looks
// idle, collapsed and running, and what its ticker and capture deadline say.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { openPage } from './solver-harness.mjs';
import {
  TEXT, clickPanel, saveScreenshot, statusText, waitForPanel, withPuzzle,
} from './solver-panel-support.mjs';

const suite = solverSuite();

async function withTestPage(body, options) {
  const page = await openPage(suite.browser, suite.gameUrl, options);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

// The test page on Playwright's clock: the gating's first check runs as the document is parsed,
// every further one only when the test moves time on.
async function withClockedPage(body, options) {
  const page = await openPage(await suite.clocked(), suite.gameUrl, { ...options, clock: true });
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

const guestCount = (page) => page.evaluate(() => window.__solverProbe.guestCount);
const setIcon = (page, classes) => page.evaluate((names) => {
  document.getElementById('account-status').className = names;
}, classes);

const hasPanel = (page) => page.evaluate(() => document.getElementById('jigidi-solver-panel') !== null);

// Runs in the page: waits (polling every few milliseconds, well inside the 200 ms between two
// checks) until the gating has counted `count` guest readings, then sets the icon's classes.
function atGuestCount(page, count, classes) {
  return page.evaluate(([n, names]) => new Promise((done) => {
    const poll = () => {
      if (window.__solverProbe.guestCount !== n) return setTimeout(poll, 4);
      document.getElementById('account-status').className = names;
      return done();
    };
    poll();
  }), [count, classes]);
}

describe('start-up gating', () => {
  test('nineteen guest readings and one unknown start the count again', async () => {
    await withTestPage(async (page) => {
      await atGuestCount(page, 19, 'reconnecting');
      await page.waitForFunction(() => window.__solverProbe.guestCount === 0);
      assert.equal(await hasPanel(page), false);
      await atGuestCount(page, 0, 'guest');
      await atGuestCount(page, 19, 'guest');
      assert.equal(await hasPanel(page), false, 'no panel before the twentieth reading');
      await page.waitForSelector('#jigidi-solver-panel', { state: 'attached', timeout: 5000 });
      assert.equal(await page.evaluate(() => window.__solverProbe.guestCount), 20);
    });
  });

  test('a member reading ends the gating for good and hands over to the page\'s helper', async () => {
    const helper = 'window.__helperCalls = 0; window.__QuorvexStartHelper = () => { window.__helperCalls += 1; };';
    await withClockedPage(async (page) => {
      await page.clock.runFor(18 * 200);
      assert.equal(await guestCount(page), 19);
      await setIcon(page, 'member');
      await page.clock.runFor(200);
      assert.equal(await page.evaluate(() => window.__helperCalls), 1);
      await setIcon(page, 'guest');
      await page.clock.runFor(5000);
      assert.deepEqual(await page.evaluate(() => [window.__helperCalls, window.__solverProbe.guestCount]), [1, 19]);
      assert.equal(await hasPanel(page), false);
    }, { before: [helper] });
  });

  test('without a helper of the page, a member reading just ends the gating', async () => {
    await withClockedPage(async (page) => {
      await page.clock.runFor(2 * 200);
      assert.equal(await guestCount(page), 3);
      await setIcon(page, 'member');
      await page.clock.runFor(200); // the next check reads the member
      await setIcon(page, 'guest');
      await page.clock.runFor(5000);
      assert.equal(await guestCount(page), 3);
      assert.equal(await hasPanel(page), false);
      assert.deepEqual(page.errors, []);
    });
  });
});

describe('the panel', () => {
  test('is one host on the root element with an open shadow tree holding its rules and markup', async () => {
    await withPuzzle(suite.browser, suite.site.origin, 'size=3x2', async (page) => {
      const anatomy = await page.evaluate(() => {
        const host = document.getElementById('jigidi-solver-panel');
        const root = host.shadowRoot;
        const sheet = root.querySelector('style').sheet;
        const shape = (element) => [element.localName + (element.className ? `.${element.className}` : ''),
          ...[...element.children].map(shape)];
        return {
          parent: host.parentElement === document.documentElement && document.documentElement.lastElementChild === host,
          lang: host.lang,
          style: host.getAttribute('style'),
          mode: root.mode,
          rules: [...sheet.cssRules].map((rule) => rule.selectorText),
          markup: [...root.children].map(shape),
          heading: root.querySelector('strong').textContent,
          toggle: [root.querySelector('.hide').textContent, root.querySelector('.hide').title,
            root.querySelector('.hide').getAttribute('aria-label')],
          status: [root.querySelector('p').getAttribute('role'), root.querySelector('p').getAttribute('aria-live'),
            root.querySelector('p').textContent],
          account: root.querySelector('.account').textContent,
          buttons: [...root.querySelectorAll('.details button')].map((b) => [b.textContent, b.disabled]),
          hint: root.querySelector('small').textContent,
        };
      });
      assert.deepEqual(anatomy, {
        parent: true,
        lang: 'en',
        style: 'position:fixed;bottom:12px;left:12px;z-index:2147483647',
        mode: 'open',
        rules: [
          ':host', '*', '.box', '.head', 'strong', 'p', 'button', 'button:disabled', '.stop', '.hide', 'small',
          ':host([data-running])', ':host([data-running]) .box',
          ':host([data-running]) .head, :host([data-running]) .start, :host([data-running]) small',
          '.account', ':host([data-running]) .account', ':host([data-running]) .details',
          ':host([data-running]) p', ':host([data-running]) .stop',
        ],
        markup: [['style'], ['section.box', ['div.head', ['strong'], ['button.hide']], ['div.account'],
          ['div.details', ['p'], ['button.start'], ['button.stop'], ['small']]]],
        heading: '\u{1F9E9} Jigidi solver',
        toggle: ['\u2212', TEXT.collapse, TEXT.collapse],
        status: ['status', 'polite', TEXT.ready(6)],
        account: TEXT.guest,
        buttons: [[TEXT.start, false], [TEXT.stop, true]],
        hint: 'Esc stops solving. Keep the mouse still while pieces are moving.',
      });
    });
  });

  test('speaks the visitor\'s language', async () => {
    const german = "Object.defineProperty(Navigator.prototype, 'language', { get: () => 'de-AT' });";
    await withTestPage(async (page) => {
      await waitForPanel(page);
      const texts = await page.evaluate(() => {
        const host = document.getElementById('jigidi-solver-panel');
        const root = host.shadowRoot;
        return [host.lang, root.querySelector('.start').textContent, root.querySelector('.account').textContent];
      });
      assert.deepEqual(texts, ['de', 'Puzzle lösen', 'Nicht angemeldet']);
    }, { before: [german] });
  });

  // The looks that matter, read back as the browser computed them.
  const looks = (page) => page.evaluate(() => {
    const host = document.getElementById('jigidi-solver-panel');
    const root = host.shadowRoot;
    const css = (selector, ...names) => {
      const style = getComputedStyle(selector === ':host' ? host : root.querySelector(selector));
      return names.map((name) => style.getPropertyValue(name)).join(' ');
    };
    return {
      host: css(':host', 'position', 'left', 'bottom', 'z-index', 'pointer-events'),
      box: css('.box', 'width', 'padding', 'background-color', 'border-radius'),
      head: css('.head', 'display'),
      start: css('.start', 'display'),
      account: css('.account', 'display'),
      hint: css('small', 'display'),
      details: css('.details', 'display'),
      status: css('p', 'font-size'),
      stop: css('.stop', 'display', 'pointer-events'),
    };
  });

  test('looks idle, collapsed and running as designed, and collapses with its toggle', async () => {
    await withPuzzle(suite.browser, suite.site.origin, 'size=6x5&seed=9', async (page) => {
      assert.deepEqual(await looks(page), {
        host: 'fixed 12px 12px 2147483647 auto',
        box: '310px 14px 16px rgba(23, 41, 35, 0.93) 14px',
        head: 'flex', start: 'inline-block', account: 'block', hint: 'block', details: 'block',
        status: '13px', stop: 'inline-block auto',
      });
      await saveScreenshot(page, 'solver-panel-idle.png');

      await clickPanel(page, '.hide');
      const collapsed = await page.evaluate(() => {
        const root = document.getElementById('jigidi-solver-panel').shadowRoot;
        const toggle = root.querySelector('.hide');
        return [toggle.textContent, toggle.title, toggle.getAttribute('aria-label'),
          getComputedStyle(root.querySelector('.details')).display];
      });
      assert.deepEqual(collapsed, ['+', TEXT.expand, TEXT.expand, 'none']);
      await saveScreenshot(page, 'solver-panel-collapsed.png');

      // Collapsed or not, a run shows its status line and stop button in one row.
      await page.evaluate(() => { window.__solverProbe.solve(); });
      await page.waitForFunction(() => window.__solverProbe.moves >= 1);
      assert.deepEqual(await looks(page), {
        host: 'fixed 12px 12px 2147483647 none',
        box: '310px 8px 10px rgba(23, 41, 35, 0.85) 14px',
        head: 'none', start: 'none', account: 'none', hint: 'none', details: 'flex',
        status: '12px', stop: 'block auto',
      });
      await saveScreenshot(page, 'solver-panel-running.png');
      await clickPanel(page, '.stop');
      await page.waitForFunction(() => !window.__solverProbe.running, null, { timeout: 30000 });

      await clickPanel(page, '.hide');
      const expanded = await page.evaluate(() => {
        const toggle = document.getElementById('jigidi-solver-panel').shadowRoot.querySelector('.hide');
        return [toggle.textContent, toggle.title, toggle.getAttribute('aria-label')];
      });
      assert.deepEqual(expanded, ['\u2212', TEXT.collapse, TEXT.collapse]);
    });
  });

  test('while idle, Escape, presses and resizing say nothing', async () => {
    await withPuzzle(suite.browser, suite.site.origin, 'size=3x2', async (page) => {
      const before = await statusText(page);
      await page.keyboard.press('Escape');
      await page.mouse.click(640, 20);
      await clickPanel(page, '.account');
      await page.setViewportSize({ width: 1000, height: 700 });
      await page.waitForTimeout(300);
      assert.equal(await statusText(page), before);
      assert.equal(await page.evaluate(() => window.__solverProbe.running), false);
    });
  });
});

describe('the ready ticker and the capture deadline', () => {
  test('pieces drawn after mounting are announced within a second or so', async () => {
    await withTestPage(async (page) => {
      await waitForPanel(page);
      assert.equal(await statusText(page), TEXT.waiting);
      await page.evaluate(async () => {
        const picture = await kit.picture(200, 200);
        for (let i = 0; i < 4; i += 1) kit.show(kit.cut(picture, i * 40, 0, 40, 40), 20 + i * 60, 40);
      });
      await page.waitForFunction((text) => document.getElementById('jigidi-solver-panel').shadowRoot
        .querySelector('p').textContent === text, TEXT.ready(4), { timeout: 5000 });
    });
  });

  test('a failure while following the drawing is shown, then the deadline says no piece came', async () => {
    await withClockedPage(async (page) => {
      await page.clock.runFor(19 * 200); // the twentieth guest reading mounts the panel
      assert.equal(await hasPanel(page), true);
      await page.evaluate(async () => {
        const picture = await kit.picture(200, 200);
        const context = kit.context(kit.game());
        context.getTransform = () => { throw new Error('no transform here'); };
        context.drawImage(picture, 0, 0);
      });
      await page.clock.runFor(1000);
      assert.equal(await statusText(page), TEXT.captureFailed('no transform here'));
      await page.clock.runFor(30000 - 1000 - 1);
      assert.equal(await statusText(page), TEXT.captureFailed('no transform here'), 'not before the deadline');
      await page.clock.runFor(1);
      assert.equal(await statusText(page), TEXT.noCapture);
    });
  });
});
