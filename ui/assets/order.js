// The board's order rules: what a drop sends, and the one level of undo.

// The ids of the unpinned memos of a list, in list order.
export function unpinnedIdsOf(list) {
  return list.filter((memo) => !memo.pinned).map((memo) => memo.id);
}

// The order after dropping one id onto another: the dragged id takes the target's
// former place. Null when either id is not in the order or they are the same.
export function dropOrder(order, draggedId, targetId) {
  const from = order.indexOf(draggedId);
  const to = order.indexOf(targetId);
  if (from < 0 || to < 0 || from === to) return null;
  const next = order.filter((id) => id !== draggedId);
  next.splice(to, 0, draggedId);
  return next;
}

// The one level of undo: `order`, the unpinned memos' order before the last
// move (a drag or a move of the selection), and `deletion`, the records of the
// last deletion as the board had them. A move start drops the deletion and a
// deletion drops the move, so Ctrl+Z always takes back the later of the two.
// Each rule gives a new value and leaves the old one as it was.
export const NO_UNDO = Object.freeze({ order: null, deletion: null });

// A move begins from `order`.
export function moveStarted(undo, order) {
  return { order, deletion: null };
}

// The move begun from `order` was refused: its snapshot goes, unless a later
// move has replaced it meanwhile.
export function moveFailed(undo, order) {
  return undo.order === order ? { ...undo, order: null } : undo;
}

// A change that leaves the last move's order meaningless (a pin toggled).
export function orderDropped(undo) {
  return undo.order === null ? undo : { ...undo, order: null };
}

// Memos were deleted; `records` are those the board had (none when it had
// none of them, and then there is nothing to take back).
export function deleted(undo, records) {
  return { order: null, deletion: records.length > 0 ? { records } : null };
}

// What Ctrl+Z sends: the last deletion's records back, else the order before
// the last move; null when there is nothing to take back.
export function undoStep(undo) {
  if (undo.deletion) {
    return { command: 'restore_memos', args: { memos: undo.deletion.records }, deletion: undo.deletion };
  }
  if (undo.order) return { command: 'reorder_memos', args: { orderIds: undo.order }, order: undo.order };
  return null;
}

// `step` was taken back: what it took back goes, unless it was replaced meanwhile.
export function undone(undo, step) {
  if (step.deletion && undo.deletion === step.deletion) return { ...undo, deletion: null };
  if (step.order && undo.order === step.order) return { ...undo, order: null };
  return undo;
}
