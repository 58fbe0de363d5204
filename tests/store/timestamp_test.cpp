/*
 * Checks how date-time text becomes seconds since 1970 in UTC plus nanoseconds within that second,
 * and how that pair is turned back into text. Two tables drive the parser, one with accepted input
 * that is also written out again, one with refused input and its exact error text. The remaining
 * tests build values directly to check their order, and bracket the current time between two
 * readings of the system clock. The tests share no state, so they can run in any order.
 */
#include "store/timestamp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace norvane {
namespace {

TEST(Timestamp, ReadsRfc3339AndWritesUtcWithTheShortestExactFraction)
{
    struct Case {
        std::string input;
        std::int64_t seconds;
        std::uint32_t nanoseconds;
        std::string written;
    };
    // Offsets are subtracted to reach UTC: 08:30 on 1 March at +09:00 is 23:30 on 29 February.
    // Fractions are written with zero, three, six or nine digits, so .1234567 comes back as
    // .123456700, and a tenth digit is dropped. Before 1970 the seconds round down and the
    // nanoseconds count forward: half a second before the epoch is -1 and 500'000'000. Second 60
    // becomes the next midnight.
    const std::vector<Case> cases = {
        {"1970-01-01T00:00:00Z", 0, 0, "1970-01-01T00:00:00Z"},
        {"2024-02-29T12:34:56.250Z", 1709210096, 250'000'000, "2024-02-29T12:34:56.250Z"},
        {"2024-02-29T12:34:56.000001Z", 1709210096, 1'000, "2024-02-29T12:34:56.000001Z"},
        {"2024-02-29T12:34:56.1234567Z", 1709210096, 123'456'700, "2024-02-29T12:34:56.123456700Z"},
        {"2024-02-29T12:34:56.123456789Z", 1709210096, 123'456'789, "2024-02-29T12:34:56.123456789Z"},
        {"2024-02-29T12:34:56.000Z", 1709210096, 0, "2024-02-29T12:34:56Z"},
        {"2024-02-29T12:34:56.1234567891Z", 1709210096, 123'456'789, "2024-02-29T12:34:56.123456789Z"},
        {"2024-03-01T08:30:00+09:00", 1709249400, 0, "2024-02-29T23:30:00Z"},
        {"2024-02-29T18:00:00-05:30", 1709249400, 0, "2024-02-29T23:30:00Z"},
        {"2024-02-29t23:30:00z", 1709249400, 0, "2024-02-29T23:30:00Z"},
        {"2024-02-29 23:30:00+00:00", 1709249400, 0, "2024-02-29T23:30:00Z"},
        {"1969-12-31T23:59:59.5Z", -1, 500'000'000, "1969-12-31T23:59:59.500Z"},
        {"0000-01-01T00:00:00Z", -62167219200, 0, "0000-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59.999999999Z", 253402300799, 999'999'999, "9999-12-31T23:59:59.999999999Z"},
        {"2016-12-31T23:59:60Z", 1483228800, 0, "2017-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto parsed = Timestamp::parse_rfc3339(c.input);
        ASSERT_TRUE(parsed.has_value()) << parsed.error();
        EXPECT_EQ(parsed->seconds, c.seconds);
        EXPECT_EQ(parsed->nanoseconds, c.nanoseconds);
        EXPECT_EQ(parsed->to_rfc3339(), c.written);
    }
}

TEST(Timestamp, RejectsTextThatIsNotAnRfc3339DateTime)
{
    struct Case {
        std::string input;
        std::string want;
    };
    // The last-but-one pair of range rows has valid local fields, but the offset moves the UTC
    // time out of years 0000 to 9999.
    const std::vector<Case> cases = {
        {"", "invalid date"},
        {"2024-1-01T00:00:00Z", "invalid date"},
        {"2024-01-01", "missing time"},
        {"2024-01-01X00:00:00Z", "missing time"},
        {"2024-01-01T00:00Z", "invalid time"},
        {"2024-01-01T00:00:00", "missing offset"},
        {"2024-01-01T00:00:00.Z", "invalid fraction of a second"},
        {"2024-01-01T00:00:00+0900", "invalid offset"},
        {"2024-01-01T00:00:00+24:00", "invalid offset"},
        {"2024-01-01T00:00:00Z ", "trailing input"},
        {"2023-02-29T00:00:00Z", "date out of range"},
        {"2024-13-01T00:00:00Z", "date out of range"},
        {"2024-00-10T00:00:00Z", "date out of range"},
        {"2024-04-31T00:00:00Z", "date out of range"},
        {"2024-01-01T24:00:00Z", "time out of range"},
        {"2024-01-01T23:60:00Z", "time out of range"},
        {"0000-01-01T00:00:00+00:01", "date out of range"},
        {"9999-12-31T23:59:59-00:01", "date out of range"},
        {"+2024-01-01T00:00:00Z", "invalid date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto parsed = Timestamp::parse_rfc3339(c.input);
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), c.want);
    }
}

TEST(Timestamp, ComparesAsDateTime)
{
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_LT((Timestamp{-1, 999'999'999}), (Timestamp{0, 0}));
    EXPECT_LT((Timestamp{5, 1}), (Timestamp{5, 2}));
    EXPECT_LT((Timestamp{5, 999'999'999}), (Timestamp{6, 0}));
}

TEST(Timestamp, NowFollowsTheSystemClock)
{
    const auto before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    const Timestamp now = Timestamp::now();
    const auto after = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    const auto nanos = now.seconds * 1'000'000'000 + now.nanoseconds;
    EXPECT_LE(before, nanos);
    EXPECT_LE(nanos, after);
    // The sum above cannot show a missed carry: 5 s with 1'000'000'000 ns gives the same total as
    // 6 s with 0.
    EXPECT_LT(now.nanoseconds, 1'000'000'000u);
}

}  // namespace
}  // namespace norvane
