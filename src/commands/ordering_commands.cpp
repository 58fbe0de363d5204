#include "commands/ordering_commands.h"

#include <cstdint>
#include <memory_resource>
#include <unordered_map>
#include <utility>

#include "store/memo_error.h"

namespace norvane {

namespace {

using Kind = MemoError::Kind;

}  // namespace

Result<MemoList> apply_unpinned_order(MemoList memos, const std::vector<std::string_view>& order_ids)
{
    std::vector<std::size_t> pinned;
    std::vector<std::size_t> unpinned;
    for (std::size_t i = 0; i < memos.size(); ++i) {
        (memos[i].pinned ? pinned : unpinned).push_back(i);
    }
    if (order_ids.size() != unpinned.size()) {
        return fail(memo_error_message(Kind::InvalidOrder));
    }

    // Index the unpinned memos by id. Ids come from a file that may have been
    // written elsewhere and may repeat, so each id leads to a chain of the
    // memos carrying it, in list order; a request takes them one at a time and
    // never puts one memo in the place of another.
    constexpr std::size_t k_none = static_cast<std::size_t>(-1);
    // The index's nodes come from one pool, given back at once: allocating
    // and freeing them one by one took a third of a reorder of 100,000 memos.
    std::pmr::monotonic_buffer_resource pool;
    std::pmr::unordered_map<std::string_view, std::size_t> first(&pool);
    first.reserve(unpinned.size());
    std::vector<std::size_t> next(unpinned.size(), k_none);
    for (std::size_t i = unpinned.size(); i-- > 0;) {
        auto [slot, fresh] = first.try_emplace(memos[unpinned[i]].id, i);
        if (!fresh) {
            next[i] = slot->second;
            slot->second = i;
        }
    }

    // The request must name the unpinned memos, each once. Since it holds as
    // many ids as there are unpinned memos, it does exactly when every id
    // takes a memo of its own: an unknown id finds no chain, and an id named
    // more often than memos carry it finds its chain used up. Every check has
    // passed once the positions are known; only then are the memos moved.
    std::vector<std::size_t> positions;
    positions.reserve(memos.size());
    positions.insert(positions.end(), pinned.begin(), pinned.end());
    for (const std::string_view id : order_ids) {
        auto found = first.find(id);
        if (found == first.end() || found->second == k_none) {
            return fail(memo_error_message(Kind::InvalidOrder));
        }
        positions.push_back(unpinned[found->second]);
        found->second = next[found->second];
    }

    memos.rearrange(positions);
    std::int64_t position = 0;
    for (std::size_t i = 0; i < memos.size(); ++i) {
        if (i == pinned.size()) {
            position = 0;  // the unpinned group counts from 0 again
        }
        // Memos that keep their number are left shared, with their written forms.
        if (std::as_const(memos)[i].sort_order != position) {
            memos.edit(i).sort_order = position;
        }
        ++position;
    }
    return memos;
}

void shift_selection(std::vector<std::string_view>& ids, const std::unordered_set<std::string_view>& selected,
                     MoveDirection direction)
{
    const std::size_t count = ids.size();
    if (count < 2) {
        return;
    }
    if (direction == MoveDirection::up) {
        for (std::size_t i = 1; i < count; ++i) {
            if (selected.contains(ids[i]) && !selected.contains(ids[i - 1])) {
                std::swap(ids[i], ids[i - 1]);
            }
        }
    } else {
        for (std::size_t i = count - 1; i-- > 0;) {
            if (selected.contains(ids[i]) && !selected.contains(ids[i + 1])) {
                std::swap(ids[i], ids[i + 1]);
            }
        }
    }
}

Result<MemoList> reorder_memos(AppHandle& app, MemoState& state, const std::vector<std::string_view>& order_ids)
{
    return change_memos(app.store_location(), state, [&order_ids](MemoList& memos) -> Result<void> {
        Result<MemoList> ordered = apply_unpinned_order(std::move(memos), order_ids);
        if (!ordered) {
            return fail(std::move(ordered.error()));
        }
        memos = std::move(*ordered);
        return {};
    });
}

Result<MemoList> bulk_move_memos(AppHandle& app, MemoState& state, const std::vector<std::string>& ids,
                                 MoveDirection direction)
{
    if (ids.empty()) {
        return fail(memo_error_message(Kind::NoSelection));
    }
    return change_memos(app.store_location(), state, [&ids, direction](MemoList& memos) -> Result<void> {
        const std::unordered_set<std::string_view> selected(ids.begin(), ids.end());
        // Seen where they stand in the memos: they are read before any memo moves.
        std::vector<std::string_view> unpinned_ids;
        for (const Memo& memo : memos) {
            if (memo.pinned) {
                if (selected.contains(memo.id)) {
                    return fail(memo_error_message(Kind::PinnedNotReorderable));
                }
            } else {
                unpinned_ids.push_back(memo.id);
            }
        }
        shift_selection(unpinned_ids, selected, direction);
        Result<MemoList> ordered = apply_unpinned_order(std::move(memos), unpinned_ids);
        if (!ordered) {
            return fail(std::move(ordered.error()));
        }
        memos = std::move(*ordered);
        return {};
    });
}

}  // namespace norvane
