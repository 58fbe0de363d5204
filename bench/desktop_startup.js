// The real window beside a bare WebKitGTK page, under Xvfb, with 1,000 and
// 10,000 memos: the first board, a click until the status bar changes, and a
// keystroke in the search field until the board changes.
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" node bench/desktop_startup.js \
//     [--runs 3] [--actions 5] [--memos 1000,10000] [--kinds window,bare]
//     [--screenshot build/norvane-window-1000.png]
//
// Needs a build made with NORVANE_AUTOMATION=ON (NORVANE_BIN, default
// build/norvane; a Release build gives the representative figures) and the
// bare reference program bench/bare_page.c (BARE_PAGE_BIN, default
// build/bare_page, built with the benchmarks). WebKitWebDriver starts either
// program the same way, once per run, and drives it through WebKit's automation.
//
// The bare page is one static HTML file of as many cards, written with the
// page's own card markup and style sheet, a status bar and a search field;
// its own few lines of script set the status text on a click and hide the
// cards that do not match on a keystroke. Nothing else: no bridge, no store.
// Its cards skip style and layout while out of view (content-visibility), the
// browser's own way to show a long static page quickly.
//
// Each run reads:
//   board   from the process start (/proc, 10 ms resolution) to the frame that
//           first shows the board with the memos: the page's mark
//           "norvane:first-board", set in the first animation frame after the
//           board is in the document (the bare page marks it the same way);
//           for a page without the mark, the moment a mutation observer placed
//           as soon as the driver reaches the page sees every card ("<=" when
//           the board was already there);
//   click   from sending a click on a card to the frame after the status bar
//           shows "메모 내용을 클립보드에 복사했습니다." (the text is blanked
//           before each click, so every click has to write it again);
//   key     from sending one key to the search field to the frame after the
//           board changed (the key is then taken back with Backspace);
//   reply   (the window only) the page's own call of copy_memo_to_clipboard
//           until its promise gives the parsed list: the command, the reply's
//           way into the page and its parsing, without render and paint;
//   cpu     processor time of the program and its WebKit processes at the board;
//   memory  resident (RSS) and proportional (PSS) set of those processes.
// It prints each run, then one table of medians with the window/bare ratios.
// Targets: click within 3 times the bare page's, key within 2 times, and the
// first board with 10,000 memos no later than the bare page's.

import { execFile } from 'node:child_process';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { manyMemos, storeText } from '../tests/shell/desktop/fixtures.js';
import { WindowSession, makeHome, removeHome, waitFor } from '../tests/shell/desktop/window_driver.js';

const root = path.resolve(import.meta.dirname, '..');
const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
};
const runs = Number(option('runs', 3));
const actions = Number(option('actions', 5));
const counts = String(option('memos', '1000,10000')).split(',').map(Number).filter((n) => n > 0);
const screenshot = option('screenshot', undefined);
const kinds = String(option('kinds', 'window,bare')).split(',');
const programs = {
  window: process.env.NORVANE_BIN ?? path.join(root, 'build', 'norvane'),
  bare: process.env.BARE_PAGE_BIN ?? path.join(root, 'build', 'bare_page'),
};
const COPIED = '메모 내용을 클립보드에 복사했습니다.';

const ticksPerSecond = 100; // USER_HZ on Linux
const bootTimeMs = Number((await readFile('/proc/stat', 'utf8')).match(/^btime (\d+)$/m)[1]) * 1000;

async function processInfo(pid) {
  const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return {
    pid,
    name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
    ppid: Number(fields[1]),
    startMs: bootTimeMs + (Number(fields[19]) * 1000) / ticksPerSecond,
    cpuMs: ((Number(fields[11]) + Number(fields[12])) * 1000) / ticksPerSecond,
  };
}

async function allProcesses() {
  const list = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      list.push(await processInfo(Number(entry)));
    } catch {
      // gone meanwhile
    }
  }
  return list;
}

function descendants(processes, top) {
  const found = [top];
  for (let i = 0; i < found.length; i++) {
    for (const p of processes) if (p.ppid === found[i].pid) found.push(p);
  }
  return found;
}

async function memoryKb(pid) {
  const rollup = await readFile(`/proc/${pid}/smaps_rollup`, 'utf8');
  const value = (key) => Number(rollup.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm'))?.[1] ?? 0);
  return { rss: value('Rss'), pss: value('Pss') };
}

const median = (values) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const mb = (kb) => (kb / 1024).toFixed(1);

// ---------------------------------------------------------------------------
// The bare page

const escape = (text) =>
  String(text).replaceAll('&', '&amp;').replaceAll('<', '&lt;').replaceAll('>', '&gt;').replaceAll('"', '&quot;');
const COLOURS = {
  amber: ['#f59e0b', '#fff7ed'], gold: ['#eab308', '#fefce8'], sky: ['#0ea5e9', '#eff6ff'],
  emerald: ['#10b981', '#ecfdf5'], violet: ['#8b5cf6', '#f5f3ff'], rose: ['#f43f5e', '#fff1f2'],
  orange: ['#f97316', '#fff7ed'], lime: ['#84cc16', '#f7fee7'], slate: ['#475569', '#f8fafc'],
  ink: ['#1e293b', '#f1f5f9'],
};

function barePage(memos) {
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
</main></div><script>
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
</script></body></html>`;
}

// ---------------------------------------------------------------------------
// One run

async function startProgram(kind, count) {
  const memos = manyMemos(count);
  const home = await makeHome(storeText(memos));
  let args = ['--automation'];
  if (kind === 'bare') {
    const file = path.join(home, 'bare.html');
    await writeFile(file, barePage(memos));
    args = ['--automation', file];
  }
  const session = await WindowSession.start(home, { binary: programs[kind], args });
  return { home, session };
}

// The first board: from the process start to the page's mark (or, lacking it,
// to the moment an observer sees every card).
async function firstBoard(session, count) {
  const marked = () =>
    session.run(`const m = performance.getEntriesByName('norvane:first-board')[0];
      return m ? [performance.timeOrigin, performance.timeOrigin + m.startTime, false] : null;`);
  const probe = await session.run(`
    if (performance.getEntriesByName('norvane:first-board').length) return 'mark';
    if ([...performance.getEntriesByType('mark')].length === 0 && document.readyState !== 'complete') return 'wait';
    const full = () => document.querySelectorAll('.memo-card').length === ${count};
    if (full()) return [performance.timeOrigin, Date.now(), true];
    window.__boardAt = 0;
    new MutationObserver(() => {
      if (!window.__boardAt && (full() || performance.getEntriesByName('norvane:first-board').length)) window.__boardAt = Date.now();
    }).observe(document.getElementById('app'), { childList: true, subtree: true });
    return null;`);
  if (Array.isArray(probe)) return probe;
  return waitFor(
    async () =>
      (await marked()) ??
      (await session.run('return window.__boardAt ? [performance.timeOrigin, window.__boardAt, false] : null;')),
    'the first board',
    120000,
  );
}

// In the page: note the start of the frame that follows the first mutation
// under the root after which `changed()` holds ("status": the status bar shows
// the copy text; "board": anything changed). The root is watched rather than
// the part itself, which a page may replace whole.
const WATCH = `
  window.__seen = 0;
  const [kind] = arguments;
  const changed = kind === 'status'
    ? () => (document.querySelector('.status-bar')?.textContent ?? '').includes(${JSON.stringify(COPIED)})
    : () => true;
  const observer = new MutationObserver(() => {
    if (window.__seen || !changed()) return;
    observer.disconnect();
    requestAnimationFrame(() => { window.__seen = Date.now(); });
  });
  observer.observe(document.getElementById('app'), { childList: true, subtree: true, attributes: true, characterData: true });
  return true;`;

async function timedChange(session, kind, act) {
  await session.run(WATCH, kind);
  const t0 = Date.now();
  await act();
  const seen = await waitFor(() => session.run('return window.__seen || null;'), `a change (${kind})`, 60000);
  return seen - t0;
}

async function clickTimes(session) {
  const times = [];
  for (let i = 0; i < actions; i++) {
    // The status text is blanked first, so the click has to write it anew.
    await session.run(`const f = document.querySelector('.status-bar .flash-message'); if (f) f.textContent = '';`);
    const [card] = await session.find(`.memo-grid > .memo-card:nth-child(${2 + i}) .memo-title`);
    times.push(await timedChange(session, 'status', () => session.click(card)));
    await sleep(100);
  }
  return times;
}

async function keyTimes(session) {
  const times = [];
  await session.run("document.getElementById('memo-search').focus();");
  for (let i = 0; i < actions; i++) {
    times.push(await timedChange(session, 'board', () => session.keys('7')));
    await timedChange(session, 'board', () => session.keys('\uE003'));
    await sleep(100);
  }
  return times;
}

async function replyTimes(session) {
  return session.runAsync(`const done = arguments[arguments.length - 1];
    (async () => {
      const id = document.querySelector('.memo-card').dataset.id;
      const times = [];
      for (let i = 0; i < ${actions}; i++) {
        const t0 = performance.now();
        const list = await window.norvaneHost.invoke('copy_memo_to_clipboard', { id });
        if (!Array.isArray(list)) throw new Error('no list');
        times.push(performance.now() - t0);
      }
      return times;
    })().then(done, (error) => done(String(error)));`);
}

async function oneRun(kind, count, run) {
  const { home, session } = await startProgram(kind, count);
  try {
    const [, board, upperBound] = await firstBoard(session, count);
    const processes = await allProcesses();
    const name = path.basename(programs[kind]).slice(0, 15);
    const program = processes.find((p) => p.ppid === session.driver.pid && p.name === name);
    if (!program) throw new Error(`${name} was not found below WebKitWebDriver`);
    const memory = { rss: 0, pss: 0, cpu: 0 };
    for (const p of descendants(processes, program)) {
      const m = await memoryKb(p.pid).catch(() => ({ rss: 0, pss: 0 }));
      memory.rss += m.rss;
      memory.pss += m.pss;
      memory.cpu += p.cpuMs;
    }
    if (run === 1 && screenshot && kind === 'window') {
      await sleep(1500);
      await promisify(execFile)('import', ['-window', 'root', screenshot]);
      console.log(`screenshot: ${screenshot}`);
    }
    const clicks = await clickTimes(session);
    const keys = await keyTimes(session);
    const replies = kind === 'window' ? await replyTimes(session) : [];
    const result = { board: board - program.startMs, upperBound, clicks, keys, replies, ...memory };
    console.log(
      `${kind.padEnd(6)} ${String(count).padStart(6)} run ${run}: board ${upperBound ? '<=' : ''}${result.board.toFixed(0)} ms, ` +
        `click ${clicks.map((t) => t.toFixed(0)).join('/')} ms, key ${keys.map((t) => t.toFixed(0)).join('/')} ms, ` +
        (replies.length ? `reply ${replies.map((t) => t.toFixed(0)).join('/')} ms, ` : '') +
        `cpu ${memory.cpu.toFixed(0)} ms, RSS ${mb(memory.rss)} MB, PSS ${mb(memory.pss)} MB`,
    );
    return result;
  } finally {
    await session.close();
    await removeHome(home);
  }
}

// ---------------------------------------------------------------------------

const table = [];
for (const count of counts) {
  const results = { window: [], bare: [] };
  for (let run = 1; run <= runs; run++) {
    for (const kind of kinds) results[kind].push(await oneRun(kind, count, run));
  }
  const summary = (list) => ({
    board: median(list.map((r) => r.board)),
    click: median(list.flatMap((r) => r.clicks)),
    key: median(list.flatMap((r) => r.keys)),
    reply: median(list.flatMap((r) => r.replies)),
    cpu: median(list.map((r) => r.cpu)),
    rss: median(list.map((r) => r.rss)),
  });
  table.push({ count, window: summary(results.window), bare: summary(results.bare) });
}

const cell = (v, width = 9) => (Number.isFinite(v) ? v.toFixed(0) : '-').padStart(width);
console.log(`\nmedians over ${runs} runs (${actions} clicks and keys each); load average ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')}`);
console.log(' memos  measure                      window ms    bare ms    ratio   target');
for (const { count, window: w, bare: b } of table) {
  const row = (name, a, z, target) =>
    console.log(`${String(count).padStart(6)}  ${name.padEnd(28)}${cell(a, 10)}${cell(z, 11)}${(a / z).toFixed(2).padStart(9)}   ${target}`);
  row('first board', w.board, b.board, count >= 10000 ? '<= 1' : '');
  row('click -> status bar', w.click, b.click, '<= 3');
  row('keystroke -> board', w.key, b.key, '<= 2');
  row('cpu at first board', w.cpu, b.cpu, '');
  console.log(`${String(count).padStart(6)}  reply round trip (no render)${cell(w.reply, 10)}`);
  console.log(`${String(count).padStart(6)}  RSS at first board           ${mb(w.rss).padStart(7)} MB ${mb(b.rss).padStart(7)} MB`);
}
