// The page's parts, built once at the first render and then brought up to the
// state in place by render(): the status bar, the conflict bar, the board,
// the bottom bar, the editor and the settings panel. Nothing is rebuilt whole, so the focus and a syllable being
// composed stay where the user left them.

import { createBoardView } from './board_view.js';
import { createBottomBarView } from './bottom_bar_view.js';
import { createConflictBarView } from './conflict_bar_view.js';
import { createEditorView } from './editor_view.js';
import { createSettingsView } from './settings_view.js';
import { shellMarkup } from './markup.js';
import { findMemo, state } from './state.js';
import { createStatusView } from './status_view.js';
import { countText } from './text.js';

let root = null;
let intents = null;
let views = null; // null until the first render

// Where the page is drawn, and the actions its events ask for.
export function mountPage(element, pageIntents) {
  root = element;
  intents = pageIntents;
}

// The built views, or null before the first render.
export function pageViews() {
  return views;
}

function build() {
  root.innerHTML = shellMarkup();
  const shell = root.firstElementChild;
  const [hero, status, conflicts, board, bottomBar] = shell.children;
  hero.querySelector('[data-action="create"]').addEventListener('click', () => intents.create());
  views = {
    status: createStatusView(status, intents),
    conflicts: createConflictBarView(conflicts, intents),
    board: createBoardView(board, intents),
    bottomBar: createBottomBarView(bottomBar, intents),
    editor: createEditorView(shell, intents),
    settings: createSettingsView(shell, intents),
  };
}

export function render() {
  if (!views) build();

  // The focused field and its caret, to keep across the update.
  const focus = focusedField();

  const size = `${state.fontSize}px`;
  const rootStyle = document.documentElement.style;
  if (rootStyle.getPropertyValue('--memo-title-size') !== size) rootStyle.setProperty('--memo-title-size', size);

  // Every part brought up to the state.
  const editingMemo = state.editingId === null ? undefined : findMemo(state.editingId);
  views.board.update();
  views.status.update(countText(state.memos.length, views.board.visible().length));
  views.conflicts.update();
  views.bottomBar.update();
  views.editor.update(editingMemo);
  views.settings.update();

  // The editor's content field takes the focus whenever the dialog is shown
  // (and the settings panel is not open over it); otherwise a focused search
  // field keeps focus and caret.
  const content = views.editor.contentField();
  if (state.settingsOpen) {
    // The settings panel keeps the focus it has.
  } else if (content) {
    if (document.activeElement !== content) {
      if (focus?.id === 'memo-editor') restoreSelection(content, focus);
      else content.setSelectionRange(content.value.length, content.value.length);
      content.focus({ preventScroll: true });
    }
  } else if (focus?.id === 'memo-search' && document.activeElement !== views.bottomBar.field) {
    restoreSelection(views.bottomBar.field, focus);
    views.bottomBar.field.focus({ preventScroll: true });
  }

  // Last, once every part is written: the board's scroll place, for which the
  // page is then laid out once.
  views.board.finish();
}

function focusedField() {
  const active = document.activeElement;
  if (!active || (active.id !== 'memo-search' && active.id !== 'memo-editor')) return null;
  return { id: active.id, start: active.selectionStart, end: active.selectionEnd };
}

function restoreSelection(field, { start, end }) {
  if (start === null || start === undefined || end === null || end === undefined) return;
  try {
    field.setSelectionRange(start, end);
  } catch {
    // Some input types take no selection; the focus alone is kept.
  }
}
