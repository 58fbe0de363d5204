// The selection: moving it, a move the back end refuses, deleting it by key,
// and keys that belong to the field being typed in.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const abcd = () => memoList(['A', 'B', 'C', 'D'].map((title) => ({ title: `Memo ${title}`, content: `${title} content` })));

async function select(board, ...titles) {
  await board.page.locator('[data-action="toggle-selection-mode"]').click();
  for (const title of titles) await board.card(title).click();
}

test('a selection moves up and down and stays selected', async (t) => {
  const board = await openBoard(t, { memos: abcd() });
  const { page } = board;
  await select(board, 'Memo C');

  await page.locator('[data-action="move-selected-up"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '선택 메모를 위로 이동했습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Memo A', 'Memo C', 'Memo B', 'Memo D']);
  assert.deepEqual(board.storeTitles(), ['Memo A', 'Memo C', 'Memo B', 'Memo D']);

  await page.locator('[data-action="move-selected-up"]').click();
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['Memo C', 'Memo A', 'Memo B', 'Memo D']));

  await page.locator('[data-action="move-selected-down"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '선택 메모를 아래로 이동했습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Memo A', 'Memo C', 'Memo B', 'Memo D']);
  assert.deepEqual(board.storeTitles(), ['Memo A', 'Memo C', 'Memo B', 'Memo D']);
  assert.equal(await page.locator('.selection-bar > span').textContent(), '1개 선택');
  assert.deepEqual(await page.locator('.memo-card.is-selected .memo-title').allTextContents(), ['Memo C']);

  // Undo goes back to the order before the last move only.
  await board.blur();
  await page.keyboard.press('Control+z');
  await eventually(async () => assert.equal(await board.flash().textContent(), '마지막 이동을 되돌렸습니다.'));
  assert.deepEqual(board.storeTitles(), ['Memo C', 'Memo A', 'Memo B', 'Memo D']);
});

test('a selection holding a pinned memo does not move and drops the undo snapshot', async (t) => {
  const memos = memoList([{ title: 'Pinned', content: 'p', pinned: true }, ...abcd()]);
  const board = await openBoard(t, { memos });
  const { page } = board;
  const before = board.storeBytes();
  await select(board, 'Memo B', 'Pinned');

  await page.locator('[data-action="move-selected-down"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(),
    '이동 실패: 즐겨찾기 메모는 드래그 정렬 대상이 아닙니다.'));
  assert.deepEqual(await board.cardTitles(), ['Pinned', 'Memo A', 'Memo B', 'Memo C', 'Memo D']);
  assert.equal(await page.locator('.selection-bar > span').textContent(), '2개 선택');
  assert.deepEqual(board.commands('bulk_move_memos').map((c) => c.args.ids),
    [[memos[2].id, memos[0].id]], 'the selection is sent in the order it was made');

  await board.blur();
  await page.keyboard.press('Control+z');
  await board.settle();
  assert.deepEqual(board.commands('reorder_memos'), [], 'no snapshot is left to undo');
  assert.ok(board.storeBytes().equals(before), 'the store file is unchanged');
});

for (const key of ['Delete', 'Backspace']) {
  test(`${key} deletes the selection only when not typing`, async (t) => {
    const board = await openBoard(t, { memos: abcd() });
    const { page } = board;
    await select(board, 'Memo B', 'Memo D');

    await page.locator('#memo-search').click();
    await page.keyboard.type('Memo');
    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press(key);
    await eventually(async () => assert.equal(await page.locator('#memo-search').inputValue(),
      key === 'Delete' ? 'Mmo' : 'emo'));
    await board.settle();
    assert.deepEqual(board.commands('delete_memos'), []);
    assert.equal(board.storeTitles().length, 4);

    await board.blur();
    await page.keyboard.press(key);
    await eventually(async () => assert.equal(await board.flash().textContent(), '2개 메모를 삭제했습니다.'));
    assert.deepEqual(board.storeTitles(), ['Memo A', 'Memo C']);
    assert.equal(await page.locator('.selection-bar').count(), 0, 'selection mode ends with the selection');
  });
}

test('Ctrl+Z in a field is the field\'s own undo, not an undo of the last move', async (t) => {
  const board = await openBoard(t, { memos: abcd() });
  const { page } = board;
  await board.card('Memo A').dragTo(board.card('Memo C'));
  await eventually(() => assert.deepEqual(board.storeTitles(), ['Memo B', 'Memo C', 'Memo A', 'Memo D']));

  await page.locator('#memo-search').click();
  await page.keyboard.press('Control+z');
  await page.locator('[data-action="create"]').click();
  await page.keyboard.type('draft line');
  assert.equal(await page.locator('#memo-editor').inputValue(), 'draft line');
  await page.keyboard.press('Control+z');
  await eventually(async () => assert.notEqual(await page.locator('#memo-editor').inputValue(), 'draft line'));
  await board.settle();
  assert.equal(board.commands('reorder_memos').length, 1, 'no undo of the move was sent');

  // Off the fields, the same key undoes the move.
  await page.locator('.editor-modal [data-action="close-editor"]').click();
  await board.blur();
  await page.keyboard.press('Control+z');
  await eventually(async () => assert.equal(await board.flash().textContent(), '마지막 이동을 되돌렸습니다.'));
  assert.deepEqual(board.storeTitles(), ['Memo A', 'Memo B', 'Memo C', 'Memo D']);
});
