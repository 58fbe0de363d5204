// Two places where the board deliberately differs from the plain reading of its
// rules: the open card menu stands above every other card, and Delete/Backspace
// never delete memos from behind the editor dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

test('the lower items of an open menu can be used where it lies over the next row', async (t) => {
  const memos = memoList(Array.from({ length: 8 }, (_, i) => ({ title: `Card ${i + 1}`, content: `content ${i + 1}` })));
  const board = await openBoard(t, { memos });
  const { page } = board;

  const button = await board.card('Card 1').locator('[data-action="toggle-menu"]').boundingBox();
  await page.mouse.move(button.x + button.width / 2, button.y + button.height / 2);
  await page.mouse.down();
  await page.mouse.up();
  const item = await board.card('Card 1').locator('[data-action="delete-one"]').boundingBox();
  const target = [item.x + item.width / 2, item.y + item.height / 2];
  const under = await page.evaluate(([x, y]) => [...document.querySelectorAll('.memo-card')]
    .filter((card) => {
      const r = card.getBoundingClientRect();
      return r.left <= x && x <= r.right && r.top <= y && y <= r.bottom;
    })
    .map((card) => card.querySelector('.memo-title').textContent), target);
  assert.equal(under.length, 1, `the delete item lies over one card: ${under}`);
  assert.notEqual(under[0], 'Card 1', 'that card is in the next row');

  // The pointer travels from the card down onto the item, hovering both on the way.
  await page.mouse.move(...target, { steps: 15 });
  const hit = await page.evaluate(([x, y]) => document.elementFromPoint(x, y)?.closest('[data-action]')?.dataset.action, target);
  assert.equal(hit, 'delete-one');
  await page.mouse.down();
  await page.mouse.up();

  await eventually(async () => assert.equal(await board.flash().textContent(), '1개 메모를 삭제했습니다.'));
  assert.deepEqual(board.storeTitles(), memos.slice(1).map((m) => m.title));
  assert.deepEqual(board.clipboard(), [], 'the card below was not clicked');
});

test('Backspace with the focus on the editor panel deletes nothing behind it', async (t) => {
  const memos = memoList(['North', 'South', 'East'].map((title) => ({ title, content: `${title} content` })));
  const board = await openBoard(t, { memos });
  const { page } = board;
  const before = board.storeBytes();

  await page.locator('[data-action="toggle-selection-mode"]').click();
  await board.card('North').click();
  await board.card('East').click();
  await board.card('South').click({ button: 'right' });

  // A click on the empty part of the panel takes the focus out of the fields.
  const panel = await page.locator('.editor-modal').boundingBox();
  await page.mouse.click(panel.x + panel.width - 8, panel.y + panel.height / 2);
  assert.equal(await page.evaluate(() => document.activeElement === document.body), true);
  assert.equal(await page.locator('.modal-backdrop').count(), 1, 'the dialog stays open');

  await page.keyboard.press('Backspace');
  await page.keyboard.press('Delete');
  await board.settle();
  assert.deepEqual(board.commands('delete_memos'), []);
  assert.ok(board.storeBytes().equals(before), 'the store file is unchanged');
  assert.equal(await page.locator('.memo-card').count(), 3);
  assert.equal(await page.locator('.selection-bar > span').textContent(), '2개 선택');

  // The other shortcuts still work under the dialog.
  await page.keyboard.press('Control+Equal');
  await eventually(async () => assert.equal(await page.locator('.font-size-indicator').textContent(), '글자 19px'));
});
