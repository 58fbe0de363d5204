// Start-up of the real window with 1,000 memos: the time from the start of the
// program's process to the first painted board, and the memory of the program
// and its WebKit processes at that point. Run it under Xvfb:
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" node bench/desktop_startup.js \
//     [--runs 7] [--memos 1000] [--screenshot build/norvane-window-1000.png]
//
// Needs a build made with NORVANE_AUTOMATION=ON (NORVANE_BIN, default build/norvane;
// a Release build gives the representative figures): WebKitWebDriver starts
// each run. For each run it reads:
//   start   the process start time from /proc (10 ms resolution);
//   page    the page's time origin (navigation start of index.html);
//   board   when the page's root first holds every card, seen by a mutation
//           observer placed as soon as the driver can reach the page (when the
//           board is already there by then, that moment is an upper bound, "<=");
//   cpu     the processor time the program and its WebKit processes had used
//           when the board was up (wall time suffers on a loaded machine, this less);
// and, at that point, the resident set (RSS) and proportional set (PSS) of the
// program and every process below it. Prints each run and the medians.
// Target: start to board under 500 ms.

import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import { promisify } from 'node:util';

import { manyMemos, storeText } from '../tests/shell/desktop/fixtures.js';
import { WindowSession, makeHome, removeHome, waitFor } from '../tests/shell/desktop/window_driver.js';

const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
};
const runs = Number(option('runs', 7));
const memoCount = Number(option('memos', 1000));
const screenshot = option('screenshot', undefined);

const ticksPerSecond = 100;  // USER_HZ on Linux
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

function descendants(processes, root) {
  const found = [root];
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
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const mb = (kb) => (kb / 1024).toFixed(1);

const results = [];
for (let run = 1; run <= runs; run++) {
  const home = await makeHome(storeText(manyMemos(memoCount)));
  const session = await WindowSession.start(home);
  try {
    const first = await session.run(`
      const full = () => document.querySelectorAll('.memo-card').length === ${memoCount};
      if (full()) return [performance.timeOrigin, Date.now(), true];
      window.__boardAt = 0;
      new MutationObserver(() => {
        if (!window.__boardAt && full()) window.__boardAt = Date.now();
      }).observe(document.getElementById('app'), { childList: true, subtree: true });
      return null;`);
    const timing =
      first ??
      (await waitFor(
        () => session.run('return window.__boardAt ? [performance.timeOrigin, window.__boardAt, false] : null;'),
        'the board with every memo',
        60000,
      ));
    const processes = await allProcesses();
    const program = processes.find((p) => p.ppid === session.driver.pid && p.name.startsWith('norvane'));
    if (!program) throw new Error('the program process was not found below WebKitWebDriver');
    const tree = descendants(processes, program);
    const memory = { rss: 0, pss: 0, cpu: 0 };
    const parts = [];
    for (const p of tree) {
      const m = await memoryKb(p.pid).catch(() => ({ rss: 0, pss: 0 }));
      memory.rss += m.rss;
      memory.pss += m.pss;
      memory.cpu += p.cpuMs;
      parts.push(`${p.name} ${mb(m.rss)} MB/${p.cpuMs.toFixed(0)} ms`);
    }
    const [origin, board, upperBound] = timing;
    const result = { toPage: origin - program.startMs, toBoard: board - program.startMs, upperBound, ...memory };
    results.push(result);
    console.log(
      `run ${run}: start→page ${result.toPage.toFixed(0)} ms, start→board ${upperBound ? '<=' : ''}${result.toBoard.toFixed(0)} ms, ` +
        `cpu ${memory.cpu.toFixed(0)} ms, ` +
        `RSS ${mb(memory.rss)} MB, PSS ${mb(memory.pss)} MB (RSS/cpu: ${parts.join(', ')})`,
    );
    if (run === 1 && screenshot) {
      // Let the board reach the screen first: two frames, then a moment for the compositor.
      await session.run('return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));');
      await new Promise((done) => setTimeout(done, 1500));
      await promisify(execFile)('import', ['-window', 'root', screenshot]);
      console.log(`screenshot: ${screenshot}`);
    }
  } finally {
    await session.close();
    await removeHome(home);
  }
}

console.log(
  `median of ${runs} runs with ${memoCount} memos: start→board ${median(results.map((r) => r.toBoard)).toFixed(0)} ms ` +
    `(start→page ${median(results.map((r) => r.toPage)).toFixed(0)} ms, cpu ${median(results.map((r) => r.cpu)).toFixed(0)} ms), ` +
    `RSS ${mb(median(results.map((r) => r.rss)))} MB, PSS ${mb(median(results.map((r) => r.pss)))} MB; target: board under 500 ms`,
);
