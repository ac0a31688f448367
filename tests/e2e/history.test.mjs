// Back and forward without the menu: Alt+Left and Alt+Right, and the mouse's back and forward
// buttons (8 and 9), as in the runtime.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, requestClose, startDesktop, waitFor, windowsTitled } from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

// A page that says when it is shown (also from the back-forward cache), filled by a link.
const page = (name, next) => `<!doctype html><meta charset="utf-8"><title>${name}</title>
<style>html,body{margin:0;height:100%}a{display:block;height:100%;background:#eee}</style>
<a href="${next}">${name}</a>
<script>
  addEventListener('pageshow', () => {
    fetch('/report', { method: 'POST', body: JSON.stringify({ shown: ${JSON.stringify(name)} }) });
  });
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/a': page('a', '/b'), '/b': page('b', '/c'), '/c': page('c', '/a') });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

test('Alt+Left, Alt+Right and the mouse buttons 8 and 9 go back and forward', async () => {
  const program = await launch(desktop, [`${server.origin}/a`]);
  try {
    const main = await waitFor('the main window', async () =>
      (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
    const shown = () => server.reports.map((r) => r.shown).join(' ');
    const expectShown = (sequence, what) => waitFor(what, () => shown() === sequence, 15000).catch((error) => {
      throw new Error(`${error.message}; shown: ${shown()}`);
    });
    await expectShown('a', 'the first page');
    await desktop.x('xdotool', ['windowactivate', '--sync', main.id]);
    await desktop.x('xdotool', ['mousemove', String(main.x + 400), String(main.y + 300)]);
    await desktop.x('xdotool', ['click', '1']);
    await expectShown('a b', 'the second page');
    await desktop.x('xdotool', ['click', '1']);
    await expectShown('a b c', 'the third page');

    await desktop.x('xdotool', ['key', 'alt+Left']);
    await expectShown('a b c b', 'Alt+Left');
    await desktop.x('xdotool', ['key', 'alt+Left']);
    await expectShown('a b c b a', 'Alt+Left again');
    await desktop.x('xdotool', ['key', 'alt+Right']);
    await expectShown('a b c b a b', 'Alt+Right');
    await desktop.x('xdotool', ['click', '9']);
    await expectShown('a b c b a b c', 'the forward button');
    await desktop.x('xdotool', ['click', '8']);
    await expectShown('a b c b a b c b', 'the back button');
    await desktop.x('xdotool', ['click', '8']);
    await expectShown('a b c b a b c b a', 'the back button again');

    await requestClose(desktop, main.id);
    assert.equal((await program.exited).code, 0);
  } finally {
    await program.cleanup();
  }
});
