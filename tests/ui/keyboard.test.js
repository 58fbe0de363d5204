// The board from the keyboard: typing starts a search, the arrow keys move a
// mark across the cards, Enter copies, the context-menu key edits; and what
// assistive technology is told about the board.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const fruit = () => memoList([
  { title: 'apple pie', content: 'flour and apples\nbake 40 min' },
  { title: 'banana bread', content: 'ripe bananas' },
  { title: 'apricot jam', content: 'sugar' },
  { title: 'blueberry muffin', content: 'blueberries' },
]);

const focusedTitle = (page) => page.evaluate(() =>
  document.activeElement?.closest('.memo-card')?.querySelector('.memo-title').textContent ?? document.activeElement?.id ?? null);

test('typing on the board starts a search; Down then Enter copies the first match', async (t) => {
  const board = await openBoard(t, { memos: fruit() });
  const { page } = board;
  await board.blur();
  await page.keyboard.type('ap');
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['apple pie', 'apricot jam']));
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value]), ['memo-search', 'ap']);

  await page.keyboard.press('ArrowDown');
  assert.equal(await focusedTitle(page), 'apple pie');
  assert.deepEqual(await page.locator('.memo-card.is-marked .memo-title').allTextContents(), ['apple pie']);
  await page.keyboard.press('Enter');
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 내용을 클립보드에 복사했습니다.'));
  assert.deepEqual(board.clipboard(), ['flour and apples\nbake 40 min']);
  assert.equal(board.readStore().find((m) => m.title === 'apple pie').use_count, 1);
  assert.equal(board.commands('copy_memo_to_clipboard').length, 1);

  // The mark moves on, and the context-menu key and Shift+F10 edit the marked card.
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedTitle(page), 'apricot jam');
  await page.keyboard.press('Shift+F10');
  await eventually(async () => assert.equal(await page.locator('#memo-title').inputValue(), 'apricot jam'));
  await page.locator('.editor-header [data-action="close-editor"]').click();
  await page.locator('.memo-card', { hasText: 'apricot jam' }).focus();
  await page.keyboard.press('ContextMenu');
  await eventually(async () => assert.equal(await page.locator('#memo-title').inputValue(), 'apricot jam'));
});

test('Enter in the search field copies the first card shown, and with no match does nothing', async (t) => {
  const board = await openBoard(t, { memos: fruit() });
  const { page } = board;
  const search = page.locator('#memo-search');
  await search.fill('ban');
  await search.press('Enter');
  await eventually(async () => assert.deepEqual(board.clipboard(), ['ripe bananas']));

  await search.fill('zebra');
  await eventually(async () => assert.equal(await board.countText().textContent(), '전체 메모 0개'));
  await search.press('Enter');
  await search.press('ArrowDown');
  await board.settle();
  assert.equal(board.commands('copy_memo_to_clipboard').length, 1);
  assert.equal(await focusedTitle(page), 'memo-search');
});

test('Escape clears the search, but not while a syllable is being composed', async (t) => {
  const memos = memoList([{ title: '회의 메모', content: '안건' }, { title: 'Groceries', content: 'milk' }]);
  const board = await openBoard(t, { memos });
  const { page } = board;
  const search = page.locator('#memo-search');
  await search.fill('milk');
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['Groceries']));
  await search.press('Escape');
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['회의 메모', 'Groceries']));
  assert.equal(await search.inputValue(), '');

  const ime = await page.context().newCDPSession(page);
  await ime.send('Input.imeSetComposition', { text: '메', selectionStart: 1, selectionEnd: 1 });
  await page.keyboard.press('Escape');
  await board.settle();
  assert.equal(await search.inputValue(), '메', 'the syllable in composition stays');
  await ime.send('Input.insertText', { text: '메' });
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['회의 메모']));
});

test('the arrow keys, Home and End reach cards past the drawn part of a large board', async (t) => {
  const count = 3000;
  const memos = memoList(Array.from({ length: count }, (_, i) => ({ title: `Memo ${i}`, content: `line ${i}\nmore` })));
  const board = await openBoard(t, { memos });
  const { page } = board;
  const columns = await page.evaluate(() => getComputedStyle(document.querySelector('.memo-grid')).gridTemplateColumns.split(' ').length);

  await board.blur();
  await page.keyboard.press('ArrowRight');
  assert.equal(await focusedTitle(page), 'Memo 0');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowDown');
  assert.equal(await focusedTitle(page), `Memo ${1 + columns}`);
  await page.keyboard.press('ArrowUp');
  await page.keyboard.press('ArrowLeft');
  assert.equal(await focusedTitle(page), 'Memo 0');

  // End: the last card is drawn, in view and focused, far past what was drawn.
  await page.keyboard.press('End');
  assert.equal(await focusedTitle(page), `Memo ${count - 1}`);
  const inView = () => page.evaluate(() => {
    const view = document.querySelector('.memo-board').getBoundingClientRect();
    const card = document.activeElement.getBoundingClientRect();
    return card.top >= view.top - 1 && card.bottom <= view.bottom + 1;
  });
  assert.ok(await inView());
  for (let i = 0; i < 30; i++) await page.keyboard.press('ArrowUp');
  assert.equal(await focusedTitle(page), `Memo ${count - 1 - 30 * columns}`);
  assert.ok(await inView());
  await page.keyboard.press('Home');
  assert.equal(await focusedTitle(page), 'Memo 0');
  assert.ok(await inView());

  // Enter copies the marked card as a click would.
  await page.keyboard.press('Enter');
  await eventually(async () => assert.deepEqual(board.clipboard(), ['line 0\nmore']));

  // What assistive technology is told: a list of every memo, named cards, a polite status.
  const told = await page.evaluate(() => {
    const card = document.querySelector('.memo-card');
    const status = document.querySelector('.status-bar');
    return {
      list: document.querySelector('.memo-grid').getAttribute('role'),
      item: [card.getAttribute('role'), card.getAttribute('aria-label'), card.getAttribute('aria-setsize'),
        card.getAttribute('aria-posinset'), card.tabIndex],
      status: [status.getAttribute('role'), status.getAttribute('aria-live')],
      drawn: document.querySelectorAll('.memo-card').length,
    };
  });
  assert.deepEqual(told.list, 'list');
  assert.deepEqual(told.item, ['listitem', 'Memo 0 line 0', String(count), '1', -1]);
  assert.deepEqual(told.status, ['status', 'polite']);
  assert.ok(told.drawn < 200);
});
