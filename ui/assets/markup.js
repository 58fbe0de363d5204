// The markup of the page's parts, as text. Every value that is not one of the
// page's own fixed texts passes through escapeHtml, in attributes too. No
// markup carries a style attribute: the page's policy refuses inline styles,
// so colours are set through the element's style object once the markup is
// in place (see dom.js).

import { PALETTE } from './palette.js';
import { ALTGR_NOTE } from './shortcut.js';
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
  return `<main class="shell"><header class="hero"><div><p>${HINT_LINE_1}<br>${HINT_LINE_2}</p></div><button class="add-button" data-action="create">+ 새 메모</button></header><section class="status-bar" role="status" aria-live="polite"><span></span></section><section class="conflict-bar" role="alert" hidden><p class="conflict-bar__text"></p><div class="conflict-bar__actions"><button class="primary-button compact" data-action="merge-copy">합치기</button><button class="ghost-button compact" data-action="defer-copies">나중에</button></div></section><section class="memo-board"><section class="memo-grid" role="list" aria-label="메모 목록"></section></section><footer class="bottom-bar"><div class="search-bar"><input id="memo-search" class="search-input" type="search" placeholder="제목 또는 내용 검색" aria-label="메모 검색"><span class="bottom-hint"></span></div><div class="bottom-controls"></div></footer></main>`;
}

// The bottom bar's controls: the font size and the selection mode's buttons.
export function controlsMarkup({ fontSize, selectionMode, selectedCount }) {
  const controls = selectionMode
    ? `<div class="selection-bar"><button class="ghost-button compact" data-action="toggle-selection-mode">선택 모드 종료</button><span>${selectedCount}개 선택</span><button class="ghost-button compact" data-action="move-selected-up">위로</button><button class="ghost-button compact" data-action="move-selected-down">아래로</button><button class="ghost-button compact" data-action="clear-selection">해제</button><button class="primary-button compact danger" data-action="delete-selected">삭제</button></div>`
    : '<button class="ghost-button compact" data-action="toggle-selection-mode">선택 모드</button>';
  return `<span class="font-size-indicator">글자 ${fontSize}px</span>${controls}<button class="ghost-button compact" data-action="open-settings" aria-haspopup="dialog">설정</button>`;
}

// One swatch per palette entry, `active` marked (and pressed, for a screen
// reader); a card menu's swatches carry their memo's id. Each is named for its
// colour and for what it colours (`owner`: the memo's short name, or the
// editor's draft). Their fill is painted once they are in place.
export function swatchesMarkup(action, active, id = null, owner = '새 메모') {
  const idAttribute = id === null ? '' : ` data-id="${escapeHtml(id)}"`;
  return PALETTE.map((entry) => {
    const on = active === entry.id;
    return `<button class="color-swatch${on ? ' is-active' : ''}" data-action="${action}"${idAttribute} data-color="${escapeHtml(entry.id)}" title="${escapeHtml(entry.label)}" aria-label="${escapeHtml(`${owner} 색상: ${entry.label}`)}" aria-pressed="${on}"></button>`;
  }).join('');
}

// A card's accessible name: its title and its first preview line.
function cardName(memo, lines) {
  return `${memo.title || '제목 없음'}${lines.length ? ` ${lines[0]}` : ''}`;
}

const SHORT_NAME_LENGTH = 30;

// A memo's short name, for the controls of its card: its title, or else the
// start of its content.
export function memoShortName(memo, lines = previewLines(memo.content)) {
  if (memo.title) return memo.title;
  if (!lines.length) return '제목 없음';
  const chars = [...lines[0]];
  return chars.length > SHORT_NAME_LENGTH ? `${chars.slice(0, SHORT_NAME_LENGTH).join('')}…` : lines[0];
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
  return `<article class="${classes}" data-id="${id}" role="listitem" tabindex="-1" aria-label="${escapeHtml(cardName(memo, lines))}" draggable="${memo.pinned ? 'false' : 'true'}" title="${escapeHtml(memo.title)}"><div class="memo-card__accent"></div><div class="memo-card__body"><div class="memo-card__top"><div class="memo-card__left-controls">${memo.pinned ? '<span class="pin-badge">고정</span>' : ''}</div><div class="memo-card__right-controls"><button class="menu-button" data-action="toggle-menu" data-id="${id}" aria-label="${escapeHtml(`${memoShortName(memo, lines)} 메뉴`)}" aria-expanded="${menuOpen}">...</button>${menuOpen ? menuMarkup(memo) : ''}</div></div><h3 class="memo-title">${memo.title ? escapeHtml(memo.title) : '제목 없음'}</h3><div class="memo-preview">${preview}</div><div class="memo-card__bottom"><span>${escapeHtml(formatDate(memo.updated_at))}</span><span></span></div></div></article>`;
}

// A card's open menu: pin, colours, delete.
// Its controls are named for what they do and for their memo.
export function menuMarkup(memo) {
  const id = escapeHtml(memo.id);
  const name = memoShortName(memo);
  const pin = memo.pinned ? '상단 고정 해제' : '상단 고정';
  const label = (text) => escapeHtml(`${name} ${text}`);
  return `<div class="memo-menu" data-menu-root="true" role="group" aria-label="${label('메뉴')}"><button class="menu-item" data-action="toggle-pin" data-id="${id}" aria-label="${label(pin)}">${pin}</button><div class="menu-color-grid">${swatchesMarkup('pick-color', memo.color, memo.id, name)}</div><button class="menu-item danger" data-action="delete-one" data-id="${id}" aria-label="${label('삭제')}">삭제</button></div>`;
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
  return `<div class="modal-backdrop" data-action="close-editor"><section class="editor-modal" role="dialog" aria-modal="true" aria-labelledby="editor-heading"><div class="editor-header"><div><p class="eyebrow">메모 편집</p><h2 id="editor-heading"></h2></div><button class="ghost-button" data-action="close-editor" aria-label="편집 닫기">닫기</button></div><div class="editor-fields"><label class="editor-label" for="memo-title">제목</label><input id="memo-title" class="editor-input" placeholder="메모 제목을 입력하세요."><span class="editor-label" id="editor-color-label">메모 색상</span><div class="editor-color-grid" role="group" aria-labelledby="editor-color-label">${swatchesMarkup('pick-draft-color', null)}</div><label class="editor-label" for="memo-editor">내용</label><textarea id="memo-editor" class="editor-textarea" placeholder="복사될 실제 내용을 입력하세요."></textarea></div><div class="editor-actions"><p class="editor-hint"></p><button class="primary-button" data-action="save-editor">저장</button></div></section></div>`;
}

// The settings panel, empty: the shortcut, the switches and the messages are
// filled in from the state by the settings view.
export const SETTING_SWITCHES = [
  { key: 'closeToTray', label: '창을 닫아도 트레이에서 계속 실행', help: '끄면 창을 닫을 때 Norvane이 끝납니다.' },
  { key: 'startAtLogin', label: '로그인할 때 시작', help: '로그인하면 창 없이 트레이에서 기다립니다.' },
  {
    key: 'pasteAfterCopy',
    label: '복사 후 붙여넣기',
    help: '단축키로 불러온 뒤 메모를 복사하면 Norvane을 숨기고, 불러오기 전에 쓰던 창에 붙여넣습니다.',
  },
];

export function settingsMarkup() {
  const switches = SETTING_SWITCHES.map(({ key, label, help }) => `<div class="settings-switch"><input type="checkbox" id="setting-${key}" data-setting="${key}" aria-describedby="setting-${key}-help"><label for="setting-${key}">${label}</label><p class="settings-help" id="setting-${key}-help">${help}</p></div>`).join('');
  return `<div class="modal-backdrop" data-action="close-settings"><section class="settings-modal" role="dialog" aria-modal="true" aria-labelledby="settings-heading"><div class="editor-header"><div><p class="eyebrow">Norvane</p><h2 id="settings-heading">설정</h2></div><button class="ghost-button" data-action="close-settings" aria-label="설정 닫기">닫기</button></div><div class="settings-fields"><div class="settings-shortcut"><span class="settings-label" id="settings-shortcut-label">불러오기 단축키</span><kbd class="shortcut-keys" id="settings-shortcut"></kbd><button class="ghost-button compact" data-action="record-shortcut" aria-describedby="settings-shortcut-label settings-shortcut settings-shortcut-hint" aria-pressed="false"></button><p class="settings-help">다른 프로그램을 쓰는 중에도 이 조합을 누르면 Norvane이 앞으로 나옵니다.</p><p class="settings-hint" id="settings-shortcut-hint" hidden></p><p class="settings-note" id="settings-altgr-note" hidden>${ALTGR_NOTE}</p></div>${switches}</div><p class="settings-message" role="status" aria-live="polite"></p></section></div>`;
}
