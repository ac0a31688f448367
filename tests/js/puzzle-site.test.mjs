// The local puzzle site behaves like the game page the page scripts expect: it cuts its picture
// into jigsaw pieces through more than one drawing pipeline, redraws them onto the game canvas,
// takes synthetic mouse drags, joins neighbours and reports completion.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { join } from 'node:path';
import { launchBrowser, repoRoot } from './support/chromium.mjs';
import { startFixtureServer } from '../fixtures/server.mjs';

let server;
let browser;

before(async () => {
  server = await startFixtureServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Runs before the site's scripts: keeps a log of every drawImage and putImageData call, and gives
// the tests a view of the pieces as the game canvas shows them.
function tracer() {
  const draws = [];
  const puts = [];
  const proto = CanvasRenderingContext2D.prototype;
  const draw = proto.drawImage;
  const put = proto.putImageData;
  proto.drawImage = function drawImage(source, ...args) {
    const result = draw.call(this, source, ...args);
    const t = this.getTransform();
    draws.push({ source, target: this.canvas, args, transform: [t.a, t.b, t.c, t.d, t.e, t.f] });
    return result;
  };
  proto.putImageData = function putImageData(data, ...args) {
    put.call(this, data, ...args);
    puts.push({ target: this.canvas, width: data.width, height: data.height, args });
  };
  const onGame = (canvas) => canvas.parentElement && canvas.parentElement.id === 'game';
  const game = () => document.getElementById('game-canvas');

  // Per piece canvas: where it was cut from the picture, and how the latest frame drew it.
  function pieces() {
    const cuts = new Map();
    const shown = new Map();
    draws.forEach((d, seq) => {
      if (!onGame(d.target)) {
        cuts.set(d.target, d);
      } else if (d.source instanceof HTMLCanvasElement && cuts.has(d.source) && d.source.width < 0.8 * d.source.ownerDocument.querySelector('.puzzle-thumb').naturalWidth) {
        shown.set(d.source, { d, seq });
      }
    });
    return [...shown].map(([canvas, { d, seq }]) => {
      const cut = cuts.get(canvas);
      const a = cut.args;
      const via = cut.source instanceof HTMLImageElement ? 'image' : 'buffer';
      const origin = a.length === 2 ? [-a[0], -a[1]] : [a[0] - a[4], a[1] - a[5]];
      const [m0, , , m3, e, f] = d.transform;
      return {
        canvas, via, argCount: a.length, origin, seq, scale: m0, scaleY: m3,
        at: [m0 * d.args[0] + e, m3 * d.args[1] + f], size: canvas.width,
      };
    }).sort((p, q) => p.origin[1] - q.origin[1] || p.origin[0] - q.origin[0]);
  }

  function state() {
    return pieces().map(({ canvas, ...rest }) => rest);
  }

  function client(p) {
    const canvas = game();
    const rect = canvas.getBoundingClientRect();
    return { clientX: rect.left + p[0] * rect.width / canvas.width, clientY: rect.top + p[1] * rect.height / canvas.height };
  }

  // A drag as a script makes it: untrusted mouse events on the game canvas, canvas points in.
  function drag(from, to, steps = 6) {
    const canvas = game();
    const fire = (type, p, buttons) => canvas.dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, view: window, button: 0, buttons, ...client(p),
    }));
    fire('mousemove', from, 0);
    fire('mousedown', from, 1);
    for (let i = 1; i <= steps; i++) {
      fire('mousemove', [from[0] + (to[0] - from[0]) * i / steps, from[1] + (to[1] - from[1]) * i / steps], 1);
    }
    fire('mouseup', to, 0);
  }

  // A canvas point on the solid middle of the piece cut at `origin` where no piece drawn later
  // shows a pixel, or null.
  function grabPoint(origin, cell) {
    const list = pieces();
    const p = list.find((q) => q.origin.join() === origin.join());
    const pad = (p.size - cell) / 2;
    const alphaAt = (q, x, y) => {
      const u = Math.floor((x - q.at[0]) / q.scale);
      const v = Math.floor((y - q.at[1]) / q.scale);
      if (u < 0 || v < 0 || u >= q.size || v >= q.size) return 0;
      return q.canvas.getContext('2d').getImageData(u, v, 1, 1).data[3];
    };
    for (let i = 3; i <= 7; i++) {
      for (let j = 3; j <= 7; j++) {
        const x = p.at[0] + (pad + cell * i / 10) * p.scale;
        const y = p.at[1] + (pad + cell * j / 10) * p.scale;
        if (!list.some((o) => o.seq > p.seq && alphaAt(o, x, y) > 0)) return [x, y];
      }
    }
    return null;
  }

  const frame = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  const bodyStates = [];
  new MutationObserver(() => {
    const body = document.getElementById('body');
    if (body && bodyStates[bodyStates.length - 1] !== body.className) bodyStates.push(body.className);
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });

  window.__site = { draws, puts, pieces, state, client, drag, grabPoint, frame, bodyStates, game, onGame };
}

async function open(query, { host = '127.0.0.1' } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.addInitScript(tracer);
  const origin = server.origin.replace('127.0.0.1', host);
  await page.goto(`${origin}/puzzle/?${query}`);
  await page.waitForFunction(() => {
    const body = document.getElementById('body');
    return body && !body.classList.contains('game-loading') && window.__site.state().length > 0;
  });
  await page.evaluate(() => window.__site.frame());
  page.errors = errors;
  return page;
}

const state = (page) => page.evaluate(() => window.__site.state());
const bodyClasses = (page) => page.evaluate(() => [...document.getElementById('body').classList]);

async function settle(page) {
  await page.evaluate(() => window.__site.frame());
}

async function drag(page, from, to) {
  await page.evaluate(([a, b]) => window.__site.drag(a, b), [from, to]);
  await settle(page);
}

// Where piece `p` belongs relative to `anchor`, as a canvas point for its canvas's top left corner.
function placeBeside(p, anchor) {
  return [anchor.at[0] + (p.origin[0] - anchor.origin[0]) * anchor.scale,
    anchor.at[1] + (p.origin[1] - anchor.origin[1]) * anchor.scale];
}

describe('cutting and drawing', () => {
  const cases = [
    { pipeline: 'image', vias: ['image'] },
    { pipeline: 'buffer', vias: ['buffer'] },
    { pipeline: 'mixed', vias: ['buffer', 'image'] },
  ];
  for (const { pipeline, vias } of cases) {
    test(`pipeline=${pipeline}: pieces are cut from the picture and drawn under the zoom transform`, async () => {
      const page = await open(`size=5x4&piece=60&zoom=1.25&pipeline=${pipeline}`);
      try {
        const facts = await page.evaluate(() => {
          const { draws, puts, pieces, onGame } = window.__site;
          const image = document.querySelector('.puzzle-thumb');
          const list = pieces();
          const buffers = draws.filter((d) => d.source === image && !onGame(d.target) && d.target.width === image.naturalWidth);
          return {
            natural: [image.naturalWidth, image.naturalHeight],
            pieces: list.map(({ via, argCount, origin, scale, scaleY, size }) => ({ via, argCount, origin, scale, scaleY, size })),
            bufferFills: buffers.map((d) => d.args.length),
            bufferSources: [...new Set(draws.filter((d) => !onGame(d.target) && d.source instanceof HTMLCanvasElement)
              .map((d) => [d.source.width, d.source.height].join('x')))],
            puts: puts.map((p) => list.findIndex((q) => q.canvas === p.target)),
            putSizes: puts.every((p) => p.width === p.target.width && p.height === p.target.height && p.args.join() === '0,0'),
            cutsPerPiece: list.map((p) => draws.filter((d) => d.target === p.canvas).length),
          };
        });
        assert.deepEqual(facts.natural, [300, 240]);
        assert.equal(facts.pieces.length, 20);
        assert.deepEqual([...new Set(facts.pieces.map((p) => p.via))].sort(), vias);
        for (const p of facts.pieces) {
          assert.equal(p.argCount, p.via === 'image' ? 2 : 8);
          assert.ok(p.size < 0.8 * 240, `piece canvas ${p.size} is below 80 % of the picture`);
          assert.deepEqual([p.scale, p.scaleY], [1.25, 1.25]);
        }
        assert.deepEqual(facts.cutsPerPiece, facts.pieces.map(() => 1));
        // Row-major cut positions: each piece's canvas sits one cell further along.
        const pad = (facts.pieces[0].size - 60) / 2;
        assert.deepEqual(facts.pieces.map((p) => p.origin),
          Array.from({ length: 20 }, (_, i) => [(i % 5) * 60 - pad, Math.floor(i / 5) * 60 - pad]));
        if (vias.includes('buffer')) {
          assert.deepEqual(facts.bufferFills, [4]);
          assert.deepEqual(facts.bufferSources, ['300x240']);
        }
        // One putImageData per piece, of the whole piece canvas, in row-major order.
        assert.deepEqual(facts.puts, Array.from({ length: 20 }, (_, i) => i));
        assert.ok(facts.putSizes);
        assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('pieces have tabs and blanks that fit their neighbours, and a soft rim', async () => {
    const cell = 60;
    const page = await open(`size=4x3&piece=${cell}`);
    try {
      const shapes = await page.evaluate((cell) => window.__site.pieces().map((p) => {
        const { width, height } = p.canvas;
        const data = p.canvas.getContext('2d').getImageData(0, 0, width, height).data;
        const alpha = (x, y) => data[(Math.round(y) * width + Math.round(x)) * 4 + 3];
        const pad = (width - cell) / 2;
        const mid = pad + cell / 2;
        const d = cell * 0.12;
        // Per side: alpha just outside and just inside the cut line's middle.
        const sides = {
          top: [alpha(mid, pad - d), alpha(mid, pad + d)],
          right: [alpha(pad + cell + d, mid), alpha(pad + cell - d, mid)],
          bottom: [alpha(mid, pad + cell + d), alpha(mid, pad + cell - d)],
          left: [alpha(pad - d, mid), alpha(pad + d, mid)],
        };
        let rim = 0;
        let hardEdge = 0;
        for (let y = 0; y < height; y++) {
          for (let x = 0; x < width; x++) {
            const a = data[(y * width + x) * 4 + 3];
            if (a > 0 && a < 40) rim += 1;
            const besideEmpty = [[1, 0], [-1, 0], [0, 1], [0, -1]].some(([dx, dy]) => {
              const nx = x + dx;
              const ny = y + dy;
              return nx >= 0 && ny >= 0 && nx < width && ny < height && data[(ny * width + nx) * 4 + 3] === 0;
            });
            if (a >= 40 && besideEmpty) hardEdge += 1;
          }
        }
        return { sides, rim, hardEdge, corner: alpha(1, 1) };
      }), cell);
      const kind = ([outside, inside]) => {
        if (outside === 255 && inside === 255) return 'tab';
        if (outside === 0 && inside === 0) return 'blank';
        if (outside < 40 && inside === 255) return 'flat';
        return `unclear ${outside}/${inside}`;
      };
      const kinds = shapes.map((s) => Object.fromEntries(Object.entries(s.sides).map(([k, v]) => [k, kind(v)])));
      const fits = { tab: 'blank', blank: 'tab' };
      for (let i = 0; i < 12; i++) {
        const c = i % 4;
        const r = Math.floor(i / 4);
        const k = kinds[i];
        assert.equal(k.top === 'flat', r === 0, `piece ${i} top: ${k.top}`);
        assert.equal(k.left === 'flat', c === 0, `piece ${i} left: ${k.left}`);
        assert.equal(k.bottom === 'flat', r === 2, `piece ${i} bottom: ${k.bottom}`);
        assert.equal(k.right === 'flat', c === 3, `piece ${i} right: ${k.right}`);
        if (c < 3) assert.equal(kinds[i + 1].left, fits[k.right], `pieces ${i} and ${i + 1}`);
        if (r < 2) assert.equal(kinds[i + 4].top, fits[k.bottom], `pieces ${i} and ${i + 4}`);
        assert.ok(shapes[i].rim > 0, `piece ${i} has a soft rim`);
        assert.equal(shapes[i].hardEdge, 0, `piece ${i}: every pixel next to an empty one is below alpha 40`);
        assert.equal(shapes[i].corner, 0);
      }
      const all = kinds.flatMap((k) => Object.values(k));
      assert.ok(all.includes('tab') && all.includes('blank'));
    } finally {
      await page.close();
    }
  });

  test('the whole picture is drawn onto the game canvas while loading and while the preview is held', async () => {
    const page = await open('size=4x3&loading=300');
    try {
      // Indices in the drawing log: whole-picture draws and piece draws onto the game canvas.
      const log = () => page.evaluate(() => {
        const { draws, onGame } = window.__site;
        const image = document.querySelector('.puzzle-thumb');
        const whole = [];
        const piece = [];
        draws.forEach((d, i) => {
          if (!onGame(d.target)) return;
          if (d.source === image || d.source.width >= image.naturalWidth) whole.push(i);
          else piece.push(i);
        });
        return { whole, piece, length: draws.length };
      });
      const button = (type) => page.evaluate((type) => {
        const target = type === 'mousedown' ? document.getElementById('game-preview') : window;
        target.dispatchEvent(new MouseEvent(type, { bubbles: true, button: 0, buttons: type === 'mousedown' ? 1 : 0 }));
      }, type);

      const loaded = await log();
      assert.ok(loaded.whole.length > 0 && Math.max(...loaded.whole) < Math.min(...loaded.piece), 'the picture is shown before the pieces');

      await button('mousedown');
      await settle(page);
      const held = await log();
      assert.ok(held.whole.some((i) => i >= loaded.length), 'the preview is drawn while held');

      await button('mouseup');
      await settle(page);
      const released = await log();
      assert.ok(released.piece.some((i) => i >= held.length), 'a frame followed the release');
      assert.ok(released.whole.every((i) => i < held.length), 'released: frames show the pieces only');
    } finally {
      await page.close();
    }
  });
});

describe('dragging pieces', () => {
  const cases = [
    { name: 'plain canvas', query: '' },
    { name: 'zoomed canvas shown at another CSS size', query: '&zoom=1.25&css=720x450', host: 'localhost' },
  ];
  for (const { name, query, host } of cases) {
    test(`${name}: synthetic drags join neighbours and the last join completes the puzzle`, async () => {
      const cell = 60;
      const page = await open(`size=3x2&piece=${cell}&seed=5${query}`, { host });
      try {
        let pieces = await state(page);
        assert.equal(pieces.length, 6);
        const anchor = () => pieces[0];
        const moveTo = async (index, corner) => {
          const p = pieces[index];
          const from = await page.evaluate(([o, c]) => window.__site.grabPoint(o, c), [p.origin, cell]);
          assert.ok(from, `piece ${index} can be grabbed`);
          await drag(page, from, [from[0] + corner[0] - p.at[0], from[1] + corner[1] - p.at[1]]);
          pieces = await state(page);
        };
        const offset = (index) => {
          const place = placeBeside(pieces[index], anchor());
          return [pieces[index].at[0] - place[0], pieces[index].at[1] - place[1]];
        };

        // Dropped 15 canvas pixels from its place, piece 1 stays loose: moving the anchor leaves it.
        const place1 = placeBeside(pieces[1], anchor());
        await moveTo(1, [place1[0] + 15, place1[1]]);
        assert.equal(pieces[1].seq, Math.max(...pieces.map((p) => p.seq)), 'the moved piece is drawn on top');
        const loose = pieces[1].at;
        await moveTo(0, [anchor().at[0] + 40, anchor().at[1] + 30]);
        assert.deepEqual(pieces[1].at, loose);

        // Dropped 3 pixels off, it snaps into place and then travels with the anchor.
        const again = placeBeside(pieces[1], anchor());
        await moveTo(1, [again[0] + 3, again[1] - 2]);
        for (const v of offset(1)) assert.ok(Math.abs(v) < 1e-3, `snapped exactly, off by ${offset(1)}`);
        const before = pieces.slice(0, 2).map((p) => p.at);
        await moveTo(0, [anchor().at[0] - 25, anchor().at[1] + 10]);
        const moved = pieces.slice(0, 2).map((p, i) => [p.at[0] - before[i][0], p.at[1] - before[i][1]]);
        assert.ok(Math.hypot(moved[0][0] + 25, moved[0][1] - 10) < 2, `the anchor moved by ${moved[0]}`);
        assert.ok(Math.hypot(moved[1][0] - moved[0][0], moved[1][1] - moved[0][1]) < 1e-3, `piece 1 moved along: ${moved}`);
        const topTwo = pieces.map((p, i) => [p.seq, i]).sort((a, b) => b[0] - a[0]).slice(0, 2).map(([, i]) => i);
        assert.deepEqual(topTwo.sort(), [0, 1], 'the moved group is drawn on top');

        // The rest, each as soon as it can be grabbed: the growing assembly may cover some.
        const pending = [2, 3, 4, 5];
        while (pending.length > 0) {
          assert.deepEqual(await bodyClasses(page), []);
          let next = -1;
          for (const i of pending) {
            if (await page.evaluate(([o, c]) => window.__site.grabPoint(o, c), [pieces[i].origin, cell])) {
              next = i;
              break;
            }
          }
          assert.notEqual(next, -1, `one of pieces ${pending} can be grabbed`);
          await moveTo(next, placeBeside(pieces[next], anchor()));
          pending.splice(pending.indexOf(next), 1);
        }
        assert.deepEqual(await bodyClasses(page), ['game-complete']);
        for (let i = 0; i < 6; i++) for (const v of offset(i)) assert.ok(Math.abs(v) < 1e-3);
        assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
      }
    });
  }

  test('a press takes the topmost solid piece; transparent parts and a paused game take nothing', async () => {
    const page = await open('size=4x3&piece=60&layout=heap&seed=3');
    try {
      const pieces = await state(page);
      // The heap lies where the finished 240 × 180 picture will be, centred on the 960 × 600 canvas.
      for (const p of pieces) {
        const [x, y] = [p.at[0] + p.size / 2, p.at[1] + p.size / 2];
        assert.ok(x > 360 && x < 600 && y > 210 && y < 390, `piece centre ${x},${y}`);
      }
      const top = pieces.reduce((a, b) => (b.seq > a.seq ? b : a));
      const centre = [top.at[0] + top.size / 2, top.at[1] + top.size / 2];
      const under = pieces.filter((p) => p !== top && centre[0] > p.at[0] && centre[1] > p.at[1]
        && centre[0] < p.at[0] + p.size && centre[1] < p.at[1] + p.size);
      assert.ok(under.length > 0, 'the heap has pieces under the top one');
      await drag(page, centre, [centre[0] + 200, centre[1]]);
      let now = await state(page);
      for (const [i, p] of now.entries()) {
        const moved = [p.at[0] - pieces[i].at[0], p.at[1] - pieces[i].at[1]];
        const expected = p.origin.join() === top.origin.join() ? 200 : 0;
        // Client coordinates are whole pixels, so a drag lands within a pixel of where it aimed.
        assert.ok(Math.hypot(moved[0] - expected, moved[1]) < (expected ? 1.5 : 1e-3), `piece ${i} moved by ${moved}`);
      }

      // The moved piece now lies alone; its canvas's corner is outside its outline.
      const lone = now.find((p) => p.origin.join() === top.origin.join());
      const corner = [lone.at[0] + 2, lone.at[1] + 2];
      await drag(page, corner, [corner[0] + 50, corner[1] + 50]);
      assert.deepEqual((await state(page)).map((p) => p.at), now.map((p) => p.at));

      await page.click('#game-pause');
      assert.ok((await bodyClasses(page)).includes('game-paused'));
      const centreAgain = [lone.at[0] + lone.size / 2, lone.at[1] + lone.size / 2];
      await drag(page, centreAgain, [centreAgain[0] - 100, centreAgain[1]]);
      await page.click('#game-pause');
      await settle(page);
      now = await state(page);
      assert.deepEqual(now.find((p) => p.origin.join() === top.origin.join()).at, lone.at);
    } finally {
      await page.close();
    }
  });
});

test('the zoom-out button zooms one step on a press followed by a release on the window', async () => {
  const page = await open('size=4x3&zoom=2');
  try {
    const press = () => page.evaluate(() => {
      const button = document.getElementById('game-zoom-out');
      const r = button.getBoundingClientRect();
      button.dispatchEvent(new MouseEvent('mousedown', {
        bubbles: true, cancelable: true, button: 0, buttons: 1, clientX: r.x + r.width / 2, clientY: r.y + r.height / 2,
      }));
    });
    const release = () => page.evaluate(() => window.dispatchEvent(new MouseEvent('mouseup', { bubbles: true, button: 0 })));
    const steps = [
      { name: 'press alone', act: press, zoom: 2 },
      { name: 'then release on the window', act: release, zoom: 1.6 },
      { name: 'release alone', act: release, zoom: 1.6 },
      { name: 'click event alone', act: () => page.evaluate(() => document.getElementById('game-zoom-out').click()), zoom: 1.6 },
      { name: 'press and release', act: async () => { await press(); await release(); }, zoom: 1.28 },
      { name: 'a real click', act: () => page.click('#game-zoom-out'), zoom: 1.024 },
    ];
    let last = await state(page);
    for (const { name, act, zoom } of steps) {
      await act();
      await settle(page);
      const now = await state(page);
      // The context keeps its transform in single precision.
      for (const p of now) assert.ok(Math.abs(p.scale - zoom) < 1e-6, `${name}: zoom ${p.scale}, expected ${zoom}`);
      // The middle of the canvas stays put: every piece closes in on it by the same factor.
      const ratio = zoom / last[0].scale;
      for (const [i, p] of now.entries()) {
        assert.ok(Math.abs(p.at[0] - (480 + (last[i].at[0] - 480) * ratio)) < 1e-3, name);
        assert.ok(Math.abs(p.at[1] - (300 + (last[i].at[1] - 300) * ratio)) < 1e-3, name);
      }
      last = now;
    }
  } finally {
    await page.close();
  }
});

describe('page facts', () => {
  const cases = [
    { query: 'account=guest&size=8x6', classes: ['icon', 'guest'], title: null, count: '48', grid: '(8 × 6)', corner: 'canvas' },
    { query: 'account=member&size=27x22&piece=16', classes: ['icon', 'member'], title: 'Mara Lind', count: '594', grid: '(27 × 22)', corner: 'canvas' },
    { query: 'size=3x2&loading=200&paused=300&notice=1', classes: ['icon', 'guest'], title: null, count: '6', grid: '(3 × 2)', corner: 'game-notice', phases: ['game-loading', 'game-paused', ''] },
  ];
  for (const c of cases) {
    test(`${c.query}: account icon, puzzle size, elements over the canvas and phases`, async () => {
      const page = await open(c.query);
      try {
        const facts = await page.evaluate(() => {
          const account = document.getElementById('account-status');
          const canvas = document.getElementById('game-canvas');
          const r = canvas.getBoundingClientRect();
          const at = (x, y) => {
            const element = document.elementFromPoint(x, y);
            return element === canvas ? 'canvas' : element && element.className;
          };
          return {
            icons: document.querySelectorAll('#account-status').length,
            classes: [...account.classList],
            title: account.getAttribute('title'),
            count: document.querySelector('.puzzle-size').textContent,
            info: document.getElementById('info-creator').innerText,
            canvasParent: canvas.parentElement.id,
            upperLeft: at(r.left + 30, r.top + 30),
            lowerRight: at(r.right - 30, r.bottom - 30),
          };
        });
        assert.equal(facts.icons, 1);
        assert.deepEqual(facts.classes, c.classes);
        assert.equal(facts.title, c.title);
        assert.equal(facts.count, c.count);
        assert.ok(facts.info.includes(c.grid), facts.info);
        assert.equal(facts.canvasParent, 'game');
        assert.equal(facts.upperLeft, 'canvas');
        assert.equal(facts.lowerRight, c.corner);
        if (c.phases) {
          await page.waitForFunction(() => !document.getElementById('body').classList.contains('game-paused'));
          assert.deepEqual(await page.evaluate(() => window.__site.bodyStates), c.phases);
        }
      } finally {
        await page.close();
      }
    });
  }
});

describe('a picture from the media host', () => {
  for (const { query, tainted } of [{ query: 'size=3x2', tainted: false }, { query: 'size=3x2&cdn=1', tainted: true }]) {
    test(`${query}: piece canvases are ${tainted ? '' : 'not '}tainted`, async () => {
      const page = await open(query, { host: 'localhost' });
      try {
        const facts = await page.evaluate(() => window.__site.pieces().map((p) => {
          try {
            p.canvas.getContext('2d').getImageData(0, 0, 1, 1);
            return 'readable';
          } catch (error) {
            return error.name;
          }
        }));
        assert.equal(facts.length, 6, 'the game still cuts and shows every piece');
        assert.deepEqual(new Set(facts), new Set([tainted ? 'SecurityError' : 'readable']));
        assert.deepEqual(page.errors, []);
      } finally {
        await page.close();
      }
    });
  }
});

test('the server runs on its own, prints the site URL and serves pictures without CORS from the other origin', async () => {
  const child = spawn(process.execPath, [join(repoRoot, 'tests/fixtures/server.mjs'), '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const [line] = await new Promise((ok, fail) => {
      let text = '';
      child.stdout.on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) ok(text.split('\n'));
      });
      child.once('exit', (code) => fail(new Error(`server exited with ${code}`)));
    });
    assert.match(line, /^http:\/\/localhost:\d+\/puzzle\/$/);
    const page = await fetch(line.replace('localhost', '127.0.0.1'));
    assert.equal(page.status, 200);
    assert.match(await page.text(), /id="game"/);
    const base = new URL(line.replace('localhost', '127.0.0.1'));
    const handedOver = await fetch(new URL('media/picture.png?w=200&h=150&seed=2&cdn=1', base), { redirect: 'manual' });
    assert.equal(handedOver.status, 302);
    const media = await fetch(handedOver.headers.get('location'));
    assert.notEqual(new URL(handedOver.headers.get('location')).origin, base.origin);
    assert.equal(media.headers.get('content-type'), 'image/png');
    assert.equal(media.headers.get('access-control-allow-origin'), null);
    const png = Buffer.from(await media.arrayBuffer());
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [200, 150]);
    const outside = await fetch(new URL('/%2e%2e/%2e%2e/package.json', base));
    assert.equal(outside.status, 404);
  } finally {
    child.kill('SIGTERM');
    const [code] = child.exitCode === null ? await once(child, 'exit') : [child.exitCode];
    assert.equal(code, 0);
  }
});
