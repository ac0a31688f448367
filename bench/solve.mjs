// Whole solve runs of scattered puzzles on the local puzzle site, in Debian's Chromium, started
// with a real click on the panel. Prints per size: drags per piece (goal: 1.05 at most), the
// run's wall time divided by (drags × 319 ms), the fixed timing of one drag, and divided by the
// wall time of a floor run (goal: 1.03 at most from 600 pieces on). The floor run opens the same
// puzzle in the same browser without the guest bundle and replays the solver's drags on it: the
// same mouse events at the same points, with the drag's waits (35 ms after the press, 18 ms
// after each step, 140 ms after the release), the solver's presses of the zoom-out button, and
// nothing else. What the solver's run takes above the floor is the solver's own computation and
// the cost of its interception in the game's frames; with --profile, a CPU profile of the page
// gives the solver's own share (goal: at most 3 % of the run at 1000 pieces). Never fails on
// speed.
//
//   node bench/solve.mjs [--sizes 10x10,30x20,40x25] [--seed N] [--profile]
import { parseArgs } from 'node:util';
import { loadavg } from 'node:os';
import { launchBrowser } from '../tests/js/support/chromium.mjs';
import { startFixtureServer } from '../tests/fixtures/server.mjs';
import { openPage } from '../tests/js/solver-harness.mjs';
import { clickPanel, statusText, waitForPanel } from '../tests/js/solver-panel-support.mjs';
import { DRAG_MS, RECORD, chromiumFloor } from './floor.mjs';

const GOAL = 1.05;
const FLOOR_GOAL = 1.03;
const SHARE_GOAL = 0.03;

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

const load = () => loadavg()[0].toFixed(1);

const browser = await launchBrowser();
const site = await startFixtureServer();
try {
  for (const [cols, rowsCount] of sizes) {
    const { width, height } = layout(cols, rowsCount);
    const url = `${site.origin}/puzzle/?size=${cols}x${rowsCount}&piece=16&seed=${values.seed}&canvas=${width}x${height}`;
    const count = cols * rowsCount;
    const viewport = { width: width + 340, height: height + 200 };
    let solved;
    const page = await openPage(browser, url);
    await page.setViewportSize(viewport);
    try {
      await waitForPanel(page, 60000);
      await page.waitForFunction((n) => window.__solverProbe.pieces().length >= n, count, { timeout: 120000 });
      await page.evaluate(RECORD);
      // Profiling slows the page down, so the time ratios of a profiled run are not the ones to read.
      const cdp = values.profile ? await browser.context.newCDPSession(page) : null;
      if (cdp) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', { interval: 1000 });
        await cdp.send('Profiler.start');
      }
      const loadBefore = load();
      await clickPanel(page, '.start');
      await page.waitForFunction(() => window.__run.end !== undefined, null, { timeout: 3600000, polling: 1000 });
      const own = cdp ? solverTime((await cdp.send('Profiler.stop')).profile) : null;
      solved = await page.evaluate(() => ({
        wall: window.__run.end - window.__run.start, drags: window.__drags,
        moves: window.__solverProbe.moves,
      }));
      solved.own = own;
      solved.text = await statusText(page);
      solved.load = `${loadBefore} to ${load()}`;
    } finally {
      await page.close();
    }

    // The floor: the same page and layout, no bundle, the same drags.
    const floor = await chromiumFloor(browser, url, solved.drags, viewport);

    const { moves, wall } = solved;
    const perPiece = moves / count;
    const ratio = wall / (moves * DRAG_MS);
    const overFloor = wall / floor.time;
    const presses = solved.drags.filter((e) => e.type === 'mousedown').length;
    const zooms = solved.drags.filter((e) => e.type === 'zoom').length;
    const met = (value, goal) => (value <= goal ? 'met' : 'missed');
    console.log(`${String(count).padStart(5)} pieces on ${width}x${height}: ${moves} drags, `
      + `${perPiece.toFixed(3)} drags per piece (goal ≤ ${GOAL}: ${met(perPiece, GOAL)}), `
      + `wall ${(wall / 1000).toFixed(1)} s, time ratio ${ratio.toFixed(3)}`
      + `${count >= 600 ? ` (goal ≤ ${GOAL}: ${met(ratio, GOAL)})` : ''}`);
    console.log(`      floor: ${presses} drags replayed in ${(floor.time / 1000).toFixed(1)} s`
      + ` (the game ${floor.complete ? 'reported' : 'did NOT report'} completion),`
      + ` solver / floor ${overFloor.toFixed(3)}${count >= 600 ? ` (goal ≤ ${FLOOR_GOAL}: ${met(overFloor, FLOOR_GOAL)})` : ''}`);
    if (zooms) console.log(`      the run zoomed out ${zooms} times, and the floor as often`);
    if (solved.own !== null) {
      const share = solved.own / wall;
      console.log(`      the solver's own computation: ${(solved.own / 1000).toFixed(1)} s, ${(100 * share).toFixed(1)} % `
        + `of the run${count >= 1000 ? ` (goal ≤ ${100 * SHARE_GOAL} %: ${met(share, SHARE_GOAL)})` : ''}`);
    }
    console.log(`      load average (1 min): solver run ${solved.load}, floor run ${floor.load}`);
    console.log(`      last status: ${solved.text}`);
  }
} finally {
  await browser.close();
  await site.close();
}
