// The recorded shortcut's text, run in node: a key press read by the key's
// place (KeyboardEvent.code), so Shift, AltGr layouts and Hangul input give the
// same letter.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { NEEDS_MODIFIER, UNUSABLE_KEY, isAltGrLike, recordedShortcut } from '../../ui/assets/shortcut.js';

test('recordedShortcut', async (t) => {
  const none = { ctrl: false, alt: false, shift: false, meta: false };
  const record = (text) => ({ kind: 'record', text });
  const refuse = (reason) => ({ kind: 'refuse', reason });
  const cases = [
    { name: 'Ctrl+Alt+M', press: { code: 'KeyM', ctrl: true, alt: true }, want: record('Ctrl+Alt+M') },
    { name: 'all four modifiers in their order', press: { code: 'KeyK', ctrl: true, alt: true, shift: true, meta: true }, want: record('Ctrl+Alt+Shift+Super+K') },
    { name: 'Super alone with a letter', press: { code: 'KeyV', meta: true }, want: record('Super+V') },
    { name: 'Alt with a digit', press: { code: 'Digit7', alt: true }, want: record('Alt+7') },
    { name: 'Ctrl+Space', press: { code: 'Space', ctrl: true }, want: record('Ctrl+Space') },
    { name: 'a function key alone', press: { code: 'F9' }, want: record('F9') },
    { name: 'Shift with F12', press: { code: 'F12', shift: true }, want: record('Shift+F12') },
    // What the key types plays no part: only its code is read.
    { name: 'Ctrl+Shift+A (the key types "A")', press: { code: 'KeyA', ctrl: true, shift: true }, want: record('Ctrl+Shift+A') },
    { name: 'AltGr on Windows arrives as Ctrl+Alt', press: { code: 'KeyQ', ctrl: true, alt: true }, want: record('Ctrl+Alt+Q') },
    { name: 'a letter alone', press: { code: 'KeyM' }, want: refuse(NEEDS_MODIFIER) },
    { name: 'Shift is not enough', press: { code: 'KeyM', shift: true }, want: refuse(NEEDS_MODIFIER) },
    { name: 'Space alone', press: { code: 'Space' }, want: refuse(NEEDS_MODIFIER) },
    { name: 'F13 is not one of the keys', press: { code: 'F13', ctrl: true }, want: refuse(UNUSABLE_KEY) },
    { name: 'a digit of the number pad', press: { code: 'Numpad1', ctrl: true }, want: refuse(UNUSABLE_KEY) },
    { name: 'an arrow', press: { code: 'ArrowUp', ctrl: true, alt: true }, want: refuse(UNUSABLE_KEY) },
    { name: 'Tab with Ctrl', press: { code: 'Tab', ctrl: true }, want: refuse(UNUSABLE_KEY) },
    { name: 'Ctrl held alone waits', press: { code: 'ControlLeft', ctrl: true }, want: { kind: 'wait' } },
    { name: 'AltGr held alone waits', press: { code: 'AltRight', alt: true }, want: { kind: 'wait' } },
    { name: 'Super held alone waits', press: { code: 'MetaLeft', meta: true }, want: { kind: 'wait' } },
    { name: 'Escape cancels', press: { code: 'Escape' }, want: { kind: 'cancel' } },
    { name: 'Escape with modifiers cancels too', press: { code: 'Escape', ctrl: true }, want: { kind: 'cancel' } },
  ];
  for (const c of cases) await t.test(c.name, () => assert.deepEqual(recordedShortcut({ ...none, ...c.press }), c.want));
});

test('isAltGrLike: Ctrl and Alt together', async (t) => {
  const cases = [
    ['Ctrl+Alt+M', true],
    ['Ctrl+Alt+Shift+Super+K', true],
    ['Ctrl+Shift+M', false],
    ['Alt+M', false],
    ['Super+Alt+M', false],
    ['F9', false],
    [undefined, false],
  ];
  for (const [text, want] of cases) await t.test(String(text), () => assert.equal(isAltGrLike(text), want));
});
