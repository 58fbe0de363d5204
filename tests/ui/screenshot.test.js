// A full board at the window's default size, as people see it: pinned cards
// first in five columns, each in its palette colours, a long title wrapped
// inside its card, a long preview line cut short, an empty memo's placeholder.
// The picture is also written to build/board-1200x860.png for people to look at.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBoard, memoList, repoRoot } from './harness.js';
import { colorFor } from '../../ui/assets/palette.js';

const SAMPLE = [
  { title: '회의실 와이파이', content: 'Norvane-Guest\n비밀번호: blue-otter-42', color: 'sky', pinned: true, use_count: 14 },
  { title: '배송지 주소', content: '서울특별시 마포구 월드컵북로 396\n(우) 03925', color: 'emerald', pinned: true },
  { title: '고객 인사말', content: '안녕하세요, 문의 주셔서 감사합니다.\n확인 후 바로 답변드리겠습니다.', color: 'amber' },
  { title: '계좌 번호', content: '국민 123456-01-234567 (노르베인)', color: 'gold' },
  { title: 'Standup notes template', content: 'Yesterday:\nToday:\nBlockers:', color: 'violet' },
  { title: '환불 안내', content: '환불은 영업일 기준 3~5일이 걸립니다.', color: 'rose' },
  { title: 'SQL: active users', content: 'SELECT id, name FROM users WHERE active = true;', color: 'slate' },
  { title: '택배 반송 문구', content: '반송 요청이 접수되었습니다. 기사님이 방문 예정입니다.', color: 'orange' },
  { title: '점심 메뉴 후보', content: '김치찌개\n비빔밥\n냉면', color: 'lime' },
  { title: 'Release checklist', content: '1. tag\n2. build\n3. sign\n4. upload', color: 'ink' },
  { title: '아주 긴 제목을 가진 메모가 카드 안에서 어떻게 줄바꿈되는지 보여 주는 예시', content: '한 줄짜리 미리보기가 길어지면 말줄임표로 잘려야 합니다. 이 문장은 일부러 아주 길게 썼습니다.', color: 'sky' },
  { title: '빈 내용 메모', content: '\n   \n', color: 'amber' },
];

const rgb = (hex) => `rgb(${[1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16)).join(', ')})`;

test('a board of a dozen memos in several colours at 1200 x 860', async (t) => {
  const board = await openBoard(t, { memos: memoList(SAMPLE), viewport: { width: 1200, height: 860 } });
  const { page } = board;
  await page.evaluate(() => document.fonts.ready);

  const cards = await page.locator('.memo-card').evaluateAll((elements) => elements.map((card) => {
    const box = card.getBoundingClientRect();
    const title = card.querySelector('.memo-title');
    const lines = [...card.querySelectorAll('.memo-preview-line')];
    return {
      title: title.textContent,
      left: Math.round(box.left),
      top: Math.round(box.top),
      inWindow: box.left >= 0 && box.right <= window.innerWidth,
      badge: card.querySelector('.pin-badge')?.textContent ?? null,
      strip: getComputedStyle(card.querySelector('.memo-card__accent')).backgroundColor,
      surface: getComputedStyle(card.querySelector('.memo-card__body')).backgroundColor,
      titleLines: Math.round(title.getBoundingClientRect().height / parseFloat(getComputedStyle(title).lineHeight)),
      titleOverflows: title.scrollWidth > title.clientWidth,
      preview: lines.map((line) => ({ text: line.textContent, empty: line.classList.contains('is-empty'),
        cut: line.scrollWidth > line.clientWidth && getComputedStyle(line).textOverflow === 'ellipsis' })),
    };
  }));

  assert.deepEqual(cards.map((c) => c.title), SAMPLE.map((m) => m.title));
  assert.deepEqual(cards.map((c) => c.badge), SAMPLE.map((m) => (m.pinned ? '고정' : null)));
  assert.equal(new Set(cards.map((c) => c.left)).size, 5, 'five columns');
  assert.deepEqual(cards.slice(0, 5).map((c) => c.top), Array(5).fill(cards[0].top), 'the first five in the first row');
  assert.ok(cards.every((c) => c.inWindow), 'no card reaches past the window');
  for (const [i, memo] of SAMPLE.entries()) {
    const { accent, surface } = colorFor(memo.color);
    // A pinned card's strip is dulled by a filter; its colour stays the palette's.
    assert.deepEqual([cards[i].strip, cards[i].surface], [rgb(accent), rgb(surface)], memo.title);
  }

  const long = cards[10];
  assert.ok(long.titleLines >= 2, `the long title wraps: ${long.titleLines} lines`);
  assert.equal(long.titleOverflows, false);
  assert.deepEqual(long.preview.map((p) => p.cut), [true], 'the long preview line ends in an ellipsis');
  assert.deepEqual(cards[11].preview, [{ text: '내용 없음', empty: true, cut: false }]);
  assert.deepEqual(cards[8].preview.map((p) => p.text), ['김치찌개', '비빔밥'], 'two preview lines at most');
  assert.ok(cards.every((c, i) => i === 10 || c.titleLines < long.titleLines), 'no other title takes as many lines');

  const out = path.join(repoRoot, 'build', 'board-1200x860.png');
  fs.mkdirSync(path.dirname(out), { recursive: true });
  await page.screenshot({ path: out });
});
