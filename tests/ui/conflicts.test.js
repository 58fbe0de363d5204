// Copies that sync tools leave beside the store file, offered on the bar above
// the board, and the board read again when another program changes the store.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { eventually, memo, memoList, openBoard, storeText } from './harness.js';

const A = { id: 'aaaaaaaa-0000-4000-8000-000000000001', title: 'A', content: 'alpha' };
const B = { id: 'bbbbbbbb-0000-4000-8000-000000000002', title: 'B', content: 'beta' };
const C = { id: 'cccccccc-0000-4000-8000-000000000003', title: 'C', content: 'gamma' };
const D = { id: 'dddddddd-0000-4000-8000-000000000004', title: 'D', content: 'delta' };

const folderOf = (board) => path.dirname(board.storePath);
const putCopy = (board, name, text) => fs.writeFileSync(path.join(folderOf(board), name), text);
const barText = (board) => board.page.locator('.conflict-bar__text').textContent();
const barShown = (board) => board.page.locator('.conflict-bar').isVisible();
const storeChanged = (board, what) =>
  board.page.evaluate((detail) => window.dispatchEvent(new CustomEvent('norvane:store-changed', { detail })), what);

test('the bar offers each copy in turn; "합치기" merges it and sets it aside', async (t) => {
  // The laptop's copy has B edited later and C, which this board never had.
  const laptop = memoList([A, { ...B, title: 'B 노트북', updated_at: '2026-03-12T01:00:00Z' }, C]);
  const board = await openBoard(t, { memos: memoList([A, B]), waitForBoard: false });
  putCopy(board, 'memos (1).json', storeText(memoList([A, B, D])));
  putCopy(board, 'memos-LAPTOP.json', storeText(laptop));
  await board.page.reload();
  const { page } = board;

  await eventually(async () => assert.equal(await barText(board),
    '다른 기기에서 저장된 사본이 있습니다: memos (1).json — 이 사본에만 있는 메모 1개, ' +
    '양쪽에서 내용이 다른 메모 0개. 이 밖에도 사본 1개가 더 있습니다.'));
  assert.deepEqual(await page.locator('.conflict-bar button').allTextContents(), ['합치기', '나중에']);

  await page.locator('[data-action="merge-copy"]').click();
  await eventually(async () => assert.equal(await barText(board),
    '다른 기기에서 저장된 사본이 있습니다: memos-LAPTOP.json — 이 사본에만 있는 메모 1개, 양쪽에서 내용이 다른 메모 1개.'));
  assert.deepEqual(await board.cardTitles(), ['A', 'B', 'D']);
  assert.equal(await board.flash().textContent(), '다른 기기의 사본을 합쳤습니다. 사본 파일은 backups 폴더로 옮겼습니다.');

  await page.locator('[data-action="merge-copy"]').click();
  await eventually(async () => assert.equal(await barShown(board), false));
  // The later B stays; the board's own B comes back beside it, marked.
  const want = ['A', 'B (충돌 사본)', 'B 노트북', 'C', 'D'];
  assert.deepEqual((await board.cardTitles()).toSorted(), want);
  assert.deepEqual(board.storeTitles().toSorted(), want);
  assert.deepEqual(await board.cardTitles(), board.storeTitles());
  const folder = folderOf(board);
  assert.deepEqual(fs.readdirSync(folder).filter((name) => name.endsWith('.json')), ['memos.json']);
  assert.equal(fs.readFileSync(path.join(folder, 'backups', 'memos-LAPTOP.json'), 'utf8'), storeText(laptop));
  assert.ok(fs.existsSync(path.join(folder, 'backups', 'memos (1).json')));
});

test('"나중에" hides the bar until another copy turns up; a copy that does not read is told, not offered', async (t) => {
  const board = await openBoard(t, { memos: memoList([A]), waitForBoard: false });
  putCopy(board, 'memos-PC.json', storeText(memoList([A, B])));
  await board.page.reload();
  const { page } = board;
  await eventually(async () => assert.equal(await barShown(board), true));

  await page.locator('[data-action="defer-copies"]').click();
  assert.equal(await barShown(board), false);
  await storeChanged(board, 'copies');
  await board.settle();
  assert.equal(await barShown(board), false, 'a copy put off stays put off');

  putCopy(board, 'memos-OTHER.json', '[{"id": ');
  await storeChanged(board, 'copies');
  await eventually(async () => assert.match(await barText(board),
    /^다른 기기에서 저장된 사본을 읽을 수 없습니다: memos-OTHER\.json — .+/));
  assert.equal(await page.locator('[data-action="merge-copy"]').isVisible(), false);
  assert.deepEqual(await board.cardTitles(), ['A']);
});

test('a merge that fails says why and loses nothing', async (t) => {
  const before = storeText(memoList([A]));
  const board = await openBoard(t, { memos: memoList([A]), waitForBoard: false });
  putCopy(board, 'memos-PC.json', storeText(memoList([A, B])));
  await board.page.reload();
  await eventually(async () => assert.equal(await barShown(board), true));
  // Gone by the time the user merges it.
  const copy = path.join(folderOf(board), 'memos-PC.json');
  const kept = fs.readFileSync(copy);
  fs.rmSync(copy);

  await board.page.locator('[data-action="merge-copy"]').click();
  await eventually(async () => assert.match(await board.flash().textContent(), /^사본 합치기 실패: .+memos-PC\.json/));
  await eventually(async () => assert.equal(await barShown(board), false));
  assert.equal(board.storeBytes().toString('utf8'), before);
  assert.deepEqual(await board.cardTitles(), ['A']);
  assert.ok(kept.length > 0);
});

test('the board follows a store file changed by another program, keeping its place, selection and draft', async (t) => {
  const many = Array.from({ length: 60 }, (_, i) => ({ title: `memo ${i}`, content: `body ${i}` }));
  const listed = memoList([A, B, ...many]);
  const board = await openBoard(t, { memos: listed });
  const { page } = board;
  const firstInView = () => page.evaluate(() => {
    const view = document.querySelector('.memo-board');
    const top = view.getBoundingClientRect().top;
    const card = [...document.querySelectorAll('.memo-card')].find((c) => c.getBoundingClientRect().bottom > top);
    return [card.querySelector('.memo-title').textContent, Math.round(card.getBoundingClientRect().top - top)];
  });
  // A and B selected, the editor open on memo 40 with a draft typed, the board scrolled down.
  await page.locator('[data-action="toggle-selection-mode"]').click();
  await board.card('A').click();
  await board.card('B').click();
  await board.card('memo 40').click({ button: 'right' });
  await page.locator('#memo-editor').fill('draft being typed');
  // The scroll is the user's, handled by the board (its rows drawn and
  // measured) before the file changes.
  await page.locator('.memo-board').evaluate((view) => new Promise((resolve) => {
    view.addEventListener('scroll', () => requestAnimationFrame(() => setTimeout(resolve, 0)), { once: true });
    view.scrollTop = 900;
  }));
  await board.settle();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
  const place = await firstInView();

  // Another program drops B and adds D at the top.
  const changed = [memo({ ...D, pinned: true }), ...listed.filter((m) => m.id !== B.id)];
  fs.writeFileSync(board.storePath, storeText(changed));
  await storeChanged(board, 'memos');
  await eventually(async () => assert.equal(await board.flash().textContent(), '다른 프로그램이 바꾼 메모 파일을 다시 읽었습니다.'));

  assert.deepEqual(await page.locator('.memo-card.is-selected .memo-title').allTextContents(), ['A']);
  assert.equal(await page.locator('#memo-editor').inputValue(), 'draft being typed');
  // New cards are measured after the frame that shows them; the place is kept
  // once they are, which on a busy machine can be some frames later.
  await eventually(async () => assert.deepEqual(await firstInView(), place));
  await page.locator('[data-action="save-editor"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모가 수정되었습니다.'));
  assert.equal(board.readStore().find((m) => m.title === 'memo 40')?.content, 'draft being typed');
  assert.deepEqual(board.storeTitles().slice(0, 2), ['D', 'A'], 'the save applied to the new list');

  // A file that does not read leaves the board as it was.
  const shown = await board.cardTitles();
  fs.writeFileSync(board.storePath, '[{"id": ');
  await storeChanged(board, 'memos');
  await eventually(async () => assert.match(await board.flash().textContent(), /^바뀐 메모 파일 읽기 실패: .+/));
  assert.deepEqual(await board.cardTitles(), shown);
});
