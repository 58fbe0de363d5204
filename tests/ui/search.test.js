// The search, run in node: the query, the Hangul initials, and the prepared
// texts the board keeps from one reply to the next.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { SearchIndex, initialsOf, searchQuery } from '../../ui/assets/search.js';

test('searchQuery: initials only when every letter is an initial consonant', async (t) => {
  const cases = [
    { text: 'ㅎㅇㅅ', want: { plain: 'ㅎㅇㅅ', initials: 'ㅎㅇㅅ' } },
    { text: '  ㅎㅇ ㅅ ', want: { plain: 'ㅎㅇ ㅅ', initials: 'ㅎㅇㅅ' } },
    { text: 'ㄲㅆ', want: { plain: 'ㄲㅆ', initials: 'ㄲㅆ' } },
    { text: '회ㅇ', want: { plain: '회ㅇ', initials: null } },
    { text: 'ㄳ', want: { plain: 'ㄳ', initials: null }, name: 'a final-only cluster is no initial' },
    { text: 'ㅏ', want: { plain: 'ㅏ', initials: null }, name: 'a vowel' },
    { text: 'ABC', want: { plain: 'abc', initials: null } },
    { text: '   ', want: { plain: '', initials: null } },
  ];
  for (const c of cases) await t.test(c.name ?? c.text, () => assert.deepEqual(searchQuery(c.text), c.want));
});

test('initialsOf: syllables give their initials, spaces are left out, anything else stops the run', async (t) => {
  const cases = [
    { text: '회의실', want: 'ㅎㅇㅅ' },
    { text: '회의 실', want: 'ㅎㅇㅅ' },
    { text: '까치 쌀', want: 'ㄲㅊㅆ' },
    { text: '회의-실', want: 'ㅎㅇ\0ㅅ' },
    { text: 'a회', want: '\0ㅎ' },
    { text: '힣가', want: 'ㅎㄱ', name: 'the last and first syllables' },
    { text: 'ㅎㅇ', want: 'ㅎㅇ', name: 'consonant letters stand for themselves' },
  ];
  for (const c of cases) await t.test(c.name ?? c.text, () => assert.equal(initialsOf(c.text), c.want));
});

test('the search filter with initials', async (t) => {
  const list = [
    { id: 'title', title: '회의실 예약', content: '' },
    { id: 'content', title: 'Room', content: '본관 회의 실' },
    { id: 'split', title: '회의', content: '실무' },
    { id: 'broken', title: '회의/실', content: '' },
    { id: 'plain', title: '메모', content: '회ㅇ' },
  ];
  const cases = [
    { query: 'ㅎㅇㅅ', want: ['title', 'content'], name: 'not across title and content, not across a stop' },
    { query: 'ㅎㅇ', want: ['title', 'content', 'split', 'broken', 'plain'], name: 'a consonant letter in the text counts as itself' },
    { query: '회ㅇ', want: ['plain'], name: 'a mixed query is plain text' },
    { query: 'ㅁㅁ', want: ['plain'] },
  ];
  for (const c of cases) {
    await t.test(c.name ?? c.query, () => assert.deepEqual(new SearchIndex().filter(list, c.query).map((m) => m.id), c.want));
  }
});

test('the prepared texts are kept for memos whose title and content stay, and made anew for the others', async (t) => {
  const first = [
    { id: 'a', title: '회의실 예약', content: '3층', color: 'amber' },
    { id: 'b', title: 'Groceries', content: 'milk', color: 'sky' },
    { id: 'c', title: '주간 보고', content: '금요일', color: 'lime' },
  ];
  const index = new SearchIndex();
  assert.deepEqual(index.filter(first, 'ㅎㅇㅅ').map((m) => m.id), ['a']);
  const before = index.preparedFor(first);

  // The next reply: a new list of new records, as every reply is; b's title
  // changed, c only its colour, and a new memo d came.
  const second = [
    { ...first[0] },
    { ...first[1], title: '회의실 열쇠' },
    { ...first[2], color: 'ink' },
    { id: 'd', title: 'Door code', content: '4711', color: 'amber' },
  ];
  await t.test('a search over the new list sees the new texts', () => {
    assert.deepEqual(index.filter(second, 'ㅎㅇㅅ').map((m) => m.id), ['a', 'b']);
    assert.deepEqual(index.filter(second, 'groceries').map((m) => m.id), []);
    assert.deepEqual(index.filter(second, 'door').map((m) => m.id), ['d']);
  });
  await t.test('unchanged texts keep what was prepared for them, changed and new ones are prepared', () => {
    const after = index.preparedFor(second);
    assert.equal(after.get('a'), before.get('a'));
    assert.equal(after.get('c'), before.get('c'), 'a colour change keeps the prepared text');
    assert.notEqual(after.get('b'), before.get('b'));
    assert.equal(after.get('d').title, 'Door code');
    assert.deepEqual([...after.keys()], ['a', 'b', 'c', 'd']);
  });
  await t.test('the same list asks for nothing new, and a memo that went is forgotten', () => {
    assert.equal(index.preparedFor(second), index.preparedFor(second));
    const third = second.filter((m) => m.id !== 'a');
    assert.deepEqual([...index.preparedFor(third).keys()], ['b', 'c', 'd']);
    assert.deepEqual(index.filter(third, '회의').map((m) => m.id), ['b']);
  });
  await t.test('an empty search lets the list itself through, with nothing prepared', () => {
    const fresh = new SearchIndex();
    assert.equal(fresh.filter(second, '  '), second);
  });
});
