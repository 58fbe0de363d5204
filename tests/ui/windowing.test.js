// The board's windowing arithmetic, run in node.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  columnsFor,
  naturalCardHeight,
  rowAt,
  rowRange,
  rowTops,
  spaceAround,
} from '../../ui/assets/layout.js';

const GAP = 14;

test('columnsFor: as many columns as fit at the style sheet\'s least width and gap', async (t) => {
  const cases = [
    { name: 'default window', width: 1156, column: '220px', want: 5 },
    { name: 'four columns', width: 1000, column: '220px', want: 4 },
    { name: 'exactly five columns', width: 5 * 220 + 4 * 14, column: '220px', want: 5 },
    { name: 'one pixel short of five', width: 5 * 220 + 4 * 14 - 1, column: '220px', want: 4 },
    { name: 'narrower than one column', width: 150, column: '220px', want: 1 },
    { name: 'a narrow window (720 px) makes the column the whole width', width: 688, column: '100%', want: 1 },
    { name: 'a window of 721 px lays out by width', width: 689, column: '220px', want: 3 },
    { name: 'no width yet', width: 0, column: '220px', want: 1 },
    { name: 'no width yet, narrow', width: 0, column: '100%', want: 1 },
  ];
  for (const c of cases) await t.test(c.name, () => assert.equal(columnsFor(c.width, c.column, '14px'), c.want));
});

test('a card measures as tall as its parts, its chrome and the gaps between them, never below its least height', async (t) => {
  // At 18 px: 1 px borders and 13.5 px body padding above and below, 16 px between parts, 122.4 px least.
  const at18 = { chrome: 29, gap: 16, least: 122.4 };
  const cases = [
    { name: 'short parts stand at the least height', parts: [10, 12, 10, 10], metrics: at18, want: 122.4 },
    { name: 'a tall title lifts the card', parts: [26, 65, 45, 19], metrics: at18, want: 29 + 48 + 155 },
    { name: 'fractions are kept to the layout\'s 1/64 px', parts: [26, 21.6, 45.2, 19.1], metrics: at18, want: 188.90625 },
    { name: 'one part has no gap', parts: [100], metrics: { chrome: 10, gap: 16, least: 0 }, want: 110 },
    { name: 'an empty body is its chrome or its least height', parts: [], metrics: { chrome: 29, gap: 16, least: 0 }, want: 29 },
  ];
  for (const c of cases) await t.test(c.name, () => assert.equal(naturalCardHeight(c.parts, c.metrics), c.want));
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
      const tops = rowTops(c.heights.length, c.columns, (i) => c.heights[i], GAP);
      assert.deepEqual([...tops], c.want);
    });
  }
  await t.test('the rows not drawn keep their space above and below those drawn', () => {
    const tops = rowTops(10, 1, () => 100, GAP); // rows of 114 px with their gaps
    assert.deepEqual(spaceAround(tops, 0, 9), { above: 0, below: 0 });
    assert.deepEqual(spaceAround(tops, 2, 4), { above: 2 * 114, below: 5 * 114 });
    assert.deepEqual(spaceAround(rowTops(0, 4, () => 100, GAP), 0, -1), { above: 0, below: 0 });
  });
});

test('rowAt and rowRange: the rows drawn for a scroll position', async (t) => {
  // Rows of 100 px with 14 px gaps: tops 0, 114, 228, ... (50 rows).
  const tops = rowTops(200, 4, () => 100, GAP);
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
  await t.test('rowRange of no rows', () => assert.equal(rowRange(rowTops(0, 4, () => 100, GAP), 0, 600, 300), null));

  await t.test('a measured row changes the tops below it and the rows drawn there', () => {
    const heights = new Array(200).fill(100);
    heights[5] = 400; // row 1 measured at 400 px
    const measured = rowTops(200, 4, (i) => heights[i], GAP);
    assert.equal(measured[1], 114);
    assert.equal(measured[2], 114 + 414);
    assert.equal(measured[50] - tops[50], 300);
    assert.deepEqual(rowRange(measured, 2280, 2880, 0), { first: 17, last: 22 });
  });
});
