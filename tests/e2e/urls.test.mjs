// Launch URLs whose percent escapes are not UTF-8 (or escape a NUL) are valid URLs: the program
// requests them from the server exactly as given.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

before(async () => {
  desktop = await startDesktop();
  const page = '<!doctype html><meta charset="utf-8"><title>page</title><p>here</p>';
  server = await startPageServer({ '/plain.html': page, '/trips/Autumn_Part2.json&n=%FF%FE%E9|Ben': page });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

const targets = [
  '/plain.html?q=%FF%FE%E9',
  '/plain.html?%00x',
  '/plain.html?q=%C3%A9%FF&r=%00',
  '/trips/Autumn_Part2.json&n=%FF%FE%E9|Ben',
];

for (const target of targets) {
  test(`${target} is requested as given`, async () => {
    const program = await launch(desktop, [`${server.origin}${target}`]);
    try {
      await waitFor(`the request for ${target}`, () => server.requested(target) > 0, 30000)
        .catch((error) => { throw new Error(`${error.message}; requests: ${server.requests.join(' ')}`); });
      const main = await waitFor('the main window', async () =>
        (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
      await requestClose(desktop, main.id);
      assert.equal((await program.exited).code, 0);
    } finally {
      await program.cleanup();
    }
  });
}
