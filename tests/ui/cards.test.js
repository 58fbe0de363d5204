// What a card does under the pointer: copy, select, long press, and its menu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const abc = () => memoList([
  { title: 'Alpha', content: 'alpha content' },
  { title: 'Beta', content: 'beta content', use_count: 2 },
  { title: 'Gamma', content: 'gamma content' },
]);

const selectionCount = (page) => page.locator('.selection-bar > span').textContent();

test('a left click copies the content, not the title, and counts the copy', async (t) => {
  const board = await openBoard(t, { memos: abc() });
  await board.card('Beta').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 내용을 클립보드에 복사했습니다.'));
  assert.deepEqual(board.clipboard(), ['beta content']);
  assert.deepEqual(board.readStore().map((m) => [m.title, m.use_count]), [['Alpha', 0], ['Beta', 3], ['Gamma', 0]]);

  // The editor's hint shows the new count.
  await board.card('Beta').click({ button: 'right' });
  assert.match(await board.page.locator('.editor-hint').textContent(), / 복사 3회$/);
});

test('in selection mode a click selects instead of copying', async (t) => {
  const board = await openBoard(t, { memos: abc() });
  const { page } = board;
  await page.locator('[data-action="toggle-selection-mode"]').click();
  assert.equal(await selectionCount(page), '0개 선택');

  await board.card('Gamma').click();
  await board.card('Alpha').click();
  assert.equal(await selectionCount(page), '2개 선택');
  assert.deepEqual(await page.locator('.memo-card.is-selected .memo-title').allTextContents(), ['Alpha', 'Gamma']);
  assert.equal(await board.card('Alpha').locator('.memo-card__bottom span').last().textContent(), '선택됨');

  // Unselecting the last selected card leaves selection mode.
  await board.card('Gamma').click();
  await board.card('Alpha').click();
  assert.equal(await page.locator('.selection-bar').count(), 0);
  assert.equal(await page.locator('.bottom-controls [data-action="toggle-selection-mode"]').textContent(), '선택 모드');

  await board.settle();
  assert.deepEqual(board.clipboard(), []);
  assert.deepEqual(board.commands('copy_memo_to_clipboard'), []);
});

async function pressOn(board, title) {
  const box = await board.card(title).locator('.memo-title').boundingBox();
  await board.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await board.page.mouse.down();
}

// How long a press is held before its release, and what it does: from 1500 ms
// on it enters selection mode with the card selected and copies nothing;
// before that the release is an ordinary click and copies.
const LONG_PRESS = 1500;
const presses = [
  { held: 1400, selects: false },
  { held: 1499, selects: false },
  { held: 1500, selects: true },
  { held: 2500, selects: true },
];
for (const { held, selects } of presses) {
  test(`a press held ${held} ms ${selects ? 'enters selection mode without copying' : 'is an ordinary click and copies'}`, async (t) => {
    const board = await openBoard(t, { memos: abc(), clock: true });
    const { page } = board;
    await page.clock.pauseAt(new Date('2030-01-01T00:00:00Z'));

    await pressOn(board, 'Beta');
    const before = Math.min(held, LONG_PRESS - 1);
    await page.clock.runFor(before);
    assert.equal(await page.locator('.selection-bar').count(), 0, `not yet at ${before} ms`);
    if (held > before) {
      await page.clock.runFor(held - before);
      await eventually(async () => assert.equal(await board.flash().textContent(), '선택 모드로 전환했습니다.'));
    }
    await page.mouse.up();
    if (!selects) {
      await eventually(async () => assert.equal(await board.flash().textContent(), '메모 내용을 클립보드에 복사했습니다.'));
    }
    await page.clock.runFor(1000);
    await board.settle();

    if (selects) {
      assert.equal(await selectionCount(page), '1개 선택');
      assert.deepEqual(await page.locator('.memo-card.is-selected .memo-title').allTextContents(), ['Beta']);
      assert.deepEqual(board.clipboard(), []);
      assert.deepEqual(board.commands('copy_memo_to_clipboard'), []);
    } else {
      assert.deepEqual(board.clipboard(), ['beta content']);
      assert.equal(await page.locator('.selection-bar').count(), 0);
      assert.equal(await page.locator('.memo-card.is-selected').count(), 0);
    }
  });
}

test('after a long press the next click on that card unselects it', async (t) => {
  const board = await openBoard(t, { memos: abc(), clock: true });
  const { page } = board;
  await page.clock.pauseAt(new Date('2030-01-01T00:00:00Z'));

  await pressOn(board, 'Alpha');
  await page.clock.runFor(LONG_PRESS);
  await eventually(async () => assert.equal(await board.flash().textContent(), '선택 모드로 전환했습니다.'));
  await page.mouse.up();
  await board.settle();
  assert.equal(await selectionCount(page), '1개 선택');

  // The mark that swallows the click of the long press itself must not swallow
  // this separate click.
  await board.card('Alpha').click();
  await board.settle();
  assert.equal(await page.locator('.selection-bar').count(), 0, 'unselecting the only card leaves selection mode');
  assert.equal(await page.locator('.memo-card.is-selected').count(), 0);
  assert.deepEqual(board.clipboard(), []);
  assert.deepEqual(board.commands('copy_memo_to_clipboard'), []);
});

const openMenu = (board, title) => board.card(title).locator('[data-action="toggle-menu"]').click();

test('the card menu pins a memo to the top and unpins it', async (t) => {
  const board = await openBoard(t, { memos: abc() });
  const { page } = board;
  await openMenu(board, 'Gamma');
  const pinItem = board.card('Gamma').locator('[data-action="toggle-pin"]');
  assert.equal(await pinItem.textContent(), '상단 고정');
  await pinItem.click();

  await eventually(async () => assert.equal(await board.flash().textContent(), '즐겨찾기 상태를 변경했습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Gamma', 'Alpha', 'Beta']);
  const gamma = board.card('Gamma');
  assert.equal(await gamma.locator('.pin-badge').textContent(), '고정');
  assert.match(await gamma.getAttribute('class'), /\bis-pinned\b/);
  assert.equal(await gamma.getAttribute('draggable'), 'false');
  assert.equal(await page.locator('.memo-menu').count(), 0, 'the menu closes');
  assert.deepEqual(board.readStore().map((m) => [m.title, m.pinned]), [['Gamma', true], ['Alpha', false], ['Beta', false]]);
  assert.deepEqual(board.clipboard(), []);

  await openMenu(board, 'Gamma');
  const unpinItem = board.card('Gamma').locator('[data-action="toggle-pin"]');
  assert.equal(await unpinItem.textContent(), '상단 고정 해제');
  await unpinItem.click();
  await eventually(async () => assert.equal(await board.card('Gamma').locator('.pin-badge').count(), 0));
  assert.match(await board.card('Gamma').getAttribute('class'), /\bis-normal\b/);
  assert.deepEqual(board.readStore().filter((m) => m.pinned), []);
});

test('a colour change keeps the menu open with the new swatch active', async (t) => {
  const board = await openBoard(t, { memos: abc() });
  const { page } = board;
  await page.locator('[data-action="toggle-selection-mode"]').click();
  await board.card('Alpha').click();
  await openMenu(board, 'Beta');
  await board.card('Beta').locator('[data-action="pick-color"][data-color="violet"]').click();

  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 색상을 변경했습니다.'));
  const menu = board.card('Beta').locator('.memo-menu');
  assert.equal(await menu.count(), 1, 'the menu stays open');
  assert.deepEqual(await menu.locator('.color-swatch.is-active').evaluateAll((els) => els.map((el) => el.dataset.color)), ['violet']);
  assert.equal((await board.card('Beta').evaluate((el) => el.style.getPropertyValue('--memo-accent'))).trim().toLowerCase(), '#8b5cf6');
  assert.deepEqual(board.readStore().map((m) => [m.title, m.color, m.content]),
    [['Alpha', 'amber', 'alpha content'], ['Beta', 'violet', 'beta content'], ['Gamma', 'amber', 'gamma content']]);
  assert.equal(await selectionCount(page), '1개 선택', 'the selection is left as it was');
});

test('the card menu deletes its memo', async (t) => {
  const board = await openBoard(t, { memos: abc() });
  await openMenu(board, 'Beta');
  const item = board.card('Beta').locator('[data-action="delete-one"]');
  assert.equal(await item.textContent(), '삭제');
  await item.click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '1개 메모를 삭제했습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Alpha', 'Gamma']);
  assert.deepEqual(board.storeTitles(), ['Alpha', 'Gamma']);
  assert.equal(await board.page.locator('.memo-menu').count(), 0);
  assert.deepEqual(board.clipboard(), []);
});

test('a click outside the open menu closes it and keeps its own effect', async (t) => {
  const board = await openBoard(t, { memos: abc() });
  const { page } = board;
  await openMenu(board, 'Alpha');
  await page.locator('.status-bar').click();
  assert.equal(await page.locator('.memo-menu').count(), 0);

  // The menu button toggles its own menu.
  await openMenu(board, 'Alpha');
  await openMenu(board, 'Alpha');
  assert.equal(await page.locator('.memo-menu').count(), 0);

  // A click on another card closes the menu and copies that card.
  await openMenu(board, 'Alpha');
  await board.card('Gamma').click();
  await eventually(() => assert.deepEqual(board.clipboard(), ['gamma content']));
  assert.equal(await page.locator('.memo-menu').count(), 0);
});
