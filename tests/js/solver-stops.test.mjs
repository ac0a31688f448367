// Stopping a solve run: every stop request a visitor can make ends the run with "stopped", the
// piece held at that moment released, and the next run starts afresh.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import {
  TEXT, assertReleased, clickPanel, hidePage, presses, solveWithPanel, statusText, withPuzzle,
} from './solver-panel-support.mjs';

const suite = solverSuite();

const puzzle = (query, body, options) => withPuzzle(suite.browser, suite.site.origin, query, body, options);
const runEnded = (page) => page.waitForFunction(() => !window.__solverProbe.running, null, { timeout: 30000 });

describe('a stop request while pieces are moving', () => {
  const stops = [
    { name: 'Escape', act: (page) => page.keyboard.press('Escape') },
    { name: 'a real click on the page', act: (page) => page.mouse.click(640, 20) },
    { name: 'a real click on the status text, which the running panel lets through',
      act: async (page) => {
        const box = await page.locator('#jigidi-solver-panel p').boundingBox();
        await page.mouse.click(box.x + 10, box.y + box.height / 2);
      } },
    { name: 'the stop button', act: (page) => clickPanel(page, '.stop') },
    { name: 'hiding the page', act: hidePage },
    { name: 'resizing the window', act: (page) => page.setViewportSize({ width: 1100, height: 700 }) },
  ];
  for (const s of stops) {
    test(`stopped by ${s.name}`, async () => {
      await puzzle('size=6x5&seed=8', async (page) => {
        await clickPanel(page, '.start');
        await page.waitForFunction(() => window.__solverProbe.moves >= 2);
        await s.act(page);
        await runEnded(page);
        assert.equal(await statusText(page), TEXT.stopped);
        await assertReleased(page);
        assert.equal(await page.locator('#body.game-complete').count(), 0);
      });
    });
  }
});

test('a stop while zooming leaves "Stopping…", and the next run solves the puzzle', async () => {
  await puzzle('size=6x4&zoom=3', async (page) => {
    await clickPanel(page, '.start');
    await page.waitForFunction(() => window.__events.some((e) => e.where === 'zoom-out'));
    await page.keyboard.press('Escape');
    await runEnded(page);
    assert.equal(await statusText(page), TEXT.stopping);
    assert.deepEqual(await presses(page), []);
    const text = await solveWithPanel(page);
    assert.equal(text, TEXT.complete(await page.evaluate(() => window.__solverProbe.moves)));
  });
});
