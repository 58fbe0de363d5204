// The markup of the page's parts, as text. Every value that is not one of the
// page's own fixed texts passes through escapeHtml, in attributes too. No
// markup carries a style attribute: the page's policy refuses inline styles,
// so colours are set through the element's style object once the markup is
// in place (see dom.js).

import { PALETTE } from './palette.js';
import { formatDate, previewLines } from './text.js';

// Escapes a text for markup, attribute values included, with entities that
// all end in ";"; the ampersand goes first.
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

export const HINT_LINE_1 = '즐겨찾기를 상단에 고정하고, 일반 메모는 드래그나 선택 이동으로 정렬합니다.';
export const HINT_LINE_2 = '좌클릭은 내용 복사, 우클릭은 수정입니다. [Ctrl + N : 새 메모] [Ctrl + +, - : 글자 크기]';

// The page's frame: header, status bar, conflict bar, board and bottom bar. Their contents
// are filled in by the views.
export function shellMarkup() {
  return `<main class="shell"><header class="hero"><div><p>${HINT_LINE_1}<br>${HINT_LINE_2}</p></div><button class="add-button" data-action="create">+ 새 메모</button></header><section class="status-bar" role="status" aria-live="polite"><span></span></section><section class="conflict-bar" role="alert" hidden><p class="conflict-bar__text"></p><div class="conflict-bar__actions"><button class="primary-button compact" data-action="merge-copy">합치기</button><button class="ghost-button compact" data-action="defer-copies">나중에</button></div></section><section class="memo-board"><section class="memo-grid" role="list" aria-label="메모 목록"></section></section><footer class="bottom-bar"><div class="search-bar"><input id="memo-search" class="search-input" type="search" placeholder="제목 또는 내용 검색"><span class="bottom-hint"></span></div><div class="bottom-controls"></div></footer></main>`;
}

// The bottom bar's controls: the font size and the selection mode's buttons.
export function controlsMarkup({ fontSize, selectionMode, selectedCount }) {
  const controls = selectionMode
    ? `<div class="selection-bar"><button class="ghost-button compact" data-action="toggle-selection-mode">선택 모드 종료</button><span>${selectedCount}개 선택</span><button class="ghost-button compact" data-action="move-selected-up">위로</button><button class="ghost-button compact" data-action="move-selected-down">아래로</button><button class="ghost-button compact" data-action="clear-selection">해제</button><button class="primary-button compact danger" data-action="delete-selected">삭제</button></div>`
    : '<button class="ghost-button compact" data-action="toggle-selection-mode">선택 모드</button>';
  return `<span class="font-size-indicator">글자 ${fontSize}px</span>${controls}`;
}

// One swatch per palette entry, `active` marked; a card menu's swatches carry
// their memo's id. Their fill is painted once they are in place.
export function swatchesMarkup(action, active, id = null) {
  const idAttribute = id === null ? '' : ` data-id="${escapeHtml(id)}"`;
  return PALETTE.map(
    (entry) => `<button class="color-swatch${active === entry.id ? ' is-active' : ''}" data-action="${action}"${idAttribute} data-color="${escapeHtml(entry.id)}" title="${escapeHtml(entry.label)}"></button>`,
  ).join('');
}

// A card's accessible name: its title and its first preview line.
function cardName(memo, lines) {
  return `${memo.title || '제목 없음'}${lines.length ? ` ${lines[0]}` : ''}`;
}

// A memo's card, with its menu when `menuOpen`. The board's marks on it
// (selected, drop target, keyboard mark, its place in the list) are set by
// the board view, for new cards and drawn ones alike.
export function cardMarkup(memo, { menuOpen }) {
  const id = escapeHtml(memo.id);
  // The card holding the open menu stands above its neighbours, so the menu
  // reaching over the next row is not covered by those cards.
  const classes = `memo-card ${memo.pinned ? 'is-pinned' : 'is-normal'}${menuOpen ? ' is-menu-open' : ''}`;
  const lines = previewLines(memo.content);
  const preview = lines.length
    ? lines.map((line) => `<p class="memo-preview-line">${escapeHtml(line)}</p>`).join('')
    : '<p class="memo-preview-line is-empty">내용 없음</p>';
  return `<article class="${classes}" data-id="${id}" role="listitem" tabindex="-1" aria-label="${escapeHtml(cardName(memo, lines))}" draggable="${memo.pinned ? 'false' : 'true'}" title="${escapeHtml(memo.title)}"><div class="memo-card__accent"></div><div class="memo-card__body"><div class="memo-card__top"><div class="memo-card__left-controls">${memo.pinned ? '<span class="pin-badge">고정</span>' : ''}</div><div class="memo-card__right-controls"><button class="menu-button" data-action="toggle-menu" data-id="${id}">...</button>${menuOpen ? menuMarkup(memo) : ''}</div></div><h3 class="memo-title">${memo.title ? escapeHtml(memo.title) : '제목 없음'}</h3><div class="memo-preview">${preview}</div><div class="memo-card__bottom"><span>${escapeHtml(formatDate(memo.updated_at))}</span><span></span></div></div></article>`;
}

// A card's open menu: pin, colours, delete.
export function menuMarkup(memo) {
  const id = escapeHtml(memo.id);
  return `<div class="memo-menu" data-menu-root="true"><button class="menu-item" data-action="toggle-pin" data-id="${id}">${memo.pinned ? '상단 고정 해제' : '상단 고정'}</button><div class="menu-color-grid">${swatchesMarkup('pick-color', memo.color, memo.id)}</div><button class="menu-item danger" data-action="delete-one" data-id="${id}">삭제</button></div>`;
}

// The editor's heading and hint, for a new memo (`editingMemo` undefined) or
// the memo being edited.
export function editorHeading(editingMemo) {
  return editingMemo ? '메모 수정' : '새 메모 작성';
}
export function editorHint(editingMemo) {
  const copies = editingMemo ? ` 복사 ${Number(editingMemo.use_count) || 0}회` : '';
  return `좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다.${copies}`;
}

// The editor dialog, empty: its heading, hint, fields and colour are filled
// in from the draft by the editor view.
export function editorMarkup() {
  return `<div class="modal-backdrop" data-action="close-editor"><section class="editor-modal"><div class="editor-header"><div><p class="eyebrow">메모 편집</p><h2></h2></div><button class="ghost-button" data-action="close-editor">닫기</button></div><div class="editor-fields"><label class="editor-label" for="memo-title">제목</label><input id="memo-title" class="editor-input" placeholder="메모 제목을 입력하세요."><label class="editor-label">메모 색상</label><div class="editor-color-grid">${swatchesMarkup('pick-draft-color', null)}</div><label class="editor-label" for="memo-editor">내용</label><textarea id="memo-editor" class="editor-textarea" placeholder="복사될 실제 내용을 입력하세요."></textarea></div><div class="editor-actions"><p class="editor-hint"></p><button class="primary-button" data-action="save-editor">저장</button></div></section></div>`;
}
