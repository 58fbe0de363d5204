#include "platform/files.h"

#include <windows.h>

#include <random>
#include <string_view>

namespace norvane::platform {

namespace {

std::string to_utf8(std::wstring_view text)
{
    if (text.empty()) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                          nullptr);
    return out;
}

// The system's message for `error` followed by " (os error N)".
std::string os_error_text(DWORD error)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message(buffer != nullptr ? buffer : L"", length);
    ::LocalFree(buffer);
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
        message.pop_back();
    }
    return to_utf8(message) + " (os error " + std::to_string(error) + ")";
}

std::string last_error_text()
{
    return os_error_text(::GetLastError());
}

class Handle {
public:
    explicit Handle(HANDLE handle) : m_handle(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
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

// Temporary files are named ".memos.json.<12 random letters>.tmp" so they are
// never taken for the store file; each write sweeps those a crash left behind.
constexpr std::wstring_view k_temp_suffix = L".tmp";
constexpr std::size_t k_temp_random_length = 12;

bool is_temp_name(std::wstring_view name, std::wstring_view prefix)
{
    if (name.size() != prefix.size() + k_temp_random_length + k_temp_suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    if (name.substr(name.size() - k_temp_suffix.size()) != k_temp_suffix) return false;
    for (wchar_t c : name.substr(prefix.size(), k_temp_random_length)) {
        const bool alnum = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
        if (!alnum) return false;
    }
    return true;
}

std::wstring random_letters()
{
    static constexpr std::wstring_view alphabet = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    std::wstring letters;
    for (std::size_t i = 0; i < k_temp_random_length; ++i) letters += alphabet[device() % alphabet.size()];
    return letters;
}

void remove_stale_temp_files(const std::filesystem::path& folder, const std::wstring& prefix)
{
    WIN32_FIND_DATAW found {};
    const std::wstring pattern = (folder / (prefix + L"*" + std::wstring(k_temp_suffix))).wstring();
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (is_temp_name(found.cFileName, prefix)) ::DeleteFileW((folder / found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

}  // namespace

bool path_exists(const std::filesystem::path& path)
{
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<std::string> read_text_file(const std::filesystem::path& path)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(last_error_text());
    std::string text;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return fail(last_error_text());
        if (got == 0) break;
        text.append(buffer, got);
    }
    if (!text.empty() && ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) == 0) {
        return fail("stream did not contain valid UTF-8");
    }
    return text;
}

Result<void> create_folders(const std::filesystem::path& folder)
{
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
        return fail(os_error_text(ERROR_ALREADY_EXISTS));
    }
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_folders(parent); !made) return made;
    }
    if (!::CreateDirectoryW(folder.c_str(), nullptr)) {
        const DWORD error = ::GetLastError();
        const DWORD now = ::GetFileAttributesW(folder.c_str());
        if (error == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) {
            return {};
        }
        return fail(os_error_text(error));
    }
    return {};
}

Result<void> replace_file_atomically(const std::filesystem::path& path, const std::string& text)
{
    const auto folder = path.parent_path();
    const std::wstring prefix = L"." + path.filename().wstring() + L".";
    remove_stale_temp_files(folder, prefix);

    std::filesystem::path temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder / (prefix + random_letters() + std::wstring(k_temp_suffix));
        created = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return fail(last_error_text());
    }
    if (created == INVALID_HANDLE_VALUE) return fail(os_error_text(ERROR_FILE_EXISTS));
    Handle file(created);

    auto give_up = [&](DWORD error) -> Result<void> {
        file.close();
        ::DeleteFileW(temp.c_str());
        return fail(os_error_text(error));
    };
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const DWORD chunk = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file.get(), data, chunk, &written, nullptr)) return give_up(::GetLastError());
        data += written;
        left -= written;
    }
    // On disk before the rename makes it the store file.
    if (!::FlushFileBuffers(file.get())) return give_up(::GetLastError());
    if (!file.close()) return give_up(::GetLastError());
    if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return fail(os_error_text(error));
    }
    return {};
}

}  // namespace norvane::platform
