#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

namespace norvane::platform {

namespace {

// The known folder of the current user: no flags, no access token. A lookup
// that does not succeed means the folder is unavailable.
std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id)
{
    PWSTR raw = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(id, 0, nullptr, &raw);
    std::optional<std::filesystem::path> path;
    if (SUCCEEDED(result) && raw != nullptr) path = std::filesystem::path(raw);
    // The buffer is the caller's to free, on failure too.
    ::CoTaskMemFree(raw);
    return path;
}

class KnownFolders final : public Folders {
public:
    std::optional<std::filesystem::path> documents() const override { return known_folder(FOLDERID_Documents); }

    std::optional<std::filesystem::path> roaming_app_data() const override
    {
        return known_folder(FOLDERID_RoamingAppData);
    }
};

}  // namespace

std::unique_ptr<Folders> make_system_folders()
{
    return std::make_unique<KnownFolders>();
}

}  // namespace norvane::platform
