// The page's ties to its host: the memo commands, the page's window, the
// host's settings and quitting through the host object, and the web view's
// local storage. The only module that touches the host object.

import { applyChangeSet } from './change_set.js';
import { errorText } from './text.js';

function host() {
  const found = globalThis.norvaneHost;
  if (!found) throw new Error('호스트에 연결할 수 없습니다.');
  return found;
}

// The memo list last resolved by memoCommand and its version, when the host
// gives versions: the host then answers with what changed since that version
// rather than with the whole list.
let held = { version: null, memos: null };

// Calls a memo command; resolves with the memo list, rejects with the error value.
// The host may answer with the whole list (as an array, or with its version)
// or with a change set from the version held; a change set that does not
// start from that version, or does not add up, is not used: the whole list is
// asked for once instead.
export async function memoCommand(command, args = {}) {
  const reply = await host().invoke(command, args, held.version);
  const memos = listFrom(reply);
  if (memos !== null) return memos;
  const whole = listFrom(await host().invoke('load_memos', {}, null));
  if (whole === null) throw new Error('메모 목록이 아닌 응답을 받았습니다.');
  return whole;
}

function listFrom(reply) {
  if (Array.isArray(reply)) {
    held = { version: null, memos: null };
    return reply;
  }
  if (reply === null || typeof reply !== 'object' || !Number.isSafeInteger(reply.version)) return null;
  let memos = null;
  if (Array.isArray(reply.memos)) {
    memos = reply.memos;
  } else if (held.memos !== null && reply.base === held.version) {
    memos = applyChangeSet(held.memos, reply);
  }
  if (memos !== null) held = { version: reply.version, memos };
  return memos;
}

// Asks for the copies that sync tools left beside the store file; resolves
// with the list of {file, only_in_copy, different} or {file, error}, rejects
// with the error value.
export async function conflictCopiesCommand() {
  const reply = await host().invoke('list_conflict_copies', {});
  if (!Array.isArray(reply)) throw new Error('충돌 사본 목록이 아닌 응답을 받았습니다.');
  return reply;
}

// The page's own window: setInnerSize(width, height) and onResized(handler).
export function pageWindow() {
  return host().currentWindow();
}

// The host's settings ({ shortcut, closeToTray, startAtLogin, pasteAfterCopy }),
// or null when the host keeps none (an older host).
function hostSettings() {
  const settings = globalThis.norvaneHost?.settings;
  return settings && typeof settings.get === 'function' && typeof settings.set === 'function' ? settings : null;
}

export const hasHostSettings = () => hostSettings() !== null;

// Resolves with the host's settings; rejects with the error value.
export function getSettings() {
  const settings = hostSettings();
  if (!settings) return Promise.reject(new Error(SETTINGS_MISSING));
  return settings.get().then(checkSettings);
}

// Changes some of the host's settings; resolves with all of them as they are
// afterwards, or rejects with the host's message (the setting keeps its old value).
export function setSettings(changes) {
  const settings = hostSettings();
  if (!settings) return Promise.reject(new Error(SETTINGS_MISSING));
  return settings.set(changes).then(checkSettings);
}

function checkSettings(reply) {
  if (reply === null || typeof reply !== 'object' || typeof reply.shortcut !== 'string') {
    throw new Error('설정이 아닌 응답을 받았습니다.');
  }
  return reply;
}

export const SETTINGS_MISSING = '이 버전의 Norvane 호스트에는 설정 기능이 없습니다.';

// Ends the program; false when the host cannot.
export function quitProgram() {
  const found = globalThis.norvaneHost;
  if (typeof found?.quit !== 'function') return false;
  Promise.resolve()
    .then(() => found.quit())
    .catch((error) => console.error('종료 실패:', errorText(error)));
  return true;
}

export function storageGet(key) {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function storageSet(key, value) {
  try {
    globalThis.localStorage.setItem(key, value);
  } catch (error) {
    console.error(`${key} 저장 실패:`, errorText(error));
  }
}

export function storageRemove(key) {
  try {
    globalThis.localStorage.removeItem(key);
  } catch {
    // Nothing to remove from a store that cannot be reached.
  }
}
