// The solver's account gate and status line: reading the visitor's account state from the page,
// refusing to act for anyone but a guest, and keeping the account line and status in step.
// The panel's elements are stand-ins handed to the solver the way its panel would hand them.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { openPage } from './solver-harness.mjs';
import { TEXT } from './solver-panel-support.mjs';

const suite = solverSuite();

async function withPage(body) {
  const page = await openPage(suite.browser, suite.gameUrl);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

// Page side: stand-ins for the panel's account line, status line and start button, a way to
// change the account icon, and a way to add captured pieces.
const PANEL = `
  window.P = window.__solverProbe;
  window.ui = {
    label: document.createElement('div'),
    status: document.createElement('p'),
    start: Object.assign(document.createElement('button'), { disabled: true }),
  };
  P.accountLabel = ui.label;
  P.status = ui.status;
  P.startButton = ui.start;
  window.icon = (className, title) => {
    const element = document.getElementById('account-status');
    element.className = className;
    if (title === undefined) element.removeAttribute('title');
    else element.title = title;
  };
  window.picture = await kit.picture(200, 200);
  window.addPieces = (n) => {
    for (let i = 0; i < n; i += 1) kit.show(kit.cut(picture, (i * 13) % 160, 0, 30, 30), i * 5, 0);
  };
  window.shown = () => ({
    account: P.account, label: ui.label.textContent, status: ui.status.textContent,
    disabled: ui.start.disabled, stopped: P.stopped, reason: P.accountStopReason,
  });
`;
const mount = (page) => page.evaluate(`(async () => { ${PANEL} })()`);

describe('readAccount', () => {
  // Each case changes the test page (a guest icon, a #body and a body element) and names the state.
  const cases = [
    { name: 'a guest icon on a loaded game', change: '', state: 'guest' },
    { name: 'no account icon', change: 'icon().remove()', state: 'unknown' },
    { name: 'two account icons', change: 'document.body.append(Object.assign(document.createElement("i"), { id: "account-status", className: "guest" }))', state: 'unknown' },
    { name: 'an icon with a name', change: 'icon().title = "Ann"', state: 'member' },
    { name: 'an icon with a blank name', change: 'icon().title = " \\t "', state: 'guest' },
    { name: 'a named icon on an unavailable game', change: 'icon().title = "Ann"; game().classList.add("game-loading")', state: 'member' },
    { name: 'a member icon without #body', change: 'icon().className = "member"; game().remove()', state: 'member' },
    { name: 'a guest icon without #body', change: 'game().remove()', state: 'unknown' },
    ...['connection-disconnected', 'game-loading', 'game-error', 'game-closed'].map((name) => (
      { name: `#body marked ${name}`, change: `game().classList.add("${name}")`, state: 'unknown' })),
    { name: 'a loading document body', change: 'document.body.classList.add("loading")', state: 'unknown' },
    { name: '#body marked loading (not the document body)', change: 'game().classList.add("loading")', state: 'guest' },
    { name: 'a paused game', change: 'game().classList.add("game-paused")', state: 'guest' },
    { name: 'a reconnecting guest icon', change: 'icon().classList.add("reconnecting")', state: 'unknown' },
    { name: 'an icon of no known class', change: 'icon().className = "avatar"', state: 'unknown' },
  ];
  test('classifies what the page shows', async () => {
    await withPage(async (page) => {
      for (const { name, change, state } of cases) {
        const result = await page.evaluate((change) => {
          const icon = () => document.getElementById('account-status');
          const game = () => document.getElementById('body');
          const saved = document.documentElement.innerHTML;
          new Function('icon', 'game', change)(icon, game);
          const state = window.__solverProbe.readAccount();
          document.documentElement.innerHTML = saved;
          return state;
        }, change);
        assert.equal(result, state, name);
      }
    });
  });
});

describe('requireGuest and accountMessage', () => {
  const cases = [
    { name: 'a guest passes', setup: '', message: null },
    { name: 'a member is refused', setup: 'icon("guest", "Ann")', message: TEXT.memberBlocked },
    { name: 'an unknown visitor is refused', setup: 'icon("hide")', message: TEXT.unknownBlocked },
    { name: 'a pending account stop is raised even for a guest', setup: 'P.accountStopReason = "Earlier reason."', message: 'Earlier reason.' },
  ];
  for (const { name, setup, message } of cases) {
    test(name, async () => {
      await withPage(async (page) => {
        await mount(page);
        const result = await page.evaluate((setup) => {
          new Function(setup)();
          try {
            P.requireGuest();
            return null;
          } catch (error) {
            return { message: error.message, code: error.code };
          }
        }, setup);
        assert.deepEqual(result, message === null ? null : { message, code: undefined });
      });
    });
  }

  test('accountMessage names the member refusal and, for any other state, the unknown one', async () => {
    await withPage(async (page) => {
      const texts = await page.evaluate(() => ['member', 'unknown', 'guest'].map(
        (state) => window.__solverProbe.accountMessage(state)));
      assert.deepEqual(texts, [TEXT.memberBlocked, TEXT.unknownBlocked, TEXT.unknownBlocked]);
    });
  });
});

describe('say and stop', () => {
  test('before the panel exists, say changes nothing and the text is lost', async () => {
    await withPage(async (page) => {
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const before = document.documentElement.outerHTML;
        P.say('lost');
        const after = document.documentElement.outerHTML;
        P.status = document.createElement('p');
        return { same: before === after, later: P.status.textContent };
      });
      assert.deepEqual(result, { same: true, later: '' });
    });
  });

  test('stop while idle requests a stop and says nothing; during a run it says stopping', async () => {
    await withPage(async (page) => {
      await mount(page);
      const result = await page.evaluate(() => {
        ui.status.textContent = 'idle';
        P.stop();
        const idle = shown();
        P.stopped = false;
        P.running = true;
        P.stop();
        return [idle, shown()];
      });
      assert.deepEqual([result[0].status, result[0].stopped], ['idle', true]);
      assert.deepEqual([result[1].status, result[1].stopped], [TEXT.stopping, true]);
    });
  });
});

describe('refreshAccount', () => {
  test('the first refresh fills the account line and status even when the state is unchanged', async () => {
    await withPage(async (page) => {
      await mount(page);
      const result = await page.evaluate(() => {
        icon('hide');
        const before = P.account;
        P.refreshAccount();
        return { before, ...shown() };
      });
      assert.deepEqual(result, {
        before: 'unknown', account: 'unknown', label: TEXT.checkingAccount, status: TEXT.unknownBlocked,
        disabled: true, stopped: false, reason: null,
      });
    });
  });

  test('a guest sees waiting, then after going unknown and back, ready with the current count', async () => {
    await withPage(async (page) => {
      await mount(page);
      const steps = await page.evaluate(() => {
        const seen = [];
        P.refreshAccount();
        seen.push(shown());
        icon('guest reconnecting');
        P.refreshAccount();
        seen.push(shown());
        addPieces(3);
        icon('guest');
        P.refreshAccount();
        seen.push(shown());
        return seen;
      });
      const base = { stopped: false, reason: null };
      assert.deepEqual(steps, [
        { ...base, account: 'guest', label: TEXT.guest, status: TEXT.waiting, disabled: false },
        { ...base, account: 'unknown', label: TEXT.checkingAccount, status: TEXT.unknownBlocked, disabled: true },
        { ...base, account: 'guest', label: TEXT.guest, status: TEXT.ready(3), disabled: false },
      ]);
    });
  });

  test('while the state holds, only the start button follows', async () => {
    await withPage(async (page) => {
      await mount(page);
      const result = await page.evaluate(() => {
        addPieces(2);
        P.refreshAccount();
        const first = shown();
        // New pieces and a status of the run's do not make an unchanged state speak again.
        addPieces(5);
        ui.status.textContent = 'kept';
        P.running = true;
        P.refreshAccount();
        const running = shown();
        P.running = false;
        P.refreshAccount();
        return { first, running, idle: shown() };
      });
      assert.equal(result.first.status, TEXT.ready(2));
      assert.deepEqual([result.running.status, result.running.disabled], ['kept', true]);
      assert.deepEqual([result.idle.status, result.idle.disabled], ['kept', false]);
    });
  });

  test('a member while idle is refused without a stop', async () => {
    await withPage(async (page) => {
      await mount(page);
      const result = await page.evaluate(() => {
        icon('guest', 'Ann');
        P.refreshAccount();
        return shown();
      });
      assert.deepEqual(result, {
        account: 'member', label: TEXT.member, status: TEXT.memberBlocked, disabled: true,
        stopped: false, reason: null,
      });
    });
  });

  test('leaving guest during a run stops it for good, even after returning to guest', async () => {
    await withPage(async (page) => {
      await mount(page);
      const result = await page.evaluate(() => {
        addPieces(1);
        P.refreshAccount();
        P.running = true;
        ui.status.textContent = 'Solving';
        icon('member');
        P.refreshAccount();
        const left = shown();
        icon('guest');
        P.refreshAccount();
        const back = shown();
        let raised = null;
        try {
          P.requireGuest();
        } catch (error) {
          raised = error.message;
        }
        return { left, back, raised };
      });
      assert.deepEqual(result.left, {
        account: 'member', label: TEXT.member, status: TEXT.memberBlocked, disabled: true,
        stopped: true, reason: TEXT.memberBlocked,
      });
      // Back to guest: the line follows, the run's status and the stop remain.
      assert.deepEqual(result.back, {
        account: 'guest', label: TEXT.guest, status: TEXT.memberBlocked, disabled: true,
        stopped: true, reason: TEXT.memberBlocked,
      });
      assert.equal(result.raised, TEXT.memberBlocked);
    });
  });

  test('without the panel, a refresh only updates the shared state', async () => {
    await withPage(async (page) => {
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const before = document.documentElement.outerHTML;
        document.getElementById('account-status').title = 'Ann';
        P.refreshAccount();
        return { account: P.account, unchanged: document.documentElement.outerHTML === before.replace('class="guest"', 'class="guest" title="Ann"') };
      });
      assert.deepEqual(result, { account: 'member', unchanged: true });
    });
  });
});
