#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace norvane {

// A UTC instant with nanosecond precision. Ordered as a date-time.
struct Timestamp {
    std::int64_t seconds = 0;     // since 1970-01-01T00:00:00Z
    std::uint32_t nanoseconds = 0;  // 0..999'999'999

    auto operator<=>(const Timestamp&) const = default;

    // The current UTC time, at the clock's full precision.
    static Timestamp now();

    // Reads RFC 3339 text with any offset and converts it to UTC; fails with a
    // short description of what is wrong.
    static Result<Timestamp> parse_rfc3339(std::string_view text);

    // "YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z": no fraction when the
    // nanoseconds are zero, else the shortest of 3, 6 or 9 digits that is exact.
    std::string to_rfc3339() const;

    // Appends the same text to `out`, without a string of its own.
    void append_rfc3339(std::string& out) const;
};

}  // namespace norvane
