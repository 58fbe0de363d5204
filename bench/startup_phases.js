// Where the time to the first board of the real window goes, under Xvfb
// (bench/desktop_startup.js sets the whole beside the bare WebKitGTK page):
//
//   xvfb-run -a -s "-screen 0 1600x1200x24" node bench/startup_phases.js [--runs 5] [--memos 1000]
//
// The program as for bench/desktop_startup.js (NORVANE_BIN, a build made with
// NORVANE_AUTOMATION=ON). Each run starts the program through
// WebKitWebDriver, waits for the page's mark "norvane:first-board" and reads
// the page's own timeline, then splits the time from the program's start
// (/proc, 10 ms resolution) into:
//   web view   program start to the web process's start (/proc)
//   navigate   web process start to the page's time origin (navigation start)
//   page file  time origin to the end of index.html's response
//   parse      to DOMContentLoaded: the style sheet and the module script
//              fetched, parsed and run up to their first wait
//   board      DOMContentLoaded to the mark: the load_memos round trip, the
//              first render and the frame that shows it
// It prints each run and the medians.

import { readFile } from 'node:fs/promises';
import path from 'node:path';

import { option } from './xinput_probe.js';
import { manyMemos, storeText } from '../tests/shell/desktop/fixtures.js';
import { WindowSession, makeHome, removeHome, waitFor } from '../tests/shell/desktop/window_driver.js';

const root = path.resolve(import.meta.dirname, '..');
const runs = Number(option('runs', 5));
const count = Number(option('memos', 1000));
const program = process.env.NORVANE_BIN ?? path.join(root, 'build', 'norvane');
const phases = ['web view', 'navigate', 'page file', 'parse', 'board', 'total'];

const ticksPerSecond = 100; // USER_HZ on Linux
const bootTimeMs = Number((await readFile('/proc/stat', 'utf8')).match(/^btime (\d+)$/m)[1]) * 1000;

async function processTable() {
  const { readdir } = await import('node:fs/promises');
  const table = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.push({
        pid: Number(entry),
        name: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
        ppid: Number(fields[1]),
        startMs: bootTimeMs + (Number(fields[19]) * 1000) / ticksPerSecond,
      });
    } catch {
      // ended meanwhile
    }
  }
  return table;
}

async function oneRun() {
  const home = await makeHome(storeText(manyMemos(count)));
  const session = await WindowSession.start(home, { binary: program, args: ['--automation'] });
  try {
    const timeline = await waitFor(
      () =>
        session.run(`const m = performance.getEntriesByName('norvane:first-board')[0];
          if (!m) return null;
          const n = performance.getEntriesByType('navigation')[0];
          return { origin: performance.timeOrigin, responseEnd: n.responseEnd,
                   loaded: n.domContentLoadedEventStart, board: m.startTime };`),
      'the first board',
      60000,
    );
    const table = await processTable();
    const program = table.find((p) => p.ppid === session.driver.pid);
    const web = table.find((p) => program && p.ppid === program.pid && p.name.startsWith('WebKitWebProces'));
    const start = program.startMs;
    const webStart = web ? web.startMs : start;
    const row = {
      'web view': webStart - start,
      navigate: timeline.origin - webStart,
      'page file': timeline.responseEnd,
      parse: timeline.loaded - timeline.responseEnd,
      board: timeline.board - timeline.loaded,
      total: timeline.origin + timeline.board - start,
    };
    return row;
  } finally {
    await session.close();
    await removeHome(home);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const results = [];
for (let run = 1; run <= runs; run++) {
  const row = await oneRun();
  results.push(row);
  console.log(`window ${count} run ${run}: ` + phases.map((p) => `${p} ${row[p].toFixed(0)} ms`).join(', '));
}
console.log(`\nMedians of ${runs} runs, ${count} memos, milliseconds\n`);
console.log('| phase      |   window |');
console.log('|------------|----------|');
for (const phase of phases) {
  console.log(`| ${phase.padEnd(10)} | ${median(results.map((r) => r[phase])).toFixed(0).padStart(8)} |`);
}
