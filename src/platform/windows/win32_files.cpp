#include "platform/files.h"

#include <windows.h>
#include <shlobj.h>

#include <array>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string_view>
#include <thread>

#include "platform/gathered_write.h"
#include "platform/utf8.h"
#include "platform/windows/file_faults.h"
#include "platform/windows/win32_text.h"

namespace norvane::platform {

#if NORVANE_FILE_FAULTS
namespace win32 {
namespace {
std::mutex g_faults_mutex;
std::map<FileStep, DWORD> g_faults;
}  // namespace

void inject_file_fault(FileStep step, DWORD error)
{
    std::lock_guard lock(g_faults_mutex);
    g_faults[step] = error;
}

void clear_file_faults()
{
    std::lock_guard lock(g_faults_mutex);
    g_faults.clear();
}

std::optional<DWORD> injected_file_fault(FileStep step)
{
    std::lock_guard lock(g_faults_mutex);
    auto found = g_faults.find(step);
    if (found == g_faults.end()) return std::nullopt;
    return found->second;
}
}  // namespace win32
#endif

namespace {

using win32::FileStep;
using win32::injected_file_fault;

using win32::Handle;
using win32::long_path;
using win32::os_error_text;

// Another program that holds the store file open without sharing it (a sync
// tool, an editor, a virus scanner) usually lets go within moments: such
// failures are tried again for a short, bounded time before they are reported.
constexpr int k_busy_attempts = 20;
constexpr std::chrono::milliseconds k_busy_pause{100};

bool is_busy(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool is_missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The cloud files errors that mean the provider (OneDrive) cannot bring a
// file down or take it up now: not running, ended, unreachable, the request
// cut short. Numbers from the system's public list of error codes.
bool is_cloud_provider_unavailable(DWORD error)
{
    switch (error) {
    case 362:  // ERROR_CLOUD_FILE_PROVIDER_NOT_RUNNING
    case 388:  // ERROR_CLOUD_FILE_NETWORK_UNAVAILABLE
    case 389:  // ERROR_CLOUD_FILE_UNSUCCESSFUL
    case 393:  // ERROR_CLOUD_FILE_REQUEST_ABORTED
    case 398:  // ERROR_CLOUD_FILE_REQUEST_CANCELED
    case 404:  // ERROR_CLOUD_FILE_PROVIDER_TERMINATED
        return true;
    default:
        return false;
    }
}

// Whether `name` (in the \\?\ form) lies in one of the folders Controlled
// Folder Access protects for every user whatever else is configured:
// Documents, Desktop, Pictures, Music, Videos and Favorites.
bool in_protected_folder(const std::wstring& name)
{
    static const std::array<const KNOWNFOLDERID*, 6> protected_folders{
        &FOLDERID_Documents, &FOLDERID_Desktop, &FOLDERID_Pictures,
        &FOLDERID_Music,     &FOLDERID_Videos,  &FOLDERID_Favorites};
    for (const KNOWNFOLDERID* id : protected_folders) {
        PWSTR raw = nullptr;
        std::wstring folder;
        if (SUCCEEDED(::SHGetKnownFolderPath(*id, 0, nullptr, &raw)) && raw != nullptr) {
            folder = win32::long_path(std::filesystem::path(raw));
        }
        ::CoTaskMemFree(raw);
        if (folder.empty() || name.size() <= folder.size()) continue;
        const bool same_start = ::CompareStringOrdinal(name.data(), static_cast<int>(folder.size()), folder.data(),
                                                       static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
        if (same_start && name[folder.size()] == L'\\') return true;
    }
    return false;
}

// The failure of `step` on `name` with the system's `error`, and what kind
// of refusal it was.
//
// Controlled Folder Access refuses a program it does not know when that
// program creates or changes a file in a folder it protects. The program is
// only told "access denied", or, on creating a file, "file not found". Those
// answers count as its refusal when they come from creating or writing (never
// from replacing, where "access denied" also means a store file held open or
// marked read-only) in a protected folder; the same answer anywhere else is
// left as the system's text alone. A folder whose permissions really forbid
// writing inside Documents is reported the same way, with the system's text
// after the message: that is rare in one's own Documents, and the message
// still names what to check.
FileError classified(FileStep step, DWORD error, const std::wstring& name)
{
    std::string text = os_error_text(error);
    if (is_cloud_provider_unavailable(error)) return {std::move(text), FileFault::cloud_provider_unavailable};
    const bool changes = step == FileStep::create || step == FileStep::write || step == FileStep::folder;
    const bool refusal = error == ERROR_ACCESS_DENIED || (step == FileStep::create && error == ERROR_FILE_NOT_FOUND);
    if (changes && refusal && in_protected_folder(name)) return {std::move(text), FileFault::protected_folder};
    return FileError{std::move(text)};
}

// Temporary files are named ".memos.json.<12 random letters>.tmp" so they are
// never taken for the store file.
constexpr std::wstring_view k_temp_suffix = L".tmp";
constexpr std::size_t k_temp_random_length = 12;

std::wstring temp_prefix(const std::filesystem::path& path)
{
    return L"." + path.filename().wstring() + L".";
}

std::filesystem::path folder_of(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(L".");
}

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

// The identity of an open file, or none when the system does not say.
std::optional<FileIdentity> checked_identity_of(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(file, &info)) return std::nullopt;
    const auto join = [](DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; };
    FileIdentity identity{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                          join(info.nFileSizeHigh, info.nFileSizeLow),
                          static_cast<std::int64_t>(
                              join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)),
                          0};
    // The change time, which only the basic information carries; a file system
    // without one (FAT) leaves it at zero and the rest of the identity decides.
    FILE_BASIC_INFO basic {};
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        identity.changed = basic.ChangeTime.QuadPart;
    }
    return identity;
}

FileIdentity identity_of(HANDLE file)
{
    return checked_identity_of(file).value_or(FileIdentity{});
}

// The attributes of what `name` names itself; nullopt when the system says it
// is missing. "Path not found" is an absence only when the nearest folder on
// the way that exists is a folder: a plain file where a folder must be is a
// fault, as it is on Linux ("not a directory"), never an empty store.
FileResult<std::optional<DWORD>> attributes_of(const std::wstring& name)
{
    if (auto injected = injected_file_fault(FileStep::look)) {
        return tl::unexpected(classified(FileStep::look, *injected, name));
    }
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return attributes;
    const DWORD error = ::GetLastError();
    if (!is_missing(error)) return tl::unexpected(classified(FileStep::look, error, name));
    if (error == ERROR_PATH_NOT_FOUND) {
        for (std::filesystem::path above = std::filesystem::path(name).parent_path();
             above.has_relative_path() && above != above.parent_path(); above = above.parent_path()) {
            const DWORD found = ::GetFileAttributesW(above.c_str());
            if (found == INVALID_FILE_ATTRIBUTES) continue;
            if (!(found & FILE_ATTRIBUTE_DIRECTORY)) return tl::unexpected(FileError{os_error_text(ERROR_DIRECTORY)});
            break;
        }
    }
    return std::nullopt;
}

// Opens what `path` names for reading its attributes, through links. With no
// access asked for, no content is read: an online-only cloud file stays so.
Handle open_target(const std::wstring& name)
{
    return Handle(::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Fails with the system's error code.
tl::expected<void, DWORD> write_bytes(HANDLE file, const char* data, std::size_t left)
{
    while (left > 0) {
        if (auto injected = injected_file_fault(FileStep::write)) return tl::unexpected(*injected);
        const DWORD chunk = left > (DWORD{1} << 30) ? (DWORD{1} << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!::WriteFile(file, data, chunk, &written, nullptr)) return tl::unexpected(::GetLastError());
        data += written;
        left -= written;
    }
    return {};
}

// Writes the pieces one after another. Windows has no gathering write for
// ordinary files, so the pieces are gathered into a buffer of 1 MiB at a time.
tl::expected<void, DWORD> write_all(HANDLE file, std::span<const std::string_view> pieces)
{
    return write_gathered(pieces, std::size_t{1} << 20,
                          [file](const char* data, std::size_t size) { return write_bytes(file, data, size); });
}

// Moves the finished temporary file over the store file, waiting a little
// while another program has the store file open.
DWORD move_over(const std::wstring& from, const std::wstring& to)
{
    // Windows refuses to replace a read-only file; wine does not. The user
    // marked the store read-only to keep it: refuse here, everywhere alike.
    if (const DWORD attributes = ::GetFileAttributesW(to.c_str());
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    if (auto injected = injected_file_fault(FileStep::replace)) return *injected;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < k_busy_attempts; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return ERROR_SUCCESS;
        }
        error = ::GetLastError();
        // A store file that another program holds open cannot be replaced:
        // the system says sharing violation or access denied.
        if (!(is_busy(error) || error == ERROR_ACCESS_DENIED)) break;
        std::this_thread::sleep_for(k_busy_pause);
    }
    return error;
}

}  // namespace

FileResult<bool> file_exists(const std::filesystem::path& path)
{
    const std::wstring name = long_path(path);
    const auto attributes = attributes_of(name);
    if (!attributes) return tl::unexpected(attributes.error());
    if (!*attributes) return false;
    if (**attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A link counts by its target: a dangling one is a fault, not an absence.
        if (!open_target(name).valid()) return fail(win32::last_error_text());
    }
    return true;
}

FileResult<std::optional<FileIdentity>> file_identity(const std::filesystem::path& path)
{
    const std::wstring name = long_path(path);
    const auto attributes = attributes_of(name);
    if (!attributes) return tl::unexpected(attributes.error());
    if (!*attributes) return std::optional<FileIdentity>{};
    // Opened for its attributes only, through links: a dangling one is a fault.
    Handle file = open_target(name);
    if (!file.valid()) return fail(win32::last_error_text());
    // An identity that could not be read must not pass for an unchanged file.
    auto identity = checked_identity_of(file.get());
    if (!identity) return fail(win32::last_error_text());
    return std::optional<FileIdentity>{*identity};
}

FileResult<std::filesystem::path> follow_link(const std::filesystem::path& path)
{
    const std::wstring name = long_path(path);
    const auto attributes = attributes_of(name);
    if (!attributes) return tl::unexpected(attributes.error());
    if (!*attributes || !(**attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    Handle target = open_target(name);
    if (!target.valid()) return fail(win32::last_error_text());
    std::wstring final_name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(target.get(), final_name.data(),
                                                         static_cast<DWORD>(final_name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) return fail(win32::last_error_text());
        const bool fits = length < final_name.size();
        final_name.resize(length);
        if (fits) break;
    }
    // "\\?\C:\..." and "\\?\UNC\server\..." back to the ordinary forms.
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    constexpr std::wstring_view local = L"\\\\?\\";
    if (final_name.starts_with(unc)) return std::filesystem::path(L"\\\\" + final_name.substr(unc.size()));
    if (final_name.starts_with(local)) return std::filesystem::path(final_name.substr(local.size()));
    return std::filesystem::path(final_name);
}

FileResult<FileContent> read_text_file(const std::filesystem::path& path)
{
    const std::wstring name = long_path(path);
    Handle file;
    DWORD error = ERROR_SUCCESS;
    // Opened as any file is, with no flag that would keep the system from
    // bringing down a cloud placeholder (online-only OneDrive file): reading
    // it fetches its content, or fails with the provider's error.
    for (int attempt = 0; attempt < k_busy_attempts; ++attempt) {
        if (auto injected = injected_file_fault(FileStep::read)) {
            error = *injected;
        } else {
            file.reset(::CreateFileW(name.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
            if (file.valid()) break;
            error = ::GetLastError();
        }
        if (!is_busy(error)) break;
        std::this_thread::sleep_for(k_busy_pause);
    }
    if (!file.valid()) return tl::unexpected(classified(FileStep::read, error, name));
    FileContent content;
    LARGE_INTEGER size {};
    if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
        content.text.reserve(static_cast<std::size_t>(size.QuadPart));
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            return tl::unexpected(classified(FileStep::read, ::GetLastError(), name));
        }
        if (got == 0) break;
        content.text.append(buffer, got);
    }
    if (!utf8::is_valid(content.text)) return fail("stream did not contain valid UTF-8");
    content.identity = identity_of(file.get());
    return content;
}

FileResult<void> create_folders(const std::filesystem::path& folder)
{
    const std::wstring name = long_path(folder);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {};
        return fail(os_error_text(ERROR_ALREADY_EXISTS));
    }
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_folders(parent); !made) return made;
    }
    const auto injected = injected_file_fault(FileStep::folder);
    if (injected || !::CreateDirectoryW(name.c_str(), nullptr)) {
        const DWORD error = injected.value_or(::GetLastError());
        // Someone else may have made it in the meantime; only a folder will do.
        const DWORD now = ::GetFileAttributesW(name.c_str());
        if (error == ERROR_ALREADY_EXISTS && now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY)) {
            return {};
        }
        return tl::unexpected(classified(FileStep::folder, error, name));
    }
    return {};
}

FileLock::~FileLock()
{
    if (m_handle != k_none) ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

FileResult<FileLock> lock_file(const std::filesystem::path& path)
{
    const std::wstring name = long_path(path);
    // Made hidden: a name starting with a dot does not hide it on Windows.
    const auto injected = injected_file_fault(FileStep::create);
    HANDLE handle = injected ? INVALID_HANDLE_VALUE
                             : ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                             OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return tl::unexpected(classified(FileStep::create, injected.value_or(::GetLastError()), name));
    }
    FileLock lock(reinterpret_cast<std::intptr_t>(handle));
    // Waits for the lock; the system releases it when the handle closes or its
    // holder dies.
    OVERLAPPED whole {};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) return fail(win32::last_error_text());
    return lock;
}

void remove_leftover_temp_files(const FileLock&, const std::filesystem::path& path)
{
    const auto folder = folder_of(path);
    const std::wstring prefix = temp_prefix(path);
    WIN32_FIND_DATAW found {};
    const std::wstring pattern = long_path(folder / (prefix + L"*" + std::wstring(k_temp_suffix)));
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (is_temp_name(found.cFileName, prefix)) {
            // A leftover marked read-only would otherwise stay for good.
            const std::wstring leftover = long_path(folder / found.cFileName);
            ::SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(leftover.c_str());
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

tl::expected<FileIdentity, ReplaceError> replace_file_atomically(const std::filesystem::path& path,
                                                                 std::span<const std::string_view> pieces)
{
    using Failure = tl::unexpected<ReplaceError>;
    auto failure = [](FileError error) {
        const FileFault fault = error.fault;
        return Failure(ReplaceError{std::move(error), Replaced::no, fault});
    };
    const auto folder = folder_of(path);
    const std::wstring prefix = temp_prefix(path);

    std::wstring temp;
    Handle file;
    for (int attempt = 0; attempt < 16 && !file.valid(); ++attempt) {
        temp = long_path(folder / (prefix + random_letters() + std::wstring(k_temp_suffix)));
        const auto injected = injected_file_fault(FileStep::create);
        if (!injected) {
            file.reset(::CreateFileW(temp.c_str(), GENERIC_WRITE | GENERIC_READ, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        const DWORD error = injected.value_or(file.valid() ? ERROR_SUCCESS : ::GetLastError());
        if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS) {
            return failure(classified(FileStep::create, error, temp));
        }
    }
    if (!file.valid()) return failure(FileError{os_error_text(ERROR_FILE_EXISTS)});

    auto give_up = [&](FileError error) {
        file.close();
        ::DeleteFileW(temp.c_str());
        return failure(std::move(error));
    };
    if (auto written = write_all(file.get(), pieces); !written) {
        return give_up(classified(FileStep::write, written.error(), temp));
    }
    // On disk before the move makes it the store file.
    if (!::FlushFileBuffers(file.get())) return give_up(classified(FileStep::write, ::GetLastError(), temp));
    const FileIdentity identity = identity_of(file.get());
    if (!file.close()) return give_up(classified(FileStep::write, ::GetLastError(), temp));
    const std::wstring target = long_path(path);
    if (const DWORD error = move_over(temp, target); error != ERROR_SUCCESS) {
        ::DeleteFileW(temp.c_str());
        return failure(classified(FileStep::replace, error, target));
    }
    // The system may stamp the time of the last write when the handle closes:
    // the identity is read again from the file now in place.
    if (Handle placed = open_target(target); placed.valid()) return identity_of(placed.get());
    return identity;
}

}  // namespace norvane::platform
