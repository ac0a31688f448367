// A puzzle solved in Debian's Chromium and through the whole program (our WebKitGTK engine, under
// Xvfb with a window manager, started with a real click), each against its floor in the same
// engine, in one run. The floor is the same puzzle, layout and viewport without the guest bundle,
// the solver's recorded drags replayed on the game canvas by a minimal driver with the drag's
// waits; in the program it is a launch on a route page (the site under its address, not its host
// name), so nothing is injected. Prints for each engine: drags per piece, wall time divided by
// (drags × 319 ms), and the solver's wall time divided by the floor's; last a line
// `program solver/floor: R` for other scripts to read. Never fails on speed.
//
//   node bench/solve-program.mjs [--program build/dev/bin/brisvane] [--puzzle size=8x6&seed=3]
//                                [--program-only]
import { createServer } from 'node:http';
import { loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import { launchBrowser } from '../tests/js/support/chromium.mjs';
import { startFixtureServer } from '../tests/fixtures/server.mjs';
import { openPage } from '../tests/js/solver-harness.mjs';
import { clickPanel, statusText, waitForPanel } from '../tests/js/solver-panel-support.mjs';
import {
  launch, repoRoot, requestClose, startDesktop, waitFor, windowsTitled,
} from '../tests/e2e/support/desktop.mjs';
import { findPhrase, textOnScreen } from '../tests/e2e/support/ocr.mjs';
import { DRAG_MS, FLOOR, RECORD, chromiumFloor } from './floor.mjs';

const FLOOR_GOAL = 1.03;
const RUN_MS = 3600000;
const { values } = parseArgs({
  options: {
    program: { type: 'string', default: join(repoRoot, 'build/dev/bin/brisvane') },
    puzzle: { type: 'string', default: 'size=8x6&seed=3' },
    'program-only': { type: 'boolean', default: false },
  },
});
const count = (() => {
  const m = /size=(\d+)x(\d+)/.exec(values.puzzle);
  return m ? m[1] * m[2] : 48;
})();
const load = () => loadavg()[0].toFixed(1);

// Page scripts the program's pages get from the front server below, since nothing can reach into
// the program's pages from here: they run the recorder or the floor's driver and post the result.
const PAGE_SCRIPTS = {
  solver: `(() => {
    const record = ${RECORD};
    const ready = () => document.getElementById('jigidi-solver-panel') && document.getElementById('game-canvas');
    const report = () => {
      if (window.__run.end === undefined) return setTimeout(report, 200);
      fetch('/bench/result', { method: 'POST', body: JSON.stringify({
        kind: 'solver', wall: window.__run.end - window.__run.start, drags: window.__drags }) });
    };
    const start = () => {
      if (!ready()) return setTimeout(start, 50);
      record();
      report();
    };
    start();
  })();`,
  floor: `(() => {
    const floor = ${FLOOR};
    const start = async () => {
      if (document.getElementById('body').classList.contains('game-loading')) return setTimeout(start, 50);
      await new Promise((done) => setTimeout(done, 500));
      const events = await (await fetch('/bench/events', { cache: 'no-store' })).json();
      const result = await floor(events);
      fetch('/bench/result', { method: 'POST', body: JSON.stringify({ kind: 'floor', ...result }) });
    };
    start();
  })();`,
};

// In front of the fixture site: passes every request on, adds the page script named by `bench=`
// to the puzzle page, hands the floor the recorded events and keeps the results pages post.
async function startFront(site) {
  const results = {};
  let events = [];
  const server = createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    if (req.method === 'POST' && url.pathname === '/bench/result') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        const result = JSON.parse(body);
        results[result.kind] = result;
        res.writeHead(204);
        res.end();
      });
      return;
    }
    if (url.pathname === '/bench/events') {
      res.writeHead(200, { 'content-type': 'application/json', 'cache-control': 'no-store' });
      res.end(JSON.stringify(events));
      return;
    }
    if (url.pathname.startsWith('/bench/') && PAGE_SCRIPTS[url.pathname.slice(7, -3)]) {
      res.writeHead(200, { 'content-type': 'text/javascript; charset=utf-8', 'cache-control': 'no-store' });
      res.end(PAGE_SCRIPTS[url.pathname.slice(7, -3)]);
      return;
    }
    try {
      const answer = await fetch(`${site.origin}${req.url}`, { method: req.method, redirect: 'manual' });
      let body = Buffer.from(await answer.arrayBuffer());
      const script = url.searchParams.get('bench');
      if (url.pathname === '/puzzle/' && PAGE_SCRIPTS[script]) {
        body = Buffer.from(body.toString('utf8').replace('</body>', `<script src="/bench/${script}.js"></script></body>`));
      }
      const headers = {};
      for (const name of ['content-type', 'location', 'cache-control']) {
        if (answer.headers.has(name)) headers[name] = answer.headers.get(name);
      }
      res.writeHead(answer.status, headers);
      res.end(body);
    } catch {
      res.writeHead(502);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return {
    port: server.address().port,
    result: (kind) => waitFor(`the ${kind} run's result`, () => {
      const found = results[kind];
      delete results[kind];
      return found;
    }, RUN_MS, 200),
    set events(list) { events = list; },
    close: () => new Promise((ok) => { server.closeAllConnections(); server.close(ok); }),
  };
}

const figures = {};
function report(name, moves, solved, floor) {
  const over = solved.wall / floor.time;
  figures[name] = over;
  const presses = solved.drags.filter((e) => e.type === 'mousedown').length;
  console.log(`${name.padEnd(24)} ${count} pieces: ${moves} drags, ${(moves / count).toFixed(3)} drags per piece, `
    + `wall ${(solved.wall / 1000).toFixed(1)} s, time ratio ${(solved.wall / (moves * DRAG_MS)).toFixed(3)}`);
  console.log(`${''.padEnd(24)} floor: ${presses} drags replayed in ${(floor.time / 1000).toFixed(1)} s `
    + `(the game ${floor.complete ? 'reported' : 'did NOT report'} completion), solver / floor ${over.toFixed(3)}`
    + `${count >= 600 ? ` (goal ≤ ${FLOOR_GOAL}: ${over <= FLOOR_GOAL ? 'met' : 'missed'})` : ''}`);
  console.log(`${''.padEnd(24)} load average (1 min): solver run ${solved.load}, floor run ${floor.load}`);
}

const site = await startFixtureServer();
const front = await startFront(site);
try {
  // Chromium, through playwright-core.
  if (!values['program-only']) {
    const browser = await launchBrowser();
    try {
      const url = `${site.origin}/puzzle/?${values.puzzle}`;
      const page = await openPage(browser, url);
      let solved;
      try {
        await waitForPanel(page, 60000);
        await page.waitForFunction((n) => window.__solverProbe.pieces().length >= n, count, { timeout: 120000 });
        await page.evaluate(RECORD);
        const loadBefore = load();
        await clickPanel(page, '.start');
        await page.waitForFunction(() => window.__run.end !== undefined, null, { timeout: RUN_MS, polling: 1000 });
        solved = await page.evaluate(() => ({ wall: window.__run.end - window.__run.start, drags: window.__drags }));
        solved.load = `${loadBefore} to ${load()}`;
        solved.moves = await page.evaluate(() => window.__solverProbe.moves);
        if (!/^Done!/.test(await statusText(page))) throw new Error(`Chromium: ${await statusText(page)}`);
      } finally {
        await page.close();
      }
      const floor = await chromiumFloor(browser, url, solved.drags);
      report('Chromium (playwright)', solved.moves, solved, floor);
    } finally {
      await browser.close();
    }
  }

  // The program: the solver's run on the site's host name, then the floor on a route page.
  const desktop = await startDesktop();
  try {
    const runProgram = async (host, kind, drive) => {
      const program = await launch(desktop, [`http://${host}:${front.port}/puzzle/?${values.puzzle}&bench=${kind}`],
        { program: resolve(values.program) });
      try {
        const window = await waitFor('the window', async () => (await windowsTitled(desktop, '.*', program.child.pid))
          .find((w) => w.outer.width >= 1000) ?? null, 60000);
        const loadBefore = load();
        const result = await drive(window);
        result.load = `${loadBefore} to ${load()}`;
        await requestClose(desktop, window.id);
        await program.exited;
        return result;
      } finally {
        await program.cleanup();
      }
    };
    const solved = await runProgram('localhost', 'solver', async (window) => {
      const corner = { x: window.x, y: window.y + window.height - 260, width: 360, height: 260 };
      const start = await waitFor('the panel', async () => (/Ready/.test(await textOnScreen(desktop, corner))
        ? findPhrase(desktop, corner, 'Solve puzzle') : null), 90000, 500);
      await desktop.x('xdotool', ['mousemove', '--sync', String(Math.round(start.x + start.width / 2)),
        String(Math.round(start.y + start.height / 2))]);
      await desktop.x('xdotool', ['click', '1']);
      const result = await front.result('solver');
      result.moves = await waitFor('the move count', async () => {
        const m = /solved \((\d+) moves\)/.exec(await textOnScreen(desktop, corner));
        return m ? Number(m[1]) : null;
      }, 20000, 300);
      return result;
    });
    front.events = solved.drags;
    const floor = await runProgram('127.0.0.1', 'floor', () => front.result('floor'));
    report('the program (WebKitGTK)', solved.moves, solved, floor);
  } finally {
    await desktop.stop();
  }
  console.log(`program solver/floor: ${figures['the program (WebKitGTK)'].toFixed(3)}`);
} finally {
  await front.close();
  await site.close();
}
