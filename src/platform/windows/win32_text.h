#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::platform::win32 {

// UTF-16 inside, UTF-8 at the program's interfaces. Inline, so that programs
// that link none of the platform layer (the tests' stand-ins) share them.

// `text` as UTF-8; unpaired surrogates become U+FFFD.
inline std::string to_utf8(std::wstring_view text)
{
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

// `text` as UTF-16 for the system's wide calls; invalid sequences become
// U+FFFD. For texts this program made itself (scripts, headers, labels).
inline std::wstring to_utf16(std::string_view text)
{
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// `text` as UTF-16, or nullopt when it is not valid UTF-8: for texts from
// outside (the clipboard's, an address) that must not change on the way.
inline std::optional<std::wstring> to_utf16_exact(std::string_view text)
{
    if (text.empty()) return std::wstring{};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// The system's message for `error` (FormatMessageW) without its closing line
// break, followed by " (os error N)": the form every platform's failure texts
// take. `messages` names a module whose own message table is
// searched first (WinHTTP's numbers are not the system's).
std::string os_error_text(DWORD error, HMODULE messages = nullptr);
std::string last_error_text();

// A COM result as the hexadecimal code it is documented by: "0x80070005".
std::string hresult_text(HRESULT result);

// `path` in the form the wide file functions take at any length: absolute
// paths get the \\?\ prefix (\\?\UNC\ for shares), with separators made
// backslashes and "." and ".." resolved, since the prefix turns off the
// system's own clean-up. Relative paths are returned as they are.
std::wstring long_path(const std::filesystem::path& path);

// Closes a handle on every path out of a function.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    // Closes the handle held and takes `handle` in its place.
    void reset(HANDLE handle)
    {
        close();
        m_handle = handle;
    }
    // Closes now; false when the system reports a failure.
    bool close()
    {
        bool ok = true;
        if (valid()) ok = ::CloseHandle(m_handle) != 0;
        m_handle = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE m_handle;
};

}  // namespace norvane::platform::win32
