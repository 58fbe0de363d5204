#pragma once

#include <filesystem>
#include <string_view>

namespace norvane::test {

// A fresh, empty folder of its own under the system's temporary folder,
// removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(std::string_view prefix = "norvane-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace norvane::test
