// Zoom from the keyboard and the mouse wheel, as the runtime offers it: the page is laid out
// again at each step, so its width in CSS pixels follows the zoom.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

// Reports its layout width whenever it changes.
const zoomPage = `<!doctype html><meta charset="utf-8"><title>zoom</title>
<body style="margin:0;height:100vh;background:#eee">
<script>
  let last = 0;
  setInterval(() => {
    if (innerWidth === last) return;
    last = innerWidth;
    fetch('/report', { method: 'POST', body: JSON.stringify({ width: innerWidth }) });
  }, 100);
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/': zoomPage });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

test('Ctrl with plus, =, keypad plus, minus, keypad minus and 0, and Ctrl+wheel zoom the page', async () => {
  const program = await launch(desktop, [`${server.origin}/`]);
  try {
    const main = await waitFor('the main window', async () =>
      (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
    await waitFor('the first width', () => server.reports.length > 0);
    const full = server.reports[0].width;
    assert.ok(full > 1000, `the page starts at 100% (${full} CSS px)`);
    const width = () => server.reports.at(-1).width;
    const expectZoom = (zoom, what) => waitFor(`${what}: ${zoom * 100}%`,
      () => Math.abs(width() - full / zoom) <= 1.5, 10000).catch((error) => {
      throw new Error(`${error.message}; width ${width()} of ${full}`);
    });

    await desktop.x('xdotool', ['windowactivate', '--sync', main.id]);
    const steps = [
      ['ctrl+plus', 1.1], ['ctrl+equal', 1.25], ['ctrl+KP_Add', 1.5], ['ctrl+minus', 1.25],
      ['ctrl+KP_Subtract', 1.1], ['ctrl+0', 1.0], ['ctrl+minus', 0.9], ['ctrl+0', 1.0],
    ];
    for (const [key, zoom] of steps) {
      await desktop.x('xdotool', ['key', key]);
      await expectZoom(zoom, key);
    }

    await desktop.x('xdotool', ['mousemove', String(main.x + 400), String(main.y + 300)]);
    await desktop.x('xdotool', ['keydown', 'ctrl', 'click', '4', 'keyup', 'ctrl']);
    await expectZoom(1.1, 'Ctrl+wheel up');
    await desktop.x('xdotool', ['keydown', 'ctrl', 'click', '5', 'click', '5', 'keyup', 'ctrl']);
    await expectZoom(0.9, 'Ctrl+wheel down twice');
    await desktop.x('xdotool', ['key', 'ctrl+0']);
    await expectZoom(1.0, 'ctrl+0');

    await requestClose(desktop, main.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
