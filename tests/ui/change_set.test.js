// A change set applied to the list the page holds gives the host's new list,
// or nothing when it does not add up. Run in node over the module itself.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { applyChangeSet } from '../../ui/assets/change_set.js';

const memo = (id, pinned, sort_order, title = id) => ({ id, title, pinned, sort_order });
const held = [memo('p', true, 0), memo('a', false, 0), memo('b', false, 1), memo('c', false, 2)];

const fits = [
  { name: 'a changed memo stays in its place', set: { changed: [memo('b', false, 1, 'B')], removed: [] },
    want: [memo('p', true, 0), memo('a', false, 0), memo('b', false, 1, 'B'), memo('c', false, 2)] },
  { name: 'a removal renumbers the memos after it', set: { renumbered: true, changed: [], removed: ['a'] },
    want: [memo('p', true, 0), memo('b', false, 0), memo('c', false, 1)] },
  { name: 'a new memo takes its place from the order', set: {
    renumbered: true, changed: [memo('n', false, 0)], removed: [], order: ['p', 'n', 'a', 'b', 'c'] },
  want: [memo('p', true, 0), memo('n', false, 0), memo('a', false, 1), memo('b', false, 2), memo('c', false, 3)] },
  { name: 'a pin moves a memo into the pinned group', set: {
    renumbered: true, changed: [memo('c', true, 1)], removed: [], order: ['p', 'c', 'a', 'b'] },
  want: [memo('p', true, 0), memo('c', true, 1), memo('a', false, 0), memo('b', false, 1)] },
  { name: 'without renumbering the numbers stay as sent', set: { changed: [], removed: ['a'] },
    want: [memo('p', true, 0), memo('b', false, 1), memo('c', false, 2)] },
];

const misfits = [
  { name: 'a removed id the list does not hold', set: { changed: [], removed: ['x'] } },
  { name: 'a new memo without an order', set: { changed: [memo('n', false, 0)], removed: [] } },
  { name: 'an order naming a memo twice', set: { changed: [], removed: [], order: ['p', 'a', 'a', 'b'] } },
  { name: 'an order leaving a memo out', set: { changed: [], removed: [], order: ['p', 'a', 'b'] } },
  { name: 'an order keeping a removed memo', set: { changed: [], removed: ['c'], order: ['p', 'a', 'c'] } },
  { name: 'a memo both changed and removed', set: { changed: [memo('a', false, 0, 'A')], removed: ['a'] } },
  { name: 'no list of changed memos', set: { removed: [] } },
];

test('a change set that fits gives the new list, and leaves the held one as it was', async (t) => {
  for (const { name, set, want } of fits) {
    await t.test(name, () => {
      const before = structuredClone(held);
      assert.deepEqual(applyChangeSet(held, set), want);
      assert.deepEqual(held, before);
    });
  }
});

test('a change set that does not add up gives nothing', async (t) => {
  for (const { name, set } of misfits) {
    await t.test(name, () => assert.equal(applyChangeSet(held, set), null));
  }
});
