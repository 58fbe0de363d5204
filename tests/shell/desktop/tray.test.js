// The window that stays in the tray: closing hides it, the global shortcut
// brings it back, the shortcut can be rebound, the program can start at
// login and can paste a copied memo into the window the user came from.
// Runs under the Xvfb and session bus of scripts/suites/desktop.sh, with a
// small GTK program of our own as the other program (other_window.c).

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, readFile, writeFile, stat } from 'node:fs/promises';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { storeText, threeMemos } from './fixtures.js';
import { WindowSession, makeHome, program, programProcesses, removeHome, waitFor } from './window_driver.js';

const run = promisify(execFile);
const otherProgram = process.env.NORVANE_OTHER_WINDOW ?? path.resolve('build/norvane_other_window');
const settingsFile = (home) => path.join(home, '.config', 'Norvane', 'settings.json');
const autostartEntry = (home) => path.join(home, '.config', 'autostart', 'com.tesselink.norvane.desktop');
const trayNotice =
  '창을 닫아도 Norvane은 트레이에서 계속 실행됩니다. 끝내려면 Ctrl+Q를 누르거나 트레이 메뉴에서 "Norvane 종료"를 고르세요.';

const statusMessage = (session) =>
  session.run("return document.querySelector('.status-bar .flash-message')?.textContent ?? '';");

// Calls the host object's settings in the page: { value } or { error }.
const settingsCall = (session, method, changes) =>
  session.runAsync(
    `const done = arguments[arguments.length - 1];
     norvaneHost.settings.${method}(arguments[0]).then((value) => done({ value }), (error) => done({ error }));`,
    changes ?? null,
  );

async function openBoard(home, args = []) {
  const session = await WindowSession.start(home, { binary: program, args: ['--automation', ...args] });
  try {
    await waitFor(() => session.run("return document.querySelector('.memo-grid') !== null;"), 'the board', 60000);
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

// The X windows titled Norvane of process `pid`, each with whether it is shown.
async function windowsOf(pid) {
  const { stdout } = await run('xwininfo', ['-root', '-tree']);
  const ids = [...stdout.matchAll(/^\s+(0x[0-9a-f]+) "Norvane"/gm)].map((m) => m[1]);
  const owned = [];
  for (const id of ids) {
    const { stdout: prop } = await run('xprop', ['-id', id, '_NET_WM_PID']).catch(() => ({ stdout: '' }));
    if (prop.trim() !== `_NET_WM_PID(CARDINAL) = ${pid}`) continue;
    const { stdout: info } = await run('xwininfo', ['-id', id]).catch(() => ({ stdout: '' }));
    owned.push({ id, shown: /Map State: IsViewable/.test(info) });
  }
  return owned;
}
const isShown = async (pid) => (await windowsOf(pid)).some((w) => w.shown);

// Starts other_window with `args`; `lines` collects what it prints.
function startOther(...args) {
  const child = spawn(otherProgram, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  const lines = [];
  createInterface({ input: child.stdout }).on('line', (line) => lines.push(line));
  return {
    child,
    lines,
    stop: () =>
      new Promise((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) return resolve();
        child.once('exit', resolve);
        child.kill('SIGTERM');
      }),
  };
}
const fromHex = (hex) => Buffer.from(hex, 'hex').toString('utf8');

async function closeWindowsOf(pid) {
  for (const { id } of await windowsOf(pid)) await run(otherProgram, ['close', id]);
}

const searchFocusedWith = (session, text) =>
  session.run(
    `const field = document.activeElement;
     return field?.id === 'memo-search' && field.value === arguments[0] && document.hasFocus();`,
    text,
  );

test('closing hides the window, the program lives on, and the shortcut brings it back to the search field', async () => {
  const home = await makeHome(storeText(threeMemos));
  const session = await openBoard(home);
  try {
    const { program: pid } = await programProcesses(session);
    assert.ok(await isShown(pid), 'the window is shown at start');
    await closeWindowsOf(pid);
    await waitFor(async () => !(await isShown(pid)), 'the window to be hidden');
    assert.ok((await programProcesses(session)).program, 'the program still runs');
    assert.equal(await statusMessage(session), trayNotice);
    assert.equal(JSON.parse(await readFile(settingsFile(home), 'utf8')).trayNoticeShown, true);

    await session.run(`const field = document.getElementById('memo-search');
      field.value = 'old'; field.blur();`);
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+m']);
    // The first key after the shortcut replaces the selected search text.
    await run('xdotool', ['type', 'q']);
    await waitFor(() => searchFocusedWith(session, 'q'), 'the typed letter in the search field');
    assert.ok(await isShown(pid));

    // Closed once more, it says nothing again.
    await session.run("document.querySelector('.status-bar .flash-message')?.replaceChildren();");
    await closeWindowsOf(pid);
    await waitFor(async () => !(await isShown(pid)), 'the window to be hidden again');
    assert.notEqual(await statusMessage(session), trayNotice);
  } finally {
    await session.close();
    await removeHome(home);
  }
});

test('with closeToTray off, closing ends the program', async () => {
  const home = await makeHome(storeText(threeMemos));
  await mkdir(path.dirname(settingsFile(home)), { recursive: true });
  await writeFile(settingsFile(home), '{"closeToTray": false}');
  const session = await openBoard(home);
  try {
    const { program: pid } = await programProcesses(session);
    await closeWindowsOf(pid);
    await waitFor(async () => (await programProcesses(session)).program === undefined, 'the program to end');
  } finally {
    await session.close().catch(() => {});
    await removeHome(home);
  }
});

test('a shortcut another program holds is refused with the message, and the old one stays', async () => {
  const home = await makeHome(storeText(threeMemos));
  const holder = startOther('grab', 'k', 'ca');
  const session = await openBoard(home);
  try {
    await waitFor(() => holder.lines.includes('grabbed'), 'the other program to hold Ctrl+Alt+K');
    const refused = await settingsCall(session, 'set', { shortcut: 'Ctrl+Alt+K' });
    assert.deepEqual(refused, {
      error: '다른 프로그램이 이미 Ctrl+Alt+K 조합을 쓰고 있습니다. 다른 조합을 고르세요. 단축키는 그대로입니다.',
    });
    assert.equal((await settingsCall(session, 'get')).value.shortcut, 'Ctrl+Alt+M');
    await assert.rejects(stat(settingsFile(home)), 'nothing was saved');

    // The old shortcut still summons the window.
    await session.run("const field = document.getElementById('memo-search'); field.value = 'x'; field.blur();");
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+m']);
    await waitFor(() => searchFocusedWith(session, 'x'), 'Ctrl+Alt+M to summon the window');

    // A free one is taken, saved, and summons; the old one is let go.
    const taken = await settingsCall(session, 'set', { shortcut: 'ctrl+shift+j' });
    assert.deepEqual(taken, {
      value: { shortcut: 'Ctrl+Shift+J', closeToTray: true, startAtLogin: false, pasteAfterCopy: false },
    });
    assert.equal(JSON.parse(await readFile(settingsFile(home), 'utf8')).shortcut, 'Ctrl+Shift+J');
    const other = startOther('grab', 'm', 'ca');
    try {
      await waitFor(() => other.lines.length > 0 && other.lines, 'the probe grab');
      assert.deepEqual(other.lines, ['grabbed'], 'Ctrl+Alt+M is free again');
    } finally {
      await other.stop();
    }
    await session.run("const field = document.getElementById('memo-search'); field.value = 'y'; field.blur();");
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+shift+j']);
    await waitFor(() => searchFocusedWith(session, 'y'), 'Ctrl+Shift+J to summon the window');

    const bad = await settingsCall(session, 'set', { shortcut: 'Shift+A' });
    assert.deepEqual(bad, { error: '단축키 "Shift+A"에는 Ctrl, Alt, Super 중 하나 이상이 필요합니다.' });
  } finally {
    await session.close();
    await holder.stop();
    await removeHome(home);
  }
});

test('a settings file that does not read gives the defaults and stays byte for byte as it was', async () => {
  const home = await makeHome(storeText(threeMemos));
  const broken = '{"shortcut": "Ctrl+Alt+K", "closeToTray": fal';
  await mkdir(path.dirname(settingsFile(home)), { recursive: true });
  await writeFile(settingsFile(home), broken);
  const session = await openBoard(home);
  try {
    assert.deepEqual(await settingsCall(session, 'get'), {
      value: { shortcut: 'Ctrl+Alt+M', closeToTray: true, startAtLogin: false, pasteAfterCopy: false },
    });
    assert.match(session.stderr(), /settings file .*settings\.json: it is not JSON; using the default settings/);
    // Closing hides (the default) and shows the notice, but the note that it
    // was shown is not written over the file.
    const { program: pid } = await programProcesses(session);
    await closeWindowsOf(pid);
    await waitFor(async () => !(await isShown(pid)), 'the window to be hidden');
    assert.equal(await statusMessage(session), trayNotice);
    assert.equal(await readFile(settingsFile(home), 'utf8'), broken);
  } finally {
    await session.close();
    await removeHome(home);
  }
});

test('start at login writes the autostart entry that starts Norvane hidden, and removes it', async () => {
  const home = await makeHome(storeText(threeMemos));
  const session = await openBoard(home);
  try {
    assert.equal((await settingsCall(session, 'set', { startAtLogin: true })).value.startAtLogin, true);
    const entry = await readFile(autostartEntry(home), 'utf8');
    assert.match(entry, /^\[Desktop Entry\]\nType=Application\nName=Norvane\n/);
    const exec = entry.match(/^Exec=(.*)$/m)?.[1];
    const { program: pid } = await programProcesses(session);
    const running = (await run('readlink', [`/proc/${pid}/exe`])).stdout.trim();
    assert.equal(exec, `${running} --hidden`);
    assert.equal(JSON.parse(await readFile(settingsFile(home), 'utf8')).startAtLogin, true);

    assert.equal((await settingsCall(session, 'set', { startAtLogin: false })).value.startAtLogin, false);
    await assert.rejects(stat(autostartEntry(home)), 'the entry is gone');
    assert.equal(JSON.parse(await readFile(settingsFile(home), 'utf8')).startAtLogin, false);
  } finally {
    await session.close();
    await removeHome(home);
  }
});

test('started hidden, the window stays hidden until the shortcut shows it', async () => {
  const home = await makeHome(storeText(threeMemos));
  const session = await openBoard(home, ['--hidden']);
  try {
    const { program: pid } = await programProcesses(session);
    assert.equal(await isShown(pid), false);
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+m']);
    await waitFor(() => isShown(pid), 'the window to be shown');
    await run('xdotool', ['type', 'z']);
    await waitFor(() => searchFocusedWith(session, 'z'), 'the typed letter in the search field');
  } finally {
    await session.close();
    await removeHome(home);
  }
});

test('with the paste setting, the shortcut, a search and Enter put the memo into the other window', async () => {
  const home = await makeHome(storeText(threeMemos));
  const session = await openBoard(home);
  const other = startOther('field');
  try {
    assert.equal((await settingsCall(session, 'set', { pasteAfterCopy: true })).value.pasteAfterCopy, true);
    const { program: pid } = await programProcesses(session);
    await closeWindowsOf(pid);
    await waitFor(async () => !(await isShown(pid)), 'the window to be hidden');

    const ready = await waitFor(() => other.lines.find((line) => line.startsWith('ready ')), 'the other window');
    await run('xdotool', ['windowfocus', '--sync', ready.slice('ready '.length)]);
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+m']);
    await waitFor(() => searchFocusedWith(session, ''), 'the search field');
    await session.run(`const field = document.getElementById('memo-search');
      field.value = '주소'; field.dispatchEvent(new Event('input', { bubbles: true }));`);
    await run('xdotool', ['key', 'Return']);
    const pasted = await waitFor(
      () => other.lines.filter((line) => line.startsWith('text ')).map((line) => fromHex(line.slice(5))).at(-1),
      'the paste in the other window',
    );
    assert.equal(pasted, '서울시 마포구 1-2');
    await waitFor(async () => !(await isShown(pid)), 'Norvane to hide after the paste');
    const { stdout: clipboard } = await run('xclip', ['-o', '-selection', 'clipboard']);
    assert.equal(clipboard, '서울시 마포구 1-2', 'the clipboard keeps the content');
  } finally {
    await session.close();
    await other.stop();
    await removeHome(home);
  }
});

test('hidden by closing, the window comes back on a second start, which then ends', async () => {
  assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, 'run under a session bus (scripts/suites/desktop.sh starts one)');
  const home = await makeHome(storeText(threeMemos));
  const env = { ...process.env, HOME: home, NO_AT_BRIDGE: '1' };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME']) delete env[name];
  const first = spawn(program, [], { env, stdio: 'ignore' });
  const exited = (child) =>
    new Promise((resolve) => {
      if (child.exitCode !== null || child.signalCode !== null) resolve([child.exitCode, child.signalCode]);
      else child.once('exit', (code, signal) => resolve([code, signal]));
    });
  try {
    await waitFor(() => isShown(first.pid), 'the first window', 60000);
    await closeWindowsOf(first.pid);
    await waitFor(async () => !(await isShown(first.pid)), 'the window to be hidden');
    const second = spawn(program, [], { env, stdio: 'ignore' });
    assert.deepEqual(await exited(second), [0, null]);
    await waitFor(() => isShown(first.pid), 'the window to come back');
    assert.equal(first.exitCode, null, 'the first program still runs');
  } finally {
    first.kill('SIGTERM');
    await exited(first);
    await removeHome(home);
  }
});
