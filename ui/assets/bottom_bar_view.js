// The bottom bar: the search field, the font size and the selection mode's
// controls.

import { controlsMarkup } from './markup.js';
import { state } from './state.js';
import { eventElement } from './dom.js';

export function createBottomBarView(bar, intents) {
  const search = bar.querySelector('#memo-search');
  const controls = bar.querySelector('.bottom-controls');
  let controlsKey = null; // what the controls were last drawn for

  // While an input method composes a syllable (Hangul), only the text is kept;
  // the board follows when the composition ends.
  search.addEventListener('input', (event) => intents.search(event.currentTarget.value, event.isComposing));
  search.addEventListener('compositionstart', () => intents.composeSearch(true));
  search.addEventListener('compositionend', (event) => {
    intents.composeSearch(false);
    intents.search(event.currentTarget.value, false);
  });

  // The controls are redrawn as the selection changes; their clicks are taken on the bar.
  controls.addEventListener('click', (event) => {
    const action = eventElement(event)?.closest('[data-action]')?.dataset.action;
    if (action) intents.control(action);
  });

  function update() {
    if (search.value !== state.searchText) search.value = state.searchText;
    const key = `${state.fontSize}|${state.selectionMode}|${state.selectedIds.size}`;
    if (key === controlsKey) return;
    controlsKey = key;
    controls.innerHTML = controlsMarkup({
      fontSize: state.fontSize,
      selectionMode: state.selectionMode,
      selectedCount: state.selectedIds.size,
    });
  }

  // Puts the focus in the search field with the caret at the end, for a key
  // typed on the board to land there.
  function focusAtEnd() {
    const end = search.value.length;
    search.setSelectionRange(end, end);
    search.focus({ preventScroll: true });
  }

  // Puts the focus in the search field with its text selected.
  function focusAll() {
    search.focus({ preventScroll: true });
    search.select();
  }

  return { update, focusAtEnd, focusAll, field: search };
}
