// A member on the real program: after the account report the piece-marking helper takes over,
// asks on screen which rows to mark, takes the answer from the keyboard, and the pieces of those
// rows come out painted in their column's colour with their labels.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { startFixtureServer } from '../fixtures/server.mjs';
import {
  launch, readText, repoRoot, requestClose, screenshot, startDesktop, waitFor, windowInfo, windowsTitled,
} from './support/desktop.mjs';

const run = promisify(execFile);
const artifacts = process.env.BRISVANE_ARTIFACTS || join(repoRoot, 'build', 'artifacts');

let desktop;
let site;

before(async () => {
  desktop = await startDesktop();
  site = await startFixtureServer();
});

after(async () => {
  await desktop?.stop();
  await site?.close();
});

async function mainWindow(program) {
  const windows = await windowsTitled(desktop, '.*', program.child.pid);
  return windows.find((w) => w.outer.width >= 1000) ?? null;
}

const captionOf = async (window) => (await desktop.x('xdotool', ['getwindowname', window.id])).trim();

// The pixels of a screen area as raw RGB.
async function grab(area) {
  const { stdout } = await run('import', ['-window', 'root', '-crop',
    `${area.width}x${area.height}+${area.x}+${area.y}`, '+repage', '-depth', '8', 'rgb:-'],
  { env: desktop.env, encoding: 'buffer', maxBuffer: 64 << 20 });
  return stdout;
}

function countColour(rgb, [r, g, b], tolerance = 3) {
  let count = 0;
  for (let i = 0; i + 2 < rgb.length; i += 3) {
    if (Math.abs(rgb[i] - r) <= tolerance && Math.abs(rgb[i + 1] - g) <= tolerance
      && Math.abs(rgb[i + 2] - b) <= tolerance) count += 1;
  }
  return count;
}

// The helper's background colours of the first columns, and the same after the lightening
// (white at 20 %) that even rows get.
const COLUMN_COLOURS = [[255, 0, 0], [0, 0, 255], [165, 42, 42], [255, 165, 0]];
const lightened = (c) => c.map((v) => Math.round(v * 0.8 + 255 * 0.2));
const TABLE = [64, 90, 80]; // the game canvas's background

// The labels written on the pieces: white glyphs with a black outline, read by OCR from the game
// canvas alone, with everything but the white glyph bodies blanked out.
async function labelsOnScreen(area) {
  const rgb = await grab(area);
  let [left, top, right, bottom] = [area.width, area.height, -1, -1];
  for (let i = 0, p = 0; i + 2 < rgb.length; i += 3, p += 1) {
    if (Math.abs(rgb[i] - TABLE[0]) + Math.abs(rgb[i + 1] - TABLE[1]) + Math.abs(rgb[i + 2] - TABLE[2]) > 12) continue;
    const x = p % area.width;
    const y = Math.floor(p / area.width);
    left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
  }
  if (right < 0) return [];
  const width = right - left + 1;
  const height = bottom - top + 1;
  const grey = Buffer.alloc(width * height);
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      const i = ((top + y) * area.width + left + x) * 3;
      grey[y * width + x] = rgb[i] > 225 && rgb[i + 1] > 225 && rgb[i + 2] > 225 ? 0 : 255;
    }
  }
  const dir = await mkdtemp(join(tmpdir(), 'brisvane-labels-'));
  try {
    const image = join(dir, 'labels.pgm');
    await writeFile(image, Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), grey]));
    const { stdout } = await run('tesseract', [image, '-', '--psm', '11'], { env: desktop.env });
    return stdout.split(/\s+/).filter((word) => /^\d,\d$/.test(word));
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Answer N marks rows 0 to N (labelled 1 to N + 1); even rows are lightened, odd ones plain. Two
// rows, so an unmarked row shows as colours missing rather than as a count against overlaps.
const cases = [
  { answer: '1', rows: [1, 2], plain: true, seed: 5 },
  { answer: '0', rows: [1], plain: false, seed: 6 },
];

for (const { answer, rows, plain, seed } of cases) {
  test(`a member answers ${answer} to the row prompt by keys and rows ${rows.join(' and ')} are marked`, async () => {
    await mkdir(artifacts, { recursive: true });
    const query = `account=member&size=4x2&piece=120&seed=${seed}`;
    const program = await launch(desktop, [`http://localhost:${site.port}/puzzle/?${query}`]);
    try {
      const window = await waitFor('the main window', () => mainWindow(program), 30000);
      await waitFor('the member report in the caption', async () =>
        (await captionOf(window)).startsWith('Brisvane: JIGIDI_MODE=member'), 30000);

      // The helper asks once the page shows the grid size; the page waits for the answer.
      let seen = '';
      await waitFor('the row prompt on screen', async () => {
        seen = await readText(desktop, await windowInfo(desktop, window.id));
        return /Zadejte\s+\S+\s+riadku/.test(seen);
      }, 60000, 500).catch((error) => { throw new Error(`${error.message}; read: ${seen}`); });
      if (answer === '1') await screenshot(desktop, join(artifacts, 'member-prompt.png'));
      // The helper came with a reload of the launch URL after the report.
      const pageLoads = site.requests.filter((url) => url === `/puzzle/?${query}`);
      assert.equal(pageLoads.length, 2, 'the launch URL loaded once for the report and once with the helper');

      const caption = await waitFor('the grid size in the caption', async () => {
        const text = await captionOf(window);
        return text.includes('Jigidi: cols=4 rows=2') ? text : null;
      });
      const info = ': info-creator=[by Ines Varga (4 × 2)]';
      assert.ok(caption.includes(info), caption);
      assert.ok(caption.indexOf(info) < caption.indexOf(': Jigidi: cols=4 rows=2'),
        'the information line is reported before the size read from it');

      await desktop.x('xdotool', ['key', '--delay', '80', ...answer.split(''), 'Return']);
      const area = await windowInfo(desktop, window.id);
      const counts = await waitFor('the marked pieces on screen', async () => {
        const rgb = await grab(area);
        const found = COLUMN_COLOURS.map((c) => ({ plain: countColour(rgb, c), light: countColour(rgb, lightened(c)) }));
        return found.every((f) => f.light > 500 && (!plain || f.plain > 500)) ? found : null;
      }, 30000, 500);
      if (answer === '1') await screenshot(desktop, join(artifacts, 'member-markings.png'));
      if (!plain) {
        assert.ok(counts.every((f) => f.plain < 50), `plain row colours: ${counts.map((f) => f.plain).join(' ')} px`);
      }

      // The labels: row and column counted from 1.
      const labels = [...new Set(await labelsOnScreen(area))];
      for (let row = 1; row <= 2; row += 1) {
        assert.equal(labels.some((l) => l.startsWith(`${row},`)), rows.includes(row),
          `row ${row}; labels read: ${labels.join(' ')}`);
      }

      await requestClose(desktop, window.id);
      assert.equal((await program.exited).code, 0);
    } finally {
      await program.cleanup();
    }
  });
}
