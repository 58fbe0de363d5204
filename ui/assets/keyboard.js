// The keys of the page: the window's shortcuts (Ctrl+Q quits), and the keys of the board and
// the search field (marking cards, copying, starting a search).

import { boardKeyFor, markMove, shortcutFor } from './keys.js';
import { state } from './state.js';
import { pageViews, render } from './page_view.js';
import {
  changeFontSize,
  clearSearch,
  copyMemo,
  deleteMemos,
  editMemo,
  openNewEditor,
  openSettings,
  quit,
  undoLast,
} from './actions.js';

function isTypingTarget(target) {
  return (
    target instanceof Element &&
    (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable)
  );
}

// The window's key-down handler.
export function handleKeyDown(event) {
  if (handleBoardKey(event)) return;
  const action = shortcutFor({
    key: event.key,
    ctrl: event.ctrlKey || event.metaKey,
    typing: isTypingTarget(event.target),
    hasSelection: state.selectedIds.size > 0,
    editorOpen: state.editorOpen,
    settingsOpen: state.settingsOpen,
    repeat: event.repeat,
  });
  if (action === null) return;
  event.preventDefault();
  if (action === 'quit') quit();
  else if (action === 'settings') openSettings();
  else if (action === 'create') openNewEditor();
  else if (action === 'font-up') changeFontSize(1);
  else if (action === 'font-down') changeFontSize(-1);
  else if (action === 'undo') undoLast();
  else if (action === 'delete-selected') deleteMemos([...state.selectedIds]);
}

// Where a key press happened, for the keys of the board: the search field,
// the board (nothing focused, or a card), or elsewhere (another control).
function keyPlace(target, views) {
  if (target === views.bottomBar.field) return 'search';
  if (isTypingTarget(target)) return 'field';
  if (!(target instanceof Element) || target === document.body || target === document.documentElement) return 'board';
  return views.board.contains(target) ? 'board' : 'other';
}

function handleBoardKey(event) {
  const views = pageViews();
  if (!views || state.editorOpen || state.settingsOpen) return false;
  const action = boardKeyFor({
    key: event.key,
    shift: event.shiftKey,
    ctrl: event.ctrlKey || event.metaKey,
    alt: event.altKey,
    composing: event.isComposing || state.searchComposing,
    place: keyPlace(event.target, views),
  });
  if (action === null) return false;
  const visible = views.board.visible();
  if (action === 'start-search') {
    // The key itself goes on to the field that now has the focus.
    views.bottomBar.focusAtEnd();
    return true;
  }
  event.preventDefault();
  if (action === 'keep-composition') return true;
  if (action === 'mark-first') {
    if (visible.length) markCard(views, 0);
  } else if (action === 'copy-first') {
    if (visible.length) copyMemo(visible[0].id);
  } else if (action === 'clear-search') {
    clearSearch();
  } else if (action.startsWith('move-')) {
    const from = state.markedId === null ? -1 : visible.findIndex((memo) => memo.id === state.markedId);
    const to = markMove(action.slice(5), from, visible.length, views.board.columns());
    if (to >= 0) markCard(views, to);
  } else if (state.markedId !== null && visible.some((memo) => memo.id === state.markedId)) {
    if (action === 'copy-marked') copyMemo(state.markedId);
    else if (action === 'edit-marked') editMemo(state.markedId);
  }
  return true;
}

// Marks the card at `index` of the cards shown, draws it when it is not, brings
// it into view and gives it the focus.
function markCard(views, index) {
  state.markedId = views.board.visible()[index].id;
  views.board.scrollToCard(index);
  render();
  views.board.focusCard(state.markedId);
}

// The board brought up to the front: the search field takes the focus with its
// text selected (the editor or the settings panel, when open, keeps it).
export function handleSummoned() {
  const views = pageViews();
  if (!views || state.editorOpen || state.settingsOpen) return;
  views.bottomBar.focusAll();
}
