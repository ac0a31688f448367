// The command line as a Linux user types it: --help and --version without a display, and GTK's
// own options beside the launch URL, which stay GTK's and never become the URL.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { launch, programPath, repoRoot, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

const run = promisify(execFile);
let desktop;
let server;

before(async () => {
  desktop = await startDesktop();
  const page = '<!doctype html><meta charset="utf-8"><title>trip</title><p>trip</p>';
  server = await startPageServer({ '/trip_Part7.json': page, '/trip_Part8.json': page });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

// Runs the program to its end with no display at all; the exit code instead of a throw.
async function runWithoutDisplay(args) {
  const home = await mkdtemp(join(tmpdir(), 'brisvane-nodisplay-'));
  const env = { PATH: process.env.PATH, HOME: home, LANG: 'C.UTF-8' };
  try {
    const { stdout, stderr } = await run(programPath, args, { env, cwd: home, timeout: 20000 });
    return { code: 0, stdout, stderr };
  } catch (error) {
    if (typeof error.code !== 'number') throw error;
    return { code: error.code, stdout: error.stdout, stderr: error.stderr };
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}

test('--version and --help answer without a display; only those exact first arguments are options', async () => {
  const [, version] = /project\(Brisvane VERSION (\S+)/.exec(await readFile(join(repoRoot, 'CMakeLists.txt'), 'utf8'));

  const shown = await runWithoutDisplay(['--version']);
  assert.deepEqual(shown, { code: 0, stdout: `Brisvane ${version}\n`, stderr: '' });
  // Whatever follows the option changes nothing.
  assert.deepEqual(await runWithoutDisplay(['--version', 'http://127.0.0.1/']), shown);

  const help = await runWithoutDisplay(['--help']);
  assert.equal(help.code, 0);
  assert.equal(help.stderr, '');
  assert.match(help.stdout, /^Usage: brisvane \[URL\]\n/);
  for (const option of ['--help', '--version']) assert.match(help.stdout, new RegExp(`^  ${option} `, 'm'));

  // Anything else is a launch URL: the program goes on to open its window, and here there is
  // no display to open it on.
  for (const args of [['--Version'], ['--version=1'], ['-v'], ['http://127.0.0.1/', '--version'], ['--help ']]) {
    const other = await runWithoutDisplay(args);
    assert.equal(other.code, 1, `${JSON.stringify(args)}: ${JSON.stringify(other)}`);
    assert.equal(other.stdout, '', JSON.stringify(args));
    assert.match(other.stderr, /cannot open the display/, JSON.stringify(args));
  }
});

const windowOf = (program, title) => waitFor(`the window "${title}"`, async () => {
  const list = await windowsTitled(desktop, title, program.child.pid);
  return list.find((w) => w.width >= 900);
}, 30000);

test('GTK takes its own options; the launch URL, here and handed to a running program, is the first argument left', async () => {
  const home = await mkdtemp(join(tmpdir(), 'brisvane-gtkoptions-'));
  const launched = [];
  try {
    // The route page's caption is made from the launch URL: it shows which text was taken.
    const first = await launch(desktop, ['--class=Foo', `${server.origin}/trip_Part7.json`], { home });
    launched.push(first);
    const window = await windowOf(first, 'Part7');
    await waitFor('the page', () => server.requested('/trip_Part7.json') > 0, 30000);
    assert.match(window.props, /^WM_CLASS\(STRING\) = "[^"]*", "Foo"$/m, 'GTK acted on --class');

    // A second launch, options on either side of its URL, hands over the URL alone.
    const second = await launch(desktop, ['--name=bar', `${server.origin}/trip_Part8.json`, '--class=Bar'], { home });
    launched.push(second);
    assert.deepEqual(await second.exited, { code: 0, signal: null });
    const handed = await windowOf(first, 'Part8');
    await waitFor('the handed-over page', () => server.requested('/trip_Part8.json') > 0, 30000);

    await requestClose(desktop, handed.id);
    await requestClose(desktop, window.id);
    assert.deepEqual(await first.exited, { code: 0, signal: null });
  } finally {
    for (const program of launched) await program.cleanup();
    await rm(home, { recursive: true, force: true });
  }
});
