#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"
#include "shell/update/minisign.h"
#include "shell/update/semver.h"

namespace norvane::update {

// The trusted comment that a release signs its package with, binding the
// package to what it is: "Norvane <version> <target>".
std::string release_comment(std::string_view version, std::string_view target);

// What a package must have been signed as to be installed here.
struct ExpectedRelease {
    std::string_view version;  // exactly as offered
    std::string_view target;   // this build's platform name
    const SemVer& running;     // the offered version must be newer
};

// Starts checking a package before any of it is downloaded: reads its
// signature (Base64 of the .minisig file) and refuses one made by another key,
// one whose trusted comment was not signed with it, and one whose comment does
// not name this product, this platform and exactly the offered version, newer
// than the running one. The file itself is checked as it streams through the
// returned check.
Result<SignatureCheck> start_package_check(const PublicKey& key, std::string_view encoded_signature,
                                           const ExpectedRelease& expected);

}  // namespace norvane::update
