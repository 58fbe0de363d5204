/*
 * Lists the conflict copies found beside the store file, and merges one of them into the board on
 * request. Both paths turn a file name into a checked path with conflict_copy_path before reading
 * anything. Listing only reads and compares, while merging goes through change_memos and then sets
 * the copy aside, in that order.
 */
#include "commands/conflict_commands.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "commands/new_id.h"
#include "store/conflict_copies.h"
#include "store/memo_error.h"

namespace norvane {

Result<std::vector<ConflictCopyReport>> list_conflict_copies(AppHandle& app, MemoState& state)
{
    (void)state;  // compared with the file, the truth every change is written to
    const StoreLocation location = app.store_location();
    auto names = find_conflict_copies(location);
    if (!names) return fail(std::move(names.error()));
    std::vector<ConflictCopyReport> reports;
    // With no copies the store is not read at all, so an unreadable store fails the listing only
    // when there is something to compare.
    if (names->empty()) return reports;
    auto board = load_store(location);
    if (!board) return fail(std::move(board.error()));
    for (std::string& name : *names) {
        ConflictCopyReport report;
        auto path = conflict_copy_path(location, name);
        // A refused path and a failed read end up in the same Result, so one bad copy becomes an
        // error entry and the loop goes on to the next.
        auto copy = path ? read_store_file(*path) : Result<MemoList>(fail(std::move(path.error())));
        if (copy) {
            const CopyDifference difference = compare_with_copy(*board, *copy);
            report.only_in_copy = difference.only_in_copy;
            report.different = difference.different;
        } else {
            report.error = std::move(copy.error());
        }
        // Moved last, since conflict_copy_path above still needs the name.
        report.file = std::move(name);
        reports.push_back(std::move(report));
    }
    return reports;
}

std::string to_conflict_copies_reply(const std::vector<ConflictCopyReport>& copies)
{
    nlohmann::json reply = nlohmann::json::array();
    for (const ConflictCopyReport& copy : copies) {
        nlohmann::json entry = {{"file", copy.file}};
        if (copy.error) {
            entry["error"] = *copy.error;
        } else {
            entry["only_in_copy"] = copy.only_in_copy;
            entry["different"] = copy.different;
        }
        reply.push_back(std::move(entry));
    }
    // A name that is not valid UTF-8 is shown with U+FFFD rather than failing the reply.
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<MemoList> merge_conflict_copy(AppHandle& app, MemoState& state, const std::string& file)
{
    const StoreLocation location = app.store_location();
    auto path = conflict_copy_path(location, file);
    if (!path) return fail(std::move(path.error()));
    // Read before change_memos starts, so a copy that does not read stops the merge before the
    // board is touched.
    auto copy = read_store_file(*path);
    if (!copy) return fail(std::move(copy.error()));
    auto merged = change_memos(location, state, [&copy](MemoList& memos) -> Result<void> {
        merge_copy(memos, *copy, new_memo_id);
        return {};
    });
    if (!merged) return merged;
    // Only a successful merge gets here; after a failed one the copy stays in place and can be
    // merged again.
    if (auto moved = set_aside_conflict_copy(location, *path); !moved) {
        return fail(memo_error_message(MemoError::Kind::ConflictCopyNotMoved, std::move(moved.error())));
    }
    return merged;
}

}  // namespace norvane
