#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app_identity.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/result.h"
#include "store/memo.h"
#include "store/memo_json.h"

namespace norvane {

// How many daily backups of the store file, dated today or earlier, are kept.
inline constexpr std::size_t k_kept_backups = 14;

// The store file's name in its folder.
inline constexpr std::string_view k_store_file_name = "memos.json";

// True for "memos-YYYY-MM-DD.json", a daily backup's name: the only names the
// backup folder's upkeep touches, and never taken for a copy of the store file.
bool is_backup_name(std::string_view name);

// Today's local date as "YYYY-MM-DD", which names the day's backup.
using LocalDateSource = std::function<std::string()>;

// Where the store lives: the host's folders and the application identifier,
// and the calendar that dates the backups (empty: the system's local date).
struct StoreLocation {
    const platform::Folders& folders;
    std::string_view identifier = k_app_identifier;
    LocalDateSource today = {};
};

// <Documents>/Norvane/memos.json, or the DocumentsFolderNotFound message.
Result<std::filesystem::path> store_file_path(const StoreLocation& location);

// <roaming app data>/<identifier>/memos.json, or the DocumentsFolderNotFound message.
Result<std::filesystem::path> legacy_store_file_path(const StoreLocation& location);

// <Documents>/Norvane/backups, beside the store file.
Result<std::filesystem::path> backup_folder_path(const StoreLocation& location);

// The memo list in a store file's text, normalised (fallback titles, colours,
// canonical order). Fails with the Serialization message.
Result<MemoList> parse_store_text(std::string_view text);

// Reads and normalises a store file (fallback titles, colours, canonical order).
// Fails with the FileOperation or Serialization message; never writes.
Result<MemoList> read_store_file(const std::filesystem::path& path);

// One version of the store file as the program read or wrote it, known by the
// file's identity: while the identity stays the same, so do the bytes.
struct StoreFileVersion {
    platform::FileIdentity identity;

    bool operator==(const StoreFileVersion&) const = default;
};

// What one look at the disk found: the list, and the version of the store file
// it was read from (none when it came from the older location or from nowhere).
struct StoreContents {
    MemoList memos;
    std::optional<StoreFileVersion> version;
};

// A store file written: its new version, and whether it reads back as the
// very list written (see reads_back_as_written), found while writing it.
struct StoreWritten {
    StoreFileVersion version;
    bool reads_back_as_written;
};

// A failed write of the store file. `written` is set when the new content
// reached the file all the same (only making it durable failed), so that the
// caller can keep what the file now holds.
struct StoreWriteFailure {
    std::string message;
    std::optional<StoreFileVersion> written;
};

// The store file for one operation. The path is resolved once; a symbolic
// link is followed, and its target is what is read, locked and replaced.
class StoreFile {
public:
    // Resolves the path. Fails with the DocumentsFolderNotFound message, or the
    // FileOperation message for a dangling link.
    static Result<StoreFile> open(const StoreLocation& location);

    // Takes the writer lock, which every writer of this store holds from its
    // look at the file until its write is done (creating the folder when
    // missing). Waits for another holder. Fails with the FileOperation message.
    Result<void> lock();

    // The version of the store file now, without reading it, or none when
    // there is no store file (the system says "no such file"). Any other
    // failure, a dangling link or a folder that cannot be searched included,
    // fails with the FileOperation message.
    Result<std::optional<StoreFileVersion>> look() const;

    // The store file's text as it is now with its identity, or none when there
    // is no store file; fails as look() does, or when it cannot be read.
    Result<std::optional<platform::FileContent>> read_current() const;

    // The list from the older location when it exists (read only), else an
    // empty list. Fails with its reading message.
    Result<MemoList> read_legacy() const;

    // Writes `memos` (in canonical order) as the store file; requires lock().
    // When `before` holds the file's previous version (the file as it is now)
    // and today has no backup yet, the file is first copied to the backup
    // folder, which then keeps the newest backups up to today (backups dated
    // later are left alone). A backup that cannot be made is reported in one
    // line on standard error and does not stop the write. With `image`, the
    // text is made by bringing that image up to `memos`.
    tl::expected<StoreWritten, StoreWriteFailure> write(const MemoList& memos,
                                                       const std::optional<StoreFileVersion>& before,
                                                       FileImage* image = nullptr);

private:
    StoreFile(const StoreLocation& location, std::filesystem::path path, std::filesystem::path target)
        : m_location(location), m_path(std::move(path)), m_target(std::move(target))
    {
    }
    void back_up();

    StoreLocation m_location;
    std::filesystem::path m_path;    // where the user keeps it
    std::filesystem::path m_target;  // where its bytes live
    std::optional<platform::FileLock> m_lock;
};

// Replaces the store file with `memos` (already in canonical order) so that a
// failure or a crash at any point leaves either the old or the new content.
// Takes the writer lock for the write.
Result<void> write_store_file(const StoreLocation& location, const MemoList& memos);

// The memo list on disk, carried over once from the older location when the
// store file does not exist yet. A store file that cannot be read is an error
// and is never overwritten here.
Result<MemoList> load_store(const StoreLocation& location);

// Like load_store, with the version of the store file the list came from.
// `known_memos` is taken instead of reading the file when the file is still
// the `known` version, and instead of parsing it when the file holds the very
// text of `known_memos` (rewritten as it was by another program).
Result<StoreContents> load_store_contents(const StoreLocation& location,
                                          const std::optional<StoreFileVersion>& known = std::nullopt,
                                          const MemoList* known_memos = nullptr);

}  // namespace norvane
