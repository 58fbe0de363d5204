// Deletions that can be taken back: Ctrl+Z and the "되돌리기" button beside the
// deletion's message put the memos back in place, whole; and the editor keeps
// a draft whose text selection ends outside the dialog.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

// Four memos with copy counts of their own, one of them pinned.
const fourCounted = () => memoList([
  { title: 'Pinned', content: 'p', pinned: true, use_count: 7 },
  { title: 'Memo A', content: 'a', use_count: 1 },
  { title: 'Memo B', content: 'b', use_count: 2 },
  { title: 'Memo C', content: 'c', use_count: 3 },
]);

async function select(board, ...titles) {
  await board.page.locator('[data-action="toggle-selection-mode"]').click();
  for (const title of titles) await board.card(title).click();
}

test('Delete of a selection, then Ctrl+Z, brings the cards back in place with their copy counts', async (t) => {
  const memos = fourCounted();
  const board = await openBoard(t, { memos });
  const { page } = board;
  const before = board.readStore();
  await select(board, 'Memo B', 'Pinned');
  await board.blur();
  await page.keyboard.press('Delete');
  await eventually(async () => assert.equal(await board.flash().textContent(), '2개 메모를 삭제했습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Memo A', 'Memo C']);

  await page.keyboard.press('Control+z');
  await eventually(async () => assert.equal(await board.flash().textContent(), '삭제한 메모를 되돌렸습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Pinned', 'Memo A', 'Memo B', 'Memo C']);
  assert.deepEqual(board.readStore(), before, 'every field as it was, copy counts included');
  assert.equal(board.commands('restore_memos').length, 1);

  // Taken back once: a second Ctrl+Z has nothing left to undo.
  await page.keyboard.press('Control+z');
  await board.settle();
  assert.equal(board.commands('restore_memos').length, 1);
  assert.deepEqual(board.pageErrors, []);
});

test('the 되돌리기 button beside a deletion from the card menu brings the memo back', async (t) => {
  const board = await openBoard(t, { memos: fourCounted() });
  const { page } = board;
  const before = board.readStore();
  await board.card('Memo B').locator('[data-action="toggle-menu"]').click();
  await page.locator('.memo-menu [data-action="delete-one"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '1개 메모를 삭제했습니다.'));
  const button = page.locator('.status-bar [data-action="undo-deletion"]');
  assert.equal(await button.textContent(), '되돌리기');

  await button.click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '삭제한 메모를 되돌렸습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Pinned', 'Memo A', 'Memo B', 'Memo C']);
  assert.deepEqual(board.readStore(), before);
  assert.equal(await button.count(), 0, 'the button goes with the deletion message');
});

test('Ctrl+Z while typing in the search field takes back no deletion', async (t) => {
  const board = await openBoard(t, { memos: fourCounted() });
  const { page } = board;
  await select(board, 'Memo A');
  await board.blur();
  await page.keyboard.press('Backspace');
  await eventually(async () => assert.deepEqual(board.storeTitles(), ['Pinned', 'Memo B', 'Memo C']));

  await page.locator('#memo-search').click();
  await page.keyboard.type('x');
  await page.keyboard.press('Control+z');
  await board.settle();
  assert.deepEqual(board.commands('restore_memos'), []);
  assert.deepEqual(board.storeTitles(), ['Pinned', 'Memo B', 'Memo C']);
});

test('a text selection released on the backdrop keeps the editor and the draft', async (t) => {
  const board = await openBoard(t, { memos: fourCounted() });
  const { page } = board;
  await page.locator('[data-action="create"]').click();
  await page.keyboard.type('a draft worth keeping');
  const field = await page.locator('#memo-editor').boundingBox();
  const dialog = await page.locator('.editor-modal').boundingBox();

  // Press inside the text, drag out past the dialog's edge, release on the backdrop.
  await page.mouse.move(field.x + field.width - 10, field.y + 12);
  await page.mouse.down();
  await page.mouse.move(dialog.x - 30, dialog.y + dialog.height / 2, { steps: 8 });
  await page.mouse.up();
  await board.settle();
  assert.equal(await page.locator('.editor-modal').count(), 1);
  assert.equal(await page.locator('#memo-editor').inputValue(), 'a draft worth keeping');

  // A click that starts and ends on the backdrop still closes it.
  await page.mouse.click(dialog.x - 30, dialog.y + dialog.height / 2);
  await eventually(async () => assert.equal(await page.locator('.editor-modal').count(), 0));
});
