// The solver on pages that throw odd values, empty or switch their canvases, or replace their
// timers: the game's drawing still goes through, every press is released on the canvas that got
// it, and a run always ends with a text of the panel.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { solverSuite } from './solver-suite.mjs';
import { openPage } from './solver-harness.mjs';
import { TEXT, statusText, waitForPanel } from './solver-panel-support.mjs';

const suite = solverSuite();

async function withPage(body, options = {}) {
  const browser = options.clock ? await suite.clocked() : suite.browser;
  const page = await openPage(browser, suite.gameUrl, options);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
}

// Page side: six 100×100 pieces of a 300×200 picture on a game canvas grown to 800×600, where the
// picture fits as it is, and the values a page can throw that have no string form.
const PREPARE = `
  window.P = window.__solverProbe;
  kit.game().width = 800;
  kit.game().height = 600;
  const picture = await kit.picture(300, 200);
  window.pieces = [];
  for (let i = 0; i < 6; i += 1) {
    const piece = kit.cut(picture, (i % 3) * 100, Math.floor(i / 3) * 100, 100, 100);
    kit.show(piece, 20 + i * 110, 420);
    pieces.push(piece);
  }
  window.odd = {
    'a null-prototype object': () => Object.create(null),
    'an object whose toString throws': () => ({ toString() { throw new Error('no text'); } }),
    'a revoked proxy': () => { const r = Proxy.revocable({}, {}); r.revoke(); return r.proxy; },
    'an error whose message getter throws': () => ({ get message() { throw new Error('no text'); } }),
  };
  window.released = (seen) => seen.filter((e) => e.type === 'mousedown').length
    === seen.filter((e) => e.type === 'mouseup').length;
`;
const prepare = (page) => page.evaluate(`(async () => { ${PREPARE} })()`);
const ODD = [
  'a null-prototype object', 'an object whose toString throws', 'a revoked proxy',
  'an error whose message getter throws',
];
const events = (seen) => seen.map(({ type, x, y, buttons }) => [type, x, y, buttons]);

describe('what a page throws', () => {
  test('errorText gives a text for every value, and a catalog text for those without one', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const texts = await page.evaluate(() => {
        const values = {
          ...odd,
          'a plain error': () => new Error('plain'),
          'a coded error': () => Object.assign(new Error('x'), { code: 'rotatedPieces' }),
          'an error whose code throws when turned into text':
            () => Object.assign(new Error('odd code'), { code: { toString() { throw new Error('no text'); } } }),
          'a symbol as message': () => ({ message: Symbol('odd') }),
          'a number as message': () => ({ message: 7 }),
          'a string': () => 'thrown text',
          'undefined': () => undefined,
        };
        const out = {};
        for (const [name, make] of Object.entries(values)) {
          out[name] = [P.errorText(make()), P.errorText(make(), 'noCapture')];
        }
        return out;
      });
      const both = (text) => [text, text];
      assert.deepEqual(texts, {
        'a null-prototype object': [TEXT.stopped, TEXT.noCapture],
        'an object whose toString throws': [TEXT.stopped, TEXT.noCapture],
        'a revoked proxy': [TEXT.stopped, TEXT.noCapture],
        'an error whose message getter throws': [TEXT.stopped, TEXT.noCapture],
        'a plain error': both('plain'),
        'a coded error': both(TEXT.rotatedPieces),
        'an error whose code throws when turned into text': both('odd code'),
        'a symbol as message': both('Symbol(odd)'),
        'a number as message': both('7'),
        'a string': both('thrown text'),
        'undefined': both('undefined'),
      });
    });
  });

  test('the game\'s drawing is made and returns normally whatever the recording runs into', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const outcomes = await page.evaluate(() => Object.entries(odd).map(([name, make]) => {
        const canvas = kit.canvas(60, 60, document.getElementById('game'));
        const context = kit.context(canvas);
        context.getTransform = () => { throw make(); };
        let thrown = null;
        let returned;
        try {
          returned = context.drawImage(pieces[0], 5, 5);
        } catch (error) {
          thrown = String(error);
        }
        return { name, thrown, returned, pixel: kit.pixel(canvas, 10, 10), failure: P.failure };
      }));
      for (const outcome of outcomes) {
        assert.deepEqual(outcome, {
          name: outcome.name, thrown: null, returned: undefined, pixel: [5, 5, 77, 255], failure: TEXT.noCapture,
        });
      }
      assert.deepEqual(page.errors, []);
    });
  });

  test('the ready ticker shows such a failure every second without throwing', async () => {
    await withPage(async (page) => {
      await page.clock.runFor(19 * 200); // the twentieth guest reading mounts the panel
      await page.evaluate(async () => {
        const picture = await kit.picture(200, 200);
        const context = kit.context(kit.game());
        context.getTransform = () => {
          const r = Proxy.revocable({}, {});
          r.revoke();
          throw r.proxy;
        };
        context.drawImage(picture, 0, 0);
      });
      await page.clock.runFor(3000);
      assert.equal(await statusText(page), TEXT.captureFailed(TEXT.noCapture));
      assert.deepEqual(page.errors, []);
    }, { clock: true });
  });

  test('a run that meets such a value ends with a text and leaves the panel idle', async () => {
    await withPage(async (page) => {
      await page.clock.runFor(19 * 200);
      await prepare(page);
      const outcomes = await page.evaluate(async () => {
        const values = { ...odd, 'a symbol as message': () => ({ message: Symbol('odd') }) };
        const out = [];
        for (const [name, make] of Object.entries(values)) {
          // The run's hit test meets the page's broken elementFromPoint at its first pickup.
          document.elementFromPoint = () => { throw make(); };
          const settled = await P.solve().then(() => 'resolved', () => 'rejected');
          const panel = document.getElementById('jigidi-solver-panel');
          out.push({
            name, settled, running: P.running, busy: panel.hasAttribute('data-running'),
            status: panel.shadowRoot.querySelector('p').textContent,
          });
        }
        return out;
      });
      const idle = (name, status) => ({ name, settled: 'resolved', running: false, busy: false, status });
      assert.deepEqual(outcomes, [
        ...ODD.map((name) => idle(name, TEXT.stopped)),
        idle('a symbol as message', 'Symbol(odd)'),
      ]);
      assert.deepEqual(page.errors, []);
    }, { clock: true });
  });
});

describe('every press gets its release on the canvas that got it', () => {
  // The game canvas sits at client (20, 30), unscaled.
  const lost = [
    { name: 'as the press lands', when: 'event.type === "mousedown"',
      seen: [['mousemove', 120, 130, 0], ['mousedown', 120, 130, 1], ['mouseup', 120, 130, 0]] },
    { name: 'at the third step', when: 'event.type === "mousemove" && event.buttons === 1 && ++steps === 3',
      seen: [['mousemove', 120, 130, 0], ['mousedown', 120, 130, 1], ['mousemove', 130, 135, 1],
        ['mousemove', 140, 140, 1], ['mousemove', 150, 145, 1], ['mouseup', 150, 145, 0]] },
  ];
  for (const { name, when, seen } of lost) {
    test(`a canvas that loses its size ${name}: released at the last point sent, and "scaleChanged"`, async () => {
      await withPage(async (page) => {
        await prepare(page);
        const result = await page.evaluate(`(async () => {
          const seen = kit.listen(kit.game());
          let steps = 0;
          kit.game().addEventListener('mousedown', (event) => { if (${when}) kit.game().width = 0; });
          kit.game().addEventListener('mousemove', (event) => { if (${when}) kit.game().width = 0; });
          let message = null;
          try {
            await P.drag({ x: 100, y: 100 }, { x: 180, y: 140 });
          } catch (error) {
            message = error.message;
          }
          return { message, dragPoint: P.dragPoint, seen: seen.map(({ type, x, y, buttons }) => [type, x, y, buttons]) };
        })()`);
        assert.deepEqual(result, { message: TEXT.scaleChanged, dragPoint: null, seen });
        assert.deepEqual(page.errors, []);
      });
    });
  }

  test('a run whose canvas loses its size mid-drag ends with "scaleChanged", the piece released', async () => {
    await withPage(async (page) => {
      await waitForPanel(page);
      await prepare(page);
      const result = await page.evaluate(async () => {
        const seen = kit.listen(kit.game());
        kit.game().addEventListener('mousedown', () => { kit.game().width = 0; });
        await P.solve();
        return { released: released(seen), presses: seen.filter((e) => e.type === 'mousedown').length };
      });
      assert.deepEqual(result, { released: true, presses: 1 });
      assert.equal(await statusText(page), TEXT.scaleChanged);
      assert.deepEqual(page.errors, []);
    });
  });

  test('a drag stays on its canvas when the game starts drawing on another one', async () => {
    await withPage(async (page) => {
      await prepare(page);
      const result = await page.evaluate(async () => {
        // A second game canvas elsewhere on the page, shown at half its bitmap size.
        const other = kit.canvas(400, 300, document.getElementById('game'));
        other.style.cssText = 'position:absolute;left:0;top:320px;width:200px;height:150px';
        const seen = kit.listen(kit.game());
        const strays = kit.listen(other);
        kit.game().addEventListener('mousedown', () => kit.show(pieces[1], 10, 10, other));
        await P.drag({ x: 100, y: 100 }, { x: 180, y: 140 });
        return { switched: P.activeCanvas === other, strays: strays.length, seen: seen.map(({ type, x, y, buttons }) => [type, x, y, buttons]) };
      });
      const client = ([x, y]) => [20 + x, 30 + y];
      assert.deepEqual(result, {
        switched: true,
        strays: 0,
        seen: [
          ['mousemove', ...client([100, 100]), 0], ['mousedown', ...client([100, 100]), 1],
          ...[1, 2, 3, 4, 5, 6, 7, 8].map((i) => ['mousemove', ...client([100 + 10 * i, 100 + 5 * i]), 1]),
          ['mouseup', ...client([180, 140]), 0],
        ],
      });
    });
  });
});

describe('a page that replaces its timers after the solver has installed', () => {
  // Timers that never fire, as a broken wrapper of the page's would leave them.
  const STUB = `
    window.pageTimeout = window.setTimeout.bind(window);
    window.setTimeout = () => 0;
    window.setInterval = () => 0;
    window.clearTimeout = () => {};
    window.clearInterval = () => {};
  `;

  test('the panel still appears, and a drag runs its course', async () => {
    await withPage(async (page) => {
      await page.evaluate(STUB);
      await waitForPanel(page);
      await prepare(page);
      const result = await page.evaluate(async () => {
        const seen = kit.listen(kit.game());
        const hung = new Promise((done) => pageTimeout(() => done('hung'), 5000));
        const outcome = await Promise.race([P.drag({ x: 100, y: 100 }, { x: 180, y: 140 }).then(() => 'done'), hung]);
        return { outcome, events: seen.length, released: released(seen) };
      });
      assert.deepEqual(result, { outcome: 'done', events: 11, released: true });
    });
  });

  test('Stop ends the run at its next step, with every press released', async () => {
    await withPage(async (page) => {
      await waitForPanel(page);
      await prepare(page);
      await page.evaluate(STUB);
      await page.evaluate(() => {
        window.seen = kit.listen(kit.game());
        P.solve();
      });
      await page.waitForFunction(() => P.moves >= 2, null, { timeout: 10000 });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !P.running, null, { timeout: 5000 });
      assert.equal(await statusText(page), TEXT.stopped);
      assert.equal(await page.evaluate(() => released(seen)), true);
      assert.deepEqual(page.errors, []);
    });
  });
});
