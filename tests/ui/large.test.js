// A board of thousands of memos, of which only the cards in and near the view
// are in the document: every interaction still reaches the cards out of view.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';
import { estimatedCardHeight } from '../../ui/assets/layout.js';

const COUNT = 3000;
// One pinned memo first, then unpinned ones; some titles wrap over two lines.
const many = () => memoList(Array.from({ length: COUNT }, (_, i) => ({
  title: i % 5 === 3 ? `Memo ${i} with a title long enough to wrap onto a second line` : `Memo ${i}`,
  content: `content ${i}\nsecond line`,
  pinned: i === 0,
})));

// Scrolls the board and waits until the page has drawn the frame.
async function scrollBoard(page, to) {
  await page.locator('.memo-board').evaluate((view, y) => {
    view.scrollTop = y === 'end' ? view.scrollHeight : y;
  }, to);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

const centre = async (locator) => {
  const box = await locator.boundingBox();
  return [box.x + box.width / 2, box.y + box.height / 2];
};

// The first card reaching into the board's view, and where its top stands.
const place = (page) => page.evaluate(() => {
  const view = document.querySelector('.memo-board');
  const top = view.getBoundingClientRect().top;
  const card = [...document.querySelectorAll('.memo-card')].find((c) => c.getBoundingClientRect().bottom > top);
  return [card.querySelector('.memo-title').textContent, Math.round(card.getBoundingClientRect().top - top)];
});

test('a large board draws a part of its cards and keeps the scroll bar true to all of them', async (t) => {
  const board = await openBoard(t, { memos: many() });
  const { page } = board;
  assert.equal(await board.countText().textContent(), `전체 메모 ${COUNT}개`);
  const drawn = await page.locator('.memo-card').count();
  assert.ok(drawn > 10 && drawn < 200, `${drawn} cards drawn`);

  // At the very end the last memo shows, and the whole height was there to scroll.
  await scrollBoard(page, 'end');
  await scrollBoard(page, 'end');
  const titles = await board.cardTitles();
  assert.equal(titles.at(-1), `Memo ${COUNT - 1}`);
  const { scrollTop, clientHeight, scrollHeight } = await page.locator('.memo-board')
    .evaluate((v) => ({ scrollTop: v.scrollTop, clientHeight: v.clientHeight, scrollHeight: v.scrollHeight }));
  assert.ok(scrollTop + clientHeight >= scrollHeight - 1, 'scrolled to the end');
  assert.ok(scrollHeight > (COUNT / 5) * 120, `a height for every row: ${scrollHeight}`);
  assert.ok(await page.locator('.memo-card').count() < 200);
});

test('the last card, dragged from the end of the board onto one near the top, takes its place', async (t) => {
  const memos = many();
  const board = await openBoard(t, { memos });
  const { page } = board;
  await scrollBoard(page, 'end');
  await scrollBoard(page, 'end');
  const last = board.card(`Memo ${COUNT - 1}`);

  await page.mouse.move(...await centre(last));
  await page.mouse.down();
  await page.mouse.move(...(await centre(last)).map((v) => v + 30), { steps: 5 });
  // While the drag goes on, the board goes back to its top, where the dragged
  // card is not drawn.
  await scrollBoard(page, 0);
  assert.equal(await page.locator('.memo-card:not(.is-parked) .memo-title', { hasText: `Memo ${COUNT - 1}` }).count(), 0);
  await page.mouse.move(...await centre(board.card('Memo 2')), { steps: 10 });
  await page.mouse.up();

  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 순서를 변경했습니다.'));
  const unpinned = memos.slice(1).map((m) => m.id);
  const want = [unpinned[0], unpinned.at(-1), ...unpinned.slice(1, -1)];
  assert.deepEqual(board.commands('reorder_memos').map((c) => c.args.orderIds), [want]);
  assert.deepEqual(board.storeTitles().slice(0, 4), ['Memo 0', 'Memo 1', `Memo ${COUNT - 1}`, 'Memo 2']);
  assert.deepEqual((await board.cardTitles()).slice(0, 4), ['Memo 0', 'Memo 1', `Memo ${COUNT - 1}`, 'Memo 2']);
  assert.equal(await page.locator('.memo-card.is-dragging, .memo-card.is-drag-over, .memo-card.is-parked').count(), 0);
});

test('cards selected above and below the view move together, and Delete removes a selection partly out of view', async (t) => {
  const board = await openBoard(t, { memos: many() });
  const { page } = board;
  await page.locator('[data-action="toggle-selection-mode"]').click();
  await board.card('Memo 2').click();
  await scrollBoard(page, 40000);
  const far = (await board.cardTitles()).find((title) => /^Memo \d+$/.test(title) && Number(title.slice(5)) > 1000);
  await board.card(far).click();
  await scrollBoard(page, 20000);
  assert.equal(await page.locator('.memo-card.is-selected').count(), 0, 'neither selected card is drawn here');
  assert.equal(await page.locator('.selection-bar > span').textContent(), '2개 선택');

  await page.locator('[data-action="move-selected-up"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '선택 메모를 위로 이동했습니다.'));
  const moved = board.readStore();
  const farIndex = moved.findIndex((m) => m.title === far);
  assert.equal(moved[1].title, 'Memo 2');
  assert.equal(moved[farIndex + 1].title, `Memo ${Number(far.slice(5)) - 1}`, 'the far memo moved up by one');

  // One more, in view here; then Delete with the focus on the board.
  const near = (await board.cardTitles()).find((title) => /^Memo \d+$/.test(title));
  await board.card(near).click();
  await board.blur();
  await page.keyboard.press('Delete');
  await eventually(async () => assert.equal(await board.flash().textContent(), '3개 메모를 삭제했습니다.'));
  const left = board.storeTitles();
  assert.equal(left.length, COUNT - 3);
  for (const title of ['Memo 2', far, near]) assert.ok(!left.includes(title), `${title} is deleted`);
  assert.equal(await board.countText().textContent(), `전체 메모 ${COUNT - 3}개`);
  assert.equal(await page.locator('[data-action="toggle-selection-mode"]').textContent(), '선택 모드');
});

test('after a search is cleared the board stands where it stood', async (t) => {
  const board = await openBoard(t, { memos: many() });
  const { page } = board;
  await scrollBoard(page, 30000);
  const before = await place(page);
  await page.locator('#memo-search').fill('memo 12');
  await eventually(async () => assert.equal((await board.cardTitles())[0], 'Memo 12'));
  await page.locator('#memo-search').fill('');
  await eventually(async () => assert.deepEqual(await place(page), before));
  // And it stays there once the cards drawn anew have been measured.
  await scrollBoard(page, await page.locator('.memo-board').evaluate((v) => v.scrollTop));
  assert.deepEqual(await place(page), before);
});

test('a query of Hangul initials finds the syllables they begin, and a mixed query matches as plain text', async (t) => {
  const memos = memoList([
    { title: '회의실 예약', content: '3층' },
    { title: '주간 회의', content: '회의 실 앞에서' },
    { title: '회계 실적', content: '분기' },
    { title: '메모 ㅎㅇㅅ', content: '글자 그대로' },
    { title: '회의-실', content: '끊김' },
    { title: 'Hello', content: 'world' },
  ]);
  const board = await openBoard(t, { memos });
  const search = board.page.locator('#memo-search');
  const cases = [
    ['ㅎㅇㅅ', ['회의실 예약', '주간 회의', '메모 ㅎㅇㅅ']],
    ['ㅎㅇ ㅅ', ['회의실 예약', '주간 회의', '메모 ㅎㅇㅅ']],
    ['ㅎㄱ', ['회계 실적']],
    ['회ㅇ', []],
    ['ㅎㅇㅅ ', ['회의실 예약', '주간 회의', '메모 ㅎㅇㅅ']],
    ['hello', ['Hello']],
  ];
  for (const [query, want] of cases) {
    await search.fill(query);
    await eventually(async () => assert.deepEqual(await board.cardTitles(), want, query));
    assert.equal(await board.countText().textContent(), `전체 메모 ${want.length}개`);
  }
});

test('a card not drawn yet is counted at no less than the least height of a card, at 12, 18 and 30 px', async (t) => {
  for (const size of [12, 18, 30]) {
    const board = await openBoard(t, { memos: memoList([{ title: 'one', content: '' }]),
      storage: { 'norvane.memo-font-size': String(size) } });
    const least = await board.card('one').evaluate((card) => parseFloat(getComputedStyle(card).minHeight));
    assert.equal(least, 72 + 2.8 * size, `the style sheet's least height at ${size} px`);
    assert.ok(estimatedCardHeight(size) >= least, `estimate ${estimatedCardHeight(size)} at ${size} px`);
    await board.page.context().close();
  }
});
