// A desktop of our own for end-to-end tests: Xvfb with a real window manager (openbox), the
// program started on it with temporary per-user folders, and X tools to look at what it shows.
import { spawn, execFile } from 'node:child_process';
import { mkdtemp, rm, readdir, readFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const run = promisify(execFile);
export const repoRoot = resolve(fileURLToPath(new URL('../../..', import.meta.url)));
export const programPath = resolve(process.env.BRISVANE_BIN || join(repoRoot, 'build/dev/bin/brisvane'));
export const SCREEN = { width: 1280, height: 1024 };

export const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// Polls `probe` until it returns a truthy value; throws with `what` after `ms`.
export async function waitFor(what, probe, ms = 20000, every = 100) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(every);
  }
}

export async function startDesktop() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${SCREEN.width}x${SCREEN.height}x24`,
    '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((ok, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) ok(text.trim());
    });
    xvfb.on('exit', (code) => fail(new Error(`Xvfb exited with ${code}`)));
  });
  const display = `:${number}`;
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  delete env.DBUS_SESSION_BUS_ADDRESS;
  // openbox has been seen to end before it managed anything when several desktops start at once:
  // start it again then.
  let wm;
  const startWm = () => {
    wm = spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' });
    wm.on('exit', () => { wm.ended = true; });
  };
  startWm();
  const desktop = {
    display,
    env,
    x: (cmd, args) => run(cmd, args, { env }).then((r) => r.stdout),
    async stop() {
      wm.kill();
      xvfb.kill();
    },
  };
  // openbox announces itself on the root window once it manages windows; on a loaded machine
  // that can take a while. Without it, leave nothing behind that would keep the test alive.
  try {
    await waitFor('the window manager', async () => {
      if (wm.ended) startWm();
      try {
        return (await desktop.x('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'])).includes('window id');
      } catch {
        return false;
      }
    }, 60000, 200);
  } catch (error) {
    await desktop.stop();
    throw error;
  }
  return desktop;
}

// What a sanitizer build of the program writes to its error output when it finds a fault.
const SANITIZER_REPORT = /ERROR: (AddressSanitizer|LeakSanitizer)|runtime error: /;

// Starts the program on the desktop with fresh per-user folders and working directory; `home`
// reuses the folders of an earlier launch (then cleanup leaves them), `env` adds to or (with
// undefined) removes from the program's environment.
export async function launch(desktop, args, { program = programPath, home: sharedHome, env: extra = {} } = {}) {
  const home = sharedHome ?? await mkdtemp(join(tmpdir(), 'brisvane-e2e-'));
  const env = {
    ...desktop.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    ...extra,
  };
  for (const [name, value] of Object.entries(env)) if (value === undefined) delete env[name];
  const cwd = join(home, 'cwd');
  await run('mkdir', ['-p', cwd]);
  const child = spawn(program, args, { env, cwd, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  child.stdout.on('data', (d) => { output += d; });
  child.stderr.on('data', (d) => { output += d; });
  const exited = new Promise((ok) => child.on('exit', (code, signal) => ok({ code, signal })));
  return {
    child, home, cwd, exited,
    get output() { return output; },
    async cwdEntries() { return readdir(cwd); },
    async cleanup() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill('SIGKILL');
        await exited;
      }
      // The engine's helper processes may still be writing their last files into it.
      if (!sharedHome) await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      // A fault found in a sanitizer build fails the test, also when the test ended the program.
      const report = SANITIZER_REPORT.exec(output);
      if (report) throw new Error(`the program reported a fault:\n${output.slice(report.index, report.index + 6000)}`);
    },
  };
}

// Resident memory of a process and all its descendants, in bytes (the engine's helper processes
// are the program's children).
export async function treeMemory(pid) {
  const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=,rss=']);
  const rows = stdout.trim().split('\n').map((line) => line.trim().split(/\s+/).map(Number));
  const tree = new Set([pid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [p, parent] of rows) if (tree.has(parent) && !tree.has(p)) { tree.add(p); grew = true; }
  }
  let own = 0;
  let total = 0;
  for (const [p, , rss] of rows) {
    if (!tree.has(p)) continue;
    total += rss * 1024;
    if (p === pid) own = rss * 1024;
  }
  return { own, total, processes: tree.size };
}

// The program's web content processes: its children named as WebKit names them.
export async function webProcesses(pid) {
  const found = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => '');
    // "pid (name) state ppid ...": the name may hold spaces, so read after its last ')'.
    const close = stat.lastIndexOf(')');
    const [, ppid] = stat.slice(close + 2).split(' ');
    if (Number(ppid) === pid && stat.includes('(WebKitWebProces')) found.push(Number(entry));
  }
  return found;
}

// Top-level client windows of a process whose title matches exactly.
export async function windowsTitled(desktop, title, pid) {
  let out = '';
  try {
    out = await desktop.x('xdotool', ['search', '--all', '--pid', String(pid), '--name', `^${title}$`]);
  } catch {
    return [];
  }
  const ids = out.split('\n').filter(Boolean);
  const visible = [];
  for (const id of ids) {
    const info = await windowInfo(desktop, id).catch(() => null);
    if (info && info.mapped) visible.push(info);
  }
  return visible;
}

export async function windowInfo(desktop, id) {
  const text = await desktop.x('xwininfo', ['-id', id]);
  const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(text)[1]);
  const info = {
    id,
    x: num('Absolute upper-left X'),
    y: num('Absolute upper-left Y'),
    width: num('Width'),
    height: num('Height'),
    mapped: /Map State:\s+IsViewable/.test(text),
  };
  const props = await desktop.x('xprop', ['-id', id]).catch(() => '');
  info.props = props;
  info.transientFor = /WM_TRANSIENT_FOR\(WINDOW\)/.test(props);
  info.skipTaskbar = /_NET_WM_STATE_SKIP_TASKBAR/.test(props);
  const extents = /_NET_FRAME_EXTENTS\(CARDINAL\) = (\d+), (\d+), (\d+), (\d+)/.exec(props);
  info.frame = extents ? extents.slice(1).map(Number) : [0, 0, 0, 0];  // left, right, top, bottom
  info.outer = {
    x: info.x - info.frame[0],
    y: info.y - info.frame[2],
    width: info.width + info.frame[0] + info.frame[1],
    height: info.height + info.frame[2] + info.frame[3],
  };
  return info;
}

// Asks the window manager to close a window, as the caption bar's close button does.
export async function requestClose(desktop, id) {
  await desktop.x('wmctrl', ['-i', '-c', id]);
}

// The colour of one screen pixel as [r, g, b].
export async function pixel(desktop, x, y) {
  const out = await desktop.x('import', ['-window', 'root', '-crop', `1x1+${x}+${y}`, '-depth', '8', 'txt:-']);
  const m = /\((\d+),(\d+),(\d+)/.exec(out.split('\n')[1]);
  return m.slice(1, 4).map(Number);
}

export async function screenshot(desktop, file) {
  await desktop.x('import', ['-window', 'root', file]);
}

// The text a window shows, read from the screen with OCR (enlarged first: dialog fonts are small).
export async function readText(desktop, window) {
  const { mkdtemp: makeTemp } = await import('node:fs/promises');
  const dir = await makeTemp(join(tmpdir(), 'brisvane-ocr-'));
  try {
    const image = join(dir, 'window.png');
    await desktop.x('import', ['-window', 'root', '-crop', `${window.width}x${window.height}+${window.x}+${window.y}`,
      '-resize', '300%', image]);
    const { stdout } = await run('tesseract', [image, '-'], { env: desktop.env });
    return stdout.replace(/\s+/g, ' ').trim();
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
