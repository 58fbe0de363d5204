#pragma once

#include <filesystem>
#include <string>

#include "platform/result.h"

namespace norvane::platform {

// Whole-file access for the store. Every failure text is the system's own
// description of the error followed by " (os error N)"; texts that are not
// valid UTF-8 are reported as "stream did not contain valid UTF-8".

// True when the metadata of `path` can be read (a folder counts); any failure counts as false.
bool path_exists(const std::filesystem::path& path);

// The whole content of the file at `path`, which must be valid UTF-8; fails with
// the system's text (missing file, a folder, no permission) or the UTF-8 text.
Result<std::string> read_text_file(const std::filesystem::path& path);

// Creates `folder` with every missing ancestor; existing folders are fine. Fails
// with the system's text when a part cannot be made or is not a folder.
Result<void> create_folders(const std::filesystem::path& folder);

// Replaces the content of `path` with `text` so that a failure or a crash at any
// instant leaves either the old or the new complete file, never a mix; on
// failure the old file is untouched and no temporary file is left behind.
Result<void> replace_file_atomically(const std::filesystem::path& path, const std::string& text);

}  // namespace norvane::platform
