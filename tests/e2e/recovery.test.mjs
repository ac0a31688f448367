// A page whose web process dies, killed from outside or stopped at the engine's memory limit:
// the window says so instead of keeping the last frame, and F5 brings the page back.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launch, pixel, readText, requestClose, startDesktop, waitFor, webProcesses, windowInfo, windowsTitled,
} from './support/desktop.mjs';
import { colourPage, near, startPageServer } from './support/pages.mjs';

const COLOUR = [30, 90, 220];
let desktop;
let server;

// Keeps every block it allocates, a little at a time, until something stops it.
const hogPage = `<!doctype html><meta charset="utf-8"><title>hog</title><p>growing</p>
<script>
  const kept = [];
  (function grow() {
    const block = new Uint8Array(96 << 20);
    block.fill(7);
    kept.push(block);
    setTimeout(grow, 50);
  })();
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/page': colourPage(COLOUR), '/hog': hogPage });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

async function mainWindow(program) {
  return waitFor('the main window', async () =>
    (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
}

async function expectOnScreen(window, pattern, ms = 30000) {
  let last = '';
  await waitFor(`${pattern} on screen`, async () => {
    last = await readText(desktop, await windowInfo(desktop, window.id));
    return pattern.test(last);
  }, ms, 500).catch((error) => { throw new Error(`${error.message}; read: ${last}`); });
}

const centreColour = (w) => pixel(desktop, w.x + Math.floor(w.width / 2), w.y + Math.floor(w.height / 2));

test('a killed page process leaves a page that says so, and F5 loads the page again', async () => {
  const program = await launch(desktop, [`${server.origin}/page`]);
  try {
    const window = await mainWindow(program);
    await waitFor('the page', async () => near(await centreColour(window), COLOUR));
    assert.equal(server.requested('/page'), 1);

    const victims = await waitFor('the web process', () => webProcesses(program.child.pid).then((p) => p.length && p));
    for (const pid of victims) process.kill(pid, 'SIGKILL');
    await expectOnScreen(window, /stopped working/i);
    assert.ok(!near(await centreColour(window), COLOUR), 'the last frame is gone');

    await desktop.x('xdotool', ['windowactivate', '--sync', window.id]);
    await desktop.x('xdotool', ['key', 'F5']);
    await waitFor('the page requested again', () => server.requested('/page') === 2);
    await waitFor('the page shown again', async () => near(await centreColour(window), COLOUR));

    // Ctrl+R reloads a healthy page too.
    await desktop.x('xdotool', ['key', 'ctrl+r']);
    await waitFor('the page reloaded', () => server.requested('/page') === 3);

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});

test('the page that says so speaks the user\'s language', async () => {
  const program = await launch(desktop, [`${server.origin}/page`], { env: { LANG: 'C.UTF-8', LC_ALL: undefined, LANGUAGE: 'de' } });
  try {
    const window = await mainWindow(program);
    await waitFor('the page', async () => near(await centreColour(window), COLOUR));
    const victims = await waitFor('the web process', () => webProcesses(program.child.pid).then((p) => p.length && p));
    for (const pid of victims) process.kill(pid, 'SIGKILL');
    await expectOnScreen(window, /Diese Seite funktioniert nicht mehr.*Neu laden.*F5/);

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});

test('a page that allocates without end is stopped at the memory limit and says so', async () => {
  const program = await launch(desktop, [`${server.origin}/hog`]);
  try {
    const window = await mainWindow(program);
    await expectOnScreen(window, /stopped working/i, 120000);
    await expectOnScreen(window, /memory/i);

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
