// What the window benches share: the xinput_probe client (one long-lived
// `xinput_probe serve` process answering one line per command), the reading of
// their "--name value" options and the figures' helpers.

import { spawn } from 'node:child_process';
import { readFile } from 'node:fs/promises';
import { createInterface } from 'node:readline';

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
