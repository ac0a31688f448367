// Every way a solve run can end without solving, each with its own text on the panel, started by
// a real click on "Solve puzzle".
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { openPage } from './solver-harness.mjs';
import {
  TEXT, clickPanel, events, presses, solveWithPanel, statusLog, statusText, waitForPanel, withPuzzle,
} from './solver-panel-support.mjs';

const suite = solverSuite();

const puzzle = (query, body, options) => withPuzzle(suite.browser, suite.site.origin, query, body, options);
const probe = (page, name) => page.evaluate((n) => window.__solverProbe[n], name);

describe('before any piece moves', () => {
  const cases = [
    { name: 'a paused game', query: 'size=3x2&paused=600000', text: TEXT.paused, pieces: 0 },
    { name: 'a picture too large and no zoom button', query: 'size=6x4&zoom=3&toolbar=0', text: TEXT.tooLarge },
    { name: 'a zoom button that does nothing', query: 'size=6x4&zoom=3&zoomout=off', text: TEXT.zoomFailed, zooms: 22 },
    { name: 'rotated pieces', query: 'size=3x2&rotate=12', text: TEXT.rotatedPieces },
    { name: 'a picture served without cross-origin permission', query: 'size=3x2&cdn=1', text: TEXT.unreadable },
    { name: 'fewer pieces captured than the page states', query: 'size=4x3&stated=13',
      text: TEXT.incompleteCapture(12, 13) },
  ];
  for (const c of cases) {
    test(`${c.name}: "${c.text}"`, async () => {
      await puzzle(c.query, async (page) => {
        assert.equal(await solveWithPanel(page), c.text);
        assert.deepEqual(await presses(page), [], 'no piece was moved');
        assert.equal((await events(page, 'zoom-out')).length, c.zooms ?? 0);
      }, { pieces: c.pieces });
    });
  }

  test('a page without any captured piece: "notLoaded"', async () => {
    const page = await openPage(suite.browser, suite.gameUrl);
    try {
      await waitForPanel(page);
      assert.equal(await statusText(page), TEXT.waiting);
      assert.equal(await solveWithPanel(page), TEXT.notLoaded);
    } finally {
      await page.close();
    }
  });
});

describe('during the run', () => {
  test('pieces aligned but no completion from the game: "notJoined"', async () => {
    await puzzle('size=3x2&report=off', async (page) => {
      assert.equal(await solveWithPanel(page), TEXT.notJoined);
      assert.equal(await page.evaluate(() => window.__solverProbe.isComplete()), false);
      const moves = await probe(page, 'moves');
      assert.ok(moves >= 1 && moves <= 6, `${moves} moves`);
    });
  });

  test('a game that ignores drags: "unresponsive" after 25 moves without result', async () => {
    await puzzle('size=4x3&drags=off', async (page) => {
      assert.equal(await solveWithPanel(page), TEXT.unresponsive);
      assert.equal(await probe(page, 'moves'), 25);
      assert.equal((await presses(page)).length, 25);
    });
  });

  test('a heap entirely under a site dialog: "cannotUncover"', async () => {
    await puzzle('size=4x3&layout=heap&dialog=300,150,360,300', async (page) => {
      assert.equal(await solveWithPanel(page), TEXT.cannotUncover);
      assert.deepEqual(await presses(page), []);
    });
  });

  test('a piece under a site dialog: the others placed, then "inaccessible" after eight slides', async () => {
    await puzzle('size=4x3&seed=2&dialog=20,20,110,110&tuck=1', async (page) => {
      assert.equal(await solveWithPanel(page), TEXT.inaccessible);
      const log = await statusLog(page);
      assert.equal(log.filter((text) => text === TEXT.uncovering).length, 8, log.join(' | '));
      const done = log.filter((text) => TEXT.progress.test(text)).map((text) => Number(TEXT.progress.exec(text)[1]));
      // The hidden piece can hide others behind the growing assembly: most, not all, get placed.
      assert.ok(Math.max(...done) >= 9, `at most ${Math.max(...done)} of 12 in place`);
      const underDialog = await page.evaluate(() => {
        const box = document.querySelector('.game-dialog').getBoundingClientRect();
        return window.__events.filter((e) => e.type === 'mousedown'
          && e.x >= box.left && e.x <= box.right && e.y >= box.top && e.y <= box.bottom);
      });
      assert.deepEqual(underDialog, [], 'nothing pressed under the dialog');
    });
  });

  test('a zoom change during the run: "scaleChanged"', async () => {
    await puzzle('size=6x5&seed=7', async (page) => {
      await clickPanel(page, '.start');
      await page.waitForFunction(() => window.__solverProbe.moves >= 2);
      // A scripted zoom: no real pointer press, which would stop the run first.
      await page.evaluate(() => {
        document.getElementById('game-zoom-in').dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
        window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0 }));
      });
      await page.waitForFunction(() => !window.__solverProbe.running, null, { timeout: 30000 });
      assert.equal(await statusText(page), TEXT.scaleChanged);
    });
  });

  test('the connection drops: the account text ends the run', async () => {
    await puzzle('size=5x4&disconnect=3', async (page) => {
      assert.equal(await solveWithPanel(page), TEXT.unknownBlocked);
      const moves = await probe(page, 'moves');
      assert.ok(moves >= 3 && moves <= 4, `${moves} moves`);
    });
  });

  test('the visitor signs in: the account text ends the run and the start button stays off', async () => {
    await puzzle('size=5x4', async (page) => {
      await clickPanel(page, '.start');
      await page.waitForFunction(() => window.__solverProbe.moves >= 2);
      await page.evaluate(() => {
        const icon = document.getElementById('account-status');
        icon.classList.replace('guest', 'member');
        icon.title = 'Mara Lind';
      });
      await page.waitForFunction(() => !window.__solverProbe.running, null, { timeout: 30000 });
      assert.equal(await statusText(page), TEXT.memberBlocked);
      const buttons = await page.evaluate(() => {
        const root = document.querySelector('#jigidi-solver-panel').shadowRoot;
        return [root.querySelector('.start').disabled, root.querySelector('.stop').disabled];
      });
      assert.deepEqual(buttons, [true, true]);
    });
  });
});
