// The web process killed while a page is busy: half loaded, flooding the program with messages,
// or waiting in the helper's row prompt. The program itself must live on and end normally.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startFixtureServer } from '../fixtures/server.mjs';
import {
  launch, pixel, readText, requestClose, sleep, startDesktop, waitFor, webProcesses, windowInfo, windowsTitled,
} from './support/desktop.mjs';
import { near } from './support/pages.mjs';

const RED = [204, 51, 51];

// A page whose picture never arrives: it is shown, but its load never ends.
const halfPage = `<!doctype html><meta charset="utf-8"><title>half</title>
<body style="margin:0;height:100vh;background:rgb(${RED.join(',')})"><p>The rest is on its way</p>
<img src="/held.png" width="200" height="100">`;

const floodPage = `<!doctype html><meta charset="utf-8"><title>flood</title>
<script>
  let n = 0;
  setInterval(() => { for (let k = 0; k < 100; k += 1) chrome.webview.postMessage('flood ' + n++); }, 10);
</script>`;

let desktop;
let site;
let pages;
let origin;
const held = [];

before(async () => {
  desktop = await startDesktop();
  site = await startFixtureServer();
  pages = createServer((req, res) => {
    if (req.url === '/held.png') {
      res.writeHead(200, { 'content-type': 'image/png' });
      res.flushHeaders();
      held.push(res);
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(req.url === '/half' ? halfPage : floodPage);
  });
  await new Promise((ok) => pages.listen(0, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${pages.address().port}`;
});

after(async () => {
  await desktop?.stop();
  await site?.close();
  pages?.closeAllConnections();
  await new Promise((ok) => pages?.close(ok) ?? ok());
});

const captionOf = async (window) => (await desktop.x('xdotool', ['getwindowname', window.id])).trim();
const centre = (w) => pixel(desktop, w.x + Math.floor(w.width / 2), w.y + Math.floor(w.height / 2));

const cases = [
  {
    name: 'half loaded',
    url: () => `${origin}/half`,
    busy: (window) => waitFor('the page on screen, its picture still loading',
      async () => held.length > 0 && near(await centre(window), RED), 30000, 200),
  },
  {
    name: 'flooding the program with messages',
    url: () => `${origin}/flood`,
    busy: (window) => waitFor('the flood in the caption', async () => /flood \d+/.test(await captionOf(window)), 30000),
  },
  {
    name: 'waiting in the member\'s row prompt',
    url: () => `http://localhost:${site.port}/puzzle/?account=member&size=3x2`,
    busy: (window) => waitFor('the row prompt', async () =>
      /riadku/.test(await readText(desktop, await windowInfo(desktop, window.id))), 60000, 500),
    // The prompt of the dead page must not stay and ask on its behalf.
    gone: /riadku/,
  },
];

for (const { name, url, busy, gone } of cases) {
  test(`the web process killed while a page is ${name}: the program lives on and exits with 0`, async () => {
    const program = await launch(desktop, [url()]);
    try {
      const window = await waitFor('the main window', async () =>
        (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000), 30000);
      await busy(window);
      const victims = await webProcesses(program.child.pid);
      assert.ok(victims.length > 0, 'a web process to kill');
      for (const pid of victims) process.kill(pid, 'SIGKILL');

      await sleep(2000);
      assert.equal(program.child.exitCode, null, `the program ended: ${program.output}`);
      assert.equal(program.child.signalCode, null, `the program was killed: ${program.output}`);
      assert.ok((await windowsTitled(desktop, '.*', program.child.pid)).some((w) => w.id === window.id),
        'the main window is still there');

      if (gone) {
        let seen = '';
        await waitFor('the page saying it stopped, alone', async () => {
          seen = await readText(desktop, await windowInfo(desktop, window.id));
          return /stopped working/.test(seen) && !gone.test(seen);
        }, 30000, 500).catch((error) => { throw new Error(`${error.message}; read: ${seen}`); });
      }

      await requestClose(desktop, window.id);
      const exit = await Promise.race([program.exited, sleep(20000).then(() => null)]);
      assert.ok(exit, 'the program ends when its window is closed');
      assert.deepEqual(exit, { code: 0, signal: null });
    } finally {
      await program.cleanup();
      for (const res of held.splice(0)) res.destroy();
    }
  });
}
