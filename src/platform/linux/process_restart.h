#pragma once

#include <filesystem>

namespace norvane::platform {

// Keeps the program file to start again and the program's arguments for
// restart_program: `executable` when given (the installed file, which may
// differ from the running one), else /proc/self/exe read now, before an update
// can replace the file. Call it first thing in main.
void remember_executable(int argc, char** argv, const std::filesystem::path& executable = {});

// Flushes the standard streams and replaces the process with a fresh start of
// the remembered executable with the same arguments. Does not return: when
// the exec fails, a line goes to standard error and the process ends with 101.
[[noreturn]] void restart_program();

}  // namespace norvane::platform
