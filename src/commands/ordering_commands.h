#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "commands/app_handle.h"
#include "commands/arguments.h"
#include "platform/result.h"
#include "store/memo.h"
#include "store/memo_state.h"

namespace norvane {

// Gives the unpinned memos the order of `order_ids`, which must name every
// unpinned memo exactly once. Fails with the InvalidOrder message otherwise;
// the state and the store file are then untouched.
Result<MemoList> reorder_memos(AppHandle& app, MemoState& state, const std::vector<std::string_view>& order_ids);

// Moves every selected unpinned memo one place up or down where it can. Fails
// on an empty selection (before the store is read) or a selection holding a
// pinned memo.
Result<MemoList> bulk_move_memos(AppHandle& app, MemoState& state, const std::vector<std::string>& ids,
                                 MoveDirection direction);

// `memos` (in canonical order) with the pinned memos first in their order and
// the unpinned memos in the order of `order_ids`, each group's sort_order
// renumbered from 0. Fails with the InvalidOrder message when `order_ids` is
// not exactly the set of unpinned ids, each once.
Result<MemoList> apply_unpinned_order(MemoList memos, const std::vector<std::string_view>& order_ids);

// Moves every id of `selected` one place in `direction` past an unselected
// neighbour; a block of adjacent selected ids moves as one, and a block that
// already touches that end stays.
void shift_selection(std::vector<std::string_view>& ids, const std::unordered_set<std::string_view>& selected,
                     MoveDirection direction);

}  // namespace norvane
