// The solver's geometry core, loaded as a CommonJS module.
import { describe, it, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { compileFunction } from 'node:vm';
import { createRequire } from 'node:module';
import { repoRoot } from './support/chromium.mjs';

const CORE_PATH = `${repoRoot}/scripts/solver/core.js`;

// The repository's package.json declares ES modules, so require() would load the page scripts as
// modules without `module`; run them in the CommonJS wrapper instead, in this realm so that their
// arrays and errors compare with ours.
function loadCommonJs(path) {
  const module = { exports: {} };
  const wrapper = compileFunction(readFileSync(path, 'utf8'),
    ['exports', 'require', 'module', '__filename', '__dirname'], { filename: path });
  wrapper.call(module.exports, module.exports, createRequire(path), module, path, `${repoRoot}/scripts/solver`);
  return module.exports;
}

const core = loadCommonJs(CORE_PATH);
const { identity, multiply, point, inverse, drawMatrix, aligned, targetMatrix, accountState } = core;

// Frozen inputs make any write to an argument throw, as the core runs in strict mode.
const frozen = (m) => Object.freeze([...m]);

// Element-wise within eps; 0 and -0 count as equal.
function assertMatrix(actual, expected, eps = 0) {
  assert.ok(Array.isArray(actual), `not an array: ${actual}`);
  assert.equal(actual.length, 6);
  actual.forEach((value, i) => {
    assert.ok(Math.abs(value - expected[i]) <= eps, `entry ${i}: ${actual} is not ${expected}`);
  });
}

function assertCoded(fn, code, message) {
  assert.throws(fn, (error) => error instanceof Error && error.code === code && error.message === message
    && Object.hasOwn(error, 'code'));
}

describe('core file', () => {
  it('is pure ASCII with LF line ends and exactly one final LF', () => {
    const bytes = readFileSync(CORE_PATH);
    assert.ok(bytes.every((b) => b < 0x80), 'non-ASCII byte');
    const text = bytes.toString('latin1');
    assert.equal(text[0], '(');
    assert.ok(!text.includes('\r'));
    assert.ok(text.endsWith('\n') && !text.endsWith('\n\n'));
  });

  it('exports exactly the eight functions', () => {
    assert.deepEqual(Object.keys(core).sort(), ['accountState', 'aligned', 'drawMatrix', 'identity',
      'inverse', 'multiply', 'point', 'targetMatrix']);
    for (const value of Object.values(core)) assert.equal(typeof value, 'function');
  });
});

describe('identity', () => {
  it('is a fresh identity matrix at each call', () => {
    const first = identity();
    assert.deepEqual(first, [1, 0, 0, 1, 0, 0]);
    first[4] = 99;
    assert.deepEqual(identity(), [1, 0, 0, 1, 0, 0]);
  });
});

describe('multiply and point', () => {
  const scale = frozen([2, 0, 0, 3, 0, 0]);
  const shift = frozen([1, 0, 0, 1, 10, 20]);
  const rotate = frozen([0, 1, -1, 0, 0, 0]); // 90 degrees: (x, y) to (-y, x)
  const CASES = [
    ['shift after scale', shift, scale, [2, 0, 0, 3, 10, 20]],
    ['scale after shift', scale, shift, [2, 0, 0, 3, 20, 60]],
    ['rotation after shift', rotate, shift, [0, 1, -1, 0, -20, 10]],
    ['identity on the left', frozen(identity()), frozen([1, 2, 3, 4, 5, 6]), [1, 2, 3, 4, 5, 6]],
    ['general', frozen([1, 2, 3, 4, 5, 6]), frozen([7, 8, 9, 10, 11, 12]), [31, 46, 39, 58, 52, 76]],
  ];
  for (const [name, m, n, expected] of CASES) {
    test(name, () => {
      const product = multiply(m, n);
      assertMatrix(product, expected);
      // The product applies n first, then m.
      const [x, y] = [3, -7];
      const inner = point(n, x, y);
      assert.deepEqual(point(product, x, y), point(m, inner.x, inner.y));
    });
  }

  it('maps points with the canvas convention', () => {
    assert.deepEqual(point(frozen([1, 2, 3, 4, 5, 6]), 10, 100), { x: 315, y: 426 });
  });

  it('gives a new point object at each call', () => {
    const m = frozen([1, 0, 0, 1, 0, 0]);
    assert.notEqual(point(m, 1, 2), point(m, 1, 2));
  });
});

describe('inverse', () => {
  const CASES = [
    ['scale and shift', [2, 0, 0, 4, 10, 20], [0.5, 0, 0, 0.25, -5, -5]],
    ['identity', [1, 0, 0, 1, 0, 0], [1, 0, 0, 1, 0, 0]],
    ['rotation', [0, 1, -1, 0, 3, 4], [0, -1, 1, 0, -4, 3]],
    ['determinant exactly 1e-12 is accepted', [1e-12, 0, 0, 1, 0, 0], [1e12, 0, 0, 1, 0, 0]],
  ];
  for (const [name, m, expected] of CASES) {
    test(name, () => {
      const result = inverse(frozen(m));
      assertMatrix(result, expected);
    });
  }

  it('undoes a sheared matrix', () => {
    const m = frozen([1.5, 0.3, -0.7, 2.2, 13, -8]);
    assertMatrix(multiply(m, inverse(m)), [1, 0, 0, 1, 0, 0], 1e-12);
    assertMatrix(multiply(inverse(m), m), [1, 0, 0, 1, 0, 0], 1e-12);
  });

  describe('raises invalidTransform', () => {
    const BAD = [
      ['a determinant of 1e-13', [1e-13, 0, 0, 1, 0, 0]],
      ['a negative tiny determinant', [-1e-13, 0, 0, 1, 0, 0]],
      ['a singular matrix', [1, 2, 2, 4, 5, 6]],
      ['the zero matrix', [0, 0, 0, 0, 0, 0]],
      ['a NaN in the linear part', [NaN, 0, 0, 1, 0, 0]],
      ['an infinite entry', [Infinity, 0, 0, 1, 0, 0]],
      ['an overflowing determinant', [1e200, 0, 0, 1e200, 0, 0]],
      ['a NaN translation', [1, 0, 0, 1, NaN, 0]],
      ['an infinite translation', [1, 0, 0, 1, 0, -Infinity]],
    ];
    for (const [name, m] of BAD) {
      test(name, () => assertCoded(() => inverse(frozen(m)), 'invalidTransform', 'Invalid canvas transform.'));
    }
  });
});

describe('drawMatrix', () => {
  const square = { width: 100, height: 100 };
  const canvas = { width: 40, height: 30 };
  const image = { naturalWidth: 50, naturalHeight: 40, width: 10, height: 10 };
  const unloaded = { naturalWidth: 0, naturalHeight: 0, width: 20, height: 10 };
  const CASES = [
    ['eight arguments: source rectangle into destination', square, [10, 20, 30, 40, 100, 200, 60, 80],
      [2, 0, 0, 2, 80, 160]],
    ['four arguments with a negative width', canvas, [50, 60, -20, 30], [0.5, 0, 0, 1, 30, 60]],
    ['four arguments with a negative height', canvas, [50, 60, 20, -60], [0.5, 0, 0, 2, 50, 0]],
    ['two arguments: natural size', canvas, [5, 7], [1, 0, 0, 1, 5, 7]],
    ['an image uses its natural size', image, [0, 0, 100, 80], [2, 0, 0, 2, 0, 0]],
    ['an image without natural size uses width and height', unloaded, [1, 2, 40, 40], [2, 0, 0, 4, 1, 2]],
    ['negative source extents move the source origin', square, [40, 60, -20, -40, 0, 0, 40, 80],
      [2, 0, 0, 2, -40, -40]],
    ['all four extents negative', square, [40, 60, -20, -40, 100, 100, -40, -80], [2, 0, 0, 2, 20, -20]],
    ['numeric strings are converted as drawImage does', canvas, ['5', '7'], [1, 0, 0, 1, 5, 7]],
  ];
  for (const [name, source, args, expected] of CASES) {
    test(name, () => assertMatrix(drawMatrix(Object.freeze({ ...source }), Object.freeze([...args])), expected));
  }

  it('takes an arguments object', () => {
    const args = (function () { return arguments; }(5, 7));
    assertMatrix(drawMatrix(canvas, args), [1, 0, 0, 1, 5, 7]);
  });

  describe('gives null', () => {
    const NULLS = [
      ['no arguments', canvas, []],
      ['one argument', canvas, [1]],
      ['three arguments', canvas, [1, 2, 3]],
      ['five arguments', canvas, [1, 2, 3, 4, 5]],
      ['six arguments', canvas, [1, 2, 3, 4, 5, 6]],
      ['seven arguments', canvas, [1, 2, 3, 4, 5, 6, 7]],
      ['nine arguments', canvas, [1, 2, 3, 4, 5, 6, 7, 8, 9]],
      ['a zero destination width', canvas, [0, 0, 0, 10]],
      ['a zero destination height', canvas, [0, 0, 10, -0]],
      ['a zero source width', square, [0, 0, 0, 10, 0, 0, 10, 10]],
      ['a zero-sized source', { width: 0, height: 30 }, [0, 0]],
      ['a source without size', {}, [0, 0]],
      ['no source', null, [0, 0]],
      ['a missing extent', canvas, [0, 0, undefined, 10]],
      ['a NaN position', canvas, [NaN, 0]],
      ['an infinite extent', canvas, [0, 0, Infinity, 10]],
      ['an infinite position', canvas, [-Infinity, 0]],
    ];
    for (const [name, source, args] of NULLS) {
      test(name, () => assert.equal(drawMatrix(source, args), null));
    }

    it('for missing argument lists', () => {
      assert.equal(drawMatrix(canvas), null);
      assert.equal(drawMatrix(canvas, null), null);
    });
  });
});

describe('aligned', () => {
  const target = frozen([0.5, 0, 0, 0.5, 100, 200]);
  const CASES = [
    ['the same matrix', [0.5, 0, 0, 0.5, 100, 200], undefined, true],
    ['a distance of exactly 2.5', [0.5, 0, 0, 0.5, 101.5, 202], undefined, true],
    ['a distance just over 2.5', [0.5, 0, 0, 0.5, 101.5, 202.001], undefined, false],
    ['2.5 along one axis', [0.5, 0, 0, 0.5, 97.5, 200], undefined, true],
    ['a linear entry off by exactly 0.002', [0.5, 0.002, 0, 0.5, 100, 200], undefined, false],
    ['a linear entry off by less than 0.002', [0.5, 0, -0.0019, 0.5, 100, 200], undefined, true],
    ['a scale off by 0.003', [0.503, 0, 0, 0.5, 100, 200], undefined, false],
    ['a vertical scale off by 0.003', [0.5, 0, 0, 0.497, 100, 200], undefined, false],
    ['a larger tolerance', [0.5, 0, 0, 0.5, 104, 197], 5, true],
    ['a zero tolerance and an exact match', [0.5, 0, 0, 0.5, 100, 200], 0, true],
    ['a zero tolerance and a small offset', [0.5, 0, 0, 0.5, 100.01, 200], 0, false],
    ['a NaN translation', [0.5, 0, 0, 0.5, NaN, 200], undefined, false],
    ['a NaN linear entry', [NaN, 0, 0, 0.5, 100, 200], undefined, false],
  ];
  for (const [name, m, tolerance, expected] of CASES) {
    test(name, () => assert.equal(aligned(frozen(m), target, tolerance), expected));
  }
});

describe('targetMatrix', () => {
  const picture = Object.freeze({ width: 1000, height: 800 });
  const CASES = [
    ['the height fits exactly', [[0.5, 0, 0, 0.5, 7, 9], picture, 800, 600, 100], [0.5, 0, 0, 0.5, 150, 100]],
    ['the width fits exactly', [[0.6, 0, 0, 0.5, 0, 0], picture, 800, 700, 100], [0.6, 0, 0, 0.5, 100, 150]],
    ['the default margin is 90', [[1, 0, 0, 1, 0, 0], { width: 100, height: 50 }, 280, 400],
      [1, 0, 0, 1, 90, 175]],
    ['a zero margin', [[1, 0, 0, 1, 0, 0], { width: 100, height: 50 }, 100, 50, 0], [1, 0, 0, 1, 0, 0]],
    ['small rotation within 0.001 is ignored', [[2, 0.001, -0.001, 2, 0, 0], { width: 10, height: 10 }, 400, 300],
      [2, 0, 0, 2, 190, 140]],
    ['the height does not fit by a pixel', [[0.5, 0, 0, 0.5, 0, 0], picture, 800, 599, 100], null],
    ['the width does not fit by a pixel', [[0.5, 0, 0, 0.5, 0, 0], picture, 699, 600, 100], null],
    ['the default margin leaves no room', [[1, 0, 0, 1, 0, 0], { width: 100, height: 50 }, 279, 400], null],
    ['a picture of unknown size', [[1, 0, 0, 1, 0, 0], {}, 800, 600], null],
  ];
  for (const [name, [m, image, width, height, margin], expected] of CASES) {
    test(name, () => {
      const result = targetMatrix(frozen(m), image, width, height, margin);
      if (expected === null) assert.equal(result, null);
      else assertMatrix(result, expected);
    });
  }

  describe('raises rotatedPieces', () => {
    const BAD = [
      ['a rotation in b', [0.5, 0.0011, 0, 0.5, 0, 0]],
      ['a rotation in c', [0.5, 0, -0.0011, 0.5, 0, 0]],
      ['a quarter turn', [0, 1, -1, 0, 0, 0]],
      ['a mirrored x axis', [-0.5, 0, 0, 0.5, 0, 0]],
      ['a mirrored y axis', [0.5, 0, 0, -0.5, 0, 0]],
      ['a collapsed axis', [0, 0, 0, 0.5, 0, 0]],
      ['a NaN scale', [NaN, 0, 0, 0.5, 0, 0]],
    ];
    for (const [name, m] of BAD) {
      test(name, () => assertCoded(() => targetMatrix(frozen(m), picture, 5000, 5000, 100), 'rotatedPieces',
        'Rotated pieces are not supported.'));
    }

    it('even when the picture would not fit', () => {
      assertCoded(() => targetMatrix(frozen([-1, 0, 0, 1, 0, 0]), picture, 10, 10), 'rotatedPieces',
        'Rotated pieces are not supported.');
    });
  });

  it('is aligned with a piece in place and not with one moved away', () => {
    const target = targetMatrix(frozen([0.5, 0, 0, 0.5, 3, 4]), picture, 800, 600, 100);
    assert.equal(aligned([0.5, 0, 0, 0.5, 151, 102], target), true);
    assert.equal(aligned([0.5, 0, 0, 0.5, 153, 102], target), false);
  });
});

describe('accountState', () => {
  const CASES = [
    ['no argument', undefined, 'unknown'],
    ['an empty object', {}, 'unknown'],
    ['absent icon with member facts', { present: false, hasName: true, classes: ['member'] }, 'unknown'],
    ['a name', { present: true, hasName: true }, 'member'],
    ['a name while unavailable', { present: true, hasName: true, unavailable: true }, 'member'],
    ['class member while reconnecting', { present: true, classes: ['reconnecting', 'member'] }, 'member'],
    ['class member beside guest', { present: true, classes: ['guest', 'member'] }, 'member'],
    ['class guest', { present: true, classes: ['guest'] }, 'guest'],
    ['class guest among others', { present: true, classes: ['icon', 'guest', 'small'] }, 'guest'],
    ['guest while unavailable', { present: true, classes: ['guest'], unavailable: true }, 'unknown'],
    ['guest and reconnecting', { present: true, classes: ['guest', 'reconnecting'] }, 'unknown'],
    ['guest and reconnected', { present: true, classes: ['guest', 'reconnected'] }, 'unknown'],
    ['guest and hide', { present: true, classes: ['hide', 'guest'] }, 'unknown'],
    ['guest and error', { present: true, classes: ['guest', 'error'] }, 'unknown'],
    ['no recognised class', { present: true, classes: ['icon', 'Guest', 'guests'] }, 'unknown'],
    ['no classes', { present: true }, 'unknown'],
    ['present but unavailable', { present: true, unavailable: true }, 'unknown'],
  ];
  for (const [name, input, expected] of CASES) {
    test(name, () => {
      const facts = input && Object.freeze({ ...input });
      if (facts?.classes) Object.freeze(facts.classes);
      assert.equal(accountState(facts), expected);
    });
  }
});
