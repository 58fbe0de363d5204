// The summon as the user feels it: from a hidden window, the global shortcut
// until the first letter typed is visible in the search field, in the real
// window beside a bare GTK + WebKitGTK window of one text field that the same
// shortcut hides and shows (bench/bare_summon.c); and, with the paste setting
// on, Enter until the memo's text is in the window that had the keyboard
// before the summon (bench/paste_target.c, a small GTK window with a text
// field). Input goes in through XTest and the answer is read off the screen's
// pixels (bench/xinput_probe.c); nothing inside the programs is asked while a
// figure is taken.
//
//   NO_AT_BRIDGE=1 dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1200x24" node bench/summon_latency.js \
//     [--runs 3] [--summons 5] [--memos 1000,10000] [--kinds window,bare] [--paste off] [--drawing gpu|webkit|straight]
//
// Programs (all from one build made with -DNORVANE_AUTOMATION=ON; Release
// gives the representative figures): NORVANE_BIN (default build/release/norvane),
// BARE_SUMMON_BIN, PASTE_TARGET_BIN and XINPUT_PROBE_BIN (the same folder).
// Norvane must hide on close (closeToTray); "--paste off" leaves the paste out.
// WebKit draws as chosen with --drawing, by default composited as on the
// user's desktop (see windowEnvironment in bench/bare_page.js).
// With SUMMON_DEBUG=DIR, a letter that never matches leaves the field's pixels
// as they were and as wanted in DIR (now.pixels, want.pixels).
//
// Each program runs under a HOME of its own whose GTK settings turn the
// caret's blinking off (a blinking caret would make the field's pixels
// flicker), and whose Norvane/settings.json turns closeToTray and
// pasteAfterCopy on. The two windows grab the same combination, so they take
// turns: per memo count and run, Norvane, then the bare window.
//
// Per program and run: WebKitWebDriver starts the program with "--automation"
// and is used only between timed actions (where the field is, whether it has
// the focus and what it holds). The other window is started first and has the
// keyboard before every summon. Closing the window (WM_DELETE_WINDOW, as a
// window manager sends it) hides it. An untimed summon saves the field's
// pixels empty and with the letter "7" in it (and checks they stay still: a
// blinking caret would fail here). The region is the text inside the field
// (the caret and the letter in it; the border and the clear button, whose
// focus drawing varies by a few pixels, out), and it matches when the probe
// finds it near enough (a glyph a level off, a caret a pixel higher). Then,
// --summons times:
//   mapped    the shortcut's XTest press until the window is mapped again;
//   focused   ... until the window has the keyboard (X input focus); the
//             letter is pressed at that moment, as quick a user as can be;
//   letter    ... until the field shows the letter's saved pixels;
// the field is then emptied (BackSpace), and once the screen shows it empty
// the window is closed again, so every summon starts from a hidden window
// with an empty field. For scale, then, --summons times with the window
// shown and the field empty:
//   typed     the letter's XTest press until the field shows it (what the
//             summon adds is the difference to "letter").
// Norvane only, then: an untimed summon, "777" typed, Enter, saves the other
// window's pixels once the memo's text is there. Then, --summons times: the
// other window emptied and given the keyboard, the shortcut, "777", and
//   paste     Enter's XTest press until the other window shows the text
//             (the text itself is checked each time, from what the other
//             window prints);
//   ctrl+v    for scale: Ctrl+V pressed straight in the other window, with
//             the memo still on the clipboard, until it shows the text.
//
// It prints each run, then one table of medians (ranges in brackets) with the
// ratio of Norvane to the bare window and the goal (the letter within 1.5 times
// the bare window's). On an idle machine the bare window's letter should read
// in the tens of milliseconds; far more means the machine was busy.

import { spawn } from 'node:child_process';
import { constants } from 'node:fs';
import { access, mkdir, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { setTimeout as sleep } from 'node:timers/promises';

import { runPageSetUp, windowEnvironment } from './bare_page.js';
import { Probe, endProcesses, loadAverage, median, option, processTree, programPid, running } from './xinput_probe.js';

import { manyMemos, storeText } from '../tests/shell/desktop/fixtures.js';
import { WindowSession, makeHome, removeHome, waitFor } from '../tests/shell/desktop/window_driver.js';

const root = path.resolve(import.meta.dirname, '..');
const runs = Number(option('runs', 3));
const summons = Number(option('summons', 5));
const counts = String(option('memos', '1000,10000')).split(',').map(Number).filter((n) => n > 0);
const kinds = String(option('kinds', 'window,bare')).split(',');
const paste = option('paste', 'on') !== 'off';
// The programs inherit it through WebKitWebDriver (see the head).
const drawing = windowEnvironment(option('drawing', 'gpu'));
const release = path.join(root, 'build', 'release');
const programs = {
  window: process.env.NORVANE_BIN ?? path.join(release, 'norvane'),
  bare: process.env.BARE_SUMMON_BIN ?? path.join(release, 'bare_summon'),
};
const targetBinary = process.env.PASTE_TARGET_BIN ?? path.join(release, 'paste_target');
const probeBinary = process.env.XINPUT_PROBE_BIN ?? path.join(release, 'xinput_probe');

const SHORTCUT = 'Control_L+Alt_L+m';
const LETTER = '7';
const QUERY = ['7', '7', '7'];
const GOAL = 1.5;
const FIELD = { window: 'memo-search', bare: 'field' };

const regionWords = (r) => [r.x, r.y, r.w, r.h].map((v) => String(Math.round(v)));

// ---------------------------------------------------------------------------
// The probe and the other window


// The environment of a program run under `home` (its configuration in home/.config).
const homeEnv = (home) => {
  const env = { ...process.env, HOME: home };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_DOCUMENTS_DIR']) delete env[name];
  return env;
};

async function writeSettings(home) {
  await mkdir(path.join(home, '.config', 'gtk-3.0'), { recursive: true });
  await writeFile(path.join(home, '.config', 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-cursor-blink=false\n');
  await mkdir(path.join(home, '.config', 'Norvane'), { recursive: true });
  await writeFile(
    path.join(home, '.config', 'Norvane', 'settings.json'),
    `${JSON.stringify({ shortcut: 'Ctrl+Alt+M', closeToTray: true, startAtLogin: false, pasteAfterCopy: true }, null, 2)}\n`,
  );
}

// paste_target: its text as it last printed it, and a wait for a given text.
class Target {
  constructor(home) {
    this.child = spawn(targetBinary, [], { env: homeEnv(home), stdio: ['pipe', 'pipe', 'inherit'] });
    this.text = null;
    this.waiters = [];
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      if (!line.startsWith('text ')) return;
      this.text = Buffer.from(line.slice(5), 'hex').toString('utf8');
      this.waiters = this.waiters.filter((w) => !w());
    });
  }

  until(want, what, timeoutMs = 30000) {
    if (this.text === want) return Promise.resolve();
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`the other window never held ${what} (it holds "${this.text}")`)), timeoutMs);
      this.waiters.push(() => {
        if (this.text !== want) return false;
        clearTimeout(timer);
        resolve();
        return true;
      });
    });
  }

  async clear() {
    this.text = null;
    this.child.stdin.write('clear\n');
    await this.until('', 'an empty field');
  }

  async close() {
    this.child.stdin.end();
    this.child.kill('SIGTERM');
    await new Promise((resolve) => (this.child.exitCode !== null || this.child.signalCode !== null ? resolve() : this.child.once('exit', resolve)));
  }
}

// Where a field is on the page, in the window's pixels.
const FIELD_BOX = `
  const scale = devicePixelRatio;
  const r = document.getElementById(arguments[0])?.getBoundingClientRect();
  if (!r) return null;
  const x = Math.floor(r.left * scale), y = Math.floor(r.top * scale);
  return { x, y, w: Math.ceil(r.right * scale) - x, h: Math.ceil(r.bottom * scale) - y, scale };`;

// The field with the keyboard, in a page that has it, holding `value`; selected whole when `selected`.
const FIELD_STATE = `
  const field = document.activeElement;
  return field?.id === arguments[0] && document.hasFocus() && document.visibilityState === 'visible' &&
    field.value === arguments[1] && (!arguments[2] || (field.selectionStart === 0 && field.selectionEnd === field.value.length));`;

// ---------------------------------------------------------------------------
// One program, one run

async function scene(probe, kind, files, memos) {
  const home = await makeHome(files.store);
  await writeSettings(home);
  const target = new Target(home);
  let session;
  let pid;
  try {
    const [targetWindow] = await probe.ask('window', target.child.pid, 30000);
    // The other window's text, where a paste shows.
    const pasteRegion = { x: 0, y: 0, w: 400, h: 60 };
    session = await WindowSession.start(home, { binary: programs[kind], args: ['--automation'] });
    const field = FIELD[kind];
    await waitFor(
      () =>
        session.run(
          kind === 'window'
            ? "return performance.getEntriesByName('norvane:first-board').length > 0;"
            : "return document.readyState === 'complete';",
        ),
      'the page',
      600000,
    );
    await runPageSetUp(session, drawing, kind);
    pid = await programPid(session, programs[kind]);
    const [window] = await probe.ask('window', pid, 30000);
    const box = await session.run(FIELD_BOX, field);
    if (!box) throw new Error(`${kind}: no field #${field}`);
    // The text inside the field: its border and the search field's clear
    // button are left out (their focus drawing differs in a few pixels from
    // one summon to the next), the letter and the caret are in.
    const inset = Math.round(8 * box.scale);
    const region = regionWords({ x: box.x + inset, y: box.y + inset, w: Math.min(box.w - 2 * inset, 240 * box.scale), h: box.h - 2 * inset });
    const waitField = (value, what, selected = false) =>
      waitFor(() => session.run(FIELD_STATE, field, value, selected), `${kind}: ${what}`, 60000);

    const hide = async () => {
      await probe.ask('choose', window);
      await probe.ask('close', 30000);
    };
    const giveTargetKeys = async () => {
      await probe.ask('choose', targetWindow);
      await probe.ask('focus');
      await probe.ask('choose', window);
    };
    // Empties the field of the shown window, waits until the screen shows it
    // empty (a window hidden before its last frame was drawn shows that stale
    // frame when it comes back), hides the window.
    const emptyAndHide = async () => {
      await probe.ask('type', 'BackSpace');
      await waitField('', 'the field emptied');
      await probe.ask('match', files.empty[kind], ...region, 60000).catch(async (error) => {
        if (process.env.SUMMON_DEBUG) {
          await probe.ask('grab', ...region, `${process.env.SUMMON_DEBUG}/now.pixels`);
          await (await import('node:fs/promises')).copyFile(files.empty[kind], `${process.env.SUMMON_DEBUG}/want.pixels`);
        }
        throw error;
      });
      await probe.ask('settle', ...region, 300, 60000);
      await hide();
      await sleep(200);
    };

    // The references, from an untimed summon: the empty field with the
    // keyboard, and the field with the letter.
    await hide();
    await sleep(1000);
    if (!(await running(pid))) {
      throw new Error(`${kind}: the program ended when its window was closed; the bench needs one that hides (closeToTray)`);
    }
    await giveTargetKeys();
    await probe.ask('type', SHORTCUT);
    await waitField('', 'the field to take the keyboard after the shortcut');
    await probe.ask('settle', ...region, 1500, 30000);
    await probe.ask('grab', ...region, files.empty[kind]);
    await probe.ask('type', LETTER);
    await waitField(LETTER, `the field to hold "${LETTER}"`);
    try {
      await probe.ask('settle', ...region, 1500, 30000);
    } catch (error) {
      throw new Error(`${kind}: the field's pixels keep changing with "${LETTER}" in it (a blinking caret?): ${error.message}`);
    }
    await probe.ask('grab', ...region, files.letter[kind]);
    await emptyAndHide();

    const timed = { mapped: [], focused: [], letter: [], typed: [], paste: [], direct: [] };
    for (let i = 0; i < summons; i++) {
      await giveTargetKeys();
      const [mapped, focused, shown] = await probe
        .ask('summon', SHORTCUT, LETTER, files.letter[kind], ...region, 60000)
        .catch(async (error) => {
          const state = await session.run(
            'const f = document.activeElement; return `the focus on ${f?.id || f?.tagName}, the field holds "${document.getElementById(arguments[0]).value}"`;',
            field,
          );
          if (process.env.SUMMON_DEBUG) {
            await probe.ask('grab', ...region, `${process.env.SUMMON_DEBUG}/now.pixels`);
            await (await import('node:fs/promises')).copyFile(files.letter[kind], `${process.env.SUMMON_DEBUG}/want.pixels`);
          }
          throw new Error(`${kind}: ${error.message}; ${state}`);
        });
      await waitField(LETTER, `the field to hold "${LETTER}" after the timed summon`);
      timed.mapped.push(mapped);
      timed.focused.push(focused);
      timed.letter.push(shown);
      await emptyAndHide();
    }

    // For scale: the same letter typed in the field already shown.
    await giveTargetKeys();
    await probe.ask('type', SHORTCUT);
    await waitField('', 'the field to take the keyboard after the shortcut');
    for (let i = 0; i < summons; i++) {
      await probe.ask('match', files.empty[kind], ...region, 60000);
      await probe.ask('settle', ...region, 300, 60000);
      await sleep(200);
      const [ms] = await probe.ask('keys-until-match', LETTER, files.letter[kind], ...region, 60000);
      await waitField(LETTER, `the field to hold "${LETTER}" after the timed key`);
      timed.typed.push(ms);
      await probe.ask('type', 'BackSpace');
      await waitField('', 'the field emptied');
    }
    await emptyAndHide();

    if (kind === 'window' && paste) {
      // Summons with a search, then Enter; the first card's content is what lands.
      const searchAndWait = async () => {
        await target.clear();
        await giveTargetKeys();
        await probe.ask('type', SHORTCUT);
        await waitFor(
          () => session.run("return document.activeElement?.id === 'memo-search' && document.hasFocus();"),
          'the search field to take the keyboard',
          60000,
        );
        await probe.ask('type', ...QUERY);
        const query = QUERY.join('');
        const id = await waitFor(
          () =>
            session.run(
              `const field = document.getElementById('memo-search');
               const card = document.querySelector('.memo-grid .memo-card');
               return field.value === arguments[0] && card && !document.querySelector('.memo-grid .memo-card:not([data-id])') ? card.dataset.id : null;`,
              query,
            ),
          `the board searched for "${query}"`,
          60000,
        );
        await probe.ask('choose', targetWindow);
        const memo = memos.find((m) => m.id === id);
        if (!memo) throw new Error(`the first card ${id} is no memo of the store`);
        return memo.content;
      };
      const want = await searchAndWait();
      await probe.ask('type', 'Return');
      await target.until(want, 'the memo pasted by the untimed Enter');
      await probe.ask('settle', ...regionWords(pasteRegion), 1500, 30000);
      await probe.ask('grab', ...regionWords(pasteRegion), files.paste);
      for (let i = 0; i < summons; i++) {
        const content = await searchAndWait();
        if (content !== want) throw new Error(`the search found another memo first (${content})`);
        await sleep(200);
        const [ms] = await probe.ask('keys-until-match', 'Return', files.paste, ...regionWords(pasteRegion), 60000);
        await target.until(want, 'the memo pasted');
        timed.paste.push(ms);

        await target.clear();
        await probe.ask('focus');
        await probe.ask('settle', ...regionWords(pasteRegion), 300, 60000);
        const [direct] = await probe.ask('keys-until-match', 'Control_L+v', files.paste, ...regionWords(pasteRegion), 60000);
        await target.until(want, 'the memo pasted by Ctrl+V');
        timed.direct.push(direct);
      }
    }
    return timed;
  } finally {
    // The program's processes, looked up while it still runs.
    const tree = pid ? await processTree(pid) : [];
    if (session) await session.close().catch(() => {});
    // A window that hides on close may outlive its driver; it would keep the
    // shortcut's grab from the next program.
    await endProcesses(tree);
    await target.close();
    await removeHome(home);
  }
}

// ---------------------------------------------------------------------------

for (const binary of [probeBinary, targetBinary, ...kinds.map((kind) => programs[kind])]) {
  if (!binary || !(await access(binary, constants.X_OK).then(() => true, () => false))) {
    console.error(`${binary ?? 'a program'} is missing: build norvane, bare_summon, paste_target and xinput_probe (see the README)`);
    process.exit(2);
  }
}

const started = Date.now();
console.log(`load average at the start: ${await loadAverage()}; ${drawing.line}`);
const probe = new Probe(probeBinary);
const table = [];
const work = await makeHome();
try {
  for (const count of counts) {
    const memos = manyMemos(count);
    const files = {
      store: storeText(memos),
      letter: { window: path.join(work, `window-${count}-letter.pixels`), bare: path.join(work, `bare-${count}-letter.pixels`) },
      empty: { window: path.join(work, `window-${count}-empty.pixels`), bare: path.join(work, `bare-${count}-empty.pixels`) },
      paste: path.join(work, `paste-${count}.pixels`),
    };
    const results = Object.fromEntries(kinds.map((kind) => [kind, []]));
    for (let run = 1; run <= runs; run++) {
      for (const kind of kinds) {
        const result = await scene(probe, kind, files, memos);
        results[kind].push(result);
        const list = (values) => values.map((t) => t.toFixed(0)).join('/');
        console.log(
          `${kind.padEnd(6)} ${String(count).padStart(6)} run ${run}: mapped ${list(result.mapped)} ms, ` +
            `focused ${list(result.focused)} ms, letter ${list(result.letter)} ms, typed ${list(result.typed)} ms` +
            (result.paste.length ? `, paste ${list(result.paste)} ms, ctrl+v ${list(result.direct)} ms` : ''),
        );
        await sleep(300);
      }
    }
    const stat = (values) => ({ median: median(values), low: Math.min(...values), high: Math.max(...values) });
    const summary = (list) =>
      Object.fromEntries(['mapped', 'focused', 'letter', 'typed', 'paste', 'direct'].map((key) => [key, stat(list.flatMap((r) => r[key]))]));
    table.push({ count, ...Object.fromEntries(kinds.map((kind) => [kind, summary(results[kind])])) });
  }
} finally {
  await probe.close();
  await removeHome(work);
}

const cell = (s) => (s && Number.isFinite(s.median) ? `${s.median.toFixed(0)} [${s.low.toFixed(0)}-${s.high.toFixed(0)}]` : '-');
console.log(
  `\nmedians over ${runs} runs (${summons} summons each), ranges in brackets, ms; ` +
    `load average at the end ${await loadAverage()}; ${((Date.now() - started) / 60000).toFixed(1)} minutes`,
);
console.log('| memos | measure | Norvane | bare window | ratio | goal |');
console.log('|---|---|---|---|---|---|');
for (const row of table) {
  const line = (name, w, b, goal) => {
    const ratio = w && b && Number.isFinite(w.median) && Number.isFinite(b.median) ? `${(w.median / b.median).toFixed(2)}x` : '-';
    console.log(`| ${row.count} | ${name} | ${cell(w)} | ${cell(b)} | ${ratio} | ${goal ? `${goal}x` : '-'} |`);
  };
  line('shortcut until the window is mapped', row.window?.mapped, row.bare?.mapped);
  line('shortcut until the window has the keyboard', row.window?.focused, row.bare?.focused);
  line('shortcut until the typed letter is visible', row.window?.letter, row.bare?.letter, GOAL);
  line('the letter typed in the field already shown, for scale', row.window?.typed, row.bare?.typed);
  if (row.window && paste) {
    console.log(`| ${row.count} | Enter until the memo is in the other window | ${cell(row.window.paste)} | - | - | - |`);
    console.log(`| ${row.count} | Ctrl+V straight in the other window, for scale | ${cell(row.window.direct)} | - | - | - |`);
  }
}
const bareLetter = table.find((row) => row.bare)?.bare.letter.median;
if (Number.isFinite(bareLetter) && bareLetter > 100) {
  console.log(
    `\nThe bare window's letter read ${bareLetter.toFixed(0)} ms; on an idle machine it reads tens of ms. ` +
      'Either the machine was busy or the measurement is wrong.',
  );
}
