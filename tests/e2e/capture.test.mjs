// The solver's record of the transform a piece is drawn under, in the program's engine: WebKit
// stores and rounds transforms in its own way, so the random call sequences that are checked
// against getTransform in Chromium run here too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { guestBundle, pagesRoot } from '../js/solver-harness.mjs';
import { transformSequences } from '../js/support/transform-sequences.mjs';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

before(async () => {
  desktop = await startDesktop();
  const [bundle, kit, game] = await Promise.all([
    guestBundle(), readFile(join(pagesRoot, 'kit.js'), 'utf8'), readFile(join(pagesRoot, 'game.html'), 'utf8'),
  ]);
  const seeds = Array.from({ length: 60 }, (_, i) => 2000 + i * 7919);
  // The solver with its probe as the page's first script, as the guest bundle comes before a
  // page's own; on 127.0.0.1 the program adds no bundle of its own.
  const page = game
    .replace('<head>', () => `<head><script>${bundle}</script>`)
    .replace('<script src="/kit.js"></script>', () => `<script>${kit}</script>`)
    .replace('</body>', () => `<script>
  let result;
  try { result = (${transformSequences})(${JSON.stringify(seeds)}, 300); } catch (error) { result = String(error); }
  fetch('/report', { method: 'POST', body: JSON.stringify(result) });
</script></body>`);
  server = await startPageServer({ '/capture.html': page });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

test('the recorded transform follows getTransform exactly over random sequences of calls', async () => {
  const program = await launch(desktop, [`${server.origin}/capture.html`]);
  try {
    const result = await waitFor('the page\'s report', () => server.reports[0], 60000, 100);
    assert.equal(typeof result, 'object', `the page reported ${result}`);
    assert.ok(result.compared > 60 * 2 * 60, `${result.compared} comparisons`);
    assert.deepEqual(result.mismatches, []);
    const window = (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000);
    if (window) await requestClose(desktop, window.id);
  } finally {
    await program.cleanup();
  }
});
