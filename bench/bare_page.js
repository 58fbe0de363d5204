// The bare reference page of the window benchmarks, shown by bench/bare_page.c:
// one static HTML file of as many cards, written with the page's own card
// markup and style sheet, a status bar and a search field. With `script`, a
// few lines set the status text on a click and hide the cards that do not
// match on a keystroke; without, it is the same page with nothing to run (the
// first board's reference). Its cards skip style and layout while out of view
// (content-visibility), the browser's own way to show a long static page
// quickly. (The cards' own display rule would win over the hidden attribute,
// so the page says that a hidden card is not shown.)
//
// Also the display both benchmarks show the windows on: see windowEnvironment.

import path from 'node:path';

const root = path.resolve(import.meta.dirname, '..');

export const COPIED = '메모 내용을 클립보드에 복사했습니다.';

const escape = (text) =>
  String(text).replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;');
const COLOURS = {
  amber: ['#f59e0b', '#fff7ed'], gold: ['#eab308', '#fefce8'], sky: ['#0ea5e9', '#eff6ff'],
  emerald: ['#10b981', '#ecfdf5'], violet: ['#8b5cf6', '#f5f3ff'], rose: ['#f43f5e', '#fff1f2'],
  orange: ['#f97316', '#fff7ed'], lime: ['#84cc16', '#f7fee7'], slate: ['#475569', '#f8fafc'],
  ink: ['#1e293b', '#f1f5f9'],
};

const SCRIPT = `<script>
requestAnimationFrame(() => performance.mark('norvane:first-board'));
const flash = document.querySelector('.flash-message');
const count = document.querySelector('.count');
const cards = [...document.querySelectorAll('.memo-card')];
const texts = cards.map((card) => card.textContent.toLowerCase());
document.querySelector('.memo-grid').addEventListener('click', (event) => {
  if (event.target.closest('.memo-card')) flash.textContent = ${JSON.stringify(COPIED)};
});
document.getElementById('memo-search').addEventListener('input', (event) => {
  const query = event.target.value.trim().toLowerCase();
  let shown = 0;
  cards.forEach((card, i) => { const hide = query !== '' && !texts[i].includes(query); card.hidden = hide; if (!hide) shown++; });
  count.textContent = '전체 메모 ' + shown + '개';
});
</script>`;

export function barePage(memos, { script }) {
  const ordered = [...memos.filter((m) => m.pinned), ...memos.filter((m) => !m.pinned)];
  const cards = ordered.map((m) => {
    const [accent, surface] = COLOURS[m.color] ?? COLOURS.amber;
    const lines = m.content.split('\n').map((l) => l.trim()).filter(Boolean).slice(0, 2);
    return `<article class="memo-card ${m.pinned ? 'is-pinned' : 'is-normal'}" data-id="${m.id}" title="${escape(m.title)}" style="--memo-accent: ${accent}; --memo-surface: ${surface};"><div class="memo-card__accent"></div><div class="memo-card__body"><div class="memo-card__top"><div class="memo-card__left-controls">${m.pinned ? '<span class="pin-badge">고정</span>' : ''}</div><div class="memo-card__right-controls"><button class="menu-button">...</button></div></div><h3 class="memo-title">${escape(m.title)}</h3><div class="memo-preview">${lines.map((l) => `<p class="memo-preview-line">${escape(l)}</p>`).join('')}</div><div class="memo-card__bottom"><span>1월 2일 오후 12:04</span><span></span></div></div></article>`;
  });
  const style = path.join(root, 'ui', 'assets', 'app.css');
  return `<!doctype html><html lang="ko"><head><meta charset="UTF-8"><title>bare</title>
<link rel="stylesheet" href="file://${style}">
<style>.memo-card { content-visibility: auto; contain-intrinsic-size: auto 160px; } .memo-card[hidden] { display: none; }</style></head><body><div id="app"><main class="shell">
<section class="status-bar"><strong class="flash-message"></strong><span class="count">전체 메모 ${memos.length}개</span></section>
<section class="memo-board"><section class="memo-grid">${cards.join('')}</section></section>
<footer class="bottom-bar"><div class="search-bar"><input id="memo-search" class="search-input" type="search"></div></footer>
</main></div>${script ? SCRIPT : ''}</body></html>`;
}

// How WebKit draws the windows, set in this process's environment so that
// every program the benchmark starts (itself or through WebKitWebDriver)
// inherits it. Under Xvfb there is no GPU: WebKit's composited drawing runs
// on Mesa's software rasterizer (llvmpipe), which spends some 0.5 s of
// processor time on each frame of these pages (their shadows and blurs), so a
// bare page's click read 0.3 s on an idle machine and several seconds on a busy
// one, the same for both programs and swamping the page's own work. Without
// compositing WebKit paints what changed on the processor and the window
// shows it, as a GPU would without the cost: the bare page's click then takes
// about 20 ms of processor time. `compositing` keeps the composited drawing
// (to look at that path itself). Returns a line for the benchmark's head.
export function windowEnvironment({ compositing }) {
  if (compositing) {
    delete process.env.WEBKIT_DISABLE_COMPOSITING_MODE;
    return 'drawing: WebKit composited (software GL under Xvfb)';
  }
  process.env.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
  return 'drawing: WebKit without compositing (WEBKIT_DISABLE_COMPOSITING_MODE=1; --compositing keeps it)';
}
