// What whole-solve benchmarks share: the drag's fixed timing, the page-side recorder of a solver
// run, and the floor's minimal driver that replays what the recorder saw with the drag's waits.
// Both page functions are serialisable (no closures), so they run through playwright-core's
// evaluate or as the text of a page script alike.
import { loadavg } from 'node:os';
import { openPage } from '../tests/js/solver-harness.mjs';

// One drag: 35 ms after the press, 18 ms after each of 8 steps, 140 ms after the release.
export const DRAG_MS = 35 + 8 * 18 + 140;

// Page side, with the solver: records every mouse event the game canvas gets and each press of
// the zoom-out button in one list, and the run's time from the moment the panel shows it running
// until it no longer does.
export const RECORD = () => {
  window.__drags = [];
  const canvas = document.getElementById('game-canvas');
  for (const type of ['mousemove', 'mousedown', 'mouseup']) {
    canvas.addEventListener(type, (event) => {
      window.__drags.push({ type, x: event.clientX, y: event.clientY, buttons: event.buttons });
    });
  }
  document.getElementById('game-zoom-out')?.addEventListener('mousedown', () => {
    window.__drags.push({ type: 'zoom' });
  });
  const panel = document.getElementById('jigidi-solver-panel');
  window.__run = {};
  new MutationObserver(() => {
    if (panel.hasAttribute('data-running')) window.__run.start ??= performance.now();
    else if (window.__run.start !== undefined) window.__run.end ??= performance.now();
  }).observe(panel, { attributes: true, attributeFilter: ['data-running'] });
};

// Page side, without the solver: the floor's driver. It dispatches the recorded events on the
// game canvas as the solver's drag makes them, with the drag's waits, and presses the zoom-out
// button where the solver did, as the solver presses it (held 160 ms, then 300 ms to settle).
export const FLOOR = async (events) => {
  const canvas = document.getElementById('game-canvas');
  const wait = (ms) => new Promise((done) => setTimeout(done, ms));
  const start = performance.now();
  for (const e of events) {
    if (e.type === 'zoom') {
      const button = document.getElementById('game-zoom-out');
      const box = button.getBoundingClientRect();
      button.dispatchEvent(new MouseEvent('mousedown', {
        bubbles: true, cancelable: true, button: 0, buttons: 1,
        clientX: box.x + box.width / 2, clientY: box.y + box.height / 2,
      }));
      await wait(160);
      window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0 }));
      await wait(300);
      continue;
    }
    canvas.dispatchEvent(new MouseEvent(e.type, {
      bubbles: true, cancelable: true, view: window, clientX: e.x, clientY: e.y, button: 0, buttons: e.buttons,
    }));
    if (e.type === 'mousedown') await wait(35);
    else if (e.type === 'mouseup') await wait(140);
    else if (e.buttons === 1) await wait(18);
  }
  return {
    time: performance.now() - start,
    complete: document.getElementById('body').classList.contains('game-complete'),
  };
};

// The floor run in Chromium: `url` opened without the guest bundle, and `drags` replayed once the
// game has loaded. Returns the replay's time, whether the game reported completion, and the load
// average (1 min) before and after.
export async function chromiumFloor(browser, url, drags, viewport = null) {
  const load = () => loadavg()[0].toFixed(1);
  const page = await openPage(browser, url, { solver: false });
  try {
    if (viewport) await page.setViewportSize(viewport);
    await page.waitForFunction(() => !document.getElementById('body').classList.contains('game-loading'),
      null, { timeout: 120000 });
    await page.waitForTimeout(500);
    const loadBefore = load();
    const floor = await page.evaluate(FLOOR, drags);
    floor.load = `${loadBefore} to ${load()}`;
    return floor;
  } finally {
    await page.close();
  }
}
