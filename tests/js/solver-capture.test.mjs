// How the solver follows the game's drawing: roots, provenance through off-screen canvases, piece
// records on the game canvas and the choice of the puzzle's pieces. Real Chromium, small pages.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { guestBundle, openPage } from './solver-harness.mjs';
import { transformSequences } from './support/transform-sequences.mjs';

const suite = solverSuite();

async function withPage(options, body) {
  const page = await openPage(suite.browser, suite.gameUrl, options);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

describe('installation', () => {
  test('a second copy of the bundle in the same window changes nothing', async () => {
    // Registered twice, as a host that registers the bundle again would do.
    const page = await suite.browser.newPage();
    try {
      const bundle = await guestBundle();
      await page.addInitScript({ content: bundle });
      await page.addInitScript({ content: bundle.replaceAll('__solverProbe', '__secondProbe') });
      await page.goto(suite.gameUrl);
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 200);
        kit.show(kit.cut(image, 0, 0, 40, 40), 10, 10);
        const draw = CanvasRenderingContext2D.prototype.drawImage;
        return {
          second: window.__secondProbe === undefined,
          sequence: window.__solverProbe.sequence,
          name: draw.name,
          length: draw.length,
        };
      });
      // One wrapper only: each piece drawing is counted once.
      assert.deepEqual(result, { second: true, sequence: 1, name: 'drawImage', length: 3 });
    } finally {
      await page.close();
    }
  });

  const languages = [
    { language: 'cs-CZ', languages: ['de-DE'], expected: 'cs', stop: 'Zastavit' },
    { language: '', languages: ['de-DE', 'cs'], expected: 'de', stop: 'Stoppen' },
    { language: 'sk-SK', languages: ['de-DE'], expected: 'en', stop: 'Stop' },
    { language: '', languages: [], expected: 'en', stop: 'Stop' },
  ];
  for (const { language, languages: list, expected, stop } of languages) {
    test(`speaks ${expected} for navigator.language "${language}" and languages ${JSON.stringify(list)}`, async () => {
      const override = `Object.defineProperty(Navigator.prototype, 'language', { get: () => ${JSON.stringify(language)} });
        Object.defineProperty(Navigator.prototype, 'languages', { get: () => ${JSON.stringify(list)} });`;
      await withPage({ before: [override] }, async (page) => {
        const result = await page.evaluate(() => {
          const P = window.__solverProbe;
          return { language: P.language, stop: P.t('stop') };
        });
        assert.deepEqual(result, { language: expected, stop });
      });
    });
  }
});

describe('roots', () => {
  const sizes = [
    { width: 127, height: 500, root: false },
    { width: 500, height: 127, root: false },
    { width: 128, height: 128, root: true },
  ];
  for (const { width, height, root } of sizes) {
    test(`a ${width}×${height} image is ${root ? '' : 'not '}a root`, async () => {
      await withPage({}, async (page) => {
        const result = await page.evaluate(async ([width, height]) => {
          const image = await kit.picture(width, height);
          const piece = kit.cut(image, 10, 10, 30, 30);
          kit.show(piece, 50, 50);
          const P = window.__solverProbe;
          return { pieces: P.pieces().length, sequence: P.sequence, root: P.rootOf(image) !== null };
        }, [width, height]);
        assert.deepEqual(result, root
          ? { pieces: 1, sequence: 1, root: true }
          : { pieces: 0, sequence: 0, root: false });
      });
    });
  }

  test('an image drawn straight onto the game canvas makes no record', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 200);
        kit.context(kit.game()).drawImage(image, 0, 0, 50, 50);
        const P = window.__solverProbe;
        return { records: P.records.size, active: P.activeCanvas };
      });
      assert.deepEqual(result, { records: 0, active: null });
    });
  });
});

describe('provenance', () => {
  test('a three-stage chain gives a record mapping picture pixels to game-canvas pixels', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 160);
        const whole = kit.canvas(200, 160);
        kit.context(whole).drawImage(image, 0, 0);
        // A sub-rectangle, doubled, into a second off-screen canvas.
        const piece = kit.canvas(100, 80);
        kit.context(piece).drawImage(whole, 60, 40, 50, 40, 0, 0, 100, 80);
        const game = kit.context(kit.game());
        game.setTransform(1.5, 0, 0, 1.5, 10, 20);
        game.drawImage(piece, 30, 25);
        game.setTransform(1, 0, 0, 1, 0, 0);
        const P = window.__solverProbe;
        const [record] = P.pieces();
        // Where picture pixels land by the record, and what the game canvas shows there.
        const samples = [[60, 40], [75, 52], [109, 79]].map(([x, y]) => {
          const p = P.C.point(record.m, x + 0.5, y + 0.5);
          return kit.pixel(kit.game(), Math.floor(p.x), Math.floor(p.y)).slice(0, 3);
        });
        return {
          m: record.m, draw: record.draw, seq: record.seq,
          source: record.source === piece, canvas: record.canvas === kit.game(),
          p: { image: record.p.image === image, width: record.p.width, height: record.p.height,
            canvasWidth: record.p.canvasWidth, canvasHeight: record.p.canvasHeight },
          samples,
        };
      });
      assert.deepEqual(result, {
        m: [3, 0, 0, 3, -125, -62.5],
        draw: [1.5, 0, 0, 1.5, 55, 57.5],
        seq: 1,
        source: true,
        canvas: true,
        p: { image: true, width: 200, height: 160, canvasWidth: 100, canvasHeight: 80 },
        samples: [[60, 40, 77], [75, 52, 77], [109, 79, 77]],
      });
    });
  });

  const changes = [
    { name: 'a canvas resized after it received the picture is no root', change: 'resize', root: false },
    { name: 'a small image drawn over a canvas leaves its provenance', change: 'small', root: true },
    { name: 'a canvas without provenance drawn over a canvas leaves its provenance', change: 'blank', root: true },
  ];
  for (const { name, change, root } of changes) {
    test(name, async () => {
      await withPage({}, async (page) => {
        const result = await page.evaluate(async (change) => {
          const image = await kit.picture(200, 200);
          const piece = kit.cut(image, 20, 30, 40, 40);
          if (change === 'resize') piece.width = 41;
          if (change === 'small') kit.context(piece).drawImage(await kit.picture(20, 20), 0, 0);
          if (change === 'blank') kit.context(piece).drawImage(kit.canvas(10, 10), 0, 0);
          kit.show(piece, 5, 5);
          const list = window.__solverProbe.pieces();
          return list.map((r) => r.m);
        }, change);
        assert.deepEqual(result, root ? [[1, 0, 0, 1, -15, -25]] : []);
      });
    });
  }

  test('a canvas nested deeper than a direct child of #game is off-screen', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 200);
        const holder = document.createElement('div');
        document.getElementById('game').appendChild(holder);
        const nested = kit.canvas(60, 60, holder);
        kit.context(nested).drawImage(image, 100, 100, 60, 60, 0, 0, 60, 60);
        const P = window.__solverProbe;
        const before = { records: P.records.size, active: P.activeCanvas };
        // Its pixels still lead back to the picture.
        kit.show(kit.cut(nested, 10, 10, 30, 30), 0, 0);
        return { before, m: P.pieces().map((r) => r.m), p: P.rootOf(nested)?.m };
      });
      assert.deepEqual(result, {
        before: { records: 0, active: null },
        m: [[1, 0, 0, 1, -110, -110]],
        p: [1, 0, 0, 1, -100, -100],
      });
    });
  });

  const previews = [
    { width: 159, height: 100, piece: true },
    { width: 160, height: 100, piece: false },
    { width: 100, height: 159, piece: true },
    { width: 100, height: 160, piece: false },
    { width: 200, height: 200, piece: false },
  ];
  for (const { width, height, piece } of previews) {
    test(`a ${width}×${height} canvas of a 200×200 picture on the game canvas is ${piece ? '' : 'not '}a piece`, async () => {
      await withPage({}, async (page) => {
        const result = await page.evaluate(async ([width, height]) => {
          const image = await kit.picture(200, 200);
          const P = window.__solverProbe;
          kit.show(kit.cut(image, 0, 0, 30, 30), 0, 0);
          // Another canvas under #game, so a record would also move the active canvas.
          const other = kit.canvas(400, 300, document.getElementById('game'));
          kit.context(other).drawImage(kit.cut(image, 0, 0, width, height), 0, 0);
          return { records: P.records.size, active: P.activeCanvas === other, sequence: P.sequence };
        }, [width, height]);
        assert.deepEqual(result, piece
          ? { records: 2, active: true, sequence: 2 }
          : { records: 1, active: false, sequence: 1 });
      });
    });
  }
});

describe('piece records', () => {
  test('redrawing a piece gives it a higher seq but keeps its place', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 200);
        const pieces = [0, 1, 2].map((i) => kit.cut(image, i * 40, 0, 40, 40));
        pieces.forEach((piece, i) => kit.show(piece, i * 50, 0));
        kit.show(pieces[0], 100, 100);
        return window.__solverProbe.pieces().map((r) => ({
          index: pieces.indexOf(r.source), seq: r.seq, e: r.m[4], f: r.m[5],
        }));
      });
      assert.deepEqual(result, [
        { index: 0, seq: 4, e: 100, f: 100 },
        { index: 1, seq: 2, e: 10, f: 0 },
        { index: 2, seq: 3, e: 20, f: 0 },
      ]);
    });
  });

  const majorities = [
    { name: 'the picture with more pieces wins', first: 3, second: 5, winner: 'second', count: 5 },
    { name: 'a tie goes to the picture recorded first', first: 4, second: 4, winner: 'first', count: 4 },
    { name: 'a single picture', first: 2, second: 0, winner: 'first', count: 2 },
  ];
  for (const { name, first, second, winner, count } of majorities) {
    test(`pieces(): ${name}`, async () => {
      await withPage({}, async (page) => {
        const result = await page.evaluate(async ([first, second]) => {
          const images = [await kit.picture(200, 200), await kit.picture(150, 150)];
          const made = [];
          // Interleaved, so the order of the result shows it keeps the records' order.
          for (let i = 0; i < Math.max(first, second); i += 1) {
            for (const [k, n] of [[0, first], [1, second]]) {
              if (i >= n) continue;
              const piece = kit.cut(images[k], i * 10, 0, 20, 20);
              made.push({ piece, k });
              kit.show(piece, i * 25, k * 25);
            }
          }
          const list = window.__solverProbe.pieces();
          return {
            images: [...new Set(list.map((r) => images.indexOf(r.p.image)))],
            ordered: list.every((r, i) => i === 0 || r.seq > list[i - 1].seq),
            count: list.length,
          };
        }, [first, second]);
        assert.deepEqual(result, { images: [winner === 'first' ? 0 : 1], ordered: true, count });
      });
    });
  }

  test('pieces() lists only the canvas drawn to last', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 200);
        const second = kit.canvas(400, 300, document.getElementById('game'));
        for (let i = 0; i < 3; i += 1) kit.show(kit.cut(image, i * 30, 0, 30, 30), 0, 0);
        const P = window.__solverProbe;
        const counts = [P.pieces().length];
        kit.show(kit.cut(image, 0, 100, 30, 30), 0, 0, second);
        counts.push(P.pieces().length, P.records.size);
        return counts;
      });
      assert.deepEqual(result, [3, 1, 4]);
    });
  });

  test('with nothing drawn, pieces() is empty', async () => {
    await withPage({}, async (page) => {
      assert.deepEqual(await page.evaluate(() => window.__solverProbe.pieces()), []);
    });
  });
});

describe('the page\'s own drawing', () => {
  // Each call runs on a page without the solver and on one with it; both must throw alike.
  const calls = {
    'a null source': 'context.drawImage(null, 0, 0)',
    'too few arguments': 'context.drawImage(piece)',
    'a string source': 'context.drawImage("picture.png", 0, 0)',
    'an empty canvas': 'context.drawImage(Object.assign(document.createElement("canvas"), { width: 0 }), 0, 0)',
    'a foreign this': 'CanvasRenderingContext2D.prototype.drawImage.call({}, piece, 0, 0)',
  };
  for (const [name, call] of Object.entries(calls)) {
    test(`${name} throws exactly as without the solver and records nothing`, async () => {
      const outcomes = [];
      for (const solver of [false, true]) {
        await withPage({ solver }, async (page) => {
          outcomes.push(await page.evaluate(async (call) => {
            const image = await kit.picture(200, 200);
            const piece = kit.cut(image, 0, 0, 40, 40);
            const context = kit.context(kit.game());
            let thrown = null;
            try {
              new Function('context', 'piece', call)(context, piece);
            } catch (error) {
              thrown = {
                name: error.name, message: error.message, type: error.constructor.name,
                dom: error instanceof DOMException,
              };
            }
            const P = window.__solverProbe;
            return { thrown, sequence: P ? P.sequence : 0, failure: P ? P.failure : null };
          }, call));
        });
      }
      assert.notEqual(outcomes[0].thrown, null);
      assert.deepEqual(outcomes[1], outcomes[0]);
    });
  }

  const failures = [
    { name: 'a plain error', error: 'new Error("transform gone")', text: 'transform gone' },
    { name: 'a coded error', error: 'Object.assign(new Error("x"), { code: "invalidTransform" })', text: 'Invalid canvas transform.' },
    { name: 'a code the catalog lacks', error: 'Object.assign(new Error("odd"), { code: "nope" })', text: 'odd' },
  ];
  for (const { name, error, text } of failures) {
    test(`${name} while recording is kept as the failure and the drawing still happens`, async () => {
      await withPage({}, async (page) => {
        const result = await page.evaluate(async (error) => {
          const image = await kit.picture(200, 200);
          const piece = kit.cut(image, 10, 20, 40, 40);
          // Injected failure: the transform cannot be read while recording.
          CanvasRenderingContext2D.prototype.getTransform = new Function(`throw ${error};`);
          const returned = kit.context(kit.game()).drawImage(piece, 0, 0);
          const P = window.__solverProbe;
          return {
            returned: returned === undefined, pixel: kit.pixel(kit.game(), 5, 5),
            failure: P.failure, records: P.records.size,
          };
        }, error);
        assert.deepEqual(result, { returned: true, pixel: [15, 25, 77, 255], failure: text, records: 0 });
      });
    });
  }
});

describe('the transform a drawing is recorded under', () => {
  test('follows getTransform exactly over random sequences of transform calls', async () => {
    await withPage({}, async (page) => {
      const seeds = Array.from({ length: 60 }, (_, i) => 1000 + i * 7919);
      const result = await page.evaluate(`(${transformSequences})(${JSON.stringify(seeds)}, 300)`);
      assert.ok(result.compared > 60 * 2 * 60, `${result.compared} comparisons`);
      assert.deepEqual(result.mismatches, []);
    });
  });

  test('a drawing under the page\'s own getTransform is recorded under what that one says', async () => {
    await withPage({}, async (page) => {
      const result = await page.evaluate(async () => {
        const image = await kit.picture(200, 200);
        const piece = kit.cut(image, 0, 0, 40, 40);
        const context = kit.context(kit.game());
        context.setTransform(2, 0, 0, 2, 0, 0);
        // A page that keeps a transform of its own for this context.
        context.getTransform = () => new DOMMatrix([1, 0, 0, 1, 7, 9]);
        context.drawImage(piece, 0, 0);
        return window.__solverProbe.pieces()[0].draw;
      });
      assert.deepEqual(result, [1, 0, 0, 1, 7, 9]);
    });
  });
});
