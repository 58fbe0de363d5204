// The status bar: the outcome of the last operation, the "되돌리기" button
// beside a deletion's outcome, and the count of memos shown.

import { offersUndoDeletion, state } from './state.js';
import { eventElement } from './dom.js';

export function createStatusView(bar, intents) {
  const count = bar.lastElementChild;
  let flash = null;
  let undoButton = null;

  bar.addEventListener('click', (event) => {
    if (eventElement(event)?.closest('[data-action="undo-deletion"]')) intents.undo();
  });

  function update(countText) {
    if (state.flashMessage) {
      if (!flash) {
        flash = document.createElement('strong');
        flash.className = 'flash-message';
        bar.prepend(flash);
      }
      if (flash.textContent !== state.flashMessage) flash.textContent = state.flashMessage;
    } else if (flash) {
      flash.remove();
      flash = null;
    }
    const undoable = flash !== null && offersUndoDeletion();
    if (undoable && !undoButton) {
      undoButton = document.createElement('button');
      undoButton.className = 'ghost-button compact';
      undoButton.dataset.action = 'undo-deletion';
      undoButton.textContent = '되돌리기';
      flash.after(undoButton);
    } else if (!undoable && undoButton) {
      undoButton.remove();
      undoButton = null;
    }
    if (count.textContent !== countText) count.textContent = countText;
  }

  return { update };
}
