/*
 * Checks version parsing and ordering through text inputs: each text goes through parse_semver,
 * and accepted ones are compared by the sign of compare_precedence. The cases cover the order of
 * releases and pre-releases, build metadata that must not affect it, and malformed texts with the
 * error they give.
 */
#include "shell/update/semver.h"

#include <gtest/gtest.h>

namespace norvane::update {
namespace {

TEST(SemVer, PrecedenceFollowsTheOrderOfReleases)
{
    // Each is below the next.
    const char* ascending[] = {"0.5.4",          "0.5.5-alpha",  "0.5.5-alpha.1", "0.5.5-alpha.beta",
                               "0.5.5-beta",     "0.5.5-beta.2", "0.5.5-beta.11", "0.5.5-rc.1",
                               "0.5.5",          "0.5.10",       "0.6.0",         "1.0.0",
                               "18446744073709551615.0.0"};
    // Comparing neighbours in both directions also catches a comparison that is not symmetric.
    // Numeric parts compare as numbers: beta.2 is below beta.11 and 0.5.5 below 0.5.10, where text
    // order would say the reverse.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(std::string{ascending[i]} + " < " + ascending[i + 1]);
        Result<SemVer> lower = parse_semver(ascending[i]);
        Result<SemVer> higher = parse_semver(ascending[i + 1]);
        ASSERT_TRUE(lower.has_value()) << lower.error();
        ASSERT_TRUE(higher.has_value()) << higher.error();
        EXPECT_LT(compare_precedence(*lower, *higher), 0);
        EXPECT_GT(compare_precedence(*higher, *lower), 0);
        EXPECT_EQ(compare_precedence(*lower, *lower), 0);
    }
}

TEST(SemVer, BuildMetadataDoesNotCount)
{
    // Only what follows the plus sign is dropped; the hyphens in x-y belong to the pre-release
    // part.
    const std::pair<const char*, const char*> equal[] = {
        {"0.5.5", "0.5.5+build.7"}, {"0.5.5-rc.1+a", "0.5.5-rc.1+b"}, {"1.0.0-x-y.2", "1.0.0-x-y.2+z"}};
    for (const auto& [a, b] : equal) {
        SCOPED_TRACE(std::string{a} + " = " + b);
        EXPECT_EQ(compare_precedence(*parse_semver(a), *parse_semver(b)), 0);
    }
}

TEST(SemVer, RejectsTextsThatAreNotVersions)
{
    // The last entry is 2^64, one more than the largest major number accepted in the ascending
    // list.
    const char* bad[] = {"",       "0.6",     "0.6.0.1", "v0.6.0", "00.6.0", "0.6.0-",   "0.6.0+",
                         "0.6.0-01", "0.6.0-a..b", "0.6.0-é", " 0.6.0", "0.6.x", "18446744073709551616.0.0"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Result<SemVer> parsed = parse_semver(text);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_NE(parsed.error().find(std::string{"\""} + text + "\""), std::string::npos) << parsed.error();
    }
}

}  // namespace
}  // namespace norvane::update
