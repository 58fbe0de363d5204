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

FileIdentity identity_of(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file, &info)) return {};
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                        (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                        static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                                  info.ftLastWriteTime.dwLowDateTime)};
}

bool is_missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace

Result<bool> file_exists(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (is_missing(error)) return false;
        return fail(os_error_text(error));
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link counts by its target: a dangling one is a fault, not an absence.
        Handle target(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!target.valid()) return fail(last_error_text());
    }
    return true;
}

Result<std::filesystem::path> follow_link(const std::filesystem::path& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (is_missing(error)) return path;
        return fail(os_error_text(error));
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    Handle target(::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!target.valid()) return fail(last_error_text());
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target.get(), name.data(), static_cast<DWORD>(name.size()),
                                                         FILE_NAME_NORMALIZED);
        if (length == 0) return fail(last_error_text());
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);
    }
    // "\\?\C:\..." and "\\?\UNC\server\..." back to the ordinary forms.
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view local = L"\\\\?\\";
    if (name.starts_with(unc)) return std::filesystem::path(L"\\\\" + name.substr(unc.size()));
    if (name.starts_with(local)) return std::filesystem::path(name.substr(local.size()));
    return std::filesystem::path(name);
}

Result<FileContent> read_text_file(const std::filesystem::path& path)
{
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(last_error_text());
    FileContent content;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) return fail(last_error_text());
        if (got == 0) break;
        content.text.append(buffer, got);
    }
    const std::string& text = content.text;
    if (!text.empty() && ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               static_cast<int>(text.size()), nullptr, 0) == 0) {
        return fail("stream did not contain valid UTF-8");
    }
    content.identity = identity_of(file.get());
    return content;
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

FileLock::~FileLock()
{
    if (m_handle != k_none) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

Result<FileLock> lock_file(const std::filesystem::path& path)
{
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return fail(last_error_text());
    FileLock lock(reinterpret_cast<std::intptr_t>(handle));
    // Released by the system when the handle closes or its holder dies.
    OVERLAPPED whole {};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) return fail(last_error_text());
    return lock;
}

void remove_leftover_temp_files(const FileLock&, const std::filesystem::path& path)
{
    const auto folder = path.parent_path();
    const std::wstring prefix = L"." + path.filename().wstring() + L".";
    WIN32_FIND_DATAW found {};
    const std::wstring pattern = (folder / (prefix + L"*" + std::wstring(k_temp_suffix))).wstring();
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (is_temp_name(found.cFileName, prefix)) ::DeleteFileW((folder / found.cFileName).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

tl::expected<FileIdentity, ReplaceError> replace_file_atomically(const std::filesystem::path& path,
                                                                 const std::string& text)
{
    using Failure = tl::unexpected<ReplaceError>;
    auto failure = [](DWORD error) { return Failure(ReplaceError{os_error_text(error), Replaced::no}); };
    const auto folder = path.parent_path();
    const std::wstring prefix = L"." + path.filename().wstring() + L".";

    std::filesystem::path temp;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 16 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temp = folder / (prefix + random_letters() + std::wstring(k_temp_suffix));
        created = ::CreateFileW(temp.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS) return failure(::GetLastError());
    }
    if (created == INVALID_HANDLE_VALUE) return failure(ERROR_FILE_EXISTS);
    Handle file(created);

    auto give_up = [&](DWORD error) {
        file.close();
        ::DeleteFileW(temp.c_str());
        return failure(error);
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
    const FileIdentity identity = identity_of(file.get());
    if (!file.close()) return give_up(::GetLastError());
    if (!::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = ::GetLastError();
        ::DeleteFileW(temp.c_str());
        return failure(error);
    }
    return identity;
}

}  // namespace norvane::platform
