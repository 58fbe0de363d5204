// norvane-bridge.exe under wine answers the same requests as the Linux
// norvane-bridge with the same replies and leaves the same store files.
//
// Run by scripts/test in its wine prefix:
//   NORVANE_BRIDGE      the Linux build (build/norvane-bridge)
//   NORVANE_BRIDGE_EXE  the Windows build (build/windows/norvane-bridge.exe)
//   WINEPREFIX          the prefix whose user's Documents and roaming folders the .exe uses

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const linuxBridge = process.env.NORVANE_BRIDGE;
const windowsBridge = process.env.NORVANE_BRIDGE_EXE;
const prefix = process.env.WINEPREFIX;
if (!linuxBridge || !windowsBridge || !prefix) {
  throw new Error('set NORVANE_BRIDGE, NORVANE_BRIDGE_EXE and WINEPREFIX (scripts/test does)');
}

// The wine user's profile: C:\users\<login name>.
const windowsProfile = path.join(prefix, 'drive_c', 'users', os.userInfo().username);

// Where each bridge keeps the store and the older store.
function linuxPlaces(home) {
  return {
    store: path.join(home, 'Documents', 'Norvane', 'memos.json'),
    legacy: path.join(home, '.config', 'com.tesselink.norvane', 'memos.json'),
  };
}
const windowsPlaces = {
  store: path.join(windowsProfile, 'Documents', 'Norvane', 'memos.json'),
  legacy: path.join(windowsProfile, 'AppData', 'Roaming', 'com.tesselink.norvane', 'memos.json'),
};

function run(command, args, env, input) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { env, stdio: ['pipe', 'pipe', 'pipe'] });
    const out = [];
    const err = [];
    child.stdout.on('data', (chunk) => out.push(chunk));
    child.stderr.on('data', (chunk) => err.push(chunk));
    child.on('error', reject);
    child.on('close', (code) => resolve({ code, stdout: Buffer.concat(out), stderr: Buffer.concat(err).toString() }));
    child.stdin.end(input);
  });
}

function readOrNull(file) {
  return fs.existsSync(file) ? fs.readFileSync(file) : null;
}

// Runs one session through both bridges, each starting from the same files.
async function both(input, { store = null, legacy = null } = {}) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-parity-'));
  const linux = linuxPlaces(home);
  fs.rmSync(path.dirname(windowsPlaces.store), { recursive: true, force: true });
  fs.rmSync(path.dirname(windowsPlaces.legacy), { recursive: true, force: true });
  for (const places of [linux, windowsPlaces]) {
    for (const [file, text] of [[places.store, store], [places.legacy, legacy]]) {
      if (text === null) continue;
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, text);
    }
  }
  try {
    const onLinux = await run(linuxBridge, [], { PATH: process.env.PATH, HOME: home, LANG: 'C.UTF-8' }, input);
    const onWindows = await run('wine', [windowsBridge], process.env, input);
    return {
      linux: { ...onLinux, store: readOrNull(linux.store), legacy: readOrNull(linux.legacy) },
      windows: { ...onWindows, store: readOrNull(windowsPlaces.store), legacy: readOrNull(windowsPlaces.legacy) },
    };
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(path.dirname(windowsPlaces.store), { recursive: true, force: true });
    fs.rmSync(path.dirname(windowsPlaces.legacy), { recursive: true, force: true });
  }
}

// New ids and the times of changes differ between any two runs: each is
// replaced by its order of first appearance, the same in both runs.
function normalise(text, seed) {
  const seen = new Map();
  const stand = (kind) => (match) => {
    if (seed.includes(match)) return match;
    if (!seen.has(match)) seen.set(match, `<${kind} ${seen.size + 1}>`);
    return seen.get(match);
  };
  return text
    .replace(/[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/g, stand('id'))
    .replace(/\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?Z/g, stand('time'));
}

function lines(...calls) {
  return calls.map((call) => JSON.stringify(call) + '\n').join('');
}

function memo(id, title, fields = {}) {
  return {
    id, title, content: `${title} 내용`, color: 'amber', completed: true, use_count: 0, pinned: false,
    sort_order: 0, created_at: '2026-03-01T09:00:00Z', updated_at: '2026-03-01T09:00:00Z', ...fields,
  };
}

const seededStore = JSON.stringify([
  memo('a', '첫 메모', { pinned: true }),
  memo('b', 'second', { sort_order: 0, color: 'sky' }),
  memo('c', '세 번째 메모', { sort_order: 1, content: '줄\n바꿈\t탭 "따옴표" \\ 🎉' }),
  memo('d', 'fourth', { sort_order: 2, completed: false }),
], null, 2);

function assertSame(result, seed) {
  assert.equal(result.windows.code, 0, result.windows.stderr);
  assert.equal(result.linux.code, 0, result.linux.stderr);
  const linuxOut = normalise(result.linux.stdout.toString(), seed);
  const windowsOut = normalise(result.windows.stdout.toString(), seed);
  assert.ok(!windowsOut.includes('\r'), 'the Windows bridge writes bare line feeds');
  assert.equal(windowsOut, linuxOut);
  for (const file of ['store', 'legacy']) {
    const l = result.linux[file];
    const w = result.windows[file];
    assert.equal(w === null, l === null, `${file} file exists on one side only`);
    if (l !== null) assert.equal(normalise(w.toString(), seed), normalise(l.toString(), seed), `${file} file`);
  }
}

test('every command gives the same replies and the same store file', async () => {
  const input = lines(
    { id: 1, command: 'load_memos' },
    { id: 2, command: 'copy_memo_to_clipboard', args: { id: 'c' } },
    { id: 3, command: 'copy_memo_to_clipboard', args: { id: 'd' } },
    { id: 4, command: 'toggle_pin', args: { id: 'b' } },
    { id: 5, command: 'reorder_memos', args: { orderIds: ['d', 'c'] } },
    { id: 6, command: 'bulk_move_memos', args: { ids: ['c'], direction: 'down' } },
    { id: 7, command: 'bulk_move_memos', args: { ids: ['a'], direction: 'up' } },
    { id: 8, command: 'save_memo', args: { payload: { id: 'c', title: ' 고친 제목 ', content: '새 내용', color: 'violet' } } },
    { id: 9, command: 'save_memo', args: { payload: { title: '새 메모', content: '한글과 spaces', color: 'purple' } } },
    { id: 10, command: 'save_memo', args: { payload: { title: '', content: ' ', color: 'ink' } } },
    { id: 11, command: 'delete_memos', args: { ids: ['d', 'nobody'] } },
    { id: 12, command: 'delete_memos', args: { ids: [] } },
    { id: 13, command: 'reorder_memos', args: { order_ids: [] } },
    { id: 14, command: 'Load_memos' },
  ) + 'not json\n' + lines(
    // Last: its reply comes from a worker, so any line after it could come first.
    { id: 15, command: 'manual_check_update' },
  );
  assertSame(await both(input, { store: seededStore }), seededStore);
});

test('the older store is carried over the same way', async () => {
  const legacy = JSON.stringify([memo('x', '  ', { color: 'purple', content: '\n  옛 메모  \n둘째 줄' }), memo('y', 'pinned', { pinned: true, sort_order: 5 })]);
  const result = await both(lines({ id: 1, command: 'load_memos' }, { id: 2, command: 'load_memos' }), { legacy });
  assertSame(result, legacy);
  assert.ok(result.windows.store !== null, 'the store file was written');
  assert.equal(result.windows.legacy.toString(), legacy);
});

test('a malformed store gives the same error and is left alone', async () => {
  const store = '[{"id": "a", "title": "t"}';
  const result = await both(lines({ id: 1, command: 'load_memos' }, { id: 2, command: 'toggle_pin', args: { id: 'a' } }), { store });
  assertSame(result, store);
  assert.equal(result.windows.store.toString(), store);
});
