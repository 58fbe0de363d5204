// The page's ties to its host: the memo commands and the page's window through
// the host object, and the web view's local storage. The only module that
// touches the host object.

import { errorText } from './text.js';

function host() {
  const found = globalThis.norvaneHost;
  if (!found) throw new Error('호스트에 연결할 수 없습니다.');
  return found;
}

// Calls a memo command; resolves with the memo list, rejects with the error value.
export async function memoCommand(command, args = {}) {
  const reply = await host().invoke(command, args);
  if (!Array.isArray(reply)) throw new Error('메모 목록이 아닌 응답을 받았습니다.');
  return reply;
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
