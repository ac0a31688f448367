// The geometry core against Chromium's own canvas: the matrix that drawMatrix (times the context's
// transform) gives must send every pixel that drawImage actually painted back to the source pixel
// it came from. Mirrored or misplaced drawings show up as colour mismatches.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, repoRoot, serve } from './support/chromium.mjs';

const CORE = readFileSync(`${repoRoot}/scripts/solver/core.js`, 'utf8');

let browser;
let server;
let page;

before(async () => {
  browser = await launchBrowser();
  const body = '<!doctype html><meta charset="utf-8"><title>canvas</title>';
  server = await serve(repoRoot, { '/canvas.html': { body } });
  page = await browser.newPage();
  await page.goto(`${server.origin}/canvas.html`);
  await page.addScriptTag({ content: CORE });
  // A 40 by 30 source whose every pixel has its own colour, as a canvas and as an image element
  // shown at another size than its natural one.
  await page.evaluate(async () => {
    const source = document.createElement('canvas');
    source.width = 40;
    source.height = 30;
    const context = source.getContext('2d');
    const data = context.createImageData(40, 30);
    for (let y = 0; y < 30; y += 1) {
      for (let x = 0; x < 40; x += 1) {
        data.data.set([x * 6, y * 8, 200, 255], (y * 40 + x) * 4);
      }
    }
    context.putImageData(data, 0, 0);
    const image = new Image();
    image.src = source.toDataURL();
    await image.decode();
    image.width = 10;
    image.height = 10;
    window.sources = { canvas: source, image };
    window.sourcePixels = data.data;
  });
});

after(async () => {
  await page?.close();
  await browser?.close();
  await server?.close();
});

// Draws and compares in the page; returns painted pixels, mismatches and the source pixels seen.
function drawAndCompare({ sourceName, args, transform }) {
  const C = window.JigidiSolverCore;
  const source = window.sources[sourceName];
  const target = document.createElement('canvas');
  target.width = 320;
  target.height = 320;
  const context = target.getContext('2d');
  context.imageSmoothingEnabled = false;
  if (transform) context.setTransform(...transform);
  context.drawImage(source, ...args);
  const dm = C.drawMatrix(source, args);
  if (!dm) return { matrix: null };
  const t = context.getTransform();
  const matrix = C.multiply([t.a, t.b, t.c, t.d, t.e, t.f], dm);
  const back = C.inverse(matrix);
  const painted = context.getImageData(0, 0, 320, 320).data;
  let count = 0;
  const mismatches = [];
  const seen = new Set();
  for (let y = 0; y < 320; y += 1) {
    for (let x = 0; x < 320; x += 1) {
      const i = (y * 320 + x) * 4;
      if (painted[i + 3] === 0) continue;
      count += 1;
      const p = C.point(back, x + 0.5, y + 0.5);
      const sx = Math.floor(p.x);
      const sy = Math.floor(p.y);
      const j = (sy * 40 + sx) * 4;
      const expected = sx >= 0 && sx < 40 && sy >= 0 && sy < 30
        ? Array.from(window.sourcePixels.slice(j, j + 4)) : null;
      const actual = Array.from(painted.slice(i, i + 4));
      if (!expected || expected.join() !== actual.join()) mismatches.push({ x, y, actual, expected });
      else seen.add(`${sx},${sy}`);
    }
  }
  return { matrix, count, mismatches: mismatches.slice(0, 5), sourcePixelsSeen: seen.size };
}

describe('drawMatrix follows drawImage', () => {
  const CASES = [
    ['two arguments', 'canvas', [5, 7], null, 40 * 30],
    ['an image element', 'image', [5, 7], null, 40 * 30],
    ['an image stretched by its natural size, not its display size', 'image', [50, 60, 80, 90], null, 40 * 30],
    ['four arguments', 'canvas', [50, 60, 80, 60], null, 40 * 30],
    ['a negative destination width, not mirrored', 'canvas', [150, 60, -80, 90], null, 40 * 30],
    ['a negative destination height, not mirrored', 'canvas', [50, 150, 80, -90], null, 40 * 30],
    ['a source rectangle', 'canvas', [10, 5, 20, 10, 100, 100, 40, 30], null, 20 * 10],
    ['a negative source rectangle, not mirrored', 'canvas', [30, 15, -20, -10, 100, 100, 40, 30], null, 20 * 10],
    ['all extents negative', 'canvas', [30, 15, -20, -10, 140, 130, -40, -30], null, 20 * 10],
    ['under a scaled context transform', 'canvas', [5, 7, 40, 30], [2, 0, 0, 3, 11, 13], 40 * 30],
    ['under a rotated context transform', 'canvas', [5, 7], [0, 1, -1, 0, 300, 20], 40 * 30],
  ];
  for (const [name, sourceName, args, transform, pixels] of CASES) {
    test(name, async () => {
      const result = await page.evaluate(drawAndCompare, { sourceName, args, transform });
      assert.ok(result.matrix, 'drawMatrix gave null');
      assert.ok(result.count > 0, 'nothing painted');
      assert.deepEqual(result.mismatches, []);
      assert.equal(result.sourcePixelsSeen, pixels, 'every drawn source pixel is found');
    });
  }

  test('gives null where drawImage paints nothing', async () => {
    for (const args of [[5, 7, 0, 30], [0, 0, 0, 10, 5, 5, 10, 10]]) {
      const result = await page.evaluate(drawAndCompare, { sourceName: 'canvas', args, transform: null });
      assert.equal(result.matrix, null, JSON.stringify(args));
      const painted = await page.evaluate((args) => {
        const target = document.createElement('canvas');
        const context = target.getContext('2d');
        context.drawImage(window.sources.canvas, ...args);
        return context.getImageData(0, 0, target.width, target.height).data.some((value) => value !== 0);
      }, args);
      assert.equal(painted, false, JSON.stringify(args));
    }
  });
});
