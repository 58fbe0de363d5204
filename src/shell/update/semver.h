#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace norvane::update {

// A semantic version (major.minor.patch, optional pre-release and build parts).
struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> pre_release;  // empty for a release
    std::vector<std::string> build;        // ignored by comparisons
};

// Reads `text` as a semantic version; fails with a text naming the bad version.
Result<SemVer> parse_semver(std::string_view text);

// Compares by semantic-versioning precedence: negative, zero or positive.
int compare_precedence(const SemVer& a, const SemVer& b);

}  // namespace norvane::update
