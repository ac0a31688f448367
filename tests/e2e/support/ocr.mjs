// Finding text on the screen: OCR with word positions, so a test can click what a person reads.
import { execFile } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const SCALE = 3; // small interface fonts read far better enlarged

// Every word tesseract reads in `area` ({ x, y, width, height } on the screen), with its box in
// screen coordinates.
export async function wordsOnScreen(desktop, area) {
  const dir = await mkdtemp(join(tmpdir(), 'brisvane-ocr-'));
  try {
    const image = join(dir, 'area.png');
    await desktop.x('import', ['-window', 'root', '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`,
      '+repage', '-resize', `${SCALE * 100}%`, image]);
    const { stdout } = await run('tesseract', [image, '-', 'tsv'], { env: desktop.env });
    const words = [];
    for (const line of stdout.split('\n').slice(1)) {
      const cells = line.split('\t');
      if (cells.length < 12 || cells[11].trim() === '') continue;
      const [left, top, width, height] = cells.slice(6, 10).map(Number);
      words.push({
        text: cells[11].trim(),
        x: area.x + left / SCALE, y: area.y + top / SCALE, width: width / SCALE, height: height / SCALE,
        line: cells.slice(2, 5).join('.'),
      });
    }
    return words;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// The screen box of `phrase` (words in a row on one line), or null.
export async function findPhrase(desktop, area, phrase) {
  const wanted = phrase.split(/\s+/);
  const words = await wordsOnScreen(desktop, area);
  for (let i = 0; i + wanted.length <= words.length; i += 1) {
    const run = words.slice(i, i + wanted.length);
    if (run.every((w, k) => w.line === run[0].line && w.text === wanted[k])) {
      const x = run[0].x;
      const y = Math.min(...run.map((w) => w.y));
      const right = Math.max(...run.map((w) => w.x + w.width));
      const bottom = Math.max(...run.map((w) => w.y + w.height));
      return { x, y, width: right - x, height: bottom - y };
    }
  }
  return null;
}

// All the text read in `area`, as one line.
export async function textOnScreen(desktop, area) {
  return (await wordsOnScreen(desktop, area)).map((w) => w.text).join(' ');
}
