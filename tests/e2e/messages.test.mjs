// A page that floods the host with large messages: the program's memory stays bounded and its
// window still closes at once.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import {
  launch, requestClose, sleep, startDesktop, treeMemory, waitFor, windowInfo, windowsTitled,
} from './support/desktop.mjs';

const MiB = 1024 * 1024;
let desktop;
let server;
let origin;

// Posts a fresh 20 MB string every 250 ms, for as long as it lives.
const floodPage = `<!doctype html><meta charset="utf-8"><title>flood</title>
<script>
  let n = 0;
  const base = 'x'.repeat(20 * 1024 * 1024);
  setInterval(() => chrome.webview.postMessage('m' + (n++) + ':' + base.slice(1)), 250);
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(floodPage);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await desktop?.stop();
  await new Promise((ok) => server?.close(ok) ?? ok());
});

test('20 MB page messages every 250 ms: memory stays bounded, messages still arrive, closing is prompt', async () => {
  const program = await launch(desktop, [`${origin}/flood`]);
  try {
    const window = await waitFor('the main window', async () => {
      const windows = await windowsTitled(desktop, 'Brisvane', program.child.pid);
      return windows.find((w) => w.width >= 900);
    });
    // The caption shows the newest message's start: messages reach the host throughout.
    const caption = async () => {
      const out = await desktop.x('xprop', ['-id', window.id, '_NET_WM_NAME']).catch(() => '');
      return /= "(.*)"/.exec(out)?.[1] ?? '';
    };
    await waitFor('the first message in the caption', async () => /^Brisvane: m\d+:x/.test(await caption()), 60000);

    let peakOwn = 0;
    let peakTotal = 0;
    const seen = new Set();
    const end = Date.now() + 25000;
    while (Date.now() < end) {
      const { own, total } = await treeMemory(program.child.pid);
      peakOwn = Math.max(peakOwn, own);
      peakTotal = Math.max(peakTotal, total);
      const m = /^Brisvane: m(\d+):/.exec(await caption());
      if (m) seen.add(Number(m[1]));
      await sleep(250);
    }
    console.log(`peak memory: program ${(peakOwn / MiB).toFixed(0)} MiB, with its engine processes `
      + `${(peakTotal / MiB).toFixed(0)} MiB; ${seen.size} distinct newest messages seen`);
    assert.ok(peakOwn < 1024 * MiB, `the program peaked at ${(peakOwn / MiB).toFixed(0)} MiB`);
    assert.ok(peakTotal < 1536 * MiB, `with its engine processes ${(peakTotal / MiB).toFixed(0)} MiB`);
    assert.ok(seen.size >= 5, `the caption kept following the messages (${[...seen]})`);
    assert.match(program.output, /\d+ page message\(s\) from http:\S+ dropped/, 'drops are counted and said');

    const asked = Date.now();
    await requestClose(desktop, window.id);
    await waitFor('the window to go', async () => {
      const info = await windowInfo(desktop, window.id).catch(() => null);
      return !info || !info.mapped;
    }, 60000, 50);
    const gone = Date.now() - asked;
    const { code } = await program.exited;
    const exited = Date.now() - asked;
    console.log(`window gone after ${gone} ms, process ended after ${exited} ms`);
    assert.equal(code, 0);
    // Generous against a loaded machine; a queue of pending messages took half a minute here.
    assert.ok(gone < 5000, `the window took ${gone} ms to go`);
    assert.ok(exited < 15000, `the process took ${exited} ms to end`);
  } finally {
    await program.cleanup();
  }
});
