/*
 * Pins down the rules for a memo's colour, title and position, with a table or loop of inputs for
 * each. Colours are matched exactly, a title made from content is trimmed and cut by characters,
 * trimming follows the Unicode White_Space property, and ordering both sorts and renumbers. The
 * functions are called directly on values in memory, so a failing case points at one rule.
 */
#include "store/memo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvane {
namespace {

TEST(NormalizeColor, KeepsOnlyTheTenIdsExactly)
{
    struct Case {
        std::string input;
        std::string want;
    };
    // Case and surrounding white space are not forgiven: anything but an exact id becomes "amber".
    // The last input is built with an explicit length of 4, because as a plain literal it would
    // end at the NUL and equal "ink".
    const std::vector<Case> cases = {
        {"amber", "amber"},   {"gold", "gold"},       {"sky", "sky"},        {"emerald", "emerald"},
        {"violet", "violet"}, {"rose", "rose"},       {"orange", "orange"},  {"lime", "lime"},
        {"slate", "slate"},   {"ink", "ink"},         {"Amber", "amber"},    {"INK", "amber"},
        {" ink", "amber"},    {"ink ", "amber"},      {"purple", "amber"},   {"", "amber"},
        {"sky\n", "amber"},   {std::string("ink\0", 4), "amber"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(normalize_color(c.input), c.want);
    }
}

// Repeats whole byte sequences, so a multi-byte character stays intact; zero times gives an empty
// string.
std::string repeat(std::string_view text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(FallbackTitle, FirstNonBlankLineTrimmedAndCut)
{
    const std::string sentence = "The quick brown fox jumps over the lazy dog";  // 43 characters
    struct Case {
        const char* name;
        std::string content;
        std::string want;
    };
    // The cut falls after 28 characters with no ellipsis: the 43-character sentence ends at "ov",
    // and thirty three-byte syllables shrink from 90 bytes to 84. Trimming comes before the cut,
    // so leading spaces do not use up the 28.
    const std::vector<Case> cases = {
        {"empty line and spaces before a long sentence", "\n      \n   " + sentence + "   \nnext",
         "The quick brown fox jumps ov"},
        {"only spaces and line breaks", "  \n\r\n \t \n", "제목 없음"},
        {"empty content", "", "제목 없음"},
        {"carriage return line ends", "\r\n  first  \r\nsecond", "first"},
        {"exactly 28 characters stay whole", std::string(28, 'x'), std::string(28, 'x')},
        {"counted in characters, not bytes", repeat("가", 30), repeat("가", 28)},
        {"emoji count as one character each", "😀😀😀", "😀😀😀"},
        {"Unicode white space is trimmed",
         "\u3000\u00a0\u2028\u0085\u1680\u2000\u200a\u202f\u205f\u2029\v\f memo \u3000", "memo"},
        {"white space inside a line stays", "  a \u00a0 b  ", "a \u00a0 b"},
        {"a zero-width space is not white space", "\u200b", "\u200b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fallback_title(c.content), c.want);
    }
}

TEST(TrimWhiteSpace, TrimsExactlyTheUnicodeWhiteSpaceCharacters)
{
    // The 25 characters of the White_Space property.
    const std::vector<std::string> white = {
        "\t", "\n", "\v", "\f", "\r", " ", "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002",
        "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029",
        "\u202f", "\u205f", "\u3000"};
    for (const auto& w : white) {
        SCOPED_TRACE(testing::PrintToString(w));
        // White space on both sides of "x" checks the two ends at once, and for multi-byte
        // characters that no stray byte is left behind.
        EXPECT_EQ(trim_white_space(w + "x" + w), "x");
    }
    // These look blank or are invisible but lack the White_Space property, so a text made of one
    // of them comes back whole.
    for (const std::string other : {"\u200b", "\u180e", "\ufeff", "\x1f", "\u00ad"}) {
        SCOPED_TRACE(testing::PrintToString(other));
        EXPECT_EQ(trim_white_space(other), other);
    }
}

// Times are given in whole seconds and default to zero, so cases that leave them out tie on both
// time keys.
Memo memo(std::string id, bool pinned, std::int64_t sort_order, std::int64_t updated = 0, std::int64_t created = 0)
{
    Memo m;
    m.id = std::move(id);
    m.content = "c";
    m.pinned = pinned;
    m.sort_order = sort_order;
    m.updated_at = Timestamp{updated, 0};
    m.created_at = Timestamp{created, 0};
    return m;
}

TEST(OrderMemos, CanonicalOrderAndRenumbering)
{
    struct Want {
        std::string id;
        std::int64_t sort_order;
    };
    struct Case {
        const char* name;
        MemoList input;
        std::vector<Want> want;
    };
    // In the first case 9 is the highest sort order, yet its memo leads because pinned is compared
    // first; then -3 and 5 become 0 and 1. The extreme values catch a comparison done by
    // subtraction, which would overflow.
    const std::vector<Case> cases = {
        {"pinned first, signed sort order, renumbered per group",
         {memo("five", false, 5), memo("minus three", false, -3), memo("pinned nine", true, 9)},
         {{"pinned nine", 0}, {"minus three", 0}, {"five", 1}}},
        {"equal sort order: later updated_at first",
         {memo("old", false, 1, 100), memo("new", false, 1, 200)},
         {{"new", 0}, {"old", 1}}},
        {"equal updated_at: later created_at first",
         {memo("old", false, 1, 100, 10), memo("new", false, 1, 100, 20)},
         {{"new", 0}, {"old", 1}}},
        {"all keys equal: stable",
         {memo("a", false, 0), memo("b", false, 0), memo("c", false, 0)},
         {{"a", 0}, {"b", 1}, {"c", 2}}},
        {"nanoseconds decide",
         {[] { auto m = memo("earlier", true, 0, 5); m.updated_at.nanoseconds = 1; return m; }(),
          [] { auto m = memo("later", true, 0, 5); m.updated_at.nanoseconds = 2; return m; }()},
         {{"later", 0}, {"earlier", 1}}},
        {"extreme sort orders",
         {memo("max", false, INT64_MAX), memo("min", false, INT64_MIN), memo("p", true, INT64_MIN)},
         {{"p", 0}, {"min", 0}, {"max", 1}}},
        {"gaps and groups interleaved",
         {memo("u10", false, 10), memo("p3", true, 3), memo("u2", false, 2), memo("p-1", true, -1)},
         {{"p-1", 0}, {"p3", 1}, {"u2", 0}, {"u10", 1}}},
        {"empty list", {}, {}},
    };
    // Taken by value, because order_memos changes the list in place and the table is const.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        order_memos(c.input);
        // Stops here on a size mismatch, so the loop below cannot index past the end of the list.
        ASSERT_EQ(c.input.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(c.input[i].id, c.want[i].id) << "at " << i;
            EXPECT_EQ(c.input[i].sort_order, c.want[i].sort_order) << "at " << i;
        }
    }
}

}  // namespace
}  // namespace norvane
