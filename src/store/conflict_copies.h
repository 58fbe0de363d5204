#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "store/memo.h"
#include "store/store_file.h"

namespace norvane {

// Copies of the store file that sync tools leave beside it when two machines
// changed it at once: "memos-<machine>.json", "memos (1).json",
// "memos (… conflicted copy …).json", "memos.sync-conflict-….json" and the
// like. Never the store file itself, a daily backup's name, the writer lock,
// a temporary file of ours or anything in a subfolder.

// The text put after the title of a memo that comes back beside the one kept.
inline constexpr std::string_view k_conflict_copy_title_suffix = " (충돌 사본)";

// Whether a file name in the store's folder names such a copy (letter case
// is not looked at, as on Windows).
bool is_conflict_copy_name(std::string_view name);

// The names of the copies beside the store file, sorted; none when the folder
// does not exist. Fails with the FileOperation message when the folder cannot
// be listed.
Result<std::vector<std::string>> find_conflict_copies(const StoreLocation& location);

// The path of the copy named `name`, which must be one that
// find_conflict_copies lists now, byte for byte. Fails with the
// NotConflictCopy message for any other name (a path, "..", the store file).
Result<std::filesystem::path> conflict_copy_path(const StoreLocation& location, std::string_view name);

// How a copy differs from the board: memos whose id only the copy has, and
// memos on both whose fields differ (their place, renumbered on every read, is
// not compared).
struct CopyDifference {
    std::size_t only_in_copy = 0;
    std::size_t different = 0;
};
CopyDifference compare_with_copy(const MemoList& board, const MemoList& copy);

// Merges `copy` into `board`: memos only in the copy come back at their
// sort_order places within their group; for an id on both with other
// fields, the record with the later updated_at stays (the board's on a tie)
// with the larger use_count of the two, and the other one, when its title or
// content differs, comes back as a new memo with an id from `new_id`, its
// title followed by k_conflict_copy_title_suffix, its use_count 0 and its
// place as a memo only in the copy. A memo already carrying that title and
// content is not added twice.
void merge_copy(MemoList& board, const MemoList& copy, const std::function<std::string()>& new_id);

// Moves the copy into the backup folder under its own name, or with " (2)",
// " (3)"… before ".json" when that name is taken. Never removes anything.
// Fails with the system's text.
Result<std::filesystem::path> set_aside_conflict_copy(const StoreLocation& location, const std::filesystem::path& copy);

}  // namespace norvane
