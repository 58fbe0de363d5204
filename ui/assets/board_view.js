// The board: the grid of cards, drawn in place. Only the rows in and near the
// view are in the document; a card already drawn is kept and brought up to
// its memo, so a reply that changes one memo changes one card and a search
// keystroke redraws the rows in view. The cards' events are taken on the grid
// and handed to the actions as intents.

import {
  BOARD_MARGIN,
  SMALL_BOARD,
  columnsFor,
  cssLength,
  estimatedCardHeight,
  naturalCardHeight,
  rowRange,
  rowTops,
  spaceAround,
} from './layout.js';
import { cardMarkup } from './markup.js';
import { eventElement, paintCard, paintSwatches, setAttribute, toggleClass } from './dom.js';
import { SearchIndex } from './search.js';
import { state } from './state.js';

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
  // memo id -> { card, memo, menuOpen }: the card drawn for a memo, and what it
  // was drawn from, to tell when it must be made anew.
  const drawn = new Map();
  const heights = new Map(); // memo id -> measured height of its card at laidOut.fontSize
  let beforeSearch = null; // where the board stood before a search began
  let marginPending = false; // the rows around the view are still to be drawn
  let drawnIndex = new Map(); // memo id -> index in `visible`, for the cards being drawn

  const position = (id) => (drawnIndex.get(id) ?? 0) + 1;

  // Brings the board up to the state.
  function update() {
    if (laidOut.memos === state.memos && laidOut.searchText === state.searchText && laidOut.fontSize === state.fontSize) {
      drawBoard(null);
      return;
    }
    // Where the board stands, read before anything moves. A search keeps the
    // place it left, to come back to it when the search is cleared.
    let anchor = readAnchor();
    const wasSearching = laidOut.searchText !== null && laidOut.searchText.trim() !== '';
    const searching = state.searchText.trim() !== '';
    if (!wasSearching && searching) beforeSearch = anchor;
    else if (wasSearching && !searching) {
      anchor = beforeSearch;
      beforeSearch = null;
    }
    if (laidOut.fontSize !== state.fontSize) heights.clear();
    // A reply under the same search and font size keeps most cards where they
    // stand: the rows around the view are drawn with it, keeping the cards
    // already there, rather than taken out now and made anew a frame later.
    const sameView = laidOut.memos !== null && laidOut.searchText === state.searchText &&
      laidOut.fontSize === state.fontSize;
    laidOut = { memos: state.memos, searchText: state.searchText, fontSize: state.fontSize };
    visible = search.filter(state.memos, state.searchText);
    layoutBoard(anchor, sameView ? BOARD_MARGIN : 0);
  }

  // The first drawn card reaching into the view, and how far its top stands from
  // the view's top; null at the top of the board.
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

  // Works out the rows anew (new list, search, width or font size) and draws the
  // board with `anchor`'s card where it stood: with `margin` 0 only the rows in
  // view, and the rows around them once this frame is shown.
  function layoutBoard(anchor, margin = 0) {
    // The grid's least column and gaps are the style sheet's.
    const style = getComputedStyle(grid);
    columns = columnsFor(grid.clientWidth, style.getPropertyValue('--memo-grid-column'), style.columnGap);
    rowGap = cssLength(style.rowGap);
    tops = measureRows();
    const found = anchor?.id ? visible.findIndex((memo) => memo.id === anchor.id) : -1;
    const index = found < 0 ? undefined : found;
    let scrollTop;
    if (index !== undefined) scrollTop = tops[Math.floor(index / columns)] - anchor.offset;
    else if (anchor) scrollTop = anchor.top;
    else scrollTop = 0;
    first = 0;
    last = -1;
    drawBoard(index === undefined ? null : anchor, Math.max(0, scrollTop), margin);
    if (margin === 0 && !marginPending) {
      marginPending = true;
      requestAnimationFrame(() => setTimeout(() => {
        marginPending = false;
        drawBoard(null);
      }, 0));
    }
  }

  // Draws the rows in and near the view at `scrollTop` (the board's own when not
  // given) and measures them. With `anchor`, its card is put back where it stood.
  function drawBoard(anchor, scrollTop, margin = BOARD_MARGIN) {
    const count = visible.length;
    const height = view.clientHeight;
    let from = 0;
    let to = Math.ceil(count / columns) - 1;
    if (count > SMALL_BOARD) {
      const top = scrollTop ?? view.scrollTop;
      const range = rowRange(tops, top, top + height, margin);
      from = range.first;
      to = range.last;
    }
    // A scroll within the rows drawn needs nothing; every other call brings the
    // drawn cards up to the state.
    const moved = from !== first || to !== last;
    if (scrollTop === undefined && !moved && anchor === null) {
      // A card made anew (a new title may wrap differently) is measured again.
      if (syncCards(from, to, false) && measureCards()) {
        tops = measureRows();
        placeRows();
      }
      return;
    }
    // The cards about to move when new rows are measured: keep the first in view.
    anchor ??= moved && scrollTop === undefined ? readAnchor() : null;
    first = from;
    last = to;
    placeRows();
    syncCards(from, to, true);
    if (scrollTop !== undefined) view.scrollTop = scrollTop;
    if (measureCards()) {
      tops = measureRows();
      placeRows();
    }
    if (anchor?.id) {
      const card = drawn.get(anchor.id)?.card;
      if (card && !card.classList.contains('is-parked')) {
        const wanted = card.offsetTop - anchor.offset;
        if (Math.abs(view.scrollTop - wanted) >= 1) view.scrollTop = wanted;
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
      for (const part of body.children) parts.push(part.offsetHeight);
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

  // Brings a drawn card up to its memo and the view state: a new text, colour
  // or menu makes the card anew (and gives true), the rest is set in place.
  function updateCard(memo) {
    const record = drawn.get(memo.id);
    if (!record) return false;
    const { card } = record;
    const menuOpen = state.openMenuId === memo.id;
    if ((!sameCard(record.memo, memo) || record.menuOpen !== menuOpen) && memo.id !== state.dragSourceId) {
      const [fresh] = makeCards([memo]);
      showMarks(fresh);
      const hadFocus = document.activeElement === card;
      if (card.isConnected) card.replaceWith(fresh.card);
      drawn.set(memo.id, fresh);
      if (hadFocus) fresh.card.focus({ preventScroll: true });
      return true;
    }
    record.memo = memo;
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
    if (top < view.scrollTop) view.scrollTop = top;
    else if (bottom > view.scrollTop + view.clientHeight) view.scrollTop = bottom - view.clientHeight;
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

  view.addEventListener('scroll', () => drawBoard(null), { passive: true });
  // A new width may change the columns; a new height the rows in view.
  let seenWidth = view.clientWidth;
  new ResizeObserver(() => {
    const width = view.clientWidth;
    if (width !== seenWidth) {
      seenWidth = width;
      layoutBoard(readAnchor());
    } else {
      drawBoard(null);
    }
  }).observe(view);

  return {
    update,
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

// Two records draw the same card.
function sameCard(a, b) {
  return (
    a === b ||
    (a.title === b.title && a.content === b.content && a.color === b.color && a.pinned === b.pinned &&
      a.updated_at === b.updated_at)
  );
}
