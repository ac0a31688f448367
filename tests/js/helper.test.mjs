// The member piece-marking helper in real Chromium: the grid read from the information line, the
// row limit asked once, putImageData turned into markings counted row by row, calls queued until
// then, the install guard and the sites it leaves alone. The local puzzle site and small pages.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { launchBrowser, repoRoot, serve } from './support/chromium.mjs';
import { builtScript } from './support/script-text.mjs';
import { startFixtureServer } from '../fixtures/server.mjs';

const HELPER = 'scripts/helper/helper.js';
const helperFile = join(repoRoot, HELPER);
const pagesRoot = join(repoRoot, 'tests/fixtures/helper-pages');

const PROMPT = 'Zadejte číslo riadku:';
const ANSWERED = 'Uživatel zadal řádek: ';
const CANCELLED = 'Uživatel stornoval zadání řádku.';

// Stands in for the web view's message channel; runs before the helper.
const CHANNEL = `window.__posted = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = { postMessage(message) { window.__posted.push(message); } };`;

// Notes each canvas that putImageData is called on, then lets the helper have the call.
const PIECE_RECORDER = `window.__pieces = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.__pieces.push(this.canvas);
    return put.apply(this, args);
  };`;

const COLOURS = {
  red: [255, 0, 0], blue: [0, 0, 255], brown: [165, 42, 42], orange: [255, 165, 0],
  white: [255, 255, 255], black: [0, 0, 0], purple: [128, 0, 128], darkgray: [169, 169, 169],
  navy009: [0, 0, 153],
};
// The background under the row lightening: white at 20 % over it.
const lightened = (rgb) => rgb.map((v) => 51 + v * 0.8);

function assertColour(actual, rgb, what) {
  const close = actual[3] === 255 && rgb.every((v, i) => Math.abs(actual[i] - v) <= 1);
  assert.ok(close, `${what}: expected rgb(${rgb.map(Math.round)}) opaque, got rgba(${actual})`);
}

let browser;
let site;
let pages;
let helper; // as built for the local site, reached as localhost
let gridHtml;

before(async () => {
  helper = await builtScript(HELPER, { domain: 'localhost' });
  gridHtml = await readFile(join(pagesRoot, 'grid.html'), 'utf8');
  browser = await launchBrowser();
  site = await startFixtureServer({ port: 0 });
  pages = await serve(pagesRoot);
});

after(async () => {
  await browser?.close();
  await site?.close();
  await pages?.close();
});

const puzzleUrl = (query = '') => `http://localhost:${site.port}/puzzle/?account=member&size=4x3${query}`;
const gridUrl = (info, host = `localhost:${pages.port}`) =>
  `http://${host}/grid.html${info === undefined ? '' : `?info=${encodeURIComponent(info)}`}`;

// Opens `url` with the helper registered as the host registers it: before the page's scripts.
// `answer` is typed into the prompt (null cancels it).
async function withPage(url, options, body) {
  const { answer = '1', channel = true, scripts = [helper], route } = options;
  const page = await browser.newPage();
  const seen = { dialogs: [], console: [], errors: [] };
  page.on('dialog', (dialog) => {
    seen.dialogs.push({ type: dialog.type(), message: dialog.message(), value: dialog.defaultValue() });
    return answer === null ? dialog.dismiss() : dialog.accept(answer);
  });
  page.on('console', (message) => seen.console.push(message.text()));
  page.on('pageerror', (error) => seen.errors.push(error.message));
  try {
    if (route) await page.route(route, (r) => r.fulfill({ contentType: 'text/html; charset=utf-8', body: gridHtml }));
    if (channel) await page.addInitScript({ content: CHANNEL });
    for (const script of scripts) await page.addInitScript({ content: script });
    await page.goto(url);
    return await body(page, seen);
  } finally {
    await page.close();
  }
}

describe('the script file', () => {
  test('is UTF-8 without a byte-order mark, one function from its first character, CR LF, no final line end', async () => {
    const bytes = await readFile(helperFile);
    const text = bytes.toString('utf8');
    assert.notDeepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.equal(Buffer.from(text, 'utf8').equals(bytes), true, 'valid UTF-8');
    assert.equal(text[0], '(');
    assert.match(text, /^\(function \(\) \{\r\n {2}'use strict';/);
    assert.equal(/[^\r]\n/.test(text) || /\r(?!\n)/.test(text), false, 'every line ends in CR LF');
    assert.equal(/[\r\n]$/.test(text), false, 'no final line end');
  });
});

describe('on the puzzle site', () => {
  test('reads the grid from the information line, reports it and asks once for the row limit', async () => {
    await withPage(puzzleUrl(), { answer: '1' }, async (page, seen) => {
      const state = await page.evaluate(() => ({
        posted: window.__posted, jCols: window.jCols, jRows: window.jRows, installed: window.__QuorvexJigidiHelperInstalled,
      }));
      assert.deepEqual(state, {
        posted: ['info-creator=[by Ines Varga (4 × 3)]', 'Jigidi: cols=4 rows=3'],
        jCols: 4, jRows: 3, installed: true,
      });
      assert.deepEqual(seen.dialogs, [{ type: 'prompt', message: PROMPT, value: '' }]);
      assert.ok(seen.console.includes(`${ANSWERED}1`), seen.console.join('\n'));
    });
  });

  // Rows marked for each answer: the limit is a row index counted from 0.
  const answers = [
    { answer: '1', rows: [0, 1], line: `${ANSWERED}1` },
    { answer: '0', rows: [0], line: `${ANSWERED}0` },
    { answer: '  2 rows', rows: [0, 1, 2], line: `${ANSWERED}2` },
    { answer: '-1', rows: [], line: `${ANSWERED}-1` },
    { answer: '', rows: [], line: `${ANSWERED}NaN` },
    { answer: 'all', rows: [], line: `${ANSWERED}NaN` },
    { answer: null, rows: [0, 1], line: CANCELLED },
  ];
  const backgrounds = [COLOURS.red, COLOURS.blue, COLOURS.brown, COLOURS.orange];
  for (const { answer, rows, line } of answers) {
    test(`answered ${JSON.stringify(answer)}: marks the pieces of rows ${JSON.stringify(rows)}, counting every piece`, async () => {
      await withPage(puzzleUrl(), { answer, scripts: [helper, PIECE_RECORDER] }, async (page, seen) => {
        await page.waitForFunction(() => window.__pieces.length === 12);
        const result = await page.evaluate(() => ({
          count: window.jC,
          distinct: new Set(window.__pieces).size,
          // A corner of each piece canvas: outside the piece's outline, away from the labels.
          corners: window.__pieces.map((canvas) => Array.from(canvas.getContext('2d').getImageData(1, 1, 1, 1).data)),
        }));
        assert.equal(result.count, 12);
        assert.equal(result.distinct, 12);
        result.corners.forEach((pixel, index) => {
          const row = Math.floor(index / 4);
          const column = index % 4;
          const what = `piece ${row + 1},${column + 1}`;
          if (!rows.includes(row)) {
            assert.deepEqual(pixel, [0, 0, 0, 0], `${what} is not marked`);
          } else {
            const base = backgrounds[column];
            assertColour(pixel, row % 2 === 0 ? lightened(base) : base, what);
          }
        });
        assert.ok(seen.console.includes(line), seen.console.join('\n'));
        assert.equal(seen.dialogs.length, 1);
      });
    });
  }
});

describe('reading the grid size', () => {
  const lines = [
    { info: 'by Ann (27 × 22)', grid: [27, 22] },
    { info: 'by Ann (27 x 22)', grid: [27, 22] },
    { info: '(27×22)', grid: [27, 22] },
    { info: '(27x22)', grid: [27, 22] },
    { info: 'by Ann (3 × 2), was (5 × 4)', grid: [3, 2] },
    { info: 'by Ann (0 × 5)', grid: [0, 5] },
    { info: 'by Ann (27 X 22)', grid: null },
    { info: 'by Ann ( 27 × 22)', grid: null },
    { info: 'by Ann (27 × 22 )', grid: null },
    { info: 'by Ann 27 × 22', grid: null },
    { info: 'by Ann (27 * 22)', grid: null },
    { info: '', grid: null },
  ];
  for (const { info, grid } of lines) {
    test(`${JSON.stringify(info)} ${grid ? `gives ${grid[0]} columns and ${grid[1]} rows` : 'is not a grid size'}`, async () => {
      await withPage(gridUrl(info), {}, async (page, seen) => {
        const report = `info-creator=[${info}]`;
        if (grid) {
          const state = await page.evaluate(() => ({ posted: window.__posted, grid: [window.jCols, window.jRows] }));
          assert.deepEqual(state, { posted: [report, `Jigidi: cols=${grid[0]} rows=${grid[1]}`], grid });
          assert.equal(seen.dialogs.length, 1);
          return;
        }
        // Still waiting: the line is reported again at every attempt, nothing is asked.
        await page.waitForFunction(() => window.__posted.length >= 3);
        const state = await page.evaluate(() => {
          const ctx = kit.context();
          ctx.putImageData(kit.image(), 0, 0);
          return { posted: [...new Set(window.__posted)], grid: [window.jCols, window.jRows], count: window.jC, canvas: kit.census(ctx) };
        });
        assert.deepEqual(state, { posted: [report], grid: [0, 0], count: 0, canvas: { empty: 10000, green: 0, total: 10000 } });
        assert.deepEqual(seen.dialogs, []);
      });
    });
  }

  test('a grid of 0 columns completes initialization but never marks nor counts', async () => {
    await withPage(gridUrl('(0 × 5)'), {}, async (page) => {
      const state = await page.evaluate(() => {
        const ctx = kit.context();
        ctx.putImageData(kit.image(), 0, 0);
        ctx.putImageData(kit.image(), 0, 0);
        return { count: window.jC, canvas: kit.census(ctx), font: ctx.font };
      });
      assert.deepEqual(state, { count: 0, canvas: { empty: 10000, green: 0, total: 10000 }, font: '10px sans-serif' });
    });
  });
});

describe('marking a call', () => {
  // Three columns, rows 0 to 5 marked. Each call goes to a fresh 100 × 100 canvas under a shift of
  // (50, 50), so the bands, 35 px up and left of the origin, start at 15 on the canvas.
  const pieces = [
    { n: 2, background: lightened(COLOURS.brown), row: [COLOURS.white, 5], column: [COLOURS.purple, 20] },
    { n: 3, background: COLOURS.red, row: [COLOURS.black, 10], column: [COLOURS.white, 5] },
    { n: 11, background: COLOURS.brown, row: [COLOURS.darkgray, 5], column: [COLOURS.purple, 20] },
    { n: 13, background: lightened(COLOURS.blue), row: [COLOURS.navy009, 10], column: [COLOURS.black, 10] },
  ];
  test('paints the background by column, lightens even rows and draws the row and column bands', async () => {
    await withPage(gridUrl('by Ann (3 × 2)'), { answer: '5' }, async (page) => {
      for (const { n, background, row: [rowColour, rowWidth], column: [columnColour, columnWidth] } of pieces) {
        const points = [
          [5, 5, background], [95, 5, background],
          [95, 14, background], [95, 15, rowColour], [95, 14 + rowWidth, rowColour], [95, 15 + rowWidth, background],
          [14, 5, background], [15, 5, columnColour], [14 + columnWidth, 5, columnColour], [15 + columnWidth, 5, background],
          [15, 15, columnColour], // the column band is drawn over the row band
        ];
        const result = await page.evaluate(({ n, points }) => {
          window.jC = n;
          const ctx = kit.context(100, 100, [1, 0, 0, 1, 50, 50]);
          const returned = ctx.putImageData(kit.image(), 0, 0);
          return {
            returned,
            count: window.jC,
            pixels: points.map(([x, y]) => kit.pixel(ctx, x, y)),
            green: kit.census(ctx).green,
            transform: kit.transform(ctx),
            state: [ctx.font, ctx.fillStyle, ctx.strokeStyle, ctx.lineWidth],
          };
        }, { n, points: points.map(([x, y]) => [x, y]) });
        const { pixels, ...rest } = result;
        points.forEach(([x, y, colour], i) => assertColour(pixels[i], colour, `call ${n} at (${x}, ${y})`));
        assert.deepEqual(rest, {
          returned: undefined, count: n + 1, green: 0,
          transform: [1, 0, 0, 1, 50, 50],
          state: ['bold 25px "Arial Narrow"', '#ffffff', '#000000', 3],
        });
      }
    });
  });

  test('writes the position three times, stroked then filled, centred on the image data', async () => {
    await withPage(gridUrl('by Ann (27 × 22)'), { answer: '1' }, async (page) => {
      // 27 columns, limit 1: count 0 is 1,1 and count 27 is 2,1; count 6 is lifted by 3 px.
      for (const { n, label, lift } of [{ n: 0, label: '1,1', lift: 0 }, { n: 27, label: '2,1', lift: 0 }, { n: 6, label: '1,7', lift: 3 }]) {
        const { calls, width } = await page.evaluate((n) => {
          window.jC = n;
          const ctx = kit.context(200, 200);
          const calls = [];
          for (const name of ['strokeText', 'fillText']) {
            const original = ctx[name].bind(ctx);
            ctx[name] = (...args) => { calls.push([name, ...args]); return original(...args); };
          }
          ctx.putImageData(kit.image(120, 80), 0, 0);
          return { calls, width: ctx.measureText(`${Math.floor(n / 27) + 1},${(n % 27) + 1}`).width };
        }, n);
        const x0 = (120 - width) / 2;
        const y0 = 40 - lift;
        const expected = [0, 1, 2].flatMap((i) => [
          ['strokeText', label, x0 + (i * 25) / 3, y0 + i * 25],
          ['fillText', label, x0 + (i * 25) / 3, y0 + i * 25],
        ]);
        assert.equal(calls.length, 6);
        calls.forEach((call, i) => {
          assert.deepEqual(call.slice(0, 2), expected[i].slice(0, 2));
          assert.ok(Math.abs(call[2] - expected[i][2]) < 1e-9 && Math.abs(call[3] - expected[i][3]) < 1e-9,
            `${label}: ${call} against ${expected[i]}`);
        });
      }
    });
  });

  test('with 27 columns and the limit 1, the lightening follows the row and row 2 gets nothing', async () => {
    await withPage(gridUrl('by Ann (27 × 22)'), { answer: '1' }, async (page) => {
      const result = await page.evaluate(() => [0, 27, 54].map((n) => {
        window.jC = n;
        const ctx = kit.context();
        ctx.putImageData(kit.image(), 0, 0);
        return { corner: kit.pixel(ctx, 95, 95), canvas: kit.census(ctx), count: window.jC, font: ctx.font };
      }));
      assertColour(result[0].corner, lightened(COLOURS.red), 'count 0');
      assertColour(result[1].corner, COLOURS.red, 'count 27');
      assert.equal(result[0].canvas.green + result[1].canvas.green, 0);
      // Beyond the limit: nothing at all, yet counted, and the text settings are still made.
      assert.deepEqual(result[2], {
        corner: [0, 0, 0, 0], canvas: { empty: 10000, green: 0, total: 10000 }, count: 55, font: 'bold 25px "Arial Narrow"',
      });
    });
  });

  test('changes the page makes to the colours and widths apply from the next call', async () => {
    await withPage(gridUrl('by Ann (3 × 2)'), { answer: '1' }, async (page) => {
      const pixels = await page.evaluate(() => {
        window.jColors = ['rgb(0, 128, 0)'];
        window.lColors = ['rgb(10, 20, 30)'];
        window.lWidths = [7];
        window.jC = 3; // row 1, column 0
        const ctx = kit.context(100, 100, [1, 0, 0, 1, 50, 50]);
        ctx.putImageData(kit.image(), 0, 0);
        return [[5, 5], [95, 21], [95, 22], [21, 5], [22, 5]].map(([x, y]) => kit.pixel(ctx, x, y));
      });
      const [background, rowBand, belowRow, columnBand, rightOfColumn] = pixels;
      assertColour(background, [0, 128, 0], 'background');
      assertColour(rowBand, [10, 20, 30], 'row band, 7 px');
      assertColour(belowRow, [0, 128, 0], 'below the row band');
      assertColour(columnBand, [10, 20, 30], 'column band, 7 px');
      assertColour(rightOfColumn, [0, 128, 0], 'right of the column band');
    });
  });

  test('an error while marking reaches the caller and leaves the transform restored', async () => {
    await withPage(gridUrl('by Ann (3 × 2)'), { answer: '1' }, async (page) => {
      const result = await page.evaluate(() => {
        const ctx = kit.context(100, 100, [2, 0, 0, 2, 10, 10]);
        ctx.fillRect = () => { throw new Error('broken'); };
        let message = null;
        try {
          ctx.putImageData(kit.image(), 0, 0);
        } catch (error) {
          message = error.message;
        }
        return { message, transform: kit.transform(ctx), count: window.jC };
      });
      assert.deepEqual(result, { message: 'broken', transform: [2, 0, 0, 2, 10, 10], count: 0 });
    });
  });
});

describe('calls made before the grid is known', () => {
  test('are held, then marked in the order made with their own transforms once the line shows a size', async () => {
    await withPage(gridUrl(), { answer: '1' }, async (page, seen) => {
      const waiting = await page.evaluate(() => {
        // A: called under a shift of (50, 50), then moved back to the origin before the size is known.
        window.a = kit.context();
        window.a.setTransform(1, 0, 0, 1, 50, 50);
        window.a.putImageData(kit.image(), 0, 0);
        window.a.setTransform(1, 0, 0, 1, 0, 0);
        window.b = kit.context();
        window.b.putImageData(kit.image(), 0, 0);
        return { a: kit.census(window.a), b: kit.census(window.b), count: window.jC, posted: window.__posted };
      });
      const blank = { empty: 10000, green: 0, total: 10000 };
      assert.deepEqual(waiting, { a: blank, b: blank, count: 0, posted: [] });
      assert.deepEqual(seen.dialogs, []);

      // The count starts afresh with the first held call, whatever the page set meanwhile.
      await page.evaluate(() => {
        window.jC = 7;
        const line = document.createElement('span');
        line.id = 'info-creator';
        line.textContent = 'by Ann (3 × 2)';
        document.body.append(line);
      });
      // Posting the size, asking and replaying the held calls happen in one task of the page.
      await page.waitForFunction(() => window.__posted.length === 2);
      const result = await page.evaluate(() => ({
        count: window.jC,
        a: { corner: kit.pixel(window.a, 95, 5), band: kit.pixel(window.a, 17, 5), left: kit.pixel(window.a, 14, 5), transform: kit.transform(window.a) },
        b: { corner: kit.pixel(window.b, 95, 95), green: kit.census(window.b).green },
        posted: window.__posted,
      }));
      // A is the first piece (1,1) with its column band where its own transform put it.
      assertColour(result.a.corner, lightened(COLOURS.red), 'first queued call');
      assertColour(result.a.band, COLOURS.white, 'its column band');
      assertColour(result.a.left, lightened(COLOURS.red), 'left of its column band');
      assert.equal(result.count, 2);
      assert.deepEqual(result.a.transform, [1, 0, 0, 1, 0, 0]);
      assertColour(result.b.corner, lightened(COLOURS.blue), 'second queued call');
      assert.equal(result.b.green, 0);
      assert.deepEqual(result.posted, ['info-creator=[by Ann (3 × 2)]', 'Jigidi: cols=3 rows=2']);
      assert.equal(seen.dialogs.length, 1);
    });
  });

  test('one call failing in the replay does not keep the later ones from being marked', async () => {
    await withPage(gridUrl(), { answer: '1' }, async (page, seen) => {
      await page.evaluate(() => {
        window.a = kit.context();
        window.a.putImageData(kit.image(), 0, 0);
        window.broken = kit.context();
        window.broken.fillRect = () => { throw new Error('broken context'); };
        window.broken.setTransform(1, 0, 0, 1, 5, 5);
        window.broken.putImageData(kit.image(), 0, 0);
        window.broken.setTransform(1, 0, 0, 1, 0, 0);
        window.c = kit.context();
        window.c.putImageData(kit.image(), 0, 0);
        const line = document.createElement('span');
        line.id = 'info-creator';
        line.textContent = '(3 × 2)';
        document.body.append(line);
      });
      await page.waitForFunction(() => window.__posted.length === 2);
      const result = await page.evaluate(() => ({
        count: window.jC,
        a: kit.pixel(window.a, 95, 95), c: kit.pixel(window.c, 95, 95), broken: kit.transform(window.broken),
      }));
      assertColour(result.a, lightened(COLOURS.red), 'the call before the failing one');
      assertColour(result.c, lightened(COLOURS.blue), 'the call after it, as the next piece');
      assert.equal(result.count, 2);
      assert.deepEqual(result.broken, [1, 0, 0, 1, 0, 0]);
      assert.ok(seen.errors.includes('broken context'), seen.errors.join('\n'));
    });
  });
  test('past the bound the oldest are dropped, and every later call keeps its number', async () => {
    const limit = Number(/const PENDING_LIMIT = (\d+);/.exec(helper)[1]);
    // Seven columns; the answer marks every row the calls reach.
    await withPage(gridUrl(), { answer: String(limit) }, async (page) => {
      const waiting = await page.evaluate((limit) => {
        const image = kit.image();
        window.dropped = [kit.context(), kit.context()]; // calls 0 and 1
        for (const ctx of window.dropped) ctx.putImageData(image, 0, 0);
        window.oldestKept = kit.context(); // call 2
        window.oldestKept.putImageData(image, 0, 0);
        const shared = kit.context();
        for (let n = 3; n <= limit; n++) shared.putImageData(image, 0, 0);
        window.last = kit.context(); // call limit + 1
        window.last.setTransform(1, 0, 0, 1, 50, 50);
        window.last.putImageData(image, 0, 0);
        window.last.setTransform(1, 0, 0, 1, 0, 0);
        const line = document.createElement('span');
        line.id = 'info-creator';
        line.textContent = '(7 × 2000)';
        document.body.append(line);
        return window.jC;
      }, limit);
      assert.equal(waiting, 0);
      await page.waitForFunction(() => window.__posted.length === 2);
      const result = await page.evaluate(() => ({
        count: window.jC,
        dropped: window.dropped.map((ctx) => kit.census(ctx)),
        oldestKept: kit.pixel(window.oldestKept, 95, 95),
        last: { corner: kit.pixel(window.last, 95, 5), band: kit.pixel(window.last, 17, 5), left: kit.pixel(window.last, 14, 5) },
      }));
      const blank = { empty: 10000, green: 0, total: 10000 };
      assert.equal(result.count, limit + 2, 'the dropped calls are counted');
      assert.deepEqual(result.dropped, [blank, blank], 'the dropped calls are not drawn');
      assertColour(result.oldestKept, lightened(COLOURS.brown), 'the oldest kept call, number 2 in row 0');
      // The last call is number limit + 1, drawn with the transform it was made under.
      const n = limit + 1;
      const [column, row] = [n % 7, Math.floor(n / 7)];
      const named = ['red', 'blue', 'brown', 'orange', 'gray', 'pink', 'lightblue', 'lightgreen', 'lightgray'][column];
      const rgb = { red: [255, 0, 0], blue: [0, 0, 255], brown: [165, 42, 42], orange: [255, 165, 0], gray: [128, 128, 128],
        pink: [255, 192, 203], lightblue: [173, 216, 230] }[named];
      assertColour(result.last.corner, row % 2 === 0 ? lightened(rgb) : rgb, `call ${n}, column ${column}, row ${row}`);
      const band = [COLOURS.white, COLOURS.black, COLOURS.purple, COLOURS.darkgray, COLOURS.navy009][column % 5];
      assertColour(result.last.band, band, `its column band under its own transform`);
      assertColour(result.last.left, row % 2 === 0 ? lightened(rgb) : rgb, 'left of its column band');
    });
  });
});

describe('installation', () => {
  test('a second copy in the same window does nothing', async () => {
    const remember = 'window.__firstPut = CanvasRenderingContext2D.prototype.putImageData;';
    await withPage(gridUrl('(3 × 2)'), { scripts: [helper, remember, helper] }, async (page, seen) => {
      const first = await page.evaluate(() => {
        const ctx = kit.context();
        ctx.putImageData(kit.image(), 0, 0);
        window.jColors = ['rgb(0, 128, 0)'];
        return {
          same: CanvasRenderingContext2D.prototype.putImageData === window.__firstPut,
          posted: window.__posted,
          count: window.jC,
        };
      });
      assert.deepEqual(first, { same: true, posted: ['info-creator=[(3 × 2)]', 'Jigidi: cols=3 rows=2'], count: 1 });
      assert.equal(seen.dialogs.length, 1);

      // Run once more in the initialized page: the page's state stays as it is.
      await page.evaluate(helper);
      const again = await page.evaluate(() => {
        const ctx = kit.context();
        ctx.putImageData(kit.image(), 0, 0);
        return {
          same: CanvasRenderingContext2D.prototype.putImageData === window.__firstPut,
          colours: window.jColors, count: window.jC, background: kit.pixel(ctx, 95, 95),
        };
      });
      const { background, ...rest } = again;
      assert.deepEqual(rest, { same: true, colours: ['rgb(0, 128, 0)'], count: 2 });
      assertColour(background, lightened([0, 128, 0]), 'second piece');
      assert.equal(seen.dialogs.length, 1);
    });
  });

  test('goes on without the host\'s message channel', async () => {
    await withPage(gridUrl('(3 × 2)'), { channel: false }, async (page, seen) => {
      const result = await page.evaluate(() => {
        const ctx = kit.context();
        ctx.putImageData(kit.image(), 0, 0);
        return { grid: [window.jCols, window.jRows], count: window.jC, corner: kit.pixel(ctx, 95, 95) };
      });
      const { corner, ...rest } = result;
      assert.deepEqual(rest, { grid: [3, 2], count: 1 });
      assertColour(corner, lightened(COLOURS.red), 'first piece');
      assert.equal(seen.dialogs.length, 1);
      assert.deepEqual(seen.errors, []);
    });
  });

  // Each build knows one site, its own setting, and nothing else: the local build not the real
  // site, the real site's build not localhost, the source file as written no site at all. Host
  // names other than the real servers' are answered by the test itself, with the same page.
  const builds = [
    {
      domain: 'localhost',
      hosts: [
        { host: 'localhost', served: true, installs: true },
        { host: 'puzzles.localhost', installs: true },
        { host: '127.0.0.1', served: true, installs: false },
        { host: 'xlocalhost', installs: false },
        { host: 'localhost.example.net', installs: false },
        { host: 'jigidi.com', installs: false },
      ],
    },
    {
      domain: 'jigidi.com',
      hosts: [
        { host: 'jigidi.com', installs: true },
        { host: 'www.jigidi.com', installs: true },
        { host: 'localhost', served: true, installs: false },
        { host: 'notjigidi.com', installs: false },
        { host: 'jigidi.com.example.net', installs: false },
        { host: 'jigidi.co', installs: false },
      ],
    },
    { domain: null, hosts: [{ host: 'localhost', served: true, installs: false }] },
  ];
  for (const { domain, hosts } of builds) {
    describe(domain ? `built for ${domain}` : 'the source file as written', () => {
      let script;
      before(async () => {
        script = domain ? await builtScript(HELPER, { domain }) : await readFile(helperFile, 'utf8');
      });
      for (const { host, served, installs } of hosts) {
        test(`${installs ? 'marks' : 'leaves alone'} a page of ${host}`, async () => {
          const address = served ? `${host}:${pages.port}` : host;
          const route = served ? undefined : `http://${host}/**`;
          await withPage(gridUrl('(3 × 2)', address), { route, scripts: [script] }, async (page, seen) => {
            const result = await page.evaluate(() => {
              const ctx = kit.context();
              ctx.putImageData(kit.image(), 0, 0);
              return {
                installed: window.__QuorvexJigidiHelperInstalled,
                globals: typeof window.jColors,
                native: String(CanvasRenderingContext2D.prototype.putImageData).includes('[native code]'),
                posted: window.__posted,
                green: kit.census(ctx).green,
              };
            });
            if (installs) {
              assert.deepEqual(result, {
                installed: true, globals: 'object', native: false,
                posted: ['info-creator=[(3 × 2)]', 'Jigidi: cols=3 rows=2'], green: 0,
              });
              assert.equal(seen.dialogs.length, 1);
            } else {
              assert.deepEqual(result, { installed: undefined, globals: 'undefined', native: true, posted: [], green: 400 });
              assert.deepEqual(seen.dialogs, []);
            }
          });
        });
      }
    });
  }

  test('a build for a domain that is not a lower-case host name fails', async () => {
    for (const domain of ["x.com'; alert(1); '", 'Jigidi.com', '']) {
      await assert.rejects(builtScript(HELPER, { domain }), `${JSON.stringify(domain)} accepted`);
    }
  });
});
