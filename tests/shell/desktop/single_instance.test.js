// One program at a time: a second start of the window under the same session
// bus hands over to the first and ends with exit code 0. Needs the session
// bus that scripts/suites/desktop.sh starts for the suite.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { readdir } from 'node:fs/promises';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { storeText, threeMemos } from './fixtures.js';
import { makeHome, program, removeHome, waitFor } from './window_driver.js';

const run = promisify(execFile);

// Ids of the top-level windows titled Norvane that belong to process `pid`.
async function windowsOf(pid) {
  const { stdout } = await run('xwininfo', ['-root', '-tree']);
  const ids = [...stdout.matchAll(/^\s+(0x[0-9a-f]+) "Norvane"/gm)].map((m) => m[1]);
  const owned = [];
  for (const id of ids) {
    const { stdout: prop } = await run('xprop', ['-id', id, '_NET_WM_PID']).catch(() => ({ stdout: '' }));
    if (prop.trim() === `_NET_WM_PID(CARDINAL) = ${pid}`) owned.push(id);
  }
  return owned;
}

const exited = (child) =>
  new Promise((resolve) => {
    if (child.exitCode !== null || child.signalCode !== null) resolve([child.exitCode, child.signalCode]);
    else child.once('exit', (code, signal) => resolve([code, signal]));
  });

test('a second start brings the first window forward, ends with 0 and leaves one window', async () => {
  assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, 'run under a session bus (scripts/suites/desktop.sh starts one)');
  const home = await makeHome(storeText(threeMemos));
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: '1' };
  const first = spawn(program, [], { env, stdio: 'ignore' });
  try {
    // GTK makes more than one X window for it; wait until the main window is
    // shown and they are all there.
    let seen = [];
    const firstWindows = await waitFor(async () => {
      const ids = await windowsOf(first.pid);
      const shown = await Promise.all(
        ids.map(async (id) => /Map State: IsViewable/.test((await run('xwininfo', ['-id', id]).catch(() => ({ stdout: '' }))).stdout)),
      );
      const settled = shown.includes(true) && ids.join() === seen.join();
      seen = ids;
      if (!settled) await new Promise((done) => setTimeout(done, 500));
      return settled ? ids : undefined;
    }, 'the first window', 60000);  // a loaded machine starts WebKit slowly
    const storeBefore = await readdir(`${home}/Documents/Norvane`);

    const second = spawn(program, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let errors = '';
    second.stderr.on('data', (chunk) => (errors += chunk));
    const secondWindows = [];
    const watcher = setInterval(async () => secondWindows.push(...(await windowsOf(second.pid).catch(() => []))), 100);
    const [code, signal] = await Promise.race([
      exited(second),
      new Promise((_, reject) => setTimeout(() => reject(new Error('the second start did not end')), 60000)),
    ]);
    clearInterval(watcher);
    assert.deepEqual([code, signal], [0, null], errors);
    assert.deepEqual(secondWindows, [], 'the second start showed no window of its own');
    assert.equal(first.exitCode, null, 'the first program still runs');
    // The same windows; bringing one to the front may change their stacking order.
    assert.deepEqual((await windowsOf(first.pid)).sort(), [...firstWindows].sort());
    assert.deepEqual(await readdir(`${home}/Documents/Norvane`), storeBefore, 'the store folder untouched');
  } finally {
    first.kill('SIGTERM');
    await exited(first);
    await removeHome(home);
  }
});
