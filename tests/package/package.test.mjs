// The program as a Debian user gets it: the install tree, the .deb that CPack makes of it, and
// the program run from the unpacked package on a desktop of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { access, constants, mkdtemp, readFile, readlink, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from '../e2e/support/desktop.mjs';

const run = promisify(execFile);
const build = process.env.BRISVANE_BUILD_DIR && resolve(process.env.BRISVANE_BUILD_DIR);
let work;

before(async () => {
  assert.ok(build, 'BRISVANE_BUILD_DIR names the build to package');
  work = await mkdtemp(join(tmpdir(), 'brisvane-package-'));
});

after(async () => {
  if (work) await rm(work, { recursive: true, force: true });
});

const FILES = {
  program: 'usr/lib/brisvane/brisvane',
  engine: 'usr/lib/brisvane/libWebView2Loader.so',
  command: 'usr/bin/brisvane',
  entry: 'usr/share/applications/brisvane.desktop',
  icon: 'usr/share/icons/hicolor/scalable/apps/brisvane.svg',
};

// What both the install tree and the unpacked package must hold.
async function checkTree(root) {
  await access(join(root, FILES.program), constants.X_OK);
  await access(join(root, FILES.engine), constants.R_OK);
  // The command is a link to the program, which finds its engine beside its real path.
  assert.equal(await readlink(join(root, FILES.command)), '../lib/brisvane/brisvane');
  const entry = await readFile(join(root, FILES.entry), 'utf8');
  assert.match(entry, /^Exec=brisvane %u$/m);
  assert.match(entry, /^Icon=brisvane$/m);
  await run('desktop-file-validate', [join(root, FILES.entry)]);
  // The icon is a picture, not just a file: it renders at its size.
  const png = join(work, 'icon.png');
  await run('rsvg-convert', ['-o', png, join(root, FILES.icon)]);
  const { stdout } = await run('identify', ['-format', '%w %h', png]);
  assert.equal(stdout.trim(), '128 128');
}

test('cmake --install lays out the program, its engine, a command, a desktop entry and an icon', async () => {
  const prefix = join(work, 'tree', 'usr');
  await run('cmake', ['--install', build, '--prefix', prefix]);
  await checkTree(join(work, 'tree'));
});

test('the Debian package holds the same tree, depends on WebKitGTK and GTK 3, and its program runs', async () => {
  const out = join(work, 'deb');
  await run('cpack', ['--config', join(build, 'CPackConfig.cmake'), '-G', 'DEB', '-B', out], { cwd: build });
  const { stdout: listing } = await run('sh', ['-c', `ls "${out}"/brisvane_*_amd64.deb`]);
  const deb = listing.trim();
  const field = async (name) => (await run('dpkg-deb', ['-f', deb, name])).stdout.trim();
  assert.equal(await field('Package'), 'brisvane');
  const depends = (await field('Depends')).split(/,\s*/).map((d) => d.split(' ')[0]);
  for (const needed of ['libwebkit2gtk-4.1-0', 'libgtk-3-0']) assert.ok(depends.includes(needed), `${needed} in ${depends}`);
  const contents = (await run('dpkg-deb', ['-c', deb])).stdout;
  for (const file of Object.values(FILES)) assert.match(contents, new RegExp(`\\./${file.replace(/\./g, '\\.')}\\b`));

  const root = join(work, 'root');
  await run('dpkg-deb', ['-x', deb, root]);
  await checkTree(root);

  // Run what was unpacked: it opens a page, which reports back, and closes with code 0.
  let loaded = false;
  const server = createServer((req, res) => {
    if (req.url === '/loaded') loaded = true;
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end('<!doctype html><title>Hello</title><script>fetch("/loaded")</script>');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  const desktop = await startDesktop();
  const program = await launch(desktop, [`http://127.0.0.1:${server.address().port}/`],
    { program: join(root, FILES.command) });
  try {
    await waitFor('the page to load', () => loaded, 60000);
    const [window] = await waitFor('the window', () => windowsTitled(desktop, 'Brisvane.*', program.child.pid)
      .then((list) => (list.length ? list : null)), 20000);
    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
    await desktop.stop();
    server.close();
  }
});
