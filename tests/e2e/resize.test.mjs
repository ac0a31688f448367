// The page follows every size change of the window: xdotool's resizes, the window manager's
// maximize and restore. What counts is the far corner of the client area, where a view that
// kept an older size leaves the window's grey background showing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, pixel, requestClose, startDesktop, waitFor, windowInfo, windowsTitled } from './support/desktop.mjs';
import { colourPage, near, startPageServer } from './support/pages.mjs';

const COLOUR = [200, 40, 160];
let desktop;
let server;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/': colourPage(COLOUR) });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

// The colour at both far corners of the client area, once the window has the size asked for.
async function corners(id) {
  const w = await windowInfo(desktop, id);
  return [await pixel(desktop, w.x + w.width - 2, w.y + w.height - 2), await pixel(desktop, w.x + 1, w.y + 1)];
}

async function expectFilled(id, what) {
  await waitFor(`the page to fill the window ${what}`, async () => {
    const [far, near0] = await corners(id);
    return near(far, COLOUR) && near(near0, COLOUR);
  }, 15000).catch(async (error) => {
    const w = await windowInfo(desktop, id);
    throw new Error(`${error.message}: ${w.width}x${w.height}, corner ${(await corners(id))[0]}`);
  });
}

test('the page fills the client area after each shrink, grow, maximize and restore', async () => {
  const program = await launch(desktop, [`${server.origin}/`]);
  try {
    const window = await waitFor('the main window', async () => {
      const windows = await windowsTitled(desktop, 'Brisvane', program.child.pid);
      return windows.find((w) => w.outer.width >= 1000);
    });
    await expectFilled(window.id, 'at first');

    const steps = [
      ['shrunk to 200x150', ['windowsize', window.id, '200', '150'], (w) => w.width === 200 && w.height === 150],
      ['grown to 1022x743', ['windowsize', window.id, '1022', '743'], (w) => w.width === 1022 && w.height === 743],
      ['shrunk to 640x480', ['windowsize', window.id, '640', '480'], (w) => w.width === 640 && w.height === 480],
    ];
    for (const [what, args, sized] of steps) {
      await desktop.x('xdotool', args);
      await waitFor(`the window ${what}`, async () => sized(await windowInfo(desktop, window.id)));
      await expectFilled(window.id, what);
    }

    // The window manager's own resizes: maximize, then restore.
    await desktop.x('wmctrl', ['-i', '-r', window.id, '-b', 'add,maximized_vert,maximized_horz']);
    await waitFor('the maximized window', async () => (await windowInfo(desktop, window.id)).width > 1100);
    await expectFilled(window.id, 'maximized');
    await desktop.x('wmctrl', ['-i', '-r', window.id, '-b', 'remove,maximized_vert,maximized_horz']);
    await waitFor('the restored window', async () => (await windowInfo(desktop, window.id)).width < 1100);
    await expectFilled(window.id, 'restored');

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
