// Pages opening windows: without a user gesture nothing opens; a click opens one window, since
// the program leaves new-window requests to the engine.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, requestClose, sleep, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

// Tries to open a hundred windows at load, then one for each click.
const openerPage = `<!doctype html><meta charset="utf-8"><title>opener</title>
<body style="margin:0;height:100vh;background:#eee">
<script>
  let opened = 0;
  for (let i = 0; i < 100; i++) if (window.open('/popup?load=' + i, '_blank')) opened++;
  fetch('/report', { method: 'POST', body: JSON.stringify({ what: 'load', opened }) });
  document.body.addEventListener('click', () => { window.open('/popup?click', '_blank'); });
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/': openerPage, '/popup': '<title>popup</title><p>popup</p>' });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

test('window.open at load opens nothing; a click opens exactly one window', async () => {
  const program = await launch(desktop, [`${server.origin}/`]);
  const windows = () => windowsTitled(desktop, '.*', program.child.pid);
  try {
    const main = await waitFor('the main window', async () => (await windows()).find((w) => w.outer.width >= 1000));
    await waitFor('the load report', () => server.reports.length > 0);
    assert.deepEqual(server.reports[0], { what: 'load', opened: 0 }, 'every open without a gesture is refused');
    await sleep(1500);  // a window opened anyway would have shown by now
    assert.equal((await windows()).length, 1, 'only the main window');
    assert.equal(server.requests.filter((r) => r.startsWith('/popup')).length, 0);

    await desktop.x('xdotool', ['mousemove', String(main.x + 300), String(main.y + 300), 'click', '1']);
    await waitFor('the popup window', async () => (await windows()).length === 2);
    await waitFor('the popup page', () => server.requested('/popup?click') === 1);
    await sleep(1500);
    assert.equal((await windows()).length, 2, 'one click, one window');

    await requestClose(desktop, main.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
