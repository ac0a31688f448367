(function () {
  'use strict';

  // The puzzle site's domain (lower case), the host's own setting, written in when the program is
  // built. As written here it names no host, so the bare file marks nothing.
  const PUZZLE_DOMAIN = '@BRISVANE_PUZZLE_DOMAIN@';

  const RETRY_MS = 250;
  const ROW_PROMPT = 'Zadejte číslo riadku:';
  const ROW_ANSWERED = 'Uživatel zadal řádek: ';
  const ROW_CANCELLED = 'Uživatel stornoval zadání řádku.';
  // "(27 × 22)" or "(27 x 22)": columns, then rows; no white space just inside the parentheses.
  const GRID_SIZE = /\(([0-9]+)\s*[×x]\s*([0-9]+)\)/;
  const LIGHTEN = '#ffffff33';
  const REACH = 1000; // half the side of the square that the background fills
  const BAND_OFFSET = -35;
  // Calls held before initialization. A page that never shows its grid size would grow the queue
  // for as long as it draws, so past this many the oldest call is dropped, though still counted:
  // every later call keeps its number. An entry holds a context reference, the image's width and
  // height, dx, dy and the six numbers of the transform, never pixels: 100 to 200 bytes of script
  // heap in Chromium (measured, integral to fractional numbers), so a full queue takes at most
  // about 2 MB, besides the canvases of contexts that only the queue still reaches.
  const PENDING_LIMIT = 10000;

  function onPuzzleSite(host) {
    return host === PUZZLE_DOMAIN || host.endsWith('.' + PUZZLE_DOMAIN);
  }

  const host = String((window.location && window.location.hostname) || '').toLowerCase();
  if (!onPuzzleSite(host)) return;
  if (window.__QuorvexJigidiHelperInstalled) return;
  window.__QuorvexJigidiHelperInstalled = true;

  // Read from window at every call, so the page or its console can change them.
  window.jColors = ['red', 'blue', 'brown', 'orange', 'gray', 'pink', 'lightblue', 'lightgreen', 'lightgray'];
  window.lColors = ['white', 'black', 'purple', 'darkgray', '#009'];
  window.lWidths = [5, 10, 20];
  window.jCols = 0;
  window.jRows = 0;
  window.jC = 0;

  let riadok = 1; // highest marked row, counted from 0
  const sz = 25;  // label size in pixels
  let initialized = false;
  const pending = [];
  let pendingFirst = 0; // entries before this index have been dropped
  let dropped = 0;      // calls dropped from the queue, counted at the replay

  function post(message) {
    try {
      window.chrome.webview.postMessage(message);
    } catch (e) {
      // Outside the web view there is nobody to tell.
    }
  }

  function transformOf(ctx) {
    if (!ctx || typeof ctx.getTransform !== 'function') return null;
    try {
      return ctx.getTransform();
    } catch (e) {
      return null;
    }
  }

  // Only the size of the image data is ever used; a queued call keeps no pixels.
  function sizeOf(imageData) {
    return { width: imageData.width, height: imageData.height };
  }

  // The transform as plain numbers, which setTransform takes back as they are.
  function numbersOf(m) {
    return m ? { a: m.a, b: m.b, c: m.c, d: m.d, e: m.e, f: m.f } : null;
  }

  function hold(call) {
    pending.push(call);
    if (pending.length - pendingFirst <= PENDING_LIMIT) return;
    pending[pendingFirst++] = undefined;
    dropped += 1;
    // Close the gap now and then rather than shift at every call.
    if (pendingFirst >= PENDING_LIMIT) {
      pending.splice(0, pendingFirst);
      pendingFirst = 0;
    }
  }

  function drawHelper(ctx, imageData, dx, dy, transform) {
    const cols = window.jCols;
    if (!(typeof cols === 'number' && cols > 0)) return;
    let saved = null;
    try {
      if (typeof ctx.getTransform === 'function' && typeof ctx.setTransform === 'function') {
        saved = ctx.getTransform();
        if (transform) ctx.setTransform(transform);
      }
      const n = window.jC;
      const column = n % cols;
      const row = Math.floor(n / cols);
      const ky = column / 2;
      const marked = row <= riadok;
      if (marked) {
        const jColors = window.jColors;
        const lColors = window.lColors;
        const lWidths = window.lWidths;
        ctx.fillStyle = jColors[column % jColors.length];
        ctx.fillRect(-REACH, -REACH, 2 * REACH, 2 * REACH);
        if (row % 2 === 0) {
          ctx.fillStyle = LIGHTEN;
          ctx.fillRect(-REACH, -REACH, 2 * REACH, 2 * REACH);
        }
        ctx.fillStyle = lColors[row % lColors.length];
        ctx.fillRect(-REACH, BAND_OFFSET, 2 * REACH, lWidths[row % lWidths.length]);
        ctx.fillStyle = lColors[column % lColors.length];
        ctx.fillRect(BAND_OFFSET, -REACH, lWidths[column % lWidths.length], 2 * REACH);
      }
      ctx.font = 'bold ' + sz + 'px Arial Narrow';
      ctx.fillStyle = 'white';
      ctx.strokeStyle = 'black';
      ctx.lineWidth = 3;
      if (marked) {
        const label = (row + 1) + ',' + (column + 1);
        const w = ctx.measureText(label).width;
        const x0 = (imageData.width - w) / 2;
        const y0 = imageData.height / 2 - ky;
        for (let i = 0; i < 3; i++) {
          const x = x0 + i * sz / 3;
          const y = y0 + i * sz;
          ctx.strokeText(label, x, y);
          ctx.fillText(label, x, y);
        }
      }
      window.jC += 1;
    } finally {
      if (saved && typeof ctx.setTransform === 'function') ctx.setTransform(saved);
    }
  }

  // Marks the calls made before initialization, in the order made. One failing call does not
  // keep the later ones from being marked; the first failure is passed on afterwards.
  function flushPending() {
    const calls = pending.splice(0, pending.length).slice(pendingFirst);
    pendingFirst = 0;
    // The dropped calls came first: they take their numbers as if they had been marked.
    const cols = window.jCols;
    if (dropped > 0 && typeof cols === 'number' && cols > 0) window.jC += dropped;
    dropped = 0;
    let failure = null;
    for (const call of calls) {
      try {
        drawHelper(call.ctx, call.imageData, call.dx, call.dy, call.transform);
      } catch (e) {
        if (!failure) failure = { error: e };
      }
    }
    if (failure) throw failure.error;
  }

  function askRowLimit() {
    const answer = window.prompt(ROW_PROMPT, '');
    if (answer === null) {
      console.log(ROW_CANCELLED);
      riadok = 1;
    } else {
      riadok = parseInt(answer, 10);
      console.log(ROW_ANSWERED + riadok);
    }
  }

  function tryInitialize() {
    if (initialized) return true;
    const info = document.getElementById('info-creator');
    if (!info) return false;
    const text = info.innerText || '';
    post('info-creator=[' + text + ']');
    const match = GRID_SIZE.exec(text);
    if (!match) return false;
    window.jCols = parseInt(match[1], 10);
    window.jRows = parseInt(match[2], 10);
    post('Jigidi: cols=' + window.jCols + ' rows=' + window.jRows);
    askRowLimit();
    window.jC = 0;
    initialized = true;
    flushPending();
    return true;
  }

  function startInitialization() {
    if (tryInitialize()) return;
    const timer = window.setInterval(() => {
      try {
        tryInitialize();
      } finally {
        if (initialized) window.clearInterval(timer);
      }
    }, RETRY_MS);
  }

  // Every 2D context of the window; the image data itself is never drawn.
  CanvasRenderingContext2D.prototype.putImageData = function putImageData(imageData, dx, dy) {
    const transform = transformOf(this);
    if (!initialized) {
      hold({ ctx: this, imageData: sizeOf(imageData), dx, dy, transform: numbersOf(transform) });
      return;
    }
    drawHelper(this, imageData, dx, dy, transform);
  };

  if (document.readyState === 'loading') {
    window.addEventListener('DOMContentLoaded', startInitialization);
  } else {
    startInitialization();
  }
})()