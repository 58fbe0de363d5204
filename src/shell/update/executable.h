#pragma once

#include <filesystem>

#include "commands/updater.h"
#include "platform/result.h"

namespace norvane::update {

// The installed program file of this process: on Linux the AppImage file when
// running from one, else the running executable. Read it at start, before an
// update can replace the file; fails when the system cannot name it. Restart
// after an update is platform::restart_program.
Result<std::filesystem::path> installed_executable_path();

// The route for a program installed at `executable` (an absolute path, as
// installed_executable_path gives it): anything under /usr belongs to the
// system's package manager and is never replaced by the program itself;
// everything else replaces itself.
UpdateRoute update_route_for(const std::filesystem::path& executable);

}  // namespace norvane::update
