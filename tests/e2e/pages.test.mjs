// The program's protocol with real pages: route renaming and the puzzle site's mode switch, on
// the real engine. The pages here are made for the test: each reports what it sees to the server
// that served it, since nothing else can look inside the program's web view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';

let desktop;
let server;
let port;
const reports = [];  // what the pages reported, newest last

const routePage = `<!doctype html><meta charset="utf-8"><title>Autumn trip</title>
<div id="layout-body"><div class="route-items-list">
  <div class="cont"><h4>Stop 1</h4></div><div class="cont"><h4>Stop 2</h4></div><div class="cont"><h4>Stop 3</h4></div>
</div></div>
<script>
  const send = () => fetch('/report', { method: 'POST', body: JSON.stringify({
    kind: 'route', headings: [...document.querySelectorAll('h4')].map((h) => h.textContent) }) });
  new MutationObserver(send).observe(document.body, { subtree: true, childList: true, characterData: true });
  send();
</script>`;

const puzzlePage = (account) => `<!doctype html><meta charset="utf-8"><title>Puzzle</title>
<header><a id="account-status" class="${account}" ${account === 'member' ? 'title="Ann"' : ''}></a></header>
<div id="body" class="game"><div id="game"><canvas width="200" height="100"></canvas></div></div>
<script>
  fetch('/report', { method: 'POST', body: JSON.stringify({
    kind: 'puzzle',
    detector: window.__QuorvexAccountDetector === true,
    catalog: typeof window.JigidiSolverI18n,
    core: typeof window.JigidiSolverCore,
    solver: window.__jigidiSolverInstalled === true,
    helper: window.__QuorvexJigidiHelperInstalled === true,
  }) });
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = createServer((req, res) => {
    if (req.method === 'POST' && req.url === '/report') {
      let body = '';
      req.on('data', (d) => { body += d; });
      req.on('end', () => {
        reports.push(JSON.parse(body));
        res.writeHead(204);
        res.end();
      });
      return;
    }
    const html = req.url.startsWith('/trips/') ? routePage
      : req.url.startsWith('/puzzle/') ? puzzlePage(new URL(req.url, 'http://x').searchParams.get('account'))
        : null;
    res.writeHead(html ? 200 : 404, { 'content-type': 'text/html; charset=utf-8' });
    res.end(html ?? '');
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  port = server.address().port;
});

after(async () => {
  await desktop?.stop();
  await new Promise((ok) => server.close(ok));
});

async function caption(program) {
  const windows = await windowsTitled(desktop, '.*', program.child.pid);
  const main = windows.find((w) => w.outer.width >= 1000);
  if (!main) return null;
  return { id: main.id, title: (await desktop.x('xdotool', ['getwindowname', main.id])).trim() };
}

async function closeAndExit(program) {
  const { id } = await caption(program);
  await requestClose(desktop, id);
  assert.equal((await program.exited).code, 0);
}

test('a route URL names the window after its part and relabels the headings with the URL names', async () => {
  reports.length = 0;
  const program = await launch(desktop, [`http://127.0.0.1:${port}/trips/Autumn_Part2.json&n=Anna|Ben+Carter`]);
  try {
    await waitFor('the route page', () => reports.length > 0);
    // On a busy machine the rename, 1.2 s after the load, may already have added the names.
    assert.match((await caption(program)).title, /^Part2(: Anna - Ben Carter)?$/);
    // The page's first report, from before the rename delay; later ones may already be renamed.
    assert.deepEqual(reports[0].headings, ['Stop 1', 'Stop 2', 'Stop 3']);

    await waitFor('the renamed headings', () => reports.at(-1).headings[1] === 'Ben Carter');
    assert.deepEqual(reports.at(-1).headings, ['Anna', 'Ben Carter', 'Stop 3']);
    await waitFor('the names in the caption', async () => (await caption(program)).title === 'Part2: Anna - Ben Carter');
    await closeAndExit(program);
  } finally {
    await program.cleanup();
  }
});

const bundles = [
  { account: 'guest', expect: { catalog: 'object', core: 'object', solver: true, helper: false } },
  { account: 'member', expect: { catalog: 'undefined', core: 'undefined', solver: false, helper: true } },
];

for (const { account, expect } of bundles) {
  test(`a ${account} on the puzzle site gets the ${account} bundle after one reload`, async () => {
    reports.length = 0;
    const program = await launch(desktop, [`http://localhost:${port}/puzzle/?account=${account}`]);
    try {
      await waitFor('the reloaded page', () => reports.length >= 2, 30000);
      const [first, second] = reports;
      assert.deepEqual(first, { kind: 'puzzle', detector: true, catalog: 'undefined', core: 'undefined',
        solver: false, helper: false }, 'the first document runs the detector alone');
      assert.deepEqual(second, { kind: 'puzzle', detector: false, ...expect },
        'the reloaded document runs the bundle, not the detector');
      const { title } = await caption(program);
      assert.ok(title.startsWith(`Brisvane: JIGIDI_MODE=${account}`), title);
      await closeAndExit(program);
    } finally {
      await program.cleanup();
    }
  });
}
