// The board as it is drawn: search, count, empty board, literal texts, colours,
// narrow windows.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openBoard, memoList, eventually } from './harness.js';

const fruit = memoList([
  { title: 'apple pie', content: 'flour and apples' },
  { title: 'banana bread', content: 'ripe bananas' },
  { title: 'apricot jam', content: 'sugar' },
]);

test('typing in the search field survives the re-render', async (t) => {
  const board = await openBoard(t, { memos: fruit });
  const { page } = board;
  await page.locator('#memo-search').click();
  await page.keyboard.type('ap');
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['apple pie', 'apricot jam']));

  // The caret goes back between the two letters; the next key lands there.
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.type('x');
  await eventually(async () => assert.equal(await board.countText().textContent(), '전체 메모 0개'));
  const afterInsert = await page.evaluate(() => ({
    id: document.activeElement?.id,
    value: document.activeElement?.value,
    caret: [document.activeElement?.selectionStart, document.activeElement?.selectionEnd],
  }));
  assert.deepEqual(afterInsert, { id: 'memo-search', value: 'axp', caret: [2, 2] });

  // Backspace at the caret removes the inserted letter, and the caret stays put.
  await page.keyboard.press('Backspace');
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['apple pie', 'apricot jam']));
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.value,
    document.activeElement.selectionStart]), ['memo-search', 'ap', 1]);
});

test('Hangul composed in the search field arrives whole and filters the board', async (t) => {
  const memos = memoList([{ title: '회의 메모', content: '안건' }, { title: 'Groceries', content: 'milk' }]);
  const board = await openBoard(t, { memos });
  const { page } = board;
  await page.locator('#memo-search').click();
  const ime = await page.context().newCDPSession(page);
  // An input method shows each syllable while building it, then commits it;
  // a render in between would replace the field and break the syllable.
  for (const [steps, syllable] of [[['ㅁ', '메'], '메'], [['ㅁ', '모'], '모']]) {
    for (const text of steps) {
      await ime.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
    }
    await ime.send('Input.insertText', { text: syllable });
  }
  await eventually(async () => assert.deepEqual(await board.cardTitles(), ['회의 메모']));
  assert.deepEqual(await page.evaluate(() => [document.activeElement?.id, document.activeElement?.value,
    document.activeElement?.selectionStart]), ['memo-search', '메모', 2]);
  assert.equal(await board.countText().textContent(), '전체 메모 1개');
});

test('the board keeps its place when it is drawn anew', async (t) => {
  // Titles of one to four lines, so cards out of view cannot be guessed at one height.
  const memos = memoList(Array.from({ length: 90 }, (_, i) => ({
    title: `memo ${i} ${'long words in the title '.repeat(i % 4 * 3)}`,
    content: i % 3 ? `line ${i}\nsecond line` : '',
  })));
  const board = await openBoard(t, { memos });
  const { page } = board;
  // The first card reaching into the board's view and where its top stands.
  const place = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(() => {
    const view = document.querySelector('.memo-board');
    const top = view.getBoundingClientRect().top;
    const card = [...document.querySelectorAll('.memo-card')].find((c) => c.getBoundingClientRect().bottom > top);
    resolve([card.querySelector('.memo-title').textContent, Math.round(card.offsetTop - view.scrollTop)]);
  }))));
  for (const scrollTop of [2300, 5100]) {
    await page.locator('.memo-board').evaluate((view, y) => { view.scrollTop = y; }, scrollTop);
    const before = await place();
    await page.locator('[data-action="toggle-selection-mode"]').click();
    await eventually(async () => assert.deepEqual(await place(), before, 'after entering selection mode'));
    await page.locator('.selection-bar [data-action="toggle-selection-mode"]').click();
    await eventually(async () => assert.deepEqual(await place(), before, 'after leaving it'));
  }
});

test('an empty board invites the first memo', async (t) => {
  const board = await openBoard(t);
  const { page } = board;
  assert.equal(await board.countText().textContent(), '메모가 없습니다. + 버튼으로 첫 메모를 만들어 보세요.');
  assert.equal(await board.flash().count(), 0);
  assert.equal(await page.locator('.memo-board .memo-grid').count(), 1);
  assert.equal(await page.locator('.memo-card').count(), 0);
  assert.equal(await page.locator('.hero [data-action="create"]').textContent(), '+ 새 메모');
  assert.equal(await page.locator('.bottom-bar .font-size-indicator').textContent(), '글자 18px');
  assert.equal(await page.locator('.bottom-bar [data-action="toggle-selection-mode"]').textContent(), '선택 모드');
  assert.equal(await page.locator('.modal-backdrop').count(), 0);
  assert.deepEqual(board.pageErrors, []);
});

test('the search filters titles and contents and counts what it lets through', async (t) => {
  const memos = memoList([
    ...fruit.map(({ title, content }) => ({ title, content })),
    ...Array.from({ length: 7 }, (_, i) => ({ title: `note ${i}`, content: `plain text ${i}` })),
  ]);
  const board = await openBoard(t, { memos });
  const { page } = board;
  assert.equal(await board.countText().textContent(), '전체 메모 10개');

  const cases = [
    { query: 'AP', titles: ['apple pie', 'apricot jam'] },        // capitals find lower case
    { query: 'ANANA', titles: ['banana bread'] },                  // inside a longer word, in content too
    { query: 'suga', titles: ['apricot jam'] },                    // content only
    { query: '   ', titles: memos.map((m) => m.title) },           // spaces only: everything
    { query: '  APPLE ', titles: ['apple pie'] },                 // trimmed: 'apples' in content too
    { query: 'nothing like this', titles: [] },
  ];
  for (const { query, titles } of cases) {
    await page.locator('#memo-search').fill(query);
    await eventually(async () => {
      assert.deepEqual(await board.cardTitles(), titles, `query ${JSON.stringify(query)}`);
      assert.equal(await board.countText().textContent(), `전체 메모 ${titles.length}개`);
    });
  }
});

test('markup, ampersands and quotes show literally and run nothing', async (t) => {
  const title = `<img src=x onerror="window.__pwned='title'"> & &amp; "dq" 'sq'`;
  const content = `<script>window.__pwned='content'</script>\n  <b onmouseover="window.__pwned='b'">bold</b> & 'q' "q"  `;
  const board = await openBoard(t, { memos: memoList([{ title, content }]) });
  const { page } = board;
  const card = page.locator('.memo-card');

  assert.equal(await card.locator('.memo-title').textContent(), title);
  assert.equal(await card.getAttribute('title'), title);
  assert.deepEqual(await card.locator('.memo-preview-line').allTextContents(), [
    `<script>window.__pwned='content'</script>`,
    `<b onmouseover="window.__pwned='b'">bold</b> & 'q' "q"`,
  ]);
  assert.equal(await page.locator('#app img, #app script, #app b').count(), 0);

  // The same texts reach the editor's fields intact.
  await card.click({ button: 'right' });
  assert.equal(await page.locator('#memo-title').inputValue(), title);
  assert.equal(await page.locator('#memo-editor').inputValue(), content);
  await page.locator('.editor-modal [data-action="close-editor"]').click();

  // Typed into the search field, the same characters survive every re-render.
  const query = `"dq" 'sq'`;
  await page.locator('#memo-search').click();
  await page.keyboard.type(query);
  await eventually(async () => assert.equal(await board.countText().textContent(), '전체 메모 1개'));
  assert.equal(await page.locator('#memo-search').inputValue(), query);
  await page.locator('#memo-search').fill(`${query}<i>&amp;`);
  await eventually(async () => assert.equal(await board.countText().textContent(), '전체 메모 0개'));
  assert.equal(await page.locator('#memo-search').inputValue(), `${query}<i>&amp;`);

  assert.equal(await page.evaluate(() => window.__pwned), undefined);
  assert.deepEqual(board.pageErrors, []);
});

test('a colour outside the palette is drawn amber with no active swatch', async (t) => {
  // The back end normalises colours it reads, so the unknown id is put into its reply.
  const memos = memoList([{ title: 'odd', content: 'odd body' }, { title: 'blue', content: 'sky body', color: 'sky' }]);
  const board = await openBoard(t, {
    memos,
    rewriteReply: (command, value) => {
      const odd = (list) => list.map((m) => (m.title === 'odd' ? { ...m, color: 'purple' } : m));
      if (Array.isArray(value?.memos)) return { ...value, memos: odd(value.memos) };
      if (Array.isArray(value?.changed)) return { ...value, changed: odd(value.changed) };
      return value;
    },
  });
  const { page } = board;
  const colours = (card) => card.evaluate((el) => [
    el.style.getPropertyValue('--memo-accent').trim().toLowerCase(),
    el.style.getPropertyValue('--memo-surface').trim().toLowerCase(),
  ]);
  assert.deepEqual(await colours(board.card('odd')), ['#f59e0b', '#fff7ed']);
  assert.deepEqual(await colours(board.card('blue')), ['#0ea5e9', '#eff6ff']);

  const activeSwatches = async (title) => {
    await board.card(title).locator('[data-action="toggle-menu"]').click();
    const menu = board.card(title).locator('.memo-menu');
    assert.equal(await menu.locator('.color-swatch').count(), 10);
    return menu.locator('.color-swatch.is-active').evaluateAll((els) => els.map((el) => el.dataset.color));
  };
  assert.deepEqual(await activeSwatches('blue'), ['sky']);
  assert.deepEqual(await activeSwatches('odd'), []);

  // The editor keeps the stored id: amber fields, no active swatch, and a save sends it unchanged.
  await board.card('odd').click({ button: 'right' });
  assert.equal(await page.locator('.editor-color-grid .color-swatch.is-active').count(), 0);
  assert.equal((await page.locator('#memo-title').evaluate((el) => el.style.getPropertyValue('--memo-accent'))).trim().toLowerCase(), '#f59e0b');
  await page.locator('[data-action="save-editor"]').click();
  await eventually(() => assert.equal(board.commands('save_memo').length, 1));
  assert.equal(board.commands('save_memo')[0].args.payload.color, 'purple');
});

test('narrow windows stack the bottom bar at 980 px and use one column at 720 px', async (t) => {
  const memos = memoList(Array.from({ length: 6 }, (_, i) => ({ title: `card ${i}`, content: `body ${i}` })));
  const board = await openBoard(t, { memos });
  const { page } = board;
  const layout = () => page.evaluate(() => {
    const style = (selector) => getComputedStyle(document.querySelector(selector));
    const lefts = [...document.querySelectorAll('.memo-card')].map((el) => Math.round(el.getBoundingClientRect().left));
    return {
      bottomBar: style('.bottom-bar').flexDirection,
      searchBar: style('.search-bar').flexDirection,
      hero: style('.hero').flexDirection,
      shellPadding: style('.shell').paddingLeft,
      columns: new Set(lefts).size,
    };
  });
  const cases = [
    { width: 1200, bottomBar: 'row', hero: 'row', shellPadding: '20px', columns: 5 },
    { width: 981, bottomBar: 'row', hero: 'row', shellPadding: '20px' },
    { width: 980, bottomBar: 'column', searchBar: 'column', hero: 'row', shellPadding: '20px' },
    { width: 721, bottomBar: 'column', hero: 'row', shellPadding: '20px' },
    { width: 720, bottomBar: 'column', hero: 'column', shellPadding: '16px', columns: 1 },
  ];
  for (const { width, ...want } of cases) {
    await page.setViewportSize({ width, height: 860 });
    const got = await layout();
    for (const [key, value] of Object.entries(want)) assert.equal(got[key], value, `${key} at ${width} px`);
    if (width === 721) assert.ok(got.columns > 1, `several columns at 721 px, got ${got.columns}`);
  }
});

test('a Korean title wraps between words, and a word longer than the card still breaks to fit', async (t) => {
  const words = ['회의록', '정리하기', '다음주', '월요일까지', '팀장님께', '보고드릴', '내용입니다'];
  const long = '가나다라마바사아자차카타파하'.repeat(4);
  const memos = memoList([{ title: [...words, ...words].join(' '), content: 'a' }, { title: long, content: 'b' }]);
  const board = await openBoard(t, { memos });
  // The number of lines each word of a title stands on, and whether the title overflows its card.
  const lines = (title) => board.card(title).locator('.memo-title').evaluate((heading) => {
    const text = heading.firstChild;
    const spans = [];
    let start = 0;
    for (const word of text.data.split(' ')) {
      const range = document.createRange();
      range.setStart(text, start);
      range.setEnd(text, start + word.length);
      spans.push(new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size);
      start += word.length + 1;
    }
    return { spans, overflows: heading.scrollWidth > heading.clientWidth };
  });
  const wrapped = await lines([...words, ...words].join(' '));
  assert.ok(wrapped.spans.length === 14 && wrapped.spans.every((n) => n === 1), `each word on one line: ${wrapped.spans}`);
  const heading = board.card([...words, ...words].join(' ')).locator('.memo-title');
  assert.ok((await heading.boundingBox()).height > 40, 'the title takes more than one line');
  const broken = await lines(long);
  assert.ok(broken.spans[0] > 1, 'the long word is broken over lines');
  assert.equal(broken.overflows, false);
});

test('a text from the host shows in the status bar until the next action speaks', async (t) => {
  const board = await openBoard(t, { memos: fruit });
  const { page } = board;
  const notice = '0.6.0 버전이 나왔습니다. 시스템의 패키지 관리자로 설치하세요.';
  await page.evaluate((text) => window.dispatchEvent(new CustomEvent('norvane:status', { detail: text })), notice);
  await eventually(async () => assert.equal(await board.flash().textContent(), notice));
  // The board and the count are drawn as before beside it.
  assert.equal(await board.countText().textContent(), '전체 메모 3개');
  assert.deepEqual(await board.cardTitles(), ['apple pie', 'banana bread', 'apricot jam']);

  await board.card('banana bread').click();
  await eventually(async () => assert.equal(await board.flash().textContent(), '메모 내용을 클립보드에 복사했습니다.'));
  assert.deepEqual(board.pageErrors, []);
});
