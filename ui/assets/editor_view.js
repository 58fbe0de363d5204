// The editor dialog: made when it opens, taken out when it closes; while open,
// its heading, hint, colour and fields follow the draft in the state.

import { editorHeading, editorHint, editorMarkup } from './markup.js';
import { paintAccent, paintSwatches, setText } from './dom.js';
import { state } from './state.js';

export function createEditorView(shell, intents) {
  let backdrop = null;
  // Where the last pointer press in the dialog began, so that the backdrop
  // closes the editor only on a click that both starts and ends on it.
  let pressStartedOn = null;

  function build() {
    const template = document.createElement('template');
    template.innerHTML = editorMarkup();
    const element = template.content.firstElementChild;
    paintSwatches(element);
    const closeOnOwnClick = (event) => {
      // A click inside the dialog bubbles up to the backdrop; only a click on the
      // backdrop itself or on the close button closes. A press inside the dialog
      // released on the backdrop (a text selection dragged out of a field) is no
      // click on it; a keyboard click has no press.
      if (event.target === event.currentTarget && (event.detail === 0 || pressStartedOn === event.currentTarget)) {
        intents.closeEditor();
      }
    };
    element.addEventListener('pointerdown', (event) => {
      pressStartedOn = event.target;
    }, true);
    element.addEventListener('click', closeOnOwnClick);
    for (const button of element.querySelectorAll('.editor-modal [data-action="close-editor"]')) {
      button.addEventListener('click', closeOnOwnClick);
    }
    element.querySelector('[data-action="save-editor"]').addEventListener('click', () => intents.saveEditor(true));
    const title = element.querySelector('#memo-title');
    const content = element.querySelector('#memo-editor');
    title.addEventListener('input', (event) => intents.editDraft({ title: event.currentTarget.value }));
    content.addEventListener('input', (event) => intents.editDraft({ content: event.currentTarget.value }));
    for (const swatch of element.querySelectorAll('[data-action="pick-draft-color"]')) {
      swatch.addEventListener('click', (event) => intents.pickDraftColor(event.currentTarget.dataset.color));
    }
    const keyDown = (event) => {
      if (!event.ctrlKey && !event.metaKey) return;
      if (event.key === 's' || event.key === 'S') {
        event.preventDefault();
        intents.saveEditor(false);
      } else if (event.key === 'Enter') {
        event.preventDefault();
        intents.saveEditor(true);
      }
    };
    title.addEventListener('keydown', keyDown);
    content.addEventListener('keydown', keyDown);
    return element;
  }

  function update(editingMemo) {
    if (!state.editorOpen) {
      backdrop?.remove();
      backdrop = null;
      return;
    }
    if (!backdrop) {
      backdrop = build();
      shell.append(backdrop);
    }
    setText(backdrop.querySelector('h2'), editorHeading(editingMemo));
    setText(backdrop.querySelector('.editor-hint'), editorHint(editingMemo));
    const title = backdrop.querySelector('#memo-title');
    const content = backdrop.querySelector('#memo-editor');
    paintAccent(title, state.draftColor);
    paintAccent(content, state.draftColor);
    for (const swatch of backdrop.querySelectorAll('[data-action="pick-draft-color"]')) {
      swatch.classList.toggle('is-active', swatch.dataset.color === state.draftColor);
    }
    if (title.value !== state.draftTitle) title.value = state.draftTitle;
    if (content.value !== state.draftContent) content.value = state.draftContent;
  }

  // The content field, while the dialog is shown.
  const contentField = () => backdrop?.querySelector('#memo-editor') ?? null;

  return { update, contentField };
}
