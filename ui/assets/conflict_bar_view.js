// The bar above the board that tells of a copy a sync tool left beside the
// store file, with "합치기" and "나중에". Hidden while no copy waits.

import { pendingCopies, state } from './state.js';
import { setText } from './dom.js';
import { conflictCopyText } from './text.js';

export function createConflictBarView(bar, intents) {
  const message = bar.querySelector('.conflict-bar__text');
  const merge = bar.querySelector('[data-action="merge-copy"]');
  const later = bar.querySelector('[data-action="defer-copies"]');
  merge.addEventListener('click', () => {
    const copy = pendingCopies()[0];
    if (copy) intents.mergeCopy(copy.file);
  });
  later.addEventListener('click', () => intents.deferCopies());

  function update() {
    const waiting = pendingCopies();
    const copy = waiting[0];
    if (bar.hidden !== !copy) bar.hidden = !copy;
    if (!copy) return;
    setText(message, conflictCopyText(copy, waiting.length - 1));
    // A copy that does not read cannot be merged; a merge under way is not sent twice.
    const mergeable = copy.error === undefined;
    if (merge.hidden !== !mergeable) merge.hidden = !mergeable;
    const busy = state.mergingCopy !== null;
    if (merge.disabled !== busy) merge.disabled = busy;
  }

  return { update };
}
