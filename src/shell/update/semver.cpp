/*
 * Parses semantic versions strictly and orders them by precedence. The parser peels the text from
 * the right: build part, then pre-release part, then exactly three numbers, and one bad piece
 * rejects the whole text. The comparison relies on that strictness, since numeric identifiers
 * without leading zeros can be ordered by length and then as text.
 */
#include "shell/update/semver.h"

#include <algorithm>
#include <limits>

namespace norvane::update {

namespace {

bool is_digits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

// A lone "0" is fine; "01" is not.
bool has_leading_zero(std::string_view s) { return s.size() > 1 && s.front() == '0'; }

bool parse_number(std::string_view s, std::uint64_t& out)
{
    if (!is_digits(s) || has_leading_zero(s)) {
        return false;
    }
    std::uint64_t value = 0;
    for (char c : s) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the value cannot wrap. At 1844674407370955161 a further
        // digit 5 still fits and gives the 64-bit maximum, while a 6 lowers the limit to ...160
        // and fails.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    // Written only on success; a failed parse leaves `out` as it was.
    out = value;
    return true;
}

std::vector<std::string_view> split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t end = s.find(sep, start);
        // Empty parts are kept, so "1..2" yields an empty middle part, which the callers' checks
        // then reject.
        parts.push_back(s.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Numeric identifiers have no leading zeros, so the longer one is the larger.
int compare_numeric(std::string_view a, std::string_view b)
{
    // Works on the text, so identifiers too long for 64 bits still compare: "9" is below "10" by
    // length alone.
    if (a.size() != b.size()) {
        return a.size() < b.size() ? -1 : 1;
    }
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compare_identifier(std::string_view a, std::string_view b)
{
    bool a_num = is_digits(a);
    bool b_num = is_digits(b);
    if (a_num && b_num) {
        return compare_numeric(a, b);
    }
    // A numeric identifier ranks below one with letters or hyphens, so "7" comes before "alpha".
    if (a_num != b_num) {
        return a_num ? -1 : 1;
    }
    // Plain ASCII order, in which "Beta" comes before "alpha".
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text)
{
    auto bad = [&] { return fail("올바른 버전이 아닙니다: \"" + std::string{text} + "\""); };

    std::string_view rest = text;
    SemVer version;

    // The build part is cut off first because it may contain hyphens: "1.0.0+a-b" has no
    // pre-release part.
    std::size_t plus = rest.find('+');
    if (plus != std::string_view::npos) {
        for (std::string_view id : split(rest.substr(plus + 1), '.')) {
            if (!is_identifier(id)) {
                return bad();
            }
            version.build.emplace_back(id);
        }
        rest = rest.substr(0, plus);
    }

    // Only the first hyphen separates; later ones belong to the identifiers, as in "1.0.0-a-b".
    std::size_t dash = rest.find('-');
    if (dash != std::string_view::npos) {
        for (std::string_view id : split(rest.substr(dash + 1), '.')) {
            // Leading zeros are refused for numeric pre-release identifiers only; a build
            // identifier such as "001" passes.
            if (!is_identifier(id) || (is_digits(id) && has_leading_zero(id))) {
                return bad();
            }
            version.pre_release.emplace_back(id);
        }
        rest = rest.substr(0, dash);
    }

    std::vector<std::string_view> core = split(rest, '.');
    if (core.size() != 3 || !parse_number(core[0], version.major) || !parse_number(core[1], version.minor) ||
        !parse_number(core[2], version.patch)) {
        return bad();
    }
    return version;
}

int compare_precedence(const SemVer& a, const SemVer& b)
{
    if (a.major != b.major) {
        return a.major < b.major ? -1 : 1;
    }
    if (a.minor != b.minor) {
        return a.minor < b.minor ? -1 : 1;
    }
    if (a.patch != b.patch) {
        return a.patch < b.patch ? -1 : 1;
    }
    // A pre-release ranks below its release.
    if (a.pre_release.empty() || b.pre_release.empty()) {
        // Two releases with equal numbers are equal here, whatever their build parts.
        if (a.pre_release.empty() == b.pre_release.empty()) {
            return 0;
        }
        return a.pre_release.empty() ? 1 : -1;
    }
    std::size_t n = std::min(a.pre_release.size(), b.pre_release.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (int c = compare_identifier(a.pre_release[i], b.pre_release[i]); c != 0) {
            return c;
        }
    }
    if (a.pre_release.size() == b.pre_release.size()) {
        return 0;
    }
    // With all shared identifiers equal, the longer list wins: 1.0.0-alpha is below 1.0.0-alpha.1.
    return a.pre_release.size() < b.pre_release.size() ? -1 : 1;
}

}  // namespace norvane::update
