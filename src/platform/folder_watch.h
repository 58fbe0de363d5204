#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"

namespace norvane::platform {

// The names of the files directly in a watched folder that were created,
// written, removed or renamed (both names of a rename); empty when the system
// lost count and any file may have changed.
using FolderChanged = std::function<void(std::vector<std::string> names)>;

// A folder being watched; the watch ends when it is destroyed.
class FolderWatch {
public:
    virtual ~FolderWatch() = default;
};

// Watches the files directly in `folder` and calls `changed` once no change
// came for `quiet`, with the names changed since the last call. A folder that
// does not exist yet is watched from when it appears. On Linux (GIO) the call
// comes on the main context of the thread that started the watch; on Windows
// (ReadDirectoryChangesW) on the watch's own thread. Fails with the system's text.
Result<std::unique_ptr<FolderWatch>> watch_folder(const std::filesystem::path& folder,
                                                  std::chrono::milliseconds quiet, FolderChanged changed);

}  // namespace norvane::platform
