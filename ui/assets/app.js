// The memo board's entry: wires the views to the actions and starts the page.
//
// The page's modules, with imports running one way:
//   text, search, layout, keys, shortcut, order, preferences, palette, markup  pure, no DOM
//   bridge                                   the host object and local storage
//   state                                    the one view-state object
//   dom, board_view, status_view, conflict_bar_view, bottom_bar_view,
//   editor_view, settings_view, page_view   the views
//   actions, keyboard                        what the user's actions do
//   app                                      this entry

import { pageWindow, storageGet, storageRemove, storageSet } from './bridge.js';
import { FONT_SIZE_KEY, WINDOW_SIZE_KEY, isRestorableSize, parseWindowSize, readFontSize, windowSizeText } from './preferences.js';
import { state } from './state.js';
import { errorText } from './text.js';
import { mountPage } from './page_view.js';
import { closeMenuOnClick, intents, loadMemos, openSettings, showHostStatus, storeChanged } from './actions.js';
import { handleKeyDown, handleSummoned } from './keyboard.js';
import { eventElement } from './dom.js';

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
  await appWindow.onResized((size) => storageSet(WINDOW_SIZE_KEY, windowSizeText(size)));
}

let boardShown;
const boardReady = new Promise((resolve) => {
  boardShown = resolve;
});

async function startUp(appWindow) {
  // Before any wait: the host may hand over a status text as soon as the page has loaded.
  window.addEventListener('norvane:status', (event) => showHostStatus(event.detail));
  // The tray menu's "설정", which may come while the page is still starting:
  // the panel opens over the board once the board is shown.
  window.addEventListener('norvane:open-settings', () => boardReady.then(openSettings));
  await restoreWindowSize(appWindow);
  try {
    await watchWindowSize(appWindow);
  } catch (error) {
    // Without resize events the window size is simply not remembered; the board
    // itself still works.
    console.error('창 크기 변경 구독 실패:', errorText(error));
  }
  document.addEventListener('click', (event) => closeMenuOnClick(eventElement(event)));
  window.addEventListener('keydown', handleKeyDown);
  window.addEventListener('norvane:summoned', handleSummoned);
  // Another program changed the store file or left a copy beside it.
  window.addEventListener('norvane:store-changed', (event) => storeChanged(event.detail));
  await loadMemos();
  boardShown();
}

let appWindow = null;
try {
  appWindow = pageWindow();
} catch (error) {
  console.error('창 연결 실패:', errorText(error));
}
const root = document.getElementById('app');
if (!root) throw new Error('앱 루트 요소를 찾을 수 없습니다.');
state.fontSize = readFontSize(storageGet(FONT_SIZE_KEY));
mountPage(root, intents);
startUp(appWindow);
