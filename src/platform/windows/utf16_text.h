/*
 * Converts in two passes of the same system call: the first, given no output buffer, returns the
 * size needed, and the second fills a string of that size.
 */
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace norvane::platform {

// UTF-8 to UTF-16 and back for the system's wide-character calls; invalid
// sequences become U+FFFD.
inline std::wstring to_utf16(std::string_view text)
{
    // The system call rejects a length of 0, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

inline std::string from_utf16(std::wstring_view text)
{
    if (text.empty()) {
        return {};
    }
    // For CP_UTF8 the last two arguments, the default character and its flag, must be null.
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                     nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

}  // namespace norvane::platform
