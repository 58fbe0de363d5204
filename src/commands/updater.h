#pragma once

#include <optional>
#include <string>

#include "platform/result.h"

namespace norvane {

// What the program takes from an offered update.
struct AvailableUpdate {
    std::string version;               // as the server gave it
    std::optional<std::string> notes;  // absent when the server gave none
};

// Asks the update server for a newer version and installs it. Error texts are
// the updater's own; callers put the Korean prefixes in front.
class Updater {
public:
    virtual ~Updater() = default;

    // nullopt when there is no newer version.
    virtual Result<std::optional<AvailableUpdate>> check() = 0;

    // Downloads the update found by `check`, verifies its signature and installs
    // it. Leaves the installed program untouched on failure.
    virtual Result<void> download_and_install(const AvailableUpdate& update) = 0;
};

}  // namespace norvane
