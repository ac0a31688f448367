// Ctrl+click and a middle click on a link open it in a window of its own, as the runtime does
// when nobody handles the new-window request, and the page the user was on stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, requestClose, sleep, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

const linksPage = `<!doctype html><meta charset="utf-8"><title>links</title>
<style>html,body{margin:0;height:100%}a{display:block;height:100%;background:#eee}</style>
<a href="/target">a link over the whole page</a>
<script>
  addEventListener('pageshow', () => { fetch('/report', { method: 'POST', body: '"links shown"' }); });
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/links': linksPage, '/target': '<title>target</title><p>target</p>' });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

test('Ctrl+click and middle click open the link in a new window and keep the page', async () => {
  const program = await launch(desktop, [`${server.origin}/links`]);
  try {
    const main = await waitFor('the main window', async () =>
      (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
    await waitFor('the page', () => server.reports.length === 1);
    const targets = () => windowsTitled(desktop, 'target', program.child.pid);

    await desktop.x('xdotool', ['mousemove', String(main.x + 400), String(main.y + 300)]);
    await desktop.x('xdotool', ['keydown', 'ctrl', 'click', '1', 'keyup', 'ctrl']);
    await waitFor('a window for the Ctrl+click', async () => (await targets()).length === 1);

    await desktop.x('xdotool', ['windowactivate', '--sync', main.id]);
    await desktop.x('xdotool', ['mousemove', String(main.x + 400), String(main.y + 300)]);
    await desktop.x('xdotool', ['click', '2']);
    await waitFor('a window for the middle click', async () => (await targets()).length === 2);
    await waitFor('the link loaded twice', () => server.requested('/target') === 2);

    await sleep(1000);
    assert.equal(server.requested('/links'), 1, 'the page the user was on stayed');
    assert.equal(server.reports.length, 1, 'and was not shown again');
    assert.equal((await windowsTitled(desktop, '.*', program.child.pid)).filter((w) => w.outer.width >= 1000).length,
      1, 'the main window is still there');

    await requestClose(desktop, main.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
