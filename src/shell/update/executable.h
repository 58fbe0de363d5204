#pragma once

#include <filesystem>

#include "platform/result.h"

namespace norvane::update {

// The installed program file of this process: on Linux the AppImage file when
// running from one, else the running executable. Read it at start, before an
// update can replace the file; fails when the system cannot name it. Restart
// after an update is platform::restart_program.
Result<std::filesystem::path> installed_executable_path();

}  // namespace norvane::update
