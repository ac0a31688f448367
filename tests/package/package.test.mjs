// The program as a Debian user gets it: the install tree, the .deb that CPack makes of it, held
// to Debian's own checks, and the program run from the unpacked package on a desktop of its own.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createServer } from 'node:http';
import { access, constants, mkdtemp, readFile, readlink, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import { gunzipSync } from 'node:zlib';
import { launch, repoRoot, requestClose, startDesktop, waitFor, windowsTitled } from '../e2e/support/desktop.mjs';

const run = promisify(execFile);
const build = process.env.BRISVANE_BUILD_DIR && resolve(process.env.BRISVANE_BUILD_DIR);
let work;
let deb;

before(async () => {
  assert.ok(build, 'BRISVANE_BUILD_DIR names the build to package');
  work = await mkdtemp(join(tmpdir(), 'brisvane-package-'));
});

after(async () => {
  if (work) await rm(work, { recursive: true, force: true });
});

const METAINFO_ID = 'com.quorvex.brisvane';
const FILES = {
  command: 'usr/bin/brisvane',
  entry: 'usr/share/applications/brisvane.desktop',
  icon: 'usr/share/icons/hicolor/scalable/apps/brisvane.svg',
  metainfo: `usr/share/metainfo/${METAINFO_ID}.metainfo.xml`,
  manual: 'usr/share/man/man1/brisvane.1.gz',
  copyright: 'usr/share/doc/brisvane/copyright',
  changelog: 'usr/share/doc/brisvane/changelog.gz',
  german: 'usr/share/locale/de/LC_MESSAGES/brisvane.mo',
  czech: 'usr/share/locale/cs/LC_MESSAGES/brisvane.mo',
};

const projectVersion = async () =>
  /project\(Brisvane VERSION (\S+)/.exec(await readFile(join(repoRoot, 'CMakeLists.txt'), 'utf8'))[1];

// What both the install tree and the unpacked package must hold. Returns the program's path.
async function checkTree(root) {
  // The command is a relative link to the program in a private folder, where the program finds
  // its engine beside its real path.
  const link = await readlink(join(root, FILES.command));
  assert.match(link, /^\.\.\/lib\/([^/]+\/)?brisvane\/brisvane$/);
  const program = resolve(dirname(join(root, FILES.command)), link);
  await access(program, constants.X_OK);
  await access(join(dirname(program), 'libWebView2Loader.so'), constants.R_OK);
  for (const file of Object.values(FILES)) await access(join(root, file), constants.R_OK);

  const entry = await readFile(join(root, FILES.entry), 'utf8');
  assert.match(entry, /^Exec=brisvane %u$/m);
  assert.match(entry, /^Icon=brisvane$/m);
  assert.match(entry, /^Keywords=(?:[^;\n]+;)+$/m);
  await run('desktop-file-validate', [join(root, FILES.entry)]);
  // Infos count as failures too.
  await run('appstreamcli', ['validate', '--no-net', '--strict', join(root, FILES.metainfo)]);
  const metainfo = await readFile(join(root, FILES.metainfo), 'utf8');
  assert.match(metainfo, /<launchable type="desktop-id">brisvane\.desktop<\/launchable>/);
  // The icon is a picture, not just a file: it renders at its size.
  const png = join(work, 'icon.png');
  await run('rsvg-convert', ['-o', png, join(root, FILES.icon)]);
  const { stdout } = await run('identify', ['-format', '%w %h', png]);
  assert.equal(stdout.trim(), '128 128');
  // The engine's texts, as catalogs gettext reads.
  assert.match((await run('msgunfmt', [join(root, FILES.german)])).stdout, /msgstr "Berechtigungsanfrage"/);
  assert.match((await run('msgunfmt', [join(root, FILES.czech)])).stdout, /msgstr "Žádost o oprávnění"/);
  return program;
}

test('cmake --install lays out the program, its engine, a command, the desktop files and the documents', async () => {
  const prefix = join(work, 'tree', 'usr');
  await run('cmake', ['--install', build, '--prefix', prefix]);
  await checkTree(join(work, 'tree'));
});

test('the Debian package holds the same tree, depends on WebKitGTK and GTK 3, and its program runs', async () => {
  const out = join(work, 'deb');
  await run('cpack', ['--config', join(build, 'CPackConfig.cmake'), '-G', 'DEB', '-B', out], { cwd: build });
  const { stdout: listing } = await run('sh', ['-c', `ls "${out}"/brisvane_*_amd64.deb`]);
  deb = listing.trim();
  const field = async (name) => (await run('dpkg-deb', ['-f', deb, name])).stdout.trim();
  assert.equal(await field('Package'), 'brisvane');
  assert.equal(await field('Version'), await projectVersion());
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

test('lintian finds no error and no warning; each override gives its reason', async () => {
  assert.ok(deb, 'the package was made');
  let output;
  try {
    ({ stdout: output } = await run('lintian', ['--fail-on', 'error,warning', '--display-level', '>=warning',
      '--show-overrides', '--tag-display-limit', '0', deb], { maxBuffer: 1 << 24 }));
  } catch (error) {
    assert.fail(`lintian:\n${error.stdout}${error.stderr}`);
  }
  assert.doesNotMatch(output, /^[EW]: /m, output);

  // Lintian reads the package's overrides from there; a line before each says why.
  const overrides = await readFile(join(work, 'root', 'usr/share/lintian/overrides/brisvane'), 'utf8')
    .catch(() => '');
  const lines = overrides.split('\n');
  lines.forEach((line, i) => {
    if (line.trim() && !line.startsWith('#')) assert.match(lines[i - 1] ?? '', /^#\s*\S/, `the reason for "${line}"`);
  });
});

test('the binaries are stripped and hardened', async () => {
  const program = resolve(join(work, 'root', 'usr/bin'), await readlink(join(work, 'root', FILES.command)));
  for (const binary of [program, join(dirname(program), 'libWebView2Loader.so')]) {
    const sections = (await run('readelf', ['-S', '-W', binary])).stdout;
    assert.doesNotMatch(sections, /\.debug_info|\.symtab/, `${binary} is stripped`);
    const segments = (await run('readelf', ['-l', '-W', binary])).stdout;
    assert.match(segments, /GNU_RELRO/, `${binary}: read-only relocations`);
    const dynamic = (await run('readelf', ['-d', '-W', binary])).stdout;
    assert.match(dynamic, /\(FLAGS\)\s+BIND_NOW|\(FLAGS_1\)\s+Flags:.*\bNOW\b/, `${binary}: bound at load`);
    const symbols = (await run('readelf', ['--dyn-syms', '-W', binary])).stdout;
    assert.match(symbols, /\b__stack_chk_fail\b/, `${binary}: stack protector`);
    // Only calls whose buffer sizes the compiler knows are fortified; the engine's copies all
    // go through containers, so the program alone shows them.
    if (binary === program) assert.match(symbols, /\b__\w+_chk@/, `${binary}: fortified calls`);
  }
});

test('the manual page renders and covers the command line, files, environment, instances and exit status', async () => {
  const manual = join(work, 'root', FILES.manual);
  const { stdout, stderr } = await run('man', ['--warnings', '-l', manual],
    { env: { ...process.env, MANWIDTH: '80', MAN_KEEP_FORMATTING: '', LANG: 'C.UTF-8' } });
  assert.equal(stderr, '', 'groff has no complaint');
  const text = stdout.replace(/.\x08/g, '');
  for (const section of ['NAME', 'SYNOPSIS', 'DESCRIPTION', 'ARGUMENTS', 'OPTIONS', 'SINGLE INSTANCE', 'FILES',
    'ENVIRONMENT', 'EXIT STATUS']) {
    assert.match(text, new RegExp(`^${section}$`, 'm'), section);
  }
  for (const term of ['--help', '--version', `Brisvane ${await projectVersion()}`, 'Quorvex/WebView2',
    'permission-answers', 'XDG_DATA_HOME', 'LOCALAPPDATA', 'DISPLAY']) {
    assert.ok(text.includes(term), term);
  }
  // It names the folder the package really puts the program in.
  const link = await readlink(join(work, 'root', FILES.command));
  assert.ok(text.includes(resolve('/usr/bin', dirname(link))), `the private folder ${link}`);
});

test('the changelog and the copyright come from CHANGELOG.md and LICENSE', async () => {
  const root = join(work, 'root');
  const changelog = join(work, 'changelog');
  await writeFile(changelog, gunzipSync(await readFile(join(root, FILES.changelog))));
  const parsed = async (field) => (await run('dpkg-parsechangelog', ['-l', changelog, '-S', field])).stdout.trim();
  assert.equal(await parsed('Version'), await projectVersion());
  const markdown = await readFile(join(repoRoot, 'CHANGELOG.md'), 'utf8');
  const [, date] = /^## \[[^\]]+\] - (\d{4}-\d{2}-\d{2})$/m.exec(markdown);
  assert.equal(new Date(await parsed('Date')).toISOString().slice(0, 10), date);
  assert.match(await parsed('Changes'), /The MIT licence\./);

  // The machine-readable copyright's licence text is LICENSE's, unfolded.
  const copyright = await readFile(join(root, FILES.copyright), 'utf8');
  assert.match(copyright, /^Format: https:\/\/www\.debian\.org\/doc\/packaging-manuals\/copyright-format\/1\.0\/$/m);
  assert.match(copyright, /^Files: \*\nCopyright: 2026 Quorvex\nLicense: MIT$/m);
  const [, body] = /^License: MIT\n((?: .*\n)+)/m.exec(copyright.split('\n\n').at(-1) + '\n');
  const unfolded = body.split('\n').map((line) => (line === ' .' ? '' : line.slice(1))).join('\n').trim();
  const license = await readFile(join(repoRoot, 'LICENSE'), 'utf8');
  assert.match(license, /^Copyright \(c\) 2026 Quorvex$/m);
  assert.equal(unfolded, license.slice(license.indexOf('Permission is hereby granted')).trim());
});
