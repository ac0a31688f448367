// Full solves on the local puzzle site, started the way a visitor starts them: a real click on the
// panel's "Solve puzzle".
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import {
  TEXT, assertReleased, events, saveScreenshot, solveWithPanel, statusLog, withPuzzle,
} from './solver-panel-support.mjs';

const suite = solverSuite();

const puzzle = (query, body, options) => withPuzzle(suite.browser, suite.site.origin, query, body, options);

// How many pieces start with some part beyond the canvas.
const overhanging = (page) => page.evaluate(() => {
  const P = window.__solverProbe;
  const canvas = P.activeCanvas;
  return P.pieces().filter((r) => {
    const [a, , , d, e, f] = r.draw;
    return e < 0 || f < 0 || e + r.source.width * a > canvas.width || f + r.source.height * d > canvas.height;
  }).length;
});

describe('a guest solves the puzzle with one click', () => {
  const cases = [
    { name: 'a small scattered puzzle', query: 'size=5x4&seed=2', zooms: false, shot: 'solver-solved.png' },
    { name: 'a puzzle that fits only once zoomed out', query: 'size=6x5&zoom=2.2&seed=4', zooms: true },
    { name: 'a central heap that the assembly covers', query: 'size=6x5&layout=heap&seed=3', uncovers: true },
    { name: 'a picture that arrives late, with a site dialog over part of the canvas',
      query: 'size=5x4&seed=5&late=4000&dialog=640,400,280,44' },
    { name: 'pieces hanging over the canvas edges, on a canvas shown smaller than its bitmap',
      query: 'size=6x4&spill=1&seed=6&css=720x450', overhang: true },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await puzzle(c.query, async (page) => {
        const count = await page.evaluate(() => window.__solverProbe.pieces().length);
        if (c.overhang) assert.ok(await overhanging(page) > 0, 'some pieces start over an edge');
        const text = await solveWithPanel(page);
        const moves = await page.evaluate(() => window.__solverProbe.moves);
        assert.equal(text, TEXT.complete(moves));
        assert.equal(await page.locator('#body.game-complete').count(), 1, 'the game reports completion');
        assert.ok(suite.site.requests.some((url) => url.startsWith('/puzzle/events?type=complete')));
        const log = await statusLog(page);
        assert.equal(log.includes(TEXT.zooming), Boolean(c.zooms), `zooming: ${log.join(' | ')}`);
        if (c.zooms === false) assert.deepEqual(await events(page, 'zoom-out'), [], 'no zoom press when it fits');
        if (c.uncovers) assert.ok(log.includes(TEXT.uncovering), 'the heap had to be uncovered');
        // A move drags one piece or group to its place: about one drag per piece.
        assert.ok(moves >= count / 2 && moves <= 2 * count, `${moves} moves for ${count} pieces`);
        await assertReleased(page);
        if (c.shot) await saveScreenshot(page, c.shot);
      });
    });
  }

  test('starting on a solved puzzle says so and touches nothing', async () => {
    await puzzle('size=3x2', async (page) => {
      assert.equal(await solveWithPanel(page), TEXT.complete(await page.evaluate(() => window.__solverProbe.moves)));
      await page.evaluate(() => { window.__events.length = 0; });
      assert.equal(await solveWithPanel(page), TEXT.alreadyComplete);
      assert.deepEqual(await page.evaluate(() => window.__events), []);
    });
  });
});
