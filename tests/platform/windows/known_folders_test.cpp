// The known-folder lookup: the user's Documents and roaming application-data
// folders as the system names them, UTF-16 inside and whole at the interface.

#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/windows/win32_text.h"

namespace norvane::platform {
namespace {

std::filesystem::path shell_folder(REFKNOWNFOLDERID id)
{
    PWSTR raw = nullptr;
    EXPECT_EQ(::SHGetKnownFolderPath(id, 0, nullptr, &raw), S_OK);
    std::filesystem::path path(raw != nullptr ? raw : L"");
    ::CoTaskMemFree(raw);
    return path;
}

TEST(KnownFolders, AreTheSystemsDocumentsAndRoamingFolders)
{
    const auto folders = make_system_folders();
    const auto documents = folders->documents();
    const auto roaming = folders->roaming_app_data();
    ASSERT_TRUE(documents.has_value());
    ASSERT_TRUE(roaming.has_value());
    EXPECT_EQ(*documents, shell_folder(FOLDERID_Documents));
    EXPECT_EQ(*roaming, shell_folder(FOLDERID_RoamingAppData));
    EXPECT_TRUE(documents->is_absolute());
    EXPECT_TRUE(roaming->is_absolute());
    EXPECT_NE(*documents, *roaming);
    EXPECT_TRUE(file_exists(*documents).value());
}

// The system's folders can have any name: one under a Korean user name with
// spaces must reach the store unchanged. The Documents folder is moved for
// this user through the registry, as a user can do, and put back.
TEST(KnownFolders, AKoreanUserFolderWithSpacesIsKeptWhole)
{
    const std::filesystem::path original = shell_folder(FOLDERID_Documents);
    const std::filesystem::path moved = original.parent_path().parent_path() / L"김 민준" / L"내 문서";
    ASSERT_TRUE(create_folders(moved).has_value());

    HKEY key = nullptr;
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                              KEY_QUERY_VALUE | KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    wchar_t saved[1024] = {};
    DWORD saved_size = sizeof saved;
    DWORD saved_type = 0;
    const bool had_value = ::RegQueryValueExW(key, L"Personal", nullptr, &saved_type,
                                              reinterpret_cast<BYTE*>(saved), &saved_size) == ERROR_SUCCESS;
    const std::wstring target = moved.wstring();
    ASSERT_EQ(::RegSetValueExW(key, L"Personal", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                               static_cast<DWORD>((target.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);

    const auto documents = make_system_folders()->documents();

    if (had_value) {
        ::RegSetValueExW(key, L"Personal", 0, saved_type, reinterpret_cast<const BYTE*>(saved), saved_size);
    } else {
        ::RegDeleteValueW(key, L"Personal");
    }
    ::RegCloseKey(key);

    ASSERT_TRUE(documents.has_value());
    EXPECT_EQ(documents->wstring(), target);
    EXPECT_EQ(win32::to_utf8(documents->filename().wstring()), "내 문서");
    EXPECT_EQ(win32::to_utf8(documents->parent_path().filename().wstring()), "김 민준");
    EXPECT_EQ(shell_folder(FOLDERID_Documents), original);
    std::error_code ignored;
    std::filesystem::remove_all(moved.parent_path(), ignored);
}

}  // namespace
}  // namespace norvane::platform
