// The real window beside a bare WebKitGTK page of as many static cards, timed
// as the user feels them: input through XTest, the answer read from the
// screen's pixels (bench/xinput_probe.c), no WebDriver in the timed path.
//
//   dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1200x24" node bench/window_latency.js \
//     [--runs 3] [--actions 5] [--memos 1000,10000,100000] [--kinds window,bare] [--drawing gpu|webkit|straight]
//
// Programs (all from one build made with -DNORVANE_AUTOMATION=ON; Release
// gives the representative figures): NORVANE_BIN (default build/release/norvane),
// BARE_PAGE_BIN (build/release/bare_page), XINPUT_PROBE_BIN (build/release/xinput_probe).
//
// The bare page (bench/bare_page.js) is one static HTML file of as many cards
// with a few lines of script; for the first board the same file without it.
// How WebKit draws under Xvfb is chosen with --drawing (see windowEnvironment
// in bench/bare_page.js): by default composited as on the user's desktop, with
// the software GL's costs that a GPU would not have taken out.
//
// Per memo count and run, for each program:
//   scene   WebKitWebDriver starts the program with "--automation" and is used
//           only to set things up between timed actions: to find where the
//           status bar, the cards and the search field are, to blank the
//           status text before each click, and to save the first card's
//           pixels once the board has settled (the first board's reference).
//   click   a click on a card (the 2nd, 3rd, ...) until the status bar's
//           pixels change (the status text was blanked first, so the click has
//           to write it anew); one click on the first card before them is not
//           timed (the first status text of a session draws its glyphs);
//   narrow  the key "7" in the search field until the first card's pixels change;
//   widen   BackSpace, taking it back, until they change again;
//   board   the program started again on its own (no driver, no automation,
//           a fresh HOME with the same store), from just before its start until
//           the first card shows exactly the reference pixels; "window" is the
//           moment its window was mapped.
//   floor   a click on a small window of the probe's own, which fills itself
//           with another colour when the press reaches it: the display's own
//           answer, the least any program can read; well above a millisecond
//           means the machine is busy. Taken before the clicks, since it
//           takes the focus away, and the window is given it back.
// Before each timed action the probe waits until the window above the search
// field (the status bar and the cards, the pointer's card among them) has
// stayed unchanged for a while, so every action starts from a still screen,
// not in the middle of a hovered card's transition.
//
// It prints each run, then one table of medians (ranges in brackets) with the
// ratio of the window to the bare page and the goal. On an idle machine of two
// cores the bare page's click reads some 50 ms with the default drawing (the
// press through GTK into the page, its handler, the layers painted, joined and
// shown a frame or two later). Outside 40-70 ms the machine was busy or the
// bench is wrong, and it says so. Each pass starts every program twice per
// memo count; on a loaded machine (load average 17 on 2 cores) one pass with
// 3 actions took about 15 minutes, most of it at 100,000 memos, so the
// defaults (3 runs, 5 actions) take about three times a pass, less when idle.
// "--memos 1000,10000" leaves out the slow size. Under WebKitGTK 2.50 the
// bare page of 100,000 cards gives no figures: the status text of its first
// click is not on screen within 120 s, and its web process stays busy for
// many minutes after. Each scene ends its program's processes, the web
// process included, so that none loads the machine under the next figures.

import { spawn } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { Probe, endProcesses, loadAverage, median, option, processTree, programPid } from './xinput_probe.js';

import { COPIED, barePage, runPageSetUp, windowEnvironment } from './bare_page.js';
import { manyMemos, storeText } from '../tests/shell/desktop/fixtures.js';
import { WindowSession, makeHome, removeHome, waitFor } from '../tests/shell/desktop/window_driver.js';

const root = path.resolve(import.meta.dirname, '..');
const runs = Number(option('runs', 3));
const actions = Number(option('actions', 5));
const counts = String(option('memos', '1000,10000,100000')).split(',').map(Number).filter((n) => n > 0);
const kinds = String(option('kinds', 'window,bare')).split(',');
const release = path.join(root, 'build', 'release');
const programs = {
  window: process.env.NORVANE_BIN ?? path.join(release, 'norvane'),
  bare: process.env.BARE_PAGE_BIN ?? path.join(release, 'bare_page'),
};
const probeBinary = process.env.XINPUT_PROBE_BIN ?? path.join(release, 'xinput_probe');
const drawing = windowEnvironment(option('drawing', 'gpu'));

// Goals as ratios of the window to the bare page, by measure and memo count.
const GOALS = {
  board: { 1000: 1.2, 10000: 1.0 },
  click: { 1000: 2, 10000: 3 },
  key: { 1000: 2, 10000: 2 },
};


// ---------------------------------------------------------------------------
// The probe


// Starts `binary` through the probe's board mode and reads its answer.
function timeBoard(binary, args, home, reference, region, timeoutMs) {
  const env = { ...process.env, HOME: home };
  for (const name of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_DOCUMENTS_DIR']) delete env[name];
  return new Promise((resolve, reject) => {
    const child = spawn(
      probeBinary,
      ['board', reference, ...regionWords(region), String(timeoutMs), '--', binary, ...args],
      { env, stdio: ['ignore', 'pipe', 'pipe'] },
    );
    let out = '';
    let err = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.stderr.on('data', (chunk) => (err += chunk));
    child.on('error', reject);
    child.on('exit', () => {
      const [status, windowMs, boardMs] = out.trim().split(' ');
      if (status === 'ok') resolve({ window: Number(windowMs), board: Number(boardMs), exact: true });
      else if (status === 'timeout') resolve({ window: Number(windowMs), board: Number(boardMs), exact: false });
      else reject(new Error(`xinput_probe board: ${out.trim()} ${err.slice(-2000)}`));
    });
  });
}

const regionWords = (r) => [r.x, r.y, r.w, r.h].map((v) => String(Math.round(v)));

// ---------------------------------------------------------------------------
// One program, one run

// Where things are on the page, in the window's pixels, cut to the window.
const PLACES = `
  const scale = devicePixelRatio;
  const box = (element) => {
    if (!element) return null;
    const r = element.getBoundingClientRect();
    const x = Math.max(0, Math.floor(r.left * scale)), y = Math.max(0, Math.floor(r.top * scale));
    const right = Math.min(innerWidth * scale, Math.ceil(r.right * scale));
    const bottom = Math.min(innerHeight * scale, Math.ceil(r.bottom * scale));
    return right > x && bottom > y ? { x, y, w: right - x, h: bottom - y } : null;
  };
  const cards = [...document.querySelectorAll('.memo-grid > .memo-card')].slice(0, arguments[0] + 1);
  return {
    status: box(document.querySelector('.status-bar')),
    search: box(document.getElementById('memo-search')),
    cards: cards.map((card) => box(card.querySelector('.memo-title') ?? card)),
    first: box(cards[0]),
  };`;

const centre = (r) => [Math.round(r.x + r.w / 2), Math.round(r.y + r.h / 2)];

async function scene(probe, kind, count, files) {
  const home = await makeHome(files.store);
  const args = kind === 'bare' ? ['--automation', files.bareScripted] : ['--automation'];
  const session = await WindowSession.start(home, { binary: programs[kind], args });
  let pid;
  try {
    await waitFor(
      () => session.run("return performance.getEntriesByName('norvane:first-board').length > 0;"),
      'the first board',
      600000,
    );
    await runPageSetUp(session, drawing, kind);
    pid = await programPid(session, programs[kind]);
    const [, , , width, height] = await probe.ask('window', pid, 30000);
    const away = [width + 20, height + 20];
    const places = await session.run(PLACES, actions);
    if (!places.status || !places.search || !places.first || places.cards.length < actions + 1) {
      throw new Error(`${kind}: the status bar, the search field or ${actions + 1} cards are not in view`);
    }
    // Everything above the search field: the status bar and the cards in view.
    const still = regionWords({ x: 0, y: 0, w: width, h: places.search.y });
    const floor = [];

    // The first board's reference: the first card, settled, with no pointer over it.
    await probe.ask('move', ...away);
    await probe.ask('settle', ...regionWords(places.first), 1000, 120000);
    await probe.ask('grab', ...regionWords(places.first), files.reference[kind]);

    // The display's floor first: a click on the probe's own window takes the
    // focus from the program, and taking it back repaints the whole window,
    // which must not fall inside a timed click.
    for (let i = 0; i < actions; i++) floor.push((await probe.ask('floor', 10000))[0]);
    await probe.ask('window', pid, 30000);
    const blank = `const f = document.querySelector('.status-bar .flash-message'); if (f) f.textContent = '';`;
    // One click untimed: the first text in the status bar pays for its glyphs
    // and tiles once a session, in either program.
    await probe.ask('settle', ...still, 300, 120000);
    await probe.ask('click', ...centre(places.cards[0]), ...regionWords(places.status), 120000);

    const clicks = [];
    for (let i = 1; i <= actions; i++) {
      // The blank shown first, so that the click's text is a change on screen.
      await probe.ask('mark', ...regionWords(places.status));
      await session.run(blank);
      await probe.ask('changed', 10000);
      await probe.ask('move', ...centre(places.cards[i]));
      await probe.ask('settle', ...still, 300, 120000);
      const [ms] = await probe.ask('click', ...centre(places.cards[i]), ...regionWords(places.status), 120000);
      clicks.push(ms);
    }

    // The search field takes the keyboard through a click of its own.
    await probe.ask('press', ...centre(places.search));
    await waitFor(
      () => session.run("return document.activeElement?.id === 'memo-search' && document.hasFocus();"),
      'the search field to take the keyboard',
      60000,
    );
    const typed = async (key) => {
      try {
        return (await probe.ask('key', key, ...regionWords(places.first), 120000))[0];
      } catch (error) {
        const value = await session.run("return document.getElementById('memo-search').value;");
        throw new Error(`${error.message}; the search field holds "${value}"`);
      }
    };
    const narrow = [];
    const widen = [];
    for (let i = 0; i < actions; i++) {
      await probe.ask('settle', ...still, 300, 120000);
      narrow.push(await typed('7'));
      await probe.ask('settle', ...still, 300, 120000);
      widen.push(await typed('BackSpace'));
    }
    const query = await session.run("return document.getElementById('memo-search').value;");
    if (query !== '') throw new Error(`${kind}: the search field holds "${query}" after the keystrokes`);
    return { clicks, narrow, widen, floor, region: places.first };
  } finally {
    // The program's processes, looked up while it still runs: see endProcesses.
    const tree = pid ? await processTree(pid) : [];
    try {
      await session.close();
    } finally {
      // Also when the driver fails to close: a stuck program is what this ends.
      await endProcesses(tree);
      await removeHome(home);
    }
  }
}

async function firstBoard(kind, count, files, region) {
  const home = await makeHome(files.store);
  try {
    const args = kind === 'bare' ? [files.bareStatic] : [];
    return await timeBoard(programs[kind], args, home, files.reference[kind], region, 600000);
  } finally {
    await removeHome(home);
  }
}

// ---------------------------------------------------------------------------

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
      bareScripted: path.join(work, `bare-${count}.html`),
      bareStatic: path.join(work, `bare-${count}-static.html`),
      reference: { window: path.join(work, `window-${count}.pixels`), bare: path.join(work, `bare-${count}.pixels`) },
    };
    await writeFile(files.bareScripted, barePage(memos, { script: true }));
    await writeFile(files.bareStatic, barePage(memos, { script: false }));
    const results = Object.fromEntries(kinds.map((kind) => [kind, []]));
    for (let run = 1; run <= runs; run++) {
      for (const kind of kinds) {
        let timed;
        try {
          timed = await scene(probe, kind, count, files);
        } catch (error) {
          // A bare page of very many static cards may not answer a click within
          // the probe's two minutes at all; the other program's figures stand.
          console.log(`${kind.padEnd(6)} ${String(count).padStart(6)} run ${run}: no figures (${error.message.split('\n')[0]})`);
          continue;
        }
        await sleep(300);
        const start = await firstBoard(kind, count, files, timed.region);
        await sleep(300);
        const result = { ...timed, ...start };
        results[kind].push(result);
        const list = (values) => values.map((t) => t.toFixed(0)).join('/');
        console.log(
          `${kind.padEnd(6)} ${String(count).padStart(6)} run ${run}: window ${result.window.toFixed(0)} ms, ` +
            `board ${result.exact ? '' : '~'}${result.board.toFixed(0)} ms, click ${list(result.clicks)} ms, ` +
            `narrow ${list(result.narrow)} ms, widen ${list(result.widen)} ms, floor ${list(result.floor)} ms`,
        );
      }
    }
    const summary = (list) => {
      const all = (pick) => list.flatMap(pick);
      const stat = (values) => ({ median: median(values), low: Math.min(...values), high: Math.max(...values) });
      const narrow = stat(all((r) => r.narrow));
      const widen = stat(all((r) => r.widen));
      return {
        window: stat(list.map((r) => r.window)),
        board: stat(list.map((r) => r.board)),
        inexact: list.filter((r) => !r.exact).length,
        click: stat(all((r) => r.clicks)),
        floor: stat(all((r) => r.floor)),
        narrow,
        widen,
        key: narrow.median >= widen.median ? narrow : widen,
      };
    };
    table.push({ count, ...Object.fromEntries(kinds.map((kind) => [kind, summary(results[kind])])) });
  }
} finally {
  await probe.close();
  await removeHome(work);
}

const cell = (s) => (s && Number.isFinite(s.median) ? `${s.median.toFixed(0)} [${s.low.toFixed(0)}-${s.high.toFixed(0)}]` : '-');
console.log(
  `\nmedians over ${runs} runs (${actions} clicks and keys each), ranges in brackets, ms; ` +
    `load average at the end ${await loadAverage()}; ${((Date.now() - started) / 60000).toFixed(1)} minutes`,
);
// The bare page of the fewest memos is a second reference for the larger
// boards: a page of 10,000 static elements is slow in WebKit by itself (each
// keystroke restyles them all, and a click after the pointer has moved to
// another card took over a second in the default drawing), while what the
// user waits for, a status text or the cards in view, is the same at any size.
const least = table.find((row) => row.bare);
const leastHead = least && table.length > 1 ? ` ratio to the bare page of ${least.count} |` : '';
console.log(`| memos | measure | Norvane | bare page | ratio | goal |${leastHead}`);
console.log(`|---|---|---|---|---|---|${leastHead ? '---|' : ''}`);
for (const row of table) {
  const line = (name, key, goal) => {
    const w = row.window?.[key];
    const b = row.bare?.[key];
    const ratio = w && b ? (w.median / b.median).toFixed(2) + 'x' : '-';
    const lb = least?.bare?.[key];
    const toLeast = leastHead ? ` ${w && lb ? (w.median / lb.median).toFixed(2) + 'x' : '-'} |` : '';
    console.log(`| ${row.count} | ${name} | ${cell(w)} | ${cell(b)} | ${ratio} | ${goal ? `${goal}x` : '-'} |${toLeast}`);
  };
  line('window mapped after start', 'window');
  line('first board (cards painted)', 'board', GOALS.board[row.count]);
  line('click until the status bar changes', 'click', GOALS.click[row.count]);
  line('keystroke narrowing', 'narrow');
  line('keystroke widening', 'widen');
  line('keystroke (the slower)', 'key', GOALS.key[row.count]);
  line('display floor (a click on the probe\'s own window)', 'floor');
  for (const kind of kinds) {
    if (row[kind]?.inexact) {
      console.log(`  ${kind} ${row.count}: ${row[kind].inexact} first board(s) never matched the reference; the last change is shown`);
    }
  }
  const bare = row.bare;
  if (bare && bare.key.median > 2 * bare.click.median) {
    console.log(
      `  bare ${row.count}: its keystroke (${bare.key.median.toFixed(0)} ms) is over twice its click: the ` +
        `${row.count} static cards are restyled and laid out on each key, so a keystroke ratio under 1 is no goal met`,
    );
  }
}
const bareClick = table.find((row) => row.bare)?.bare.click.median;
const expected = { gpu: [40, 70], webkit: [60, 120], straight: [5, 30] }[option('drawing', 'gpu')];
if (Number.isFinite(bareClick) && (bareClick < expected[0] || bareClick > expected[1])) {
  console.log(
    `\nThe bare page's click read ${bareClick.toFixed(0)} ms; on an idle machine it reads ${expected.join('-')} ms. ` +
      'Either the machine was busy (see the display floor) or the measurement is wrong.',
  );
}
