// The headline on the real program and its WebKit engine: a guest opens the local puzzle site,
// the program switches to the guest bundle, the solver's panel comes up, a person clicks "Solve
// puzzle" (real input through the X server) and the puzzle assembles itself.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { startFixtureServer } from '../fixtures/server.mjs';
import {
  launch, repoRoot, requestClose, screenshot, startDesktop, waitFor, windowsTitled,
} from './support/desktop.mjs';
import { findPhrase, textOnScreen } from './support/ocr.mjs';

const artifacts = process.env.BRISVANE_ARTIFACTS || join(repoRoot, 'build', 'artifacts');

let desktop;
let site;

before(async () => {
  desktop = await startDesktop();
  site = await startFixtureServer();
});

after(async () => {
  await desktop?.stop();
  await site?.close();
});

async function mainWindow(program) {
  const windows = await windowsTitled(desktop, '.*', program.child.pid);
  return windows.find((w) => w.outer.width >= 1000) ?? null;
}

test('a guest clicks "Solve puzzle" and the puzzle is solved', async () => {
  await mkdir(artifacts, { recursive: true });
  // The dev build knows the puzzle site as "localhost".
  const program = await launch(desktop, [`http://localhost:${site.port}/puzzle/?size=4x3&seed=2`]);
  try {
    const window = await waitFor('the main window', () => mainWindow(program), 30000);
    await waitFor('the guest report in the caption', async () =>
      (await desktop.x('xdotool', ['getwindowname', window.id])).includes('JIGIDI_MODE=guest'), 30000);
    // The panel sits at the bottom left of the page once the visitor has read as a guest long enough.
    const corner = { x: window.x, y: window.y + window.height - 260, width: 360, height: 260 };
    const start = await waitFor('the panel\'s start button',
      () => findPhrase(desktop, corner, 'Solve puzzle').then((box) => box
        && textOnScreen(desktop, corner).then((text) => (/Ready/.test(text) ? box : null))), 60000, 500);
    await screenshot(desktop, join(artifacts, 'program-panel.png'));

    const x = Math.round(start.x + start.width / 2);
    const y = Math.round(start.y + start.height / 2);
    await desktop.x('xdotool', ['mousemove', '--sync', String(x), String(y), 'click', '1']);
    // Keep the pointer off the canvas: a person's press there would stop the run.
    await waitFor('the game\'s completion report',
      () => site.requests.some((url) => url.startsWith('/puzzle/events?type=complete')), 120000, 250);
    const done = await waitFor('the panel\'s last word', async () => {
      const text = await textOnScreen(desktop, corner);
      return /Done! Puzzle solved \(\d+ moves\)/.test(text) ? text : null;
    }, 20000, 500);
    const moves = Number(/solved \((\d+) moves\)/.exec(done)[1]);
    assert.ok(moves >= 6 && moves <= 24, `${moves} moves for 12 pieces`);
    await screenshot(desktop, join(artifacts, 'program-solved.png'));

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
