#pragma once

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace norvane::platform::win32 {

// UTF-16 inside, UTF-8 at the program's interfaces. to_utf8 is utf16_text.h's
// from_utf16; this to_utf16, unlike that one, refuses invalid UTF-8.
std::string to_utf8(std::wstring_view text);
// nullopt when `text` is not valid UTF-8.
std::optional<std::wstring> to_utf16(std::string_view text);

// The system's message for `error` (FormatMessageW) followed by " (os error N)".
std::string os_error_text(DWORD error);
std::string last_error_text();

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
