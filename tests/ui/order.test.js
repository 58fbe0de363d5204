// The one level of undo, run in node: what Ctrl+Z takes back after each
// sequence of moves, deletions and refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { NO_UNDO, deleted, moveFailed, moveStarted, orderDropped, undoStep, undone } from '../../ui/assets/order.js';

const records = [{ id: 'b', title: 'B' }];
const ORDER_1 = ['a', 'b', 'c'];
const ORDER_2 = ['b', 'a', 'c'];

// Each step changes the undo value as the page does; `want` is what Ctrl+Z then sends.
const steps = {
  move1: (undo) => moveStarted(undo, ORDER_1),
  move2: (undo) => moveStarted(undo, ORDER_2),
  move1Refused: (undo) => moveFailed(undo, ORDER_1),
  move2Refused: (undo) => moveFailed(undo, ORDER_2),
  delete: (undo) => deleted(undo, records),
  deleteNothingKnown: (undo) => deleted(undo, []),
  pin: (undo) => orderDropped(undo),
  undo: (undo) => {
    const step = undoStep(undo);
    return step ? undone(undo, step) : undo;
  },
};

test('what Ctrl+Z takes back', async (t) => {
  const restore = { command: 'restore_memos', args: { memos: records } };
  const reorder = (order) => ({ command: 'reorder_memos', args: { orderIds: order } });
  const cases = [
    { name: 'nothing done', steps: [], want: null },
    { name: 'a move', steps: ['move1'], want: reorder(ORDER_1) },
    { name: 'the later of two moves', steps: ['move1', 'move2'], want: reorder(ORDER_2) },
    { name: 'a refused move leaves nothing', steps: ['move1', 'move1Refused'], want: null },
    { name: 'a refusal of an earlier move keeps the later one', steps: ['move1', 'move2', 'move1Refused'], want: reorder(ORDER_2) },
    { name: 'a deletion', steps: ['delete'], want: restore },
    { name: 'a deletion after a move', steps: ['move1', 'delete'], want: restore },
    { name: 'a move after a deletion', steps: ['delete', 'move1'], want: reorder(ORDER_1) },
    { name: 'a refused move after a deletion leaves nothing', steps: ['delete', 'move1', 'move1Refused'], want: null },
    { name: 'a deletion of memos the board did not have', steps: ['move1', 'deleteNothingKnown'], want: null },
    { name: 'a pin toggled drops the move', steps: ['move1', 'pin'], want: null },
    { name: 'a pin toggled keeps the deletion', steps: ['delete', 'pin'], want: restore },
    { name: 'taken back once, nothing is left', steps: ['delete', 'undo'], want: null },
    { name: 'a move taken back leaves nothing', steps: ['move1', 'undo'], want: null },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const undo = c.steps.reduce((value, name) => steps[name](value), NO_UNDO);
      const step = undoStep(undo);
      assert.deepEqual(step && { command: step.command, args: step.args }, c.want);
    });
  }
});

test('a step taken back while a newer one replaced it leaves the newer one', async (t) => {
  await t.test('a deletion replaced during the restore', () => {
    const first = deleted(NO_UNDO, records);
    const step = undoStep(first);
    const second = deleted(first, [{ id: 'c' }]);
    assert.deepEqual(undoStep(undone(second, step)).args, { memos: [{ id: 'c' }] });
  });
  await t.test('a move begun during the undo of the last one', () => {
    const step = undoStep(moveStarted(NO_UNDO, ORDER_1));
    assert.deepEqual(undoStep(undone(moveStarted(NO_UNDO, ORDER_2), step)).args, { orderIds: ORDER_2 });
  });
  await t.test('the rules leave the value they were given as it was', () => {
    const undo = moveStarted(NO_UNDO, ORDER_1);
    deleted(undo, records);
    orderDropped(undo);
    moveFailed(undo, ORDER_1);
    assert.deepEqual(undo, { order: ORDER_1, deletion: null });
    assert.deepEqual(NO_UNDO, { order: null, deletion: null });
  });
});
