/*
 * Finds the copies that sync tools leave beside the store file, compares or merges their memos
 * with the board, and moves a copy into the backup folder. is_conflict_copy_name is the one rule
 * for names: the folder listing filters with it, and conflict_copy_path applies it before looking
 * a name up in a new listing. Comparing and merging work on memo lists already in memory and touch
 * no files. File names travel as UTF-8 strings and become paths again only through from_utf8.
 */
#include "store/conflict_copies.h"

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "store/memo_error.h"

namespace norvane {

namespace {

constexpr std::string_view k_stem = "memos";
constexpr std::string_view k_extension = ".json";

// Bytes of 0x80 and above are left alone, so UTF-8 text stays intact and the length does not
// change.
std::string ascii_lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// A file name as UTF-8 text, and back; names on both systems are Unicode.
std::string utf8_name(const std::filesystem::path& path)
{
    const std::u8string name = path.filename().u8string();
    return std::string(name.begin(), name.end());
}

// Goes through u8string because a path built from plain char would be read in the system's narrow
// encoding on Windows.
std::filesystem::path from_utf8(std::string_view name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

// The folder is an empty path when `store` holds an error, so callers must check `store` before
// using it.
std::filesystem::path store_folder(const StoreLocation& location, Result<std::filesystem::path>& store)
{
    store = store_file_path(location);
    return store ? store->parent_path() : std::filesystem::path{};
}

// Everything but the place, which every read renumbers.
bool same_apart_from_place(const Memo& a, const Memo& b)
{
    return a.id == b.id && a.title == b.title && a.content == b.content && a.color == b.color &&
           a.completed == b.completed && a.use_count == b.use_count && a.pinned == b.pinned &&
           a.created_at == b.created_at && a.updated_at == b.updated_at;
}

}  // namespace

bool is_conflict_copy_name(std::string_view name)
{
    if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    const std::string lower = ascii_lower(name);
    if (lower == k_store_file_name || !lower.starts_with(k_stem) || !lower.ends_with(k_extension)) return false;
    // Leaves at least one character between stem and extension, so the joint below is not the
    // extension's own dot. "memos (1).json" has 14 characters against 5 + 5, and its joint, at
    // index 5, is the space.
    if (lower.size() <= k_stem.size() + k_extension.size()) return false;
    // What sync tools put between the name and the extension starts with one of these.
    const char joint = lower[k_stem.size()];
    if (joint != '-' && joint != '_' && joint != ' ' && joint != '(' && joint != '.') return false;
    return !is_backup_name(lower);
}

Result<std::vector<std::string>> find_conflict_copies(const StoreLocation& location)
{
    Result<std::filesystem::path> store;
    const std::filesystem::path folder = store_folder(location, store);
    if (!store) return fail(std::move(store.error()));
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // A folder not made yet simply has no copies. Any other error keeps the loop from running and
    // is reported after it, as is one met while stepping.
    if (error == std::errc::no_such_file_or_directory) return names;
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        std::string name = utf8_name(it->path());
        if (!is_conflict_copy_name(name)) continue;
        // Kept apart from `error`, so an entry whose type cannot be read is left out without
        // ending the listing.
        std::error_code type_error;
        if (it->is_regular_file(type_error)) names.push_back(std::move(name));
    }
    if (error) return fail(memo_error_message(MemoError::Kind::FileOperation, error.message()));
    std::sort(names.begin(), names.end());
    return names;
}

Result<std::filesystem::path> conflict_copy_path(const StoreLocation& location, std::string_view name)
{
    const auto refuse = [name] { return fail(memo_error_message(MemoError::Kind::NotConflictCopy, std::string(name))); };
    // Checked before the disk is looked at: nothing outside the folder is ever named.
    if (!is_conflict_copy_name(name)) return refuse();
    // Listing again also refuses a well-formed name whose file has gone since it was last shown.
    auto names = find_conflict_copies(location);
    if (!names) return fail(std::move(names.error()));
    if (std::find(names->begin(), names->end(), name) == names->end()) return refuse();
    auto store = store_file_path(location);
    if (!store) return fail(std::move(store.error()));
    return store->parent_path() / from_utf8(name);
}

CopyDifference compare_with_copy(const MemoList& board, const MemoList& copy)
{
    // The keys are views of the board's own ids, which hold because the board is not changed here.
    std::unordered_map<std::string_view, const Memo*> on_board;
    for (const Memo& memo : board) on_board.emplace(memo.id, &memo);
    CopyDifference difference;
    for (const Memo& theirs : copy) {
        auto found = on_board.find(theirs.id);
        if (found == on_board.end()) {
            ++difference.only_in_copy;
        } else if (!same_apart_from_place(*found->second, theirs)) {
            ++difference.different;
        }
    }
    return difference;
}

// Works in two stages. The loop settles ids on both sides in place and only collects the memos to
// add, so the indexes in `at` stay right; the collected memos are put in afterwards.
void merge_copy(MemoList& board, const MemoList& copy, const std::function<std::string()>& new_id)
{
    std::unordered_map<std::string, std::size_t> at;
    std::unordered_set<std::string> texts_on_board;  // title and content, for not adding a memo twice
    // The NUL between them keeps title "ab" with content "c" apart from title "a" with content
    // "bc".
    const auto texts_key = [](const Memo& memo) { return memo.title + '\0' + memo.content; };
    for (std::size_t i = 0; i < board.size(); ++i) {
        at.emplace(board[i].id, i);
        texts_on_board.insert(texts_key(board[i]));
    }
    std::vector<Memo> arriving;
    std::vector<std::pair<std::string, Memo>> beside;  // the id each one comes back beside
    for (const Memo& theirs : copy) {
        auto found = at.find(theirs.id);
        if (found == at.end()) {
            arriving.push_back(theirs);
            continue;
        }
        const Memo& ours = board[found->second];
        if (same_apart_from_place(ours, theirs)) continue;
        const bool theirs_stays = theirs.updated_at > ours.updated_at;
        // Copied before the edit below, which overwrites the board's record; the larger count is
        // taken early for the same reason.
        Memo other = theirs_stays ? ours : theirs;
        const std::uint64_t count = std::max(ours.use_count, theirs.use_count);
        if (theirs_stays) {
            // `ours` is not used past this point: editing may replace it.
            Memo& kept = board.edit(found->second);
            // A sort_order means something only within its group. If both are pinned or both are
            // not, the board's place is kept; if the copy changed the pin, its own place goes with
            // it.
            const std::int64_t place = kept.pinned == theirs.pinned ? kept.sort_order : theirs.sort_order;
            kept = theirs;
            kept.sort_order = place;
            kept.use_count = count;
        } else if (ours.use_count != count) {
            board.edit(found->second).use_count = count;
        }
        // Looked up again because `ours` may no longer refer to the board's record after an edit.
        const Memo& kept = board[found->second];
        // When only fields such as colour or completion differ, the losing record is dropped and
        // no second memo appears.
        if (other.title == kept.title && other.content == kept.content) continue;
        other.id = new_id();
        other.title += k_conflict_copy_title_suffix;
        other.use_count = 0;
        // The insert fails when the suffixed title and content are already on the board or were
        // added earlier in this loop. Merging the same copy a second time thus adds no further
        // duplicate.
        if (texts_on_board.insert(texts_key(other)).second) beside.emplace_back(kept.id, std::move(other));
    }
    place_by_sort_order(board, std::move(arriving));
    if (beside.empty()) return;

    // Each one right after the memo kept in its place, in that memo's group:
    // the i-th in a group goes i places further on, past those put in before it.
    std::unordered_map<std::string_view, const Memo*> kept_by_id;
    // These views and pointers lead into the board, so they are used only until the next call that
    // changes it.
    for (const Memo& memo : board) kept_by_id.emplace(memo.id, &memo);
    for (auto& [id, memo] : beside) {
        const Memo& kept = *kept_by_id.at(id);
        memo.pinned = kept.pinned;
        memo.sort_order = kept.sort_order;
    }
    // Ascending order makes the counters below right: each memo is shifted only by those going in
    // before it. Equal places keep the copy's order.
    std::stable_sort(beside.begin(), beside.end(), [](const auto& x, const auto& y) {
        return x.second.sort_order < y.second.sort_order;
    });
    std::vector<Memo> records;
    std::int64_t before[2] = {0, 0};
    for (auto& [id, memo] : beside) {
        // With kept memos at 2 and 5 in one group, the new ones get 3 and 7: the first insertion
        // moves the kept memo from 5 to 6, and 7 is right after it.
        memo.sort_order += ++before[memo.pinned ? 0 : 1];
        records.push_back(std::move(memo));
    }
    place_by_sort_order(board, std::move(records));
}

Result<std::filesystem::path> set_aside_conflict_copy(const StoreLocation& location, const std::filesystem::path& copy)
{
    auto folder = backup_folder_path(location);
    if (!folder) return fail(std::move(folder.error()));
    if (auto made = platform::create_folders(*folder); !made) return fail(std::move(made.error()));
    const std::string name = utf8_name(copy);
    // Expects a name ending in ".json" in any letter case. The ending is later taken from the name
    // itself, so "memos-pc.JSON" becomes "memos-pc (2).JSON".
    const std::string stem = name.substr(0, name.size() - k_extension.size());
    std::error_code error;
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate = n == 1 ? name : stem + " (" + std::to_string(n) + ")" + name.substr(stem.size());
        const std::filesystem::path target = *folder / from_utf8(candidate);
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        // The check matters because rename replaces an existing file on POSIX systems.
        if (std::filesystem::exists(std::filesystem::symlink_status(target, error))) continue;
        // A missing target may be reported as an error too, but that is the free name being looked
        // for.
        if (error && error != std::errc::no_such_file_or_directory) return fail(error.message());
        error.clear();
        std::filesystem::rename(copy, target, error);
        if (error) return fail(error.message());
        return target;
    }
    return fail(std::make_error_code(std::errc::file_exists).message());
}

}  // namespace norvane
