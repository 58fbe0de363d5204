#pragma once

#include <filesystem>
#include <string_view>

#include "platform/folders.h"
#include "platform/result.h"
#include "store/memo.h"

namespace norvane {

inline constexpr std::string_view k_app_identifier = "com.tesselink.norvane";

// Where the store lives: the host's folders and the application identifier.
struct StoreLocation {
    const platform::Folders& folders;
    std::string_view identifier = k_app_identifier;
};

// <Documents>/Norvane/memos.json, or the DocumentsFolderNotFound message.
Result<std::filesystem::path> store_file_path(const StoreLocation& location);

// <roaming app data>/<identifier>/memos.json, or the DocumentsFolderNotFound message.
Result<std::filesystem::path> legacy_store_file_path(const StoreLocation& location);

// Reads and normalises a store file (fallback titles, colours, canonical order).
// Fails with the FileOperation or Serialization message; never writes.
Result<MemoList> read_store_file(const std::filesystem::path& path);

// Replaces the store file with `memos` (already in canonical order) so that a
// failure or a crash at any point leaves either the old or the new content.
Result<void> write_store_file(const StoreLocation& location, const MemoList& memos);

// The memo list on disk, carried over once from the older location when the
// store file does not exist yet. A store file that cannot be read is an error
// and is never overwritten here.
Result<MemoList> load_store(const StoreLocation& location);

}  // namespace norvane
