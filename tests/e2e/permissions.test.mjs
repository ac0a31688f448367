// A page asking for a permission the program leaves open: the user is asked, and the page gets
// the user's answer, either way.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  launch, readText, requestClose, sleep, startDesktop, waitFor, windowInfo, windowsTitled,
} from './support/desktop.mjs';
import { startPageServer } from './support/pages.mjs';

let desktop;
let server;

// Asks to show notifications when clicked and reports the answer.
const askPage = `<!doctype html><meta charset="utf-8"><title>ask</title>
<body style="margin:0;height:100vh;background:#eee">
<script>
  document.body.addEventListener('click', async () => {
    const answer = await Notification.requestPermission();
    fetch('/report', { method: 'POST', body: JSON.stringify({ answer }) });
  });
  fetch('/ready');
</script>`;

before(async () => {
  desktop = await startDesktop();
  server = await startPageServer({ '/ask': askPage });
});

after(async () => {
  await desktop?.stop();
  await server?.close();
});

// Clicks the program's page, which then asks; answers the main window and the prompt, found by
// its title.
async function clickForPrompt(program, title) {
  const main = await waitFor('the main window', async () =>
    (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
  await waitFor('the page', () => server.requested('/ready') === 1);
  await desktop.x('xdotool', ['mousemove', String(main.x + 400), String(main.y + 300), 'click', '1']);
  const prompt = await waitFor(`the prompt "${title}"`, async () => (await windowsTitled(desktop, title, program.child.pid))[0]);
  return { main, prompt };
}

for (const [key, expected] of [['alt+a', 'granted'], ['alt+b', 'denied']]) {
  test(`the user is asked, and ${key} gives the page "${expected}"`, async () => {
    server.reports.length = 0;
    server.requests.length = 0;
    const program = await launch(desktop, [`${server.origin}/ask`]);
    try {
      const { main, prompt } = await clickForPrompt(program, 'Permission request');
      assert.ok(prompt.transientFor, 'the prompt belongs to the main window');
      const text = await readText(desktop, await windowInfo(desktop, prompt.id));
      assert.match(text, /notifications/i, `the prompt says what is asked: ${text}`);
      assert.equal(server.reports.length, 0, 'the page waits for the answer');

      await desktop.x('xdotool', ['windowactivate', '--sync', prompt.id]);
      await desktop.x('xdotool', ['key', key]);
      await waitFor('the answer', () => server.reports.length === 1);
      assert.deepEqual(server.reports[0], { answer: expected });
      await waitFor('the prompt gone', async () =>
        (await windowsTitled(desktop, 'Permission request', program.child.pid)).length === 0);

      await requestClose(desktop, main.id);
      assert.equal((await program.exited).code, 0);
    } finally {
      await program.cleanup();
    }
  });
}

// The prompt in the user's language, as LANGUAGE chooses it ahead of the locale (C.UTF-8 here:
// gettext ignores LANGUAGE in the plain C locale): its title, question and buttons, and the
// button's own Alt key answers.
for (const { language, title, question, buttons, key } of [
  { language: 'de', title: 'Berechtigungsanfrage', question: /Benachrichtigungen anzeigen/, buttons: [/Blockieren/, /Zulassen/], key: 'alt+z' },
  { language: 'cs', title: 'Žádost o oprávnění', question: /chce zobrazovat/, buttons: [/Blokovat/, /Povolit/], key: 'alt+p' },
]) {
  test(`with LANGUAGE=${language} the prompt speaks that language`, async () => {
    server.reports.length = 0;
    server.requests.length = 0;
    const program = await launch(desktop, [`${server.origin}/ask`], { env: { LANG: 'C.UTF-8', LC_ALL: undefined, LC_MESSAGES: undefined, LANGUAGE: language } });
    try {
      const { main, prompt } = await clickForPrompt(program, title);
      const text = await readText(desktop, await windowInfo(desktop, prompt.id));
      for (const expected of [question, ...buttons]) assert.match(text, expected, `read: ${text}`);

      await desktop.x('xdotool', ['windowactivate', '--sync', prompt.id]);
      await desktop.x('xdotool', ['key', key]);
      await waitFor('the answer', () => server.reports.length === 1);
      assert.deepEqual(server.reports[0], { answer: 'granted' });

      await requestClose(desktop, main.id);
      assert.equal((await program.exited).code, 0);
    } finally {
      await program.cleanup();
    }
  });
}

// Runs the program on `home` until the page has its answer; answers the prompt with `key` if one
// shows. Returns whether a prompt showed.
async function askOnce(home, key) {
  server.reports.length = 0;
  server.requests.length = 0;
  const program = await launch(desktop, [`${server.origin}/ask`], { home });
  try {
    const main = await waitFor('the main window', async () =>
      (await windowsTitled(desktop, '.*', program.child.pid)).find((w) => w.outer.width >= 1000));
    await waitFor('the page', () => server.requested('/ready') === 1);
    await desktop.x('xdotool', ['mousemove', String(main.x + 400), String(main.y + 300), 'click', '1']);
    let prompted = false;
    await waitFor('the answer', async () => {
      const prompt = (await windowsTitled(desktop, 'Permission request', program.child.pid))[0];
      if (prompt && key) {
        prompted = true;
        await desktop.x('xdotool', ['windowactivate', '--sync', prompt.id]);
        await desktop.x('xdotool', ['key', key]);
        await sleep(500);
      }
      return server.reports.length === 1;
    });
    await requestClose(desktop, main.id);
    assert.equal((await program.exited).code, 0);
    return { prompted, answer: server.reports[0].answer };
  } finally {
    await program.cleanup();
  }
}

test('the answer is kept in the user-data folder for the next run, and a damaged file is read past', async () => {
  const home = await mkdtemp(join(tmpdir(), 'brisvane-e2e-'));
  try {
    assert.deepEqual(await askOnce(home, 'alt+a'), { prompted: true, answer: 'granted' });
    const file = (await desktop.x('find', [home, '-name', 'permission-answers'])).trim();
    assert.ok(file, 'the answer is in a file of the user-data folder');
    assert.equal(await readFile(file, 'utf8'), `allow notifications ${server.origin}\n`);
    assert.deepEqual(await askOnce(home, null), { prompted: false, answer: 'granted' });

    await writeFile(file, `junk\nallow\nblock notifications ${server.origin}\nallow notifications a b\n\0\xff\n`);
    assert.deepEqual(await askOnce(home, null), { prompted: false, answer: 'denied' });
  } finally {
    await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
});
