// The board: the grid of cards, drawn in place. Only the rows in and near the
// view are in the document; a card already drawn is kept and brought up to
// its memo, so a reply that changes one memo changes one card and a search
// keystroke redraws the rows in view. The cards' events are taken on the grid
// and handed to the actions as intents.
//
// A reply or a keystroke only writes to the page: where the rows stand comes
// from the heights kept per memo, the view's place and size are the ones last
// read (when the view scrolled or changed size), the scroll place is set once
// the page's other parts are written too (finish()), and the cards are
// measured after the frame that shows them. So the browser lays the page out
// once for it, in its own frame, and a card that was there stays the same
// element (a copy that moves its date on does not start its hover anew).

import {
  BOARD_MARGIN,
  SMALL_BOARD,
  columnsFor,
  cssLength,
  estimatedCardHeight,
  naturalCardHeight,
  rowAt,
  rowRange,
  rowTops,
  spaceAround,
} from './layout.js';
import { cardMarkup } from './markup.js';
import { eventElement, paintCard, paintSwatches, setAttribute, setText, toggleClass } from './dom.js';
import { SearchIndex } from './search.js';
import { state } from './state.js';
import { formatDate } from './text.js';

// The board's view of the state: the visible memos, their rows and the cards
// drawn. `intents` are the actions the grid's events ask for.
export function createBoardView(view, intents) {
  const grid = view.firstElementChild;
  const search = new SearchIndex();
  // What the board was last laid out for; a change of any of these lays it out anew.
  let laidOut = { memos: null, searchText: null, fontSize: null };
  let visible = [];
  let columns = 1;
  let rowGap = 0;
  let tops = new Float64Array(1);
  let first = 0; // the rows drawn
  let last = -1;
  // The view's scroll place and height and the grid's width, as last read;
  // gridWidth < 0 until the first layout.
  let viewTop = 0;
  let viewHeight = 0;
  let viewPaddingBottom = 0;
  let gridWidth = -1;
  let pendingTop = null; // the scroll place finish() sets
  let measurePending = false; // the drawn cards are to be measured after the frame
  // memo id -> { card, memo, menuOpen }: the card drawn for a memo, and what it
  // was drawn from, to tell when it must be made anew.
  const drawn = new Map();
  const heights = new Map(); // memo id -> measured height of its card at laidOut.fontSize
  let beforeSearch = null; // where the board stood before a search began
  let searchPrepared = false; // the first list's search texts are prepared or asked for
  let drawnIndex = new Map(); // memo id -> index in `visible`, for the cards being drawn

  const position = (id) => (drawnIndex.get(id) ?? 0) + 1;

  // Brings the board up to the state; finish() then sets its scroll place.
  function update() {
    if (gridWidth < 0) readGrid();
    if (laidOut.memos === state.memos && laidOut.searchText === state.searchText && laidOut.fontSize === state.fontSize) {
      drawBoard();
      return;
    }
    // Where the board stands, before anything moves. A search keeps the
    // place it left, to come back to it when the search is cleared.
    let anchor = keptAnchor();
    const wasSearching = laidOut.searchText !== null && laidOut.searchText.trim() !== '';
    const searching = state.searchText.trim() !== '';
    if (!wasSearching && searching) beforeSearch = anchor;
    else if (wasSearching && !searching) {
      anchor = beforeSearch;
      beforeSearch = null;
    }
    if (laidOut.fontSize !== state.fontSize) heights.clear();
    laidOut = { memos: state.memos, searchText: state.searchText, fontSize: state.fontSize };
    visible = search.filter(state.memos, state.searchText);
    // The search's texts are prepared once the first board is shown, so that
    // the first keystroke finds them ready (later lists keep what is unchanged).
    if (!searchPrepared && state.memos.length > 0) {
      searchPrepared = true;
      requestAnimationFrame(() => setTimeout(() => search.prepare(state.memos), 0));
    }
    layoutBoard(anchor);
  }

  // The view's place and size, the grid's width and columns and the lengths the
  // style sheet sets: read at the first layout and when the view changes size,
  // when the page has just been laid out.
  function readGrid() {
    const style = getComputedStyle(grid);
    gridWidth = grid.clientWidth;
    columns = columnsFor(gridWidth, style.getPropertyValue('--memo-grid-column'), style.columnGap);
    rowGap = cssLength(style.rowGap);
    viewHeight = view.clientHeight;
    viewPaddingBottom = cssLength(getComputedStyle(view).paddingBottom);
    viewTop = view.scrollTop;
  }

  // The first card reaching into the view and how far its top stands from the
  // view's top, from the rows worked out (the page is not read); null at the top.
  function keptAnchor() {
    const top = viewTop;
    if (top <= 0) return null;
    const rows = tops.length - 1;
    let row = rowAt(tops, top);
    if (row < rows && tops[row + 1] - rowGap <= top) row += 1;
    const index = row * columns;
    if (row >= rows || index >= visible.length) return { top, id: null, offset: 0 };
    return { top, id: visible[index].id, offset: tops[row] - top };
  }

  // The same, read from the cards drawn (while the view scrolls).
  function readAnchor() {
    const top = view.scrollTop;
    if (top <= 0) return null;
    const cards = [...grid.children].filter((card) => !card.classList.contains('is-parked'));
    // Cards stand in rows in list order, so their bottoms never decrease.
    let low = 0;
    let high = cards.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (cards[middle].offsetTop + cards[middle].offsetHeight <= top) low = middle + 1;
      else high = middle;
    }
    if (low === cards.length) return { top, id: null, offset: 0 };
    return { top, id: cards[low].dataset.id, offset: cards[low].offsetTop - top };
  }

  function cardHeight(index) {
    return heights.get(visible[index].id) ?? estimatedCardHeight(state.fontSize);
  }

  const measureRows = () => rowTops(visible.length, columns, cardHeight, rowGap);

  // Where the view stands with `anchor`'s card (from keptAnchor) where it stood.
  function anchoredTop(anchor) {
    if (!anchor) return 0;
    const index = anchor.id ? visible.findIndex((memo) => memo.id === anchor.id) : -1;
    return index < 0 ? anchor.top : tops[Math.floor(index / columns)] - anchor.offset;
  }

  // Works out the rows anew (new list, search, width or font size) and draws the
  // board with `anchor`'s card where it stood.
  function layoutBoard(anchor) {
    tops = measureRows();
    drawAt(anchoredTop(anchor));
  }

  // Draws the rows in and near the view with the view at `scrollTop`, writing
  // the page only: the scroll place is left to finish(), and the cards are
  // measured after the frame, when the page is laid out anyway. The rows
  // around the view are drawn with those in it, a card already drawn kept,
  // so that the browser lays the board out once.
  function drawAt(scrollTop) {
    const end = Math.max(0, tops[tops.length - 1] - rowGap + viewPaddingBottom - viewHeight);
    const top = Math.max(0, Math.min(scrollTop, end));
    [first, last] = rowsAround(top);
    placeRows();
    syncCards(first, last, true);
    pendingTop = Math.abs(top - viewTop) >= 1 ? top : null;
    measureAfterFrame();
  }

  // The rows to draw for a view at `top`, BOARD_MARGIN px beyond it each way:
  // all of a small board.
  function rowsAround(top) {
    const count = visible.length;
    if (count <= SMALL_BOARD) return [0, Math.ceil(count / columns) - 1];
    const range = rowRange(tops, top, top + viewHeight, BOARD_MARGIN);
    return [range.first, range.last];
  }

  // Sets the scroll place the last drawing asked for; the page is laid out for
  // it then, once for everything written before.
  function finish() {
    if (pendingTop === null) return;
    view.scrollTop = pendingTop;
    pendingTop = null;
    viewTop = view.scrollTop;
  }

  // After the next frame: measures the cards drawn (the page is laid out by
  // then) and, if a card's height was not the one taken, works the rows out
  // again with the first card in view kept where it stood.
  function measureAfterFrame() {
    if (measurePending) return;
    measurePending = true;
    requestAnimationFrame(() => setTimeout(() => {
      if (!measurePending) return;
      measurePending = false;
      const anchor = keptAnchor();
      const changed = measureCards();
      if (!changed) return;
      tops = measureRows();
      drawAt(anchoredTop(anchor));
      finish();
    }, 0));
  }

  // Draws the rows in and near the view where it stands (it scrolled, changed
  // height or the view state changed) and measures new cards at once, keeping
  // the first card in view where it stood.
  function drawBoard() {
    const [from, to] = rowsAround(viewTop);
    // A scroll within the rows drawn needs nothing; every other call brings the
    // drawn cards up to the state.
    if (from === first && to === last) {
      // A card made anew (a new title may wrap differently) is measured after the frame.
      if (syncCards(from, to, false)) measureAfterFrame();
      return;
    }
    // The cards about to move when new rows are measured: keep the first in view.
    const anchor = readAnchor();
    first = from;
    last = to;
    placeRows();
    syncCards(from, to, true);
    if (measureCards()) {
      tops = measureRows();
      placeRows();
    }
    if (anchor?.id) {
      const card = drawn.get(anchor.id)?.card;
      if (card && !card.classList.contains('is-parked')) {
        const wanted = card.offsetTop - anchor.offset;
        if (Math.abs(viewTop - wanted) >= 1) {
          view.scrollTop = wanted;
          viewTop = view.scrollTop;
        }
      }
    }
  }

  // The space of the rows not drawn, above and below those drawn.
  function placeRows() {
    const { above, below } = spaceAround(tops, first, last);
    grid.style.paddingTop = `${above}px`;
    grid.style.paddingBottom = `${below}px`;
  }

  // Measures the drawn cards' natural heights, with the card's chrome, the gap
  // between its parts and its least height as the style sheet sets them. True
  // when a height changed.
  function measureCards() {
    let changed = false;
    let metrics = null;
    for (const [id, { card }] of drawn) {
      if (card.classList.contains('is-parked')) continue;
      const body = card.lastElementChild;
      metrics ??= cardMetrics(card, body);
      const parts = [];
      // A part's height as laid out, fractions kept (offsetHeight rounds them).
      for (const part of body.children) parts.push(cssLength(getComputedStyle(part).height));
      const natural = naturalCardHeight(parts, metrics);
      if (heights.get(id) !== natural) {
        heights.set(id, natural);
        changed = true;
      }
    }
    return changed;
  }

  // Puts the cards of rows from..to in the grid, in order, keyed by memo id:
  // a card already drawn is kept and updated, a new one is made, the rest are
  // taken out. The card being dragged stays in the document, parked out of
  // sight, so that its drag goes on and ends there. True when a card was made anew.
  function syncCards(from, to, reorder) {
    const start = from * columns;
    const end = Math.min(visible.length, (to + 1) * columns);
    const wanted = visible.slice(start, end);
    drawnIndex = new Map(wanted.map((memo, i) => [memo.id, start + i]));
    if (reorder) {
      const keep = new Set(wanted.map((memo) => memo.id));
      for (const [id, { card }] of drawn) {
        if (keep.has(id)) continue;
        if (id === state.dragSourceId) {
          card.classList.add('is-parked');
          continue;
        }
        card.remove();
        drawn.delete(id);
      }
      const fresh = wanted.filter((memo) => !drawn.has(memo.id));
      for (const [i, card] of makeCards(fresh).entries()) drawn.set(fresh[i].id, card);
    }
    let remade = false;
    for (const memo of wanted) remade = updateCard(memo) || remade;
    if (reorder) {
      let cursor = grid.firstElementChild;
      for (const memo of wanted) {
        const { card } = drawn.get(memo.id);
        card.classList.remove('is-parked');
        if (card === cursor) cursor = cursor.nextElementSibling;
        else grid.insertBefore(card, cursor);
      }
    }
    return remade;
  }

  // Cards for `list`, as { card, memo, menuOpen } records; their marks are
  // set by the update that places them.
  function makeCards(list) {
    if (list.length === 0) return [];
    const template = document.createElement('template');
    template.innerHTML = list.map((memo) => cardMarkup(memo, { menuOpen: state.openMenuId === memo.id })).join('');
    return [...template.content.children].map((card, i) => {
      const memo = list[i];
      paintCard(card, memo.color);
      const menuOpen = state.openMenuId === memo.id;
      if (menuOpen) paintSwatches(card);
      return { card, memo, menuOpen };
    });
  }

  // Brings a drawn card up to its memo and the view state: a new text, pin or
  // menu (or a new colour in the open menu) makes the card anew and gives true;
  // a new date or colour is set in place, so that a copy, which moves the date
  // on, leaves the card under the pointer the same element. The card being
  // dragged is kept as it is, and made anew once its drag is over.
  function updateCard(memo) {
    const record = drawn.get(memo.id);
    if (!record) return false;
    const { card, memo: old } = record;
    const menuOpen = state.openMenuId === memo.id;
    if (!sameText(old, memo) || record.menuOpen !== menuOpen || (menuOpen && old.color !== memo.color)) {
      if (memo.id === state.dragSourceId) {
        showMarks({ card, memo });
        return false;
      }
      const [fresh] = makeCards([memo]);
      showMarks(fresh);
      const hadFocus = document.activeElement === card;
      if (card.isConnected) card.replaceWith(fresh.card);
      drawn.set(memo.id, fresh);
      if (hadFocus) fresh.card.focus({ preventScroll: true });
      return true;
    }
    if (old !== memo) {
      if (old.updated_at !== memo.updated_at) {
        setText(card.querySelector('.memo-card__bottom').firstElementChild, formatDate(memo.updated_at));
      }
      if (old.color !== memo.color) paintCard(card, memo.color);
      record.memo = memo;
    }
    showMarks(record);
    return false;
  }

  // The board's marks on a card brought up to the state: selected, drop
  // target, dragged, keyboard mark, and its place among the cards shown.
  function showMarks({ card, memo }) {
    const selected = state.selectedIds.has(memo.id);
    if (card.classList.contains('is-selected') !== selected) {
      card.classList.toggle('is-selected', selected);
      card.querySelector('.memo-card__bottom').lastElementChild.textContent = selected ? '선택됨' : '';
    }
    toggleClass(card, 'is-drag-over', state.dragOverId === memo.id);
    toggleClass(card, 'is-dragging', state.dragSourceId === memo.id);
    toggleClass(card, 'is-marked', state.markedId === memo.id);
    setAttribute(card, 'aria-posinset', String(position(memo.id)));
    setAttribute(card, 'aria-setsize', String(visible.length));
  }

  // The drag's marks (the card dragged and the card a drop would land on)
  // brought up to the state, without a redraw: a redraw during a drag could
  // replace the dragged element and end the drag.
  function showDrag() {
    for (const { card, memo } of drawn.values()) {
      toggleClass(card, 'is-drag-over', state.dragOverId === memo.id);
      toggleClass(card, 'is-dragging', state.dragSourceId === memo.id);
    }
  }

  // Scrolls the board so that the row of the card at `index` of those shown
  // is in view; the next update draws it.
  function scrollToCard(index) {
    const row = Math.floor(index / columns);
    const top = tops[row];
    const bottom = tops[row + 1] - rowGap;
    if (top < viewTop) view.scrollTop = top;
    else if (bottom > viewTop + viewHeight) view.scrollTop = bottom - viewHeight;
    else return;
    viewTop = view.scrollTop;
  }

  // Gives a drawn card the focus, in view.
  function focusCard(id) {
    const card = drawn.get(id)?.card;
    if (!card) return;
    card.scrollIntoView({ block: 'nearest' });
    card.focus({ preventScroll: true });
  }

  // The card an event on the grid happened in, or null.
  const eventCard = (event) => eventElement(event)?.closest('.memo-card') ?? null;

  // A card's menu button opens and closes its menu, and its click goes no further
  // (neither to the card nor to the document); any other click is the card's.
  grid.addEventListener('click', (event) => {
    // The open card menu: a click anywhere in it stays out of its card.
    const menuItem = eventElement(event)?.closest('[data-menu-root="true"], [data-menu-root="true"] [data-action]');
    if (menuItem) {
      event.stopPropagation();
      const { action, id, color } = menuItem.dataset;
      intents.menuAction(action, id, color);
      return;
    }
    const toggle = eventElement(event)?.closest('[data-action="toggle-menu"]');
    if (toggle) {
      event.stopPropagation();
      intents.toggleMenu(toggle.dataset.id);
      return;
    }
    const card = eventCard(event);
    if (card) intents.cardClick(card.dataset.id);
  });
  grid.addEventListener('contextmenu', (event) => {
    const card = eventCard(event);
    if (!card) return;
    event.preventDefault();
    intents.editCard(card.dataset.id);
  });
  grid.addEventListener('mousedown', (event) => {
    const card = eventCard(event);
    if (card && event.button === 0) intents.pressCard(card.dataset.id);
  });
  grid.addEventListener('mouseup', (event) => {
    const card = eventCard(event);
    if (card) intents.releaseCard(card.dataset.id);
  });
  // The pointer leaving a card (for a move between its own parts the card stays).
  grid.addEventListener('mouseout', (event) => {
    const card = eventCard(event);
    if (card && !card.contains(event.relatedTarget)) intents.releaseCard(card.dataset.id);
  });
  grid.addEventListener('dragstart', (event) => {
    const card = eventCard(event);
    if (!card) return;
    const id = card.dataset.id;
    if (!intents.startDrag(id)) {
      event.preventDefault();
      return;
    }
    event.dataTransfer.setData('text/plain', id);
    event.dataTransfer.effectAllowed = 'move';
    event.dataTransfer.setDragImage(card, 20, 20);
    card.classList.add('is-dragging');
    // The end is heard on the card itself: a redraw during the drag may take the
    // card out of the grid, and its dragend would no longer reach the grid.
    card.addEventListener('dragend', () => {
      card.classList.remove('is-dragging');
      intents.endDrag();
    }, { once: true });
  });
  // Entering a card marks it at once; dragover keeps the mark on the card under
  // the pointer, and a place between cards marks none.
  const dragOver = (event) => {
    if (state.dragSourceId === null) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'move';
    intents.dragOver(eventCard(event)?.dataset.id ?? null);
  };
  grid.addEventListener('dragenter', dragOver);
  grid.addEventListener('dragover', dragOver);
  // Leaving the marked card for a place outside the grid unmarks it.
  grid.addEventListener('dragleave', (event) => {
    const card = eventCard(event);
    if (!card || card.dataset.id !== state.dragOverId) return;
    const to = event.relatedTarget ?? document.elementFromPoint(event.clientX, event.clientY);
    if (!card.contains(to)) intents.dragOver(null);
  });
  // A drop on a card bubbles up to here; taking it only here keeps it to one request.
  grid.addEventListener('drop', (event) => {
    event.preventDefault();
    intents.drop(eventCard(event)?.dataset.id ?? null);
  });

  view.addEventListener('scroll', () => {
    viewTop = view.scrollTop;
    drawBoard();
  }, { passive: true });
  // A new width may change the columns; a new height the rows in view. The
  // page has just been laid out, so reading it costs nothing.
  new ResizeObserver(() => {
    if (gridWidth < 0) return;
    const anchor = keptAnchor();
    const width = gridWidth;
    readGrid();
    if (gridWidth !== width) layoutBoard(anchor);
    else drawBoard();
    finish();
  }).observe(view);

  return {
    update,
    finish,
    showDrag,
    scrollToCard,
    focusCard,
    // The memos shown, in board order, and the columns they stand in.
    visible: () => visible,
    columns: () => columns,
    contains: (element) => grid.contains(element),
  };
}

// The lengths of a card that the style sheet sets: what it adds around its
// body's parts, the gap between them and its least height.
function cardMetrics(card, body) {
  const cardStyle = getComputedStyle(card);
  const bodyStyle = getComputedStyle(body);
  return {
    chrome: cssLength(cardStyle.borderTopWidth) + cssLength(cardStyle.borderBottomWidth) +
      cssLength(bodyStyle.paddingTop) + cssLength(bodyStyle.paddingBottom),
    gap: cssLength(bodyStyle.rowGap),
    least: cssLength(cardStyle.minHeight),
  };
}

// Two records draw the same card but for its date and colour.
function sameText(a, b) {
  return a === b || (a.title === b.title && a.content === b.content && a.pinned === b.pinned);
}
