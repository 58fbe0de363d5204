// The page's content security policy, as the page declares it and with no
// bypass in the browser: nothing runs but the page's own script files, and the
// board draws its colours and works all the same.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually, origin } from './harness.js';

test('an inline script, an inline handler, eval and a style attribute are refused, and the board works', async (t) => {
  const board = await openBoard(t, { memos: memoList([
    { title: 'Alpha', content: 'alpha content', color: 'sky' },
    { title: 'Beta', content: 'beta content', color: 'rose', pinned: true },
  ]) });
  const { page } = board;

  const policy = await page.evaluate(() => document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content);
  const directives = Object.fromEntries(policy.split(';').map((part) => part.trim().split(/\s+/)).map(([name, ...values]) => [name, values.join(' ')]));
  assert.deepEqual(
    ['default-src', 'script-src', 'style-src', 'connect-src', 'object-src', 'base-uri'].map((name) => directives[name]),
    ["'none'", "'self'", "'self'", "'self'", "'none'", "'none'"],
  );

  const outcome = await page.evaluate(async () => {
    const script = document.createElement('script');
    script.textContent = 'window.__ran = "inline script";';
    document.body.append(script);
    const handler = document.createElement('button');
    handler.setAttribute('onclick', 'window.__ran = "inline handler";');
    document.body.append(handler);
    handler.click();
    const attempt = (run) => {
      try {
        return run();
      } catch (error) {
        return error.name;
      }
    };
    // Run in a task of the page's own: the tool's evaluation itself is let past the policy.
    const later = (run) => new Promise((resolve) => setTimeout(() => resolve(attempt(run)), 0));
    const evaluated = await later(() => eval('"eval ran"'));
    const made = await later(() => new Function('return "Function ran"')());
    const styled = document.createElement('p');
    styled.setAttribute('style', 'color: rgb(255, 0, 0)');
    document.body.append(styled);
    const base = document.createElement('base');
    base.href = 'http://elsewhere.invalid/';
    document.head.prepend(base);
    const baseURI = document.baseURI;
    base.remove();
    await new Promise((resolve) => setTimeout(resolve, 50));
    return { ran: window.__ran ?? null, evaluated, made, color: getComputedStyle(styled).color, baseURI };
  });
  assert.deepEqual(outcome, {
    ran: null,
    evaluated: 'EvalError',
    made: 'EvalError',
    color: 'rgb(31, 41, 55)', // the page's own text colour, not the attribute's
    baseURI: `${origin}/index.html`,
  });
  await eventually(() => assert.deepEqual(new Set(board.violations.map((v) => v.split(':')[0])),
    new Set(['script-src-elem', 'script-src-attr', 'script-src', 'style-src-attr', 'base-uri'])));
  board.takeViolations();

  // The board's own colours are set through the style objects, which the policy allows.
  const background = (locator) => locator.evaluate((el) => getComputedStyle(el).backgroundColor);
  assert.equal(await background(board.card('Alpha').locator('.memo-card__body')), 'rgb(239, 246, 255)');
  assert.equal(await background(board.card('Beta').locator('.memo-card__accent')), 'rgb(244, 63, 94)');
  await board.card('Alpha').locator('[data-action="toggle-menu"]').click();
  assert.equal(await background(board.card('Alpha').locator('[data-color="violet"]')), 'rgb(139, 92, 246)');
  await board.card('Alpha').locator('[data-action="pick-color"][data-color="lime"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 색상을 변경했습니다.'));
  assert.equal(await background(board.card('Alpha').locator('.memo-card__accent')), 'rgb(132, 204, 22)');

  await page.locator('.status-bar').click();
  await board.card('Alpha').click();
  await eventually(() => assert.deepEqual(board.clipboard(), ['alpha content']));
  await board.card('Beta').click({ button: 'right' });
  assert.equal(await page.locator('#memo-title').evaluate((el) => getComputedStyle(el).borderTopColor), 'rgb(244, 63, 94)');
  await page.locator('#memo-editor').fill('beta, edited');
  await page.locator('[data-action="save-editor"]').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모가 수정되었습니다.'));
  assert.deepEqual(board.readStore().map((m) => m.content), ['beta, edited', 'alpha content']);
  // What the board itself did was refused nowhere (checked again after the story).
  assert.deepEqual(board.takeViolations(), []);
});
