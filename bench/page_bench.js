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
  };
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
  await context.close();
  if (errors.length) throw new Error(`page errors: ${errors.join('; ')}`);
  const parts = (pairs) => [median(pairs.map((p) => p[0])), median(pairs.map((p) => p[1])),
    median(pairs.map((p) => p[0] + p[1]))];
  return {
    count,
    runs,
    render: [...parts(render.work), median(render.frame)],
    key: [...parts(keystroke.work), median(keystroke.frame)],
    keyReal: median(real),
  };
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
try {
  for (const count of counts) rows.push({ ...await measure(browser, count), reference: await reference(browser, count) });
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
