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
const CONSONANT_FIRST = 0x3131; // ㄱ, the first compatibility consonant letter
const CONSONANT_LAST = 0x314e; // ㅎ

// The initials of a text's syllables (a consonant letter standing alone is its
// own initial); white space is dropped and a run of any other characters
// becomes one stop (NUL), which no query holds. Read a UTF-16 unit at a time:
// the first initials query of a list prepares every memo's.
export function initialsOf(text) {
  const source = String(text ?? '');
  let out = '';
  let stopped = false;
  for (let i = 0; i < source.length; i++) {
    const code = source.charCodeAt(i);
    if (code >= HANGUL_FIRST && code <= HANGUL_LAST) {
      out += INITIALS[Math.floor((code - HANGUL_FIRST) / SYLLABLES_PER_INITIAL)];
      stopped = false;
    } else if (code >= CONSONANT_FIRST && code <= CONSONANT_LAST && INITIAL_SET.has(source[i])) {
      out += source[i];
      stopped = false;
    } else if (!isSpace(code) && !stopped) {
      out += '\0';
      stopped = true;
    }
  }
  return out;
}

// What /\s/ matches, by code unit.
function isSpace(code) {
  if (code < 0x80) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  return code === 0xa0 || code === 0x1680 || (code >= 0x2000 && code <= 0x200a) || code === 0x2028 ||
    code === 0x2029 || code === 0x202f || code === 0x205f || code === 0x3000 || code === 0xfeff;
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

// The prepared search texts of the memo list the board shows. Every reply is
// a new list; its texts are prepared when a search first needs them, and a
// memo whose title and content are unchanged keeps what was prepared for it
// before, so a reply that changes one memo prepares one text. For the search
// itself the list's texts are joined into one, NUL between two memos as
// between a title and its content, so that a query is one scan of one string
// rather than a call per memo.
export class SearchIndex {
  #prepared = new Map(); // memo id -> prepared search text
  #list = null; // the list they were prepared for
  #texts = null; // the list's texts joined (see joinTexts), once a search asks
  #initials = null; // the same of their initials, once an initials query asks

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
    this.#texts = null;
    this.#initials = null;
    return next;
  }

  // Prepares what a search of `memos` needs, initials included, so that the
  // first query finds it done.
  prepare(memos) {
    this.#joined(memos, true);
  }

  // The memos of `memos` that `searchText` lets through, in list order (the
  // list itself when the search is empty).
  filter(memos, searchText) {
    const query = searchQuery(searchText);
    if (query.plain === '') return memos;
    const { texts, initials } = this.#joined(memos, query.initials !== null);
    const found = new Uint8Array(memos.length);
    markFound(texts, query.plain, found);
    if (query.initials !== null) markFound(initials, query.initials, found);
    return memos.filter((_, i) => found[i] === 1);
  }

  #joined(memos, withInitials) {
    const prepared = this.preparedFor(memos);
    this.#texts ??= joinTexts(memos.map((memo) => prepared.get(memo.id).text));
    if (withInitials) this.#initials ??= joinTexts(memos.map((memo) => prepared.get(memo.id).initials()));
    return { texts: this.#texts, initials: this.#initials };
  }
}

// Texts joined with a NUL after each, and where each starts (starts[n] is the
// whole length).
function joinTexts(texts) {
  const starts = new Int32Array(texts.length + 1);
  let at = 0;
  for (let i = 0; i < texts.length; i++) {
    starts[i] = at;
    at += texts[i].length + 1;
  }
  starts[texts.length] = at;
  return { text: `${texts.join('\0')}\0`, starts };
}

// Marks in `found` each text of `joined` that holds `query`. A match reaching
// over the NUL after a text (only a query holding a NUL can) counts for none.
function markFound({ text, starts }, query, found) {
  let from = 0;
  let low = 0;
  for (;;) {
    const at = text.indexOf(query, from);
    if (at < 0) return;
    // The text holding `at`: the last start at or before it, after `low`.
    let high = starts.length - 2;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (starts[middle] <= at) low = middle;
      else high = middle - 1;
    }
    if (at + query.length < starts[low + 1]) {
      found[low] = 1;
      from = starts[low + 1];
    } else {
      from = at + 1;
    }
  }
}
