/*
 * Draws random names under the temporary folder until one can be created, and deletes the tree on
 * destruction.
 */
#include "temp_folder.h"

#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace norvane::test {

TempFolder::TempFolder(std::string_view prefix)
{
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / (std::wstring(prefix.begin(), prefix.end()) + L"-" + std::to_wstring(device() % 1'000'000'000));
        // CreateDirectoryW fails on a name that exists: the folder is this test's alone.
        if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
        // Only a name clash is worth another draw, up to 100 in all; other errors go straight to
        // the throw.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempFolder::~TempFolder()
{
    // With an error_code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace norvane::test
