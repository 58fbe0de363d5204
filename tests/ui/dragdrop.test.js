// Reordering by drag and drop, its drop-target mark, and the one-level undo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const abcd = () => memoList(['A', 'B', 'C', 'D'].map((title) => ({ title, content: `${title} content` })));

test('dragging A onto C gives B, C, A, D, and one undo restores it', async (t) => {
  const memos = abcd();
  const ids = Object.fromEntries(memos.map((m) => [m.title, m.id]));
  const board = await openBoard(t, { memos });
  const { page } = board;

  await board.card('A').dragTo(board.card('C'));
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 순서를 변경했습니다.'));
  assert.deepEqual(await board.cardTitles(), ['B', 'C', 'A', 'D']);
  assert.deepEqual(board.storeTitles(), ['B', 'C', 'A', 'D']);
  assert.deepEqual(board.commands('reorder_memos').map((c) => c.args), [{ orderIds: [ids.B, ids.C, ids.A, ids.D] }]);
  assert.equal(await page.locator('.memo-card.is-drag-over, .memo-card.is-dragging').count(), 0);
  assert.deepEqual(board.clipboard(), [], 'a drag copies nothing');

  await board.blur();
  await page.keyboard.press('Control+z');
  await eventually(async () => assert.equal(await board.flash().textContent(), '마지막 이동을 되돌렸습니다.'));
  assert.deepEqual(await board.cardTitles(), ['A', 'B', 'C', 'D']);
  assert.deepEqual(board.storeTitles(), ['A', 'B', 'C', 'D']);
  assert.deepEqual(board.commands('reorder_memos')[1].args, { orderIds: [ids.A, ids.B, ids.C, ids.D] });

  // The snapshot is gone: a second undo sends nothing.
  const storeBefore = board.storeBytes();
  await page.locator('.status-bar').click();
  await page.keyboard.press('Control+Z');
  await board.settle();
  assert.equal(board.commands('reorder_memos').length, 2);
  assert.ok(board.storeBytes().equals(storeBefore));
});

test('the card under the pointer is marked while dragging', async (t) => {
  const board = await openBoard(t, { memos: abcd() });
  const { page } = board;
  const centre = async (title) => {
    const box = await board.card(title).boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  const marked = () => page.locator('.memo-card.is-drag-over .memo-title').allTextContents();

  await page.mouse.move(...await centre('A'));
  await page.mouse.down();
  await page.mouse.move(...await centre('B'), { steps: 8 });
  await eventually(async () => assert.deepEqual(await marked(), ['B']));
  assert.deepEqual(await page.locator('.memo-card.is-dragging .memo-title').allTextContents(), ['A']);

  await page.mouse.move(...await centre('D'), { steps: 12 });
  await eventually(async () => assert.deepEqual(await marked(), ['D']));
  assert.deepEqual(board.commands('reorder_memos'), [], 'nothing is sent before the drop');

  await page.mouse.up();
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['B', 'C', 'D', 'A']));
  assert.deepEqual(await marked(), []);
});

test('pinned cards and selection mode refuse a drag', async (t) => {
  const memos = memoList([{ title: 'P', content: 'pinned', pinned: true }, ...abcd()]);
  const board = await openBoard(t, { memos });
  const { page } = board;
  const before = board.storeBytes();
  assert.equal(await board.card('P').getAttribute('draggable'), 'false');

  await board.card('P').dragTo(board.card('C'));
  await board.settle();
  assert.deepEqual(await board.cardTitles(), ['P', 'A', 'B', 'C', 'D']);

  await page.locator('[data-action="toggle-selection-mode"]').click();
  await board.card('A').dragTo(board.card('C'));
  await board.settle();
  assert.deepEqual(await board.cardTitles(), ['P', 'A', 'B', 'C', 'D']);

  // A refused drag leaves no undo snapshot either.
  await page.locator('.selection-bar [data-action="toggle-selection-mode"]').click();
  await board.blur();
  await page.keyboard.press('Control+z');
  await board.settle();

  assert.deepEqual(board.commands('reorder_memos'), []);
  assert.ok(board.storeBytes().equals(before), 'the store file is unchanged');
});

test('with a search active a drop sends the whole unpinned order, hidden memos in their places', async (t) => {
  const memos = memoList([
    { title: 'Pinned', content: 'p', pinned: true },
    ...['Alpha', 'Bravo', 'Charlie', 'Delta'].map((title) => ({ title, content: `${title} content` })),
  ]);
  const id = Object.fromEntries(memos.map((m) => [m.title, m.id]));
  const board = await openBoard(t, { memos });
  await board.page.locator('#memo-search').fill('l');
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['Alpha', 'Charlie', 'Delta']));

  await board.card('Alpha').dragTo(board.card('Delta'));
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 순서를 변경했습니다.'));
  assert.deepEqual(board.commands('reorder_memos').map((c) => c.args.orderIds),
    [[id.Bravo, id.Charlie, id.Delta, id.Alpha]]);
  assert.deepEqual(board.storeTitles(), ['Pinned', 'Bravo', 'Charlie', 'Delta', 'Alpha']);
  assert.deepEqual(await board.cardTitles(), ['Charlie', 'Delta', 'Alpha']);
});

test('a card the drag has left stays unmarked when the board is drawn again', async (t) => {
  const board = await openBoard(t, { memos: abcd() });
  const { page } = board;
  const centre = async (locator) => {
    const box = await locator.boundingBox();
    return [box.x + box.width / 2, box.y + box.height / 2];
  };
  const marked = () => page.locator('.memo-card.is-drag-over .memo-title').allTextContents();

  await page.mouse.move(...await centre(board.card('A')));
  await page.mouse.down();
  await page.mouse.move(...await centre(board.card('B')), { steps: 8 });
  await eventually(async () => assert.deepEqual(await marked(), ['B']));
  // Out of the board, onto the status bar; then the board draws its cards again
  // (as a scroll or a reply makes it do) while the drag goes on.
  await page.mouse.move(...await centre(page.locator('.status-bar')), { steps: 8 });
  await eventually(async () => assert.deepEqual(await marked(), []));
  await page.locator('.memo-board').evaluate((view) => view.dispatchEvent(new Event('scroll')));
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.deepEqual(await marked(), []);

  await page.mouse.up();
  await board.settle();
  assert.deepEqual(board.commands('reorder_memos'), [], 'a drop outside the board sends nothing');
  assert.equal(await page.locator('.memo-card.is-dragging, .memo-card.is-drag-over').count(), 0);
});
