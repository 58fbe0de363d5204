#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "platform/result.h"
#include "store/memo.h"
#include "store/memo_state.h"

namespace norvane {

// The two commands for the copies that sync tools leave beside the store file.

// One copy as the page sees it: its file name and how it differs from the
// board, or, for a copy that does not read, the reading message.
struct ConflictCopyReport {
    std::string file;
    std::size_t only_in_copy = 0;
    std::size_t different = 0;
    std::optional<std::string> error;
};

// The copies beside the store file, sorted by name, each compared with the
// store as it is on disk. Fails with the store's reading message or the
// FileOperation message when the folder cannot be listed.
Result<std::vector<ConflictCopyReport>> list_conflict_copies(AppHandle& app, MemoState& state);

// The reply form of list_conflict_copies: a JSON array of objects with
// `file` and either `only_in_copy` and `different`, or `error`.
std::string to_conflict_copies_reply(const std::vector<ConflictCopyReport>& copies);

// Merges the copy named `file` into the board (see merge_copy) and commits the
// result like every change; then moves the copy into the backup folder. A
// name that is not one of the listed copies fails with the NotConflictCopy
// message, a copy that does not read with its reading message; both leave the
// store and the copy alone. A copy that cannot be moved after the merge fails
// with the ConflictCopyNotMoved message; the merge stays committed.
Result<MemoList> merge_conflict_copy(AppHandle& app, MemoState& state, const std::string& file);

}  // namespace norvane
