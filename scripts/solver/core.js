(function (global) {
  'use strict';

  // Matrices are [a, b, c, d, e, f] as in setTransform: (x, y) maps to
  // (a*x + c*y + e, b*x + d*y + f). Every function returns new values and leaves its arguments
  // alone.

  var MESSAGES = {
    invalidTransform: 'Invalid canvas transform.',
    rotatedPieces: 'Rotated pieces are not supported.',
  };

  // The solver shows these through the catalog text named by `code`, not through the message.
  function codedError(code) {
    var error = new Error(MESSAGES[code]);
    error.code = code;
    return error;
  }

  function identity() {
    return [1, 0, 0, 1, 0, 0];
  }

  // Applies n first, then m.
  function multiply(m, n) {
    return [
      m[0] * n[0] + m[2] * n[1],
      m[1] * n[0] + m[3] * n[1],
      m[0] * n[2] + m[2] * n[3],
      m[1] * n[2] + m[3] * n[3],
      m[0] * n[4] + m[2] * n[5] + m[4],
      m[1] * n[4] + m[3] * n[5] + m[5],
    ];
  }

  function point(m, x, y) {
    return { x: m[0] * x + m[2] * y + m[4], y: m[1] * x + m[3] * y + m[5] };
  }

  function allFinite(values) {
    for (var i = 0; i < values.length; i += 1) {
      if (!isFinite(values[i])) {
        return false;
      }
    }
    return true;
  }

  function inverse(m) {
    var det = m[0] * m[3] - m[1] * m[2];
    // A non-finite translation would leave a finite determinant but a useless inverse.
    if (!allFinite([m[0], m[1], m[2], m[3], m[4], m[5], det]) || Math.abs(det) < 1e-12) {
      throw codedError('invalidTransform');
    }
    return [
      m[3] / det,
      -m[1] / det,
      -m[2] / det,
      m[0] / det,
      (m[2] * m[5] - m[3] * m[4]) / det,
      (m[1] * m[4] - m[0] * m[5]) / det,
    ];
  }

  // An image element reports its natural size; a canvas has only width and height.
  function sourceExtent(source, natural, plain) {
    if (source === null || source === undefined) {
      return NaN;
    }
    var size = source[natural];
    return typeof size === 'number' && size ? size : source[plain];
  }

  // Source pixels to the context's user space for drawImage(source, ...args), without the
  // context's own transform. Null for anything drawImage would not draw or we cannot follow.
  function drawMatrix(source, args) {
    if (!args || typeof args.length !== 'number') {
      return null;
    }
    var n = Array.prototype.map.call(args, Number);
    var sx = 0;
    var sy = 0;
    var sw = Number(sourceExtent(source, 'naturalWidth', 'width'));
    var sh = Number(sourceExtent(source, 'naturalHeight', 'height'));
    var dx;
    var dy;
    var dw;
    var dh;
    if (n.length === 2) {
      dx = n[0]; dy = n[1]; dw = sw; dh = sh;
    } else if (n.length === 4) {
      dx = n[0]; dy = n[1]; dw = n[2]; dh = n[3];
    } else if (n.length === 8) {
      sx = n[0]; sy = n[1]; sw = n[2]; sh = n[3];
      dx = n[4]; dy = n[5]; dw = n[6]; dh = n[7];
    } else {
      return null;
    }
    // drawImage normalises negative extents by moving the origin; it never mirrors.
    if (sw < 0) { sx += sw; sw = -sw; }
    if (sh < 0) { sy += sh; sh = -sh; }
    if (dw < 0) { dx += dw; dw = -dw; }
    if (dh < 0) { dy += dh; dh = -dh; }
    if (!(sw > 0 && sh > 0 && dw > 0 && dh > 0)) {
      return null;
    }
    var scaleX = dw / sw;
    var scaleY = dh / sh;
    var result = [scaleX, 0, 0, scaleY, dx - sx * scaleX, dy - sy * scaleY];
    return allFinite(result) ? result : null;
  }

  // Written so that NaN anywhere fails the test.
  function aligned(m, target, tolerance) {
    var limit = tolerance === undefined ? 2.5 : tolerance;
    var ex = m[4] - target[4];
    var ey = m[5] - target[5];
    if (!(Math.sqrt(ex * ex + ey * ey) <= limit)) {
      return false;
    }
    for (var i = 0; i < 4; i += 1) {
      if (!(Math.abs(m[i] - target[i]) < 0.002)) {
        return false;
      }
    }
    return true;
  }

  // Where the complete picture goes: centred on the canvas at the piece's current scale.
  // Null when it does not fit inside the margin; the caller zooms out then.
  function targetMatrix(m, image, width, height, margin) {
    var border = margin === undefined ? 90 : margin;
    // Negated comparisons so that a NaN scale is refused like a collapsed one.
    if (!(Math.abs(m[1]) <= 0.001 && Math.abs(m[2]) <= 0.001 && m[0] > 0 && m[3] > 0)) {
      throw codedError('rotatedPieces');
    }
    var w = image.width * m[0];
    var h = image.height * m[3];
    // An exact fit is accepted; an unknown size is not a fit.
    if (!(w <= width - 2 * border && h <= height - 2 * border)) {
      return null;
    }
    return [m[0], 0, 0, m[3], (width - w) / 2, (height - h) / 2];
  }

  function contains(list, name) {
    for (var i = 0; i < list.length; i += 1) {
      if (list[i] === name) {
        return true;
      }
    }
    return false;
  }

  function containsAny(list, names) {
    for (var i = 0; i < names.length; i += 1) {
      if (contains(list, names[i])) {
        return true;
      }
    }
    return false;
  }

  // The first matching rule decides; a member's name or class outweighs an unavailable game.
  function accountState(input) {
    var facts = input || {};
    var classes = facts.classes || [];
    if (!facts.present) {
      return 'unknown';
    }
    if (facts.hasName || contains(classes, 'member')) {
      return 'member';
    }
    if (facts.unavailable || containsAny(classes, ['hide', 'reconnecting', 'reconnected', 'error'])) {
      return 'unknown';
    }
    if (contains(classes, 'guest')) {
      return 'guest';
    }
    return 'unknown';
  }

  var api = {
    identity: identity,
    multiply: multiply,
    point: point,
    inverse: inverse,
    drawMatrix: drawMatrix,
    aligned: aligned,
    targetMatrix: targetMatrix,
    accountState: accountState,
  };

  if (typeof module === 'object' && module !== null && module.exports) {
    module.exports = api;
  } else {
    // Configurable so that running the script again replaces the core.
    Object.defineProperty(global, 'JigidiSolverCore', {
      value: api,
      configurable: true,
      enumerable: false,
      writable: false,
    });
  }
}(typeof window === 'object' && window !== null ? window : this));
