#pragma once

namespace norvane::platform {

// Keeps the path of the running executable (from /proc/self/exe, read now,
// before an update can replace the file) and the program's arguments for
// restart_program. Call it first thing in main.
void remember_executable(int argc, char** argv);

// Flushes the standard streams and replaces the process with a fresh start of
// the remembered executable with the same arguments. Does not return: when
// the exec fails, a line goes to standard error and the process ends with 101.
[[noreturn]] void restart_program();

}  // namespace norvane::platform
