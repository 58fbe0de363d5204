#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "commands/updater.h"
#include "platform/result.h"
#include "shell/update/semver.h"

namespace norvane::update {

// Where this platform's package of an offered update is, and its signature
// (Base64 of the whole .minisig file), as the description gave them.
struct OfferedPackage {
    std::string url;
    std::string signature;
};

struct Offer {
    AvailableUpdate update;
    OfferedPackage package;
};

// Reads the update server's answer to a check: 204 is no update, any other
// status than 200 is an error; a 200 body is a JSON update description whose
// version is compared with `current`. An offer that is not newer is no update.
// Fails with a text naming the status or the field that is wrong, or when the
// description has no https package for `target`.
Result<std::optional<Offer>> read_update_description(long status, std::string_view body, std::string_view target,
                                                     const SemVer& current);

}  // namespace norvane::update
