#include "platform/windows/win32_text.h"

#include "platform/windows/utf16_text.h"

namespace norvane::platform::win32 {

std::string to_utf8(std::wstring_view text)
{
    return from_utf16(text);
}

std::optional<std::wstring> to_utf16(std::string_view text)
{
    if (text.empty()) return std::wstring{};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0);
    if (size <= 0) return std::nullopt;
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string os_error_text(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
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
    return os_error_text(::GetLastError());
}

std::wstring long_path(const std::filesystem::path& path)
{
    std::wstring text = path.wstring();
    if (!path.is_absolute()) return text;
    if (text.starts_with(LR"(\\?\)") || text.starts_with(LR"(\\.\)")) return text;
    std::wstring clean = path.lexically_normal().make_preferred().wstring();
    if (clean.starts_with(LR"(\\)")) return LR"(\\?\UNC\)" + clean.substr(2);
    return LR"(\\?\)" + clean;
}

}  // namespace norvane::platform::win32
