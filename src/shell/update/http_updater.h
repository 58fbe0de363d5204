#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "commands/updater.h"
#include "platform/result.h"

namespace norvane::update {

// How long and how much the updater will wait for and take from the server.
struct Limits {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::seconds stall_time{30};  // slower than one byte a second this long ends a transfer
    std::chrono::milliseconds check_timeout{60'000};
    std::chrono::milliseconds download_timeout{30 * 60'000};
    std::size_t max_description_bytes = std::size_t{1} << 20;
    std::size_t max_package_bytes = std::size_t{512} << 20;
};

// Everything an updater is made from.
struct UpdaterConfig {
    std::string endpoint;         // https URL with {{target}} and {{current_version}}
    std::string public_key;       // Base64 of a minisign public key file
    std::string target;           // this build's platform name, e.g. linux-x86_64
    std::string current_version;  // the running version
    std::filesystem::path executable;  // the installed program that an update replaces
    UpdateRoute route = UpdateRoute::replace_self;  // update_route_for(executable) for the real program
    std::filesystem::path download_folder;  // where packages are downloaded; empty for this platform's own
    // Tests on Linux only: the CA that signed the test server; empty otherwise. On
    // Windows the system's store decides alone (tests trust their CA in their
    // own wine prefix).
    std::filesystem::path test_ca_file;
    Limits limits;
};

// This build's platform name, the key of its entry in an update description.
std::string_view current_target();

// Makes an updater over HTTPS; fails when the endpoint is not https, the key
// cannot be read or the current version is not a semantic version.
Result<std::unique_ptr<Updater>> make_updater(UpdaterConfig config);

// Makes the updater this build was configured for, replacing the running
// executable or, for a program under /usr, leaving the update to the package
// manager; fails with a text naming the missing or bad setting.
Result<std::unique_ptr<Updater>> make_configured_updater();

}  // namespace norvane::update
