// Driving the solver's panel as a visitor would: wait for it to appear, press its buttons with the
// mouse (trusted input, as a person's), and follow what its status line says.
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import { join } from 'node:path';
import { repoRoot } from './support/chromium.mjs';
import { openPage } from './solver-harness.mjs';

export const artifactsDir = process.env.BRISVANE_ARTIFACTS || join(repoRoot, 'build', 'artifacts');

// The English texts the panel shows, as the visitor reads them.
export const TEXT = {
  checkingAccount: 'Checking sign-in status…',
  guest: 'Not signed in',
  member: 'Signed in',
  memberBlocked: 'Solving is only available when signed out. Sign out of Jigidi and reload the puzzle.',
  unknownBlocked: 'Signed-out status has not been confirmed. Wait for the game to load and connect.',
  waiting: 'Waiting for the pieces to load…',
  ready: (count) => `Ready · ${count} pieces detected. Press Solve puzzle to start.`,
  stopping: 'Stopping…',
  stopped: 'Stopped. Continue manually or start the solver again.',
  notLoaded: 'The pieces have not loaded yet. Reload the page and wait for the puzzle to appear.',
  tooLarge: 'The full puzzle does not fit. Zoom out using − and try again.',
  zooming: 'Zooming out to fit the puzzle…',
  zoomFailed: 'Could not zoom out. Use the − button manually.',
  alreadyComplete: 'The puzzle is already solved.',
  paused: 'Resume the game with ▶ first.',
  incompleteCapture: (count, total) => `Only ${count} of ${total} pieces detected. Reload the page with the solver enabled.`,
  complete: (moves) => `Done! Puzzle solved (${moves} moves).`,
  progress: /^Solving: (\d+)\/(\d+) pieces in place · (\d+) moves$/,
  scaleChanged: 'The zoom level changed. Start the solver again.',
  notJoined: 'The pieces are aligned, but the game has not confirmed completion. Try joining the last pieces manually.',
  inaccessible: 'The remaining pieces are covered or outside the board. Move them and start the solver again.',
  cannotUncover: 'Could not uncover the hidden pieces. Move the assembled section and start the solver again.',
  uncovering: 'Uncovering a hidden piece…',
  unresponsive: 'The game is not responding to moves. Solving has stopped.',
  captureFailed: (error) => `Could not capture the pieces: ${error}`,
  noCapture: 'No pieces were captured. Reload the page with the solver enabled.',
  rotatedPieces: 'This version does not support rotated pieces.',
  unreadable: 'The browser could not read the pieces. The image must allow cross-origin access (CORS).',
  start: 'Solve puzzle',
  stop: 'Stop',
  collapse: 'Collapse panel',
  expand: 'Expand panel',
};

// Waits for the start-up gating to mount the panel, then starts recording every text its status
// line shows (window.__statusLog), so a test can tell what a run went through.
export async function waitForPanel(page, timeout = 30000) {
  await page.waitForSelector('#jigidi-solver-panel', { state: 'attached', timeout });
  await page.evaluate(() => {
    const status = document.querySelector('#jigidi-solver-panel').shadowRoot.querySelector('p');
    window.__statusLog = [status.textContent];
    new MutationObserver(() => {
      if (window.__statusLog.at(-1) !== status.textContent) window.__statusLog.push(status.textContent);
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
}

export const statusText = (page) => page.evaluate(
  () => document.querySelector('#jigidi-solver-panel').shadowRoot.querySelector('p').textContent);

export const statusLog = (page) => page.evaluate(() => window.__statusLog.slice());

// A real click, through the browser's input pipeline, at the middle of an element of the panel.
export async function clickPanel(page, selector) {
  const box = await page.locator(`#jigidi-solver-panel ${selector}`).boundingBox();
  if (!box) throw new Error(`${selector} is not shown`);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
}

// Presses "Solve puzzle" and resolves with the status line once the run is over.
export async function solveWithPanel(page, timeout = 240000) {
  await clickPanel(page, '.start');
  await page.waitForFunction(
    () => !document.querySelector('#jigidi-solver-panel').hasAttribute('data-running'),
    null, { timeout, polling: 100 });
  return statusText(page);
}

export async function saveScreenshot(page, name) {
  await mkdir(artifactsDir, { recursive: true });
  const path = join(artifactsDir, name);
  await page.screenshot({ path });
  return path;
}

// Headless Chromium never hides a page, so hiding is played the way the browser announces it: the
// document turns hidden and a visibilitychange event follows.
export function hidePage(page) {
  return page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

// Opens the puzzle site for a guest with `query`, waits for the panel and for `pieces` captured
// pieces (by default all that the size in the query makes; 0 waits for none), and records the
// mouse events that reach the game canvas and the zoom-out button in window.__events.
export async function withPuzzle(browser, origin, query, body, { pieces } = {}) {
  const size = /size=(\d+)x(\d+)/.exec(query);
  const expected = pieces ?? (size ? size[1] * size[2] : 48);
  const page = await openPage(browser, `${origin}/puzzle/?${query}`);
  try {
    await waitForPanel(page);
    await page.waitForFunction((n) => window.__solverProbe.pieces().length >= n, expected, { timeout: 30000 });
    await page.evaluate(() => {
      window.__events = [];
      const note = (where) => (event) => window.__events.push({
        where, type: event.type, buttons: event.buttons, x: event.clientX, y: event.clientY,
      });
      const canvas = document.getElementById('game-canvas');
      for (const type of ['mousedown', 'mousemove', 'mouseup']) canvas.addEventListener(type, note('canvas'));
      document.getElementById('game-zoom-out')?.addEventListener('mousedown', note('zoom-out'));
    });
    assert.deepEqual(page.errors, []);
    return await body(page);
  } finally {
    await page.close();
  }
}

export const events = (page, where) => page.evaluate((w) => window.__events.filter((e) => e.where === w), where);
export const presses = async (page) => (await events(page, 'canvas')).filter((e) => e.type === 'mousedown');

// Every press on the canvas has its release: the game is never left holding a piece.
export async function assertReleased(page) {
  const canvas = await events(page, 'canvas');
  assert.equal(canvas.filter((e) => e.type === 'mousedown').length,
    canvas.filter((e) => e.type === 'mouseup').length, 'every press was released');
}
