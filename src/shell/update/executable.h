#pragma once

#include <filesystem>

#include "platform/result.h"

namespace norvane::update {

// The installed program file of this process: the AppImage file when running
// from one, else the running executable. Read it at start, before an update
// can replace the file; fails when the system cannot name it.
Result<std::filesystem::path> installed_executable_path();

// Replaces this process with `executable` run with `argv` (null-terminated).
// Does not return; when the exec fails it writes one line to standard error
// and ends the process with exit code 101.
[[noreturn]] void restart_executable(const std::filesystem::path& executable, char* const argv[]);

}  // namespace norvane::update
