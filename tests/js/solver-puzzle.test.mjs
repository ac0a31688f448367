// The solver's capture, pickup, drag and account reading against the local puzzle site: a real
// game that cuts jigsaw pieces, redraws them as they move and joins neighbours dropped in place.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { openPage } from './solver-harness.mjs';

const UNREADABLE = 'The browser could not read the pieces. The image must allow cross-origin access (CORS).';

const suite = solverSuite();

// Opens the puzzle with the guest bundle and waits until every piece has been drawn.
async function withPuzzle(query, body) {
  const page = await openPage(suite.browser, `${suite.site.origin}/puzzle/?${query}`);
  try {
    await page.waitForFunction(() => {
      const size = Number(document.querySelector('.puzzle-size').textContent);
      return size > 0 && window.__solverProbe.pieces().length === size;
    });
    return await body(page);
  } finally {
    await page.close();
  }
}

describe('capture on the puzzle site', () => {
  const configurations = [
    'size=3x2&pipeline=image',
    'size=3x2&pipeline=buffer&zoom=1.5&css=720x450',
    'size=4x3&pipeline=mixed&zoom=0.8&canvas=800x500',
  ];
  for (const query of configurations) {
    test(`every piece is captured and its matrix places the picture (${query})`, async () => {
      await withPuzzle(query, async (page) => {
        const result = await page.evaluate(() => {
          const P = window.__solverProbe;
          const list = P.pieces();
          const thumb = document.querySelector('.puzzle-thumb');
          const canvas = document.getElementById('game-canvas');
          return {
            count: list.length,
            picture: list.every((r) => r.p.image === thumb && r.p.width === thumb.naturalWidth),
            canvas: list.every((r) => r.canvas === canvas) && P.activeCanvas === canvas,
            // The picture's scale on the canvas is the game's zoom, the same for every piece.
            scales: [...new Set(list.map((r) => `${r.m[0].toFixed(6)} ${r.m[3].toFixed(6)}`))],
            seqs: new Set(list.map((r) => r.seq)).size,
            failure: P.failure,
          };
        });
        const size = /size=(\d+)x(\d+)/.exec(query);
        const zoom = Number(/zoom=([\d.]+)/.exec(query)?.[1] ?? 1);
        assert.deepEqual(result, {
          count: size[1] * size[2], picture: true, canvas: true,
          scales: [`${zoom.toFixed(6)} ${zoom.toFixed(6)}`], seqs: size[1] * size[2], failure: null,
        });
      });
    });
  }

  test('the whole-picture preview and the loading picture make no records', async () => {
    const page = await openPage(suite.browser, `${suite.site.origin}/puzzle/?size=3x2&pipeline=buffer&loading=1500`);
    try {
      await page.waitForFunction(() => document.querySelector('.puzzle-thumb')?.complete);
      await page.waitForTimeout(200); // a frame or two of the faded loading picture
      const loading = await page.evaluate(() => ({
        records: window.__solverProbe.records.size, account: window.__solverProbe.readAccount(),
      }));
      assert.deepEqual(loading, { records: 0, account: 'unknown' });
      await page.waitForFunction(() => window.__solverProbe.pieces().length === 6);
      const result = await page.evaluate(async () => {
        const P = window.__solverProbe;
        const before = P.records.size;
        const button = document.getElementById('game-preview');
        button.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, cancelable: true, button: 0, buttons: 1 }));
        await new Promise((resolve) => setTimeout(resolve, 150));
        const held = { records: P.records.size, pieces: P.pieces().length };
        window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0 }));
        return { before, held, account: P.readAccount() };
      });
      assert.deepEqual(result, { before: 6, held: { records: 6, pieces: 6 }, account: 'guest' });
    } finally {
      await page.close();
    }
  });
});

describe('pickup and drag on the puzzle site', () => {
  // Pressing where pickup points makes the game take exactly that piece: it is drawn on top next.
  const heaps = ['size=4x3&layout=heap&seed=3', 'size=5x4&layout=heap&seed=8&zoom=1.3&css=700x420&notice=1'];
  for (const query of heaps) {
    test(`in a heap, the game grabs the very piece that pickup chose (${query})`, async () => {
      await withPuzzle(query, async (page) => {
        const result = await page.evaluate(async () => {
          const P = window.__solverProbe;
          const checked = [];
          for (const source of P.pieces().map((r) => r.source)) {
            const list = P.pieces();
            const r = list.find((o) => o.source === source);
            const p = P.pickup(r, list);
            if (!p) continue;
            const client = P.toClient(p);
            // The page's own elements (the tip box) must not be over it; the solver's panel may.
            const visible = document.elementsFromPoint(client.x, client.y)
              .find((e) => e.id !== 'jigidi-solver-panel') === P.activeCanvas;
            await P.drag(p, p);
            const top = P.pieces().reduce((a, b) => (b.seq > a.seq ? b : a));
            checked.push({ grabbed: top.source === source, visible });
          }
          return checked;
        });
        assert.ok(result.length >= 3, `only ${result.length} pieces could be picked up`);
        assert.deepEqual(result.filter((c) => !c.grabbed || !c.visible), []);
      });
    });
  }

  const puzzles = ['size=3x2&pipeline=image&seed=2', 'size=4x2&pipeline=buffer&zoom=1.5&css=720x450&seed=5'];
  for (const query of puzzles) {
    test(`dragging every piece by the offset its record gives assembles the puzzle (${query})`, async () => {
      await withPuzzle(query, async (page) => {
        const result = await page.evaluate(async () => {
          const P = window.__solverProbe;
          const C = P.C;
          const canvas = P.activeCanvas;
          const first = P.pieces()[0];
          const target = C.targetMatrix(first.m, first.p, canvas.width, canvas.height, 0);
          const body = document.getElementById('body');
          let drags = 0;
          while (!body.classList.contains('game-complete') && drags < 30) {
            const list = P.pieces();
            const pending = list.filter((r) => !C.aligned(r.m, target)).sort((a, b) => b.seq - a.seq);
            const r = pending.find((o) => P.pickup(o, list));
            if (!r) break;
            const from = P.pickup(r, list);
            await P.drag(from, { x: from.x + target[4] - r.m[4], y: from.y + target[5] - r.m[5] });
            drags += 1;
          }
          return {
            complete: body.classList.contains('game-complete'),
            drags,
            aligned: P.pieces().every((r) => C.aligned(r.m, target)),
          };
        });
        const [, cols, rows] = /size=(\d+)x(\d+)/.exec(query).map(Number);
        assert.deepEqual([result.complete, result.aligned], [true, true]);
        assert.ok(result.drags <= cols * rows, `${result.drags} drags`);
      });
    });
  }

  test('a picture from a host without CORS is captured but cannot be read', async () => {
    await withPuzzle('size=3x2&cdn=1', async (page) => {
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const list = P.pieces();
        try {
          P.pickup(list[0], list);
          return { count: list.length, message: null };
        } catch (error) {
          return { count: list.length, message: error.message, code: error.code };
        }
      });
      assert.deepEqual(result, { count: 6, message: UNREADABLE, code: undefined });
    });
  });

  const accounts = [
    { query: 'size=2x2', state: 'guest' },
    { query: 'size=2x2&account=member', state: 'member' },
    { query: 'size=2x2&paused=60000', state: 'guest' },
  ];
  for (const { query, state } of accounts) {
    test(`the account reads ${state} (${query})`, async () => {
      const page = await openPage(suite.browser, `${suite.site.origin}/puzzle/?${query}`);
      try {
        await page.waitForFunction(() => !document.getElementById('body').classList.contains('game-loading'));
        assert.equal(await page.evaluate(() => window.__solverProbe.readAccount()), state);
      } finally {
        await page.close();
      }
    });
  }
});
