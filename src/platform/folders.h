#pragma once

#include <filesystem>
#include <memory>
#include <optional>

namespace norvane::platform {

// The per-user base folders the store lives under. A folder the system cannot
// name is reported as nullopt ("unavailable"), never as an error text.
class Folders {
public:
    virtual ~Folders() = default;

    // The user's Documents folder.
    virtual std::optional<std::filesystem::path> documents() const = 0;
    // The user's roaming application-data folder.
    virtual std::optional<std::filesystem::path> roaming_app_data() const = 0;
};

// The folders of the machine this program runs on (XDG on Linux, known folders on Windows).
std::unique_ptr<Folders> make_system_folders();

// Fixed folders, for tests and tools; nullopt means unavailable.
class FixedFolders final : public Folders {
public:
    FixedFolders(std::optional<std::filesystem::path> documents,
                 std::optional<std::filesystem::path> roaming_app_data)
        : m_documents(std::move(documents)), m_roaming_app_data(std::move(roaming_app_data))
    {
    }

    std::optional<std::filesystem::path> documents() const override { return m_documents; }
    std::optional<std::filesystem::path> roaming_app_data() const override { return m_roaming_app_data; }

private:
    std::optional<std::filesystem::path> m_documents;
    std::optional<std::filesystem::path> m_roaming_app_data;
};

}  // namespace norvane::platform
