// The settings panel against a host that keeps its settings (the host side is
// faked by the harness): the switches and the shortcut go to the host and the
// panel shows its answer, a refused shortcut keeps the old one; Ctrl+Q quits;
// the tray's "설정" opens the panel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';
import { ALTGR_NOTE } from '../../ui/assets/shortcut.js';

const SETTINGS = { shortcut: 'Ctrl+Shift+M', closeToTray: true, startAtLogin: false, pasteAfterCopy: false };
const HELD = '다른 프로그램이 이미 Ctrl+Alt+T 단축키를 쓰고 있습니다. 이전 단축키를 그대로 씁니다.';

// What the panel shows, read from the page.
function panelState(page) {
  return page.evaluate(() => {
    const panel = document.querySelector('.settings-modal');
    if (!panel) return null;
    const shown = (selector) => {
      const element = panel.querySelector(selector);
      return element.hidden ? null : element.textContent;
    };
    return {
      shortcut: panel.querySelector('#settings-shortcut').textContent,
      switches: Object.fromEntries([...panel.querySelectorAll('[data-setting]')].map((box) => [box.dataset.setting, box.checked])),
      recording: panel.querySelector('[data-action="record-shortcut"]').getAttribute('aria-pressed') === 'true',
      hint: shown('#settings-shortcut-hint'),
      note: shown('#settings-altgr-note'),
      message: panel.querySelector('.settings-message').textContent,
    };
  });
}

const focusedInPanel = (page) => page.evaluate(() => Boolean(document.activeElement?.closest('.settings-modal')));

async function openPanel(board) {
  await board.page.locator('[data-action="open-settings"]').click();
  await eventually(async () => assert.notEqual(await panelState(board.page), null));
}

test('the switches go to the host, the panel shows its answer, and Escape gives the focus back', async (t) => {
  const board = await openBoard(t, {
    memos: memoList([{ title: 'one', content: '1' }]),
    settings: SETTINGS,
    refuseSettings: (changes) => ('startAtLogin' in changes ? '자동 시작 항목을 쓸 수 없습니다.' : undefined),
  });
  const { page } = board;
  await openPanel(board);
  assert.deepEqual(await panelState(page), {
    shortcut: 'Ctrl+Shift+M',
    switches: { closeToTray: true, startAtLogin: false, pasteAfterCopy: false },
    recording: false,
    hint: null,
    note: null,
    message: '',
  });
  assert.deepEqual(board.settingsCalls, [['get']]);
  assert.ok(await focusedInPanel(page), 'the panel takes the focus');

  // Each switch by its label; the last one's answer is a refusal.
  const steps = [
    { label: '복사 후 붙여넣기', asked: { pasteAfterCopy: true }, message: '설정을 저장했습니다.',
      switches: { closeToTray: true, startAtLogin: false, pasteAfterCopy: true } },
    { label: '창을 닫아도 트레이에서 계속 실행', asked: { closeToTray: false }, message: '설정을 저장했습니다.',
      switches: { closeToTray: false, startAtLogin: false, pasteAfterCopy: true } },
    { label: '로그인할 때 시작', asked: { startAtLogin: true }, message: '설정 저장 실패: 자동 시작 항목을 쓸 수 없습니다.',
      switches: { closeToTray: false, startAtLogin: false, pasteAfterCopy: true } },
  ];
  for (const step of steps) {
    await page.getByLabel(step.label, { exact: true }).click();
    await eventually(async () => assert.equal((await panelState(page)).message, step.message));
    assert.deepEqual(board.settingsCalls.at(-1), ['set', step.asked]);
    assert.deepEqual((await panelState(page)).switches, step.switches, step.label);
  }

  // The focus goes round inside the panel.
  for (let i = 0; i < 7; i++) {
    await page.keyboard.press(i % 2 ? 'Shift+Tab' : 'Tab');
    await page.keyboard.press('Tab');
    assert.ok(await focusedInPanel(page), `after ${i + 1} rounds of Tab`);
  }

  // Escape closes; the focus is back on the button that opened the panel.
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await panelState(page), null));
  assert.equal(await page.evaluate(() => document.activeElement?.dataset.action), 'open-settings');
  // With the panel closed the board's keys are the board's again.
  await page.keyboard.press('Control+n');
  await eventually(async () => assert.equal(await page.locator('.editor-modal').count(), 1));
});

test('a recorded shortcut goes to the host; a refused one keeps the old and says why', async (t) => {
  const board = await openBoard(t, {
    settings: SETTINGS,
    refuseSettings: (changes) => (changes.shortcut === 'Ctrl+Alt+T' ? HELD : undefined),
  });
  const { page } = board;
  await openPanel(board);
  const record = page.locator('[data-action="record-shortcut"]');

  // Shift alone is not enough; Escape ends the recording and changes nothing.
  await record.click();
  assert.equal((await panelState(page)).recording, true);
  await page.keyboard.press('Shift+KeyA');
  assert.equal((await panelState(page)).hint, 'Ctrl, Alt 또는 Super를 함께 누르세요. F1-F12는 혼자 써도 됩니다.');
  await page.keyboard.press('Escape');
  assert.deepEqual(await panelState(page), {
    shortcut: 'Ctrl+Shift+M', switches: { closeToTray: true, startAtLogin: false, pasteAfterCopy: false },
    recording: false, hint: null, note: null, message: '',
  });

  // Another program holds it: the host's message, the old shortcut.
  await record.click();
  await page.keyboard.press('Control+Alt+KeyT');
  await eventually(async () => assert.equal((await panelState(page)).message, `단축키 변경 실패: ${HELD}`));
  assert.deepEqual(board.settingsCalls.at(-1), ['set', { shortcut: 'Ctrl+Alt+T' }]);
  assert.deepEqual(await panelState(page), {
    shortcut: 'Ctrl+Shift+M', switches: { closeToTray: true, startAtLogin: false, pasteAfterCopy: false },
    recording: false, hint: null, note: null, message: `단축키 변경 실패: ${HELD}`,
  });
  assert.equal(await page.locator('.settings-message').getAttribute('class'), 'settings-message is-error');

  // A free one is taken; with Ctrl+Alt the panel warns about AltGr.
  await record.press('Enter');
  await page.keyboard.press('Control+Alt+KeyK');
  await eventually(async () => assert.equal((await panelState(page)).shortcut, 'Ctrl+Alt+K'));
  assert.deepEqual(board.settingsCalls.at(-1), ['set', { shortcut: 'Ctrl+Alt+K' }]);
  const taken = await panelState(page);
  assert.equal(taken.message, '단축키를 바꿨습니다: Ctrl+Alt+K');
  assert.equal(taken.note, ALTGR_NOTE);
  assert.equal(await page.locator('#settings-altgr-note').isVisible(), true);

  // While recording, Ctrl+Q is a combination to record, not the end of the program.
  await record.click();
  await page.keyboard.press('Control+KeyQ');
  await eventually(async () => assert.equal((await panelState(page)).shortcut, 'Ctrl+Q'));
  assert.equal((await panelState(page)).note, null);
  assert.equal(board.quitCalls, 0);

  // Escape, when nothing is being recorded, closes the panel.
  await page.keyboard.press('Escape');
  await eventually(async () => assert.equal(await panelState(page), null));
});

test('Ctrl+Q quits from the board and from a field', async (t) => {
  const board = await openBoard(t, { memos: memoList([{ title: 'one', content: '1' }]) });
  const { page } = board;
  await board.blur();
  await page.keyboard.press('Control+q');
  await eventually(() => assert.equal(board.quitCalls, 1));
  await page.locator('#memo-search').click();
  await page.keyboard.press('Control+Q');
  await eventually(() => assert.equal(board.quitCalls, 2));
  // Only the reads of the start.
  assert.deepEqual(board.commands().map((c) => c.command), ['load_memos', 'list_conflict_copies']);
});

test('the tray\'s "설정" opens the panel; a host without settings is said so', async (t) => {
  await t.test('with settings', async (t) => {
    const board = await openBoard(t, { settings: { ...SETTINGS, shortcut: 'Ctrl+Alt+M' } });
    const { page } = board;
    await page.evaluate(() => window.dispatchEvent(new Event('norvane:open-settings')));
    await eventually(async () => assert.equal((await panelState(page))?.shortcut, 'Ctrl+Alt+M'));
    assert.equal((await panelState(page)).note, ALTGR_NOTE);
    assert.ok(await focusedInPanel(page));
    // Summoning the window leaves the focus in the panel.
    await page.evaluate(() => window.dispatchEvent(new Event('norvane:summoned')));
    assert.ok(await focusedInPanel(page));
  });
  await t.test('without', async (t) => {
    const board = await openBoard(t);
    const { page } = board;
    await page.locator('[data-action="open-settings"]').click();
    await eventually(async () => assert.equal(await board.flash().textContent(),
      '설정을 열 수 없습니다: 이 버전의 Norvane 호스트에는 설정 기능이 없습니다.'));
    await page.evaluate(() => window.dispatchEvent(new Event('norvane:open-settings')));
    await board.settle();
    assert.equal(await page.locator('.settings-modal').count(), 0);
  });
});
