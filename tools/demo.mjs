// The demo without a screen: the program on the local puzzle site on a virtual display of its
// own, the solver started with a real click, and screenshots of the panel, a run in progress and
// the solved puzzle saved into a folder.
//
//   node tools/demo.mjs [--program build/dev/bin/brisvane] [--out build/demo]
import { parseArgs } from 'node:util';
import { mkdir } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { startFixtureServer } from '../tests/fixtures/server.mjs';
import {
  launch, repoRoot, requestClose, sleep, startDesktop, waitFor, windowsTitled,
} from '../tests/e2e/support/desktop.mjs';
import { findPhrase, textOnScreen } from '../tests/e2e/support/ocr.mjs';

const DEMO_PUZZLE = 'size=8x6&seed=3';

const { values } = parseArgs({
  options: {
    program: { type: 'string', default: join(repoRoot, 'build/dev/bin/brisvane') },
    out: { type: 'string', default: join(repoRoot, 'build/demo') },
  },
});
const out = resolve(values.out);
await mkdir(out, { recursive: true });

const desktop = await startDesktop();
const site = await startFixtureServer();
// The dev build treats "localhost" as the puzzle site.
const program = await launch(desktop, [`http://localhost:${site.port}/puzzle/?${DEMO_PUZZLE}`],
  { program: resolve(values.program) });
const shots = [];
async function shoot(window, name) {
  const file = join(out, name);
  const { x, y, width, height } = window.outer;
  await desktop.x('import', ['-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage', file]);
  shots.push(file);
}
let status = 1;
try {
  const window = await waitFor('the window', async () => {
    const list = await windowsTitled(desktop, '.*', program.child.pid);
    return list.find((w) => w.outer.width >= 1000) ?? null;
  }, 60000);
  process.stdout.write('The program is open on the local puzzle site; waiting for the solver\'s panel…\n');
  const corner = { x: window.x, y: window.y + window.height - 260, width: 360, height: 260 };
  const start = await waitFor('the panel', async () => {
    const text = await textOnScreen(desktop, corner);
    return /Ready/.test(text) ? findPhrase(desktop, corner, 'Solve puzzle') : null;
  }, 90000, 500);
  await shoot(window, '1-panel.png');

  await desktop.x('xdotool', ['mousemove', '--sync', String(Math.round(start.x + start.width / 2)),
    String(Math.round(start.y + start.height / 2)), 'click', '1']);
  process.stdout.write('"Solve puzzle" clicked; the puzzle is being solved…\n');
  await waitFor('a few pieces in place', async () => /Solving: ([5-9]|\d\d+)\//.test(await textOnScreen(desktop, corner)),
    60000, 300);
  await shoot(window, '2-solving.png');

  await waitFor('the solved puzzle', () => site.requests.some((url) => url.startsWith('/puzzle/events?type=complete')),
    300000, 250);
  await sleep(800); // the panel's last word and the game's last frame
  await shoot(window, '3-solved.png');
  await requestClose(desktop, window.id);
  await program.exited;
  status = 0;
} catch (error) {
  process.stderr.write(`The demo did not finish: ${error.message}\n${program.output.slice(-2000)}\n`);
} finally {
  await program.cleanup();
  await site.close();
  await desktop.stop();
}
if (status === 0) {
  process.stdout.write(`Screenshots of the demo are in ${out}:\n${shots.map((f) => `  ${f}\n`).join('')}`);
}
process.exit(status);
