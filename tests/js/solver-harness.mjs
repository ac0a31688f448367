// Loads the guest bundle into pages under test, the way the host registers it: one script run at
// document creation, before any of the page's own scripts.
//
// The solver publishes nothing, so the tests reach its functions and shared state through a probe:
// one statement appended inside the solver's function, in the test's copy only, that hands them
// out as window.__solverProbe. The shipped script is unchanged.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot } from './support/chromium.mjs';

export const pagesRoot = join(repoRoot, 'tests', 'fixtures', 'solver-pages');

const read = (name) => readFile(join(repoRoot, 'scripts', 'solver', name), 'utf8');

const FUNCTIONS = [
  'C', 't', 'errorText', 'sleep', 'matrix', 'currentTransform', 'rootOf', 'pieces', 'alpha', 'toClient',
  'canvasAtPoint', 'pickup', 'mouse', 'drag', 'say', 'readAccount', 'accountMessage',
  'requireGuest', 'refreshAccount', 'stop', 'records', 'originalDraw', 'language',
  'isComplete', 'expectedCount', 'fit', 'solve', 'mount',
];
const READABLE = [
  'activeCanvas', 'sequence', 'failure', 'dragPoint', 'readback', 'readbackContext', 'moves',
  'started', 'stopButton', 'guestCount',
];
const WRITABLE = [
  'panel', 'status', 'startButton', 'accountLabel', 'account', 'running', 'stopped',
  'accountStopReason',
];

const PROBE = [
  '\n;window.__solverProbe = {',
  ...FUNCTIONS.map((name) => `  ${name},`),
  ...READABLE.map((name) => `  get ${name}() { return ${name}; },`),
  ...WRITABLE.map((name) => `  get ${name}() { return ${name}; }, set ${name}(v) { ${name} = v; },`),
  '};\n',
].join('\n');

// The solver is one function called at once; the probe goes just before its closing brace, so it
// runs after everything else the script sets up and only when the script installs.
export function withProbe(solver) {
  const end = solver.search(/\}\s*(?:\(\s*\)\s*\)|\)\s*\(\s*\))\s*;?\s*$/);
  if (end < 0) throw new Error('solver.js does not end in an immediately invoked function');
  return solver.slice(0, end) + PROBE + solver.slice(end);
}

export async function guestBundle({ probe = true } = {}) {
  const [i18n, core, solver] = await Promise.all([read('i18n.js'), read('core.js'), read('solver.js')]);
  return [i18n, core, probe ? withProbe(solver) : solver].join('\r\n');
}

// Opens `url` in a fresh page with `before` (scripts such as a language override) and, unless
// `solver` is false, the guest bundle registered ahead of the page's own scripts. With `clock`,
// the page runs on Playwright's clock, installed ahead of every script and standing still until
// the test moves it on; the clock belongs to the whole browser context, so such pages need a
// browser of their own.
export async function openPage(browser, url, { solver = true, probe = true, before = [], clock = false } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (clock) {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
  }
  for (const script of before) await page.addInitScript({ content: script });
  if (solver) await page.addInitScript({ content: await guestBundle({ probe }) });
  await page.goto(url);
  page.errors = errors;
  return page;
}
