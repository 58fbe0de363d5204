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

// How an update reaches this program: it replaces itself (a build run from a
// folder its user owns), or the system's package manager installs it (a build
// that a package put under /usr), in which case the program only says so.
enum class UpdateRoute { replace_self, package_manager };

// Asks the update server for a newer version and installs it. Error texts are
// the updater's own; callers put the Korean prefixes in front.
class Updater {
public:
    virtual ~Updater() = default;

    // nullopt when there is no newer version. On the package manager's route
    // an offer is only reported once its signature names this platform and
    // version, since nothing is downloaded and verified after it.
    virtual Result<std::optional<AvailableUpdate>> check() = 0;

    virtual UpdateRoute route() const { return UpdateRoute::replace_self; }

    // Downloads the update found by `check`, verifies its signature and installs
    // it. Leaves the installed program untouched on failure.
    virtual Result<void> download_and_install(const AvailableUpdate& update) = 0;
};

}  // namespace norvane
