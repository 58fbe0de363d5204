// The board's layout arithmetic. The grid lays its cards out in rows of equal
// columns; a row is as high as its highest card. Only the rows in and near the
// view are drawn, and the space of the others is kept above and below them,
// so the scroll bar stays true. The lengths shared with the style sheet (the
// grid's least column and gap, a card's chrome and least height) are read
// from it, never written here a second time.

export const SMALL_BOARD = 120; // a board this small is drawn whole
export const BOARD_MARGIN = 300; // px drawn beyond the view above and below

// A length as the style sheet gives it: "14px", or a percentage of `basis`;
// 0 for anything else.
export function cssLength(text, basis = 0) {
  const value = Number.parseFloat(text);
  if (!Number.isFinite(value)) return 0;
  return String(text).trim().endsWith('%') ? (value / 100) * basis : value;
}

// The number of columns of a grid `width` px wide whose columns are at least
// `column` wide and `gap` apart, both as the style sheet gives them ("220px";
// a narrow window makes the least column "100%", the whole width).
export function columnsFor(width, column, gap) {
  const least = cssLength(column, width);
  const between = cssLength(gap);
  return Math.max(1, Math.floor((width + between) / (least + between)));
}

// The height taken for a card not measured yet: one line of title, two preview lines.
export function estimatedCardHeight(fontSize) {
  return Math.round(136 + 2.7 * fontSize);
}

// A card's height from its body's parts: a card in a row is stretched to the
// row's height, so it is measured by what it holds. `chrome` is what the card
// adds around its parts (borders and the body's padding), `gap` the space
// between two parts, `least` the card's least height. Fractions of a pixel
// are kept (to the 1/64 px the browser lays out in), so that rows worked out
// from kept heights stand where the browser puts them.
export function naturalCardHeight(partHeights, { chrome, gap, least }) {
  let height = chrome + gap * Math.max(0, partHeights.length - 1);
  for (const part of partHeights) height += part;
  return Math.max(least, Math.round(height * 64) / 64);
}

// The tops of `count` cards' rows in `columns` columns: tops[r] is where row r
// starts, and tops[rows] is the height of them all plus one gap. `heightOf(i)`
// gives card i's height, measured or estimated.
export function rowTops(count, columns, heightOf, gap) {
  const rows = Math.ceil(count / columns);
  const tops = new Float64Array(rows + 1);
  for (let r = 0; r < rows; r++) {
    let height = 0;
    const end = Math.min(count, (r + 1) * columns);
    for (let i = r * columns; i < end; i++) height = Math.max(height, heightOf(i));
    tops[r + 1] = tops[r] + height + gap;
  }
  return tops;
}

// The row holding the point `y` (the row above it when `y` falls in a gap),
// clamped to the rows there are.
export function rowAt(tops, y) {
  const rows = tops.length - 1;
  if (rows <= 0) return 0;
  let low = 0;
  let high = rows - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (tops[middle] <= y) low = middle;
    else high = middle - 1;
  }
  return low;
}

// The rows to draw, [first, last], for a view from `top` to `bottom` with
// `margin` px more on either side; null when there are no rows.
export function rowRange(tops, top, bottom, margin) {
  const rows = tops.length - 1;
  if (rows <= 0) return null;
  return { first: rowAt(tops, Math.max(0, top - margin)), last: rowAt(tops, Math.max(0, bottom + margin)) };
}

// The space kept for the rows not drawn: above row `first` and below row `last`.
export function spaceAround(tops, first, last) {
  const rows = tops.length - 1;
  if (rows <= 0) return { above: 0, below: 0 };
  return { above: tops[first], below: last >= 0 ? tops[rows] - tops[last + 1] : 0 };
}
