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
  const held = new Map();
  for (const memo of memos) held.set(memo.id, memo);

  const gone = new Set();
  for (const id of removed) {
    if (!held.has(id) || gone.has(id)) return null;
    gone.add(id);
  }
  const fresh = new Map();
  let added = 0;
  for (const memo of changed) {
    if (memo === null || typeof memo !== 'object' || typeof memo.id !== 'string') return null;
    if (gone.has(memo.id) || fresh.has(memo.id)) return null;
    if (!held.has(memo.id)) added += 1;
    fresh.set(memo.id, memo);
  }

  let next;
  if (order === undefined) {
    if (added > 0) return null;
    next = [];
    for (const memo of memos) if (!gone.has(memo.id)) next.push(fresh.get(memo.id) ?? memo);
  } else {
    if (order.length !== memos.length - gone.size + added) return null;
    const placed = new Set();
    next = new Array(order.length);
    for (let i = 0; i < order.length; i++) {
      const id = order[i];
      if (placed.has(id)) return null;
      placed.add(id);
      const memo = fresh.get(id) ?? (gone.has(id) ? undefined : held.get(id));
      if (memo === undefined) return null;
      next[i] = memo;
    }
  }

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
