// A page that floods the program with 10,000 messages in about a second: the caption keeps to its
// bound and shows the newest message that arrived, the memory the messages took is given back, and
// the window still closes at once when asked.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import {
  launch, requestClose, sleep, startDesktop, waitFor, windowInfo, windowsTitled,
} from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

const COUNT = 10000;
const CAPTION_LIMIT = 1000; // UTF-16 units

// Starts at the first press on the page: 100 messages every 10 ms, each with a character outside
// the basic plane so the bound is counted in UTF-16 units, then reports how long it took.
const floodPage = `<!doctype html><meta charset="utf-8"><title>flood</title>
<body style="margin:0;height:100vh;background:#246">
<script>
  let started = false;
  document.addEventListener('mousedown', () => {
    if (started) return;
    started = true;
    const begin = performance.now();
    let n = 0;
    const tick = setInterval(() => {
      for (let k = 0; k < 100 && n < ${COUNT}; k += 1, n += 1) {
        chrome.webview.postMessage('flood ' + n + ' \\u00e9\\u{1F9E9} ' + 'x'.repeat(n % 40));
      }
      if (n < ${COUNT}) return;
      clearInterval(tick);
      fetch('/report', { method: 'POST', body: JSON.stringify({ what: 'done', ms: performance.now() - begin }) });
    }, 10);
  });
</script>`;
// The engine's notice of messages it dropped while the host was busy.
const DROPS = /\d+ page message\(s\) from http:\S+ dropped/;
const lastMessage = `flood ${COUNT - 1} \u00e9\u{1F9E9} ${'x'.repeat((COUNT - 1) % 40)}`;

let desktop;
let server;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/flood': floodPage });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

async function mainWindow(program) {
  return waitFor('the main window', async () =>
    (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000), 30000);
}

// The caption as the window manager reads it (_NET_WM_NAME, UTF-8).
async function caption(window) {
  const { env } = desktop;
  const out = await desktop.x('env', ['LANG=C.UTF-8', 'LC_ALL=C.UTF-8', `DISPLAY=${env.DISPLAY}`,
    'xprop', '-id', window.id, '-notype', '_NET_WM_NAME']);
  const m = /^_NET_WM_NAME = "(.*)"\s*$/s.exec(out);
  assert.ok(m, `no caption: ${out}`);
  return m[1].replace(/\\(.)/g, '$1');
}

async function residentKiB(pid) {
  const status = await readFile(`/proc/${pid}/status`, 'utf8');
  return Number(/^VmRSS:\s+(\d+) kB/m.exec(status)[1]);
}

// Resident memory once it has stopped moving: the median of a few readings.
async function settledKiB(pid) {
  const readings = [];
  for (let i = 0; i < 5; i += 1) {
    readings.push(await residentKiB(pid));
    await sleep(400);
  }
  return readings.sort((a, b) => a - b)[2];
}

// A sanitizer build (its test environment sets ASAN_OPTIONS) keeps freed memory in a quarantine
// and never hands it back to the system by default, so the resident memory could not fall there.
// With no quarantine and freed pages released at once, it measures what it does in the ordinary
// build. Only this program's use-after-free checks get weaker (a freed block may be reused at
// once); the other suites keep the quarantine, and every other check stays on here too.
const GIVE_BACK = process.env.ASAN_OPTIONS === undefined ? {} : {
  ASAN_OPTIONS: `${process.env.ASAN_OPTIONS}:quarantine_size_mb=0:thread_local_quarantine_size_kb=0`
    + ':allocator_release_to_os_interval_ms=0',
};

// Starts the program on the flood page and waits until that page is shown. The server counts
// requests across tests, so this launch's request is the one past those made before it.
async function launchFlood() {
  const earlier = server.requested('/flood');
  const program = await launch(desktop, [`${server.origin}/flood`], { env: GIVE_BACK });
  return { program, earlier };
}

async function startFlood({ program, earlier }) {
  const window = await mainWindow(program);
  await waitFor('the page', () => server.requested('/flood') === earlier + 1);
  await waitFor('the page\'s caption', async () => (await caption(window)) === 'Brisvane');
  return window;
}

async function press(window) {
  const w = await windowInfo(desktop, window.id);
  await desktop.x('xdotool', ['mousemove', '--sync', String(w.x + 300), String(w.y + 300), 'click', '1']);
}

test('10,000 messages leave the caption bounded and the memory where it was', async () => {
  const launched = await launchFlood();
  const { program } = launched;
  try {
    const window = await startFlood(launched);
    await sleep(2000); // let the page's first paint and the engine's start-up allocations settle
    const before = await settledKiB(program.child.pid);

    await press(window);
    await waitFor('the end of the flood', () => server.reports.find((r) => r.what === 'done'), 60000);
    // What the host could not take in time the engine drops and reports (its bound on waiting
    // messages); on a busy machine that can be the last ones. The caption settles on the newest
    // message that arrived.
    let shown = '';
    await waitFor('the caption to settle', async () => {
      const previous = shown;
      shown = await caption(window);
      return shown === previous && (shown.endsWith(`: ${lastMessage}`) || DROPS.test(program.output));
    }, 60000, 1000);
    assert.ok(shown.length <= CAPTION_LIMIT, `caption of ${shown.length} UTF-16 units`);
    assert.ok(shown.startsWith('Brisvane: flood '), shown.slice(0, 80));
    // The messages kept are the newest that arrived, in order; without drops, the very last ones.
    const numbers = [...shown.matchAll(/flood (\d+) /g)].map((m) => Number(m[1]));
    assert.ok(numbers.every((n, i) => i === 0 || n > numbers[i - 1]), `in order: ${numbers}`);
    if (!DROPS.test(program.output)) {
      assert.ok(shown.endsWith(`: ${lastMessage}`), shown.slice(-80));
      assert.deepEqual(numbers, numbers.map((_, i) => COUNT - numbers.length + i));
    }

    let after = 0;
    await waitFor('the memory given back', async () => {
      after = await settledKiB(program.child.pid);
      return after <= before * 1.1;
    }, 60000, 500).catch((error) => {
      throw new Error(`${error.message}: ${before} KiB before the flood, ${after} KiB after`);
    });

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});

// A person expects the window gone within a second; on an idle machine it takes about 0.4 s. The
// time is printed, and only a window that hangs on (10 s, as on a machine under heavy load it may
// take a few seconds) fails the test.
test('right after 10,000 messages the window still closes on request', async (t) => {
  const launched = await launchFlood();
  const { program } = launched;
  try {
    const window = await startFlood(launched);
    const reports = server.reports.length;
    await press(window);
    await waitFor('the end of the flood', () => server.reports.length > reports, 60000);

    const asked = Date.now();
    await requestClose(desktop, window.id);
    await waitFor('the window gone', async () =>
      !(await windowsTitled(desktop, '.*', program.child.pid)).some((w) => w.id === window.id), 10000, 20);
    t.diagnostic(`the window closed ${Date.now() - asked} ms after the request`);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
