#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tl/expected.hpp>

#include "platform/result.h"

namespace norvane::platform {

// Whole-file access for the store. Every failure text is the system's own
// description of the error followed by " (os error N)"; texts that are not
// valid UTF-8 are reported as "stream did not contain valid UTF-8".

// The few refusals that the user must be told more about than the system's
// text, because something outside the program has to change.
enum class FileFault {
    other,
    // Windows: the folder is synchronised by a cloud provider (OneDrive) that
    // is not running or cannot fetch the file now.
    cloud_provider_unavailable,
    // Windows: Controlled Folder Access refused to let this program create or
    // change a file in a folder it protects.
    protected_folder,
};

// A failure of the functions below: the system's text, and what kind of
// refusal it was where that matters. It is a text like every other failure,
// so callers that only pass the text on need not look at the kind.
struct FileError : std::string {
    FileError(std::string text, FileFault kind = FileFault::other) : std::string(std::move(text)), fault(kind) {}
    FileError(const char* text) : std::string(text) {}
    FileFault fault = FileFault::other;
};

template <class T>
using FileResult = tl::expected<T, FileError>;

// What tells one version of a file from another without reading it: the file
// itself (device and file number), its size, and its last modification and
// status-change times. A program can set a file's modification time back, but
// not its status-change time, which every write, rename and change of the
// times moves on: a file whose identity is unchanged since we last saw it has
// not been written since. (Those times move in the clock's steps: a rewrite
// of the same size in place within the same step as the last write, a few
// milliseconds, is the one change it cannot tell.)
struct FileIdentity {
    std::uint64_t device = 0;    // Windows: the volume's serial number
    std::uint64_t file = 0;      // the inode; Windows: the file index
    std::uint64_t size = 0;
    std::int64_t modified = 0;   // in the system's own units (ns, or 100 ns on Windows) since its own epoch
    std::int64_t changed = 0;    // the status-change time, in the same units

    bool operator==(const FileIdentity&) const = default;
};

// A file's whole text together with the identity of the file it was read from.
struct FileContent {
    std::string text;
    FileIdentity identity;
};

// Whether there is a file (or folder) at `path`, following symbolic links.
// Only the system's "no such file" answer for `path` itself gives false; a
// dangling link, a folder on the way that cannot be searched or is a file,
// and every other failure to look are errors.
FileResult<bool> file_exists(const std::filesystem::path& path);

// The identity of the file at `path` (following symbolic links), or none when
// the system says there is no such file; any other failure to look fails with
// the system's text.
FileResult<std::optional<FileIdentity>> file_identity(const std::filesystem::path& path);

// Where the bytes of `path` really live: `path` itself, or, when `path` is a
// symbolic link, the absolute path of its final target. A missing `path` is
// returned as it is; a dangling link fails with the system's text.
FileResult<std::filesystem::path> follow_link(const std::filesystem::path& path);

// The whole content of the file at `path`, which must be valid UTF-8, with the
// identity of the file it came from; fails with the system's text (missing
// file, a folder, no permission) or the UTF-8 text.
FileResult<FileContent> read_text_file(const std::filesystem::path& path);

// Creates `folder` with every missing ancestor; existing folders are fine. Fails
// with the system's text when a part cannot be made or is not a folder.
FileResult<void> create_folders(const std::filesystem::path& folder);

// An exclusive advisory lock on one lock file, held until the object goes away.
class FileLock {
public:
    FileLock(FileLock&& other) noexcept : m_handle(other.m_handle) { other.m_handle = k_none; }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock& operator=(FileLock&&) = delete;
    ~FileLock();

private:
    friend FileResult<FileLock> lock_file(const std::filesystem::path& path);
    static constexpr std::intptr_t k_none = -1;
    explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
    std::intptr_t m_handle;
};

// Opens (creating when missing) the lock file at `path` and waits until this
// process holds its lock alone. The lock file itself is never removed. Fails
// with the system's text when the file cannot be opened or locked.
FileResult<FileLock> lock_file(const std::filesystem::path& path);

// Whether a failed replace left the new content in place.
enum class Replaced { no, yes };

struct ReplaceError {
    std::string text;
    // yes: the new file is already in place and only making its name durable
    // failed; the file holds the new content although the call failed.
    Replaced replaced = Replaced::no;
    FileFault fault = FileFault::other;
};

// Replaces the content of `path` with `pieces` (their bytes one after
// another, written as they are, without joining them first) so that a failure or a crash at any
// instant leaves either the old or the new complete file, never a mix. The new
// file keeps the permission bits of the one it replaces. A read-only file (on
// POSIX: its owner's write bit is clear, whoever runs the program) is not
// replaced: the call fails with the system's "permission denied" (Linux) or
// "access denied" (Windows) text. Returns the identity of the new file.
// Hitting the file-size limit fails like any write error.
// Unless ReplaceError::replaced says otherwise, a failure leaves the old file
// untouched and no temporary file behind.
tl::expected<FileIdentity, ReplaceError> replace_file_atomically(const std::filesystem::path& path,
                                                                 std::span<const std::string_view> pieces);

// The same with the text in one piece.
inline tl::expected<FileIdentity, ReplaceError> replace_file_atomically(const std::filesystem::path& path,
                                                                        std::string_view text)
{
    return replace_file_atomically(path, std::span<const std::string_view>(&text, 1));
}

// Removes the temporary files that interrupted replaces of `path` left in its
// folder. Only call it while holding the writer lock that every replace of
// `path` is made under: then no temporary file found can still be in use.
void remove_leftover_temp_files(const FileLock& writer_lock, const std::filesystem::path& path);

}  // namespace norvane::platform
