// The page's view state: one object, the only place each fact lives. The
// views draw from it and the actions change it; nothing is read back from the
// page's elements.

import { NO_UNDO, unpinnedIdsOf } from './order.js';
import { DEFAULT_COLOR } from './palette.js';
import { FONT_SIZE_DEFAULT } from './preferences.js';

export const state = {
  memos: [], // the list as last received from a command
  editorOpen: false,
  editingId: null, // the memo being edited; null while writing a new memo
  draftTitle: '', // the editor's fields as typed
  draftContent: '',
  draftColor: DEFAULT_COLOR,
  flashMessage: '', // the outcome of the last operation
  // The deletion whose message the status bar shows, with the "되돌리기"
  // button beside it while that deletion can still be taken back.
  flashDeletion: null,
  searchText: '', // the search field's text, as typed
  searchComposing: false, // a syllable is being composed in the search field
  openMenuId: null, // the card whose menu is open
  dragSourceId: null, // the card being dragged
  dragOverId: null, // the card a drop would land on, marked while the drag goes on
  fontSize: FONT_SIZE_DEFAULT, // the title font size, px
  selectedIds: new Set(), // in the order they were selected, which is the order sent
  selectionMode: false, // never on with an empty selection
  undo: NO_UNDO, // the last move's order and the last deletion (order.js)
  longPressTimers: new Map(), // memo id -> pending timer
  longPressCardId: null, // the card whose long press fired; its next click is ignored
  markedId: null, // the card marked from the keyboard
  settingsOpen: false, // the settings panel is shown
  // The host's settings as it last answered ({ shortcut, closeToTray,
  // startAtLogin, pasteAfterCopy }), and the changes asked for and not yet
  // answered, which the panel shows meanwhile.
  settings: null,
  settingsAsked: {},
  recordingShortcut: false, // the panel waits for a new combination
  shortcutHint: '', // what the panel says about the combination being recorded
  settingsMessage: '', // the outcome of the panel's last change
  settingsFailed: false, // that outcome was a refusal
  conflictCopies: [], // the copies beside the store file, as last listed
  deferredCopies: new Set(), // names put off with "나중에" for this session
  mergingCopy: null, // the copy being merged, while its command runs
};

export function findMemo(id) {
  return state.memos.find((memo) => memo.id === id);
}

export function unpinnedIds() {
  return unpinnedIdsOf(state.memos);
}

// The settings as the panel shows them: the host's answer with the changes
// still on their way.
export function shownSettings() {
  return { ...state.settings, ...state.settingsAsked };
}

// The copies the conflict bar offers, in the order listed: those not put off.
export function pendingCopies() {
  return state.conflictCopies.filter((copy) => !state.deferredCopies.has(copy.file));
}

// Shows the outcome of an operation; a deletion's outcome carries the deletion.
export function announce(message, deletion = null) {
  state.flashMessage = message;
  state.flashDeletion = deletion;
}

// The status bar offers to take back the deletion it announces while that
// deletion is still the one Ctrl+Z would take back.
export function offersUndoDeletion() {
  return state.flashDeletion !== null && state.flashDeletion === state.undo.deletion;
}
