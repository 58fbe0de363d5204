// A change set from the host: what turns the memo list of one version into the
// list of the next, without carrying the memos that stayed as they were.
//
//   { base, version, renumbered, changed, removed, order? }
//
// `changed` holds the whole records of the memos added or changed, `removed`
// the ids of those gone, and `order`, only when the order changed, every id of
// the new list. With `renumbered` each memo's sort_order is its place in its
// group (pinned or not), and a memo whose sort_order alone changed is not
// among the changed.

// The list that `set` makes of `memos`, or null when the set does not add up
// against it (an id it does not hold, an id twice, a new memo without a place,
// an order that is not the list's).
export function applyChangeSet(memos, set) {
  const { changed, removed, order, renumbered } = set;
  if (!Array.isArray(changed) || !Array.isArray(removed)) return null;
  if (order !== undefined && !Array.isArray(order)) return null;
  const gone = new Set();
  for (const id of removed) {
    if (typeof id !== 'string' || gone.has(id)) return null;
    gone.add(id);
  }
  const fresh = new Map();
  for (const memo of changed) {
    if (memo === null || typeof memo !== 'object' || typeof memo.id !== 'string') return null;
    if (gone.has(memo.id) || fresh.has(memo.id)) return null;
    fresh.set(memo.id, memo);
  }
  const next = order === undefined ? inPlace(memos, fresh, gone) : inOrder(memos, fresh, gone, order);
  if (next === null) return null;

  if (renumbered === true) {
    let pinned = 0;
    let unpinned = 0;
    for (let i = 0; i < next.length; i++) {
      const memo = next[i];
      const place = memo.pinned ? pinned++ : unpinned++;
      if (memo.sort_order !== place) next[i] = { ...memo, sort_order: place };
    }
  }
  return next;
}

// The order stays: each named memo is replaced or dropped where it stands.
// Only the few ids named are looked for, so a click on a long list costs a
// walk over it and no index of it.
function inPlace(memos, fresh, gone) {
  const next = memos.slice();
  let found = 0;
  for (let i = 0; i < next.length && found < fresh.size + gone.size; i++) {
    const id = next[i].id;
    const memo = fresh.get(id);
    if (memo !== undefined) {
      next[i] = memo;
      found += 1;
    } else if (gone.has(id)) {
      next[i] = null;
      found += 1;
    }
  }
  // A memo named that the list does not hold, or a new one with no place given.
  if (found !== fresh.size + gone.size) return null;
  return gone.size === 0 ? next : next.filter((memo) => memo !== null);
}

// The list in `order`, which must name each memo kept or added exactly once.
function inOrder(memos, fresh, gone, order) {
  const held = new Map();
  for (const memo of memos) held.set(memo.id, memo);
  let added = 0;
  for (const id of gone) if (!held.has(id)) return null;
  for (const id of fresh.keys()) if (!held.has(id)) added += 1;
  if (order.length !== memos.length - gone.size + added) return null;
  const placed = new Set();
  const next = new Array(order.length);
  for (let i = 0; i < order.length; i++) {
    const id = order[i];
    if (placed.has(id)) return null;
    placed.add(id);
    const memo = fresh.get(id) ?? (gone.has(id) ? undefined : held.get(id));
    if (memo === undefined) return null;
    next[i] = memo;
  }
  return next;
}
