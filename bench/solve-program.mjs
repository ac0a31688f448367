// The demo puzzle solved through the whole program (our WebKitGTK engine, under Xvfb with a window
// manager, started with a real click) next to the same puzzle solved in Debian's Chromium, in one
// run. Prints for each: drags per piece and wall time divided by (drags × 319 ms), so any cost of
// the Linux engine shows. Never fails on speed.
//
//   node bench/solve-program.mjs [--program build/dev/bin/brisvane] [--puzzle size=8x6&seed=3]
import { parseArgs } from 'node:util';
import { join, resolve } from 'node:path';
import { launchBrowser } from '../tests/js/support/chromium.mjs';
import { startFixtureServer } from '../tests/fixtures/server.mjs';
import { openPage } from '../tests/js/solver-harness.mjs';
import { clickPanel, statusText, waitForPanel } from '../tests/js/solver-panel-support.mjs';
import {
  launch, repoRoot, requestClose, startDesktop, waitFor, windowsTitled,
} from '../tests/e2e/support/desktop.mjs';
import { findPhrase, textOnScreen } from '../tests/e2e/support/ocr.mjs';

const DRAG_MS = 35 + 8 * 18 + 140;
const { values } = parseArgs({
  options: {
    program: { type: 'string', default: join(repoRoot, 'build/dev/bin/brisvane') },
    puzzle: { type: 'string', default: 'size=8x6&seed=3' },
  },
});
const count = (() => {
  const m = /size=(\d+)x(\d+)/.exec(values.puzzle);
  return m ? m[1] * m[2] : 48;
})();

function report(name, moves, wall) {
  console.log(`${name.padEnd(28)} ${count} pieces: ${moves} drags, ${(moves / count).toFixed(3)} drags per piece, `
    + `wall ${(wall / 1000).toFixed(1)} s, time ratio ${(wall / (moves * DRAG_MS)).toFixed(3)}`);
}

const site = await startFixtureServer();
// Both runs end when the game reports completion to its server: the moment the last piece joins.
const solvedAfter = (before) => waitFor('the solved puzzle', () => site.requests.slice(before)
  .some((url) => url.startsWith('/puzzle/events?type=complete')), 600000, 20);
try {
  // Chromium, through playwright-core.
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, `${site.origin}/puzzle/?${values.puzzle}`);
    await waitForPanel(page, 60000);
    await page.waitForFunction((n) => window.__solverProbe.pieces().length >= n, count);
    const before = site.requests.length;
    const started = Date.now();
    await clickPanel(page, '.start');
    await solvedAfter(before);
    const wall = Date.now() - started;
    await page.waitForFunction(() => !window.__solverProbe.running, null, { timeout: 60000 });
    const moves = await page.evaluate(() => window.__solverProbe.moves);
    if (!/^Done!/.test(await statusText(page))) throw new Error(`Chromium: ${await statusText(page)}`);
    report('Chromium (playwright)', moves, wall);
  } finally {
    await browser.close();
  }

  // The program.
  const desktop = await startDesktop();
  const program = await launch(desktop, [`http://localhost:${site.port}/puzzle/?${values.puzzle}`],
    { program: resolve(values.program) });
  try {
    const window = await waitFor('the window', async () => (await windowsTitled(desktop, '.*', program.child.pid))
      .find((w) => w.outer.width >= 1000) ?? null, 60000);
    const corner = { x: window.x, y: window.y + window.height - 260, width: 360, height: 260 };
    const start = await waitFor('the panel', async () => (/Ready/.test(await textOnScreen(desktop, corner))
      ? findPhrase(desktop, corner, 'Solve puzzle') : null), 90000, 500);
    const before = site.requests.length;
    await desktop.x('xdotool', ['mousemove', '--sync', String(Math.round(start.x + start.width / 2)),
      String(Math.round(start.y + start.height / 2))]);
    const started = Date.now();
    await desktop.x('xdotool', ['click', '1']);
    await solvedAfter(before);
    const wall = Date.now() - started;
    const text = await waitFor('the move count', async () => {
      const m = /solved \((\d+) moves\)/.exec(await textOnScreen(desktop, corner));
      return m ? Number(m[1]) : null;
    }, 20000, 300);
    report('the program (WebKitGTK)', text, wall);
    await requestClose(desktop, window.id);
    await program.exited;
  } finally {
    await program.cleanup();
    await desktop.stop();
  }
} finally {
  await site.close();
}
