#pragma once

#include <filesystem>

namespace norvane::platform {

// Restart of the program after an update, the same on every platform.

// Keeps the program file to start again and the program's arguments for
// restart_program: `executable` when given (the installed file, which may
// differ from the running one), else the running program's file read now,
// before an update can replace it. On Windows the arguments are taken from
// the process's own UTF-16 command line, not from `argv`. Call it first thing
// in main.
void remember_executable(int argc, char** argv, const std::filesystem::path& executable = {});

// Flushes the standard streams and starts the remembered executable again
// with the same arguments. Does not return. On Linux the process is replaced
// (exec: same process, its exit status is the new program's); on Windows,
// which has no exec, the new process is started with the same standard
// handles and this one ends with exit code 0. When the start fails, a line
// goes to standard error and the process ends with 101.
[[noreturn]] void restart_program();

}  // namespace norvane::platform
