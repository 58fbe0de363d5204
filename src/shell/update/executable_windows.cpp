/*
 * Finds the running program's own path by asking Windows with a buffer that doubles until the
 * whole path fits.
 */
#include "shell/update/executable.h"

#include <windows.h>

#include <vector>

#include "platform/windows/win32_text.h"

namespace norvane::update {

Result<std::filesystem::path> installed_executable_path()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return fail("실행 파일 경로를 알 수 없습니다: " + platform::win32::last_error_text());
        }
        // A path that was cut short returns the full buffer size, so only a smaller length proves
        // it complete.
        if (length < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), length));
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace norvane::update
