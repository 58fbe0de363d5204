// What a key press asks of the board.

// Which global shortcut a key press asks for, or null. `typing` is a key press in
// a field. Delete and Backspace never delete memos while the editor is open: the
// focus can sit on the dialog's panel, and the selection behind it is out of sight.
// While the settings panel is open only Ctrl+Q counts (a held Ctrl+Q repeating
// does not: it may be the tail of a combination just recorded).
export function shortcutFor({ key, ctrl, typing, hasSelection, editorOpen, settingsOpen = false, repeat = false }) {
  if (ctrl && (key === 'q' || key === 'Q')) return repeat ? null : 'quit';
  if (settingsOpen) return null;
  if (ctrl && key === ',') return 'settings';
  if (ctrl && (key === 'n' || key === 'N')) return 'create';
  if (ctrl && (key === '=' || key === '+')) return 'font-up';
  if (ctrl && key === '-') return 'font-down';
  if (typing) return null;
  if (ctrl && (key === 'z' || key === 'Z')) return 'undo';
  if ((key === 'Delete' || key === 'Backspace') && hasSelection && !editorOpen) return 'delete-selected';
  return null;
}

// What a key does on the board (the focus on no field and no dialog open) or
// in the search field, or null when it is none of these keys. `place` is
// 'search', 'board', or anything else for keys that are not ours.
export function boardKeyFor({ key, shift, ctrl, alt, composing, place }) {
  // Escape must not reach the field while a syllable is composed: the field's
  // own Escape would empty it, syllable and all.
  if (composing && place === 'search' && key === 'Escape') return 'keep-composition';
  if (composing || ctrl || alt) return null;
  if (place === 'search') {
    if (key === 'ArrowDown') return 'mark-first';
    if (key === 'Enter') return 'copy-first';
    if (key === 'Escape') return 'clear-search';
    return null;
  }
  if (place !== 'board') return null;
  const moves = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', Home: 'first', End: 'last' };
  if (moves[key] && !shift) return `move-${moves[key]}`;
  if (key === 'Enter' && !shift) return 'copy-marked';
  if (key === 'ContextMenu' || (key === 'F10' && shift)) return 'edit-marked';
  // A printable character, or a key an input method is taking (Hangul).
  if (key === 'Process' || [...key].length === 1) return 'start-search';
  return null;
}

// The index the mark goes to from `index` on a board of `count` cards in
// `columns` columns; -1 when there is nowhere to go.
export function markMove(move, index, count, columns) {
  if (count === 0) return -1;
  if (index < 0 || index >= count) return move === 'last' ? count - 1 : 0;
  switch (move) {
    case 'left': return Math.max(0, index - 1);
    case 'right': return Math.min(count - 1, index + 1);
    case 'up': return index - columns >= 0 ? index - columns : index;
    // Down from a row above a shorter last row lands on the last card.
    case 'down': return Math.floor(index / columns) < Math.floor((count - 1) / columns) ? Math.min(count - 1, index + columns) : index;
    case 'first': return 0;
    case 'last': return count - 1;
    default: return index;
  }
}
