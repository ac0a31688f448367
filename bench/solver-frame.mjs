// What the guest solver costs the game, in Debian's Chromium and in the program:
//  1. a game frame that draws 600 piece canvases onto the game canvas, without the solver and
//     with it; prints the median ratio per frame rasterised (goal: 1.10 at most) and for the bare
//     drawing calls (goal: 1.5 at most). Three kinds of frame: one transform for the whole frame
//     (as the local puzzle site draws), a save, translate and restore around every piece, and a
//     setTransform for every piece. In Chromium both sides are sampled alternately in one page;
//     in the program (our WebKitGTK engine on Xvfb), where nothing reaches into the page, the page
//     measures itself, first the same way on a route page that runs the guest bundle itself, then
//     in launches that alternate: on the site's host name, where the program injects the guest
//     bundle, and on a route page, where it injects nothing;
//  2. pickup() of the bottom-most piece of a 1,000-piece heap on the local puzzle site, per call,
//     with its masks warm and cold (goal for warm: 2 ms at most), in Chromium.
// Prints the numbers and whether each goal is met; never fails on speed.
//
//   node bench/solver-frame.mjs [--runs N] [--frames N] [--calls N] [--pieces N] [--frames-only]
//                               [--program build/dev/bin/brisvane] [--launches N]
//                               [--chromium-only | --program-only]
import { parseArgs } from 'node:util';
import { loadavg } from 'node:os';
import { readFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { launchBrowser, serve } from '../tests/js/support/chromium.mjs';
import { guestBundle, pagesRoot } from '../tests/js/solver-harness.mjs';
import { startFixtureServer } from '../tests/fixtures/server.mjs';
import {
  launch, repoRoot, requestClose, startDesktop, waitFor, windowsTitled,
} from '../tests/e2e/support/desktop.mjs';
import { startPageServer } from '../tests/e2e/support/pages.mjs';

const HEAP = 1000;
const GOALS = { rasterised: 1.10, 'drawing calls': 1.5 };
const PICKUP_GOAL_MS = 2;

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '31' },
    frames: { type: 'string', default: '10' },
    calls: { type: 'string', default: '20' },
    pieces: { type: 'string', default: '600' },
    'frames-only': { type: 'boolean', default: false },
    program: { type: 'string', default: join(repoRoot, 'build/dev/bin/brisvane') },
    launches: { type: 'string', default: '3' },
    'chromium-only': { type: 'boolean', default: false },
    'program-only': { type: 'boolean', default: false },
  },
});
const runs = Number(values.runs);
const frames = Number(values.frames);
const calls = Number(values.calls);
const pieces = Number(values.pieces);
const launches = Number(values.launches);
for (const [name, n] of [['runs', runs], ['frames', frames], ['calls', calls], ['pieces', pieces], ['launches', launches]]) {
  if (!Number.isInteger(n) || n < 1) throw new Error(`bad --${name}: ${values[name]}`);
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (n) => `${n.toFixed(3)} ms`;

// A game-like page: a picture, round-ish pieces cut from it, and a frame that redraws them all
// under a zoom transform, as a puzzle game does on every change: with one setTransform for the
// frame, with a save, translate and restore around each piece, or with a setTransform for each
// piece. It has the marks of a guest's puzzle page, so that the program takes it for one.
const KINDS = ['one transform', 'save/translate per piece', 'setTransform per piece'];
const FRAME_PAGE = `<!doctype html><meta charset="utf-8"><script src="/kit.js"></script>
<a id="account-status" class="guest"></a>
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
    window.frames = {
      'one transform': () => {
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, game.width, game.height);
        context.setTransform(0.8, 0, 0, 0.8, 0, 0);
        for (const p of pieces) context.drawImage(p.canvas, p.x, p.y);
      },
      'save/translate per piece': () => {
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, game.width, game.height);
        context.setTransform(0.8, 0, 0, 0.8, 0, 0);
        for (const p of pieces) {
          context.save();
          context.translate(p.x, p.y);
          context.drawImage(p.canvas, 0, 0);
          context.restore();
        }
      },
      'setTransform per piece': () => {
        context.setTransform(1, 0, 0, 1, 0, 0);
        context.clearRect(0, 0, game.width, game.height);
        for (const p of pieces) {
          context.setTransform(0.8, 0, 0, 0.8, 0.8 * p.x, 0.8 * p.y);
          context.drawImage(p.canvas, 0, 0);
        }
      },
    };
    for (const frame of Object.values(window.frames)) frame();
    game.getContext('2d').getImageData(0, 0, 1, 1);
  };
  // Milliseconds per frame; with flush, each frame is also rasterised before the next.
  window.sample = (kind, frames, flush) => {
    const context = kit.game().getContext('2d');
    const frame = window.frames[kind];
    const start = performance.now();
    for (let i = 0; i < frames; i += 1) {
      frame();
      if (flush) context.getImageData(0, 0, 1, 1);
    }
    return (performance.now() - start) / frames;
  };
  // Both sides in this page, back to back, so that the load of the machine hits them alike:
  // "plain" puts back every canvas member that the solver replaced (saved in window.__platform
  // before the solver installed) for the sample; nothing else of the solver runs during a frame.
  // Which side goes first alternates from run to run.
  window.alternate = (kind, runs, frames, flush) => {
    const sides = { plain: [], solved: [] };
    for (const [proto, platform] of window.__platform) {
      const solved = Object.getOwnPropertyDescriptors(proto);
      for (const [name, descriptor] of Object.entries(platform)) {
        const now = solved[name];
        if (now.value !== descriptor.value || now.set !== descriptor.set) {
          sides.plain.push([proto, name, descriptor]);
          sides.solved.push([proto, name, now]);
        }
      }
    }
    const sample = (side) => {
      for (const [proto, name, descriptor] of sides[side]) Object.defineProperty(proto, name, descriptor);
      try {
        return window.sample(kind, frames, flush);
      } finally {
        for (const [proto, name, descriptor] of sides.solved) Object.defineProperty(proto, name, descriptor);
      }
    };
    sample('plain');
    sample('solved');
    const times = { plain: [], solved: [], ratios: [], replaced: sides.plain.map(([, name]) => name) };
    for (let run = 0; run < runs; run += 1) {
      const first = run % 2 ? 'solved' : 'plain';
      const a = sample(first);
      const b = sample(first === 'solved' ? 'plain' : 'solved');
      const [plain, solved] = first === 'solved' ? [b, a] : [a, b];
      times.plain.push(plain);
      times.solved.push(solved);
      times.ratios.push(solved / plain);
    }
    return times;
  };
  // In the program, which nothing drives from outside, the page measures itself when asked and
  // posts the median time per frame of each kind: ?measure=with or ?measure=without, one side a
  // launch, or ?measure=alternate, both sides in this page. The side with the solver waits for the
  // load that has it: the first load only learns the account.
  const asked = new URLSearchParams(location.search);
  if (asked.has('measure')) addEventListener('load', async () => {
    if (asked.get('measure') === 'with' && !window.__jigidiSolverInstalled) return;
    await window.setUp(Number(asked.get('pieces')));
    const [runs, frames] = [Number(asked.get('runs')), Number(asked.get('frames'))];
    const median = (list) => list.sort((a, b) => a - b)[list.length >> 1];
    const result = {};
    if (asked.get('measure') === 'alternate') {
      for (const kind of ${JSON.stringify(KINDS)}) {
        for (const flush of [true, false]) {
          const times = window.alternate(kind, runs, frames, flush);
          result[kind + ', ' + (flush ? 'rasterised' : 'drawing calls')] = {
            plain: median(times.plain), solved: median(times.solved), ratio: median(times.ratios),
          };
        }
      }
      fetch('/report', { method: 'POST', body: JSON.stringify({
        solver: window.__jigidiSolverInstalled === true, result }) });
      return;
    }
    for (const kind of ${JSON.stringify(KINDS)}) {
      for (const flush of [true, false]) {
        window.sample(kind, frames, flush);
        const times = [];
        for (let run = 0; run < runs; run += 1) times.push(window.sample(kind, frames, flush));
        result[kind + ', ' + (flush ? 'rasterised' : 'drawing calls')] = median(times);
      }
    }
    fetch('/report', { method: 'POST', body: JSON.stringify({
      solver: window.__jigidiSolverInstalled === true, result }) });
  });
</script>`;

// The platform's own canvas members, saved before the solver installs, so that a sample can be
// taken on the page as it would be without the solver.
const SAVE_PLATFORM = `window.__platform = [CanvasRenderingContext2D.prototype, HTMLCanvasElement.prototype]
  .map((proto) => [proto, Object.getOwnPropertyDescriptors(proto)]);`;

// Both sides run in one page (window.alternate).
async function frameBench(browser) {
  const server = await serve(pagesRoot, { '/bench.html': { body: FRAME_PAGE } });
  const page = await browser.newPage();
  await page.addInitScript({ content: SAVE_PLATFORM });
  await page.addInitScript({ content: await guestBundle() });
  try {
    await page.goto(`${server.origin}/bench.html`);
    await page.evaluate((count) => window.setUp(count), pieces);
    const recorded = await page.evaluate(() => window.__solverProbe.pieces().length);
    if (recorded !== pieces) throw new Error(`the solver recorded ${recorded} pieces, not ${pieces}`);
    const results = {};
    for (const kind of KINDS) {
      for (const flush of [true, false]) {
        results[`${kind}, ${flush ? 'rasterised' : 'drawing calls'}`] = await page.evaluate(
          ([kind, runs, frames, flush]) => window.alternate(kind, runs, frames, flush), [kind, runs, frames, flush]);
      }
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
    await page.waitForFunction((count) => window.__solverProbe.pieces().length === count, HEAP,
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

// The program's side, two ways. In one page: on a route page, where the program injects nothing,
// the page saves the platform's members and runs the guest bundle itself, then alternates the two
// sides as in Chromium; the median ratio of each launch. A launch a side: launches alternate
// between the page with the solver as the program injects it (on the site's host name) and
// without it (a route page); the ratio per pair of launches, which also holds what differs from
// launch to launch.
async function programFrameBench() {
  // Kit and page in one document, served with a place for the page's report.
  const kit = await readFile(join(pagesRoot, 'kit.js'), 'utf8');
  const bundle = await guestBundle({ probe: false });
  const page = (before) => FRAME_PAGE.replace('<script src="/kit.js"></script>', () => `${before}<script>${kit}</script>`);
  const server = await startPageServer({
    '/bench.html': page(''),
    '/alternate.html': page(`<script>${SAVE_PLATFORM}</script><script>${bundle}</script>`),
  });
  const { reports } = server;
  const desktop = await startDesktop();
  const sides = { with: [], without: [] };
  const alternated = [];
  const measure = async (url, what) => {
    reports.length = 0;
    const program = await launch(desktop, [url], { program: resolve(values.program) });
    try {
      const report = await waitFor(what, () => reports[0], 600000, 200);
      const window = (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000);
      if (window) await requestClose(desktop, window.id);
      await waitFor('the program to end', () => program.child.exitCode !== null || program.child.signalCode !== null,
        10000).catch(() => {});
      return report;
    } finally {
      await program.cleanup();
    }
  };
  try {
    for (let i = 0; i < launches; i += 1) {
      const query = new URLSearchParams({ measure: 'alternate', pieces, runs, frames });
      const report = await measure(`${server.origin}/alternate.html?${query}`, 'the frames in one page');
      if (!report.solver) throw new Error('the page in one page had no solver');
      alternated.push(report.result);
    }
    for (let i = 0; i < launches; i += 1) {
      for (const side of i % 2 ? ['without', 'with'] : ['with', 'without']) {
        const host = side === 'with' ? 'localhost' : '127.0.0.1';
        const query = new URLSearchParams({ measure: side, pieces, runs, frames });
        const report = await measure(`${server.origin.replace('127.0.0.1', host)}/bench.html?${query}`,
          `the frames ${side} the solver`);
        if (report.solver !== (side === 'with')) throw new Error(`the page ${side} the solver had it: ${report.solver}`);
        sides[side].push(report.result);
      }
    }
  } finally {
    await desktop.stop();
    await server.close();
  }
  const names = Object.keys(sides.with[0]);
  return {
    alternated: Object.fromEntries(names.map((name) => [name, {
      plain: alternated.map((r) => r[name].plain),
      solved: alternated.map((r) => r[name].solved),
      ratios: alternated.map((r) => r[name].ratio),
    }])),
    launched: Object.fromEntries(names.map((name) => [name, {
      plain: sides.without.map((r) => r[name]),
      solved: sides.with.map((r) => r[name]),
      ratios: sides.with.map((r, i) => r[name] / sides.without[i][name]),
    }])),
  };
}

function printFrames(frame) {
  for (const [name, times] of Object.entries(frame)) {
    const ratio = median(times.ratios);
    const goal = GOALS[name.split(', ')[1]];
    console.log(`  ${name.padEnd(39)} without ${ms(median(times.plain))}  with ${ms(median(times.solved))}`
      + `  median ratio ${ratio.toFixed(3)} (goal ≤ ${goal}: ${ratio <= goal ? 'met' : 'NOT met'})`);
  }
}

const load = () => loadavg().map((n) => n.toFixed(1)).join(' ');
if (!values['program-only']) {
  const browser = await launchBrowser();
  try {
    console.log(`load average at start: ${load()}`);
    console.log(`solver frame cost in Chromium: ${pieces} piece canvases per frame, ${runs} alternating runs of ${frames} frames`);
    const frame = await frameBench(browser);
    printFrames(frame);
    console.log(`  (without: the platform's ${Object.values(frame)[0].replaced.join(', ')} put back)`);
    console.log(`load average: ${load()}`);
    if (!values['frames-only']) {
      const pickup = await pickupBench(browser);
      const warm = median(pickup.warm);
      console.log(`pickup() of the bottom-most piece of a ${HEAP}-piece heap (${pickup.blockers} pieces above it,`
        + ` result ${pickup.point ? `(${pickup.point.x.toFixed(1)}, ${pickup.point.y.toFixed(1)})` : 'none'})`);
      console.log(`  cold masks     median ${ms(median(pickup.cold))} per call`);
      console.log(`  warm masks     median ${ms(warm)} per call (goal ≤ ${PICKUP_GOAL_MS} ms: ${warm <= PICKUP_GOAL_MS ? 'met' : 'NOT met'})`);
    }
  } finally {
    await browser.close();
  }
}
if (!values['chromium-only']) {
  if (values['program-only']) console.log(`load average at start: ${load()}`);
  const program = await programFrameBench();
  console.log(`solver frame cost in the program (WebKitGTK), both sides in one page: ${launches} launches, `
    + `each the median ratio of ${runs} alternating runs of ${frames} frames`);
  printFrames(program.alternated);
  console.log(`solver frame cost in the program (WebKitGTK), a launch a side: ${launches} launches on each side, `
    + `alternating, each the median of ${runs} runs of ${frames} frames`);
  printFrames(program.launched);
  console.log(`load average at end: ${load()}`);
}
