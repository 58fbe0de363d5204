// The editor dialog: writing, editing, refused saves, and the new-memo shortcut.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const UUID_V4 = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;

async function editorState(page) {
  return page.evaluate(() => ({
    heading: document.querySelector('.editor-modal h2')?.textContent,
    title: document.querySelector('#memo-title')?.value,
    content: document.querySelector('#memo-editor')?.value,
    activeSwatches: [...document.querySelectorAll('.editor-color-grid .color-swatch.is-active')]
      .map((el) => el.dataset.color),
    focus: document.activeElement?.id,
  }));
}

test('a memo written through "+ 새 메모" is saved, shown and stored', async (t) => {
  const board = await openBoard(t);
  const { page } = board;
  await page.locator('[data-action="create"]').click();
  assert.deepEqual(await editorState(page), {
    heading: '새 메모 작성', title: '', content: '', activeSwatches: ['amber'], focus: 'memo-editor',
  });

  await page.locator('#memo-title').fill('Door code');
  await page.locator('#memo-editor').fill('4711\nring twice');
  await page.locator('[data-action="save-editor"]').click();

  await eventually(async () => assert.equal(await board.flash().textContent(), '새 메모가 저장되었습니다.'));
  assert.equal(await page.locator('.modal-backdrop').count(), 0);
  assert.deepEqual(await board.cardTitles(), ['Door code']);
  assert.deepEqual(await board.card('Door code').locator('.memo-preview-line').allTextContents(), ['4711', 'ring twice']);
  assert.equal(await board.countText().textContent(), '전체 메모 1개');

  const [stored] = board.readStore();
  assert.match(stored.id, UUID_V4);
  assert.deepEqual(
    { title: stored.title, content: stored.content, color: stored.color, use_count: stored.use_count, pinned: stored.pinned },
    { title: 'Door code', content: '4711\nring twice', color: 'amber', use_count: 0, pinned: false },
  );
});

test('a right click edits the memo and the hint shows its copy count', async (t) => {
  const [greeting] = memoList([{ title: 'Greeting', content: 'Hello there', color: 'sky', use_count: 3 }]);
  const board = await openBoard(t, { memos: [greeting] });
  const { page } = board;

  await board.card('Greeting').click({ button: 'right' });
  assert.deepEqual(await editorState(page), {
    heading: '메모 수정', title: 'Greeting', content: 'Hello there', activeSwatches: ['sky'], focus: 'memo-editor',
  });
  assert.equal(await page.locator('.editor-hint').textContent(), '좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다. 복사 3회');
  assert.deepEqual(board.clipboard(), [], 'a right click copies nothing');

  await page.locator('#memo-title').fill('Greeting, formal');
  await page.locator('[data-action="save-editor"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모가 수정되었습니다.'));
  assert.deepEqual(await board.cardTitles(), ['Greeting, formal']);
  const stored = board.readStore();
  assert.equal(stored.length, 1);
  assert.deepEqual([stored[0].id, stored[0].title, stored[0].content, stored[0].color, stored[0].use_count],
    [greeting.id, 'Greeting, formal', 'Hello there', 'sky', 3]);
});

test('a refused save shows the reason and keeps the draft', async (t) => {
  const board = await openBoard(t, { memos: memoList([{ title: 'kept', content: 'as it was' }]) });
  const { page } = board;
  const before = board.storeBytes();

  await page.locator('[data-action="create"]').click();
  await page.locator('#memo-title').fill('   ');
  await page.locator('#memo-editor').fill('a body without a title');
  await page.locator('.editor-color-grid [data-color="rose"]').click();
  await page.locator('[data-action="save-editor"]').click();

  await eventually(async () => assert.equal(await board.flash().textContent(), '저장 실패: 메모 제목이 비어 있습니다.'));
  assert.deepEqual(await editorState(page), {
    heading: '새 메모 작성', title: '   ', content: 'a body without a title', activeSwatches: ['rose'], focus: 'memo-editor',
  });
  assert.deepEqual(await board.cardTitles(), ['kept']);
  assert.ok(board.storeBytes().equals(before), 'the store file is unchanged');

  // Corrected, the same draft saves.
  await page.locator('#memo-title').fill('now titled');
  await page.locator('[data-action="save-editor"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '새 메모가 저장되었습니다.'));
  assert.deepEqual(board.readStore().map((m) => [m.title, m.color]).sort(),
    [['kept', 'amber'], ['now titled', 'rose']]);
});

test('Ctrl+N while typing in the editor opens an empty editor', async (t) => {
  const board = await openBoard(t, { memos: memoList([{ title: 'Recipe', content: 'eggs', color: 'lime' }]) });
  const { page } = board;
  await board.card('Recipe').click({ button: 'right' });
  await page.locator('#memo-editor').click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type(' and milk');
  assert.equal(await page.locator('#memo-editor').inputValue(), 'eggs and milk');

  await page.keyboard.press('Control+n');
  await eventually(async () => assert.deepEqual(await editorState(page), {
    heading: '새 메모 작성', title: '', content: '', activeSwatches: ['amber'], focus: 'memo-editor',
  }));
  assert.equal(await page.locator('.editor-hint').textContent(), '좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다.');
  assert.equal(board.commands('save_memo').length, 0);
});
