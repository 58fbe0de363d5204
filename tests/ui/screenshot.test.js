// A picture of a full board for people to look at: build/board-1200x860.png.
// It is written, not compared.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openBoard, memoList, repoRoot } from './harness.js';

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

test('a board of a dozen memos in several colours at 1200 x 860', async (t) => {
  const board = await openBoard(t, { memos: memoList(SAMPLE), viewport: { width: 1200, height: 860 } });
  const { page } = board;
  assert.equal(await page.locator('.memo-card').count(), SAMPLE.length);
  assert.equal(await page.locator('.memo-card.is-pinned').count(), 2);
  await page.evaluate(() => document.fonts.ready);
  const out = path.join(repoRoot, 'build', 'board-1200x860.png');
  fs.mkdirSync(path.dirname(out), { recursive: true });
  await page.screenshot({ path: out });
  assert.ok(fs.statSync(out).size > 10000, 'the picture was written');
});
