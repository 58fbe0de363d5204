// Drives the real Norvane window through WebKitWebDriver with plain HTTP.
// Each session runs the program under a HOME of its own.

import { spawn } from 'node:child_process';
import { mkdtemp, mkdir, writeFile, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf';

export const program = process.env.NORVANE_BIN ?? path.resolve('build/norvane');
const driverBinary = process.env.NORVANE_WEBDRIVER ?? '/usr/bin/WebKitWebDriver';

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// A temporary HOME; `memos` (file text) becomes Documents/Norvane/memos.json.
export async function makeHome(memosText) {
  const home = await mkdtemp(path.join(tmpdir(), 'norvane-window-'));
  if (memosText !== undefined) {
    await mkdir(path.join(home, 'Documents', 'Norvane'), { recursive: true });
    await writeFile(storeFile(home), memosText);
  }
  return home;
}

export const storeFile = (home) => path.join(home, 'Documents', 'Norvane', 'memos.json');

// The program's helper processes may still be writing their caches there for
// a moment after the session ends, which fails a removal with ENOTEMPTY; rm
// tries again a few times.
export async function removeHome(home) {
  await rm(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
}

// Polls `probe` until it returns something other than undefined/false.
export async function waitFor(probe, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last !== undefined && last !== false && last !== null) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(50);
  }
}

// One driver process with one session running the program.
export class WindowSession {
  // `launch` names another program to start instead (binary and its arguments).
  static async start(home, launch = { binary: program, args: ['--automation'] }) {
    const port = await freePort();
    const env = { ...process.env, HOME: home };
    for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_DOCUMENTS_DIR']) delete env[name];
    const driver = spawn(driverBinary, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    driver.stderr.on('data', (chunk) => {
      stderr += chunk;
    });
    const session = new WindowSession(driver, `http://127.0.0.1:${port}`);
    session.stderr = () => stderr;
    try {
      await waitFor(async () => (await fetch(`${session.base}/status`)).ok, 'WebKitWebDriver to listen');
      const created = await session.request('POST', '/session', {
        capabilities: {
          alwaysMatch: { 'webkitgtk:browserOptions': { binary: launch.binary, args: launch.args } },
        },
      });
      session.id = created.sessionId;
    } catch (error) {
      // A driver left running would keep the test process alive for good.
      await session.close();
      throw new Error(`no window session: ${error.message}\nWebKitWebDriver and the program said:\n${stderr.slice(-4000)}`);
    }
    return session;
  }

  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
  }

  async request(method, route, body) {
    const url = route.startsWith('/session/') || route === '/session' ? `${this.base}${route}` : `${this.base}/session/${this.id}${route}`;
    const response = await fetch(url, {
      method,
      signal: AbortSignal.timeout(60000),
      headers: body === undefined ? {} : { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const reply = await response.json();
    if (!response.ok) {
      throw new Error(`${method} ${route}: ${reply.value?.error}: ${reply.value?.message}`);
    }
    return reply.value;
  }

  title() {
    return this.request('GET', '/title');
  }

  // Runs `source` as a function body in the page; `arguments` holds args.
  run(source, ...args) {
    return this.request('POST', '/execute/sync', { script: source, args });
  }

  runAsync(source, ...args) {
    return this.request('POST', '/execute/async', { script: source, args });
  }

  async find(css) {
    const found = await this.request('POST', '/elements', { using: 'css selector', value: css });
    return found.map((element) => element[ELEMENT]);
  }

  click(elementId) {
    return this.request('POST', `/element/${elementId}/click`, {});
  }

  text(elementId) {
    return this.request('GET', `/element/${elementId}/text`);
  }

  setWindowRect(width, height) {
    return this.request('POST', '/window/rect', { width, height });
  }

  // Presses the keys given as WebDriver key values, in order, then releases them in reverse.
  async chord(...keys) {
    const actions = [
      ...keys.map((value) => ({ type: 'keyDown', value })),
      ...[...keys].reverse().map((value) => ({ type: 'keyUp', value })),
    ];
    await this.request('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.request('DELETE', '/actions');
  }

  // Types each character of `text` (WebDriver key values) into the focused element.
  async keys(text) {
    const actions = [...text].flatMap((value) => [{ type: 'keyDown', value }, { type: 'keyUp', value }]);
    await this.request('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
    await this.request('DELETE', '/actions');
  }

  // The page's inner size in physical pixels.
  innerSize() {
    return this.run('return [Math.round(innerWidth * devicePixelRatio), Math.round(innerHeight * devicePixelRatio)];');
  }

  async close() {
    try {
      if (this.id) await this.request('DELETE', `/session/${this.id}`);
    } finally {
      this.driver.kill('SIGTERM');
      await new Promise((resolve) => {
        if (this.driver.exitCode !== null || this.driver.signalCode !== null) resolve();
        else this.driver.once('exit', resolve);
      });
    }
  }
}

export const CONTROL = '\uE009';

// Every process running: its pid, its name (as the kernel keeps it, at most
// 15 characters) and its parent's pid.
export async function processTable() {
  const { readdir, readFile } = await import('node:fs/promises');
  const table = [];
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = await readFile(`/proc/${entry}/stat`, 'utf8');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      table.push({ pid: Number(entry), name, ppid });
    } catch {
      // ended meanwhile
    }
  }
  return table;
}

// The pids of the program that the driver started and of its page processes.
export async function programProcesses(session) {
  const table = await processTable();
  const program = table.find((p) => p.ppid === session.driver.pid && p.name.startsWith('norvane'));
  const pages = table.filter((p) => program && p.ppid === program.pid && p.name.startsWith('WebKitWebProces'));
  return { program: program?.pid, pages: pages.map((p) => p.pid) };
}
