// Ctrl+P opens the print dialog over the window, as window.print() does; Escape closes it and
// the page goes on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { colourPage, startPageServer } from './support/pages.mjs';

let desktop;
let server;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/page': colourPage([200, 220, 240]) });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

test('Ctrl+P opens the print dialog, and Escape closes it', async () => {
  const program = await launch(desktop, [`${server.origin}/page`]);
  try {
    const main = await waitFor('the main window', async () =>
      (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
    await waitFor('the page', () => server.requested('/page') === 1);
    const dialogs = () => windowsTitled(desktop, 'Print', program.child.pid);

    await desktop.x('xdotool', ['windowactivate', '--sync', main.id]);
    await desktop.x('xdotool', ['key', 'ctrl+p']);
    const dialog = await waitFor('the print dialog', async () => (await dialogs())[0], 30000);
    assert.ok(dialog.transientFor, 'the dialog belongs to the main window');

    await desktop.x('xdotool', ['windowactivate', '--sync', dialog.id]);
    await desktop.x('xdotool', ['key', 'Escape']);
    await waitFor('the dialog closed', async () => (await dialogs()).length === 0);

    // The window answers again: F5 reloads the page.
    await desktop.x('xdotool', ['windowactivate', '--sync', main.id]);
    await desktop.x('xdotool', ['key', 'F5']);
    await waitFor('the page reloaded', () => server.requested('/page') === 2);

    await requestClose(desktop, main.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
