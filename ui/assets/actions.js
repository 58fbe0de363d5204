// What the user's actions do: the memo commands, the editor, the selection,
// long presses, drag and drop, the font size, the settings panel and quitting. Each changes the state and
// ends in render(); a command's reply replaces the memo list wholesale.

import {
  SETTINGS_MISSING,
  conflictCopiesCommand,
  getSettings,
  hasHostSettings,
  memoCommand,
  quitProgram,
  setSettings,
  storageSet,
} from './bridge.js';
import {
  deleted,
  dropOrder,
  moveFailed,
  moveStarted,
  orderDropped,
  undoStep,
  undone,
} from './order.js';
import { DEFAULT_COLOR } from './palette.js';
import { FONT_SIZE_KEY, clampFontSize } from './preferences.js';
import { RECORD_HINT, recordedShortcut } from './shortcut.js';
import { announce, findMemo, pendingCopies, shownSettings, state, unpinnedIds } from './state.js';
import { errorText } from './text.js';
import { pageViews, render } from './page_view.js';

export const LONG_PRESS_MS = 1500;

// ---------------------------------------------------------------------------
// Memo commands

// Runs one memo command. On success the reply becomes the list and `succeed`
// updates the rest of the state and announces the outcome; on failure `fail`
// (if given) runs and the status shows the prefix with the error. Renders
// last; resolves with whether the command succeeded.
async function runCommand(command, args, failurePrefix, succeed, fail) {
  let reply;
  try {
    reply = await memoCommand(command, args);
  } catch (error) {
    fail?.();
    announce(failurePrefix + errorText(error));
    render();
    return false;
  }
  state.memos = reply;
  succeed();
  render();
  return true;
}

export async function loadMemos() {
  const loaded = await runCommand('load_memos', {}, '메모 로드 실패: ', () => {});
  // The frame that first shows the board, for the window benchmark.
  requestAnimationFrame(() => performance.mark('norvane:first-board'));
  if (loaded) await refreshConflictCopies();
}

// ---------------------------------------------------------------------------
// The store file changed by another program, and the copies beside it

// Another program changed the store's folder: `what` is 'memos' when the store
// file itself changed, 'copies' when only copies beside it came or went. The
// list is read again as at start and the board keeps its place, the
// selection of the memos still there and an open editor with its draft (its
// save then applies to the new list). A file that does not read leaves the
// board as it was and says so.
export async function storeChanged(what) {
  if (what === 'copies') {
    await refreshConflictCopies();
    return;
  }
  const loaded = await runCommand('load_memos', {}, '바뀐 메모 파일 읽기 실패: ', () => {
    const present = new Set(state.memos.map((memo) => memo.id));
    const selected = state.selectedIds.size;
    for (const id of [...state.selectedIds]) if (!present.has(id)) state.selectedIds.delete(id);
    if (selected > 0 && state.selectedIds.size === 0) state.selectionMode = false;
    if (state.openMenuId !== null && !present.has(state.openMenuId)) state.openMenuId = null;
    if (state.markedId !== null && !present.has(state.markedId)) state.markedId = null;
    // The last move's order was of a list that is gone.
    state.undo = orderDropped(state.undo);
    announce('다른 프로그램이 바꾼 메모 파일을 다시 읽었습니다.');
  });
  if (loaded) await refreshConflictCopies();
}

// Asks for the copies beside the store file and shows the first one waiting.
// A failure keeps the bar as it was: the board's own message stays in the
// status bar (the store's reading message, which the copies share, is already there).
async function refreshConflictCopies() {
  try {
    state.conflictCopies = await conflictCopiesCommand();
  } catch (error) {
    console.error('충돌 사본 확인 실패:', errorText(error));
    return;
  }
  render();
}

// "합치기": merges the copy into the board; the bar then moves to the next copy.
// A merge that failed after it was committed (the copy could not be set
// aside) is still shown: the list is read again, quietly.
async function mergeCopy(file) {
  if (state.mergingCopy !== null) return;
  state.mergingCopy = file;
  render();
  const merged = await runCommand(
    'merge_conflict_copy',
    { file },
    '사본 합치기 실패: ',
    () => {
      state.mergingCopy = null;
      state.undo = orderDropped(state.undo);
      announce('다른 기기의 사본을 합쳤습니다. 사본 파일은 backups 폴더로 옮겼습니다.');
    },
    () => {
      state.mergingCopy = null;
    },
  );
  if (!merged) {
    try {
      state.memos = await memoCommand('load_memos');
      render();
    } catch {
      // The failure is already in the status bar.
    }
  }
  await refreshConflictCopies();
}

// "나중에": the copies now offered are not offered again in this session.
function deferCopies() {
  for (const copy of pendingCopies()) state.deferredCopies.add(copy.file);
  render();
}

// A text from the host for the status bar; it stays until the next action speaks.
export function showHostStatus(text) {
  announce(String(text));
  render();
}

export function copyMemo(id) {
  return runCommand('copy_memo_to_clipboard', { id }, '복사 실패: ', () => announce('메모 내용을 클립보드에 복사했습니다.'));
}

function togglePin(id) {
  return runCommand('toggle_pin', { id }, '고정 변경 실패: ', () => {
    state.selectedIds.delete(id);
    state.openMenuId = null;
    state.undo = orderDropped(state.undo);
    announce('즐겨찾기 상태를 변경했습니다.');
  });
}

function changeColor(id, color) {
  const memo = findMemo(id);
  if (!memo) return undefined;
  const payload = { id: memo.id, title: memo.title, content: memo.content, color };
  return runCommand('save_memo', { payload }, '색상 변경 실패: ', () => {
    state.openMenuId = id;
    announce('메모 색상을 변경했습니다.');
  });
}

export function deleteMemos(ids) {
  if (ids.length === 0) return undefined;
  const doomed = new Set(ids);
  const records = state.memos.filter((memo) => doomed.has(memo.id));
  return runCommand('delete_memos', { ids }, '삭제 실패: ', () => {
    for (const id of ids) state.selectedIds.delete(id);
    if (state.selectedIds.size === 0) state.selectionMode = false;
    state.openMenuId = null;
    state.undo = deleted(state.undo, records);
    announce(`${ids.length}개 메모를 삭제했습니다.`, state.undo.deletion);
  });
}

function moveSelected(direction) {
  if (state.selectedIds.size === 0) return undefined;
  const snapshot = unpinnedIds();
  state.undo = moveStarted(state.undo, snapshot);
  return runCommand(
    'bulk_move_memos',
    { ids: [...state.selectedIds], direction },
    '이동 실패: ',
    () => announce(direction === 'up' ? '선택 메모를 위로 이동했습니다.' : '선택 메모를 아래로 이동했습니다.'),
    () => {
      state.undo = moveFailed(state.undo, snapshot);
    },
  );
}

// Ctrl+Z and the "되돌리기" button: takes back the last deletion, else the last move.
export function undoLast() {
  const step = undoStep(state.undo);
  if (!step) return undefined;
  const [message, failure] = step.deletion
    ? ['삭제한 메모를 되돌렸습니다.', '되돌리기 실패: ']
    : ['마지막 이동을 되돌렸습니다.', '되돌리기 실패: '];
  return runCommand(step.command, step.args, failure, () => {
    state.undo = undone(state.undo, step);
    announce(message);
  });
}

// ---------------------------------------------------------------------------
// The editor

export function openNewEditor() {
  state.editorOpen = true;
  state.editingId = null;
  state.draftTitle = '';
  state.draftContent = '';
  state.draftColor = DEFAULT_COLOR;
  state.openMenuId = null;
  render();
}

// Opens the editor on a memo, with its texts and colour as the draft.
export function editMemo(id) {
  const memo = findMemo(id);
  state.openMenuId = null;
  if (memo) {
    state.editorOpen = true;
    state.editingId = memo.id;
    state.draftTitle = memo.title;
    state.draftContent = memo.content;
    state.draftColor = memo.color;
  }
  render();
}

function resetEditor() {
  state.editorOpen = false;
  state.editingId = null;
  state.draftTitle = '';
  state.draftContent = '';
  state.draftColor = DEFAULT_COLOR;
}

function closeEditor() {
  resetEditor();
  render();
}

function saveEditor(closeAfterSave) {
  const isUpdate = state.editingId !== null;
  const payload = {
    id: state.editingId,
    title: state.draftTitle,
    content: state.draftContent,
    color: state.draftColor,
  };
  return runCommand('save_memo', { payload }, '저장 실패: ', () => {
    state.openMenuId = null;
    if (closeAfterSave) resetEditor();
    announce(isUpdate ? '메모가 수정되었습니다.' : '새 메모가 저장되었습니다.');
  });
}

// Typing in the editor's fields changes the draft and draws nothing: the
// fields already show it.
function editDraft({ title, content }) {
  if (title !== undefined) state.draftTitle = title;
  if (content !== undefined) state.draftContent = content;
}

function pickDraftColor(color) {
  state.draftColor = color;
  render();
}

// ---------------------------------------------------------------------------
// Cards, selection and long press

function cardClick(id) {
  if (state.longPressCardId === id) {
    state.longPressCardId = null;
    return;
  }
  if (state.selectionMode) toggleCardSelection(id);
  else copyMemo(id);
}

function pressCard(id) {
  // The release of a long press may bring no click at all (the pressed element
  // was replaced by the render), so a mark left over from an earlier press must
  // not swallow this press's click.
  state.longPressCardId = null;
  if (state.selectionMode) return;
  cancelLongPress(id);
  state.longPressTimers.set(id, setTimeout(() => fireLongPress(id), LONG_PRESS_MS));
}

function cancelLongPress(id) {
  const timer = state.longPressTimers.get(id);
  if (timer === undefined) return;
  clearTimeout(timer);
  state.longPressTimers.delete(id);
}

function fireLongPress(id) {
  state.longPressTimers.delete(id);
  state.longPressCardId = id;
  state.selectionMode = true;
  state.selectedIds.add(id);
  announce('선택 모드로 전환했습니다.');
  render();
}

function toggleCardSelection(id) {
  state.selectionMode = true;
  if (state.selectedIds.has(id)) state.selectedIds.delete(id);
  else state.selectedIds.add(id);
  if (state.selectedIds.size === 0) state.selectionMode = false;
  state.openMenuId = null;
  render();
}

function toggleSelectionMode() {
  state.selectionMode = !state.selectionMode;
  if (!state.selectionMode) state.selectedIds.clear();
  render();
}

function toggleMenu(id) {
  state.openMenuId = state.openMenuId === id ? null : id;
  render();
}

function menuAction(action, id, color) {
  if (action === 'toggle-pin') togglePin(id);
  else if (action === 'pick-color') changeColor(id, color);
  else if (action === 'delete-one') deleteMemos([id]);
}

// A click anywhere but on the open menu or its button closes the menu.
export function closeMenuOnClick(target) {
  if (state.openMenuId === null) return;
  if (target?.closest('[data-action="toggle-menu"], [data-menu-root="true"]')) return;
  state.openMenuId = null;
  render();
}

// ---------------------------------------------------------------------------
// Drag and drop

// A drag begins on a card; false refuses it (a pinned card, or a selection).
function startDrag(id) {
  const memo = findMemo(id);
  if (!memo || memo.pinned || state.selectedIds.size > 0 || state.selectionMode) return false;
  state.dragSourceId = id;
  state.dragOverId = null;
  state.undo = moveStarted(state.undo, unpinnedIds());
  cancelLongPress(id);
  pageViews()?.board.showDrag();
  return true;
}

function isDropTarget(id) {
  if (state.dragSourceId === null || id === null || id === state.dragSourceId) return false;
  const memo = findMemo(id);
  return Boolean(memo) && !memo.pinned;
}

// The pointer is over the card `id` (null: over no card) while dragging.
function dragOver(id) {
  const target = isDropTarget(id) ? id : null;
  if (state.dragOverId === target) return;
  state.dragOverId = target;
  pageViews()?.board.showDrag();
}

function endDrag() {
  state.dragSourceId = null;
  state.dragOverId = null;
  pageViews()?.board.showDrag();
}

// The dragged card was dropped on the card `targetId` (null: on no card).
function drop(targetId) {
  const sourceId = state.dragSourceId;
  dragOver(null);
  if (sourceId === null || targetId === null || sourceId === targetId) return undefined;
  const source = findMemo(sourceId);
  const target = findMemo(targetId);
  if (!source || !target || source.pinned || target.pinned) return undefined;
  const orderIds = dropOrder(unpinnedIds(), sourceId, targetId);
  if (!orderIds) return undefined;
  const snapshot = state.undo.order;
  return runCommand(
    'reorder_memos',
    { orderIds },
    '정렬 실패: ',
    () => {
      state.dragSourceId = null;
      state.dragOverId = null;
      announce('메모 순서를 변경했습니다.');
    },
    () => {
      state.undo = moveFailed(state.undo, snapshot);
      state.dragOverId = null;
    },
  );
}

// ---------------------------------------------------------------------------
// Search, the bottom bar's controls, the font size

// The search field's text; the board follows unless a syllable is still being composed.
function search(text, composing) {
  state.searchText = text;
  if (!composing) render();
}

// A syllable begins or ends being composed in the search field.
function composeSearch(composing) {
  state.searchComposing = composing;
}

export function clearSearch() {
  if (state.searchText === '') return;
  state.searchText = '';
  render();
}

function control(action) {
  if (action === 'toggle-selection-mode') toggleSelectionMode();
  else if (action === 'move-selected-up') moveSelected('up');
  else if (action === 'move-selected-down') moveSelected('down');
  else if (action === 'clear-selection') {
    state.selectedIds.clear();
    render();
  } else if (action === 'delete-selected') deleteMemos([...state.selectedIds]);
  else if (action === 'open-settings') openSettings();
}

export function changeFontSize(step) {
  state.fontSize = clampFontSize(state.fontSize + step);
  storageSet(FONT_SIZE_KEY, String(state.fontSize));
  render();
}

// ---------------------------------------------------------------------------
// The settings panel and quitting

// Opens the panel with the host's settings as they are now. A host that keeps
// no settings, or cannot read them, is said so in the status bar.
export async function openSettings() {
  if (state.settingsOpen) {
    pageViews()?.settings.focus();
    return;
  }
  if (!hasHostSettings()) {
    announce(`설정을 열 수 없습니다: ${SETTINGS_MISSING}`);
    render();
    return;
  }
  let settings;
  try {
    settings = await getSettings();
  } catch (error) {
    announce(`설정 로드 실패: ${errorText(error)}`);
    render();
    return;
  }
  if (state.settingsOpen) return;
  state.settings = settings;
  state.settingsAsked = {};
  state.settingsMessage = '';
  state.settingsFailed = false;
  state.recordingShortcut = false;
  state.shortcutHint = '';
  state.openMenuId = null;
  state.settingsOpen = true;
  render();
}

function closeSettings() {
  state.settingsOpen = false;
  state.recordingShortcut = false;
  state.shortcutHint = '';
  state.settingsMessage = '';
  state.settingsFailed = false;
  render();
}

let lastSettingsRequest = 0;

// Asks the host for `changes`. The panel shows them at once and the host's
// answer when it comes: all the settings as they then are, or a refusal, after
// which the old values show again with the host's message.
async function changeSettings(changes, succeeded, failurePrefix) {
  const request = ++lastSettingsRequest;
  state.settingsAsked = { ...state.settingsAsked, ...changes };
  render();
  try {
    state.settings = await setSettings(changes);
    state.settingsMessage = succeeded(state.settings);
    state.settingsFailed = false;
  } catch (error) {
    state.settingsMessage = failurePrefix + errorText(error);
    state.settingsFailed = true;
  }
  // Changes asked for later are still on their way, and still shown.
  if (request === lastSettingsRequest) state.settingsAsked = {};
  render();
}

function changeSetting(key, value) {
  return changeSettings({ [key]: value }, () => '설정을 저장했습니다.', '설정 저장 실패: ');
}

function startRecording() {
  state.recordingShortcut = true;
  state.shortcutHint = RECORD_HINT;
  render();
}

function cancelRecording() {
  if (!state.recordingShortcut) return;
  state.recordingShortcut = false;
  state.shortcutHint = '';
  render();
}

// A key pressed while recording: Escape cancels, a modifier alone waits, an
// unusable combination is explained, a usable one becomes the new shortcut.
function recordKey(press) {
  const outcome = recordedShortcut(press);
  if (outcome.kind === 'wait') return undefined;
  if (outcome.kind === 'refuse') {
    state.shortcutHint = outcome.reason;
    render();
    return undefined;
  }
  state.recordingShortcut = false;
  state.shortcutHint = '';
  if (outcome.kind === 'cancel') {
    render();
    return undefined;
  }
  if (outcome.text === shownSettings().shortcut) {
    state.settingsMessage = `이미 ${outcome.text} 단축키를 쓰고 있습니다.`;
    state.settingsFailed = false;
    render();
    return undefined;
  }
  return changeSettings(
    { shortcut: outcome.text },
    (settings) => `단축키를 바꿨습니다: ${settings.shortcut}`,
    '단축키 변경 실패: ',
  );
}

// Ctrl+Q: ends the program, when the host can.
export function quit() {
  if (quitProgram()) return;
  announce('종료할 수 없습니다: 이 버전의 Norvane 호스트에는 종료 기능이 없습니다.');
  render();
}

// What the page's events ask for, handed to the views.
export const intents = {
  create: openNewEditor,
  search,
  composeSearch,
  control,
  undo: undoLast,
  cardClick,
  editCard: editMemo,
  pressCard,
  releaseCard: cancelLongPress,
  toggleMenu,
  menuAction,
  startDrag,
  dragOver,
  drop,
  endDrag,
  closeEditor,
  saveEditor,
  editDraft,
  pickDraftColor,
  closeSettings,
  changeSetting,
  startRecording,
  cancelRecording,
  recordKey,
  mergeCopy,
  deferCopies,
};
