// The board's windowing arithmetic and the prepared search, run in node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  columnsFor,
  estimatedCardHeight,
  filterMemos,
  initialsOf,
  minimumCardHeight,
  rowAt,
  rowRange,
  rowTops,
  rowsHeight,
  searchQuery,
} from '../../ui/assets/app.js';

test('columnsFor: as many 220 px columns as fit with 14 px gaps, one in a narrow window', async (t) => {
  const cases = [
    { name: 'default window', width: 1156, viewport: 1200, want: 5 },
    { name: 'four columns', width: 1000, viewport: 1100, want: 4 },
    { name: 'exactly five columns', width: 5 * 220 + 4 * 14, viewport: 1300, want: 5 },
    { name: 'one pixel short of five', width: 5 * 220 + 4 * 14 - 1, viewport: 1300, want: 4 },
    { name: 'narrower than one column', width: 150, viewport: 800, want: 1 },
    { name: 'window at 720 px takes one column', width: 688, viewport: 720, want: 1 },
    { name: 'window at 721 px lays out by width', width: 689, viewport: 721, want: 3 },
    { name: 'no width yet', width: 0, viewport: 1200, want: 1 },
  ];
  for (const c of cases) await t.test(c.name, () => assert.equal(columnsFor(c.width, c.viewport), c.want));
});

test('card heights: the least height follows the title size, the estimate never falls below it', async (t) => {
  for (const size of [12, 18, 30]) {
    await t.test(`${size} px`, () => {
      assert.equal(minimumCardHeight(size), 72 + 2.8 * size);
      assert.ok(estimatedCardHeight(size) >= minimumCardHeight(size));
    });
  }
});

test('rowTops: a row is as high as its highest card, measured or estimated', async (t) => {
  const cases = [
    { name: 'no cards', heights: [], columns: 3, want: [0] },
    { name: 'one short row', heights: [100, 120], columns: 3, want: [0, 134] },
    { name: 'a measured card taller than the estimate lifts its row only',
      heights: [150, 150, 150, 150, 210, 150, 150], columns: 3, want: [0, 164, 388, 552] },
    { name: 'one column', heights: [100, 200, 50], columns: 1, want: [0, 114, 328, 392] },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const tops = rowTops(c.heights.length, c.columns, (i) => c.heights[i]);
      assert.deepEqual([...tops], c.want);
    });
  }
  await t.test('the rows height leaves out the gap after the last row', () => {
    assert.equal(rowsHeight(rowTops(3, 1, () => 100)), 3 * 100 + 2 * 14);
    assert.equal(rowsHeight(rowTops(0, 4, () => 100)), 0);
  });
});

test('rowAt and rowRange: the rows drawn for a scroll position', async (t) => {
  // Rows of 100 px with 14 px gaps: tops 0, 114, 228, ... (50 rows).
  const tops = rowTops(200, 4, () => 100);
  const at = [
    { y: 0, want: 0 },
    { y: 113, want: 0, name: 'in the gap after row 0' },
    { y: 114, want: 1 },
    { y: 5000, want: 43 },
    { y: -50, want: 0, name: 'above the board' },
    { y: 1e9, want: 49, name: 'below the board' },
  ];
  for (const c of at) await t.test(`rowAt ${c.name ?? c.y}`, () => assert.equal(rowAt(tops, c.y), c.want));

  const ranges = [
    { name: 'at the top', top: 0, bottom: 600, margin: 300, want: { first: 0, last: 7 } },
    { name: 'in the middle', top: 2280, bottom: 2880, margin: 300, want: { first: 17, last: 27 } },
    { name: 'at the end', top: 5100, bottom: 5700, margin: 300, want: { first: 42, last: 49 } },
    { name: 'no margin', top: 2280, bottom: 2880, margin: 0, want: { first: 20, last: 25 } },
  ];
  for (const c of ranges) {
    await t.test(`rowRange ${c.name}`, () => assert.deepEqual(rowRange(tops, c.top, c.bottom, c.margin), c.want));
  }
  await t.test('rowRange of no rows', () => assert.equal(rowRange(rowTops(0, 4, () => 100), 0, 600, 300), null));

  await t.test('a measured row changes the tops below it and the rows drawn there', () => {
    const heights = new Array(200).fill(100);
    heights[5] = 400; // row 1 measured at 400 px
    const measured = rowTops(200, 4, (i) => heights[i]);
    assert.equal(measured[1], 114);
    assert.equal(measured[2], 114 + 414);
    assert.equal(measured[50] - tops[50], 300);
    assert.deepEqual(rowRange(measured, 2280, 2880, 0), { first: 17, last: 22 });
  });
});

test('searchQuery: initials only when every letter is an initial consonant', async (t) => {
  const cases = [
    { text: 'ㅎㅇㅅ', want: { plain: 'ㅎㅇㅅ', initials: 'ㅎㅇㅅ' } },
    { text: '  ㅎㅇ ㅅ ', want: { plain: 'ㅎㅇ ㅅ', initials: 'ㅎㅇㅅ' } },
    { text: 'ㄲㅆ', want: { plain: 'ㄲㅆ', initials: 'ㄲㅆ' } },
    { text: '회ㅇ', want: { plain: '회ㅇ', initials: null } },
    { text: 'ㄳ', want: { plain: 'ㄳ', initials: null }, name: 'a final-only cluster is no initial' },
    { text: 'ㅏ', want: { plain: 'ㅏ', initials: null }, name: 'a vowel' },
    { text: 'ABC', want: { plain: 'abc', initials: null } },
    { text: '   ', want: { plain: '', initials: null } },
  ];
  for (const c of cases) await t.test(c.name ?? c.text, () => assert.deepEqual(searchQuery(c.text), c.want));
});

test('initialsOf: syllables give their initials, spaces are left out, anything else stops the run', async (t) => {
  const cases = [
    { text: '회의실', want: 'ㅎㅇㅅ' },
    { text: '회의 실', want: 'ㅎㅇㅅ' },
    { text: '까치 쌀', want: 'ㄲㅊㅆ' },
    { text: '회의-실', want: 'ㅎㅇ\0ㅅ' },
    { text: 'a회', want: '\0ㅎ' },
    { text: '힣가', want: 'ㅎㄱ', name: 'the last and first syllables' },
    { text: 'ㅎㅇ', want: 'ㅎㅇ', name: 'consonant letters stand for themselves' },
  ];
  for (const c of cases) await t.test(c.name ?? c.text, () => assert.equal(initialsOf(c.text), c.want));
});

test('filterMemos with initials', async (t) => {
  const list = [
    { id: 'title', title: '회의실 예약', content: '' },
    { id: 'content', title: 'Room', content: '본관 회의 실' },
    { id: 'split', title: '회의', content: '실무' },
    { id: 'broken', title: '회의/실', content: '' },
    { id: 'plain', title: '메모', content: '회ㅇ' },
  ];
  const cases = [
    { query: 'ㅎㅇㅅ', want: ['title', 'content'], name: 'not across title and content, not across a stop' },
    { query: 'ㅎㅇ', want: ['title', 'content', 'split', 'broken', 'plain'], name: 'a consonant letter in the text counts as itself' },
    { query: '회ㅇ', want: ['plain'], name: 'a mixed query is plain text' },
    { query: 'ㅁㅁ', want: ['plain'] },
  ];
  for (const c of cases) {
    await t.test(c.name ?? c.query, () => assert.deepEqual(filterMemos(list, c.query).map((m) => m.id), c.want));
  }
});
