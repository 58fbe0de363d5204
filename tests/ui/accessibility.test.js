// axe-core over the page in Chromium: the board with a card of every colour,
// an open card menu, the editor and the settings panel have no serious or
// critical finding.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { openBoard, memoList, eventually } from './harness.js';
import { PALETTE } from '../../ui/assets/palette.js';

const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Serious and critical findings, one line each: the rule, and where.
async function findings(page) {
  const { violations } = await page.evaluate(() => globalThis.axe.run(document, { resultTypes: ['violations'] }));
  return violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((node) => `${v.id}: ${node.target.join(' ')}: ${node.failureSummary}`));
}

test('the board, a card menu, the editor and the settings panel', async (t) => {
  // A card of each colour; among them a pinned one, an untitled one, one
  // without content and a selected one.
  const memos = memoList(PALETTE.map((color, i) => ({
    title: i === 3 ? '' : `${color.label} 메모`,
    content: i === 5 ? '' : `${color.label} 내용\n둘째 줄`,
    color: color.id,
    pinned: i === 0,
  })));
  const board = await openBoard(t, {
    memos,
    settings: { shortcut: 'Ctrl+Alt+M', closeToTray: true, startAtLogin: false, pasteAfterCopy: true },
  });
  const { page } = board;
  // Evaluated by the test tool, which the page's policy lets past: a script
  // element with the same text would be refused.
  await page.evaluate(axeSource);

  await t.test('the board', async () => {
    await page.locator('[data-action="toggle-selection-mode"]').click();
    await board.card('하늘 메모').click();
    await eventually(async () => assert.equal(await page.locator('.memo-card.is-selected').count(), 1));
    assert.deepEqual(await findings(page), []);
    await page.locator('[data-action="toggle-selection-mode"]').first().click();
  });
  await t.test('an open card menu', async () => {
    await page.getByRole('button', { name: '로즈 메모 메뉴' }).click();
    await eventually(async () => assert.equal(await page.locator('[data-menu-root="true"]').count(), 1));
    assert.deepEqual(await findings(page), []);
    await page.getByRole('button', { name: '로즈 메모 메뉴' }).click();
  });
  await t.test('the editor', async () => {
    await board.card('골드 메모').click({ button: 'right' });
    await eventually(async () => assert.equal(await page.locator('.editor-modal').count(), 1));
    assert.deepEqual(await findings(page), []);
    await page.locator('.editor-header [data-action="close-editor"]').click();
  });
  await t.test('the settings panel, with its note and a message', async () => {
    await page.locator('[data-action="open-settings"]').click();
    await eventually(async () => assert.equal(await page.locator('.settings-modal').count(), 1));
    await page.getByLabel('로그인할 때 시작', { exact: true }).click();
    await eventually(async () => assert.equal(await page.locator('.settings-message').textContent(), '설정을 저장했습니다.'));
    assert.ok(await page.locator('#settings-altgr-note').isVisible());
    assert.deepEqual(await findings(page), []);
  });
});
