#pragma once

// A seam in the Windows file layer for the tests: a step made to fail with a
// chosen system error code, as the system would report it, so that refusals
// that wine never gives (a cloud provider that is not running, Controlled
// Folder Access) can be shown to reach the user with their message and leave
// the files as they were. Built only into test builds (NORVANE_FILE_FAULTS);
// the program itself never sets a fault.

#include <windows.h>

#include <optional>

namespace norvane::platform::win32 {

enum class FileStep {
    look,     // reading a file's attributes or identity
    read,     // opening a file to read it, and reading it
    create,   // creating a file: the lock file, a temporary file
    write,    // writing into a file made for writing
    replace,  // moving the finished temporary file over the store file
    folder,   // creating a folder
};

#if NORVANE_FILE_FAULTS
// Every `step` from now on fails with `error`, until clear_file_faults().
void inject_file_fault(FileStep step, DWORD error);
void clear_file_faults();
// The fault set for `step`, if any.
std::optional<DWORD> injected_file_fault(FileStep step);
#else
inline std::optional<DWORD> injected_file_fault(FileStep) { return std::nullopt; }
#endif

}  // namespace norvane::platform::win32
