/*
 * Turns Windows error numbers and HRESULTs into UTF-8 text, and gives absolute paths the prefix
 * that lifts the length limit of the wide file calls.
 */
#include "platform/windows/win32_text.h"

#include <cstdio>

namespace norvane::platform::win32 {

std::string os_error_text(DWORD error, HMODULE messages)
{
    wchar_t* buffer = nullptr;
    DWORD source = FORMAT_MESSAGE_FROM_SYSTEM | (messages != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call write a pointer to its own buffer through the
    // cast argument; LocalFree releases it below. Inserts are ignored because no arguments are
    // passed for a message's %1.
    const DWORD length = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | source | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          messages, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer != nullptr ? buffer : L"", buffer != nullptr ? length : 0);
    ::LocalFree(buffer);
    // The system's texts end in a line break (and some in a full stop and a space).
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    if (message.empty()) message = L"Unknown error";
    return to_utf8(message) + " (os error " + std::to_string(error) + ")";
}

std::string last_error_text()
{
    // The error is read before anything else runs, since later system calls may overwrite it;
    // callers need this directly after the failing call.
    return os_error_text(::GetLastError());
}

std::string hresult_text(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
    return text;
}

std::wstring long_path(const std::filesystem::path& path)
{
    std::wstring text = path.wstring();
    if (!path.is_absolute()) return text;
    if (text.starts_with(LR"(\\?\)") || text.starts_with(LR"(\\.\)")) return text;
    std::wstring clean = path.lexically_normal().make_preferred().wstring();
    // `\\server\share\a` becomes `\\?\UNC\server\share\a`, as substr(2) drops the two leading
    // backslashes; `C:/a/../b` becomes `\\?\C:\b`.
    if (clean.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + clean.substr(2);
    return LR"(\\?\)" + clean;
}

}  // namespace norvane::platform::win32
