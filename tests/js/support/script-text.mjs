// A page script as a build carries it: the build's own step (resources/ScriptText.cmake) writes
// the settings in, so the tests load exactly what a program built with those settings embeds.
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { repoRoot } from './chromium.mjs';

const run = promisify(execFile);
const CMAKE = process.env.CMAKE_COMMAND || 'cmake';

// The text of `relative` (from the repository root) built for the puzzle site `domain`.
export async function builtScript(relative, { domain }) {
  const folder = await mkdtemp(join(tmpdir(), 'brisvane-script-'));
  try {
    const output = join(folder, basename(relative));
    await run(CMAKE, [
      `-DINPUT=${join(repoRoot, relative)}`, `-DOUTPUT=${output}`, `-DPUZZLE_DOMAIN=${domain}`,
      '-P', join(repoRoot, 'resources/ScriptText.cmake'),
    ]);
    return await readFile(output, 'utf8');
  } finally {
    await rm(folder, { recursive: true, force: true });
  }
}
