// The two view preferences kept in local storage: title font size and window size.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const FONT_KEY = 'norvane.memo-font-size';
const WINDOW_KEY = 'norvane.window-size';
const oneMemo = () => memoList([{ title: 'Sized', content: 'text' }]);

async function fontState(board) {
  return board.page.evaluate((key) => ({
    indicator: document.querySelector('.font-size-indicator')?.textContent,
    property: document.documentElement.style.getPropertyValue('--memo-title-size'),
    title: getComputedStyle(document.querySelector('.memo-title')).fontSize,
    stored: localStorage.getItem(key),
  }), FONT_KEY);
}

const fontWant = (size, stored) => ({ indicator: `글자 ${size}px`, property: `${size}px`, title: `${size}px`, stored });

test('Ctrl+= and Ctrl+- change the title size within 12 to 30 and store it', async (t) => {
  const cases = [
    { stored: undefined, start: 18, keys: ['Control+Equal'], want: 19 },
    { stored: '19', start: 19, keys: ['Control+Minus', 'Control+Minus'], want: 17 },
    { stored: '30', start: 30, keys: ['Control+Equal'], want: 30 },
    { stored: '12', start: 12, keys: ['Control+Minus'], want: 12 },
    { stored: '31', start: 18, keys: ['Control+Shift+Equal'], want: 19 },   // out of range reads as 18
    { stored: 'big', start: 18, keys: ['Control+Minus'], want: 17 },
  ];
  for (const { stored, start, keys, want } of cases) {
    const board = await openBoard(t, { memos: oneMemo(), storage: stored === undefined ? {} : { [FONT_KEY]: stored } });
    assert.deepEqual(await fontState(board), fontWant(start, stored ?? null), `start with ${stored}`);
    for (const key of keys) await board.page.keyboard.press(key);
    await eventually(async () => assert.deepEqual(await fontState(board), fontWant(want, String(want)),
      `${stored} then ${keys.join(', ')}`));
    await board.page.context().close();
  }
});

test('the font size survives a reload', async (t) => {
  const board = await openBoard(t, { memos: oneMemo() });
  const { page } = board;
  await page.locator('#memo-search').click();   // works while typing too
  await page.keyboard.press('Control+Equal');
  await page.keyboard.press('Control+Equal');
  await eventually(async () => assert.deepEqual(await fontState(board), fontWant(20, '20')));
  const cardHeight = await board.card('Sized').evaluate((el) => el.getBoundingClientRect().height);
  assert.ok(cardHeight >= 72 + 2.8 * 20, `card height ${cardHeight} follows the size`);

  await page.reload();
  await board.waitForFirstRender();
  assert.deepEqual(await fontState(board), fontWant(20, '20'));
});

test('a stored window size is applied, ignored or removed as it deserves', async (t) => {
  const cases = [
    { name: 'usable', stored: '{"width":800,"height":600}', calls: [[800, 600]], after: '{"width":800,"height":600}' },
    { name: 'smallest usable', stored: '{"width":640,"height":480}', calls: [[640, 480]], after: '{"width":640,"height":480}' },
    { name: 'too small', stored: '{"width":600,"height":800}', calls: [], after: '{"width":600,"height":800}' },
    { name: 'too low', stored: '{"width":1000,"height":479}', calls: [], after: '{"width":1000,"height":479}' },
    { name: 'not JSON', stored: 'wide', calls: [], after: null },
    { name: 'refused by the window', stored: '{"width":900,"height":700}', calls: [[900, 700]], after: null,
      rejectSetInnerSize: 'size refused' },
  ];
  for (const { name, stored, calls, after, rejectSetInnerSize } of cases) {
    const board = await openBoard(t, { memos: oneMemo(), storage: { [WINDOW_KEY]: stored }, rejectSetInnerSize });
    const record = await board.windowRecord();
    assert.deepEqual(record.setInnerSizeCalls, calls, name);
    assert.equal(await board.localStorage(WINDOW_KEY), after, name);
    assert.deepEqual(await board.cardTitles(), ['Sized'], `${name}: the board loads`);
    await board.page.context().close();
  }
});

test('every resize is stored and the last one wins', async (t) => {
  const board = await openBoard(t, { memos: oneMemo() });
  assert.equal((await board.windowRecord()).resizeHandlers, 1);
  assert.equal(await board.localStorage(WINDOW_KEY), null);
  await board.fireResize(1000, 700);
  assert.equal(await board.localStorage(WINDOW_KEY), '{"width":1000,"height":700}');
  await board.fireResize(1320, 910);
  await board.fireResize(500, 400);
  assert.equal(await board.localStorage(WINDOW_KEY), '{"width":500,"height":400}');
});

test('a failed resize subscription still leaves a working board', async (t) => {
  const board = await openBoard(t, { memos: oneMemo(), rejectOnResized: 'no resize events' });
  await board.card('Sized').click();
  await eventually(() => assert.deepEqual(board.clipboard(), ['text']));
  await board.page.keyboard.press('Control+n');
  assert.equal(await board.page.locator('.editor-modal h2').textContent(), '새 메모 작성');
});
