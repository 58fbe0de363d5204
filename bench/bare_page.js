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

// How WebKit draws the windows under Xvfb, where there is no GPU, chosen with
// "--drawing NAME" and set in this process's environment so that every
// program the benchmark starts (itself or through WebKitWebDriver) inherits it:
//
//   gpu       (the default) WebKit composites, as on the user's desktop: the
//             web process paints, a compositor joins the layers with GL and
//             the window shows the result a frame or two later. The layers
//             are painted on the processor (WEBKIT_SKIA_ENABLE_CPU_RENDERING),
//             and the timed scenes run without the bars' frosted glass
//             (backdrop-filter, taken out in both programs by `pageSetUp`):
//             on Mesa's software GL each blurred frame costs some 50 ms of a
//             two-core machine and painting through it more, where a GPU
//             does both in well under a millisecond. The bare page's click
//             then reads some 50 ms on an idle machine.
//   webkit    WebKit's own default left as it is: composited, painted and
//             blurred on the software GL. The bare page's click reads some
//             80-100 ms and varies by hundreds.
//   straight  no compositing (WEBKIT_DISABLE_COMPOSITING_MODE): WebKit paints
//             what changed straight into the window, some 12 ms for the bare
//             page's click; no user's desktop draws so, but it shows the
//             page's own work with the least of the display's.
//
// Returns { line, pageSetUp }: a line for the benchmark's head, and a script
// to run in either page (through WebKitWebDriver) before anything is timed;
// it answers whether the bars no longer blur (see runPageSetUp). The rule goes
// in as a constructed style sheet: Norvane's page takes style only from its
// own files (Content-Security-Policy style-src 'self'), which refuses a
// <style> element put in by script, so that the window would keep its blur
// while the bare page lost it.
export function windowEnvironment(drawing) {
  delete process.env.WEBKIT_DISABLE_COMPOSITING_MODE;
  delete process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING;
  if (drawing === 'straight') {
    process.env.WEBKIT_DISABLE_COMPOSITING_MODE = '1';
    return { line: 'drawing: straight (WEBKIT_DISABLE_COMPOSITING_MODE=1)', pageSetUp: '' };
  }
  if (drawing === 'webkit') return { line: "drawing: WebKit's default (software GL)", pageSetUp: '' };
  if (drawing !== 'gpu') throw new Error(`--drawing ${drawing}: choose gpu, webkit or straight`);
  process.env.WEBKIT_SKIA_ENABLE_CPU_RENDERING = '1';
  return {
    line: 'drawing: composited, painted on the processor, bars without blur (--drawing gpu)',
    pageSetUp:
      'const sheet = new CSSStyleSheet();' +
      "sheet.replaceSync('* { backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }');" +
      'document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];' +
      "return [...document.querySelectorAll('.status-bar, .bottom-bar')].every((bar) => {" +
      '  const style = getComputedStyle(bar);' +
      "  return style.backdropFilter === 'none' && style.webkitBackdropFilter === 'none';" +
      '});',
  };
}

// Runs the drawing's set-up script in the session's page; throws when the
// page did not take it, rather than time one program with its blur and the
// other without.
export async function runPageSetUp(session, drawing, what) {
  if (!drawing.pageSetUp) return;
  if (!(await session.run(drawing.pageSetUp))) {
    throw new Error(`${what}: the bars still blur after the drawing's set-up; the page refused its style`);
  }
}
