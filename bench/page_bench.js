// The page's own cost with many memos: a render of a reply, and one keystroke
// in the search field, in Debian's Chromium.
//
//   node bench/page_bench.js [counts...]     default: 1000 10000 50000
//
// The host object is an in-page stand-in that answers `load_memos` from memory
// and `copy_memo_to_clipboard` with a copy of the whole list made ahead of time
// (the clicked memo's date moved on), so only the page's work is measured. The
// render is a click on a card until the reply is on the board; the keystroke
// types "7", which about a fifth of the memos hold. For each case it prints the
// median over several runs of:
//   script        the page's own work: adopting the list, filtering, drawing
//                 the cards in view, restoring the focus;
//   style+layout  the browser's style and layout of the new board, forced at once;
//   work          the two together;
//   frame         from the action to the next painted frame (rAF, then a task
//                 after it), which adds the wait for the frame's turn.
// A reference line gives the machine's own speed: bare markup of as many cards.
// Target: a render and a keystroke within one frame (16 ms) of script, style
// and layout together, at 10,000 memos.
//
// A second table counts what the browser did for one action made as the user
// makes it (a mouse click on a card under the pointer, a key typed in the
// search field and taken back), from the action until the page is still again,
// read from Chromium's own counters (the protocol's Performance.getMetrics):
// style recalculations and layouts, their processor time, the page's script
// and the main thread's whole task time, with the cards the board made anew
// and the transitions started (a card made anew under the pointer starts its
// hover transition again). Processor times, not wall-clock, so a busy machine
// shows less in them. Last, the search itself: SearchIndex.filter over the
// whole list, for a plain query and for Hangul initials (cold: the first
// initials query of a list; warm: any query after it). Target: 2 ms at 10,000.

import { chromium } from 'playwright-core';
import { LAUNCH_OPTIONS, origin, routeUi } from '../tests/ui/serve.js';

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
if (counts.length === 0) counts.push(1000, 10000, 50000);

function installFakeHost(count) {
  const colours = ['amber', 'gold', 'sky', 'emerald', 'violet', 'rose', 'orange', 'lime', 'slate', 'ink'];
  const words = ['회의', '주소', '계좌', 'release', 'template', '인사말', 'wifi', 'invoice', '배송', 'notes'];
  const memos = [];
  for (let i = 0; i < count; i++) {
    const stamp = new Date(Date.UTC(2026, 0, 1) + i * 60000).toISOString();
    memos.push({
      id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
      title: `${words[i % words.length]} memo ${i}`,
      content: `First line of memo ${i} with some ${words[(i * 7) % words.length]} text\n`
        + `second line: https://example.invalid/${i}\nthird line that the card does not show`,
      color: colours[i % colours.length],
      completed: true,
      use_count: i % 17,
      pinned: i < 3,
      sort_order: i < 3 ? i : i - 3,
      created_at: stamp,
      updated_at: stamp,
    });
  }
  const pageWindow = { setInnerSize: () => Promise.resolve(), onResized: () => Promise.resolve(() => {}) };
  // Replies made ahead, as a host hands over a parsed list.
  const replies = [];
  let copies = 0;
  window.__prepareReplies = (n) => {
    for (let i = 0; i < n; i++) replies.push(structuredClone(memos));
  };
  window.norvaneHost = {
    invoke(command, args) {
      if (command === 'load_memos') return Promise.resolve(structuredClone(memos));
      if (command === 'copy_memo_to_clipboard' && replies.length) {
        const reply = replies.shift();
        const memo = reply.find((m) => m.id === args.id);
        memo.use_count += 1;
        memo.updated_at = new Date(Date.UTC(2027, 0, 1) + ++copies * 60000).toISOString();
        return Promise.resolve(reply);
      }
      return Promise.reject('not available in the benchmark');
    },
    currentWindow: () => pageWindow,
  };
}

// In the page: time one action to forced layout, and the same kind of action to the next frame.
function pageTimers() {
  const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  }));
  window.__bench = {
    nextFrame,
    // [script, style and layout] of one action, the layout forced at once.
    // An action may return a promise of its end.
    async work(action) {
      await nextFrame();
      const t0 = performance.now();
      await action();
      const t1 = performance.now();
      document.body.getBoundingClientRect();
      void document.querySelector('.memo-grid')?.offsetHeight;
      return [t1 - t0, performance.now() - t1];
    },
    async frame(action) {
      await nextFrame();
      const t0 = performance.now();
      await action();
      await nextFrame();
      return performance.now() - t0;
    },
    // Waits until the page is still: no frame of its own for `quiet` ms after the last.
    async still(quiet = 250) {
      await nextFrame();
      await new Promise((resolve) => setTimeout(resolve, quiet));
    },
    // Cards made anew and transitions started since the last call.
    taken() {
      const out = { ...window.__benchCounts };
      window.__benchCounts.cards = 0;
      window.__benchCounts.transitions = 0;
      return out;
    },
  };
  window.__benchCounts = { cards: 0, transitions: 0 };
  document.addEventListener('transitionrun', () => {
    window.__benchCounts.transitions += 1;
  }, true);
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver((records) => {
      for (const record of records) {
        for (const node of record.addedNodes) {
          if (node.nodeType === 1 && node.classList.contains('memo-card')) window.__benchCounts.cards += 1;
        }
      }
    }).observe(document.getElementById('app'), { childList: true, subtree: true });
  });
}

const METRICS = ['RecalcStyleCount', 'LayoutCount', 'RecalcStyleDuration', 'LayoutDuration', 'ScriptDuration',
  'TaskDuration'];

async function readMetrics(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const out = {};
  for (const { name, value } of metrics) if (METRICS.includes(name)) out[name] = value;
  return out;
}

// Chromium's counters for one action, from its start until the page is still:
// [styles, layouts, style ms, layout ms, script ms, task ms, cards made, transitions].
async function counted(page, cdp, action) {
  await page.evaluate(() => window.__bench.still());
  await page.evaluate(() => window.__bench.taken());
  const before = await readMetrics(cdp);
  await action();
  await page.evaluate(() => window.__bench.still());
  const after = await readMetrics(cdp);
  const { cards, transitions } = await page.evaluate(() => window.__bench.taken());
  const delta = (name) => after[name] - before[name];
  return [delta('RecalcStyleCount'), delta('LayoutCount'), 1000 * delta('RecalcStyleDuration'),
    1000 * delta('LayoutDuration'), 1000 * delta('ScriptDuration'), 1000 * delta('TaskDuration'), cards, transitions];
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function measure(browser, count) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 860 }, locale: 'ko-KR' });
  await routeUi(context);
  await context.addInitScript(installFakeHost, count);
  await context.addInitScript(pageTimers);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (err) => errors.push(err.message));
  await page.goto(`${origin}/index.html`);
  await page.locator('.memo-card').first().waitFor({ timeout: 120000 });
  const shown = await page.locator('.status-bar > span').last().textContent();
  if (shown !== `전체 메모 ${count}개`) throw new Error(`the board counts "${shown}", not ${count}`);

  const runs = count >= 10000 ? 7 : 21;
  // A render of a reply: a click on a card, until the card shows its new date.
  await page.evaluate((n) => window.__prepareReplies(2 * n), runs);
  const render = await page.evaluate(async (n) => {
    const click = () => new Promise((resolve) => {
      const card = document.querySelector('.memo-grid > .memo-card:nth-child(5)');
      const observer = new MutationObserver(() => {
        observer.disconnect();
        resolve();
      });
      observer.observe(document.querySelector('.memo-grid'), { childList: true, subtree: true });
      card.querySelector('.memo-title').click();
    });
    const work = [];
    const frame = [];
    for (let i = 0; i < n; i++) work.push(await window.__bench.work(click));
    for (let i = 0; i < n; i++) frame.push(await window.__bench.frame(click));
    return { work, frame };
  }, runs);

  // One keystroke: typing a digit that about a fifth of the memos hold, then removing it.
  await page.locator('#memo-search').focus();
  const keystroke = await page.evaluate(async (n) => {
    const type = (value) => () => {
      const field = document.querySelector('#memo-search');
      field.value = value;
      field.setSelectionRange(value.length, value.length);
      field.dispatchEvent(new InputEvent('input', { bubbles: true, inputType: 'insertText', data: value }));
    };
    const work = [];
    const frame = [];
    for (let i = 0; i < n; i++) {
      work.push(await window.__bench.work(type('7')));
      await window.__bench.work(type(''));
    }
    for (let i = 0; i < n; i++) {
      frame.push(await window.__bench.frame(type('7')));
      await window.__bench.work(type(''));
    }
    return { work, frame, focused: document.activeElement?.id };
  }, runs);
  if (keystroke.focused !== 'memo-search') throw new Error('the search field lost the focus');

  // The same keystroke from the keyboard, end to end, as a cross-check.
  const real = [];
  for (let i = 0; i < Math.min(runs, 9); i++) {
    const t0 = Date.now();
    await page.keyboard.press('7');
    await page.evaluate(() => window.__bench.nextFrame());
    real.push(Date.now() - t0);
    await page.keyboard.press('Backspace');
    await page.evaluate(() => window.__bench.nextFrame());
  }
  // As the user does it, counted: a click on a card under the pointer, a key
  // typed in the search field and taken back.
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const countedRuns = count >= 10000 ? 5 : 9;
  await page.evaluate((n) => window.__prepareReplies(n), countedRuns);
  await page.locator('#memo-search').blur();
  const target = await page.locator('.memo-grid > .memo-card:nth-child(5) .memo-title').boundingBox();
  const x = target.x + target.width / 2;
  const y = target.y + target.height / 2;
  await page.mouse.move(x, y);
  const clicks = [];
  for (let i = 0; i < countedRuns; i++) clicks.push(await counted(page, cdp, () => page.mouse.click(x, y)));
  // The pointer rests on the search field while typing: a card drawn under it
  // would start its hover transition, as it does when the pointer enters it.
  const field = await page.locator('#memo-search').boundingBox();
  await page.mouse.move(field.x + field.width / 2, field.y + field.height / 2);
  await page.locator('#memo-search').focus();
  const narrow = [];
  const widen = [];
  for (let i = 0; i < countedRuns; i++) {
    narrow.push(await counted(page, cdp, () => page.keyboard.press('7')));
    widen.push(await counted(page, cdp, () => page.keyboard.press('Backspace')));
  }

  // The search itself, on the list the page holds.
  const searchTimes = await page.evaluate(async () => {
    const { SearchIndex } = await import(`${location.origin}/assets/search.js`);
    const memos = await window.norvaneHost.invoke('load_memos');
    const time = (index, text) => {
      const t0 = performance.now();
      index.filter(memos, text);
      return performance.now() - t0;
    };
    const index = new SearchIndex();
    const cold = time(index, 'ㅁ');
    const runs = (text) => {
      const out = [];
      for (let i = 0; i < 31; i++) out.push(time(index, text));
      out.sort((a, b) => a - b);
      return out[out.length >> 1];
    };
    return { plain: runs('7'), word: runs('memo 12'), initials: runs('ㅎㅇ'), cold };
  });
  await context.close();
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
  const medians = (rows) => rows[0].map((_, k) => median(rows.map((row) => row[k])));
  const counts = { click: medians(clicks), narrow: medians(narrow), widen: medians(widen) };
  const parts = (pairs) => [median(pairs.map((p) => p[0])), median(pairs.map((p) => p[1])),
    median(pairs.map((p) => p[0] + p[1]))];
  return {
    count,
    runs,
    render: [...parts(render.work), median(render.frame)],
    key: [...parts(keystroke.work), median(keystroke.frame)],
    keyReal: median(real),
    counts,
    search: searchTimes,
  };
}

// What the browser itself does for a key typed in a bare text field and taken
// back (its editing lays the field out before the page hears of the key), counted as above.
async function bareField(browser) {
  const page = await browser.newPage();
  await page.setContent('<input id="field" type="search">');
  await page.evaluate(pageTimers);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  await page.locator('#field').focus();
  const typed = [];
  const undone = [];
  for (let i = 0; i < 9; i++) {
    typed.push(await counted(page, cdp, () => page.keyboard.press('7')));
    undone.push(await counted(page, cdp, () => page.keyboard.press('Backspace')));
  }
  await page.close();
  const medians = (rows) => rows[0].map((_, k) => median(rows.map((row) => row[k])));
  return { typed: medians(typed), undone: medians(undone) };
}

// How fast this machine lays out plain markup: the same number of bare cards
// (a heading and two lines each), no style sheet, no handlers.
async function reference(browser, count) {
  const page = await browser.newPage();
  await page.setContent('<div id="root"></div>');
  const times = await page.evaluate((n) => {
    const html = Array.from({ length: n }, (_, i) =>
      `<article><h3>memo ${i}</h3><p>first line ${i}</p><p>second line</p></article>`).join('');
    const out = [];
    for (let run = 0; run < 9; run++) {
      const t0 = performance.now();
      document.getElementById('root').innerHTML = html;
      void document.body.offsetHeight;
      out.push(performance.now() - t0);
    }
    return out;
  }, count);
  await page.close();
  return median(times);
}

const browser = await chromium.launch(LAUNCH_OPTIONS);
const rows = [];
let bare;
try {
  for (const count of counts) rows.push({ ...await measure(browser, count), reference: await reference(browser, count) });
  bare = await bareField(browser);
} finally {
  await browser.close();
}

const target = () => 16;
const ms = (value) => value.toFixed(1).padStart(9);
console.log('                       script  style+layout      work     frame   target');
for (const r of rows) {
  const line = (name, [script, layout, work, frame]) => console.log(
    `${String(r.count).padStart(6)} ${name.padEnd(10)}${ms(script)}${ms(layout)}     ${ms(work)}${ms(frame)}   ${target(r.count)} ms`);
  line('render', r.render);
  line('keystroke', r.key);
  console.log(`${String(r.count).padStart(6)} keystroke through the browser protocol, round trip included: ${r.keyReal.toFixed(1)} ms`);
  console.log(`${String(r.count).padStart(6)} reference: bare markup of as many cards, parse and layout: ${r.reference.toFixed(1)} ms`);
}
console.log('Medians in ms over the runs. "work" = script + style and layout forced at once;'
  + ' "frame" = from the action to the next painted frame.');
console.log('');
console.log('One action until the page is still, Chromium\'s counters (processor time, ms):');
console.log('                        styles layouts  style ms layout ms script ms   task ms   cards transitions');
const n = (value, width = 8) => String(Math.round(value)).padStart(width);
for (const r of rows) {
  for (const [name, c] of [['click', r.counts.click], ['key typed', r.counts.narrow], ['key undone', r.counts.widen]]) {
    console.log(`${String(r.count).padStart(6)} ${name.padEnd(12)}${n(c[0], 8)}${n(c[1], 8)}${ms(c[2])} ${ms(c[3])} ${ms(c[4])} ${ms(c[5])}${n(c[6], 8)}${n(c[7], 12)}`);
  }
}
for (const [name, c] of [['bare typed', bare.typed], ['bare undone', bare.undone]]) {
  console.log(`     - ${name.padEnd(12)}${n(c[0], 8)}${n(c[1], 8)}${ms(c[2])} ${ms(c[3])} ${ms(c[4])} ${ms(c[5])}`);
}
console.log('Medians over the runs. "click": a mouse click on a card under the pointer (a copy);'
  + ' "key typed": "7" typed in the search field; "key undone": Backspace; "bare": the same keys in'
  + ' a page of one text field, what the browser does before the page hears of the key.');
console.log('');
console.log('The search itself (SearchIndex.filter over the whole list), script ms:');
console.log('                  "7"  "memo 12"     "ㅎㅇ"   first initials query');
for (const r of rows) {
  const s = r.search;
  console.log(`${String(r.count).padStart(6)}   ${ms(s.plain)}  ${ms(s.word)}  ${ms(s.initials)}  ${ms(s.cold)}    target 2 ms at 10,000`);
}
