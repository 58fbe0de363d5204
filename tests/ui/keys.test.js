// The keys of the board and the search field, and where the mark moves, run in node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { boardKeyFor, markMove } from '../../ui/assets/keys.js';

test('boardKeyFor', async (t) => {
  const base = { shift: false, ctrl: false, alt: false, composing: false, place: 'board' };
  const cases = [
    { name: 'a letter on the board starts a search', press: { key: 'a' }, want: 'start-search' },
    { name: 'a Hangul syllable', press: { key: '한' }, want: 'start-search' },
    { name: 'a key an input method takes', press: { key: 'Process' }, want: 'start-search' },
    { name: 'a capital with Shift', press: { key: 'A', shift: true }, want: 'start-search' },
    { name: 'Ctrl with a letter is a shortcut, not a search', press: { key: 'n', ctrl: true }, want: null },
    { name: 'Alt with a letter', press: { key: 'm', alt: true }, want: null },
    { name: 'arrows', press: { key: 'ArrowUp' }, want: 'move-up' },
    { name: 'Home', press: { key: 'Home' }, want: 'move-first' },
    { name: 'End', press: { key: 'End' }, want: 'move-last' },
    { name: 'Enter copies the marked card', press: { key: 'Enter' }, want: 'copy-marked' },
    { name: 'the context-menu key edits it', press: { key: 'ContextMenu' }, want: 'edit-marked' },
    { name: 'Shift+F10 edits it', press: { key: 'F10', shift: true }, want: 'edit-marked' },
    { name: 'F10 alone is not ours', press: { key: 'F10' }, want: null },
    { name: 'Delete is left to the shortcuts', press: { key: 'Delete' }, want: null },
    { name: 'Escape on the board', press: { key: 'Escape' }, want: null },
    { name: 'a letter on another control', press: { key: 'a', place: 'other' }, want: null },
    { name: 'a letter in the editor field', press: { key: 'a', place: 'field' }, want: null },
    { name: 'Down in the search field', press: { key: 'ArrowDown', place: 'search' }, want: 'mark-first' },
    { name: 'Enter in the search field', press: { key: 'Enter', place: 'search' }, want: 'copy-first' },
    { name: 'Escape in the search field', press: { key: 'Escape', place: 'search' }, want: 'clear-search' },
    { name: 'Escape while composing keeps the syllable', press: { key: 'Escape', place: 'search', composing: true }, want: 'keep-composition' },
    { name: 'Escape while composing elsewhere', press: { key: 'Escape', place: 'field', composing: true }, want: null },
    { name: 'Enter while composing', press: { key: 'Enter', place: 'search', composing: true }, want: null },
    { name: 'a letter in the search field is typing', press: { key: 'a', place: 'search' }, want: null },
  ];
  for (const c of cases) await t.test(c.name, () => assert.equal(boardKeyFor({ ...base, ...c.press }), c.want));
});

test('markMove on 10 cards in 4 columns', async (t) => {
  const cases = [
    { move: 'right', from: -1, want: 0, name: 'no mark yet: the first card' },
    { move: 'last', from: -1, want: 9, name: 'no mark yet, End: the last card' },
    { move: 'right', from: 3, want: 4, name: 'right wraps to the next row' },
    { move: 'left', from: 0, want: 0 },
    { move: 'right', from: 9, want: 9 },
    { move: 'down', from: 1, want: 5 },
    { move: 'down', from: 5, want: 9, name: 'down onto the short last row lands on its last card' },
    { move: 'down', from: 9, want: 9, name: 'down from the last row stays' },
    { move: 'up', from: 2, want: 2, name: 'up from the first row stays' },
    { move: 'up', from: 9, want: 5 },
    { move: 'first', from: 7, want: 0 },
    { move: 'last', from: 0, want: 9 },
  ];
  for (const c of cases) {
    await t.test(c.name ?? `${c.move} from ${c.from}`, () => assert.equal(markMove(c.move, c.from, 10, 4), c.want));
  }
  await t.test('no cards: nowhere to go', () => assert.equal(markMove('down', -1, 0, 4), -1));
});
