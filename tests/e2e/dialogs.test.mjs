// The page's script dialogs with the runtime's default dialogs on: each one is on screen,
// readable, and answered from the keyboard, and the page gets the answer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, readText, requestClose, startDesktop, waitFor, windowInfo, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

// Each dialog's answer goes to the server before the next dialog opens.
const dialogsPage = `<!doctype html><meta charset="utf-8"><title>dialogs</title>
<body style="margin:0;background:#fff">
<a id="away" href="/away" style="display:block;height:100vh">Leave this page</a>
<script>
  const report = (what, value) => fetch('/report', { method: 'POST', body: JSON.stringify({ what, value }) });
  setTimeout(async () => {
    alert('Plain notice from the page');
    await report('alert', true);
    await report('confirm', confirm('Should we keep going'));
    await report('prompt', prompt('Which row number', ''));
    await report('prompt-again', prompt('Another row number', 'seven'));
    window.addEventListener('beforeunload', (event) => { event.preventDefault(); event.returnValue = ''; });
    await report('ready', true);
  }, 300);
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/': dialogsPage, '/away': '<title>away</title><p>gone</p>' });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

const key = (...keys) => desktop.x('xdotool', ['key', '--delay', '80', ...keys]);

// Reads the main window's area, dialogs included, until the text shows.
async function expectOnScreen(window, pattern) {
  let last = '';
  await waitFor(`${pattern} on screen`, async () => {
    last = await readText(desktop, await windowInfo(desktop, window.id));
    return pattern.test(last);
  }, 30000, 500).catch((error) => { throw new Error(`${error.message}; read: ${last}`); });
}

async function expectReport(what) {
  await waitFor(`the page's ${what} report`, () => server.reports.find((r) => r.what === what), 20000);
  return server.reports.find((r) => r.what === what).value;
}

test('alert, confirm, prompt and leave-page dialogs are shown and answered by keys', async () => {
  const program = await launch(desktop, [`${server.origin}/`]);
  try {
    const window = await waitFor('the main window', async () => {
      const windows = await windowsTitled(desktop, '.*', program.child.pid);
      return windows.find((w) => w.outer.width >= 1000);
    });

    await expectOnScreen(window, /Plain notice from the page/);
    await key('Return');
    assert.equal(await expectReport('alert'), true);

    await expectOnScreen(window, /Should we keep going/);
    await key('Escape');
    assert.equal(await expectReport('confirm'), false, 'Escape declines');

    await expectOnScreen(window, /Which row number/);
    await key('4', '2', 'Return');
    assert.equal(await expectReport('prompt'), '42');

    await expectOnScreen(window, /Another row number/);
    await key('Escape');
    assert.equal(await expectReport('prompt-again'), null, 'a declined prompt answers null');

    // Leaving a page that asks first: a click on the link gives the page its user gesture too.
    await expectReport('ready');
    const w = await windowInfo(desktop, window.id);
    await desktop.x('xdotool', ['mousemove', String(w.x + 200), String(w.y + 200), 'click', '1']);
    await expectOnScreen(window, /leave/i);
    assert.equal(server.requested('/away'), 0, 'the page stays while the question is open');
    await key('Return');
    await waitFor('the next page', () => server.requested('/away') === 1);

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
