// The memo board: one page, one module.
//
// Order of this file: pure helpers, the palette, the view state, the bridge to
// the host, render, the handlers, start-up. Every change of state ends in
// render(), which brings the parts of the page, built once, up to the state;
// the board draws only the cards in and near its view.

// ---------------------------------------------------------------------------
// Pure helpers (imported by the node tests)

export const FONT_SIZE_KEY = 'norvane.memo-font-size';
export const WINDOW_SIZE_KEY = 'norvane.window-size';
export const FONT_SIZE_MIN = 12;
export const FONT_SIZE_MAX = 30;
export const FONT_SIZE_DEFAULT = 18;
export const WINDOW_MIN_WIDTH = 640;
export const WINDOW_MIN_HEIGHT = 480;
export const LONG_PRESS_MS = 1500;

// Escapes a text for markup, attribute values included; the ampersand goes first.
export function escapeHtml(value) {
  const text = String(value ?? '');
  // Most texts hold none of the five characters; they are returned as they are.
  if (!/[&<>"']/.test(text)) return text;
  return text
    .replaceAll('&', '&amp;')
    .replaceAll('<', '&lt;')
    .replaceAll('>', '&gt;')
    .replaceAll('"', '&quot;')
    .replaceAll("'", '&#39;');
}

// The search. A query is the search text trimmed and in lower case; a memo
// passes when its title or its content holds it. A query made only of Hangul
// initial consonants ("ㅎㅇㅅ") also finds consecutive syllables with those
// initials ("회의실"); white space is left out on both sides, so the initials
// run on across the space between two words ("회의 실" too), while any other
// character ends the run. Each memo's search text is prepared once (see
// prepareSearch) and only the query is worked out per keystroke.

// The nineteen initial consonants in syllable order, as compatibility letters.
const INITIALS = 'ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ';
const INITIAL_SET = new Set(INITIALS);
const HANGUL_FIRST = 0xac00;
const HANGUL_LAST = 0xd7a3;
const SYLLABLES_PER_INITIAL = 21 * 28;

// The initials of a text's syllables (a consonant letter standing alone is its
// own initial); white space is dropped and every other character becomes a
// stop (NUL), which no query holds.
export function initialsOf(text) {
  let out = '';
  for (const ch of String(text ?? '')) {
    const code = ch.codePointAt(0);
    if (code >= HANGUL_FIRST && code <= HANGUL_LAST) {
      out += INITIALS[Math.floor((code - HANGUL_FIRST) / SYLLABLES_PER_INITIAL)];
    } else if (INITIAL_SET.has(ch)) {
      out += ch;
    } else if (!/\s/.test(ch)) {
      out += '\0';
    }
  }
  return out;
}

// The query of a search text: `plain` for the substring match ('' lets every
// memo through), `initials` when the query is made only of initial consonants
// (spaces aside), else null.
export function searchQuery(searchText) {
  const plain = String(searchText ?? '').trim().toLowerCase();
  const letters = plain.replace(/\s+/g, '');
  const initials = letters !== '' && [...letters].every((ch) => INITIAL_SET.has(ch)) ? letters : null;
  return { plain, initials };
}

// A memo's prepared search text. Title and content are joined by a NUL so
// that no query matches across the two; the initials are worked out the first
// time an initials query asks for them.
export function prepareSearch(memo) {
  const title = String(memo.title ?? '');
  const content = String(memo.content ?? '');
  let initials = null;
  return {
    title,
    content,
    text: `${title.toLowerCase()}\0${content.toLowerCase()}`,
    initials() {
      initials ??= `${initialsOf(title)}\0${initialsOf(content)}`;
      return initials;
    },
  };
}

export function matchesQuery(prepared, query) {
  if (query.plain === '' || prepared.text.includes(query.plain)) return true;
  return query.initials !== null && prepared.initials().includes(query.initials);
}

// The memos that a search text lets through, in list order.
export function filterMemos(list, searchText) {
  const query = searchQuery(searchText);
  if (query.plain === '') return list;
  return list.filter((memo) => matchesQuery(prepareSearch(memo), query));
}

// The first two non-blank lines of a content, each trimmed.
export function previewLines(content) {
  return String(content ?? '')
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '')
    .slice(0, 2);
}

// The status bar's count: a hint on an empty board, else the number of memos shown.
export function countText(memoCount, visibleCount) {
  if (memoCount === 0) return '메모가 없습니다. + 버튼으로 첫 메모를 만들어 보세요.';
  return `전체 메모 ${visibleCount}개`;
}

// A stored date-time in the local time zone, written the way ko-KR writes a short
// month, the day and a two-digit 12-hour time: "3월 11일 오후 03:05". The text is
// put together here rather than by Intl because engines' locale data differ in
// the day period (one writes "PM" for ko-KR). An unreadable date gives "".
export function formatDate(text) {
  // Date parsing stops at milliseconds; the store writes up to nine fraction digits.
  const iso = String(text ?? '').replace(/(\.\d{3})\d+/, '$1');
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return '';
  const hours = date.getHours();
  const twoDigits = (n) => String(n).padStart(2, '0');
  return (
    `${date.getMonth() + 1}월 ${date.getDate()}일 ${hours < 12 ? '오전' : '오후'} ` +
    `${twoDigits(hours % 12 || 12)}:${twoDigits(date.getMinutes())}`
  );
}

// The ids of the unpinned memos of a list, in list order.
export function unpinnedIdsOf(list) {
  return list.filter((memo) => !memo.pinned).map((memo) => memo.id);
}

// The order after dropping one id onto another: the dragged id takes the target's
// former place. Null when either id is not in the order or they are the same.
export function dropOrder(order, draggedId, targetId) {
  const from = order.indexOf(draggedId);
  const to = order.indexOf(targetId);
  if (from < 0 || to < 0 || from === to) return null;
  const next = order.filter((id) => id !== draggedId);
  next.splice(to, 0, draggedId);
  return next;
}

// The stored font size when it is a number from 12 to 30, else 18.
export function readFontSize(text) {
  const size = Number(text);
  return Number.isFinite(size) && size >= FONT_SIZE_MIN && size <= FONT_SIZE_MAX
    ? size
    : FONT_SIZE_DEFAULT;
}

export function clampFontSize(size) {
  return Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, size));
}

// A stored window size as {width, height}, or null when the text is not JSON or
// lacks numeric members (such a text is to be removed).
export function parseWindowSize(text) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return null;
  }
  const width = value?.width;
  const height = value?.height;
  if (!Number.isFinite(width) || !Number.isFinite(height)) return null;
  return { width, height };
}

export function isRestorableSize({ width, height }) {
  return width >= WINDOW_MIN_WIDTH && height >= WINDOW_MIN_HEIGHT;
}

// The text shown for a failed command's error value.
export function errorText(error) {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return '알 수 없는 오류';
}

// Which global shortcut a key press asks for, or null. `typing` is a key press in
// a field. Delete and Backspace never delete memos while the editor is open: the
// focus can sit on the dialog's panel, and the selection behind it is out of sight.
export function shortcutFor({ key, ctrl, typing, hasSelection, editorOpen }) {
  if (ctrl && (key === 'n' || key === 'N')) return 'create';
  if (ctrl && (key === '=' || key === '+')) return 'font-up';
  if (ctrl && key === '-') return 'font-down';
  if (typing) return null;
  if (ctrl && (key === 'z' || key === 'Z')) return 'undo';
  if ((key === 'Delete' || key === 'Backspace') && hasSelection && !editorOpen) return 'delete-selected';
  return null;
}

// The board's windowing arithmetic. The grid lays its cards out in rows of
// equal columns (at least 220 px wide, 14 px apart); a row is as high as its
// highest card. Only the rows in and near the view are drawn, and the space of
// the others is kept above and below them, so the scroll bar stays true.
export const GRID_MIN_COLUMN = 220;
export const GRID_GAP = 14;
export const NARROW_WIDTH = 720; // the window width at which the grid takes one column
export const SMALL_BOARD = 120; // a board this small is drawn whole
export const BOARD_MARGIN = 300; // px drawn beyond the view above and below

// The number of columns of a grid `width` px wide in a window `viewportWidth` px wide.
export function columnsFor(width, viewportWidth = Infinity) {
  if (viewportWidth <= NARROW_WIDTH) return 1;
  return Math.max(1, Math.floor((width + GRID_GAP) / (GRID_MIN_COLUMN + GRID_GAP)));
}

// The least height of a card at a title size (the style sheet's minimum), and
// the height taken for a card not measured yet: one line of title, two preview lines.
export function minimumCardHeight(fontSize) {
  return 72 + 2.8 * fontSize;
}
export function estimatedCardHeight(fontSize) {
  return Math.max(minimumCardHeight(fontSize), Math.round(136 + 2.7 * fontSize));
}

// The tops of `count` cards' rows in `columns` columns: tops[r] is where row r
// starts, and tops[rows] is the height of them all plus one gap. `heightOf(i)`
// gives card i's height, measured or estimated.
export function rowTops(count, columns, heightOf, gap = GRID_GAP) {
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

// The height of all the rows (no gap after the last).
export function rowsHeight(tops, gap = GRID_GAP) {
  return tops.length > 1 ? tops[tops.length - 1] - gap : 0;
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

// ---------------------------------------------------------------------------
// Palette

export const PALETTE = [
  { id: 'amber', label: '호박', accent: '#f59e0b', surface: '#fff7ed' },
  { id: 'gold', label: '골드', accent: '#eab308', surface: '#fefce8' },
  { id: 'sky', label: '하늘', accent: '#0ea5e9', surface: '#eff6ff' },
  { id: 'emerald', label: '에메랄드', accent: '#10b981', surface: '#ecfdf5' },
  { id: 'violet', label: '바이올렛', accent: '#8b5cf6', surface: '#f5f3ff' },
  { id: 'rose', label: '로즈', accent: '#f43f5e', surface: '#fff1f2' },
  { id: 'orange', label: '오렌지', accent: '#f97316', surface: '#fff7ed' },
  { id: 'lime', label: '라임', accent: '#84cc16', surface: '#f7fee7' },
  { id: 'slate', label: '슬레이트', accent: '#475569', surface: '#f8fafc' },
  { id: 'ink', label: '잉크', accent: '#1e293b', surface: '#f1f5f9' },
];
export const DEFAULT_COLOR = 'amber';

const PALETTE_BY_ID = new Map(PALETTE.map((entry) => [entry.id, entry]));

// The palette entry of a colour id; amber for an id outside the palette.
export function colorFor(id) {
  return PALETTE_BY_ID.get(id) ?? PALETTE[0];
}

// ---------------------------------------------------------------------------
// View state

let appRoot = null;
let memos = [];
let editorOpen = false;
let editingId = null;
let draftTitle = '';
let draftContent = '';
let draftColor = DEFAULT_COLOR;
let flashMessage = '';
let searchText = '';
let openMenuId = null;
let dragSourceId = null;
let dragOverId = null;
let fontSize = FONT_SIZE_DEFAULT;
const selectedIds = new Set();
let selectionMode = false;
let undoOrder = null;
// The last deletion, to be taken back: the records as the board had them and
// the status text that announced it (the "되돌리기" button stands beside it).
// A move start drops it, and a deletion drops the move's snapshot, so Ctrl+Z
// always takes back the later of the two.
let undoDeletion = null;
// Where the last pointer press in the editor began, so that the backdrop closes
// the editor only on a click that both starts and ends on it.
let pressStartedOn = null;

function notePress(event) {
  pressStartedOn = event.target;
}
const longPressTimers = new Map();
let longPressCardId = null;
// The card marked from the keyboard (arrow keys, Home, End), by memo id.
let markedId = null;
// A syllable is being composed in the search field.
let searchComposing = false;

function findMemo(id) {
  return memos.find((memo) => memo.id === id);
}

function unpinnedIds() {
  return unpinnedIdsOf(memos);
}

// ---------------------------------------------------------------------------
// Bridge: the only code that touches the host object

function host() {
  const found = globalThis.norvaneHost;
  if (!found) throw new Error('호스트에 연결할 수 없습니다.');
  return found;
}

// Calls a memo command; resolves with the memo list, rejects with the error value.
async function memoCommand(command, args = {}) {
  const reply = await host().invoke(command, args);
  if (!Array.isArray(reply)) throw new Error('메모 목록이 아닌 응답을 받았습니다.');
  return reply;
}

function pageWindow() {
  return host().currentWindow();
}

function storageGet(key) {
  try {
    return globalThis.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function storageSet(key, value) {
  try {
    globalThis.localStorage.setItem(key, value);
  } catch (error) {
    console.error(`${key} 저장 실패:`, errorText(error));
  }
}

function storageRemove(key) {
  try {
    globalThis.localStorage.removeItem(key);
  } catch {
    // Nothing to remove from a store that cannot be reached.
  }
}

// ---------------------------------------------------------------------------
// Render
//
// The page's parts are built once, at the first render, and then updated in
// place: the status bar's texts, the bottom bar's controls, the editor, and on
// the board only the cards that are drawn. A reply that changes one memo
// changes one card; a search keystroke filters the prepared search texts and
// redraws the rows in view.

const HINT_LINE_1 = '즐겨찾기를 상단에 고정하고, 일반 메모는 드래그나 선택 이동으로 정렬합니다.';
const HINT_LINE_2 = '좌클릭은 내용 복사, 우클릭은 수정입니다. [Ctrl + N : 새 메모] [Ctrl + +, - : 글자 크기]';

// The built parts (null until the first render).
let parts = null;

// The board's model: the visible memos and their rows.
const board = {
  memos: null, // the list the model was made from
  search: null, // the search text it was made with
  visible: [],
  columns: 1,
  fontSize: 0,
  tops: new Float64Array(1),
  first: 0, // the rows drawn
  last: -1,
  cards: new Map(), // memo id -> drawn card element
  heights: new Map(), // memo id -> measured height of its card (at board.fontSize)
  prepared: new Map(), // memo id -> prepared search text, kept while title and content stay
  preparedFor: null, // the list they were prepared for
  beforeSearch: null, // where the board stood before a search began
  marginPending: false, // the rows around the view are still to be drawn
  drawnIndex: new Map(), // memo id -> index in `visible`, for the cards being drawn
  position(id) {
    return (this.drawnIndex.get(id) ?? 0) + 1;
  },
};

function render() {
  if (!parts) buildParts();

  // Step 1: the focused field and its caret, to keep across the update.
  const focus = focusedField();

  // Step 2.
  if (board.fontSize !== fontSize) {
    document.documentElement.style.setProperty('--memo-title-size', `${fontSize}px`);
  }

  // Steps 3 to 5: every part brought up to the state.
  const editingMemo = editingId === null ? undefined : findMemo(editingId);
  updateBoard();
  updateStatus(countText(memos.length, board.visible.length));
  updateBottomBar();
  updateEditor(editingMemo);

  // Step 6: the editor's content field takes the focus whenever the dialog is
  // shown; otherwise a focused search field keeps focus and caret.
  if (editorOpen) {
    const field = parts.editor.querySelector('#memo-editor');
    if (document.activeElement !== field) {
      if (focus?.id === 'memo-editor') restoreSelection(field, focus);
      else field.setSelectionRange(field.value.length, field.value.length);
      field.focus({ preventScroll: true });
    }
  } else if (focus?.id === 'memo-search' && document.activeElement !== parts.search) {
    restoreSelection(parts.search, focus);
    parts.search.focus({ preventScroll: true });
  }
}

function focusedField() {
  const active = document.activeElement;
  if (!active || (active.id !== 'memo-search' && active.id !== 'memo-editor')) return null;
  return { id: active.id, start: active.selectionStart, end: active.selectionEnd };
}

function restoreSelection(field, { start, end }) {
  if (start === null || start === undefined || end === null || end === undefined) return;
  try {
    field.setSelectionRange(start, end);
  } catch {
    // Some input types take no selection; the focus alone is kept.
  }
}

// Builds the page's parts once and attaches their handlers.
function buildParts() {
  appRoot.innerHTML = `<main class="shell"><header class="hero"><div><p>${HINT_LINE_1}<br>${HINT_LINE_2}</p></div><button class="add-button" data-action="create">+ 새 메모</button></header><section class="status-bar" role="status" aria-live="polite"><span></span></section><section class="memo-board"><section class="memo-grid" role="list" aria-label="메모 목록"></section></section><footer class="bottom-bar"><div class="search-bar"><input id="memo-search" class="search-input" type="search" placeholder="제목 또는 내용 검색"><span class="bottom-hint"></span></div><div class="bottom-controls"></div></footer></main>`;
  const shell = appRoot.firstElementChild;
  const [hero, status, boardView, bottomBar] = shell.children;
  parts = {
    shell,
    status,
    count: status.lastElementChild,
    flash: null,
    undoButton: null,
    board: boardView,
    grid: boardView.firstElementChild,
    search: bottomBar.querySelector('#memo-search'),
    controls: bottomBar.querySelector('.bottom-controls'),
    controlsKey: null,
    editor: null,
    editorKey: null,
  };

  hero.querySelector('[data-action="create"]').addEventListener('click', openNewEditor);

  // While an input method composes a syllable (Hangul), only the text is kept;
  // the board follows when the composition ends.
  parts.search.addEventListener('input', (event) => {
    searchText = event.currentTarget.value;
    if (!event.isComposing) render();
  });
  parts.search.addEventListener('compositionstart', () => {
    searchComposing = true;
  });
  parts.search.addEventListener('compositionend', (event) => {
    searchComposing = false;
    searchText = event.currentTarget.value;
    render();
  });

  parts.status.addEventListener('click', (event) => {
    if (eventElement(event)?.closest('[data-action="undo-deletion"]')) undoLast();
  });

  // The bottom bar's controls are redrawn as the selection changes; their clicks
  // are taken on the bar.
  parts.controls.addEventListener('click', (event) => {
    const action = eventElement(event)?.closest('[data-action]')?.dataset.action;
    if (action === 'toggle-selection-mode') toggleSelectionMode();
    else if (action === 'move-selected-up') moveSelected('up');
    else if (action === 'move-selected-down') moveSelected('down');
    else if (action === 'clear-selection') {
      selectedIds.clear();
      render();
    } else if (action === 'delete-selected') deleteMemos([...selectedIds]);
  });

  // The cards' events are taken on the grid: one listener for every card,
  // drawn now or later.
  const grid = parts.grid;
  grid.addEventListener('click', handleGridClick);
  grid.addEventListener('contextmenu', handleGridContextMenu);
  grid.addEventListener('mousedown', handleGridMouseDown);
  grid.addEventListener('mouseup', handleGridMouseUp);
  grid.addEventListener('mouseout', handleGridMouseOut);
  grid.addEventListener('dragstart', handleGridDragStart);
  grid.addEventListener('dragenter', handleGridDragOver);
  grid.addEventListener('dragover', handleGridDragOver);
  grid.addEventListener('dragleave', handleGridDragLeave);
  grid.addEventListener('drop', handleGridDrop);

  parts.board.addEventListener('scroll', () => drawBoard(null), { passive: true });
  // A new width may change the columns; a new height the rows in view.
  let seenWidth = parts.board.clientWidth;
  new ResizeObserver(() => {
    if (!parts) return;
    const width = parts.board.clientWidth;
    if (width !== seenWidth) {
      seenWidth = width;
      layoutBoard(readAnchor());
    } else {
      drawBoard(null);
    }
  }).observe(parts.board);
}

function updateStatus(count) {
  if (flashMessage) {
    if (!parts.flash) {
      parts.flash = document.createElement('strong');
      parts.flash.className = 'flash-message';
      parts.status.prepend(parts.flash);
    }
    if (parts.flash.textContent !== flashMessage) parts.flash.textContent = flashMessage;
  } else if (parts.flash) {
    parts.flash.remove();
    parts.flash = null;
  }
  // The deletion's message carries the way back beside it.
  const undoable = Boolean(undoDeletion && flashMessage === undoDeletion.message);
  if (undoable && !parts.undoButton) {
    parts.undoButton = document.createElement('button');
    parts.undoButton.className = 'ghost-button compact';
    parts.undoButton.dataset.action = 'undo-deletion';
    parts.undoButton.textContent = '되돌리기';
    parts.flash.after(parts.undoButton);
  } else if (!undoable && parts.undoButton) {
    parts.undoButton.remove();
    parts.undoButton = null;
  }
  if (parts.count.textContent !== count) parts.count.textContent = count;
}

function updateBottomBar() {
  if (parts.search.value !== searchText) parts.search.value = searchText;
  const key = `${fontSize}|${selectionMode}|${selectedIds.size}`;
  if (key === parts.controlsKey) return;
  parts.controlsKey = key;
  const controls = selectionMode
    ? `<div class="selection-bar"><button class="ghost-button compact" data-action="toggle-selection-mode">선택 모드 종료</button><span>${selectedIds.size}개 선택</span><button class="ghost-button compact" data-action="move-selected-up">위로</button><button class="ghost-button compact" data-action="move-selected-down">아래로</button><button class="ghost-button compact" data-action="clear-selection">해제</button><button class="primary-button compact danger" data-action="delete-selected">삭제</button></div>`
    : '<button class="ghost-button compact" data-action="toggle-selection-mode">선택 모드</button>';
  parts.controls.innerHTML = `<span class="font-size-indicator">글자 ${fontSize}px</span>${controls}`;
}

// ---------------------------------------------------------------------------
// Render: the board

// The prepared search texts of the list, made when a search first needs them
// after a reply: a memo whose title and content are unchanged keeps what was
// prepared for it before.
function preparedList() {
  if (board.preparedFor === memos) return board.prepared;
  const next = new Map();
  for (const memo of memos) {
    const old = board.prepared.get(memo.id);
    next.set(memo.id, old && old.title === memo.title && old.content === memo.content ? old : prepareSearch(memo));
  }
  board.prepared = next;
  board.preparedFor = memos;
  return next;
}

function updateBoard() {
  if (board.memos === memos && board.search === searchText && board.fontSize === fontSize) {
    drawBoard(null);
    return;
  }
  // Where the board stands, read before anything moves. A search keeps the
  // place it left, to come back to it when the search is cleared.
  let anchor = readAnchor();
  const wasSearching = board.search !== null && board.search.trim() !== '';
  const searching = searchText.trim() !== '';
  if (!wasSearching && searching) board.beforeSearch = anchor;
  else if (wasSearching && !searching) {
    anchor = board.beforeSearch;
    board.beforeSearch = null;
  }
  if (board.fontSize !== fontSize) {
    board.heights.clear();
    board.fontSize = fontSize;
  }
  board.memos = memos;
  board.search = searchText;
  const query = searchQuery(searchText);
  if (query.plain === '') {
    board.visible = memos;
  } else {
    const prepared = preparedList();
    board.visible = memos.filter((memo) => matchesQuery(prepared.get(memo.id), query));
  }
  layoutBoard(anchor);
}

// The first drawn card reaching into the view, and how far its top stands from
// the view's top; null at the top of the board.
function readAnchor() {
  if (!parts) return null;
  const top = parts.board.scrollTop;
  if (top <= 0) return null;
  const cards = [...parts.grid.children].filter((card) => !card.classList.contains('is-parked'));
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
  return board.heights.get(board.visible[index].id) ?? estimatedCardHeight(fontSize);
}

// Works out the rows anew (new list, search, width or font size) and draws the
// board with `anchor`'s card where it stood.
function layoutBoard(anchor) {
  board.columns = columnsFor(parts.grid.clientWidth, globalThis.innerWidth);
  board.tops = rowTops(board.visible.length, board.columns, cardHeight);
  let scrollTop = parts.board.scrollTop;
  const found = anchor?.id ? board.visible.findIndex((memo) => memo.id === anchor.id) : -1;
  const index = found < 0 ? undefined : found;
  if (index !== undefined) scrollTop = board.tops[Math.floor(index / board.columns)] - anchor.offset;
  else if (anchor) scrollTop = anchor.top;
  else scrollTop = 0;
  board.first = 0;
  board.last = -1;
  // The rows in view first; the rows around them once this frame is shown.
  drawBoard(index === undefined ? null : anchor, Math.max(0, scrollTop), 0);
  if (!board.marginPending) {
    board.marginPending = true;
    requestAnimationFrame(() => setTimeout(() => {
      board.marginPending = false;
      drawBoard(null);
    }, 0));
  }
}

// Draws the rows in and near the view at `scrollTop` (the board's own when not
// given) and measures them. With `anchor`, its card is put back where it stood.
function drawBoard(anchor, scrollTop, margin = BOARD_MARGIN) {
  const view = parts.board;
  const count = board.visible.length;
  const height = view.clientHeight;
  let first = 0;
  let last = Math.ceil(count / board.columns) - 1;
  if (count > SMALL_BOARD) {
    const top = scrollTop ?? view.scrollTop;
    const range = rowRange(board.tops, top, top + height, margin);
    first = range.first;
    last = range.last;
  }
  // A scroll within the rows drawn needs nothing; every other call brings the
  // drawn cards up to the state.
  const moved = first !== board.first || last !== board.last;
  if (scrollTop === undefined && !moved && anchor === null) {
    // A card made anew (a new title may wrap differently) is measured again.
    if (syncCards(first, last, false) && measureCards()) {
      board.tops = rowTops(count, board.columns, cardHeight);
      placeRows();
    }
    return;
  }
  // The cards about to move when new rows are measured: keep the first in view.
  anchor ??= moved && scrollTop === undefined ? readAnchor() : null;
  board.first = first;
  board.last = last;
  placeRows();
  syncCards(first, last, true);
  if (scrollTop !== undefined) view.scrollTop = scrollTop;
  if (measureCards()) {
    board.tops = rowTops(count, board.columns, cardHeight);
    placeRows();
  }
  if (anchor?.id) {
    const card = board.cards.get(anchor.id);
    if (card && !card.classList.contains('is-parked')) {
      const wanted = card.offsetTop - anchor.offset;
      if (Math.abs(view.scrollTop - wanted) >= 1) view.scrollTop = wanted;
    }
  }
}

// The space of the rows not drawn, above and below those drawn.
function placeRows() {
  const rows = board.tops.length - 1;
  const above = rows > 0 ? board.tops[board.first] : 0;
  const below = rows > 0 && board.last >= 0 ? board.tops[rows] - board.tops[board.last + 1] : 0;
  parts.grid.style.paddingTop = `${above}px`;
  parts.grid.style.paddingBottom = `${below}px`;
}

// Measures the drawn cards' natural heights: a card in a row is stretched to
// the row's height, so its height is taken from its parts (the body's padding
// and three 16 px gaps around them, as the style sheet sets them). True when a
// height changed.
function measureCards() {
  let changed = false;
  const chrome = 2 + 1.5 * fontSize + 3 * 16;
  const least = minimumCardHeight(fontSize);
  for (const [id, card] of board.cards) {
    if (card.classList.contains('is-parked')) continue;
    const body = card.lastElementChild;
    let natural = chrome;
    for (const part of body.children) natural += part.offsetHeight;
    natural = Math.max(least, Math.round(natural));
    if (board.heights.get(id) !== natural) {
      board.heights.set(id, natural);
      changed = true;
    }
  }
  return changed;
}

// Two records draw the same card.
function sameCard(a, b) {
  return (
    a === b ||
    (a.title === b.title && a.content === b.content && a.color === b.color && a.pinned === b.pinned &&
      a.updated_at === b.updated_at)
  );
}

// Puts the cards of rows first..last in the grid, in order, keyed by memo id:
// a card already drawn is kept and updated, a new one is made, the rest are
// taken out. The card being dragged stays in the document, parked out of
// sight, so that its drag goes on and ends there.
function syncCards(first, last, reorder) {
  const from = first * board.columns;
  const to = Math.min(board.visible.length, (last + 1) * board.columns);
  const wanted = board.visible.slice(from, to);
  board.drawnIndex = new Map(wanted.map((memo, i) => [memo.id, from + i]));
  if (reorder) {
    const keep = new Set(wanted.map((memo) => memo.id));
    for (const [id, card] of board.cards) {
      if (keep.has(id)) continue;
      if (id === dragSourceId) {
        card.classList.add('is-parked');
        continue;
      }
      card.remove();
      board.cards.delete(id);
    }
    const fresh = wanted.filter((memo) => !board.cards.has(memo.id));
    for (const [i, card] of makeCards(fresh).entries()) board.cards.set(fresh[i].id, card);
  }
  let remade = false;
  for (const memo of wanted) remade = updateCard(memo) || remade;
  if (reorder) {
    let cursor = parts.grid.firstElementChild;
    for (const memo of wanted) {
      const card = board.cards.get(memo.id);
      card.classList.remove('is-parked');
      if (card === cursor) cursor = cursor.nextElementSibling;
      else parts.grid.insertBefore(card, cursor);
    }
  }
  return remade;
}

function makeCards(list) {
  if (list.length === 0) return [];
  const template = document.createElement('template');
  template.innerHTML = list.map((memo) => cardMarkup(memo, board.position(memo.id))).join('');
  const cards = [...template.content.children];
  cards.forEach((card, i) => {
    card.memo = list[i];
    card.menuOpen = openMenuId === list[i].id;
  });
  return cards;
}

// Brings a drawn card up to its memo and the view state: a new text, colour
// or menu makes the card anew (and gives true), selection and the drop mark
// are set in place.
function updateCard(memo) {
  const card = board.cards.get(memo.id);
  if (!card) return false;
  const menuOpen = openMenuId === memo.id;
  if ((!sameCard(card.memo, memo) || card.menuOpen !== menuOpen) && memo.id !== dragSourceId) {
    const [fresh] = makeCards([memo]);
    const hadFocus = document.activeElement === card;
    if (card.isConnected) card.replaceWith(fresh);
    board.cards.set(memo.id, fresh);
    if (hadFocus) fresh.focus({ preventScroll: true });
    return true;
  }
  card.memo = memo;
  const selected = selectedIds.has(memo.id);
  if (card.classList.contains('is-selected') !== selected) {
    card.classList.toggle('is-selected', selected);
    card.querySelector('.memo-card__bottom').lastElementChild.textContent = selected ? '선택됨' : '';
  }
  if (card.classList.contains('is-drag-over') !== (dragOverId === memo.id)) {
    card.classList.toggle('is-drag-over', dragOverId === memo.id);
  }
  if (card.classList.contains('is-marked') !== (markedId === memo.id)) {
    card.classList.toggle('is-marked', markedId === memo.id);
  }
  const position = String(board.position(memo.id));
  if (card.getAttribute('aria-posinset') !== position) card.setAttribute('aria-posinset', position);
  const size = String(board.visible.length);
  if (card.getAttribute('aria-setsize') !== size) card.setAttribute('aria-setsize', size);
  return false;
}

function cardMarkup(memo, position) {
  const id = escapeHtml(memo.id);
  const selected = selectedIds.has(memo.id);
  const menuOpen = openMenuId === memo.id;
  const classes = [
    'memo-card',
    memo.pinned ? 'is-pinned' : 'is-normal',
    selected ? 'is-selected' : '',
    dragOverId === memo.id ? 'is-drag-over' : '',
    // The card holding the open menu stands above its neighbours, so the menu
    // reaching over the next row is not covered by those cards.
    menuOpen ? 'is-menu-open' : '',
    markedId === memo.id ? 'is-marked' : '',
  ].filter(Boolean).join(' ');
  const color = colorFor(memo.color);
  const lines = previewLines(memo.content);
  const name = `${memo.title || '제목 없음'}${lines.length ? ` ${lines[0]}` : ''}`;
  const preview = lines.length
    ? lines.map((line) => `<p class="memo-preview-line">${escapeHtml(line)}</p>`).join('')
    : '<p class="memo-preview-line is-empty">내용 없음</p>';
  return `<article class="${classes}" data-id="${id}" role="listitem" tabindex="-1" aria-label="${escapeHtml(name)}" aria-setsize="${board.visible.length}" aria-posinset="${position}" draggable="${memo.pinned ? 'false' : 'true'}" title="${escapeHtml(memo.title)}" style="--memo-accent: ${color.accent}; --memo-surface: ${color.surface};"><div class="memo-card__accent"></div><div class="memo-card__body"><div class="memo-card__top"><div class="memo-card__left-controls">${memo.pinned ? '<span class="pin-badge">고정</span>' : ''}</div><div class="memo-card__right-controls"><button class="menu-button" data-action="toggle-menu" data-id="${id}">...</button>${menuOpen ? menuMarkup(memo) : ''}</div></div><h3 class="memo-title">${memo.title ? escapeHtml(memo.title) : '제목 없음'}</h3><div class="memo-preview">${preview}</div><div class="memo-card__bottom"><span>${formatDate(memo.updated_at)}</span><span>${selected ? '선택됨' : ''}</span></div></div></article>`;
}

function menuMarkup(memo) {
  const id = escapeHtml(memo.id);
  const swatches = PALETTE.map(
    (entry) => `<button class="color-swatch${memo.color === entry.id ? ' is-active' : ''}" data-action="pick-color" data-id="${id}" data-color="${entry.id}" title="${entry.label}" style="--swatch-color: ${entry.accent};"></button>`,
  ).join('');
  return `<div class="memo-menu" data-menu-root="true"><button class="menu-item" data-action="toggle-pin" data-id="${id}">${memo.pinned ? '상단 고정 해제' : '상단 고정'}</button><div class="menu-color-grid">${swatches}</div><button class="menu-item danger" data-action="delete-one" data-id="${id}">삭제</button></div>`;
}

// ---------------------------------------------------------------------------
// Render: the editor

function editorMarkup(editingMemo) {
  const accent = colorFor(draftColor).accent;
  const swatches = PALETTE.map(
    (entry) => `<button class="color-swatch${draftColor === entry.id ? ' is-active' : ''}" data-action="pick-draft-color" data-color="${entry.id}" title="${entry.label}" style="--swatch-color: ${entry.accent};"></button>`,
  ).join('');
  const copies = editingMemo ? ` 복사 ${Number(editingMemo.use_count) || 0}회` : '';
  // The line break after <textarea> is eaten by the parser, so a draft that
  // starts with a line break keeps it.
  return `<div class="modal-backdrop" data-action="close-editor"><section class="editor-modal"><div class="editor-header"><div><p class="eyebrow">메모 편집</p><h2>${editingMemo ? '메모 수정' : '새 메모 작성'}</h2></div><button class="ghost-button" data-action="close-editor">닫기</button></div><div class="editor-fields"><label class="editor-label" for="memo-title">제목</label><input id="memo-title" class="editor-input" placeholder="메모 제목을 입력하세요." value="${escapeHtml(draftTitle)}" style="--memo-accent: ${accent};"><label class="editor-label">메모 색상</label><div class="editor-color-grid">${swatches}</div><label class="editor-label" for="memo-editor">내용</label><textarea id="memo-editor" class="editor-textarea" placeholder="복사될 실제 내용을 입력하세요." style="--memo-accent: ${accent};">\n${escapeHtml(draftContent)}</textarea></div><div class="editor-actions"><p class="editor-hint">좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다.${copies}</p><button class="primary-button" data-action="save-editor">저장</button></div></section></div>`;
}

// The editor is made when it opens and taken out when it closes; while open,
// its heading, hint, colour and fields follow the draft.
function updateEditor(editingMemo) {
  if (!editorOpen) {
    parts.editor?.remove();
    parts.editor = null;
    return;
  }
  if (!parts.editor) {
    const template = document.createElement('template');
    template.innerHTML = editorMarkup(editingMemo);
    parts.editor = template.content.firstElementChild;
    parts.shell.append(parts.editor);
    attachEditorHandlers(parts.editor);
  }
  const editor = parts.editor;
  const heading = editingMemo ? '메모 수정' : '새 메모 작성';
  const headingElement = editor.querySelector('h2');
  if (headingElement.textContent !== heading) headingElement.textContent = heading;
  const hint = `좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다.${editingMemo ? ` 복사 ${Number(editingMemo.use_count) || 0}회` : ''}`;
  const hintElement = editor.querySelector('.editor-hint');
  if (hintElement.textContent !== hint) hintElement.textContent = hint;
  const accent = colorFor(draftColor).accent;
  const title = editor.querySelector('#memo-title');
  const content = editor.querySelector('#memo-editor');
  for (const field of [title, content]) field.style.setProperty('--memo-accent', accent);
  for (const swatch of editor.querySelectorAll('[data-action="pick-draft-color"]')) {
    swatch.classList.toggle('is-active', swatch.dataset.color === draftColor);
  }
  if (title.value !== draftTitle) title.value = draftTitle;
  if (content.value !== draftContent) content.value = draftContent;
}

function attachEditorHandlers(backdrop) {
  const closeOnOwnClick = (event) => {
    // A click inside the dialog bubbles up to the backdrop; only a click on the
    // backdrop itself or on the close button closes.
    // A press inside the dialog released on the backdrop (a text selection
    // dragged out of a field) is no click on it; a keyboard click has no press.
    if (event.target === event.currentTarget && (event.detail === 0 || pressStartedOn === event.currentTarget)) {
      closeEditor();
    }
  };
  backdrop.addEventListener('pointerdown', notePress, true);
  backdrop.addEventListener('click', closeOnOwnClick);
  for (const button of backdrop.querySelectorAll('.editor-modal [data-action="close-editor"]')) {
    button.addEventListener('click', closeOnOwnClick);
  }
  backdrop.querySelector('[data-action="save-editor"]').addEventListener('click', () => saveEditor(true));
  const titleField = backdrop.querySelector('#memo-title');
  const contentField = backdrop.querySelector('#memo-editor');
  titleField.addEventListener('input', (event) => {
    draftTitle = event.currentTarget.value;
  });
  contentField.addEventListener('input', (event) => {
    draftContent = event.currentTarget.value;
  });
  for (const swatch of backdrop.querySelectorAll('[data-action="pick-draft-color"]')) {
    swatch.addEventListener('click', (event) => {
      draftColor = event.currentTarget.dataset.color;
      render();
    });
  }
  titleField.addEventListener('keydown', handleEditorKeyDown);
  contentField.addEventListener('keydown', handleEditorKeyDown);
}

// ---------------------------------------------------------------------------
// Handlers: commands

// Runs one memo command. On success the reply becomes the list and `succeed`
// updates the rest of the state and returns the status text; on failure `fail`
// (if given) runs and the status shows the prefix with the error. Renders last.
async function runCommand(command, args, failurePrefix, succeed, fail) {
  let reply;
  try {
    reply = await memoCommand(command, args);
  } catch (error) {
    fail?.();
    flashMessage = failurePrefix + errorText(error);
    render();
    return;
  }
  memos = reply;
  flashMessage = succeed();
  render();
}

async function loadMemos() {
  await runCommand('load_memos', {}, '메모 로드 실패: ', () => flashMessage);
  // The frame that first shows the board, for the window benchmark.
  requestAnimationFrame(() => performance.mark('norvane:first-board'));
}

function copyMemo(id) {
  return runCommand('copy_memo_to_clipboard', { id }, '복사 실패: ', () => '메모 내용을 클립보드에 복사했습니다.');
}

function togglePin(id) {
  return runCommand('toggle_pin', { id }, '고정 변경 실패: ', () => {
    selectedIds.delete(id);
    openMenuId = null;
    undoOrder = null;
    return '즐겨찾기 상태를 변경했습니다.';
  });
}

function changeColor(id, color) {
  const memo = findMemo(id);
  if (!memo) return undefined;
  const payload = { id: memo.id, title: memo.title, content: memo.content, color };
  return runCommand('save_memo', { payload }, '색상 변경 실패: ', () => {
    openMenuId = id;
    return '메모 색상을 변경했습니다.';
  });
}

function deleteMemos(ids) {
  if (ids.length === 0) return undefined;
  const doomed = new Set(ids);
  const records = memos.filter((memo) => doomed.has(memo.id));
  return runCommand('delete_memos', { ids }, '삭제 실패: ', () => {
    for (const id of ids) selectedIds.delete(id);
    if (selectedIds.size === 0) selectionMode = false;
    openMenuId = null;
    undoOrder = null;
    const message = `${ids.length}개 메모를 삭제했습니다.`;
    undoDeletion = records.length > 0 ? { records, message } : null;
    return message;
  });
}

function moveSelected(direction) {
  if (selectedIds.size === 0) return undefined;
  const snapshot = unpinnedIds();
  undoOrder = snapshot;
  undoDeletion = null;
  return runCommand(
    'bulk_move_memos',
    { ids: [...selectedIds], direction },
    '이동 실패: ',
    () => (direction === 'up' ? '선택 메모를 위로 이동했습니다.' : '선택 메모를 아래로 이동했습니다.'),
    () => {
      if (undoOrder === snapshot) undoOrder = null;
    },
  );
}

function dropOn(targetId) {
  const sourceId = dragSourceId;
  if (sourceId === null || sourceId === targetId) return undefined;
  const source = findMemo(sourceId);
  const target = findMemo(targetId);
  if (!source || !target || source.pinned || target.pinned) return undefined;
  const orderIds = dropOrder(unpinnedIds(), sourceId, targetId);
  if (!orderIds) return undefined;
  const snapshot = undoOrder;
  return runCommand(
    'reorder_memos',
    { orderIds },
    '정렬 실패: ',
    () => {
      dragSourceId = null;
      dragOverId = null;
      return '메모 순서를 변경했습니다.';
    },
    () => {
      if (undoOrder === snapshot) undoOrder = null;
      dragOverId = null;
    },
  );
}

// Ctrl+Z and the "되돌리기" button: takes back the last deletion, else the last move.
function undoLast() {
  const deletion = undoDeletion;
  if (deletion) {
    return runCommand('restore_memos', { memos: deletion.records }, '되돌리기 실패: ', () => {
      if (undoDeletion === deletion) undoDeletion = null;
      return '삭제한 메모를 되돌렸습니다.';
    });
  }
  return undoLastMove();
}

function undoLastMove() {
  const snapshot = undoOrder;
  if (!snapshot) return undefined;
  return runCommand('reorder_memos', { orderIds: snapshot }, '되돌리기 실패: ', () => {
    if (undoOrder === snapshot) undoOrder = null;
    return '마지막 이동을 되돌렸습니다.';
  });
}

// ---------------------------------------------------------------------------
// Handlers: the editor

function openNewEditor() {
  editorOpen = true;
  editingId = null;
  draftTitle = '';
  draftContent = '';
  draftColor = DEFAULT_COLOR;
  openMenuId = null;
  render();
}

function openEditorFor(id) {
  const memo = findMemo(id);
  if (!memo) return;
  editorOpen = true;
  editingId = memo.id;
  draftTitle = memo.title;
  draftContent = memo.content;
  draftColor = memo.color;
}

function resetEditor() {
  editorOpen = false;
  editingId = null;
  draftTitle = '';
  draftContent = '';
  draftColor = DEFAULT_COLOR;
}

function closeEditor() {
  resetEditor();
  render();
}

function saveEditor(closeAfterSave) {
  const titleField = document.getElementById('memo-title');
  const contentField = document.getElementById('memo-editor');
  const isUpdate = editingId !== null;
  const payload = {
    id: editingId,
    title: titleField ? titleField.value : draftTitle,
    content: contentField ? contentField.value : draftContent,
    color: draftColor,
  };
  return runCommand('save_memo', { payload }, '저장 실패: ', () => {
    openMenuId = null;
    if (closeAfterSave) resetEditor();
    return isUpdate ? '메모가 수정되었습니다.' : '새 메모가 저장되었습니다.';
  });
}

function handleEditorKeyDown(event) {
  if (!event.ctrlKey && !event.metaKey) return;
  if (event.key === 's' || event.key === 'S') {
    event.preventDefault();
    saveEditor(false);
  } else if (event.key === 'Enter') {
    event.preventDefault();
    saveEditor(true);
  }
}

// ---------------------------------------------------------------------------
// Handlers: cards, selection, long press, drag and drop

// The element an event happened on (a text node's parent for a text node).
function eventElement(event) {
  return event.target instanceof Element ? event.target : event.target?.parentElement ?? null;
}

// The card an event on the grid happened in, or null.
function eventCard(event) {
  return eventElement(event)?.closest('.memo-card') ?? null;
}

// A card's menu button opens and closes its menu, and its click goes no further
// (neither to the card nor to the document); any other click is the card's.
function handleGridClick(event) {
  // The open card menu: a click anywhere in it stays out of its card.
  const menuItem = eventElement(event)?.closest('[data-menu-root="true"], [data-menu-root="true"] [data-action]');
  if (menuItem) {
    event.stopPropagation();
    const { action, id, color } = menuItem.dataset;
    if (action === 'toggle-pin') togglePin(id);
    else if (action === 'pick-color') changeColor(id, color);
    else if (action === 'delete-one') deleteMemos([id]);
    return;
  }
  const toggle = eventElement(event)?.closest('[data-action="toggle-menu"]');
  if (toggle) {
    event.stopPropagation();
    openMenuId = openMenuId === toggle.dataset.id ? null : toggle.dataset.id;
    render();
    return;
  }
  const card = eventCard(event);
  if (card) handleCardClick(card);
}

function handleGridContextMenu(event) {
  const card = eventCard(event);
  if (card) handleCardContextMenu(event, card);
}

function handleGridMouseDown(event) {
  const card = eventCard(event);
  if (card) handleCardMouseDown(event, card);
}

function handleGridMouseUp(event) {
  const card = eventCard(event);
  if (card) cancelLongPress(card.dataset.id);
}

// The pointer leaving a card (for a move between its own parts the card stays).
function handleGridMouseOut(event) {
  const card = eventCard(event);
  if (card && !card.contains(event.relatedTarget)) cancelLongPress(card.dataset.id);
}

function handleGridDragStart(event) {
  const card = eventCard(event);
  if (card) handleCardDragStart(event, card);
}

function handleCardClick(card) {
  const id = card.dataset.id;
  if (longPressCardId === id) {
    longPressCardId = null;
    return;
  }
  if (selectionMode) toggleCardSelection(id);
  else copyMemo(id);
}

function handleCardContextMenu(event, card) {
  event.preventDefault();
  openMenuId = null;
  openEditorFor(card.dataset.id);
  render();
}

function handleCardMouseDown(event, card) {
  if (event.button !== 0) return;
  // The release of a long press may bring no click at all (the pressed element
  // was replaced by the render), so a mark left over from an earlier press must
  // not swallow this press's click.
  longPressCardId = null;
  if (selectionMode) return;
  const id = card.dataset.id;
  cancelLongPress(id);
  longPressTimers.set(id, setTimeout(() => fireLongPress(id), LONG_PRESS_MS));
}

function cancelLongPress(id) {
  const timer = longPressTimers.get(id);
  if (timer === undefined) return;
  clearTimeout(timer);
  longPressTimers.delete(id);
}

function fireLongPress(id) {
  longPressTimers.delete(id);
  longPressCardId = id;
  selectionMode = true;
  selectedIds.add(id);
  flashMessage = '선택 모드로 전환했습니다.';
  render();
}

function toggleCardSelection(id) {
  selectionMode = true;
  if (selectedIds.has(id)) selectedIds.delete(id);
  else selectedIds.add(id);
  if (selectedIds.size === 0) selectionMode = false;
  openMenuId = null;
  render();
}

function toggleSelectionMode() {
  selectionMode = !selectionMode;
  if (!selectionMode) selectedIds.clear();
  render();
}

function handleCardDragStart(event, card) {
  const id = card.dataset.id;
  const memo = findMemo(id);
  if (!memo || memo.pinned || selectedIds.size > 0 || selectionMode) {
    event.preventDefault();
    return;
  }
  dragSourceId = id;
  dragOverId = null;
  undoOrder = unpinnedIds();
  undoDeletion = null;
  event.dataTransfer.setData('text/plain', id);
  event.dataTransfer.effectAllowed = 'move';
  event.dataTransfer.setDragImage(card, 20, 20);
  cancelLongPress(id);
  card.classList.add('is-dragging');
  // The end is heard on the card itself: a render during the drag takes the
  // card out of the page, and its dragend would no longer reach the grid.
  card.addEventListener('dragend', handleCardDragEnd, { once: true });
}

function handleCardDragEnd(event) {
  dragSourceId = null;
  dragOverId = null;
  event.currentTarget.classList.remove('is-dragging');
  markDropTarget(null);
}

function isDropTarget(id) {
  if (dragSourceId === null || id === dragSourceId) return false;
  const memo = findMemo(id);
  return Boolean(memo) && !memo.pinned;
}

function handleCardDragOver(event, card) {
  const id = card.dataset.id;
  if (!isDropTarget(id)) return;
  event.preventDefault();
  dragOverId = id;
  event.dataTransfer.dropEffect = 'move';
}

// The drop target is marked on the card elements themselves while the drag goes
// on: a render would replace the dragged element and end the drag.
function markDropTarget(card) {
  for (const marked of document.querySelectorAll('.memo-card.is-drag-over')) {
    if (marked !== card) marked.classList.remove('is-drag-over');
  }
  card?.classList.add('is-drag-over');
}

// Entering a card marks it at once; dragover keeps the mark on the card under the
// pointer. A dragover in a card is the card's first (it records the card).
function handleGridDragOver(event) {
  const card = eventCard(event);
  if (event.type === 'dragover' && card) handleCardDragOver(event, card);
  if (dragSourceId === null) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'move';
  markDropTarget(card && isDropTarget(card.dataset.id) ? card : null);
}

function handleGridDragLeave(event) {
  const card = event.target.closest('.memo-card');
  if (!card) return;
  const to = event.relatedTarget ?? document.elementFromPoint(event.clientX, event.clientY);
  if (!card.contains(to)) card.classList.remove('is-drag-over');
}

// A drop on a card bubbles up to here; taking it only here keeps it to one request.
function handleGridDrop(event) {
  event.preventDefault();
  markDropTarget(null);
  const card = event.target.closest('.memo-card');
  if (card) dropOn(card.dataset.id);
}

// ---------------------------------------------------------------------------
// Handlers: document and window

function handleDocumentClick(event) {
  if (openMenuId === null) return;
  const target = event.target instanceof Element ? event.target : event.target?.parentElement;
  if (target?.closest('[data-action="toggle-menu"], [data-menu-root="true"]')) return;
  openMenuId = null;
  render();
}

function isTypingTarget(target) {
  return (
    target instanceof Element &&
    (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.isContentEditable)
  );
}

function handleKeyDown(event) {
  if (handleBoardKey(event)) return;
  const action = shortcutFor({
    key: event.key,
    ctrl: event.ctrlKey || event.metaKey,
    typing: isTypingTarget(event.target),
    hasSelection: selectedIds.size > 0,
    editorOpen,
  });
  if (action === null) return;
  event.preventDefault();
  if (action === 'create') openNewEditor();
  else if (action === 'font-up') changeFontSize(1);
  else if (action === 'font-down') changeFontSize(-1);
  else if (action === 'undo') undoLast();
  else if (action === 'delete-selected') deleteMemos([...selectedIds]);
}

// ---------------------------------------------------------------------------
// Handlers: the keyboard on the board and in the search field

// What a key does on the board (the focus on no field and no dialog open) or
// in the search field, or null when it is none of these keys. `place` is
// 'search', 'board', or anything else for keys that are not ours.
export function boardKeyFor({ key, shift, ctrl, alt, composing, place }) {
  // Escape must not reach the field while a syllable is composed: the field's
  // own Escape would empty it, syllable and all.
  if (composing && place === 'search' && key === 'Escape') return 'keep-composition';
  if (composing || ctrl || alt) return null;
  if (place === 'search') {
    if (key === 'ArrowDown') return 'mark-first';
    if (key === 'Enter') return 'copy-first';
    if (key === 'Escape') return 'clear-search';
    return null;
  }
  if (place !== 'board') return null;
  const moves = { ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down', Home: 'first', End: 'last' };
  if (moves[key] && !shift) return `move-${moves[key]}`;
  if (key === 'Enter' && !shift) return 'copy-marked';
  if (key === 'ContextMenu' || (key === 'F10' && shift)) return 'edit-marked';
  // A printable character, or a key an input method is taking (Hangul).
  if (key === 'Process' || [...key].length === 1) return 'start-search';
  return null;
}

// The index the mark goes to from `index` on a board of `count` cards in
// `columns` columns; -1 when there is nowhere to go.
export function markMove(move, index, count, columns) {
  if (count === 0) return -1;
  if (index < 0 || index >= count) return move === 'last' ? count - 1 : 0;
  switch (move) {
    case 'left': return Math.max(0, index - 1);
    case 'right': return Math.min(count - 1, index + 1);
    case 'up': return index - columns >= 0 ? index - columns : index;
    // Down from a row above a shorter last row lands on the last card.
    case 'down': return Math.floor(index / columns) < Math.floor((count - 1) / columns) ? Math.min(count - 1, index + columns) : index;
    case 'first': return 0;
    case 'last': return count - 1;
    default: return index;
  }
}

// Where a key press happened, for the keys of the board: the search field,
// the board (nothing focused, or a card), or elsewhere (another control).
function keyPlace(target) {
  if (target === parts?.search) return 'search';
  if (isTypingTarget(target)) return 'field';
  if (!(target instanceof Element) || target === document.body || target === document.documentElement) return 'board';
  return target.closest('.memo-grid') ? 'board' : 'other';
}

function handleBoardKey(event) {
  if (!parts || editorOpen) return false;
  const action = boardKeyFor({
    key: event.key,
    shift: event.shiftKey,
    ctrl: event.ctrlKey || event.metaKey,
    alt: event.altKey,
    composing: event.isComposing || searchComposing,
    place: keyPlace(event.target),
  });
  if (action === null) return false;
  const visible = board.visible;
  if (action === 'start-search') {
    // The key itself goes on to the field that now has the focus.
    const end = parts.search.value.length;
    parts.search.setSelectionRange(end, end);
    parts.search.focus({ preventScroll: true });
    return true;
  }
  event.preventDefault();
  if (action === 'keep-composition') return true;
  if (action === 'mark-first') {
    if (visible.length) markCard(0);
  } else if (action === 'copy-first') {
    if (visible.length) copyMemo(visible[0].id);
  } else if (action === 'clear-search') {
    if (searchText !== '' || parts.search.value !== '') {
      searchText = '';
      parts.search.value = '';
      render();
    }
  } else if (action.startsWith('move-')) {
    const from = markedId === null ? -1 : visible.findIndex((memo) => memo.id === markedId);
    const to = markMove(action.slice(5), from, visible.length, board.columns);
    if (to >= 0) markCard(to);
  } else if (markedId !== null && visible.some((memo) => memo.id === markedId)) {
    if (action === 'copy-marked') copyMemo(markedId);
    else if (action === 'edit-marked') {
      openMenuId = null;
      openEditorFor(markedId);
      render();
    }
  }
  return true;
}

// Marks the card at `index` of the cards shown, draws it when it is not, brings
// it into view and gives it the focus.
function markCard(index) {
  markedId = board.visible[index].id;
  const view = parts.board;
  const row = Math.floor(index / board.columns);
  const top = board.tops[row];
  const bottom = board.tops[row + 1] - GRID_GAP;
  if (top < view.scrollTop) view.scrollTop = top;
  else if (bottom > view.scrollTop + view.clientHeight) view.scrollTop = bottom - view.clientHeight;
  render();
  const card = board.cards.get(markedId);
  if (card) {
    card.scrollIntoView({ block: 'nearest' });
    card.focus({ preventScroll: true });
  }
}

// The board brought up to the front: the search field takes the focus with its
// text selected (the editor, when open, keeps it).
// A text from the host for the status bar. Before the first board it waits
// for the board's first render, which keeps it.
function handleHostStatus(event) {
  flashMessage = String(event.detail);
  if (parts) render();
}

function handleSummoned() {
  if (!parts || editorOpen) return;
  parts.search.focus({ preventScroll: true });
  parts.search.select();
}

function changeFontSize(step) {
  fontSize = clampFontSize(fontSize + step);
  storageSet(FONT_SIZE_KEY, String(fontSize));
  render();
}

// ---------------------------------------------------------------------------
// Start-up

async function restoreWindowSize(appWindow) {
  const text = storageGet(WINDOW_SIZE_KEY);
  if (text === null || !appWindow) return;
  const size = parseWindowSize(text);
  if (!size) {
    storageRemove(WINDOW_SIZE_KEY);
    return;
  }
  if (!isRestorableSize(size)) return;
  try {
    await appWindow.setInnerSize(size.width, size.height);
  } catch {
    storageRemove(WINDOW_SIZE_KEY);
  }
}

async function watchWindowSize(appWindow) {
  if (!appWindow) throw new Error('창을 찾을 수 없습니다.');
  await appWindow.onResized(({ width, height }) => {
    storageSet(WINDOW_SIZE_KEY, JSON.stringify({ width: Math.round(width), height: Math.round(height) }));
  });
}

async function startUp(appWindow) {
  // Before any wait: the host may have a status text as soon as the page has loaded.
  window.addEventListener('norvane:status', handleHostStatus);
  await restoreWindowSize(appWindow);
  try {
    await watchWindowSize(appWindow);
  } catch (error) {
    // Without resize events the window size is simply not remembered; the board
    // itself still works.
    console.error('창 크기 변경 구독 실패:', errorText(error));
  }
  document.addEventListener('click', handleDocumentClick);
  window.addEventListener('keydown', handleKeyDown);
  window.addEventListener('norvane:summoned', handleSummoned);
  await loadMemos();
}

if (globalThis.document) {
  let appWindow = null;
  try {
    appWindow = pageWindow();
  } catch (error) {
    console.error('창 연결 실패:', errorText(error));
  }
  appRoot = document.getElementById('app');
  if (!appRoot) throw new Error('앱 루트 요소를 찾을 수 없습니다.');
  fontSize = readFontSize(storageGet(FONT_SIZE_KEY));
  startUp(appWindow);
}
