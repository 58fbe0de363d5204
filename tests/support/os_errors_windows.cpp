#include "os_errors.h"

#include <windows.h>

#include "platform/windows/win32_text.h"

namespace norvane::test {

std::string os_failure_text(OsFailure failure)
{
    DWORD code = 0;
    switch (failure) {
    // Windows names the first missing part: here the folder.
    case OsFailure::missing_file: code = ERROR_PATH_NOT_FOUND; break;
    // CreateFileW refuses to open a folder as a file.
    case OsFailure::folder_as_file: code = ERROR_ACCESS_DENIED; break;
    case OsFailure::file_as_folder: code = ERROR_PATH_NOT_FOUND; break;
    // Looking for the store file through it fails, as on Linux, before any
    // folder is made: "the directory name is invalid".
    case OsFailure::file_blocks_folder: code = ERROR_DIRECTORY; break;
    case OsFailure::file_too_large: code = ERROR_FILE_TOO_LARGE; break;
    }
    return platform::win32::os_error_text(code);
}

FileSizeLimit::FileSizeLimit(unsigned long long) {}

FileSizeLimit::~FileSizeLimit() = default;

}  // namespace norvane::test
