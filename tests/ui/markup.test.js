// The page's markup, run in node: every value from a memo is escaped with
// entities that end in ";", in text and attributes alike, and no markup
// carries an inline style (the page's policy would refuse it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  cardMarkup,
  controlsMarkup,
  editorHeading,
  editorHint,
  editorMarkup,
  escapeHtml,
  menuMarkup,
  settingsMarkup,
  shellMarkup,
  swatchesMarkup,
} from '../../ui/assets/markup.js';

const ENTITY = /&(?:amp|lt|gt|quot|#39);/y;
const DECODE = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };
const decode = (text) => text.replace(/&(?:amp|lt|gt|quot|#39);/g, (entity) => DECODE[entity]);

// Splits markup into tags (with their attributes, decoded) and texts. Throws
// when a character that must be escaped stands bare, or an ampersand begins no
// entity that ends in ";".
function parse(markup) {
  const nodes = [];
  const tag = /<(\/?)([a-z0-9]+)((?:\s+[a-z-]+(?:="[^"<>']*")?)*)\s*>/y;
  const attribute = /\s+([a-z-]+)(?:="([^"]*)")?/g;
  let at = 0;
  let text = '';
  while (at < markup.length) {
    tag.lastIndex = at;
    const found = tag.exec(markup);
    if (found) {
      if (text) nodes.push({ text: decode(text) });
      text = '';
      const attributes = {};
      for (const [, name, value = ''] of found[3].matchAll(attribute)) {
        assert.ok(!(name in attributes), `${name} twice in ${found[0]}`);
        assertEscaped(value, found[0]);
        attributes[name] = decode(value);
      }
      nodes.push({ tag: found[1] + found[2], attributes });
      at = tag.lastIndex;
      continue;
    }
    const ch = markup[at];
    assert.ok(!'<>'.includes(ch), `a bare ${ch} at ${markup.slice(at, at + 40)}`);
    if (ch === '&') {
      ENTITY.lastIndex = at;
      assert.ok(ENTITY.test(markup), `an ampersand that begins no entity: ${markup.slice(at, at + 12)}`);
    }
    text += ch;
    at++;
  }
  if (text) nodes.push({ text: decode(text) });
  return nodes;
}

function assertEscaped(value, context) {
  for (let i = value.indexOf('&'); i >= 0; i = value.indexOf('&', i + 1)) {
    ENTITY.lastIndex = i;
    assert.ok(ENTITY.test(value), `an ampersand that begins no entity in ${context}`);
  }
}

const attributesOf = (nodes, name) => nodes.filter((n) => n.attributes && name in n.attributes).map((n) => n.attributes[name]);
const texts = (nodes) => nodes.filter((n) => 'text' in n).map((n) => n.text);

// A memo whose every text tries to leave its place.
const hostile = {
  id: `x" onmouseover="alert(1)' &amp;`,
  title: `<img src=x onerror='alert(1)'> & "Tom" &amp;`,
  content: `<script>alert(1)</script>\n  'line' & "two" &lt;  \nthree`,
  color: `sky" style="color:red`,
  pinned: false,
  use_count: 4,
  updated_at: '2026-03-11T06:05:00Z',
};
const view = { menuOpen: true };

test('escapeHtml uses only entities that end in ";"', async (t) => {
  const cases = [
    { input: `&<>"'`, want: '&amp;&lt;&gt;&quot;&#39;' },
    { input: '&amp;', want: '&amp;amp;' },
    { input: '&#39', want: '&amp;#39' },
    { input: 'plain 한글', want: 'plain 한글' },
  ];
  for (const c of cases) {
    await t.test(JSON.stringify(c.input), () => {
      assert.equal(escapeHtml(c.input), c.want);
      assert.equal(decode(escapeHtml(c.input)), c.input);
    });
  }
});

test('a card and its open menu keep a memo\'s texts inside their places', async (t) => {
  const nodes = parse(cardMarkup(hostile, view));
  await t.test('the id stands whole in every data-id', () => {
    const ids = attributesOf(nodes, 'data-id');
    assert.ok(ids.length >= 14, `data-id on the card, its menu button, menu items and swatches: ${ids.length}`);
    for (const id of ids) assert.equal(id, hostile.id);
  });
  await t.test('no handler, no style, no element from a memo', () => {
    const names = new Set(nodes.flatMap((n) => Object.keys(n.attributes ?? {})));
    assert.deepEqual([...names].filter((name) => name.startsWith('on') || name === 'style'), []);
    const tags = new Set(nodes.filter((n) => n.tag).map((n) => n.tag.replace('/', '')));
    assert.deepEqual([...tags].sort(), ['article', 'button', 'div', 'h3', 'p', 'span']);
  });
  await t.test('the title in the tooltip, the name and the heading; the preview lines trimmed', () => {
    assert.deepEqual(attributesOf(nodes, 'title').slice(0, 1), [hostile.title]);
    assert.deepEqual(attributesOf(nodes, 'aria-label'), [
      `${hostile.title} <script>alert(1)</script>`,
      `${hostile.title} 메뉴`, // the menu button
      `${hostile.title} 메뉴`, // the menu
      `${hostile.title} 상단 고정`,
      ...['호박', '골드', '하늘', '에메랄드', '바이올렛', '로즈', '오렌지', '라임', '슬레이트', '잉크'].map((label) => `${hostile.title} 색상: ${label}`),
      `${hostile.title} 삭제`,
    ]);
    const shown = texts(nodes);
    assert.ok(shown.includes(hostile.title));
    assert.ok(shown.includes(`'line' & "two" &lt;`));
  });
  await t.test('a colour id outside the palette marks no swatch active', () => {
    const active = nodes.filter((n) => n.attributes?.class?.split(' ').includes('is-active'));
    assert.deepEqual(active, []);
  });
});

test('a card\'s controls are named for their memo: its title, or else the start of its content', async (t) => {
  const long = '가나다라마바사아자차카타파하'.repeat(3);
  const cases = [
    { name: 'a title', memo: { title: 'Door code', content: '4711' }, want: 'Door code' },
    { name: 'no title: the first line of the content', memo: { title: '', content: '\n  first line \nsecond' }, want: 'first line' },
    { name: 'a long first line is cut', memo: { title: '', content: long }, want: `${long.slice(0, 30)}…` },
    { name: 'neither', memo: { title: '', content: ' \n ' }, want: '제목 없음' },
  ];
  for (const c of cases) {
    await t.test(c.name, () => {
      const menuButton = parse(cardMarkup({ ...hostile, ...c.memo }, { menuOpen: false }))
        .find((n) => n.attributes?.['data-action'] === 'toggle-menu');
      assert.equal(menuButton.attributes['aria-label'], `${c.want} 메뉴`);
      assert.equal(menuButton.attributes['aria-expanded'], 'false');
    });
  }
});

test('the editor is a frame without texts of a memo or inline styles; its heading and hint say what is edited', () => {
  const nodes = parse(editorMarkup());
  assert.deepEqual(attributesOf(nodes, 'style'), []);
  assert.deepEqual(attributesOf(nodes, 'value'), []);
  assert.equal(nodes.filter((n) => n.attributes?.class?.split(' ').includes('is-active')).length, 0);
  assert.equal(editorHeading(undefined), '새 메모 작성');
  assert.equal(editorHeading(hostile), '메모 수정');
  assert.equal(editorHint(undefined), '좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다.');
  assert.equal(editorHint(hostile), '좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다. 복사 4회');
  assert.equal(editorHint({ ...hostile, use_count: undefined }), '좌클릭 시 제목이 아니라 내용만 클립보드에 복사됩니다. 복사 0회');
});

test('the swatches are written once for the card menu and the editor', () => {
  const menu = parse(menuMarkup({ ...hostile, color: 'violet' })).filter((n) => n.attributes?.['data-color']);
  const editor = parse(swatchesMarkup('pick-draft-color', 'violet')).filter((n) => n.attributes?.['data-color']);
  const pick = (nodes) => nodes.map(({ attributes: a }) => [a['data-color'], a.title, a.class, a['aria-pressed']]);
  assert.deepEqual(pick(menu), pick(editor));
  assert.equal(menu.length, 10);
  assert.deepEqual(menu.filter((n) => n.attributes.class.includes('is-active')).map((n) => n.attributes['data-color']), ['violet']);
  assert.deepEqual(menu.map((n) => n.attributes['data-action']), Array(10).fill('pick-color'));
  assert.deepEqual(editor.map((n) => n.attributes['data-id']), Array(10).fill(undefined));
});

test('the fixed parts parse cleanly and carry no inline style', () => {
  for (const markup of [shellMarkup(), settingsMarkup(), controlsMarkup({ fontSize: 18, selectionMode: true, selectedCount: 2 }),
    controlsMarkup({ fontSize: 30, selectionMode: false, selectedCount: 0 })]) {
    assert.deepEqual(attributesOf(parse(markup), 'style'), []);
  }
});
