// After every kind of change the page holds exactly the list the store file
// holds, and its cards show that list (order, title, date, colour): each
// command in turn on one board, as the user gives it, and a change made to the
// file outside the page followed by a reload. The host hands each change as a
// change set from the version the page holds; a set that does not fit what
// the page holds makes it read the whole list once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { openBoard, memoList, storeText, eventually } from './harness.js';

// The list the page holds, and per card what it shows and what its memo in
// that list says it should show.
const pageView = (page) => page.evaluate(async () => {
  const { state } = await import(`${location.origin}/assets/state.js`);
  const { formatDate } = await import(`${location.origin}/assets/text.js`);
  const { colorFor } = await import(`${location.origin}/assets/palette.js`);
  const byId = new Map(state.memos.map((memo) => [memo.id, memo]));
  const cards = [...document.querySelectorAll('.memo-grid > .memo-card')].map((card) => {
    const memo = byId.get(card.dataset.id);
    return {
      shown: [card.querySelector('.memo-title').textContent,
        card.querySelector('.memo-card__bottom').firstElementChild.textContent,
        card.style.getPropertyValue('--memo-accent').trim().toLowerCase()],
      wanted: memo ? [memo.title, formatDate(memo.updated_at), colorFor(memo.color).accent] : null,
    };
  });
  return { held: state.memos, cards };
});

const openMenu = (board, title) => board.card(title).locator('[data-action="toggle-menu"]').click();

const five = () => memoList([
  { title: 'Pinned', content: 'pinned content', pinned: true, use_count: 4 },
  { title: 'Alpha', content: 'alpha content' },
  { title: 'Bravo', content: 'bravo content', color: 'sky' },
  { title: 'Charlie', content: 'charlie content', use_count: 2 },
  { title: 'Delta', content: 'delta content' },
]);

// One step per kind of change, each ending in its own status message (no two
// in a row alike, so each wait is for its own step).
const steps = [
  {
    name: 'add (save_memo, new)', flash: '새 메모가 저장되었습니다.',
    act: async ({ page }) => {
      await page.locator('[data-action="create"]').click();
      await page.locator('#memo-title').fill('Echo');
      await page.locator('#memo-editor').fill('echo content');
      await page.locator('[data-action="save-editor"]').click();
    },
  },
  {
    name: 'update (save_memo)', flash: '메모가 수정되었습니다.',
    act: async (board) => {
      await board.card('Bravo').click({ button: 'right' });
      await board.page.locator('#memo-editor').fill('bravo, edited');
      await board.page.locator('[data-action="save-editor"]').click();
    },
  },
  {
    name: 'colour (save_memo from the card menu)', flash: '메모 색상을 변경했습니다.',
    act: async (board) => {
      await openMenu(board, 'Alpha');
      await board.card('Alpha').locator('[data-action="pick-color"][data-color="violet"]').click();
    },
  },
  {
    name: 'copy (copy_memo_to_clipboard)', flash: '메모 내용을 클립보드에 복사했습니다.',
    act: async (board) => {
      await board.card('Charlie').click(); // closes the menu left open
      await eventually(async () => assert.equal(await board.page.locator('.memo-menu').count(), 0));
      await board.card('Charlie').click();
    },
  },
  {
    name: 'pin (toggle_pin)', flash: '즐겨찾기 상태를 변경했습니다.',
    act: async (board) => {
      await openMenu(board, 'Delta');
      await board.card('Delta').locator('[data-action="toggle-pin"]').click();
    },
  },
  {
    name: 'reorder (reorder_memos by a drag)', flash: '메모 순서를 변경했습니다.',
    act: (board) => board.card('Alpha').dragTo(board.card('Echo')),
  },
  {
    name: 'move (bulk_move_memos)', flash: '선택 메모를 위로 이동했습니다.',
    act: async (board) => {
      await board.page.locator('[data-action="toggle-selection-mode"]').click();
      await board.card('Charlie').click();
      await board.page.locator('[data-action="move-selected-up"]').click();
    },
  },
  {
    name: 'undo of the move (reorder_memos)', flash: '마지막 이동을 되돌렸습니다.',
    act: async (board) => {
      await board.blur();
      await board.page.keyboard.press('Control+z');
    },
  },
  {
    name: 'delete (delete_memos)', flash: '1개 메모를 삭제했습니다.',
    act: async (board) => {
      await board.page.locator('[data-action="toggle-selection-mode"]').click();
      await openMenu(board, 'Bravo');
      await board.card('Bravo').locator('[data-action="delete-one"]').click();
    },
  },
  {
    name: 'undo of the deletion (restore_memos)', flash: '삭제한 메모를 되돌렸습니다.',
    act: (board) => board.page.locator('[data-action="undo-deletion"]').click(),
  },
  {
    name: 'a change made outside, read again on the host\'s notice (load_memos)',
    flash: '다른 프로그램이 바꾼 메모 파일을 다시 읽었습니다.',
    act: async (board) => {
      const stored = board.readStore();
      stored[stored.length - 1] = { ...stored[stored.length - 1], title: 'Last (outside)' };
      fs.writeFileSync(board.storePath, storeText(memoList(stored.map(({ sort_order: _, ...memo }) => memo))));
      await board.page.evaluate(() =>
        window.dispatchEvent(new CustomEvent('norvane:store-changed', { detail: 'memos' })));
    },
  },
  {
    name: 'a change made outside, then a reload of the page', flash: null, whole: true,
    act: async (board) => {
      // One memo gone, one retitled, one new at the end, numbered as the store numbers them.
      const kept = board.readStore().filter((memo) => memo.title !== 'Alpha');
      kept[1] = { ...kept[1], title: `${kept[1].title} (outside)` };
      const outside = memoList([...kept, { title: 'Foxtrot', content: 'written by another program', color: 'rose' }]
        .map(({ sort_order: _, ...memo }) => memo));
      fs.writeFileSync(board.storePath, storeText(outside));
      await board.page.reload();
      await board.waitForFirstRender();
      await eventually(async () => assert.ok((await board.cardTitles()).includes('Foxtrot')));
    },
  },
];

// What form each memo list took on its way to the page: 'whole' (with its
// version), 'changes' (a change set) or 'array' (no versions).
const MEMO_COMMANDS = new Set(['load_memos', 'save_memo', 'copy_memo_to_clipboard', 'toggle_pin', 'delete_memos',
  'restore_memos', 'reorder_memos', 'bulk_move_memos', 'merge_conflict_copy']);
const formOf = (value) => (Array.isArray(value) ? 'array' : Array.isArray(value?.memos) ? 'whole' : 'changes');
const recordForms = (forms, change = (value) => value) => (command, value) => {
  if (!MEMO_COMMANDS.has(command)) return value;
  const sent = change(value);
  forms.push(formOf(sent));
  return sent;
};

test('after every kind of change the page holds the list the store file holds, and shows it', async (t) => {
  const forms = [];
  const board = await openBoard(t, { memos: five(), rewriteReply: recordForms(forms) });
  const { page } = board;
  const first = await pageView(page);
  assert.deepEqual(first.held, board.readStore());
  assert.deepEqual(forms, ['whole'], 'the first load is the whole list');

  for (const step of steps) {
    await t.test(step.name, async () => {
      const before = board.readStore();
      const seen = forms.length;
      await step.act(board);
      if (step.flash) await eventually(async () => assert.equal(await board.flash().textContent(), step.flash));
      await board.settle();
      const stored = board.readStore();
      assert.notDeepEqual(stored, before, 'the step changed the store');
      const { held, cards } = await pageView(page);
      assert.deepEqual(held, stored, 'the page holds what the store holds');
      assert.deepEqual(cards.map((card) => card.shown), cards.map((card) => card.wanted), 'each card shows its memo');
      assert.deepEqual(cards.map((card) => card.shown[0]), held.map((memo) => memo.title), 'a card for every memo, in order');
      const replies = forms.slice(seen);
      assert.ok(replies.length > 0, 'the step was answered');
      assert.deepEqual(replies, replies.map(() => (step.whole ? 'whole' : 'changes')), 'each reply in the form expected');
    });
  }
});

// A reply that does not fit the list the page holds is not used: the page
// reads the whole list once and holds exactly that.
const misfits = [
  { name: 'a change set from another version', change: (set) => ({ ...set, base: set.base + 7 }) },
  { name: 'a change set removing a memo the page does not hold', change: (set) => ({ ...set, removed: [...set.removed, 'nobody'] }) },
  { name: 'a change set whose order leaves a memo out', change: (set) => ({ ...set, order: (set.order ?? []).slice(1) }) },
];

for (const misfit of misfits) {
  test(`${misfit.name} is answered by reading the whole list once`, async (t) => {
    const forms = [];
    let spoil = false;
    const board = await openBoard(t, {
      memos: five(),
      rewriteReply: recordForms(forms, (value) => (spoil && formOf(value) === 'changes' ? misfit.change(value) : value)),
    });
    const loads = board.commands('load_memos').length;
    spoil = true;
    await board.card('Charlie').click();
    await eventually(async () => assert.equal(await board.flash().textContent(), '메모 내용을 클립보드에 복사했습니다.'));
    await board.settle();
    assert.deepEqual(forms, ['whole', 'changes', 'whole'], 'the spoilt set, then the whole list');
    assert.equal(board.commands('load_memos').length, loads + 1);
    const { held, cards } = await pageView(board.page);
    assert.deepEqual(held, board.readStore());
    assert.equal(held.find((memo) => memo.title === 'Charlie').use_count, 3);
    assert.deepEqual(cards.map((card) => card.shown), cards.map((card) => card.wanted));

    // The page goes on with change sets from the version it now holds.
    spoil = false;
    await board.card('Alpha').click();
    await board.settle();
    assert.deepEqual(forms.slice(3), ['changes']);
    assert.deepEqual((await pageView(board.page)).held, board.readStore());
  });
}
