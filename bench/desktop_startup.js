// What the real window costs beside a bare WebKitGTK page, under Xvfb, with
// 1,000 and 10,000 memos, once the board is shown: the reply's round trip, the
// processor time and the memory. (How long things take as the user feels them
// is bench/window_latency.js, which times through the screen's pixels.)
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" node bench/desktop_startup.js \
//     [--runs 3] [--actions 5] [--memos 1000,10000] [--kinds window,bare]
//     [--screenshot build/norvane-window-1000.png] [--drawing gpu|webkit|straight]
//
// Needs a build made with NORVANE_AUTOMATION=ON (NORVANE_BIN, default
// build/norvane; a Release build gives the representative figures) and the
// bare reference program bench/bare_page.c (BARE_PAGE_BIN, default
// build/bare_page, built with the benchmarks), showing the page of
// bench/bare_page.js. WebKitWebDriver starts either program the same way,
// once per run, and waits for the board (the page's mark "norvane:first-board").
// WebKit draws as chosen with --drawing (see bench/window_latency.js).
//
// Each run reads, at the board:
//   reply   (the window only) the page's own call of copy_memo_to_clipboard
//           until its promise gives the parsed list: the command, the reply's
//           way into the page and its parsing, without render and paint;
//   cpu     processor time of the program and its WebKit processes so far;
//   memory  resident (RSS) and proportional (PSS) set of those processes.
// It prints each run, then one table of medians.

import { execFile } from 'node:child_process';
import { readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { promisify } from 'node:util';

import { barePage, windowEnvironment } from './bare_page.js';
import { option } from './xinput_probe.js';
import { manyMemos, storeText } from '../tests/shell/desktop/fixtures.js';
import { WindowSession, makeHome, removeHome, waitFor } from '../tests/shell/desktop/window_driver.js';

const root = path.resolve(import.meta.dirname, '..');
const runs = Number(option('runs', 3));
const actions = Number(option('actions', 5));
const counts = String(option('memos', '1000,10000')).split(',').map(Number).filter((n) => n > 0);
const screenshot = option('screenshot', undefined);
const kinds = String(option('kinds', 'window,bare')).split(',');
const programs = {
  window: process.env.NORVANE_BIN ?? path.join(root, 'build', 'norvane'),
  bare: process.env.BARE_PAGE_BIN ?? path.join(root, 'build', 'bare_page'),
};
const drawing = windowEnvironment(option('drawing', 'gpu'));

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
// One run

async function startProgram(kind, count) {
  const memos = manyMemos(count);
  const home = await makeHome(storeText(memos));
  let args = ['--automation'];
  if (kind === 'bare') {
    const file = path.join(home, 'bare.html');
    await writeFile(file, barePage(memos, { script: true }));
    args = ['--automation', file];
  }
  const session = await WindowSession.start(home, { binary: programs[kind], args });
  return { home, session };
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
    await waitFor(
      () => session.run("return performance.getEntriesByName('norvane:first-board').length > 0;"),
      'the first board',
      600000,
    );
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
    const replies = kind === 'window' ? await replyTimes(session) : [];
    const result = { replies, ...memory };
    console.log(
      `${kind.padEnd(6)} ${String(count).padStart(6)} run ${run}: ` +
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
    reply: median(list.flatMap((r) => r.replies)),
    cpu: median(list.map((r) => r.cpu)),
    rss: median(list.map((r) => r.rss)),
  });
  table.push({ count, window: summary(results.window), bare: summary(results.bare) });
}

const cell = (v, width = 9) => (Number.isFinite(v) ? v.toFixed(0) : '-').padStart(width);
console.log(`\nmedians over ${runs} runs (${actions} replies each); ${drawing.line}; load average ${(await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ')}`);
console.log(' memos  measure                      window ms    bare ms    ratio');
for (const { count, window: w, bare: b } of table) {
  const row = (name, a, z) =>
    console.log(`${String(count).padStart(6)}  ${name.padEnd(28)}${cell(a, 10)}${cell(z, 11)}${(a / z).toFixed(2).padStart(9)}`);
  row('cpu at first board', w.cpu, b.cpu);
  console.log(`${String(count).padStart(6)}  reply round trip (no render)${cell(w.reply, 10)}`);
  console.log(`${String(count).padStart(6)}  RSS at first board           ${mb(w.rss).padStart(7)} MB ${mb(b.rss).padStart(7)} MB`);
}
