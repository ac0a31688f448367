// Downloads on the real program: a page that forces a download gets it saved in the user's
// download folder under a name of its own, and never costs the user a file.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';

let desktop;
let server;
let origin;
const SERVED = 'served by the page\n';

before(async () => {
  desktop = await startDesktop();
  server = createServer((req, res) => {
    const url = new URL(req.url, 'http://x');
    if (url.pathname === '/file') {
      res.writeHead(200, {
        'content-type': 'text/plain',
        'content-disposition': `attachment; filename="${url.searchParams.get('name')}"`,
      });
      res.end(SERVED);
      return;
    }
    // The page sends itself to the file at once: a forced download.
    res.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(`<!doctype html><title>download</title><script>
      location.href = '/file?name=' + encodeURIComponent(${JSON.stringify(url.searchParams.get('name'))});
    </script>`);
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  origin = `http://127.0.0.1:${server.address().port}`;
});

after(async () => {
  await desktop?.stop();
  await new Promise((ok) => server?.close(ok) ?? ok());
});

// Every file under a folder, as path -> content, skipping the program's own folders.
async function files(folder, skip = []) {
  const out = {};
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (!entry.isFile()) continue;
    const path = join(entry.parentPath ?? entry.path, entry.name).slice(folder.length + 1);
    if (skip.some((prefix) => path.startsWith(prefix))) continue;
    // A file being written may be renamed away meanwhile.
    const content = await readFile(join(folder, path), 'utf8').catch(() => null);
    if (content !== null) out[path] = content;
  }
  return out;
}

const cases = [
  {
    name: 'no configured folder: ~/Downloads, next to a same-named file',
    suggested: 'victim.txt',
    userDirs: null,
    before: { 'victim.txt': 'mine\n', 'Downloads/victim.txt': 'mine too\n' },
    after: { 'victim.txt': 'mine\n', 'Downloads/victim.txt': 'mine too\n', 'Downloads/victim (1).txt': SERVED },
  },
  {
    name: 'the configured folder, and folder parts of the name kept out',
    suggested: '../../victim.txt',
    userDirs: 'XDG_DOWNLOAD_DIR="$HOME/Fetched"\n',
    before: { 'victim.txt': 'mine\n', 'Fetched/victim.txt': 'mine too\n' },
    after: { 'victim.txt': 'mine\n', 'Fetched/victim.txt': 'mine too\n', 'Fetched/victim (1).txt': SERVED },
  },
  {
    name: 'a folder switched off (the home folder itself) means ~/Downloads, made when missing',
    suggested: 'victim.txt',
    userDirs: 'XDG_DOWNLOAD_DIR="$HOME/"\n',
    before: { 'victim.txt': 'mine\n' },
    after: { 'victim.txt': 'mine\n', 'Downloads/victim.txt': SERVED },
  },
];

for (const c of cases) {
  test(`a forced download: ${c.name}`, async () => {
    const home = await mkdtemp(join(tmpdir(), 'brisvane-download-'));
    for (const [path, content] of Object.entries(c.before)) {
      await mkdir(join(home, path, '..'), { recursive: true });
      await writeFile(join(home, path), content);
    }
    if (c.userDirs) {
      await mkdir(join(home, 'config'), { recursive: true });
      await writeFile(join(home, 'config', 'user-dirs.dirs'), c.userDirs);
    }
    const program = await launch(desktop, [`${origin}/page?name=${encodeURIComponent(c.suggested)}`], { home });
    const skip = ['data/', 'cache/', 'config/', 'cwd/'];
    try {
      const window = await waitFor('the main window', async () => {
        const windows = await windowsTitled(desktop, 'Brisvane', program.child.pid);
        return windows.find((w) => w.width >= 900);
      });
      const saved = Object.keys(c.after).find((path) => !(path in c.before));
      await waitFor(`${saved} to be saved`, async () => (await files(home, skip))[saved] === SERVED, 30000);
      assert.deepEqual(await files(home, skip), c.after);
      await requestClose(desktop, window.id);
      assert.equal((await program.exited).code, 0);
    } finally {
      await program.cleanup();
      await rm(home, { recursive: true, force: true });
    }
  });
}
