// What the window benches share: the xinput_probe client (one long-lived
// `xinput_probe serve` process answering one line per command), the reading of
// their "--name value" options, the figures' helpers and the programs' processes.

import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';

import { processTable } from '../tests/shell/desktop/window_driver.js';

export class Probe {
  constructor(binary) {
    this.child = spawn(binary, ['serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.lines = createInterface({ input: this.child.stdout })[Symbol.asyncIterator]();
  }

  async ask(...words) {
    this.child.stdin.write(`${words.join(' ')}\n`);
    const { value, done } = await this.lines.next();
    if (done) throw new Error(`xinput_probe ended (asked: ${words.join(' ')})`);
    const [status, ...rest] = value.split(' ');
    if (status !== 'ok') throw new Error(`xinput_probe: ${value} (asked: ${words.join(' ')})`);
    return rest.map(Number);
  }

  async close() {
    this.child.stdin.end('quit\n');
    await new Promise((resolve) => (this.child.exitCode !== null ? resolve() : this.child.once('exit', resolve)));
  }
}

// The median of the finite values; NaN when there are none.
export const median = (values) => {
  const sorted = values.filter(Number.isFinite).sort((a, b) => a - b);
  if (sorted.length === 0) return NaN;
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

export const loadAverage = async () => (await readFile('/proc/loadavg', 'utf8')).split(' ').slice(0, 3).join(' ');

// The value after "--name" on the command line, or `fallback`.
export const option = (name, fallback) => {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
};

// ---------------------------------------------------------------------------
// The programs' processes

// The process id of `binary` started by the session's WebKitWebDriver.
export async function programPid(session, binary) {
  const name = path.basename(binary).slice(0, 15);
  const program = (await processTable()).find((p) => p.ppid === session.driver.pid && p.name === name);
  if (!program) throw new Error(`${name} was not found below WebKitWebDriver`);
  return program.pid;
}

// `pid` and every process below it (a program's WebKit web and network processes).
export async function processTree(pid) {
  const table = await processTable();
  const tree = [pid];
  for (let i = 0; i < tree.length; i++) {
    for (const p of table) if (p.ppid === tree[i]) tree.push(p.pid);
  }
  return tree;
}

// Whether the process runs (an ended one not yet waited for counts as ended).
export async function running(pid) {
  try {
    const stat = await readFile(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

// Ends those of `pids` still running: SIGTERM, SIGKILL after 2.5 s. A web
// process busy in one long layout (a bare page of 100,000 cards) notices only
// when that layout ends, minutes after its program has gone, that it should
// end, and would load the machine under the next figures meanwhile.
export async function endProcesses(pids) {
  for (let i = 0; i < 100; i++) {
    const left = [];
    for (const pid of pids) if (await running(pid)) left.push(pid);
    if (left.length === 0) return;
    if (i === 0 || i === 50) {
      for (const pid of left) {
        try {
          process.kill(pid, i === 0 ? 'SIGTERM' : 'SIGKILL');
        } catch {
          // ended meanwhile
        }
      }
    }
    await sleep(50);
  }
}
