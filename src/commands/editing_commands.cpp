/*
 * Carries out the single-memo edits, deletion and restoring as functions handed to change_memos,
 * which gives them the list to alter. Inside such a function, checks come first and an error
 * return abandons the change. New and re-pinned memos get a sort_order past the end of their group
 * from next_sort_order, while restored ones are placed by the number they bring. Loading makes no
 * change and goes through reload_memos instead.
 */
#include "commands/editing_commands.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "commands/new_id.h"
#include "store/memo_error.h"
#include "store/memo_json.h"

namespace norvane {

namespace {

using Kind = MemoError::Kind;

// The memo with `id`, made private to `memos` for changing, or null.
Memo* find_memo(MemoList& memos, std::string_view id)
{
    // The search runs over a const view so that only the memo found goes through edit; the others
    // stay shared.
    const MemoList& list = memos;
    auto found = std::find_if(list.begin(), list.end(), [id](const Memo& memo) { return memo.id == id; });
    return found == list.end() ? nullptr : &memos.edit(static_cast<std::size_t>(found - list.begin()));
}

// 1 + the largest sort_order among the memos whose pin flag is `pinned`, or 0
// when there is none. Lists are renumbered on every commit, so the largest
// value is small; the addition still cannot overflow.
std::int64_t next_sort_order(const MemoList& memos, bool pinned)
{
    // Tells an empty group from one whose largest value is 0 or below: no memos give 0, a lone
    // memo at 0 gives 1, and one at -5 gives -4.
    bool any = false;
    std::int64_t largest = 0;
    for (const Memo& memo : memos) {
        if (memo.pinned == pinned && (!any || memo.sort_order > largest)) {
            largest = memo.sort_order;
            any = true;
        }
    }
    if (!any) {
        return 0;
    }
    return largest == std::numeric_limits<std::int64_t>::max() ? largest : largest + 1;
}

}  // namespace

Result<MemoList> load_memos(AppHandle& app, MemoState& state)
{
    return reload_memos(app.store_location(), state);
}

Result<MemoList> save_memo(AppHandle& app, MemoState& state, const SaveMemoPayload& payload)
{
    return change_memos(app.store_location(), state, [&payload](MemoList& memos) -> Result<void> {
        // Only the trimmed texts are stored, so a title of "  a " is kept as "a" and one of spaces
        // alone counts as blank.
        std::string_view title = trim_white_space(payload.title);
        if (title.empty()) {
            return fail(memo_error_message(Kind::EmptyTitle));
        }
        std::string_view content = trim_white_space(payload.content);
        if (content.empty()) {
            return fail(memo_error_message(Kind::EmptyContent));
        }
        const Timestamp now = Timestamp::now();

        if (!payload.id) {
            Memo memo;
            memo.id = new_memo_id();
            memo.title = std::string{title};
            memo.content = std::string{content};
            memo.color = normalize_color(payload.color);
            // copy_memo_to_clipboard refuses memos without this flag, so both creating and editing
            // set it.
            memo.completed = true;
            memo.use_count = 0;
            memo.pinned = false;
            // Computed before the memo joins the list, so unpinned memos at 0, 1 and 2 give it 3.
            memo.sort_order = next_sort_order(memos, false);
            memo.created_at = now;
            memo.updated_at = now;
            memos.push_back(std::move(memo));
            return {};
        }
        Memo* memo = find_memo(memos, *payload.id);
        if (memo == nullptr) {
            return fail(memo_error_message(Kind::MemoNotFound));
        }
        // Pin flag, position, use count and creation time are deliberately not assigned: an edit
        // keeps them.
        memo->title = std::string{title};
        memo->content = std::string{content};
        memo->color = normalize_color(payload.color);
        memo->completed = true;
        memo->updated_at = now;
        return {};
    });
}

Result<MemoList> copy_memo_to_clipboard(AppHandle& app, MemoState& state, const std::string& id)
{
    return change_memos(app.store_location(), state, [&app, &id](MemoList& memos) -> Result<void> {
        Memo* memo = find_memo(memos, id);
        if (memo == nullptr) {
            return fail(memo_error_message(Kind::MemoNotFound));
        }
        if (!memo->completed) {
            return fail(memo_error_message(Kind::EmptyContent));
        }
        // Written before the use is counted, so a failed clipboard write returns with the count
        // and time unchanged.
        Result<void> written = app.clipboard().write_text(memo->content);
        if (!written) {
            return fail(memo_error_message(Kind::ClipboardOperation, std::move(written.error())));
        }
        // Saturating: a count read from a file written elsewhere may sit at the top.
        if (memo->use_count != std::numeric_limits<std::uint64_t>::max()) {
            memo->use_count += 1;
        }
        memo->updated_at = Timestamp::now();
        return {};
    });
}

Result<MemoList> toggle_pin(AppHandle& app, MemoState& state, const std::string& id)
{
    return change_memos(app.store_location(), state, [&id](MemoList& memos) -> Result<void> {
        Memo* memo = find_memo(memos, id);
        if (memo == nullptr) {
            return fail(memo_error_message(Kind::MemoNotFound));
        }
        memo->pinned = !memo->pinned;
        memo->updated_at = Timestamp::now();
        // The flag is flipped first, so the memo already counts in its new group with its old
        // number. Joining pinned memos at 0 and 1 with an old number of 5 it gets 6, still last;
        // the commit's renumbering closes the gap.
        memo->sort_order = next_sort_order(memos, memo->pinned);
        return {};
    });
}

Result<MemoList> delete_memos(AppHandle& app, MemoState& state, const std::vector<std::string>& ids)
{
    if (ids.empty()) {
        return fail(memo_error_message(Kind::NoSelection));
    }
    return change_memos(app.store_location(), state, [&ids](MemoList& memos) -> Result<void> {
        // The set holds views into `ids` and folds repeated ids into one. It also spares a scan of
        // the whole selection for each memo.
        const std::unordered_set<std::string_view> doomed(ids.begin(), ids.end());
        memos.erase_if([&doomed](const Memo& memo) { return doomed.contains(memo.id); });
        return {};
    });
}

Result<MemoList> restore_memos(AppHandle& app, MemoState& state, std::string_view records_json)
{
    // The same reader as the store file's, so a record that would not survive
    // a reload is refused here, before anything is looked at.
    Result<MemoList> parsed = parse_memo_list(records_json);
    if (!parsed) {
        return fail(memo_error_message(Kind::InvalidRestore, std::move(parsed.error())));
    }
    // A separate vector, so that titles and colours can be adjusted before the board is involved.
    std::vector<Memo> records(parsed->begin(), parsed->end());
    for (Memo& record : records) {
        // Blank titles are filled from the content rather than refused, unlike in save_memo.
        if (trim_white_space(record.title).empty()) {
            record.title = fallback_title(record.content);
        }
        record.color = normalize_color(record.color);
    }

    return change_memos(app.store_location(), state, [&records](MemoList& memos) -> Result<void> {
        std::unordered_set<std::string_view> ids;
        for (const Memo& memo : memos) {
            ids.insert(memo.id);
        }
        for (const Memo& record : records) {
            // Each accepted id joins the set, so a repeat within the records is refused as well:
            // restoring c twice to a board of a and b fails at the second c. All records are
            // checked before any is placed.
            if (!ids.insert(record.id).second) {
                return fail(memo_error_message(Kind::MemoAlreadyExists));
            }
        }
        place_by_sort_order(memos, records);
        return {};
    });
}

}  // namespace norvane
