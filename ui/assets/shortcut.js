// The global shortcut as text ("Ctrl+Alt+M"): what a key press records, and
// what the settings panel says about a combination.
//
// The text is the modifiers in the order Ctrl, Alt, Shift, Super, joined with
// "+", then one key: A-Z, 0-9, F1-F12 or "Space". A combination needs Ctrl,
// Alt or Super, unless its key is a function key. The key is read from the
// key's place on the keyboard (KeyboardEvent.code), not from the character it
// types: Shift, AltGr or a Hangul input mode would change the character, while
// the host grabs the key itself.

const MODIFIER_CODES = new Set([
  'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight',
  'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight', 'AltGraph', 'CapsLock', 'NumLock',
]);

// The key part of the text for a KeyboardEvent.code, or null for a key the
// shortcut cannot use.
export function shortcutKeyFor(code) {
  let found = /^Key([A-Z])$/.exec(code);
  if (found) return found[1];
  found = /^Digit([0-9])$/.exec(code);
  if (found) return found[1];
  found = /^F([1-9]|1[0-2])$/.exec(code);
  if (found) return code;
  if (code === 'Space') return 'Space';
  return null;
}

const isFunctionKey = (key) => /^F([1-9]|1[0-2])$/.test(key);

export const RECORD_HINT = '새 조합을 누르세요. Esc를 누르면 취소합니다.';
export const NEEDS_MODIFIER = 'Ctrl, Alt 또는 Super를 함께 누르세요. F1-F12는 혼자 써도 됩니다.';
export const UNUSABLE_KEY = 'A-Z, 0-9, F1-F12, Space 가운데 한 키를 쓰세요.';

// What a key press means while a combination is being recorded:
//   { kind: 'cancel' }                Escape: recording ends, nothing changes
//   { kind: 'wait' }                  only modifiers so far: keep listening
//   { kind: 'refuse', reason }        not a usable combination: say why, keep listening
//   { kind: 'record', text }          the combination's text
// `press` is { code, ctrl, alt, shift, meta } as a KeyboardEvent has them.
export function recordedShortcut({ code, ctrl, alt, shift, meta }) {
  if (code === 'Escape') return { kind: 'cancel' };
  if (MODIFIER_CODES.has(code)) return { kind: 'wait' };
  const key = shortcutKeyFor(code);
  if (key === null) return { kind: 'refuse', reason: UNUSABLE_KEY };
  if (!ctrl && !alt && !meta && !isFunctionKey(key)) return { kind: 'refuse', reason: NEEDS_MODIFIER };
  const parts = [];
  if (ctrl) parts.push('Ctrl');
  if (alt) parts.push('Alt');
  if (shift) parts.push('Shift');
  if (meta) parts.push('Super');
  parts.push(key);
  return { kind: 'record', text: parts.join('+') };
}

// Ctrl+Alt is AltGr on many keyboard layouts, so such a shortcut may take a
// key the user types characters with.
export function isAltGrLike(text) {
  const parts = String(text ?? '').split('+');
  return parts.includes('Ctrl') && parts.includes('Alt');
}

export const ALTGR_NOTE =
  'Ctrl+Alt 조합은 여러 키보드 배열에서 AltGr 키와 같게 처리됩니다. 예를 들어 독일어 배열에서 Ctrl+Alt+M은 µ를 입력하는 키이므로, ' +
  '이 단축키를 쓰면 그런 배열에서는 그 글자를 입력할 수 없게 됩니다. 그런 배열을 쓴다면 Ctrl+Shift나 Super가 든 조합을 고르세요.';
