// The real window under Xvfb, driven through WebKitWebDriver.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';

import { boardTitles, storeText, threeMemos } from './fixtures.js';
import { CONTROL, WindowSession, makeHome, programProcesses, removeHome, storeFile, waitFor } from './window_driver.js';

const run = promisify(execFile);
const pageRoot = path.resolve(import.meta.dirname, '../../../ui');

const boardTitlesShown = (session) =>
  session.run("return [...document.querySelectorAll('.memo-card .memo-title')].map((t) => t.textContent);");
const statusMessage = (session) => session.run("return document.querySelector('.status-bar .flash-message')?.textContent ?? '';");
const readStore = async (home) => JSON.parse(await readFile(storeFile(home), 'utf8'));

// Opens the window over `home` and waits for the first rendered board.
async function openBoard(home) {
  const session = await WindowSession.start(home);
  try {
    await waitFor(() => session.run("return document.querySelector('.memo-grid') !== null;"), 'the board');
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

describe('a window over a store of three memos', () => {
  let home;
  let session;
  before(async () => {
    home = await makeHome(storeText(threeMemos));
    session = await openBoard(home);
  });
  after(async () => {
    await session?.close();
    await removeHome(home);
  });

  test('is titled Norvane, 1200 × 860, and shows the stored memos pinned first', async () => {
    assert.equal(await session.title(), 'Norvane');
    assert.deepEqual(await session.innerSize(), [1200, 860]);
    assert.deepEqual(await boardTitlesShown(session), boardTitles);
  });

  test('serves the page files as they are in ui/ and answers other paths with 404', async () => {
    const served = await session.run(`return (async () => {
      const get = async (p) => { const r = await fetch(p); return [r.status, r.headers.get('content-type'), await r.text()]; };
      return [location.href, await get('/index.html'), await get('/assets/app.js'), await get('/assets/app.css'),
              await get('/assets/none.js'), await get('/index.htm')];
    })();`);
    const [href, html, script, style, missing, near] = served;
    assert.equal(href, 'norvane://app/index.html');
    for (const [got, file, type] of [
      [html, 'index.html', 'text/html'],
      [script, 'assets/app.js', 'text/javascript'],
      [style, 'assets/app.css', 'text/css'],
    ]) {
      assert.equal(got[0], 200, file);
      assert.match(got[1], new RegExp(`^${type}`), file);
      assert.equal(got[2], await readFile(path.join(pageRoot, file), 'utf8'), file);
    }
    assert.equal(missing[0], 404);
    assert.equal(near[0], 404);
  });

  test('serves the page under its content security policy, which stops inline script but not the bridge', async () => {
    const result = await session.run(`return (async () => {
      const policy = (await fetch('/index.html')).headers.get('content-security-policy');
      const script = document.createElement('script');
      script.textContent = 'window.inlineScriptRan = true;';
      document.body.append(script);
      const image = document.createElement('img');
      image.setAttribute('onerror', 'window.inlineHandlerRan = true;');
      const failed = new Promise((resolve) => image.addEventListener('error', resolve, { once: true }));
      image.src = 'data:,not-an-image';
      document.body.append(image);
      await failed;
      await new Promise((resolve) => setTimeout(resolve, 100));
      script.remove();
      image.remove();
      const memos = await window.norvaneHost.invoke('load_memos');
      return [policy, window.inlineScriptRan === true, window.inlineHandlerRan === true, memos.length];
    })();`);
    assert.deepEqual(result, [
      "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; " +
        "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'",
      false,
      false,
      threeMemos.length,
    ]);
  });

  test('answers several pending calls, and rejects with the error value itself', async () => {
    const replies = await session.run(`return (async () => {
      const host = window.norvaneHost;
      const outcome = (p) => p.then((v) => ['ok', v], (e) => ['error', e]);
      return Promise.all([
        outcome(host.invoke('load_memos', {})),
        outcome(host.invoke('toggle_pin', { id: 'no-such-memo' })),
        outcome(host.invoke('Load_Memos', {})),
        outcome(host.invoke('bulk_move_memos', { ids: ['m-first'], direction: 'UP' })),
        outcome(host.invoke('load_memos')),
        outcome(host.invoke('manual_check_update', {})),
      ]);
    })();`);
    const [load, missing, unknown, badArgument, noArgs, update] = replies;
    assert.equal(load[0], 'ok');
    assert.deepEqual(load[1].map((m) => m.title), boardTitles);
    assert.deepEqual(missing, ['error', '메모를 찾을 수 없습니다.']);
    assert.deepEqual(unknown, ['error', '알 수 없는 명령입니다: Load_Memos']);
    assert.equal(badArgument[0], 'error');
    assert.equal(typeof badArgument[1], 'string');
    assert.match(badArgument[1], /direction/);
    assert.equal(noArgs[0], 'ok');
    // Answered later from the worker pool; the test build has no update endpoint.
    assert.equal(update[0], 'error');
    assert.ok(update[1].startsWith('업데이터 초기화 실패: '), update[1]);
  });

  test('sets the inner size in physical pixels, reports resizes, and refuses bad sizes', async () => {
    const result = await session.run(`return (async () => {
      const win = window.norvaneHost.currentWindow();
      const seen = [];
      const stop = await win.onResized((size) => seen.push(size));
      const refused = [];
      for (const [w, h] of [[0, 500], [800, Number.NaN], ['800', 600], [800, 1e9]]) {
        await win.setInnerSize(w, h).then(() => refused.push('accepted'), (e) => refused.push(typeof e));
      }
      await win.setInnerSize(900 * devicePixelRatio, 650 * devicePixelRatio);
      const deadline = Date.now() + 5000;
      while (!seen.some((s) => s.width === 900 * devicePixelRatio) && Date.now() < deadline) {
        await new Promise((r) => setTimeout(r, 20));
      }
      stop();
      await win.setInnerSize(1200 * devicePixelRatio, 860 * devicePixelRatio);
      const back = Date.now() + 5000;
      while (innerWidth !== 1200 && Date.now() < back) await new Promise((r) => setTimeout(r, 20));
      return { refused, seen, inner: [innerWidth, innerHeight], ratio: devicePixelRatio };
    })();`);
    assert.deepEqual(result.refused, ['string', 'string', 'string', 'string']);
    const ratio = result.ratio;
    assert.deepEqual(result.seen, [{ width: 900 * ratio, height: 650 * ratio }], 'one event for the one change');
    assert.deepEqual(result.inner, [1200, 860]);
  });

  test('a left click on a card puts its content on the clipboard and counts the copy', async () => {
    const [card] = await session.find('.memo-card[data-id="m-second"]');
    await session.click(card);
    const clipboard = await waitFor(async () => {
      const { stdout } = await run('xclip', ['-o', '-selection', 'clipboard']);
      return stdout === threeMemos[1].content ? stdout : undefined;
    }, 'the memo content on the clipboard');
    assert.equal(clipboard, '110-222-333333\n예금주 홍길동');
    const stored = await waitFor(async () => {
      const memos = await readStore(home);
      return memos.find((m) => m.id === 'm-second').use_count === 1 ? memos : undefined;
    }, 'use_count raised in memos.json');
    assert.equal(stored.find((m) => m.id === 'm-first').use_count, 2, 'other memos keep their count');
    // The file is written before the reply reaches the page.
    await waitFor(async () => (await statusMessage(session)) === '메모 내용을 클립보드에 복사했습니다.', 'the status text');
  });
});

// Runs `use` with a window opened over `home` and showing its board, then closes the window.
async function withBoard(home, use) {
  const session = await openBoard(home);
  try {
    return await use(session);
  } finally {
    await session.close();
  }
}

const fontShown = (session) =>
  session.run(`return [document.querySelector('.font-size-indicator').textContent,
    document.documentElement.style.getPropertyValue('--memo-title-size')];`);

describe('view preferences across a restart', () => {
  // Each story opens the window over a store of three memos, does `before` in it,
  // closes it, and checks `after` in the window the next start opens.
  const stories = [
    {
      name: 'a resized window opens at that size on the next start',
      before: async (first) => {
        await first.setWindowRect(1000, 700);
        await waitFor(
          async () => (await first.run("return localStorage.getItem('norvane.window-size');")) === '{"width":1000,"height":700}',
          'the new size in local storage',
        );
      },
      after: async (second) => {
        assert.deepEqual(await waitFor(async () => {
          const size = await second.innerSize();
          return size[0] === 1000 ? size : undefined;
        }, 'the restored size'), [1000, 700]);
      },
    },
    {
      name: 'a kept size larger than the screen opens within the screen',
      before: async (first) => {
        await first.run("localStorage.setItem('norvane.window-size', '{\"width\":20000,\"height\":20000}'); return true;");
      },
      after: async (second) => {
        // The screen is 1600 × 1200 and has no panels or window frames under Xvfb.
        assert.deepEqual(await waitFor(async () => {
          const size = await second.innerSize();
          return size[0] !== 1200 ? size : undefined;
        }, 'the restored size'), [1600, 1200]);
      },
    },
    {
      name: 'the font size chosen with Ctrl+= and Ctrl+- survives a restart',
      before: async (first) => {
        assert.deepEqual(await fontShown(first), ['글자 18px', '18px']);
        await first.chord(CONTROL, '=');
        await first.chord(CONTROL, '=');
        await first.chord(CONTROL, '=');
        await first.chord(CONTROL, '-');
        assert.deepEqual(await fontShown(first), ['글자 20px', '20px']);
      },
      after: async (second) => {
        assert.deepEqual(await fontShown(second), ['글자 20px', '20px']);
      },
    },
  ];
  for (const { name, before: inFirst, after: inSecond } of stories) {
    test(name, async () => {
      const home = await makeHome(storeText(threeMemos));
      try {
        await withBoard(home, inFirst);
        await withBoard(home, inSecond);
      } finally {
        await removeHome(home);
      }
    });
  }
});

describe('a store file changed by another program', () => {
  const draftShown = (session) =>
    session.run("return [document.querySelector('#memo-title')?.value, document.querySelector('#memo-editor')?.value];");
  // Another process writes the store: a sync tool moves a new file into
  // place, a text editor writes the file itself.
  const writers = [
    { name: 'moved into place', script: 'fs.writeFileSync(file + ".part", text); fs.renameSync(file + ".part", file);' },
    { name: 'written in place', script: 'fs.writeFileSync(file, text);' },
  ];
  const writeAsAnotherProgram = (file, text, script) =>
    run(process.execPath, ['-e', `const fs = require('fs'); const [file, text] = process.argv.slice(1); ${script}`, file, text]);

  test('shows the new memo at once, an open editor keeps its draft, and our own writes read nothing again', async (t) => {
    const home = await makeHome(storeText(threeMemos));
    try {
      await withBoard(home, async (session) => {
        // Our own write: a copy of a memo, then the editor opened with a draft typed.
        const [card] = await session.find('.memo-card[data-id="m-second"]');
        await session.click(card);
        await waitFor(async () => (await statusMessage(session)) === '메모 내용을 클립보드에 복사했습니다.', 'the copy');
        await session.chord(CONTROL, 'n');
        await waitFor(() => session.run("return document.activeElement?.id === 'memo-editor';"), 'the editor');
        await session.keys('쓰던 메모');
        const [title] = await session.find('#memo-title');
        await session.click(title);
        await session.keys('새 제목');
        // Well past the watch's quiet time: our write has not been read again.
        await new Promise((resolve) => setTimeout(resolve, 600));
        assert.equal(await statusMessage(session), '메모 내용을 클립보드에 복사했습니다.');

        let memos = await readStore(home);
        for (const { name, script } of writers) {
          memos = [...memos, { ...memos[0], id: `m-${name}`, title: name, pinned: false, sort_order: 9 }];
          await writeAsAnotherProgram(storeFile(home), storeText(memos), script);
          const started = Date.now();
          await waitFor(async () => (await boardTitlesShown(session)).includes(name), `the memo ${name}`);
          t.diagnostic(`${name}: on the board ${Date.now() - started} ms after the write`);
          assert.equal(await statusMessage(session), '다른 프로그램이 바꾼 메모 파일을 다시 읽었습니다.');
          assert.deepEqual(await draftShown(session), ['새 제목', '쓰던 메모']);
        }

        // A copy left beside the store by a sync tool brings up the bar.
        await writeAsAnotherProgram(path.join(path.dirname(storeFile(home)), 'memos-LAPTOP.json'), storeText(threeMemos),
          'fs.writeFileSync(file, text);');
        await waitFor(() => session.run("return !document.querySelector('.conflict-bar').hidden;"), 'the conflict bar');

        // The draft saved lands on the new list.
        const [save] = await session.find('[data-action="save-editor"]');
        await session.click(save);
        await waitFor(async () => (await readStore(home)).some((m) => m.title === '새 제목' && m.content === '쓰던 메모'),
          'the draft saved');
        const titles = (await readStore(home)).map((m) => m.title);
        assert.deepEqual(writers.map(({ name }) => titles.includes(name)), [true, true], 'the other program\'s memos stay');
      });
    } finally {
      await removeHome(home);
    }
  });
});

describe('a store file that cannot be read', () => {
  const cases = [
    { name: 'empty file', text: '', message: /^EOF while parsing a value at line 1 column 0$/ },
    {
      name: 'memo without updated_at',
      text: '[\n  {\n    "id": "x",\n    "content": "c",\n    "completed": true,\n    "use_count": 0,\n    "created_at": "2024-01-02T03:04:05Z"\n  }\n]',
      message: /^missing field `updated_at` at line \d+ column \d+$/,
    },
  ];
  for (const { name, text, message } of cases) {
    test(`${name}: the load failure is shown and the file is never written`, async () => {
      const home = await makeHome(text);
      try {
        const session = await WindowSession.start(home);
        try {
          const prefix = '메모 로드 실패: 메모 데이터 직렬화 중 오류가 발생했습니다: ';
          const shown = await waitFor(async () => {
            const status = await statusMessage(session);
            return status.includes(prefix) ? status : undefined;
          }, 'the load failure in the status bar');
          const detail = shown.slice(shown.indexOf(prefix) + prefix.length);
          assert.match(detail, message);
          // A change is refused too: the store is never replaced by a list built without it.
          const saved = await session.run(`return window.norvaneHost
            .invoke('save_memo', { payload: { title: '새 메모', content: '내용', color: 'sky' } })
            .then((v) => ['ok', v], (e) => ['error', e]);`);
          assert.equal(saved[0], 'error');
          assert.ok(saved[1].startsWith('메모 데이터 직렬화 중 오류가 발생했습니다: '), saved[1]);
        } finally {
          await session.close();
        }
        assert.equal(await readFile(storeFile(home), 'utf8'), text);
        // Only the store file, and the empty lock file writers take turns on.
        const left = (await readdir(path.dirname(storeFile(home)))).filter((name) => name !== '.memos.json.lock');
        assert.deepEqual(left, ['memos.json']);
      } finally {
        await removeHome(home);
      }
    });
  }
});

describe('a page process that dies', () => {
  // WebKitWebDriver ends its session when the page crashes, so the board that
  // comes back is checked on the screen: the same picture as before the crash.
  const screen = async (file) => {
    await run('import', ['-window', 'root', file]);
    return file;
  };
  const differingPixels = async (a, b) => {
    const result = await run('compare', ['-fuzz', '5%', '-metric', 'AE', a, b, 'null:']).catch((error) => error);
    return Number(result.stderr);
  };

  test('is replaced, and the window shows the board again', async () => {
    const home = await makeHome(storeText(threeMemos));
    const session = await openBoard(home);
    let program;
    try {
      await session.run('return new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));');
      await new Promise((done) => setTimeout(done, 500));
      const before = await screen(path.join(home, 'before.png'));
      const processes = await programProcesses(session);
      program = processes.program;
      assert.equal(processes.pages.length, 1, 'one page process');
      process.kill(processes.pages[0], 'SIGKILL');

      await waitFor(async () => {
        const now = await programProcesses(session);
        return now.pages.length === 1 && now.pages[0] !== processes.pages[0];
      }, 'a new page process');
      // Under 1% of the screen may differ (antialiasing); an empty page differs in most of it.
      await waitFor(async () => {
        const differing = await differingPixels(before, await screen(path.join(home, 'after.png')));
        if (differing >= 1600 * 1200 * 0.01) throw new Error(`${differing} pixels differ`);
        return true;
      }, 'the board on the screen again', 20000);
    } finally {
      if (program) process.kill(program, 'SIGTERM');
      await session.close().catch(() => {});
      await removeHome(home);
    }
  });
});

describe('the global shortcut Ctrl+Alt+M', () => {
  test('brings a minimised window back with the focus in the search field and its text selected', async () => {
    const home = await makeHome(storeText(threeMemos));
    const session = await openBoard(home);
    try {
      await session.run(`const field = document.getElementById('memo-search');
        field.value = '주소';
        field.dispatchEvent(new Event('input', { bubbles: true }));
        field.blur();`);
      // Without a window manager (plain Xvfb) minimising may change nothing;
      // the request is made anyway, as a user would minimise the window.
      await session.request('POST', '/window/minimize', {}).catch(() => {});
      await run('xdotool', ['key', '--clearmodifiers', 'ctrl+alt+m']);
      await waitFor(
        () => session.run(`const field = document.activeElement;
          return field?.id === 'memo-search' && field.value === '주소' && field.selectionStart === 0 &&
            field.selectionEnd === field.value.length && document.hasFocus() && document.visibilityState === 'visible';`),
        'the search field to have the focus with its text selected',
      );
      assert.deepEqual(await boardTitlesShown(session), ['주소']);
    } finally {
      await session.close();
      await removeHome(home);
    }
  });
});
