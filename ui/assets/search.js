// The search. A query is the search text trimmed and in lower case; a memo
// passes when its title or its content holds it. A query made only of Hangul
// initial consonants ("ㅎㅇㅅ") also finds consecutive syllables with those
// initials ("회의실"); white space is left out on both sides, so the initials
// run on across the space between two words ("회의 실" too), while any other
// character ends the run. Each memo's search text is prepared once and kept
// while its title and content stay (SearchIndex); only the query is worked
// out per keystroke.

// The nineteen initial consonants in syllable order, as compatibility letters.
const INITIALS = 'ㄱㄲㄴㄷㄸㄹㅁㅂㅃㅅㅆㅇㅈㅉㅊㅋㅌㅍㅎ';
const INITIAL_SET = new Set(INITIALS);
const HANGUL_FIRST = 0xac00;
const HANGUL_LAST = 0xd7a3;
const SYLLABLES_PER_INITIAL = 21 * 28;

// The initials of a text's syllables (a consonant letter standing alone is its
// own initial); white space is dropped and every other character becomes a
// stop (NUL), which no query holds.
export function initialsOf(text) {
  let out = '';
  for (const ch of String(text ?? '')) {
    const code = ch.codePointAt(0);
    if (code >= HANGUL_FIRST && code <= HANGUL_LAST) {
      out += INITIALS[Math.floor((code - HANGUL_FIRST) / SYLLABLES_PER_INITIAL)];
    } else if (INITIAL_SET.has(ch)) {
      out += ch;
    } else if (!/\s/.test(ch)) {
      out += '\0';
    }
  }
  return out;
}

// The query of a search text: `plain` for the substring match ('' lets every
// memo through), `initials` when the query is made only of initial consonants
// (spaces aside), else null.
export function searchQuery(searchText) {
  const plain = String(searchText ?? '').trim().toLowerCase();
  const letters = plain.replace(/\s+/g, '');
  const initials = letters !== '' && [...letters].every((ch) => INITIAL_SET.has(ch)) ? letters : null;
  return { plain, initials };
}

// A memo's prepared search text. Title and content are joined by a NUL so
// that no query matches across the two; the initials are worked out the first
// time an initials query asks for them.
export function prepareSearch(memo) {
  const title = String(memo.title ?? '');
  const content = String(memo.content ?? '');
  let initials = null;
  return {
    title,
    content,
    text: `${title.toLowerCase()}\0${content.toLowerCase()}`,
    initials() {
      initials ??= `${initialsOf(title)}\0${initialsOf(content)}`;
      return initials;
    },
  };
}

export function matchesQuery(prepared, query) {
  if (query.plain === '' || prepared.text.includes(query.plain)) return true;
  return query.initials !== null && prepared.initials().includes(query.initials);
}

// The prepared search texts of the memo list the board shows. Every reply is
// a new list; its texts are prepared when a search first needs them, and a
// memo whose title and content are unchanged keeps what was prepared for it
// before, so a reply that changes one memo prepares one text.
export class SearchIndex {
  #prepared = new Map(); // memo id -> prepared search text
  #list = null; // the list they were prepared for

  // The prepared texts of `memos`, by memo id.
  preparedFor(memos) {
    if (this.#list === memos) return this.#prepared;
    const next = new Map();
    for (const memo of memos) {
      const old = this.#prepared.get(memo.id);
      next.set(memo.id, old && old.title === memo.title && old.content === memo.content ? old : prepareSearch(memo));
    }
    this.#prepared = next;
    this.#list = memos;
    return next;
  }

  // The memos of `memos` that `searchText` lets through, in list order (the
  // list itself when the search is empty).
  filter(memos, searchText) {
    const query = searchQuery(searchText);
    if (query.plain === '') return memos;
    const prepared = this.preparedFor(memos);
    return memos.filter((memo) => matchesQuery(prepared.get(memo.id), query));
  }
}
