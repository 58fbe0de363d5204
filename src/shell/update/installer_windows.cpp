#include "shell/update/installer.h"

#include <windows.h>

#include <sodium.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "platform/windows/win32_text.h"

namespace norvane::update {

namespace {

constexpr std::wstring_view k_package_prefix = L"Norvane-update-";

using platform::win32::last_error_text;

std::string path_text(const std::filesystem::path& path) { return platform::win32::to_utf8(path.native()); }

// The installer, written to the user's temporary folder with no sharing, so
// nothing else opens or removes it while it downloads; removed unless started.
class InstallerPackage final : public StagedPackage {
public:
    InstallerPackage(HANDLE file, std::filesystem::path path) : m_file(file), m_path(std::move(path)) {}
    InstallerPackage(const InstallerPackage&) = delete;
    InstallerPackage& operator=(const InstallerPackage&) = delete;
    ~InstallerPackage() override
    {
        close();
        if (!m_path.empty()) {
            (void)::DeleteFileW(m_path.c_str());
        }
    }

    Result<void> write(std::span<const unsigned char> bytes) override
    {
        while (!bytes.empty()) {
            DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 20));
            DWORD written = 0;
            if (!::WriteFile(m_file, bytes.data(), chunk, &written, nullptr)) {
                return fail("임시 파일에 쓰지 못했습니다: " + last_error_text());
            }
            bytes = bytes.subspan(written);
        }
        return {};
    }

    Result<void> install() override
    {
        if (!close()) {
            return fail("임시 파일을 닫지 못했습니다: " + last_error_text());
        }
        // Silent mode: the installer waits for this program to end, installs
        // over it and starts it again.
        std::wstring command_line = L"\"" + m_path.native() + L"\" /S";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!::CreateProcessW(m_path.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              m_path.parent_path().c_str(), &startup, &started)) {
            return fail("설치 프로그램을 실행하지 못했습니다 (" + path_text(m_path) + "): " +
                        last_error_text());
        }
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        // The installer waits for this program to end before it replaces it,
        // and starts the new one itself: end now, and do not start the old
        // build again. Every store write is whole and atomic, so nothing is
        // lost by ending here. The installer file goes at a later check.
        m_path.clear();
        std::fflush(nullptr);
        std::_Exit(0);
    }

private:
    bool close()
    {
        if (m_file == INVALID_HANDLE_VALUE) {
            return true;
        }
        bool closed = ::CloseHandle(std::exchange(m_file, INVALID_HANDLE_VALUE)) != FALSE;
        return closed;
    }

    HANDLE m_file;
    std::filesystem::path m_path;
};

}  // namespace

Result<std::filesystem::path> default_download_folder(const std::filesystem::path&)
{
    wchar_t buffer[MAX_PATH + 1];
    DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    if (length == 0 || length > MAX_PATH) {
        return fail("임시 폴더를 찾을 수 없습니다: " + last_error_text());
    }
    return std::filesystem::path{std::wstring{buffer, length}} / L"Norvane-update";
}

Result<std::unique_ptr<StagedPackage>> stage_package(const InstallPlace& place)
{
    std::error_code ec;
    std::filesystem::create_directories(place.download_folder, ec);
    if (ec) {
        return fail("업데이트를 내려받을 폴더를 만들 수 없습니다 (" + path_text(place.download_folder) +
                    "): " + ec.message());
    }
    unsigned char random[8];
    randombytes_buf(random, sizeof random);
    wchar_t name[64];
    std::swprintf(name, 64, L"%ls%02x%02x%02x%02x%02x%02x%02x%02x.exe", std::wstring{k_package_prefix}.c_str(),
                  random[0], random[1], random[2], random[3], random[4], random[5], random[6], random[7]);
    std::filesystem::path path = place.download_folder / name;
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return fail("업데이트 파일을 만들 수 없습니다 (" + path_text(path) + "): " + last_error_text());
    }
    return std::unique_ptr<StagedPackage>{std::make_unique<InstallerPackage>(file, std::move(path))};
}

void remove_stale_packages(const InstallPlace& place)
{
    std::error_code ec;
    std::filesystem::directory_iterator entries{place.download_folder, ec};
    if (ec) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::filesystem::path& path = entry.path();
        if (!path.filename().native().starts_with(k_package_prefix)) {
            continue;
        }
        // One still being written, or an installer still running, is open and
        // cannot be removed; it goes at a later check.
        (void)::DeleteFileW(path.c_str());
    }
}

}  // namespace norvane::update
