/*
 * Converts between RFC 3339 text and a count of seconds and nanoseconds since the epoch. Parsing
 * walks the text once with a shared position, checks the syntax to the end before any date or time
 * range, and then turns the fields into days and seconds and subtracts the offset. Writing goes
 * the other way, splitting the seconds into a day number and a time of day. Both directions rest
 * on a pair of day-count functions that are inverses of each other, so a change to one needs the
 * matching change in the other.
 */
#include "store/timestamp.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace norvane {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, which puts the leap day last, so month offsets don't depend on
    // leap years. 2000-03-01 becomes day 0 of era 5: 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down. January
    // of year 0 arrives here as -1 and must give era -1 with year 399 of that era, not era 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The month is 1..12 and the day 1..31. The year is signed because days far enough before the
// epoch fall below year 0.
struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

Civil civil_from_days(std::int64_t z)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out leap days so that dividing by 365 gives 0..399. On the era's last
    // day, 146096, they give 146096 - 100 + 4 - 1 = 145999, hence year 399; without the last term
    // it would be 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

bool is_leap(std::int64_t y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// `m` must already be 1..12, since it indexes the table.
unsigned days_in_month(std::int64_t y, unsigned m)
{
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` decimal digits at `pos`.
bool read_digits(std::string_view text, std::size_t& pos, std::size_t count, unsigned& value)
{
    // Relies on `pos` never passing the end, or the unsigned subtraction would wrap. On failure
    // `pos` stays put, but `value` may hold a partial number.
    if (text.size() - pos < count) return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    pos += count;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

// "00" to "99", for writing two digits at once.
constexpr char k_digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The range the four-digit year of the written form can show.
constexpr std::int64_t k_min_seconds = -62167219200;  // 0000-01-01T00:00:00Z
constexpr std::int64_t k_max_seconds = 253402300799;  // 9999-12-31T23:59:59Z

}  // namespace

Timestamp Timestamp::now()
{
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    std::int64_t seconds = nanos / 1'000'000'000;
    std::int64_t rest = nanos % 1'000'000'000;
    // Before 1970 the remainder is negative. One nanosecond before the epoch gives 0 and -1, which
    // becomes -1 and 999'999'999; comparison goes by seconds first, so it needs this form.
    if (rest < 0) {
        rest += 1'000'000'000;
        seconds -= 1;
    }
    return Timestamp{seconds, static_cast<std::uint32_t>(rest)};
}

Result<Timestamp> Timestamp::parse_rfc3339(std::string_view text)
{
    std::size_t pos = 0;
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!read_digits(text, pos, 4, year) || !expect(text, pos, '-') || !read_digits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !read_digits(text, pos, 2, day)) {
        return fail("invalid date");
    }
    if (pos >= text.size() || (text[pos] != 'T' && text[pos] != 't' && text[pos] != ' ')) {
        return fail("missing time");
    }
    ++pos;
    if (!read_digits(text, pos, 2, hour) || !expect(text, pos, ':') || !read_digits(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !read_digits(text, pos, 2, second)) {
        return fail("invalid time");
    }
    std::uint32_t nanos = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::size_t digits = 0;
        // Digits past the ninth are below the precision kept and are dropped.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            if (digits < 9) nanos = nanos * 10 + static_cast<std::uint32_t>(text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (digits == 0) return fail("invalid fraction of a second");
        // Scales a short fraction to nanoseconds: ".25" reads as 25 with two digits, and seven
        // more factors of ten make 250'000'000.
        for (std::size_t i = digits; i < 9; ++i) nanos *= 10;
    }
    std::int64_t offset = 0;
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const bool negative = text[pos] == '-';
        ++pos;
        unsigned off_hour = 0, off_minute = 0;
        if (!read_digits(text, pos, 2, off_hour) || !expect(text, pos, ':') ||
            !read_digits(text, pos, 2, off_minute) || off_hour > 23 || off_minute > 59) {
            return fail("invalid offset");
        }
        offset = (static_cast<std::int64_t>(off_hour) * 60 + off_minute) * 60;
        if (negative) offset = -offset;
    } else {
        return fail("missing offset");
    }
    if (pos != text.size()) return fail("trailing input");
    // The month test must come before the call to days_in_month, which would otherwise read
    // outside its table.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) return fail("date out of range");
    // 60 is a leap second; it is kept as the first second of the next minute.
    if (hour > 23 || minute > 59 || second > 60) return fail("time out of range");

    // Local time minus offset is UTC: 1970-01-01T09:00:00+09:00 gives 32400 - 32400 = 0.
    const std::int64_t seconds = days_from_civil(year, month, day) * 86400 +
                                 static_cast<std::int64_t>(hour) * 3600 + minute * 60 + second - offset;
    // Valid fields can still leave the range once the offset is applied: 9999-12-31T23:59:59-01:00
    // falls in year 10000 in UTC.
    if (seconds < k_min_seconds || seconds > k_max_seconds) return fail("date out of range");
    return Timestamp{seconds, nanos};
}

std::string Timestamp::to_rfc3339() const
{
    std::string text;
    append_rfc3339(text);
    return text;
}

void Timestamp::append_rfc3339(std::string& text) const
{
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Keeps the time of day in 0..86399: -1 second becomes day -1 with 86399, written as
    // 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const Civil date = civil_from_days(days);
    // Written two digits at a time from a table: every store write and reply
    // formats two of these a memo, and a formatted print costs more than all
    // the rest of a memo.
    char buffer[48];
    char* out = buffer;
    auto pair = [&out](std::uint32_t value) {  // value < 100
        std::memcpy(out, k_digit_pairs + 2 * value, 2);
        out += 2;
    };
    if (date.year >= 0 && date.year <= 9999) {
        const auto year = static_cast<std::uint32_t>(date.year);
        pair(year / 100);
        pair(year % 100);
    } else {
        // Outside what the reader accepts; written in full all the same.
        out += std::snprintf(out, 12, "%04lld", static_cast<long long>(date.year));
    }
    *out++ = '-';
    pair(date.month);
    *out++ = '-';
    pair(date.day);
    *out++ = 'T';
    const auto seconds_of_day = static_cast<std::uint32_t>(rest);
    pair(seconds_of_day / 3600);
    *out++ = ':';
    pair(seconds_of_day / 60 % 60);
    *out++ = ':';
    pair(seconds_of_day % 60);
    const std::uint32_t n = nanoseconds % 1'000'000'000u;
    if (n != 0) {
        *out++ = '.';
        // Tests the coarsest unit first, so the shortest exact form wins: 120'000'000 gives
        // ".120", 250'000 gives ".000250" and 1 gives ".000000001". Three and nine are odd, so
        // those forms write their first digit alone before the pairs.
        if (n % 1'000'000 == 0) {
            const std::uint32_t millis = n / 1'000'000;
            *out++ = static_cast<char>('0' + millis / 100);
            pair(millis % 100);
        } else if (n % 1'000 == 0) {
            const std::uint32_t micros = n / 1'000;
            pair(micros / 10'000);
            pair(micros / 100 % 100);
            pair(micros % 100);
        } else {
            *out++ = static_cast<char>('0' + n / 100'000'000);
            pair(n / 1'000'000 % 100);
            pair(n / 10'000 % 100);
            pair(n / 100 % 100);
            pair(n % 100);
        }
    }
    *out++ = 'Z';
    text.append(buffer, out);
}

}  // namespace norvane
