// The board in a real browser against the real back end.
//
// Each story opens the page (ui/, served on an http origin through request
// routing) in Debian's Chromium, with its own headless bridge process
// (build/norvane-bridge) under a temporary HOME. The page's host object is
// installed before the page loads: invoke() goes through an exposed binding to
// the bridge, passing on the version of the list the page holds so that memo
// lists come as the window hands them (whole, or a change set), and currentWindow() is a recording window whose resize events the
// story fires itself. quit() is recorded; settings, when the story gives them,
// are kept on this side (see openBoard).

import { after } from 'node:test';
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';
import { randomUUID } from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export { repoRoot, uiRoot, origin, LAUNCH_OPTIONS, routeUi } from './serve.js';
import { repoRoot, LAUNCH_OPTIONS, routeUi, origin } from './serve.js';

export const bridgePath = process.env.NORVANE_BRIDGE || path.join(repoRoot, 'build', 'norvane-bridge');

// One browser per test file, closed when the file's tests are done.
let browserPromise = null;
export function sharedBrowser() {
  browserPromise ??= chromium.launch(LAUNCH_OPTIONS);
  return browserPromise;
}
after(async () => {
  if (browserPromise) {
    const browser = await browserPromise;
    browserPromise = null;
    await browser.close();
  }
});

// ---------------------------------------------------------------------------
// Store file

// A memo record with every field of the store file, in the file's key order.
// Fields not given get plain values; `sort_order` defaults to the position given by
// seedStore, so seeded memos stand in the order they are listed.
export function memo(fields = {}) {
  const stamp = fields.updated_at ?? '2026-03-11T06:05:00Z';
  return {
    id: fields.id ?? randomUUID(),
    title: fields.title ?? '',
    content: fields.content ?? '',
    color: fields.color ?? 'amber',
    completed: fields.completed ?? true,
    use_count: fields.use_count ?? 0,
    pinned: fields.pinned ?? false,
    sort_order: fields.sort_order ?? 0,
    created_at: fields.created_at ?? stamp,
    updated_at: stamp,
  };
}

// The store file's text: "[]" for no memos, else two-space indented JSON with no
// line break after the closing bracket (the same text the back end writes).
export function storeText(memos) {
  return memos.length === 0 ? '[]' : JSON.stringify(memos, null, 2);
}

// Memos in the given order: pinned ones numbered among themselves, the others likewise.
export function memoList(entries) {
  let pinned = 0;
  let unpinned = 0;
  return entries.map((fields) => {
    const sort_order = fields.sort_order ?? (fields.pinned ? pinned++ : unpinned++);
    return memo({ ...fields, sort_order });
  });
}

export function storePathFor(home) {
  return path.join(home, 'Documents', 'Norvane', 'memos.json');
}

// ---------------------------------------------------------------------------
// The bridge process

class Bridge {
  constructor(home) {
    this.home = home;
    this.nextId = 1;
    this.pending = new Map();
    this.events = [];
    this.commands = [];
    this.stderr = '';
    this.exited = false;
    const env = { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local', 'share') };
    delete env.XDG_DOCUMENTS_DIR;
    this.child = spawn(bridgePath, [], { env, stdio: ['pipe', 'pipe', 'pipe'] });
    this.child.stderr.setEncoding('utf8');
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    this.spawnError = null;
    this.child.on('error', (err) => {
      this.spawnError = err;
      this.failAll(`bridge could not start (${bridgePath}): ${err.message}`);
    });
    this.child.on('exit', (code, signal) => {
      this.exited = true;
      this.failAll(`bridge exited (code ${code}, signal ${signal}): ${this.stderr.trim()}`);
    });
    const lines = createInterface({ input: this.child.stdout });
    lines.on('line', (line) => this.onLine(line));
  }

  failAll(text) {
    for (const { reject } of this.pending.values()) reject(new Error(text));
    this.pending.clear();
  }

  onLine(line) {
    let message;
    try {
      message = JSON.parse(line);
    } catch {
      this.failAll(`bridge wrote a line that is not JSON: ${line}`);
      return;
    }
    if (message && typeof message.event === 'string') {
      this.events.push(message);
      return;
    }
    const waiter = this.pending.get(message.id);
    if (!waiter) return;
    this.pending.delete(message.id);
    waiter.resolve(message);
  }

  // Sends one command; resolves with {ok} or {error} as the bridge answered.
  // `held` (the version of the list the page holds, or null) asks for memo
  // lists as the window hands them: the whole list or a change set.
  call(command, args, held = undefined) {
    if (this.exited || this.spawnError) {
      return Promise.reject(new Error(`bridge is not running: ${this.stderr.trim()}`));
    }
    const id = this.nextId++;
    this.commands.push({ command, args });
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.stdin.write(JSON.stringify(held === undefined ? { id, command, args } : { id, command, args, held }) + '\n');
    });
  }

  async stop() {
    if (this.exited || this.spawnError) return;
    const gone = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 3000);
    await gone;
    clearTimeout(timer);
  }
}

// ---------------------------------------------------------------------------
// The host object, installed in the page before its script runs.

function installHost({ seed, rejectSetInnerSize, rejectOnResized, settings }) {
  // Storage is seeded once per tab, so a reload finds what the page stored.
  if (seed && !sessionStorage.getItem('norvane-test.seeded')) {
    for (const [key, value] of Object.entries(seed)) localStorage.setItem(key, value);
    sessionStorage.setItem('norvane-test.seeded', '1');
  }
  // What the page's content security policy refuses goes to the story.
  document.addEventListener('securitypolicyviolation', (event) => {
    window.__norvaneTestViolation(`${event.effectiveDirective}: ${event.blockedURI || event.sample}`);
  });
  const record = { setInnerSizeCalls: [], resizeHandlers: [], rejectSetInnerSize, rejectOnResized };
  const pageWindow = {
    setInnerSize(width, height) {
      record.setInnerSizeCalls.push([width, height]);
      return record.rejectSetInnerSize
        ? Promise.reject(record.rejectSetInnerSize)
        : Promise.resolve();
    },
    onResized(handler) {
      if (record.rejectOnResized) return Promise.reject(record.rejectOnResized);
      record.resizeHandlers.push(handler);
      return Promise.resolve(() => {
        record.resizeHandlers = record.resizeHandlers.filter((h) => h !== handler);
      });
    },
  };
  Object.defineProperty(window, '__norvaneTestWindow', { value: record });
  window.norvaneHost = {
    invoke(command, args, held) {
      return window.__norvaneInvoke(command, args ?? {}, held === undefined ? {} : { held }).then((answer) =>
        Object.prototype.hasOwnProperty.call(answer, 'error') ? Promise.reject(answer.error) : answer.ok);
    },
    currentWindow() {
      return pageWindow;
    },
    quit() {
      window.__norvaneQuit();
    },
  };
  if (settings) {
    const answer = (reply) => (Object.prototype.hasOwnProperty.call(reply, 'error') ? Promise.reject(reply.error) : reply.ok);
    window.norvaneHost.settings = {
      get: () => window.__norvaneSettings('get', null).then(answer),
      set: (changes) => window.__norvaneSettings('set', changes).then(answer),
    };
  }
}

// ---------------------------------------------------------------------------
// A board: the page, its bridge and its temporary HOME.

export class Board {
  constructor({ page, context, bridge, home, violations = [] }) {
    this.page = page;
    this.context = context;
    this.bridge = bridge;
    this.home = home;
    this.storePath = storePathFor(home);
    this.pageErrors = [];
    this.violations = violations;
    this.quitCalls = 0;
    this.settingsCalls = []; // [operation, changes] as the page asked
    page.on('pageerror', (err) => this.pageErrors.push(err));
  }

  // Clipboard texts written by the back end, oldest first.
  clipboard() {
    return this.bridge.events.filter((e) => e.event === 'clipboard').map((e) => e.text);
  }

  // Commands the page has sent, oldest first, optionally only those of one name.
  commands(name) {
    return this.bridge.commands.filter((c) => name === undefined || c.command === name);
  }

  storeExists() {
    return fs.existsSync(this.storePath);
  }

  storeBytes() {
    return fs.existsSync(this.storePath) ? fs.readFileSync(this.storePath) : null;
  }

  // The memo list in the store file (empty when there is no file).
  readStore() {
    const bytes = this.storeBytes();
    return bytes === null ? [] : JSON.parse(bytes.toString('utf8'));
  }

  storeTitles() {
    return this.readStore().map((m) => m.title);
  }

  // Title texts of the cards on the board, in board order.
  cardTitles() {
    return this.page.locator('.memo-card .memo-title').allTextContents();
  }

  card(title) {
    return this.page.locator('.memo-card').filter({
      has: this.page.locator('.memo-title', { hasText: new RegExp(`^${escapeRegExp(title)}$`) }),
    });
  }

  flash() {
    return this.page.locator('.status-bar .flash-message');
  }

  countText() {
    return this.page.locator('.status-bar > span').last();
  }

  // Waits until the page has sent what it was about to send, the bridge has
  // answered everything, and the page has had a turn to apply the replies.
  // Uses no page timer, so it works with the browser clock paused.
  async settle() {
    const pageTurn = () => this.page.evaluate(() => new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve();
      channel.port2.postMessage(0);
    }));
    await pageTurn();
    await new Promise((resolve) => setTimeout(resolve, 50));
    for (let i = 0; i < 500 && this.bridge.pending.size > 0; i++) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    await pageTurn();
    await pageTurn();
  }

  windowRecord() {
    return this.page.evaluate(() => ({
      setInnerSizeCalls: window.__norvaneTestWindow.setInnerSizeCalls,
      resizeHandlers: window.__norvaneTestWindow.resizeHandlers.length,
    }));
  }

  // Fires the window's resize event at the page, as the host would.
  fireResize(width, height) {
    return this.page.evaluate(([w, h]) => {
      for (const handler of window.__norvaneTestWindow.resizeHandlers) handler({ width: w, height: h });
    }, [width, height]);
  }

  // What the page's policy has refused so far, and forgets it.
  takeViolations() {
    return this.violations.splice(0);
  }

  localStorage(key) {
    return this.page.evaluate((k) => window.localStorage.getItem(k), key);
  }

  // Moves the keyboard focus off every field, onto the document itself.
  blur() {
    return this.page.evaluate(() => document.activeElement?.blur());
  }
}

// Retries an assertion until it passes or the time is up; the last failure is thrown.
export async function eventually(check, { timeout = 10000, interval = 25 } = {}) {
  const deadline = Date.now() + timeout;
  for (;;) {
    try {
      return await check();
    } catch (err) {
      if (Date.now() >= deadline) throw err;
      await new Promise((resolve) => setTimeout(resolve, interval));
    }
  }
}

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

// Opens the board for one test and cleans everything up when the test ends.
//   memos          seeded into the store file before the bridge starts (omit for no file)
//   storage        localStorage entries seeded before the page's first load
//   viewport       {width, height}, default 1200 x 860
//   clock          install the browser clock control before the page loads
//   rejectSetInnerSize, rejectOnResized   error values the recording window answers with
//   rewriteReply   (command, value) => value, applied to successful replies on their way to the page
//   settings       the host's settings ({ shortcut, closeToTray, startAtLogin, pasteAfterCopy });
//                  without them the host has no settings, as an older host
//   refuseSettings (changes) => a message to refuse those changes with, or nothing to take them
//   waitForBoard   wait for the first render (default true)
export async function openBoard(t, options = {}) {
  if (!fs.existsSync(bridgePath)) {
    throw new Error(`no headless bridge at ${bridgePath}: build the target norvane-bridge or set NORVANE_BRIDGE`);
  }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'norvane-ui-'));
  if (options.memos) {
    fs.mkdirSync(path.dirname(storePathFor(home)), { recursive: true });
    fs.writeFileSync(storePathFor(home), storeText(options.memos));
  }
  const bridge = new Bridge(home);
  const browser = await sharedBrowser();
  const context = await browser.newContext({
    viewport: options.viewport ?? { width: 1200, height: 860 },
    locale: 'ko-KR',
    timezoneId: 'Asia/Seoul',
    serviceWorkers: 'block',
  });
  t.after(async () => {
    await context.close().catch(() => {});
    await bridge.stop();
    fs.rmSync(home, { recursive: true, force: true });
  });
  await routeUi(context);
  // Every story also checks that the page threw nothing uncaught, and that
  // nothing it did was refused by its content security policy.
  let board = null;
  const violations = [];
  t.after(() => {
    if (board?.pageErrors.length) {
      throw new Error(`uncaught errors in the page: ${board.pageErrors.map((e) => e.message).join('; ')}`);
    }
    const refused = board?.takeViolations() ?? [];
    if (refused.length) {
      const counts = new Map();
      for (const text of refused) counts.set(text, (counts.get(text) ?? 0) + 1);
      throw new Error(`refused by the page's policy: ${[...counts].map(([text, n]) => `${text} (${n}×)`).join('; ')}`);
    }
  });
  await context.exposeBinding('__norvaneInvoke', async (_source, command, args, versions) => {
    const answer = await bridge.call(command, args, versions?.held);
    if (options.rewriteReply && Object.prototype.hasOwnProperty.call(answer, 'ok')) {
      return { ok: options.rewriteReply(command, answer.ok) };
    }
    return answer;
  });
  await context.exposeBinding('__norvaneTestViolation', (_source, text) => {
    violations.push(text);
  });
  await context.exposeBinding('__norvaneQuit', () => {
    board.quitCalls++;
  });
  if (options.settings) {
    let current = { ...options.settings };
    await context.exposeBinding('__norvaneSettings', (_source, operation, changes) => {
      board.settingsCalls.push(operation === 'get' ? ['get'] : ['set', changes]);
      if (operation === 'set') {
        const refusal = options.refuseSettings?.(changes);
        if (refusal) return { error: refusal };
        current = { ...current, ...changes };
      }
      return { ok: { ...current } };
    });
  }
  await context.addInitScript(installHost, {
    seed: options.storage ?? null,
    rejectSetInnerSize: options.rejectSetInnerSize ?? null,
    rejectOnResized: options.rejectOnResized ?? null,
    settings: Boolean(options.settings),
  });
  const page = await context.newPage();
  board = new Board({ page, context, bridge, home, violations });
  if (options.clock) await page.clock.install();
  await page.goto(`${origin}/index.html`);
  if (options.waitForBoard ?? true) await board.waitForFirstRender();
  return board;
}

Board.prototype.waitForFirstRender = async function waitForFirstRender() {
  await this.page.locator('#app .shell .status-bar').waitFor({ state: 'attached', timeout: 10000 });
};
