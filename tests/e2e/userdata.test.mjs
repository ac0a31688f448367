// The program's user-data folder on the real program: one running program per folder, so that
// launches sharing it lose nothing, and the folder found by the XDG rules.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdtemp, readdir, rm, stat } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';

let desktop;
let server;
let origin;
const reports = [];  // what the pages reported, newest last

// /write?k=K stores K=1 and K-ready=1 in localStorage; /read reports what the store holds.
const page = (script) => `<!doctype html><meta charset="utf-8"><title>store</title><script>
  const report = (body) => fetch('/report', { method: 'POST', body: JSON.stringify(body) });
  ${script}
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (req.method === 'POST' && url.pathname === '/report') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        reports.push(JSON.parse(body));
        res.writeHead(204);
        res.end();
      });
      return;
    }
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    if (url.pathname === '/write') {
      const key = JSON.stringify(url.searchParams.get('k'));
      res.end(page(`localStorage.setItem(${key}, '1');
        report({ wrote: ${key}, store: Object.keys(localStorage).sort() });`));
    } else {
      res.end(page(`report({ read: Object.fromEntries(Object.entries(localStorage).sort()) });`));
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await desktop?.stop();
  await new Promise((ok) => server?.close(ok) ?? ok());
});

const mainWindows = async (program) =>
  (await windowsTitled(desktop, 'Brisvane', program.child.pid)).filter((w) => w.width >= 900);

const reported = (what, match) => waitFor(what, async () => reports.find(match), 30000);

test('a second launch on the same user-data folder opens its window in the first; a third reads both', async () => {
  const home = await mkdtemp(join(tmpdir(), 'brisvane-shared-'));
  const launched = [];
  try {
    const first = await launch(desktop, [`${origin}/write?k=first`], { home });
    launched.push(first);
    await reported('the first page', (r) => r.wrote === 'first');
    await waitFor('the first window', async () => (await mainWindows(first)).length === 1);

    const second = await launch(desktop, [`${origin}/write?k=second`], { home });
    launched.push(second);
    // The second launch hands its URL over and ends; its page opens in a window of the first.
    await waitFor('the second launch to end', async () => second.child.exitCode !== null, 30000);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    await reported('the second page', (r) => r.wrote === 'second');
    const windows = await waitFor('two windows of the first process', async () => {
      const list = await mainWindows(first);
      return list.length === 2 ? list : null;
    });
    assert.deepEqual(reports.find((r) => r.wrote === 'second').store, ['first', 'second'],
      'both pages write one store');

    // The process ends with its last window, not its first.
    await requestClose(desktop, windows[0].id);
    await waitFor('one window left', async () => (await mainWindows(first)).length === 1);
    assert.equal(first.child.exitCode, null, 'still running with a window open');
    await requestClose(desktop, windows[1].id);
    assert.deepEqual(await first.exited, { code: 0, signal: null });

    const third = await launch(desktop, [`${origin}/read`], { home });
    launched.push(third);
    const read = await reported('the reading page', (r) => r.read);
    assert.deepEqual(read.read, { first: '1', second: '1' });
    const [window] = await waitFor('the third window', async () => {
      const list = await mainWindows(third);
      return list.length ? list : null;
    });
    await requestClose(desktop, window.id);
    assert.equal((await third.exited).code, 0);
  } finally {
    for (const program of launched) await program.cleanup();
    await rm(home, { recursive: true, force: true });
  }
});

test('a relative XDG_DATA_HOME is ignored: the data goes under ~/.local/share, nothing into the working folder', async () => {
  const program = await launch(desktop, [`${origin}/write?k=relative`], { env: { XDG_DATA_HOME: 'relative-data' } });
  try {
    await reported('the page', (r) => r.wrote === 'relative');
    const [window] = await waitFor('the window', async () => {
      const list = await mainWindows(program);
      return list.length ? list : null;
    });
    assert.ok((await stat(join(program.home, '.local', 'share', 'Quorvex', 'WebView2'))).isDirectory());
    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
    assert.deepEqual(await program.cwdEntries(), [], 'nothing is written to the working directory');
  } finally {
    await program.cleanup();
  }
});
