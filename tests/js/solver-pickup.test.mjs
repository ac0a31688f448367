// Where the solver grabs a piece and how it drags it: alpha masks, the candidate grid and its
// tests, the hit test beneath the solver's panel, and the synthetic mouse events of a drag.
// Real Chromium; the game canvas of game.html sits at client (20, 30).
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { openPage } from './solver-harness.mjs';

const UNREADABLE = 'The browser could not read the pieces. The image must allow cross-origin access (CORS).';
const MEMBER_BLOCKED = 'Solving is only available when signed out. Sign out of Jigidi and reload the puzzle.';
const UNKNOWN_BLOCKED = 'Signed-out status has not been confirmed. Wait for the game to load and connect.';

const suite = solverSuite();

async function withPage(body, options = {}) {
  const page = await openPage(suite.browser, suite.gameUrl, options);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

// Page side: the picture and a helper that draws a cut piece and returns its record.
const PREPARE = `
  window.picture = await kit.picture(240, 240);
  window.place = (sx, sy, w, h, x, y, alpha) => {
    const piece = kit.cut(picture, sx, sy, w, h);
    if (alpha !== undefined) kit.fill(piece, alpha);
    kit.show(piece, x, y);
    return window.__solverProbe.records.get(piece);
  };
`;
const prepare = (page) => page.evaluate(`(async () => { ${PREPARE} })()`);

describe('alpha', () => {
  test('reads the floor of the position and 0 outside the canvas', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const piece = kit.cut(picture, 0, 0, 30, 20);
        // Alpha 100 + column, so each read names its column.
        const context = kit.context(piece);
        const data = context.createImageData(30, 20);
        for (let i = 0; i < data.data.length; i += 4) data.data[i + 3] = 100 + ((i / 4) % 30);
        context.putImageData(data, 0, 0);
        kit.show(piece, 0, 0);
        const r = window.__solverProbe.records.get(piece);
        const at = (x, y) => window.__solverProbe.alpha(r, x, y);
        return [at(-0.5, 3), at(0, 0), at(0.99, 5), at(29.9, 0), at(30, 0), at(3, 19.5), at(3, 20),
          at(3, -0.01), at(NaN, 2)];
      });
      assert.deepEqual(result, [0, 100, 100, 129, 0, 103, 0, 0, 0]);
    });
  });

  test('reads each piece once through its own canvas, until the picture is drawn onto it again', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const reads = [];
        const getImageData = CanvasRenderingContext2D.prototype.getImageData;
        CanvasRenderingContext2D.prototype.getImageData = function (...args) {
          reads.push(this.canvas === P.readback ? 'readback' : 'other');
          return getImageData.apply(this, args);
        };
        const r = place(0, 0, 40, 40, 10, 10);
        const values = [P.alpha(r, 5, 5)];
        kit.fill(r.source, 90); // the game repaints without the picture: the mask stays
        values.push(P.alpha(r, 5, 5), P.alpha(r, 6, 6));
        kit.context(r.source).drawImage(picture, 0, 0, 40, 40, 0, 0, 40, 40); // picture again
        kit.fill(r.source, 60);
        values.push(P.alpha(r, 5, 5));
        CanvasRenderingContext2D.prototype.getImageData = getImageData;
        return {
          values, reads, sequence: P.sequence, readbackIsRoot: P.rootOf(P.readback) !== null,
          frequent: P.readbackContext.getContextAttributes().willReadFrequently,
          attached: P.readback.isConnected,
        };
      });
      assert.deepEqual(result, {
        values: [255, 255, 255, 60],
        reads: ['readback', 'readback'],
        sequence: 1,
        readbackIsRoot: false,
        frequent: true,
        attached: false,
      });
    });
  });

  test('a piece cut from a picture of another origin is unreadable, and stays so', async () => {
    await withPage(async (page) => {
      const result = await page.evaluate(async (source) => {
        const image = new Image();
        image.src = source;
        await image.decode();
        const piece = kit.cut(image, 0, 0, 50, 50);
        kit.show(piece, 20, 20);
        const P = window.__solverProbe;
        const r = P.records.get(piece);
        const errors = [];
        for (let i = 0; i < 2; i += 1) {
          try {
            P.pickup(r, P.pieces());
            errors.push(null);
          } catch (error) {
            errors.push({ message: error.message, code: error.code, text: P.errorText(error) });
          }
        }
        return { recorded: r !== undefined, errors };
      }, `${suite.foreign.origin}/picture.svg`);
      const error = { message: UNREADABLE, code: undefined, text: UNREADABLE };
      assert.deepEqual(result, { recorded: true, errors: [error, error] });
    });
  });

  test('a piece canvas emptied after it was drawn reads as transparent', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const below = place(0, 0, 40, 40, 100, 100);
        const above = place(40, 0, 40, 40, 100, 100);
        above.source.width = 0;
        return { alpha: P.alpha(above, 5, 5), point: P.pickup(below, P.pieces()) };
      });
      assert.deepEqual(result, { alpha: 0, point: { x: 119, y: 119 } });
    });
  });
});

describe('pickup', () => {
  // With a transparent page element over the whole canvas every solid candidate reaches the hit
  // test, so the hit tests show the candidates in the order they are tried.
  const grids = [
    { w: 100, h: 100, rows: 20, columns: 20, first: [[49, 49], [54, 49], [49, 54], [54, 54], [49, 44]] },
    { w: 71, h: 10, rows: 2, columns: 23, first: [[34, 4], [37, 4], [34, 7], [37, 7], [31, 4]] },
    { w: 5, h: 5, rows: 1, columns: 1, first: [[4, 4]] },
    { w: 4, h: 100, rows: 0, columns: 0, first: [] },
  ];
  for (const { w, h, rows, columns, first } of grids) {
    test(`a ${w}×${h} piece has ${rows}×${columns} candidates, tried from the centre out`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate(([w, h]) => {
          const P = window.__solverProbe;
          const r = place(0, 0, w, h, 50, 50);
          const cover = document.createElement('div');
          cover.style.cssText = 'position:fixed;left:0;top:0;width:100vw;height:100vh';
          document.body.appendChild(cover);
          const tried = [];
          const elementFromPoint = document.elementFromPoint;
          document.elementFromPoint = function (x, y) {
            tried.push([x - 20 - 50, y - 30 - 50]);
            return elementFromPoint.call(this, x, y);
          };
          const point = P.pickup(r, P.pieces());
          return {
            point, first: tried.slice(0, 5), count: tried.length,
            columns: new Set(tried.map(([x]) => x)).size, rows: new Set(tried.map(([, y]) => y)).size,
          };
        }, [w, h]);
        assert.deepEqual(result, { point: null, first, count: rows * columns, columns, rows });
      });
    });
  }

  const solids = [
    { alpha: 255, found: true },
    { alpha: 245, found: true },
    { alpha: 244, found: false },
    { alpha: 0, found: false },
  ];
  for (const { alpha, found } of solids) {
    test(`a piece of alpha ${alpha} is ${found ? '' : 'not '}solid enough to grab`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const point = await page.evaluate((alpha) => {
          const r = place(0, 0, 60, 60, 100, 100, alpha);
          return window.__solverProbe.pickup(r, window.__solverProbe.pieces());
        }, alpha);
        assert.deepEqual(point, found ? { x: 131, y: 131 } : null);
      });
    });
  }

  const blockers = [
    { name: 'a later piece of alpha 40 does not block', alpha: 40, later: true, point: { x: 131, y: 131 } },
    { name: 'a later piece of alpha 41 blocks', alpha: 41, later: true, point: null },
    { name: 'an earlier solid piece does not block', alpha: 255, later: false, point: { x: 131, y: 131 } },
    { name: 'a later solid piece over the centre moves the grab point to what shows', alpha: 255, later: true, offset: 20, point: { x: 119, y: 131 } },
  ];
  for (const { name, alpha, later, offset = 0, point } of blockers) {
    test(name, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate(([alpha, later, offset]) => {
          const P = window.__solverProbe;
          const first = place(60, 0, 60, 60, 100 + offset, 100, alpha);
          const piece = place(0, 0, 60, 60, 100, 100);
          if (later) kit.show(first.source, 100 + offset, 100); // drawn again: now on top
          return P.pickup(P.records.get(piece.source), P.pieces());
        }, [alpha, later, offset]);
        assert.deepEqual(result, point);
      });
    });
  }

  test('a grab point is tested where the press lands, on whole client pixels', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const piece = kit.cut(picture, 0, 0, 60, 60);
        kit.show(piece, 100.4, 100);
        // A later piece ending at canvas x 131.2: it misses the exact centre candidate at 131.4,
        // but a press there arrives at client x 151, canvas x 131, on this piece.
        place(60, 0, 60, 60, 71.2, 100);
        const point = P.pickup(P.records.get(piece), P.pieces());
        const pressed = kit.listen(kit.game(), ['mousedown']);
        P.mouse('mousedown', point, 1);
        return { point, pressed: [pressed[0].x, pressed[0].y] };
      });
      assert.deepEqual(result, { point: { x: 134, y: 131 }, pressed: [154, 161] });
    });
  });

  // Later pieces drawn under other transforms still block wherever they show.
  const transforms = [
    { name: 'scaled', matrix: [2, 0, 0, 2, 120, 95] },
    { name: 'rotated', matrix: [Math.cos(0.5), Math.sin(0.5), -Math.sin(0.5), Math.cos(0.5), 123, 104] },
    { name: 'mirrored', matrix: [-1, 0, 0, 1, 170, 110] },
  ];
  for (const { name, matrix } of transforms) {
    test(`a later ${name} piece over the centre blocks where it shows`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate((matrix) => {
          const P = window.__solverProbe;
          const piece = place(0, 0, 60, 60, 100, 100);
          const context = kit.context(kit.game());
          context.setTransform(...matrix);
          context.drawImage(kit.cut(picture, 60, 60, 40, 40), 0, 0);
          context.setTransform(1, 0, 0, 1, 0, 0);
          const list = P.pieces();
          const blocker = list[1];
          const shows = (p) => {
            const q = P.C.point(P.C.inverse(blocker.draw), p.x, p.y);
            return P.alpha(blocker, q.x, q.y) > 40;
          };
          const point = P.pickup(piece, list);
          return { centre: shows({ x: 131, y: 131 }), found: point !== null, shows: point && shows(point) };
        }, matrix);
        assert.deepEqual(result, { centre: true, found: true, shows: false });
      });
    });
  }

  test('only pieces of the given list block', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const piece = place(0, 0, 60, 60, 100, 100);
        place(60, 0, 60, 60, 100, 100);
        return [P.pickup(piece, [piece]), P.pickup(piece, P.pieces())];
      });
      assert.deepEqual(result, [{ x: 131, y: 131 }, null]);
    });
  });

  test('a later piece whose transform cannot be inverted raises invalidTransform', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const piece = place(0, 0, 60, 60, 100, 100);
        const flat = kit.cut(picture, 60, 0, 60, 60);
        const context = kit.context(kit.game());
        context.setTransform(1, 0, 0, 0, 0, 0);
        context.drawImage(flat, 0, 0);
        context.setTransform(1, 0, 0, 1, 0, 0);
        try {
          P.pickup(piece, P.pieces());
          return null;
        } catch (error) {
          return { code: error.code, text: P.errorText(error) };
        }
      });
      assert.deepEqual(result, { code: 'invalidTransform', text: 'Invalid canvas transform.' });
    });
  });

  // A 5×5 piece has the one candidate (4, 4); the 400×300 canvas accepts 4 ≤ x ≤ 396, 4 ≤ y ≤ 296.
  const borders = [
    { x: 0, y: 0, point: { x: 4, y: 4 } },
    { x: -0.1, y: 0, point: null },
    { x: 0, y: -0.1, point: null },
    { x: 392, y: 292, point: { x: 396, y: 296 } },
    { x: 392.1, y: 292, point: null },
    { x: 392, y: 292.1, point: null },
  ];
  for (const { x, y, point } of borders) {
    test(`a candidate drawn at (${x + 4}, ${y + 4}) is ${point ? 'inside' : 'outside'} the 4-pixel border`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate(([x, y]) => {
          const P = window.__solverProbe;
          return P.pickup(place(0, 0, 5, 5, x, y), P.pieces());
        }, [x, y]);
        assert.deepEqual(result, point);
      });
    });
  }

  test('a page element over the centre sends the grab point to an uncovered part', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        const r = place(0, 0, 100, 100, 100, 100);
        // A site dialog over the piece's centre, canvas (140..170, 140..170).
        const dialog = document.createElement('div');
        dialog.style.cssText = 'position:absolute;left:160px;top:170px;width:30px;height:30px';
        document.body.appendChild(dialog);
        const point = P.pickup(r, P.pieces());
        const client = P.toClient(point);
        return { point, top: document.elementFromPoint(client.x, client.y) === kit.game() };
      });
      // The nearest candidate to the centre (50, 50) outside the dialog.
      assert.deepEqual(result, { point: { x: 149, y: 139 }, top: true });
    });
  });

  // The solver's own panel over the canvas is looked through; its inline visibility is put back.
  const visibilities = [
    { value: '', priority: '' },
    { value: 'visible', priority: '' },
    { value: 'visible', priority: 'important' },
    { value: 'inherit', priority: 'important' },
  ];
  for (const { value, priority } of visibilities) {
    test(`the panel over the point is looked through; inline visibility "${value}" ${priority || 'normal'} is kept`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate(([value, priority]) => {
          const P = window.__solverProbe;
          const r = place(0, 0, 100, 100, 100, 100);
          const panel = document.createElement('div');
          panel.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:300px;z-index:9';
          if (value) panel.style.setProperty('visibility', value, priority);
          panel.attachShadow({ mode: 'open' }).innerHTML = '<section style="height:300px">panel</section>';
          document.documentElement.appendChild(panel);
          P.panel = panel;
          const point = P.pickup(r, P.pieces());
          const style = panel.style;
          return {
            point, value: style.getPropertyValue('visibility'),
            priority: style.getPropertyPriority('visibility'),
          };
        }, [value, priority]);
        assert.deepEqual(result, { point: { x: 149, y: 149 }, value, priority });
      });
    });
  }

  test('the panel\'s visibility is put back when the hit test throws', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        const P = window.__solverProbe;
        place(0, 0, 100, 100, 100, 100);
        const panel = document.createElement('div');
        panel.style.cssText = 'position:fixed;left:0;top:0;width:300px;height:300px;visibility:visible';
        document.documentElement.appendChild(panel);
        P.panel = panel;
        // Injected failure: the look beneath the panel fails.
        const elementFromPoint = document.elementFromPoint;
        let calls = 0;
        document.elementFromPoint = function (x, y) {
          calls += 1;
          if (calls === 2) throw new Error('hit test failed');
          return elementFromPoint.call(this, x, y);
        };
        let message = null;
        try {
          P.canvasAtPoint(150, 150);
        } catch (error) {
          message = error.message;
        }
        return { message, style: panel.getAttribute('style') };
      });
      assert.equal(result.message, 'hit test failed');
      assert.match(result.style, /visibility: visible;/);
      assert.doesNotMatch(result.style, /hidden|important/);
    });
  });
});

describe('pointer synthesis', () => {
  // The canvas is shown at twice its bitmap size, so canvas points and client points differ.
  const ZOOMED = `kit.game().style.width = '800px'; kit.game().style.height = '600px';`;

  test('toClient follows CSS scaling and scrolling', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(`(() => {
        ${ZOOMED}
        place(0, 0, 30, 30, 0, 0);
        const P = window.__solverProbe;
        const points = [P.toClient({ x: 10, y: 5 })];
        document.body.style.height = '3000px';
        window.scrollTo(0, 100);
        points.push(P.toClient({ x: 10, y: 5 }));
        return points;
      })()`);
      assert.deepEqual(result, [{ x: 40, y: 40 }, { x: 40, y: -60 }]);
    });
  });

  test('a full drag: move, press, eight moves along the line, release at the end', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(`(async () => {
        ${ZOOMED}
        place(0, 0, 30, 30, 0, 0);
        const P = window.__solverProbe;
        const seen = kit.listen(kit.game());
        const bubbled = kit.listen(document.body, ['mouseup']);
        await P.drag({ x: 100, y: 100 }, { x: 180, y: 140 });
        return { seen, bubbled: bubbled.length, dragPoint: P.dragPoint, done: performance.now() };
      })()`);
      const client = ([x, y]) => ({ x: 20 + 2 * x, y: 30 + 2 * y });
      const expected = [
        { type: 'mousemove', ...client([100, 100]), buttons: 0 },
        { type: 'mousedown', ...client([100, 100]), buttons: 1 },
        ...[1, 2, 3, 4, 5, 6, 7, 8].map((i) => ({ type: 'mousemove', ...client([100 + 10 * i, 100 + 5 * i]), buttons: 1 })),
        { type: 'mouseup', ...client([180, 140]), buttons: 0 },
      ];
      assert.deepEqual(result.seen.map(({ type, x, y, buttons }) => ({ type, x, y, buttons })), expected);
      for (const event of result.seen) {
        assert.deepEqual([event.trusted, event.bubbles, event.cancelable, event.button], [false, true, true, 0]);
      }
      assert.equal(result.bubbled, 1);
      assert.equal(result.dragPoint, null);
      // Lower bounds only: 35 ms after the press, 18 ms between steps, 140 ms to settle.
      assert.ok(result.seen[2].at - result.seen[1].at >= 30);
      assert.ok(result.seen[9].at - result.seen[2].at >= 7 * 15);
      assert.ok(result.done - result.seen[10].at >= 130);
    });
  });

  test('a stop during the first wait releases the piece where it was pressed', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(async () => {
        place(0, 0, 30, 30, 0, 0);
        const P = window.__solverProbe;
        const seen = kit.listen(kit.game());
        const drag = P.drag({ x: 50, y: 60 }, { x: 250, y: 160 });
        P.stop();
        await drag;
        return seen.map(({ type, x, y, buttons }) => [type, x, y, buttons]);
      });
      assert.deepEqual(result, [['mousemove', 70, 90, 0], ['mousedown', 70, 90, 1], ['mouseup', 70, 90, 0]]);
    });
  });

  test('a guest check failing at the third step releases at the second point and rejects', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(async () => {
        place(0, 0, 30, 30, 0, 0);
        const P = window.__solverProbe;
        const seen = kit.listen(kit.game());
        // The visitor signs in while the second step is shown.
        let steps = 0;
        kit.game().addEventListener('mousemove', (event) => {
          if (event.buttons === 1 && ++steps === 2) document.getElementById('account-status').title = 'Ann';
        });
        let message = null;
        try {
          await P.drag({ x: 0, y: 0 }, { x: 80, y: 160 });
        } catch (error) {
          message = error.message;
        }
        return { message, dragPoint: P.dragPoint, seen: seen.map(({ type, x, y, buttons }) => [type, x, y, buttons]) };
      });
      assert.deepEqual(result, {
        message: MEMBER_BLOCKED,
        dragPoint: null,
        seen: [
          ['mousemove', 20, 30, 0], ['mousedown', 20, 30, 1],
          ['mousemove', 30, 50, 1], ['mousemove', 40, 70, 1],
          ['mouseup', 40, 70, 0],
        ],
      });
    });
  });

  const refusals = [
    { name: 'no account icon', setup: 'document.getElementById("account-status").remove()', message: UNKNOWN_BLOCKED },
    { name: 'a pending account stop', setup: 'window.__solverProbe.accountStopReason = "Stopped for the account."', message: 'Stopped for the account.' },
  ];
  for (const { name, setup, message } of refusals) {
    test(`with ${name} a drag dispatches nothing and rejects`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate(`(async () => {
          place(0, 0, 30, 30, 0, 0);
          ${setup};
          const seen = kit.listen(kit.game());
          try {
            await window.__solverProbe.drag({ x: 10, y: 10 }, { x: 20, y: 20 });
            return { seen: seen.length, message: null };
          } catch (error) {
            return { seen: seen.length, message: error.message };
          }
        })()`);
        assert.deepEqual(result, { seen: 0, message });
      });
    });
  }

  test('mouse() dispatches on another target when asked', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(() => {
        place(0, 0, 30, 30, 0, 0);
        const seen = kit.listen(window, ['mousedown']);
        window.__solverProbe.mouse('mousedown', { x: 1, y: 2 }, 1, document.body);
        return seen.map(({ type, x, y, buttons }) => [type, x, y, buttons]);
      });
      assert.deepEqual(result, [['mousedown', 21, 32, 1]]);
    });
  });
});
