// A trip page of the route planner on the real program, as a person sees it: the stop headings
// turn into the trip's names a little over a second after the page has loaded, and stay so when
// the page draws its list again.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { startRouteServer } from '../fixtures/routes/server.mjs';
import {
  launch, requestClose, sleep, startDesktop, waitFor, windowInfo, windowsTitled,
} from './support/desktop.mjs';
import { findPhrase, textOnScreen } from './support/ocr.mjs';

const run = promisify(execFile);
const RENAME_DELAY = 1200;
const NAMES = ['Iris', 'Tomas', 'Olga Berg'];
const TITLES = ['Old Town Square', 'Riverside Walk', 'Castle Hill'];

let desktop;
let routes;
let elsewhere;  // the same pages on a second origin: another port of 127.0.0.1

before(async () => {
  desktop = await startDesktop();
  routes = await startRouteServer();
  elsewhere = await startRouteServer();
});

after(async () => {
  await desktop?.stop();
  await routes?.close();
  await elsewhere?.close();
});

async function mainWindow(program) {
  const windows = await windowsTitled(desktop, '.*', program.child.pid);
  return windows.find((w) => w.outer.width >= 1000) ?? null;
}

const captionOf = async (window) => (await desktop.x('xdotool', ['getwindowname', window.id])).trim();
const renamed = (text) => NAMES.every((name) => text.includes(name)) && !TITLES.some((t) => text.includes(t));
// The trip's stops, under its header.
const listArea = (w) => ({ x: w.x, y: w.y, width: w.width, height: 420 });

test('the stop headings take the trip\'s names 1.2 s after the load and keep them through redraws', async () => {
  const dir = await mkdtemp(join(tmpdir(), 'brisvane-route-'));
  // The page itself puts the names into window.name, as the planner does for a shared trip.
  const path = `/trips/Autumn_Part2.json?names=${NAMES.join('|').replace(/ /g, '+')}`;
  const program = await launch(desktop, [`${routes.origin}${path}`]);
  try {
    const window = await waitFor('the main window', () => mainWindow(program), 30000);
    const area = listArea(await windowInfo(desktop, window.id));
    const loaded = await waitFor('the page\'s script requested',
      () => routes.requests.find((r) => r.url === '/assets/trip.js'), 30000, 20);
    assert.equal(await captionOf(window), 'Part2');

    // Screens as fast as they come, read afterwards: nothing may be renamed before the delay.
    const shots = [];
    while (Date.now() < loaded.time + RENAME_DELAY + 1500) {
      const file = join(dir, `${shots.length}.png`);
      const time = Date.now();
      await run('import', ['-window', 'root', '-crop', `${area.width}x${area.height}+${area.x}+${area.y}`,
        '+repage', file], { env: desktop.env });
      shots.push({ file, time });
    }
    let firstRenamed = null;
    let unrenamed = 0;
    for (const shot of shots) {
      await run('convert', [shot.file, '-resize', '300%', shot.file]);
      const { stdout } = await run('tesseract', [shot.file, '-'], { env: desktop.env });
      const text = stdout.replace(/\s+/g, ' ');
      if (renamed(text)) {
        firstRenamed ??= shot;
        continue;
      }
      assert.ok(!NAMES.some((name) => text.includes(name)),
        `a name on screen ${shot.time - loaded.time} ms after the load: ${text}`);
      if (TITLES.every((t) => text.includes(t))) unrenamed += 1;
    }
    assert.ok(unrenamed > 0, 'the page was seen with its own titles first');
    if (firstRenamed) {
      assert.ok(firstRenamed.time - loaded.time >= RENAME_DELAY - 50,
        `renamed ${firstRenamed.time - loaded.time} ms after the page was requested`);
    }
    await waitFor('the names on screen', async () => renamed(await textOnScreen(desktop, area)), 20000, 500);
    await waitFor('the names in the caption', async () =>
      (await captionOf(window)) === `Part2: ${NAMES.join(' - ')}`);

    // A person asks for fresh times three times in a row: the page draws its list anew each time.
    const button = await findPhrase(desktop, area, 'Refresh times');
    assert.ok(button, 'the page\'s refresh button on screen');
    const x = String(Math.round(button.x + button.width / 2));
    const y = String(Math.round(button.y + button.height / 2));
    await desktop.x('xdotool', ['mousemove', '--sync', x, y, 'click', '--repeat', '3', '--delay', '120', '1']);
    let seen = '';
    await waitFor('the redrawn list', async () => /Updated/.test(seen = await textOnScreen(desktop, area)), 20000, 300)
      .catch((error) => { throw new Error(`${error.message}; read: ${seen}`); });
    for (let look = 0; look < 4; look += 1) {
      await sleep(300);
      const text = await textOnScreen(desktop, area);
      assert.ok(renamed(text), `after the redraw: ${text}`);
      assert.ok(/Updated/.test(text), `after the redraw: ${text}`);
    }
    // The fourth stop has no name and keeps its own title.
    assert.match(await textOnScreen(desktop, area), /Botanical Garden/);

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
    await rm(dir, { recursive: true, force: true });
  }
});

test('the launch URL\'s names stay on its origin; a page elsewhere renames with its own names only', async () => {
  // Each page reports what it shows and what it posted to the host once the rename script has run
  // there, then goes on: from the launch origin to a page on the second origin without names of
  // its own, and from there to one that has its own.
  const own = `${elsewhere.origin}/trips/Winter_Part4.json#report=1&names=Dana|Eli`;
  const bare = `${elsewhere.origin}/trips/Winter_Part3.json#report=1&next=${encodeURIComponent(own)}`;
  const launchUrl = `${routes.origin}/trips/Autumn_Part2.json#report=1&next=${encodeURIComponent(bare)}&n=Private+Person|Other+Name`;
  const program = await launch(desktop, [launchUrl]);
  try {
    const window = await waitFor('the main window', () => mainWindow(program), 30000);
    await waitFor('the reports of the three pages', () => routes.reports.length >= 1 && elsewhere.reports.length >= 2, 60000, 100);
    const [launched] = routes.reports;
    const [bareReport, ownReport] = elsewhere.reports;

    assert.ok(launched.renameScriptRan);
    assert.deepEqual(launched.headings, ['Private Person', 'Other Name', 'Castle Hill', 'Botanical Garden']);
    assert.deepEqual(launched.posted, ['Private Person - Other Name']);

    assert.ok(bareReport.renameScriptRan, 'the rename script also runs on the second origin');
    assert.deepEqual(bareReport.headings, ['Old Town Square', 'Riverside Walk', 'Castle Hill', 'Botanical Garden']);
    assert.deepEqual(bareReport.posted, [], 'the second origin learns nothing of the launch URL\'s names');

    assert.ok(ownReport.renameScriptRan);
    assert.deepEqual(ownReport.headings, ['Dana', 'Eli', 'Castle Hill', 'Botanical Garden']);
    assert.deepEqual(ownReport.posted, ['Dana - Eli']);
    let caption = '';
    await waitFor('the caption', async () => (caption = await captionOf(window)) === 'Part2: Private Person - Other Name: Dana - Eli')
      .catch((error) => { throw new Error(`${error.message}; read: ${caption}`); });

    await requestClose(desktop, window.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
