// Store files for the window tests, in the program's own indented form.

const memo = (fields) => ({
  color: 'amber',
  completed: true,
  use_count: 0,
  pinned: false,
  sort_order: 0,
  created_at: '2024-01-02T03:04:05Z',
  updated_at: '2024-01-02T03:04:05Z',
  ...fields,
});

export const threeMemos = [
  memo({ id: 'm-first', title: '주소', content: '서울시 마포구 1-2', color: 'sky', use_count: 2 }),
  memo({ id: 'm-second', title: '계좌', content: '110-222-333333\n예금주 홍길동', sort_order: 1 }),
  memo({ id: 'm-pinned', title: '인사말', content: '안녕하세요!', pinned: true, color: 'rose' }),
];

// The titles as the board must show them: the pinned memo first.
export const boardTitles = ['인사말', '주소', '계좌'];

export function storeText(memos) {
  const keys = ['id', 'title', 'content', 'color', 'completed', 'use_count', 'pinned', 'sort_order', 'created_at', 'updated_at'];
  const objects = memos.map((m) => `  {\n${keys.map((k) => `    ${JSON.stringify(k)}: ${JSON.stringify(m[k])}`).join(',\n')}\n  }`);
  return `[\n${objects.join(',\n')}\n]`;
}

// `count` memos with short distinct titles and contents.
export function manyMemos(count) {
  const colors = ['amber', 'gold', 'sky', 'emerald', 'violet', 'rose', 'orange', 'lime', 'slate', 'ink'];
  return Array.from({ length: count }, (_, i) =>
    memo({
      id: `00000000-0000-4000-8000-${String(i).padStart(12, '0')}`,
      title: `메모 ${i + 1}`,
      content: `내용 ${i + 1}\n둘째 줄 ${i + 1}`,
      color: colors[i % colors.length],
      pinned: i % 97 === 0,
      sort_order: i,
      use_count: i % 7,
    }),
  );
}
