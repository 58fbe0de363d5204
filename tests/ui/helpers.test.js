// The page's pure helpers, run in node. Dates are read in Seoul time (UTC+9, no
// daylight saving), so the expected texts hold on any machine.
process.env.TZ = 'Asia/Seoul';

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { escapeHtml } from '../../ui/assets/markup.js';
import { dropOrder, unpinnedIdsOf } from '../../ui/assets/order.js';
import { colorFor } from '../../ui/assets/palette.js';
import { clampFontSize, isRestorableSize, parseWindowSize, readFontSize, windowSizeText } from '../../ui/assets/preferences.js';
import { shortcutFor } from '../../ui/assets/keys.js';
import { SearchIndex } from '../../ui/assets/search.js';
import { countText, errorText, formatDate, previewLines } from '../../ui/assets/text.js';

// The memos a search lets through, by the index the board filters with.
const filterMemos = (list, searchText) => new SearchIndex().filter(list, searchText);

test('escapeHtml', async (t) => {
  const cases = [
    { name: 'plain text', input: '장보기 list 42', want: '장보기 list 42' },
    {
      name: 'markup and both quotes',
      input: `<img src="x" onerror='alert(1)'>`,
      want: '&lt;img src=&quot;x&quot; onerror=&#39;alert(1)&#39;&gt;',
    },
    { name: 'ampersand first, so entities stay literal', input: 'Tom &amp; "J"', want: 'Tom &amp;amp; &quot;J&quot;' },
    { name: 'line breaks kept', input: 'a\n<b>', want: 'a\n&lt;b&gt;' },
    { name: 'missing value', input: undefined, want: '' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.equal(escapeHtml(c.input), c.want));
  }
});

const board = [
  { id: 'm1', title: 'Shopping list', content: 'milk\neggs', pinned: true },
  { id: 'm2', title: '회의록', content: 'Quarterly planning notes', pinned: false },
  { id: 'm3', title: '', content: 'password: hunter2', pinned: false },
  { id: 'm4', title: 'Eggplant', content: '', pinned: false },
];

test('the search filter', async (t) => {
  const cases = [
    { name: 'empty query lets all through', query: '', want: ['m1', 'm2', 'm3', 'm4'] },
    { name: 'only spaces lets all through', query: '   ', want: ['m1', 'm2', 'm3', 'm4'] },
    { name: 'capitals find lower case inside a word', query: 'ANNIN', want: ['m2'] },
    { name: 'title or content, in list order', query: 'egg', want: ['m1', 'm4'] },
    { name: 'trimmed Korean query', query: '  회의 ', want: ['m2'] },
    { name: 'content of an untitled memo', query: 'hunter', want: ['m3'] },
    { name: 'plain substring, not words across lines', query: 'milk eggs', want: [] },
    { name: 'nothing matches', query: 'zebra', want: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.deepEqual(filterMemos(board, c.query).map((m) => m.id), c.want));
  }
});

test('previewLines', async (t) => {
  const cases = [
    { name: 'blank lines dropped, pieces trimmed, two kept', input: '\n  first  \n\nsecond\nthird', want: ['first', 'second'] },
    { name: 'only blank lines', input: '\n \n\t\n', want: [] },
    { name: 'carriage returns dropped', input: 'one\r\ntwo\r\n', want: ['one', 'two'] },
    { name: 'one line', input: 'only', want: ['only'] },
    { name: 'empty content', input: '', want: [] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.deepEqual(previewLines(c.input), c.want));
  }
});

test('countText counts what the search lets through', async (t) => {
  const cases = [
    { name: 'empty board, no search', list: [], query: '', want: '메모가 없습니다. + 버튼으로 첫 메모를 만들어 보세요.' },
    { name: 'empty board, with a search', list: [], query: 'x', want: '메모가 없습니다. + 버튼으로 첫 메모를 만들어 보세요.' },
    { name: 'every memo shown', list: board, query: '', want: '전체 메모 4개' },
    { name: 'part shown', list: board, query: 'egg', want: '전체 메모 2개' },
    { name: 'nothing matches', list: board, query: 'zebra', want: '전체 메모 0개' },
  ];
  for (const c of cases) {
    await t.test(c.name, () =>
      assert.equal(countText(c.list.length, filterMemos(c.list, c.query).length), c.want));
  }
});

test('formatDate in the local time zone', async (t) => {
  const cases = [
    { name: 'afternoon', input: '2026-03-11T06:05:00Z', want: '3월 11일 오후 03:05' },
    { name: 'just after midnight, next local day', input: '2026-03-10T15:05:00Z', want: '3월 11일 오전 12:05' },
    { name: 'noon', input: '2026-03-11T03:30:00Z', want: '3월 11일 오후 12:30' },
    { name: 'morning', input: '2026-01-01T00:00:00.123456Z', want: '1월 1일 오전 09:00' },
    { name: 'nine fraction digits, not rounded up', input: '2026-12-31T14:59:59.999999999Z', want: '12월 31일 오후 11:59' },
    { name: 'unreadable text', input: 'yesterday', want: '' },
    { name: 'missing', input: undefined, want: '' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.equal(formatDate(c.input), c.want));
  }
});

test('dropOrder: the dragged memo takes the target place', async (t) => {
  const order = ['A', 'B', 'C', 'D'];
  const cases = [
    { name: 'downwards lands after the target', dragged: 'A', target: 'C', want: ['B', 'C', 'A', 'D'] },
    { name: 'upwards lands before the target', dragged: 'D', target: 'B', want: ['A', 'D', 'B', 'C'] },
    { name: 'neighbours swap', dragged: 'B', target: 'A', want: ['B', 'A', 'C', 'D'] },
    { name: 'onto itself', dragged: 'C', target: 'C', want: null },
    { name: 'unknown target', dragged: 'A', target: 'X', want: null },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      assert.deepEqual(dropOrder(order, c.dragged, c.target), c.want);
      assert.deepEqual(order, ['A', 'B', 'C', 'D']);
    });
  }
});

test('unpinnedIdsOf keeps list order and skips pinned memos', () => {
  assert.deepEqual(unpinnedIdsOf(board), ['m2', 'm3', 'm4']);
});

test('colorFor', async (t) => {
  const cases = [
    { name: 'palette id', input: 'sky', want: ['sky', '#0ea5e9', '#eff6ff'] },
    { name: 'last entry', input: 'ink', want: ['ink', '#1e293b', '#f1f5f9'] },
    { name: 'unknown id is amber', input: 'teal', want: ['amber', '#f59e0b', '#fff7ed'] },
    { name: 'exact match only', input: 'Sky', want: ['amber', '#f59e0b', '#fff7ed'] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const entry = colorFor(c.input);
      assert.deepEqual([entry.id, entry.accent, entry.surface], c.want);
    });
  }
});

test('errorText', async (t) => {
  const cases = [
    { name: 'text used unchanged', input: '메모를 찾을 수 없습니다.', want: '메모를 찾을 수 없습니다.' },
    { name: 'error object gives its message', input: new Error('bridge gone'), want: 'bridge gone' },
    { name: 'plain object', input: { code: 7 }, want: '알 수 없는 오류' },
    { name: 'nothing', input: undefined, want: '알 수 없는 오류' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.equal(errorText(c.input), c.want));
  }
});

test('font size preference', async (t) => {
  const stored = [
    { name: 'missing', input: null, want: 18 },
    { name: 'empty text', input: '', want: 18 },
    { name: 'a word', input: 'large', want: 18 },
    { name: 'below the range', input: '11', want: 18 },
    { name: 'above the range', input: '31', want: 18 },
    { name: 'lowest', input: '12', want: 12 },
    { name: 'highest', input: '30', want: 30 },
    { name: 'fraction inside the range', input: '19.5', want: 19.5 },
  ];
  for (const c of stored) {
    await t.test(`read: ${c.name}`, () => assert.equal(readFontSize(c.input), c.want));
  }
  await t.test('steps stop at both ends', () => {
    assert.deepEqual([clampFontSize(31), clampFontSize(11), clampFontSize(19)], [30, 12, 19]);
  });
});

test('window size preference', async (t) => {
  const parsed = [
    { name: 'stored form', input: '{"width":800,"height":600}', want: { width: 800, height: 600 } },
    { name: 'members in any order', input: '{"height":600,"width":800}', want: { width: 800, height: 600 } },
    { name: 'not JSON', input: 'wide', want: null },
    { name: 'JSON null', input: 'null', want: null },
    { name: 'width as text', input: '{"width":"800","height":600}', want: null },
    { name: 'height missing', input: '{"width":800}', want: null },
  ];
  for (const c of parsed) {
    await t.test(`parse: ${c.name}`, () => assert.deepEqual(parseWindowSize(c.input), c.want));
  }
  const restorable = [
    { size: { width: 800, height: 600 }, want: true },
    { size: { width: 640, height: 480 }, want: true },
    { size: { width: 639, height: 480 }, want: false },
    { size: { width: 640, height: 479 }, want: false },
    { size: { width: 600, height: 800 }, want: false },
  ];
  for (const c of restorable) {
    await t.test(`restorable: ${c.size.width} x ${c.size.height}`, () =>
      assert.equal(isRestorableSize(c.size), c.want));
  }
  const stored = [
    { name: 'whole pixels', size: { width: 1000, height: 700 }, want: '{"width":1000,"height":700}' },
    { name: 'fractions rounded', size: { width: 1320.4, height: 909.5 }, want: '{"width":1320,"height":910}' },
  ];
  for (const c of stored) {
    await t.test(`stored: ${c.name}`, () => {
      assert.equal(windowSizeText(c.size), c.want);
      assert.deepEqual(parseWindowSize(windowSizeText(c.size)), JSON.parse(c.want));
    });
  }
});

test('shortcutFor', async (t) => {
  const base = { key: '', ctrl: false, typing: false, hasSelection: false, editorOpen: false };
  const cases = [
    { name: 'Ctrl+N', press: { key: 'n', ctrl: true }, want: 'create' },
    { name: 'Ctrl+Shift+N while typing', press: { key: 'N', ctrl: true, typing: true }, want: 'create' },
    { name: 'Ctrl+= while typing', press: { key: '=', ctrl: true, typing: true }, want: 'font-up' },
    { name: 'Ctrl++', press: { key: '+', ctrl: true }, want: 'font-up' },
    { name: 'Ctrl+-', press: { key: '-', ctrl: true }, want: 'font-down' },
    { name: 'Ctrl+Z on the board', press: { key: 'z', ctrl: true }, want: 'undo' },
    { name: 'Ctrl+Shift+Z on the board', press: { key: 'Z', ctrl: true }, want: 'undo' },
    { name: 'Ctrl+Z in a field is the field own undo', press: { key: 'z', ctrl: true, typing: true }, want: null },
    { name: 'Backspace with a selection', press: { key: 'Backspace', hasSelection: true }, want: 'delete-selected' },
    { name: 'Ctrl+Delete with a selection', press: { key: 'Delete', ctrl: true, hasSelection: true }, want: 'delete-selected' },
    { name: 'Backspace without a selection', press: { key: 'Backspace' }, want: null },
    { name: 'Backspace in a field', press: { key: 'Backspace', typing: true, hasSelection: true }, want: null },
    { name: 'Backspace behind the open editor', press: { key: 'Backspace', hasSelection: true, editorOpen: true }, want: null },
    { name: 'Delete behind the open editor', press: { key: 'Delete', hasSelection: true, editorOpen: true }, want: null },
    { name: 'Ctrl+Z with the editor open', press: { key: 'z', ctrl: true, editorOpen: true }, want: 'undo' },
    { name: 'Ctrl+N with the editor open', press: { key: 'n', ctrl: true, typing: true, editorOpen: true }, want: 'create' },
    { name: 'N without Ctrl', press: { key: 'n' }, want: null },
    { name: 'Ctrl+S is the editor own key', press: { key: 's', ctrl: true }, want: null },
    { name: 'Ctrl+Q', press: { key: 'q', ctrl: true }, want: 'quit' },
    { name: 'Ctrl+Q while typing', press: { key: 'Q', ctrl: true, typing: true }, want: 'quit' },
    { name: 'Ctrl+Q with the settings panel open', press: { key: 'q', ctrl: true, settingsOpen: true }, want: 'quit' },
    { name: 'Ctrl+Q held down, repeating', press: { key: 'q', ctrl: true, repeat: true }, want: null },
    { name: 'Q without Ctrl', press: { key: 'q' }, want: null },
    { name: 'Ctrl+, opens the settings', press: { key: ',', ctrl: true }, want: 'settings' },
    { name: 'Ctrl+N with the settings panel open', press: { key: 'n', ctrl: true, settingsOpen: true }, want: null },
    { name: 'Backspace behind the settings panel', press: { key: 'Backspace', hasSelection: true, settingsOpen: true }, want: null },
  ];
  for (const c of cases) {
    await t.test(c.name, () => assert.equal(shortcutFor({ ...base, ...c.press }), c.want));
  }
});
