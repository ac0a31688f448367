// The Windows program end to end under Wine, on an Xvfb desktop with a window manager. A stand-in
// for the runtime's loader, built from the fake engine, plays the page; a small Win32 probe run in
// the same Wine session reads what the program's windows and message boxes show.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, open, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { repoRoot, startDesktop, waitFor } from '../e2e/support/desktop.mjs';

const programFile = process.env.BRISVANE_WIN_PROGRAM;
const loaderFile = process.env.BRISVANE_WIN_LOADER;
const probeFile = process.env.BRISVANE_WIN_PROBE;
const iconFile = process.env.BRISVANE_WIN_ICON;
// Our own loader, and the stand-in for the runtime's client library it finds through the registry.
const ownLoaderFile = process.env.BRISVANE_WIN_OWN_LOADER;
const runtimeFile = process.env.BRISVANE_WIN_STANDIN_RUNTIME;
const STABLE_CHANNEL = '{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const RUNTIME_FOLDER = 'C:\\runtime\\120.0.2210.91';

const WS_EX_TOOLWINDOW = 0x80;
const WS_EX_APPWINDOW = 0x40000;
const ROUTE_URL = 'http://127.0.0.1:9/routes/trip.html';
const PUZZLE_URL = 'http://localhost:9/jigsaw-puzzle/ABCDEF';
// Wine starts slowly on a loaded machine; every wait polls, so a generous bound costs nothing.
const LONG = 90000;

let desktop;
let work;
let wineEnv;
const folders = {};

// Runs a Wine command to its end and gives its exit code. Output goes to `stdout` (a file) or
// nowhere, and the wait is for the command itself: a Wine helper it starts inherits its output and
// may outlive it, so waiting for the output to close can take as long as the helper lives.
function wine(command, args, stdout = 'ignore') {
  const child = spawn(command, args, { env: wineEnv, stdio: ['ignore', stdout, 'ignore'] });
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); fail(new Error(`${command} ${args.join(' ')} hung`)); }, LONG * 2);
    child.on('exit', (code) => { clearTimeout(timer); ok(code); });
  });
}

// Runs the probe and reads its answer.
let probes = 0;
async function probe(command) {
  const file = join(work, `probe-${++probes}.json`);
  const out = await open(file, 'w');
  try {
    assert.equal(await wine('wine', [probeFile, command], out.fd), 0, `probe ${command}`);
  } finally {
    await out.close();
  }
  const text = await readFile(file, 'utf8');
  return JSON.parse(text.trim().split('\n').pop());
}

// The program's visible windows and the screen they are on.
async function forms() {
  return probe('forms');
}

async function boxes() {
  return probe('boxes');
}

// The icons the desktop gets for the visible window of that title, by size: ARGB pixels, rows
// top down, as _NET_WM_ICON holds them.
async function desktopIcons(title) {
  const run = (command, args) => new Promise((ok, fail) => {
    const child = spawn(command, args, { env: desktop.env, stdio: ['ignore', 'pipe', 'ignore'] });
    let out = '';
    child.stdout.on('data', (d) => { out += d; });
    child.on('exit', (code) => (code === 0 ? ok(out) : fail(new Error(`${command} exited with ${code}`))));
  });
  const ids = (await run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`])).split('\n').filter(Boolean);
  assert.equal(ids.length, 1, `one window titled ${title}`);
  const text = await run('xprop', ['-id', ids[0], '-f', '_NET_WM_ICON', '32c', ' = $0+\n', '_NET_WM_ICON']);
  const numbers = text.slice(text.indexOf('=') + 1).split(',').map((n) => Number(n.trim()));
  const icons = new Map();
  for (let at = 0; at + 2 <= numbers.length;) {
    const [width, height] = numbers.slice(at, at + 2);
    icons.set(width, numbers.slice(at + 2, at + 2 + width * height));
    at += 2 + width * height;
  }
  return icons;
}

// The image of that size in an icon file, as ARGB pixels top down: a 32-bit bitmap entry,
// stored bottom up, blue green red alpha.
function icoImage(ico, size) {
  const count = ico.readUInt16LE(4);
  for (let i = 0; i < count; i++) {
    const entry = 6 + i * 16;
    if ((ico[entry] || 256) !== size) continue;
    const at = ico.readUInt32LE(entry + 12);
    const header = ico.readUInt32LE(at);
    assert.equal(ico.readUInt16LE(at + 14), 32, 'a 32-bit image');
    const pixels = [];
    for (let row = size - 1; row >= 0; row--) {
      for (let x = 0; x < size; x++) {
        const p = at + header + (row * size + x) * 4;
        pixels.push(((ico[p + 3] << 24) | (ico[p + 2] << 16) | (ico[p + 1] << 8) | ico[p]) >>> 0);
      }
    }
    return pixels;
  }
  throw new Error(`no ${size}-pixel image in the icon file`);
}

// Whether two ARGB pictures are the same, but for rounding in how transparent pixels are kept.
function samePicture(a, b) {
  if (!a || a.length !== b.length) return false;
  return a.every((p, i) => {
    const q = b[i];
    const alpha = q >>> 24;
    if (Math.abs((p >>> 24) - alpha) > 2) return false;
    if (alpha === 0) return true;
    return [16, 8, 0].every((shift) => Math.abs(((p >>> shift) & 255) - ((q >>> shift) & 255)) <= 2);
  });
}

// Starts the program from `folder` with the stand-in's script in `scene`.
function launch(folder, url, scene = {}) {
  const child = spawn('wine', [join(folder, 'brisvane.exe'), url], {
    env: { ...wineEnv, ...scene },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((ok) => child.on('exit', (code, signal) => ok({ code, signal })));
  const started = { ended: false };
  exited.then(() => { started.ended = true; });
  return {
    exited,
    get ended() { return started.ended; },
    get output() { return output; },
    async kill() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGKILL');
        await exited;
      }
    },
  };
}

// Waits as waitFor does; a timeout also tells what the program printed and what the desktop shows.
async function waitForProgram(program, what, probeFn) {
  try {
    // Each look starts a Wine process; looking too often starves the program on a busy machine.
    return await waitFor(what, probeFn, LONG, 1000);
  } catch (error) {
    const shown = JSON.stringify({ forms: await forms().catch((e) => String(e)), boxes: await boxes().catch((e) => String(e)) });
    error.message += `\nshown: ${shown}\nexited: ${program.ended}\noutput: ${program.output}`;
    throw error;
  }
}

// Closes the window as its close button does and returns how the program ended.
async function closeAndWait(program) {
  await probe('close');
  let timer;
  const ended = await Promise.race([program.exited, new Promise((ok) => { timer = setTimeout(() => ok(null), LONG); })]);
  clearTimeout(timer);
  assert.ok(ended, `the program did not end after its window was closed\n${program.output}`);
  return ended;
}

// The calls the stand-in has logged so far; a line still being written is left for the next look.
async function calls(log) {
  const text = await readFile(log, 'utf8').catch(() => '');
  return text.split('\n').slice(0, -1).map((line) => JSON.parse(line));
}

before(async () => {
  desktop = await startDesktop();
  work = await mkdtemp(join(tmpdir(), 'brisvane-wine-'));
  // No runtime installers (.NET, HTML) offered on the prefix's first start, no menu entries made.
  wineEnv = {
    ...desktop.env,
    WINEPREFIX: join(work, 'prefix'),
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
  };
  // One prefix for this run, made on this desktop so that Wine draws on it. The server stays up
  // for the whole run, detached from every pipe: started by a probe instead, it would hold that
  // probe's output open, and outlive it.
  spawn('wineserver', ['-p'], { env: wineEnv, stdio: 'ignore' });
  await wine('wineboot', ['--init']);
  await probe('warm');
  folders.withLoader = join(work, 'with-loader');
  folders.withoutLoader = join(work, 'without-loader');
  folders.withOwnLoader = join(work, 'with-own-loader');
  for (const folder of Object.values(folders)) {
    await mkdir(folder);
    await copyFile(programFile, join(folder, 'brisvane.exe'));
  }
  await copyFile(loaderFile, join(folders.withLoader, 'WebView2Loader.dll'));
  await copyFile(ownLoaderFile, join(folders.withOwnLoader, 'WebView2Loader.dll'));
  // The runtime as an installation leaves it: its folder, named by its version, in the stable
  // channel's per-machine entry.
  const client = join(wineEnv.WINEPREFIX, 'drive_c', 'runtime', '120.0.2210.91', 'EBWebView', 'x64');
  await mkdir(client, { recursive: true });
  await copyFile(runtimeFile, join(client, 'EmbeddedBrowserWebView.dll'));
  assert.equal(await wine('wine', ['reg', 'add', `HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\${STABLE_CHANNEL}`,
    '/v', 'EBWebView', '/t', 'REG_SZ', '/d', RUNTIME_FOLDER, '/reg:32', '/f']), 0, 'registering the runtime');
});

after(async () => {
  if (wineEnv) await wine('wineserver', ['-k']).catch(() => {});
  if (desktop) await desktop.stop();
  if (work) await rm(work, { recursive: true, force: true });
});

describe('the main window', () => {
  test('is 1024x768 outside, centred, captioned Brisvane, an unowned app window; closing exits 0', async () => {
    const log = join(work, 'window.log');
    const program = launch(folders.withLoader, ROUTE_URL, { BRISVANE_STANDIN_LOG: log });
    try {
      const { screen, forms: [form] } = await waitForProgram(program, 'the window', async () => {
        const seen = await forms();
        return seen.forms.length > 0 && seen;
      });
      assert.equal(form.caption, 'Brisvane');
      assert.equal(form.width, 1024);
      assert.equal(form.height, 768);
      assert.equal(form.left, Math.trunc((screen.width - 1024) / 2));
      assert.equal(form.top, Math.trunc((screen.height - 768) / 2));
      assert.ok(form.exStyle & WS_EX_APPWINDOW, 'WS_EX_APPWINDOW set');
      assert.ok(!(form.exStyle & WS_EX_TOOLWINDOW), 'WS_EX_TOOLWINDOW clear');
      assert.equal(form.owner, 0, 'no owner window');
      // The caption and the taskbar show the program's own icon: Wine hands the window's icon
      // to the desktop as _NET_WM_ICON, which must hold the 32-pixel picture of our icon file.
      const shown = await desktopIcons('Brisvane');
      const expected = icoImage(await readFile(iconFile), 32);
      assert.ok(shown.has(32), `icons shown: ${[...shown.keys()]}`);
      assert.ok(samePicture(shown.get(32), expected), 'the window shows the program\'s icon');
      // The route page was navigated to at once, with no detector for a page off the puzzle site.
      await waitForProgram(program, 'the navigation', async () => (await calls(log)).includes(`Navigate(${ROUTE_URL})`));
      assert.ok(!(await calls(log)).some((c) => c.startsWith('AddScriptToExecuteOnDocumentCreated(')));

      const ended = await closeAndWait(program);
      assert.deepEqual(ended, { code: 0, signal: null }, program.output);
      assert.ok((await calls(log)).includes('Close'), 'the web view was closed with the window');
    } finally {
      await program.kill();
    }
  });

  test('appends a message the page posts to the caption', async () => {
    const program = launch(folders.withLoader, ROUTE_URL, { BRISVANE_STANDIN_MESSAGE: '"hello from the page"' });
    try {
      await waitForProgram(program, 'the caption with the message', async () => {
        const seen = await forms();
        return seen.forms.length > 0 && seen.forms[0].caption === 'Brisvane: hello from the page';
      });
      assert.deepEqual(await closeAndWait(program), { code: 0, signal: null }, program.output);
    } finally {
      await program.kill();
    }
  });
});

describe('failure boxes', () => {
  const cases = [
    {
      name: 'a refused environment',
      folder: () => folders.withLoader,
      scene: { BRISVANE_STANDIN_CREATE_RESULT: '80070005' },
      text: 'WebView2 initialization failed. HRESULT = 0x80070005',
    },
    {
      name: 'no loader beside the program (E_FAIL)',
      folder: () => folders.withoutLoader,
      scene: {},
      text: 'WebView2 initialization failed. HRESULT = 0x80004005',
    },
    {
      name: 'our loader, the runtime refusing the environment',
      folder: () => folders.withOwnLoader,
      scene: { BRISVANE_STANDIN_CREATE_RESULT: '80070005' },
      text: 'WebView2 initialization failed. HRESULT = 0x80070005',
    },
    {
      name: 'our loader finding no runtime where it is told to look',
      folder: () => folders.withOwnLoader,
      scene: { WEBVIEW2_BROWSER_EXECUTABLE_FOLDER: 'C:\\no-runtime-here' },
      text: 'WebView2 initialization failed. HRESULT = 0x80070002',
    },
  ];
  for (const c of cases) {
    test(`${c.name}: the box shows before the window, which then stays open and empty`, async () => {
      const program = launch(c.folder(), ROUTE_URL, c.scene);
      try {
        const [box] = await waitForProgram(program, 'the message box', async () => {
          const seen = await boxes();
          return seen.length > 0 && seen;
        });
        assert.equal(box.title, 'Brisvane');
        assert.equal(box.text, c.text);
        assert.equal(box.owner, 0, 'shown with no owner');
        assert.deepEqual((await forms()).forms, [], 'the window is not shown while the box is up');

        await probe('ok');
        const { forms: [form] } = await waitForProgram(program, 'the window after the box', async () => {
          const seen = await forms();
          return seen.forms.length > 0 && seen;
        });
        assert.equal(form.caption, 'Brisvane');
        assert.deepEqual(await boxes(), []);
        assert.deepEqual(await closeAndWait(program), { code: 0, signal: null }, program.output);
      } finally {
        await program.kill();
      }
    });
  }
});

describe('the puzzle site for a guest', () => {
  test('registers the guest bundle from the resources, swapping out the detector, and reloads', async () => {
    const log = join(work, 'guest.log');
    const program = launch(folders.withLoader, PUZZLE_URL, {
      BRISVANE_STANDIN_LOG: log,
      BRISVANE_STANDIN_MESSAGE: '"JIGIDI_MODE=guest"',
    });
    try {
      const navigate = `Navigate(${PUZZLE_URL})`;
      await waitForProgram(program, 'the reload', async () => (await calls(log)).filter((c) => c === navigate).length >= 2);
      const seen = await calls(log);
      const add = 'AddScriptToExecuteOnDocumentCreated(';
      const adds = seen.map((c, i) => [c, i]).filter(([c]) => c.startsWith(add));
      assert.equal(adds.length, 2, 'the detector, then the bundle');
      const [[, detectorAt], [bundleCall, bundleAt]] = adds;
      const removeAt = seen.indexOf('RemoveScriptToExecuteOnDocumentCreated(script-1)');
      const navigations = seen.map((c, i) => [c, i]).filter(([c]) => c === navigate).map(([, i]) => i);
      assert.ok(detectorAt < navigations[0], 'the detector is in place before the first navigation');
      assert.ok(navigations[0] < removeAt && removeAt < bundleAt && bundleAt < navigations[1],
        `detector removed, bundle added, then the reload: ${JSON.stringify(seen.map((c) => c.slice(0, 60)))}`);

      const bundle = bundleCall.slice(add.length, -1);
      const [i18n, core, solver] = await Promise.all(['i18n', 'core', 'solver'].map(
        (name) => readFile(join(repoRoot, 'scripts/solver', `${name}.js`), 'utf8')));
      assert.equal(bundle.length, i18n.length + core.length + solver.length + 4, 'length in UTF-16 units');
      assert.equal(bundle.slice(i18n.length, i18n.length + 2), '\r\n');
      assert.equal(bundle.slice(i18n.length + 2 + core.length, i18n.length + 4 + core.length), '\r\n');
      assert.equal(bundle.split('\n\r\n').length, 3, 'each joint reads LF CR LF');
      assert.ok(bundle === `${i18n}\r\n${core}\r\n${solver}`, 'the three scripts, whole and in order');

      const { forms: [form] } = await forms();
      assert.equal(form.caption, 'Brisvane: JIGIDI_MODE=guest');
      assert.deepEqual(await closeAndWait(program), { code: 0, signal: null }, program.output);
    } finally {
      await program.kill();
    }
  });
});

describe('through our own loader and the runtime it finds', () => {
  test('the runtime gets the call, and a page message reaches the caption', async () => {
    const log = join(work, 'own-loader.log');
    const program = launch(folders.withOwnLoader, ROUTE_URL, {
      BRISVANE_STANDIN_LOG: log,
      BRISVANE_STANDIN_MESSAGE: '"hello through the runtime"',
    });
    try {
      await waitForProgram(program, 'the caption with the message', async () => {
        const seen = await forms();
        return seen.forms.length > 0 && seen.forms[0].caption === 'Brisvane: hello through the runtime';
      });
      const seen = await calls(log);
      const handOver = seen.filter((c) => c.startsWith('CreateWebViewEnvironmentWithOptionsInternal('));
      assert.equal(handOver.length, 1, JSON.stringify(seen.map((c) => c.slice(0, 80))));
      // An installed runtime, the program's expanded user-data folder, its options, and the
      // client library the registry entry names.
      assert.match(handOver[0], new RegExp('^CreateWebViewEnvironmentWithOptionsInternal\\(check=1,type=0,'
        + 'userDataFolder=C:\\\\users\\\\[^\\\\]+\\\\AppData\\\\Local\\\\Quorvex\\\\WebView2,options=yes,'
        + 'module=C:\\\\runtime\\\\120\\.0\\.2210\\.91\\\\EBWebView\\\\x64\\\\EmbeddedBrowserWebView\\.dll\\)$', 'i'));
      assert.ok(seen.includes(`Navigate(${ROUTE_URL})`));
      assert.deepEqual(await closeAndWait(program), { code: 0, signal: null }, program.output);
    } finally {
      await program.kill();
    }
  });
});
