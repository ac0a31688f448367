// The real program on the real engine, on a desktop of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { chmod, copyFile, mkdtemp, readdir, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  SCREEN, launch, pixel, programPath, readText, requestClose, startDesktop, waitFor, windowsTitled,
} from './support/desktop.mjs';

const PAGE_COLOUR = [12, 200, 34];
let desktop;
let server;
let origin;

before(async () => {
  desktop = await startDesktop();
  server = createServer((req, res) => {
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>colour</title>
      <style>html,body{margin:0;height:100%;background:rgb(${PAGE_COLOUR.join(',')})}</style>`);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await desktop?.stop();
  await new Promise((ok) => server?.close(ok) ?? ok());
});

const near = (a, b, tolerance = 6) => a.every((v, i) => Math.abs(v - b[i]) <= tolerance);

async function mainWindow(program) {
  return waitFor('the main window', async () => {
    const windows = await windowsTitled(desktop, 'Brisvane', program.child.pid);
    return windows.find((w) => w.outer.width >= 1000);
  });
}

test('opens a centred 1024x768 window of its own, shows the page and exits 0 when closed', async () => {
  const program = await launch(desktop, [`${origin}/`]);
  try {
    // The frame is fitted once the window manager has framed the window: give it a moment.
    const sized = (w) => w.outer.width === 1024 && w.outer.height === 768;
    const window = await waitFor('the framed window', async () => {
      const w = await mainWindow(program);
      return sized(w) ? w : null;
    }, 5000).catch(() => mainWindow(program));
    assert.deepEqual([window.outer.width, window.outer.height], [1024, 768]);
    assert.ok(Math.abs(window.outer.x - (SCREEN.width - 1024) / 2) <= 1, `x ${window.outer.x}`);
    assert.ok(Math.abs(window.outer.y - (SCREEN.height - 768) / 2) <= 1, `y ${window.outer.y}`);
    assert.equal(window.transientFor, false, 'the window has no owner');
    assert.equal(window.skipTaskbar, false, 'the window has a taskbar entry');

    const centre = [window.x + Math.floor(window.width / 2), window.y + Math.floor(window.height / 2)];
    await waitFor('the page to render', async () => near(await pixel(desktop, ...centre), PAGE_COLOUR));
    // The page fills the client area to its corners.
    assert.ok(near(await pixel(desktop, window.x + 2, window.y + 2), PAGE_COLOUR));
    assert.ok(near(await pixel(desktop, window.x + window.width - 3, window.y + window.height - 3), PAGE_COLOUR));

    const userData = join(program.home, 'data', 'Quorvex', 'WebView2');
    assert.ok((await stat(userData)).isDirectory(), 'user data lives under the per-user data folder');
    assert.deepEqual(await program.cwdEntries(), [], 'nothing is written to the working directory');
    assert.deepEqual(await readdir(join(program.home, 'data')), ['Quorvex'],
      'the engine keeps its data under the user-data folder alone');
    const cache = await readdir(join(program.home, 'cache')).catch(() => []);
    assert.ok(!cache.some((name) => /webkit/i.test(name)), `no engine cache elsewhere: ${cache}`);

    await requestClose(desktop, window.id);
    const { code } = await program.exited;
    assert.equal(code, 0);
  } finally {
    await program.cleanup();
  }
});

test('without the engine library the failure box comes first, then an empty window that still closes; stderr says why', async () => {
  const folder = await mkdtemp(join(tmpdir(), 'brisvane-noengine-'));
  const lonely = join(folder, 'brisvane');
  await copyFile(programPath, lonely);
  await chmod(lonely, 0o755);
  const program = await launch(desktop, [`${origin}/`], { program: lonely });
  try {
    const box = await waitFor('the failure box', async () => {
      const windows = await windowsTitled(desktop, 'Brisvane', program.child.pid);
      return windows.length ? windows : null;
    });
    assert.equal(box.length, 1, 'only the box is shown: the main window waits for it');
    assert.ok(box[0].outer.width < 1000, 'the box, not the main window');
    assert.equal(box[0].transientFor, false, 'the box has no owner');
    assert.match(await readText(desktop, box[0]), /WebView2 initialization failed\. HRESULT = 0x80004005/);
    // Standard error names the file tried and the loader's reason, on one line.
    const engine = join(folder, 'libWebView2Loader.so');
    assert.match(program.output, new RegExp(`^Brisvane: cannot load ${engine.replace(/\./g, '\\.')}: ` +
      'cannot open shared object file: No such file or directory$', 'm'));

    await desktop.x('xdotool', ['windowactivate', '--sync', box[0].id]);
    await desktop.x('xdotool', ['key', 'Return']);  // through XTEST: GTK ignores sent events

    const window = await mainWindow(program);
    await new Promise((ok) => setTimeout(ok, 1000));
    const centre = [window.x + Math.floor(window.width / 2), window.y + Math.floor(window.height / 2)];
    assert.ok(!near(await pixel(desktop, ...centre), PAGE_COLOUR), 'the window stays empty');

    await requestClose(desktop, window.id);
    const { code } = await program.exited;
    assert.equal(code, 0);
  } finally {
    await program.cleanup();
    await rm(folder, { recursive: true, force: true });
  }
});

test('an engine library that is no library: stderr gives the loader\'s own reason', async () => {
  const folder = await mkdtemp(join(tmpdir(), 'brisvane-badengine-'));
  const program = join(folder, 'brisvane');
  const engine = join(folder, 'libWebView2Loader.so');
  await copyFile(programPath, program);
  await chmod(program, 0o755);
  await writeFile(engine, 'not a library\n');
  const run = await launch(desktop, [`${origin}/`], { program });
  try {
    const line = await waitFor('the line on stderr', () => /^Brisvane: cannot load .*$/m.exec(run.output)?.[0]);
    assert.equal(line, `Brisvane: cannot load ${engine}: file too short`);
  } finally {
    await run.cleanup();
    await rm(folder, { recursive: true, force: true });
  }
});
