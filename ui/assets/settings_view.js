// The settings panel: made when it opens, taken out when it closes; while
// open, it shows the host's settings as the state holds them. The focus stays
// inside it (Tab and Shift+Tab go round), Escape closes it, and on closing the
// focus goes back to where it was before.

import { SETTING_SWITCHES, settingsMarkup } from './markup.js';
import { setAttribute, setText, toggleClass } from './dom.js';
import { isAltGrLike } from './shortcut.js';
import { shownSettings, state } from './state.js';

const FOCUSABLE = 'button:not([disabled]), input:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function createSettingsView(shell, intents) {
  let backdrop = null;
  let openedFrom = null; // the element that had the focus when the panel opened
  let pressStartedOn = null;

  function build() {
    const template = document.createElement('template');
    template.innerHTML = settingsMarkup();
    const element = template.content.firstElementChild;
    const panel = element.firstElementChild;

    // Only a click that both starts and ends on the backdrop, or the close
    // button, closes the panel (as in the editor).
    element.addEventListener('pointerdown', (event) => {
      pressStartedOn = event.target;
    }, true);
    element.addEventListener('click', (event) => {
      if (event.target === element && (event.detail === 0 || pressStartedOn === element)) intents.closeSettings();
    });
    panel.querySelector('[data-action="close-settings"]').addEventListener('click', () => intents.closeSettings());

    const record = panel.querySelector('[data-action="record-shortcut"]');
    record.addEventListener('click', () => {
      if (!state.recordingShortcut) intents.startRecording();
    });
    // While recording, every key press is the new combination's, and goes
    // nowhere else (Ctrl+Q or Ctrl+N are keys to record then). Tab alone
    // leaves the button, which ends the recording.
    record.addEventListener('keydown', (event) => {
      if (!state.recordingShortcut) return;
      if (event.code === 'Tab' && !event.ctrlKey && !event.altKey && !event.metaKey) return;
      event.preventDefault();
      event.stopPropagation();
      if (event.repeat || event.isComposing) return;
      intents.recordKey({
        code: event.code,
        ctrl: event.ctrlKey,
        alt: event.altKey,
        shift: event.shiftKey,
        meta: event.metaKey,
      });
    });
    record.addEventListener('blur', () => intents.cancelRecording());

    for (const box of panel.querySelectorAll('[data-setting]')) {
      box.addEventListener('change', (event) => {
        intents.changeSetting(event.currentTarget.dataset.setting, event.currentTarget.checked);
      });
    }

    element.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && !event.isComposing) {
        event.preventDefault();
        intents.closeSettings();
      } else if (event.key === 'Tab') {
        keepFocusInside(panel, event);
      }
    });
    return element;
  }

  function update() {
    if (!state.settingsOpen) {
      if (backdrop) close();
      return;
    }
    if (!backdrop) {
      openedFrom = document.activeElement;
      backdrop = build();
      shell.append(backdrop);
      backdrop.querySelector('[data-action="record-shortcut"]').focus({ preventScroll: true });
    }
    const shown = shownSettings();
    const panel = backdrop.firstElementChild;
    setText(panel.querySelector('#settings-shortcut'), shown.shortcut ?? '');
    const record = panel.querySelector('[data-action="record-shortcut"]');
    setText(record, state.recordingShortcut ? '조합을 누르세요…' : '단축키 변경');
    setAttribute(record, 'aria-pressed', String(state.recordingShortcut));
    toggleClass(record, 'is-recording', state.recordingShortcut);
    const hint = panel.querySelector('#settings-shortcut-hint');
    setText(hint, state.shortcutHint);
    hint.hidden = state.shortcutHint === '';
    panel.querySelector('#settings-altgr-note').hidden = !isAltGrLike(shown.shortcut);
    for (const { key } of SETTING_SWITCHES) {
      const box = panel.querySelector(`[data-setting="${key}"]`);
      const on = shown[key] === true;
      if (box.checked !== on) box.checked = on;
    }
    const message = panel.querySelector('.settings-message');
    setText(message, state.settingsMessage);
    toggleClass(message, 'is-error', state.settingsFailed);
  }

  // Takes the panel out and gives the focus back: to where it was, or else
  // to the bottom bar's settings button.
  function close() {
    const hadFocus = backdrop.contains(document.activeElement);
    backdrop.remove();
    backdrop = null;
    const back = openedFrom?.isConnected && openedFrom !== document.body
      ? openedFrom
      : shell.querySelector('[data-action="open-settings"]');
    openedFrom = null;
    if (hadFocus || document.activeElement === document.body) back?.focus({ preventScroll: true });
  }

  // Puts the focus on the panel's first control (when it is already open).
  function focus() {
    backdrop?.querySelector('[data-action="record-shortcut"]').focus({ preventScroll: true });
  }

  return { update, focus };
}

// Tab from the last control goes to the first, Shift+Tab from the first to
// the last; from outside the panel, Tab goes in.
function keepFocusInside(panel, event) {
  const controls = [...panel.querySelectorAll(FOCUSABLE)];
  if (!controls.length) return;
  const first = controls[0];
  const last = controls[controls.length - 1];
  const active = document.activeElement;
  let next = null;
  if (!panel.contains(active)) next = event.shiftKey ? last : first;
  else if (event.shiftKey && active === first) next = last;
  else if (!event.shiftKey && active === last) next = first;
  if (next) {
    event.preventDefault();
    next.focus();
  }
}
