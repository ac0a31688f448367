// Start to first page loaded: our program against a bare WebKitGTK host (bench/BareHost.cpp: a
// window and a web view, nothing else) on the same local page, runs alternating, on one Xvfb of
// our own. Prints medians, the median start-up ratio and the ratio of the peak memory of the UI
// processes once each has drawn its first frames, each beside its goal; never fails on speed.
//
//   node bench/startup.mjs [--runs N] [--program path] [--host path] [--warmup N]
//                          [--shared-gst-registry]
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { mkdtemp, mkdir, rm } from 'node:fs/promises';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

const repoRoot = resolve(fileURLToPath(new URL('..', import.meta.url)));
const LOAD_TIMEOUT_MS = 30000;
// The peak is read once it has not risen for this long after the page's first frames: longer
// than the program's own work after a load (its rename script runs 1.2 s after a navigation).
const SETTLE_MS = 2000;
const SETTLE_LIMIT_MS = 15000;
const POLL_MS = 50;
// Long enough for a clean GTK exit, short enough not to stall the series.
const GRACE_MS = 3000;
const GOALS = { startup: 1.00, memory: 1.03 };
const REFERENCE = 'bare WebKitGTK host';

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
// Races `promise` against `ms`; the timer goes once decided, so no stale timer keeps node alive.
async function within(promise, ms, onTimeout) {
  let timer;
  const timeout = new Promise((ok) => { timer = setTimeout(() => ok(onTimeout()), ms); });
  try {
    return await Promise.race([promise, timeout]);
  } finally {
    clearTimeout(timer);
  }
}
const now = () => Number(process.hrtime.bigint()) / 1e6;

function options() {
  const { values } = parseArgs({
    options: {
      runs: { type: 'string', default: '7' },
      program: { type: 'string', default: join(repoRoot, 'build/dev/bin/brisvane') },
      // Built beside the program; any other WebKitGTK program (MiniBrowser) can stand in.
      host: { type: 'string' },
      minibrowser: { type: 'string' },
      // Untimed pairs first, so the first timed run does not alone pay for a cold disk cache.
      warmup: { type: 'string', default: '1' },
      // A UI process that initialises GStreamer (MiniBrowser's does) rescans every plugin into a
      // registry under a fresh XDG_CACHE_HOME; this keeps one registry for the whole series instead.
      'shared-gst-registry': { type: 'boolean', default: false },
    },
  });
  const count = (name) => {
    const n = Number(values[name]);
    if (!Number.isInteger(n) || n < 0 || (name === 'runs' && n < 1)) {
      throw Object.assign(new Error(`bad --${name}: ${values[name]}`), { code: 'ERR_PARSE_ARGS_BAD_COUNT' });
    }
    return n;
  };
  return {
    runs: count('runs'),
    warmup: count('warmup'),
    program: resolve(values.program),
    host: resolve(values.host ?? values.minibrowser ?? join(dirname(resolve(values.program)), 'bare-webkitgtk-host')),
    sharedGstRegistry: values['shared-gst-registry'],
  };
}

async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((ok, fail) => {
    let text = '';
    xvfb.stdio[3].on('data', (chunk) => {
      text += chunk;
      if (text.includes('\n')) ok(text.trim());
    });
    xvfb.on('error', fail);
    xvfb.on('exit', (code, signal) => fail(new Error(`Xvfb exited (${code ?? signal})`)));
  });
  return { display: `:${number}`, process: xvfb };
}

// One tiny page that reports its load event, and then its first frames: a callback of the frame
// after the next one runs once a frame has been drawn after the load. Each run has its own id so
// that a late beacon from an earlier run cannot be taken for the current one.
const BEACONS = ['loaded', 'drawn'];
async function startPageServer() {
  const waiting = new Map();
  const server = createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const run = url.searchParams.get('run') ?? '';
    const beacon = url.pathname.slice(1);
    res.setHeader('Cache-Control', 'no-store');
    if (url.pathname === '/page') {
      res.setHeader('Content-Type', 'text/html; charset=utf-8');
      res.end(`<!doctype html><html><head><meta charset="utf-8"><title>Startup bench</title></head>
<body><h1>Startup bench</h1><p>A small page that reports its load event and its first frames.</p>
<script>
const run = encodeURIComponent(${JSON.stringify(run)});
onload = () => {
  fetch('/loaded?run=' + run);
  requestAnimationFrame(() => requestAnimationFrame(() => fetch('/drawn?run=' + run)));
};
</script>
</body></html>`);
    } else if (BEACONS.includes(beacon)) {
      const at = now();
      res.statusCode = 204;
      res.end();
      const key = `${beacon} ${run}`;
      waiting.get(key)?.(at);
      waiting.delete(key);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  await new Promise((ok, fail) => server.listen(0, '127.0.0.1', ok).on('error', fail));
  const { port } = server.address();
  return {
    server,
    pageUrl: (run) => `http://127.0.0.1:${port}/page?run=${encodeURIComponent(run)}`,
    beacon: (name, run) => new Promise((ok) => waiting.set(`${name} ${run}`, ok)),
    forget: (run) => BEACONS.forEach((name) => waiting.delete(`${name} ${run}`)),
  };
}

function procStat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    // The command name may hold spaces and parentheses; fields resume after the last ')'.
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { state: fields[0], ppid: Number(fields[1]), start: fields[19] };
  } catch {
    return null;
  }
}

// WebKit's web and network processes (possibly under bubblewrap) belong to the run too.
function descendants(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = procStat(Number(name));
    if (!stat) continue;
    if (!children.has(stat.ppid)) children.set(stat.ppid, []);
    children.get(stat.ppid).push({ pid: Number(name), start: stat.start });
  }
  const found = [];
  const queue = [root];
  while (queue.length) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child.pid);
    }
  }
  return found;
}

// Same pid and same start time: never signal a process that merely reused the number.
const alive = ({ pid, start }) => {
  const stat = procStat(pid);
  return stat !== null && stat.start === start && stat.state !== 'Z';
};

function vmHwmKiB(pid) {
  try {
    const m = /^VmHWM:\s+(\d+)\s+kB$/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) : null;
  } catch {
    return null;
  }
}

// The peak once it has stopped rising: VmHWM read every POLL_MS until it has kept its value for
// SETTLE_MS (or SETTLE_LIMIT_MS have passed, then marked unsettled).
async function settledPeakKiB(pid, exited) {
  let gone = false;
  exited.then(() => { gone = true; });
  const start = now();
  let peak = vmHwmKiB(pid);
  let since = start;
  while (!gone && peak !== null) {
    if (now() - since >= SETTLE_MS) return { kib: peak, settled: true };
    if (now() - start >= SETTLE_LIMIT_MS) return { kib: peak, settled: false };
    await sleep(POLL_MS);
    const value = vmHwmKiB(pid);
    if (value === null) break;
    if (value !== peak) {
      peak = value;
      since = now();
    }
  }
  return { kib: peak, settled: false, gone: true };
}

async function stop(child, exited) {
  const helpers = descendants(child.pid);
  if (child.exitCode === null && child.signalCode === null) {
    child.kill('SIGTERM');
    const done = await within(exited.then(() => true), GRACE_MS, () => false);
    if (!done) child.kill('SIGKILL');
    await exited;
  }
  // Helpers end by themselves once their parent's connection closes; a leftover would compete
  // with the next run for the two cores.
  const end = now() + GRACE_MS;
  while (helpers.some(alive) && now() < end) await sleep(50);
  for (const helper of helpers.filter(alive)) {
    try { process.kill(helper.pid, 'SIGKILL'); } catch { /* already gone */ }
  }
}

async function measure(server, display, subject, id, extraEnv) {
  const home = await mkdtemp(join(tmpdir(), 'brisvane-bench-'));
  try {
    const env = {
      ...process.env,
      DISPLAY: display,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
      ...extraEnv,
    };
    delete env.DBUS_SESSION_BUS_ADDRESS;
    delete env.WAYLAND_DISPLAY;
    await Promise.all(['data', 'cache', 'config'].map((d) => mkdir(join(home, d))));

    const loaded = server.beacon('loaded', id);
    const drawn = server.beacon('drawn', id);
    const started = now();
    const child = spawn(subject.path, [server.pageUrl(id)], { env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    const keep = (chunk) => { output = (output + chunk).slice(-2000); };
    child.stdout.on('data', keep);
    child.stderr.on('data', keep);
    const exited = new Promise((ok) => {
      child.on('error', (error) => ok({ error }));
      child.on('exit', (code, signal) => ok({ code, signal }));
    });

    const outcome = await within(Promise.race([
      loaded.then((at) => ({ ms: at - started })),
      exited.then((e) => ({ failure: e.error ? `could not start: ${e.error.message}`
        : `exited before the page loaded (${e.code ?? e.signal})` })),
    ]), LOAD_TIMEOUT_MS, () => ({ failure: `no load within ${LOAD_TIMEOUT_MS / 1000} s` }));
    if (!outcome.failure) {
      // Peak memory counts from the first frames on, for both programs alike.
      const frame = await within(Promise.race([drawn.then(() => 'drawn'), exited.then(() => 'exited')]),
        LOAD_TIMEOUT_MS, () => 'late');
      if (frame === 'drawn') {
        const peak = await settledPeakKiB(child.pid, exited);
        if (peak.gone) outcome.failure = 'exited while its peak memory was read';
        outcome.kib = peak.kib;
        outcome.settled = peak.settled;
      } else {
        outcome.failure = frame === 'exited' ? 'exited before its first frame'
          : `no frame within ${LOAD_TIMEOUT_MS / 1000} s of the load`;
      }
    }
    server.forget(id);
    if (child.pid !== undefined) {
      outcome.kib ??= vmHwmKiB(child.pid);
      await stop(child, exited);
    }
    if (outcome.failure) outcome.output = output.trim().split('\n').slice(-5).join('\n');
    return outcome;
  } finally {
    await rm(home, { recursive: true, force: true });
  }
}

function median(values) {
  if (!values.length) return null;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const fmtMs = (v) => (v === null ? 'n/a' : `${v.toFixed(0)} ms`);
const fmtMiB = (v) => (v === null ? 'n/a' : `${(v / 1024).toFixed(1)} MiB`);
const fmtRatio = (v) => (v === null ? 'n/a' : v.toFixed(3));

async function main() {
  const opts = options();
  const subjects = [
    { name: 'brisvane', path: opts.program, results: [] },
    { name: REFERENCE, path: opts.host, results: [] },
  ];
  for (const s of subjects) if (!existsSync(s.path)) console.log(`warning: ${s.name} not found at ${s.path}`);

  const extraEnv = {};
  let sharedDir = null;
  if (opts.sharedGstRegistry) {
    sharedDir = await mkdtemp(join(tmpdir(), 'brisvane-bench-gst-'));
    extraEnv.GST_REGISTRY = join(sharedDir, 'registry.bin');
  }
  const xvfb = await startXvfb();
  const server = await startPageServer();
  const stopAll = () => {
    xvfb.process.kill();
    server.server.close();
    if (sharedDir) rmSync(sharedDir, { recursive: true, force: true });
  };
  process.once('SIGINT', () => { stopAll(); process.exit(130); });
  try {
    console.log(`startup to first page loaded: ${subjects[0].name} vs ${subjects[1].name}, ` +
      `${opts.runs} timed runs each alternating (after ${opts.warmup} warm-up pair(s)), on Xvfb ${xvfb.display}`);
    console.log(`  VmHWM read after the first frames, once unchanged for ${SETTLE_MS / 1000} s`);
    for (const s of subjects) console.log(`  ${s.name.padEnd(20)} ${s.path}`);
    if (sharedDir) console.log('  one GStreamer registry shared by all runs (--shared-gst-registry)');
    // Other work on the machine skews both sides; the paired ratio absorbs some of it, not all.
    console.log(`  load average at start: ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
    for (let i = -opts.warmup; i < opts.runs; i++) {
      for (const s of subjects) {
        const label = i < 0 ? `warm-up ${i + opts.warmup + 1}` : `run ${i + 1}`;
        const id = `${s.name}-${i}-${Math.random().toString(36).slice(2)}`;
        const r = await measure(server, xvfb.display, s, id, extraEnv);
        if (i >= 0) s.results.push(r);
        const line = r.failure ? `FAILED: ${r.failure}`
          : `${fmtMs(r.ms)}  VmHWM ${fmtMiB(r.kib)}${r.settled ? '' : ` (still rising after ${SETTLE_LIMIT_MS / 1000} s)`}`;
        console.log(`${label.padEnd(10)} ${s.name.padEnd(20)} ${line}`);
        if (r.failure && r.output) console.log(r.output.replace(/^/gm, '    | '));
      }
    }
  } finally {
    stopAll();
  }

  const [ours, theirs] = subjects;
  const summary = subjects.map((s) => {
    const ok = s.results.filter((r) => !r.failure);
    return {
      ...s,
      ok: ok.length,
      ms: median(ok.map((r) => r.ms)),
      kib: median(ok.map((r) => r.kib).filter((v) => v !== null)),
    };
  });
  // Ratio per adjacent pair, so both sides of each ratio saw the same machine state.
  const ratios = ours.results
    .map((r, i) => [r, theirs.results[i]])
    .filter(([a, b]) => !a.failure && !b.failure)
    .map(([a, b]) => a.ms / b.ms);

  console.log(`load average at end: ${loadavg().map((v) => v.toFixed(2)).join(' ')}`);
  console.log('');
  console.log(`${''.padEnd(20)} ${'loaded (median)'.padEnd(16)} ${'VmHWM (median)'.padEnd(15)} runs measured`);
  for (const s of summary) {
    console.log(`${s.name.padEnd(20)} ${fmtMs(s.ms).padEnd(16)} ${fmtMiB(s.kib).padEnd(15)} ${s.ok}/${s.results.length}`);
  }
  const verdict = (value, goal) => (value === null ? '' : value <= goal ? ' (met)' : ' (not met)');
  const ratio = median(ratios);
  console.log(`startup ratio ${ours.name} / ${theirs.name} (median of ${ratios.length} pairs): ${fmtRatio(ratio)}` +
    `   goal: at most ${GOALS.startup.toFixed(2)}${verdict(ratio, GOALS.startup)}`);
  const memRatio = summary[0].kib !== null && summary[1].kib !== null ? summary[0].kib / summary[1].kib : null;
  console.log(`memory ratio ${ours.name} / ${theirs.name} (VmHWM medians): ${fmtRatio(memRatio)}` +
    `   goal: at most ${GOALS.memory.toFixed(2)}${verdict(memRatio, GOALS.memory)}`);
  for (const s of subjects) {
    s.results.forEach((r, i) => { if (r.failure) console.log(`failed: ${s.name} run ${i + 1}: ${r.failure}`); });
  }
  if (summary.every((s) => s.ok === 0)) {
    console.log('nothing could be measured');
    process.exitCode = 1;
  }
}

main().catch((error) => {
  if (String(error.code).startsWith('ERR_PARSE_ARGS')) {
    console.error(`${error.message}\nusage: node bench/startup.mjs [--runs N] [--program path] ` +
      '[--host path] [--warmup N] [--shared-gst-registry]');
    process.exitCode = 2;
    return;
  }
  console.error(error);
  process.exitCode = 1;
});
