// The Windows packages as a newcomer meets them, under Wine on an Xvfb desktop: the installer run
// silently into a fresh prefix, the installed program started, the uninstaller run silently; the
// installer's word when there is no runtime; and the portable zip beside it. The runtime is the stand-in
// client library, registered as an installation would register it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, open, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { startDesktop, waitFor } from '../e2e/support/desktop.mjs';

const installerFile = process.env.BRISVANE_WIN_INSTALLER;
const zipFile = process.env.BRISVANE_WIN_ZIP;
const probeFile = process.env.BRISVANE_WIN_PROBE;
const runtimeFile = process.env.BRISVANE_WIN_STANDIN_RUNTIME;

const ROUTE_URL = 'http://127.0.0.1:9/routes/trip.html';
const UNINSTALL_KEY = 'HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brisvane';
const RUNTIME_KEY = 'HKLM\\Software\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}';
const LONG = 90000;

let desktop;
let work;
let wineEnv;
let drive;  // the prefix's C: drive

function wine(command, args, stdout = 'ignore', extraEnv = {}) {
  const child = spawn(command, args, { env: { ...wineEnv, ...extraEnv }, stdio: ['ignore', stdout, 'ignore'] });
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => { child.kill('SIGKILL'); fail(new Error(`${command} ${args.join(' ')} hung`)); }, LONG * 2);
    child.on('exit', (code) => { clearTimeout(timer); ok(code); });
  });
}

// A Wine command's exit code and what it printed.
let outputs = 0;
async function wineOutput(command, args) {
  const file = join(work, `out-${++outputs}.txt`);
  const out = await open(file, 'w');
  let code;
  try {
    code = await wine(command, args, out.fd);
  } finally {
    await out.close();
  }
  return { code, text: await readFile(file, 'utf8') };
}

async function probe(command) {
  const { code, text } = await wineOutput('wine', [probeFile, command]);
  assert.equal(code, 0, `probe ${command}`);
  return JSON.parse(text.trim().split('\n').pop());
}

// The values of a registry key as reg.exe prints them, or null when the key is not there.
async function registryValues(key) {
  const { code, text } = await wineOutput('wine', ['reg', 'query', key, '/reg:64']);
  if (code !== 0) return null;
  const values = {};
  for (const line of text.split(/\r?\n/)) {
    const m = line.match(/^\s+(\S+)\s+(REG_\w+)\s+(.*)$/);
    if (m) values[m[1]] = m[2] === 'REG_DWORD' ? Number(m[3]) : m[3];
  }
  return values;
}

// What the shell shows for a file: its large and small icons, and the system's default one.
async function fileIcon(path) {
  const { code, text } = await wineOutput('wine', [probeFile, 'fileicon', path]);
  assert.equal(code, 0, `fileicon ${path}`);
  return JSON.parse(text.trim().split('\n').pop());
}

const exists = (path) => stat(path).then(() => true, () => false);

// Windows' path of a file in the prefix's C: drive.
const programFolder = () => join(drive, 'Program Files', 'Brisvane');
const startMenuFolder = () => join(drive, 'ProgramData', 'Microsoft', 'Windows', 'Start Menu', 'Programs', 'Brisvane');

function launch(exe, url, scene = {}) {
  const child = spawn('wine', [exe, url], { env: { ...wineEnv, ...scene }, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((ok) => child.on('exit', (code, signal) => ok({ code, signal })));
  return {
    exited,
    get output() { return output; },
    async kill() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGKILL');
        await exited;
      }
    },
  };
}

before(async () => {
  desktop = await startDesktop();
  work = await mkdtemp(join(tmpdir(), 'brisvane-installer-'));
  wineEnv = {
    ...desktop.env,
    WINEPREFIX: join(work, 'prefix'),
    WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'mscoree,mshtml=;winemenubuilder.exe=d',
  };
  drive = join(wineEnv.WINEPREFIX, 'drive_c');
  spawn('wineserver', ['-p'], { env: wineEnv, stdio: 'ignore' });
  await wine('wineboot', ['--init']);
  await probe('warm');
});

after(async () => {
  if (wineEnv) await wine('wineserver', ['-k']).catch(() => {});
  if (desktop) await desktop.stop();
  if (work) await rm(work, { recursive: true, force: true });
});

describe('the installer, silently, in a fresh prefix', () => {
  test('installs the program, its loader and the licence, the Start-menu shortcut and the uninstall entry, with no runtime there', async () => {
    assert.equal(await wine('wine', [installerFile, '/S']), 0, 'the installer succeeds');

    assert.deepEqual((await readdir(programFolder())).sort(), ['LICENSE.txt', 'Uninstall.exe', 'WebView2Loader.dll', 'brisvane.exe']);
    const shortcut = await readFile(join(startMenuFolder(), 'Brisvane.lnk'));
    const target = 'Program Files\\Brisvane\\brisvane.exe';
    assert.ok(shortcut.includes(Buffer.from(target, 'utf16le')) || shortcut.includes(Buffer.from(target, 'latin1')),
      'the shortcut starts the installed program');

    const entry = await registryValues(UNINSTALL_KEY);
    assert.ok(entry, 'the uninstall entry exists');
    assert.equal(entry.DisplayName, 'Brisvane');
    assert.equal(entry.DisplayVersion, '0.1.0');
    assert.equal(entry.Publisher, 'Quorvex');
    assert.equal(entry.DisplayIcon, 'C:\\Program Files\\Brisvane\\brisvane.exe');
    assert.equal(entry.UninstallString, '"C:\\Program Files\\Brisvane\\Uninstall.exe"');
    // The size in KiB of what was installed.
    let installed = 0;
    for (const name of ['brisvane.exe', 'WebView2Loader.dll', 'LICENSE.txt']) installed += (await stat(join(programFolder(), name))).size;
    assert.ok(Math.abs(entry.EstimatedSize - installed / 1024) < 64, `EstimatedSize ${entry.EstimatedSize} KiB`);

    // The installer carries the program's icon, made from packaging/brisvane.svg.
    const programIcon = await fileIcon(join(programFolder(), 'brisvane.exe'));
    assert.notEqual(programIcon.large, null);
    assert.notEqual(programIcon.large, programIcon.default, 'not the default icon');
    const installerIcon = await fileIcon(installerFile);
    assert.equal(installerIcon.large, programIcon.large);
    assert.equal(installerIcon.small, programIcon.small);

    // The portable zip holds the same files, in a folder of its own.
    const unpacked = join(work, 'zip');
    await mkdir(unpacked);
    const result = spawnSync('cmake', ['-E', 'tar', 'xf', zipFile], { cwd: unpacked });
    assert.equal(result.status, 0, String(result.stderr));
    assert.deepEqual(await readdir(unpacked), ['brisvane-0.1.0-win64']);
    const top = join(unpacked, 'brisvane-0.1.0-win64');
    assert.deepEqual((await readdir(top)).sort(), ['LICENSE.txt', 'WebView2Loader.dll', 'brisvane.exe']);
    for (const name of ['brisvane.exe', 'WebView2Loader.dll', 'LICENSE.txt']) {
      assert.ok((await readFile(join(top, name))).equals(await readFile(join(programFolder(), name))), name);
    }
  });

  test('the installed program runs through its loader and the runtime it finds', async () => {
    const client = join(drive, 'runtime', '120.0.2210.91', 'EBWebView', 'x64');
    await mkdir(client, { recursive: true });
    await copyFile(runtimeFile, join(client, 'EmbeddedBrowserWebView.dll'));
    assert.equal(await wine('wine', ['reg', 'add', RUNTIME_KEY, '/v', 'EBWebView', '/t', 'REG_SZ',
      '/d', 'C:\\runtime\\120.0.2210.91', '/reg:32', '/f']), 0);

    const program = launch(join(programFolder(), 'brisvane.exe'), ROUTE_URL,
      { BRISVANE_STANDIN_MESSAGE: '"hello from the installed program"' });
    try {
      await waitFor('the caption with the message', async () => {
        const seen = await probe('forms');
        return seen.forms.length > 0 && seen.forms[0].caption === 'Brisvane: hello from the installed program';
      }, LONG, 1000);
      await probe('close');
      let timer;
      const ended = await Promise.race([program.exited, new Promise((ok) => { timer = setTimeout(() => ok(null), LONG); })]);
      clearTimeout(timer);
      assert.deepEqual(ended, { code: 0, signal: null }, program.output);
    } finally {
      await program.kill();
    }
  });

  test('a silent uninstall leaves nothing of the program behind, and the user data stays', async () => {
    const userData = join(drive, 'users');
    const [user] = (await readdir(userData)).filter((name) => name !== 'Public');
    const dataFolder = join(userData, user, 'AppData', 'Local', 'Quorvex', 'WebView2');
    await mkdir(dataFolder, { recursive: true });
    await writeFile(join(dataFolder, 'kept'), 'the user data folder is the user\'s');

    assert.equal(await wine('wine', [join(programFolder(), 'Uninstall.exe'), '/S']), 0);
    // The uninstaller runs on from a copy of itself, so its end is seen in what it removes.
    await waitFor('the program folder to go', async () => !(await exists(programFolder())), LONG, 500);
    await waitFor('the uninstall entry to go', async () => (await registryValues(UNINSTALL_KEY)) === null, LONG, 1000);
    assert.equal(await exists(startMenuFolder()), false, 'the Start-menu folder is gone');
    assert.equal(await registryValues('HKLM\\Software\\Quorvex\\Brisvane'), null, 'no key of ours is left');
    assert.equal(await exists(join(dataFolder, 'kept')), true, 'the user data stays');
  });
});

describe('the installer in front of a user', () => {
  test('says so when there is no runtime, says where it comes from, and installs anyway where /D= says', async () => {
    await wine('wine', ['reg', 'delete', RUNTIME_KEY, '/reg:32', '/f']);
    const installer = launch(installerFile, '/D=C:\\Apps\\Brisvane');
    let warning = null;
    let licencePage = false;
    try {
      // Next, I Agree, Next, Install: each press of OK moves the wizard on, and answers the box.
      await waitFor('the installer to finish', async () => {
        const pressed = await probe('ok');
        const box = pressed.find((b) => b.text.includes('WebView2 Runtime'));
        if (box && !warning) warning = box.text;
        if (pressed.some((b) => b.text.includes('License Agreement'))) licencePage = true;
        return (await Promise.race([installer.exited, new Promise((ok) => setTimeout(() => ok(null), 500))])) !== null;
      }, LONG * 2, 500);
    } finally {
      await installer.kill();
    }
    assert.ok(licencePage, 'the installer showed the licence');
    assert.ok(warning, 'the installer told about the missing runtime');
    assert.match(warning, /not found/);
    assert.match(warning, /https:\/\/developer\.microsoft\.com\/microsoft-edge\/webview2\//);
    const folder = join(drive, 'Apps', 'Brisvane');
    assert.deepEqual((await readdir(folder)).sort(), ['LICENSE.txt', 'Uninstall.exe', 'WebView2Loader.dll', 'brisvane.exe']);
    assert.equal((await registryValues(UNINSTALL_KEY)).UninstallString, '"C:\\Apps\\Brisvane\\Uninstall.exe"');

    assert.equal(await wine('wine', [join(folder, 'Uninstall.exe'), '/S']), 0);
    await waitFor('the folder to go', async () => !(await exists(folder)), LONG, 500);
    assert.equal(await exists(join(drive, 'Apps')), true, 'the folder above it is not ours to remove');
  });
});
