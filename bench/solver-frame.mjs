// What the guest solver costs the game, in Debian's Chromium:
//  1. a game frame that draws 1,000 piece canvases onto the game canvas, without the solver's
//     interception and with it, sampled alternately; prints the median ratio (goal: 1.25 at most);
//  2. pickup() of the bottom-most piece of a 1,000-piece heap on the local puzzle site, per call,
//     with its masks warm and cold (goal for warm: 2 ms at most).
// Prints the numbers and whether each goal is met; never fails on speed.
//
//   node bench/solver-frame.mjs [--runs N] [--frames N] [--calls N]
import { parseArgs } from 'node:util';
import { launchBrowser, serve } from '../tests/js/support/chromium.mjs';
import { guestBundle, pagesRoot } from '../tests/js/solver-harness.mjs';
import { startFixtureServer } from '../tests/fixtures/server.mjs';

const PIECES = 1000;
const FRAME_GOAL = 1.25;
const PICKUP_GOAL_MS = 2;

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '31' },
    frames: { type: 'string', default: '10' },
    calls: { type: 'string', default: '20' },
  },
});
const runs = Number(values.runs);
const frames = Number(values.frames);
const calls = Number(values.calls);
for (const [name, n] of [['runs', runs], ['frames', frames], ['calls', calls]]) {
  if (!Number.isInteger(n) || n < 1) throw new Error(`bad --${name}: ${values[name]}`);
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (n) => `${n.toFixed(3)} ms`;

// A game-like page: a picture, 1,000 round-ish pieces cut from it, and a frame that redraws them
// all under a zoom transform, as a puzzle game does on every change.
const FRAME_PAGE = `<!doctype html><meta charset="utf-8"><script src="/kit.js"></script>
<div id="body"><div id="game"><canvas width="1200" height="900"></canvas></div></div>
<script>
  'use strict';
  window.setUp = async (count) => {
    const picture = await kit.picture(1200, 900);
    const game = kit.game();
    const context = game.getContext('2d');
    let seed = 7;
    const random = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    const pieces = [];
    for (let i = 0; i < count; i += 1) {
      const canvas = kit.canvas(48, 48);
      const piece = canvas.getContext('2d');
      piece.beginPath();
      piece.arc(24, 24, 18, 0, 2 * Math.PI);
      piece.arc(24, 4, 6, 0, 2 * Math.PI);
      piece.clip();
      piece.drawImage(picture, Math.floor(random() * 1150), Math.floor(random() * 850), 48, 48, 0, 0, 48, 48);
      pieces.push({ canvas, x: 100 + random() * 1300, y: 100 + random() * 950 });
    }
    window.frame = () => {
      context.setTransform(1, 0, 0, 1, 0, 0);
      context.clearRect(0, 0, game.width, game.height);
      context.setTransform(0.8, 0, 0, 0.8, 0, 0);
      for (const p of pieces) context.drawImage(p.canvas, p.x, p.y);
    };
    window.frame();
    game.getContext('2d').getImageData(0, 0, 1, 1);
  };
  // Milliseconds per frame; with flush, each frame is also rasterised before the next.
  window.sample = (frames, flush) => {
    const context = kit.game().getContext('2d');
    const start = performance.now();
    for (let i = 0; i < frames; i += 1) {
      window.frame();
      if (flush) context.getImageData(0, 0, 1, 1);
    }
    return (performance.now() - start) / frames;
  };
</script>`;

// Both sides run in one page, back to back, so that the load of the machine hits them alike:
// "without" puts the platform's own drawImage back on the prototype for the sample, which is the
// page as it would be without the solver (nothing else of the solver runs during a frame).
async function frameBench(browser) {
  const server = await serve(pagesRoot, { '/bench.html': { body: FRAME_PAGE } });
  const page = await browser.newPage();
  await page.addInitScript({ content: await guestBundle() });
  try {
    await page.goto(`${server.origin}/bench.html`);
    await page.evaluate((count) => window.setUp(count), PIECES);
    const recorded = await page.evaluate(() => window.__solverProbe.pieces().length);
    if (recorded !== PIECES) throw new Error(`the solver recorded ${recorded} pieces, not ${PIECES}`);
    const results = {};
    for (const flush of [false, true]) {
      results[flush ? 'rasterised' : 'drawing calls'] = await page.evaluate(([runs, frames, flush]) => {
        const proto = CanvasRenderingContext2D.prototype;
        const wrapped = proto.drawImage;
        const original = window.__solverProbe.originalDraw;
        const sample = (draw) => {
          proto.drawImage = draw;
          try {
            return window.sample(frames, flush);
          } finally {
            proto.drawImage = wrapped;
          }
        };
        sample(original);
        sample(wrapped);
        const times = { plain: [], solved: [], ratios: [] };
        for (let run = 0; run < runs; run += 1) {
          // Which side goes first alternates from run to run.
          const first = run % 2 ? wrapped : original;
          const a = sample(first);
          const b = sample(first === wrapped ? original : wrapped);
          const [plain, solved] = first === wrapped ? [b, a] : [a, b];
          times.plain.push(plain);
          times.solved.push(solved);
          times.ratios.push(solved / plain);
        }
        return times;
      }, [runs, frames, flush]);
    }
    return results;
  } finally {
    await page.close();
    await server.close();
  }
}

async function pickupBench(browser) {
  const site = await startFixtureServer();
  const page = await browser.newPage();
  await page.addInitScript({ content: await guestBundle() });
  try {
    // 40 × 25 small pieces piled in the middle of the canvas.
    await page.goto(`${site.origin}/puzzle/?size=40x25&piece=24&layout=heap&seed=4`);
    await page.waitForFunction((count) => window.__solverProbe.pieces().length === count, PIECES,
      { timeout: 120000 });
    return await page.evaluate((calls) => {
      const P = window.__solverProbe;
      const list = P.pieces();
      const bottom = list.reduce((a, b) => (b.seq < a.seq ? b : a));
      const picture = list[0].p.image;
      // Root pixels drawn onto a piece canvas again drop its mask, as the game's own cutting does.
      const chill = () => {
        for (const r of list) {
          const context = r.source.getContext('2d');
          context.save();
          context.globalAlpha = 0;
          context.drawImage(picture, 0, 0, 1, 1, 0, 0, 1, 1);
          context.restore();
        }
      };
      const cold = [];
      for (let i = 0; i < 7; i += 1) {
        chill();
        const start = performance.now();
        P.pickup(bottom, list);
        cold.push(performance.now() - start);
      }
      const warm = [];
      for (let i = 0; i < 9; i += 1) {
        const start = performance.now();
        for (let k = 0; k < calls; k += 1) P.pickup(bottom, list);
        warm.push((performance.now() - start) / calls);
      }
      return {
        cold, warm, point: P.pickup(bottom, list),
        blockers: list.filter((r) => r.seq > bottom.seq).length,
      };
    }, calls);
  } finally {
    await page.close();
    await site.close();
  }
}

const browser = await launchBrowser();
try {
  console.log(`solver frame cost: ${PIECES} piece canvases per frame, ${runs} alternating runs of ${frames} frames`);
  const frame = await frameBench(browser);
  for (const [name, times] of Object.entries(frame)) {
    const ratio = median(times.ratios);
    console.log(`  ${name.padEnd(14)} without ${ms(median(times.plain))}  with ${ms(median(times.solved))}`
      + `  median ratio ${ratio.toFixed(3)} (goal ≤ ${FRAME_GOAL}: ${ratio <= FRAME_GOAL ? 'met' : 'NOT met'})`);
  }
  const pickup = await pickupBench(browser);
  const warm = median(pickup.warm);
  console.log(`pickup() of the bottom-most piece of a ${PIECES}-piece heap (${pickup.blockers} pieces above it,`
    + ` result ${pickup.point ? `(${pickup.point.x.toFixed(1)}, ${pickup.point.y.toFixed(1)})` : 'none'})`);
  console.log(`  cold masks     median ${ms(median(pickup.cold))} per call`);
  console.log(`  warm masks     median ${ms(warm)} per call (goal ≤ ${PICKUP_GOAL_MS} ms: ${warm <= PICKUP_GOAL_MS ? 'met' : 'NOT met'})`);
} finally {
  await browser.close();
}
