// Whole solve runs of scattered puzzles on the local puzzle site, in Debian's Chromium, started
// with a real click on the panel. Prints per size: drags per piece (goal: 1.05 at most) and the
// run's wall time divided by (drags × 319 ms), the fixed timing of one drag (goal: 1.05 at most
// from 600 pieces on). What the ratio has above 1 is everything besides the drags' own waits: the
// solver's computation, the game's redraws and late timers; with --profile, a CPU profile of the
// page gives the solver's own share (goal: under 5 % of the run). Never fails on speed.
//
//   node bench/solve.mjs [--sizes 10x10,30x20,40x25] [--seed N] [--profile]
import { parseArgs } from 'node:util';
import { launchBrowser } from '../tests/js/support/chromium.mjs';
import { startFixtureServer } from '../tests/fixtures/server.mjs';
import { openPage } from '../tests/js/solver-harness.mjs';
import { statusText, waitForPanel, clickPanel } from '../tests/js/solver-panel-support.mjs';

const DRAG_MS = 35 + 8 * 18 + 140;
const GOAL = 1.05;

const { values } = parseArgs({
  options: {
    sizes: { type: 'string', default: '10x10,30x20,40x25' },
    seed: { type: 'string', default: '11' },
    profile: { type: 'boolean', default: false },
  },
});
const sizes = values.sizes.split(',').map((text) => {
  const m = /^(\d+)x(\d+)$/.exec(text.trim());
  if (!m) throw new Error(`bad size: ${text}`);
  return [Number(m[1]), Number(m[2])];
});

// A canvas large enough that the pieces lie scattered, not heaped: about half its area is covered.
function layout(cols, rows) {
  const count = cols * rows;
  const pieceSide = 30; // a 16-pixel cell with room for tabs and rim
  const area = (count * pieceSide * pieceSide) / 0.45;
  const width = Math.max(960, Math.round(Math.sqrt(area * 1.6)));
  const height = Math.max(600, Math.round(width / 1.6));
  return { width, height };
}

// Time the page spent in the solver's code, from a CPU profile: each sample goes to the nearest
// named script function on its stack (so a canvas call counts for whoever made it), and the guest
// bundle is the page's one script without an address of its own.
function solverTime(profile) {
  const parent = new Map();
  const byId = new Map();
  for (const node of profile.nodes) {
    byId.set(node.id, node);
    for (const child of node.children ?? []) parent.set(child, node.id);
  }
  const owner = new Map();
  const ownerOf = (id) => {
    if (owner.has(id)) return owner.get(id);
    const frame = byId.get(id).callFrame;
    let result;
    // The page's own drawing runs inside the solver's drawImage trap, but it is the page's cost.
    if (frame.functionName === 'drawImage' && frame.lineNumber < 0) result = 'page';
    else if (frame.lineNumber >= 0 && frame.functionName !== '') result = frame.url === '' ? 'solver' : 'page';
    else result = parent.has(id) ? ownerOf(parent.get(id)) : 'browser';
    owner.set(id, result);
    return result;
  };
  let total = 0;
  profile.samples.forEach((id, i) => {
    if (ownerOf(id) === 'solver') total += profile.timeDeltas[i] ?? 0;
  });
  return total / 1000; // microseconds to milliseconds
}

const browser = await launchBrowser();
const site = await startFixtureServer();
try {
  for (const [cols, rowsCount] of sizes) {
    const { width, height } = layout(cols, rowsCount);
    const page = await openPage(browser,
      `${site.origin}/puzzle/?size=${cols}x${rowsCount}&piece=16&seed=${values.seed}&canvas=${width}x${height}`);
    await page.setViewportSize({ width: width + 340, height: height + 200 });
    try {
      await waitForPanel(page, 60000);
      const count = cols * rowsCount;
      await page.waitForFunction((n) => window.__solverProbe.pieces().length >= n, count, { timeout: 120000 });
      // Profiling slows the page down, so the time ratio of a profiled run is not the one to read.
      const cdp = values.profile ? await browser.context.newCDPSession(page) : null;
      if (cdp) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
        await cdp.send('Profiler.start');
      }
      const started = Date.now();
      await clickPanel(page, '.start');
      await page.waitForFunction(() => !window.__solverProbe.running, null, { timeout: 3600000, polling: 1000 });
      const wall = Date.now() - started;
      const own = cdp ? solverTime((await cdp.send('Profiler.stop')).profile) : null;
      const text = await statusText(page);
      const moves = await page.evaluate(() => window.__solverProbe.moves);
      const perPiece = moves / count;
      const ratio = wall / (moves * DRAG_MS);
      console.log(`${String(count).padStart(5)} pieces on ${width}x${height}: ${moves} drags, `
        + `${perPiece.toFixed(3)} drags per piece (goal ≤ ${GOAL}: ${perPiece <= GOAL ? 'met' : 'missed'}), `
        + `wall ${(wall / 1000).toFixed(1)} s, time ratio ${ratio.toFixed(3)}`
        + `${count >= 600 ? ` (goal ≤ ${GOAL}: ${ratio <= GOAL ? 'met' : 'missed'})` : ''}`);
      if (own !== null) {
        console.log(`      the solver's own computation: ${(own / 1000).toFixed(1)} s, ${(100 * own / wall).toFixed(1)} % `
          + `of the run (goal < 5 %: ${own < 0.05 * wall ? 'met' : 'missed'})`);
      }
      console.log(`      last status: ${text}`);
    } finally {
      await page.close();
    }
  }
} finally {
  await browser.close();
  await site.close();
}
