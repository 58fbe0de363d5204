/*
 * Pins the JSON form of a memo list from both sides: the exact bytes the writer produces, and the
 * list or the exact fault text the reader returns. The writer tests lean on golden_memos() and
 * k_golden_file, which describe the same two memos, so a change to one needs the matching change
 * to the other. Many reader tests build their input with memo_object(), a valid object altered
 * where the case needs it, and the expected columns count its exact bytes. Two sweeps move good
 * and bad byte sequences across sixteen-byte edges and compare utf8::plain_run with a simple loop.
 * One test goes through the store file itself, in a temporary folder.
 */
#include "store/memo_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.h"
#include "store/store_file.h"
#include "test_files.h"

namespace norvane {
namespace {

// Timestamps are written as text in the tests and parsed here. A text that does not parse fails
// the running test, but the helper still returns a default Timestamp, because ASSERT_TRUE can't be
// used in a function that returns a value.
Timestamp at(std::string_view text)
{
    auto parsed = Timestamp::parse_rfc3339(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed.value_or(Timestamp{});
}

// Two memos that between them hold every escaping case and every fraction length.
MemoList golden_memos()
{
    Memo first;
    first.id = "7f0c9a52-1d2e-4b7a-9c3d-0e1f2a3b4c5d";
    first.title = "quote \" backslash \\ slash /";
    // The NUL is added as a char of its own: inside the literal it would end the string early,
    // since std::string built from a plain literal stops at the first NUL. The content also holds
    // the control characters with short escapes, one without (0x1f), DEL, and text of three and
    // four bytes a character.
    first.content = std::string("bs\b tab\t lf\n ff\f cr\r nul") + '\0' + " us\x1f del\x7f 한국어 😀";
    first.color = "sky";
    first.completed = true;
    // The largest unsigned 64-bit value, which a reader or writer going through a double or a
    // signed integer would not keep.
    first.use_count = 18446744073709551615u;
    first.pinned = true;
    first.sort_order = 0;
    first.created_at = at("2024-01-02T03:04:05Z");
    first.updated_at = at("2024-01-02T03:04:05.250Z");

    Memo second;
    second.id = "b";
    second.title = "";
    second.content = "\x01";
    second.color = "ink";
    second.completed = false;
    second.use_count = 0;
    second.pinned = false;
    // The smallest signed 64-bit value, written as a subtraction because 9223372036854775808 on
    // its own does not fit the signed type before the minus is applied.
    second.sort_order = -9223372036854775807 - 1;
    second.created_at = at("1999-12-31T23:59:59.000123Z");
    // Seven fraction digits are written back as nine (.123456700), while the six of created_at
    // stay six and the three of the first memo stay three. A time with no fraction gets none.
    second.updated_at = at("2000-02-29T00:00:00.1234567Z");
    return {first, second};
}

constexpr std::string_view k_golden_file = R"([
  {
    "id": "7f0c9a52-1d2e-4b7a-9c3d-0e1f2a3b4c5d",
    "title": "quote \" backslash \\ slash /",
    "content": "bs\b tab\t lf\n ff\f cr\r nul\u0000 us\u001f del)" "\x7f" R"( 한국어 😀",
    "color": "sky",
    "completed": true,
    "use_count": 18446744073709551615,
    "pinned": true,
    "sort_order": 0,
    "created_at": "2024-01-02T03:04:05Z",
    "updated_at": "2024-01-02T03:04:05.250Z"
  },
  {
    "id": "b",
    "title": "",
    "content": "\u0001",
    "color": "ink",
    "completed": false,
    "use_count": 0,
    "pinned": false,
    "sort_order": -9223372036854775808,
    "created_at": "1999-12-31T23:59:59.000123Z",
    "updated_at": "2000-02-29T00:00:00.123456700Z"
  }
])";

TEST(MemoJson, FileTextIsTheGoldenText)
{
    EXPECT_EQ(to_file_text(golden_memos()), k_golden_file);
}

// Reading and writing are checked as inverses: the text gives the golden memos, and those give the
// same bytes again, so loading and saving an unchanged file does not alter it.
TEST(MemoJson, GoldenTextReadsBackAndWritesTheSameBytes)
{
    auto read = parse_memo_list(k_golden_file);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, golden_memos());
    EXPECT_EQ(to_file_text(*read), k_golden_file);
}

TEST(MemoJson, AByteOrderMarkOpeningTheTextIsSkippedAndNotWrittenBack)
{
    // U+FEFF in UTF-8. The reader drops it only at the very start of the text; the fault cases
    // further down cover it in other places.
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        MemoList want;
        // What the list is written as after reading: it shows that neither the mark nor the
        // original white space comes back.
        std::string written;
    };
    const std::vector<Case> cases = {
        {"golden text", mark + std::string(k_golden_file), golden_memos(), std::string(k_golden_file)},
        {"empty list", mark + "[]", {}, "[]"},
        {"white space after the mark", mark + "\r\n [ ]", {}, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = parse_memo_list(c.text);
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ(*read, c.want);
        EXPECT_EQ(to_file_text(*read), c.written);
    }
}

// The store file is written from each memo's kept text, piece by piece; what
// lands on disk must be the golden text byte for byte, also when it takes
// more pieces than one gathering write carries.
TEST(MemoJson, TheStoreFileHoldsTheGoldenBytes)
{
    // Both base folders lie under one temporary root, so the test stays away from the user's real
    // Documents folder.
    test::TempDir root;
    const platform::FixedFolders folders(root.path() / "Documents", root.path() / "Roaming");
    const StoreLocation location{folders};
    // The path is spelled out instead of asked from the store code, so the test also fails if the
    // file moves to another folder or name.
    const std::filesystem::path file = root.path() / "Documents" / "Norvane" / "memos.json";

    ASSERT_TRUE(write_store_file(location, golden_memos()).has_value());
    EXPECT_EQ(test::read_file(file), k_golden_file);
    // Writing the empty list over the longer golden file must leave exactly two bytes, with no
    // tail of the earlier text.
    ASSERT_TRUE(write_store_file(location, MemoList{}).has_value());
    EXPECT_EQ(test::read_file(file), "[]");

    MemoList many;
    for (int i = 0; i < 1500; ++i) {
        Memo memo = golden_memos()[i % 2];
        // The number makes each id different, so a memo written twice, dropped or swapped with
        // another would change the text even though only two memos are repeated.
        memo.id += std::to_string(i);
        many.push_back(std::move(memo));
    }
    ASSERT_TRUE(write_store_file(location, many).has_value());
    const std::string written = test::read_file(file);
    // The size is compared first for a short, useful message. The full comparison below uses
    // EXPECT_TRUE because EXPECT_EQ would print both texts of 1500 memos when it fails.
    EXPECT_EQ(written.size(), to_file_text(many).size());
    EXPECT_TRUE(written == to_file_text(many));
}

// is_file_text_of answers whether a text is, byte for byte, what the list would be written as.
// Text that merely reads back to the same list does not count: "[ ]" is a valid empty list and is
// still refused.
TEST(MemoJson, OnlyTheFilesOwnTextIsTheFileTextOfAList)
{
    const MemoList memos = golden_memos();
    const std::string text{k_golden_file};
    std::string one_byte_changed = text;
    // The first "sky" is the colour of the first memo, so the text becomes "Sky": still valid JSON
    // and of the same length, which a check of the size alone would let through.
    one_byte_changed[one_byte_changed.find("sky")] = 'S';
    struct Case {
        const char* name;
        MemoList memos;
        std::string text;
        bool want;
    };
    const std::vector<Case> cases = {
        {"the golden text", memos, text, true},
        {"one byte changed", memos, one_byte_changed, false},
        {"a line break more at the end", memos, text + "\n", false},
        {"the last byte missing", memos, text.substr(0, text.size() - 1), false},
        {"the empty list", MemoList{}, "[]", true},
        {"the empty list with spaces", MemoList{}, "[ ]", false},
        {"the memos in another order", MemoList{memos[1], memos[0]}, text, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_file_text_of(c.memos, c.text), c.want);
    }
}

TEST(MemoJson, EmptyListIsTwoBrackets)
{
    EXPECT_EQ(to_file_text({}), "[]");
    // The type is named here because to_reply_text also takes a single memo, so bare braces would
    // not say which one is meant.
    EXPECT_EQ(to_reply_text(MemoList{}), "[]");
}

// The reply form carries the same members in the same order as the file, without white space. A
// list is the replies of its memos joined by commas inside brackets, which is how the expected
// text is put together below.
TEST(MemoJson, ReplyTextIsCompact)
{
    const MemoList memos = golden_memos();
    const std::string want_second =
        R"({"id":"b","title":"","content":"\u0001","color":"ink","completed":false,"use_count":0,)"
        R"("pinned":false,"sort_order":-9223372036854775808,"created_at":"1999-12-31T23:59:59.000123Z",)"
        R"("updated_at":"2000-02-29T00:00:00.123456700Z"})";
    EXPECT_EQ(to_reply_text(memos[1]), want_second);
    const std::string reply = to_reply_text(memos);
    EXPECT_EQ(reply, "[" + to_reply_text(memos[0]) + "," + want_second + "]");
    auto read = parse_memo_list(reply);
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, memos);
}

TEST(MemoJson, StrayBytesAreWrittenAsReplacementCharacters)
{
    Memo memo = golden_memos()[1];
    // The literal is split after \xff because b is a hex digit and would be taken into the escape.
    // The last two bytes begin a three-byte sequence that never ends, and each of them is replaced
    // on its own, giving three replacement characters in all.
    memo.content = "a\xff" "b\xe2\x82";
    const std::string text = to_reply_text(MemoList{memo});
    // One replacement character for each byte that starts no valid sequence.
    EXPECT_NE(text.find(R"("content":"a�b��")"), std::string::npos) << text;
    // The written text has to be readable even though the memo held bytes that are not UTF-8.
    EXPECT_TRUE(parse_memo_list(text).has_value());
}

TEST(MemoJson, AJsonStringIsEscapedAsTheRepliesAre)
{
    struct Case {
        std::string text;
        std::string want;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"00000000-0000-4000-8000-000000000001", R"("00000000-0000-4000-8000-000000000001")"},
        {"a\"b\\c\n\t\x01 한", R"("a\"b\\c\n\t\u0001 한")"},
        {"a\xff", "\"a\xEF\xBF\xBD\""},
    };
    for (const Case& c : cases) {
        // Starting from a bracket shows that the function appends to what is already there and
        // does not overwrite it.
        std::string out = "[";
        append_json_string(out, c.text);
        EXPECT_EQ(out, "[" + c.want);
    }
}

// A complete memo object whose members can be replaced or left out, so each
// reader case shows only what it changes.
std::string memo_object(std::vector<std::pair<std::string, std::string>> changes = {})
{
    // Values are pieces of raw JSON, so a string has to bring its own quotes. The order and length
    // of these members fix the columns expected by the fault cases, so changing a default here
    // shifts them.
    std::vector<std::pair<std::string, std::string>> members = {
        {"id", R"("m1")"},
        {"title", R"("t")"},
        {"content", R"("c")"},
        {"color", R"("gold")"},
        {"completed", "true"},
        {"use_count", "3"},
        {"pinned", "false"},
        {"sort_order", "2"},
        {"created_at", R"("2024-05-06T07:08:09Z")"},
        {"updated_at", R"("2024-05-06T07:08:10Z")"},
    };
    // A known key is replaced where it stands, which keeps the columns before it, and a new key
    // goes to the end. Naming the same key twice in the changes only replaces it again, so cases
    // about duplicate fields write their text by hand.
    for (auto& [key, value] : changes) {
        bool replaced = false;
        for (auto& member : members) {
            if (member.first == key) {
                member.second = value;
                replaced = true;
            }
        }
        if (!replaced) members.emplace_back(key, value);
    }
    std::string out = "{";
    for (const auto& [key, value] : members) {
        // The marker has no quotes and so is not valid JSON, which keeps it apart from any real
        // value a case could want.
        if (value == "<absent>") continue;
        // The comma depends on what has been written, not on the index, because the first members
        // may be the ones left out. A length of one means only the opening brace is there.
        if (out.size() > 1) out += ",";
        out += "\"" + key + "\":" + value;
    }
    return out + "}";
}

// One faulty text and the complete message expected for it, position included.
struct FaultCase {
    const char* name;
    std::string text;
    std::string want;
};

// Each text must be refused with this exact message. Lines count from 1 and columns count bytes,
// starting again at 0 after a line feed, so a raw line feed inside a string is reported at column
// 0 of the next line. A skipped leading byte-order mark takes up no columns.
TEST(MemoJson, ReaderFaultsNameTheFirstFaultAndWhereItIs)
{
    const std::string good = memo_object();  // 185 bytes: "[" puts its "{" at column 2
    // For a value of the wrong type the column is that of its last byte. With title set to null,
    // 20 bytes come before the value and its four letters end at column 24. Without use_count the
    // object is 14 bytes shorter, so its closing brace, where the missing field is noticed, is at
    // 1 + 185 - 14 = 172. For the deep nesting, the list bracket, the object without its closing
    // brace and the new key make 194 bytes, and the fault falls on the 127th bracket after them.
    const std::vector<FaultCase> cases = {
        {"empty text", "", "EOF while parsing a value at line 1 column 0"},
        {"white space only", " \n\t\r\n  ", "EOF while parsing a value at line 3 column 2"},
        // Only a mark that opens the text is skipped; any other is read as JSON.
        {"byte-order mark after white space", " \xEF\xBB\xBF[]", "expected value at line 1 column 2"},
        {"byte-order mark inside the list", "[\xEF\xBB\xBF]", "expected value at line 1 column 2"},
        {"byte-order mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
        {"byte-order mark on the second line", "\n\xEF\xBB\xBF[]", "expected value at line 2 column 1"},
        {"fault after a leading byte-order mark", "\xEF\xBB\xBF[] x", "trailing characters at line 1 column 4"},
        {"not an array", "{}", "invalid type: map, expected a sequence at line 1 column 2"},
        {"element not an object", "[\n  1\n]", "invalid type: integer `1`, expected struct Memo at line 2 column 3"},
        {"unclosed list", "[", "EOF while parsing a list at line 1 column 1"},
        {"trailing comma", "[" + good + ",]", "trailing comma at line 1 column " + std::to_string(good.size() + 3)},
        {"trailing characters", "[] x", "trailing characters at line 1 column 4"},
        {"second value", "[]\n[]", "trailing characters at line 2 column 1"},
        {"missing content",
         "[\n  {\"id\": \"a\", \"completed\": true, \"use_count\": 0,\n"
         "   \"created_at\": \"2024-01-01T00:00:00Z\", \"updated_at\": \"2024-01-01T00:00:00Z\"}\n]",
         "missing field `content` at line 3 column 78"},
        {"missing id reported before others", "[{}]", "missing field `id` at line 1 column 3"},
        {"missing use_count", "[" + memo_object({{"use_count", "<absent>"}}) + "]",
         "missing field `use_count` at line 1 column " + std::to_string(1 + good.size() - 14)},
        {"duplicate id", "[\n  {\"id\": \"a\",\n   \"id\": \"b\"}]", "duplicate field `id` at line 3 column 7"},
        {"duplicate escaped key", "[{\"pinned\":true,\"pinn\\u0065d\":true}]",
         "duplicate field `pinned` at line 1 column 29"},
        {"title not a string", "[" + memo_object({{"title", "5"}}) + "]",
         "invalid type: integer `5`, expected a string at line 1 column 21"},
        {"title null", "[" + memo_object({{"title", "null"}}) + "]",
         "invalid type: null, expected a string at line 1 column 24"},
        {"completed as string", "[" + memo_object({{"completed", "\"yes\""}}) + "]",
         "invalid type: string \"yes\", expected a boolean at line 1 column 70"},
        {"pinned as number", "[" + memo_object({{"pinned", "1"}}) + "]",
         "invalid type: integer `1`, expected a boolean at line 1 column 94"},
        {"negative use_count", "[" + memo_object({{"use_count", "-1"}}) + "]",
         "invalid value: integer `-1`, expected u64 at line 1 column 84"},
        {"fractional use_count", "[" + memo_object({{"use_count", "1.5"}}) + "]",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 85"},
        {"use_count with exponent", "[" + memo_object({{"use_count", "1e3"}}) + "]",
         "invalid type: floating point `1e3`, expected u64 at line 1 column 85"},
        {"use_count out of range", "[" + memo_object({{"use_count", "18446744073709551616"}}) + "]",
         "number out of range at line 1 column 102"},
        {"sort_order out of range", "[" + memo_object({{"sort_order", "-9223372036854775809"}}) + "]",
         "number out of range at line 1 column 132"},
        {"sort_order fractional", "[" + memo_object({{"sort_order", "0.0"}}) + "]",
         "invalid type: floating point `0.0`, expected i64 at line 1 column 115"},
        {"timestamp not a date", "[" + memo_object({{"created_at", "\"yesterday\""}}) + "]",
         "invalid date-time: invalid date at line 1 column 138"},
        {"timestamp without offset", "[" + memo_object({{"updated_at", "\"2024-05-06T07:08:10\""}}) + "]",
         "invalid date-time: missing offset at line 1 column 184"},
        {"timestamp as number", "[" + memo_object({{"created_at", "0"}}) + "]",
         "invalid type: integer `0`, expected an RFC 3339 date-time string at line 1 column 128"},
        {"unclosed string", "[{\"id\": \"abc", "EOF while parsing a string at line 1 column 12"},
        {"raw line feed in string", "[{\"id\": \"a\nb\"}]",
         "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
        {"bad escape", "[{\"id\": \"\\x\"}]", "invalid escape at line 1 column 11"},
        {"lone surrogate", "[{\"id\": \"\\ud800\"}]", "lone leading surrogate in hex escape at line 1 column 15"},
        {"invalid UTF-8 in string", "[{\"id\": \"\xC3\x28\"}]", "invalid unicode code point at line 1 column 10"},
        {"missing colon", "[{\"id\" \"a\"}]", "expected `:` at line 1 column 8"},
        {"key not a string", "[{id: 1}]", "key must be a string at line 1 column 3"},
        {"bad literal", "[" + memo_object({{"pinned", "fals"}}) + "]", "expected ident at line 1 column 98"},
        {"leading zero", "[" + memo_object({{"use_count", "01"}}) + "]", "invalid number at line 1 column 84"},
        {"unknown key deeply nested", "[" + memo_object({{"extra", std::string(200, '[') + std::string(200, ']')}}) + "]",
         "recursion limit exceeded at line 1 column " + std::to_string(good.size() + 9 + 127)},
        {"EOF inside object", "[{\"id\": \"a\"", "EOF while parsing an object at line 1 column 11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto read = parse_memo_list(c.text);
        ASSERT_FALSE(read.has_value());
        // The whole message is compared, so a change in wording fails here just as a wrong
        // position does.
        EXPECT_EQ(read.error(), c.want);
    }
}

// The reader passes plain bytes sixteen at a time and looks at the rest one
// at a time, so a fault must be found alike wherever it sits against a block:
// strings of 15, 16 and 17 bytes carry each bad sequence at each position, in
// each place where the reader takes a string.
struct BadBytes {
    const char* name;
    std::string bytes;
    // The message without its position, which the test adds from where it placed the bytes.
    std::string description;
    std::size_t column_after;  // the fault's column counts this many bytes of the sequence
};

// The end of the plain run from `pos`, one sequence at a time.
std::size_t plain_run_one_by_one(std::string_view text, std::size_t pos)
{
    // The slow but simple answer that utf8::plain_run has to match: it stops at a control byte, a
    // quote, a backslash or a byte that starts no valid sequence, and returns the length of the
    // text when none of these occurs.
    while (pos < text.size()) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // pass for control bytes in the comparison with 0x20.
        const auto c = static_cast<unsigned char>(text[pos]);
        if (c < 0x20 || c == '"' || c == '\\') return pos;
        const utf8::Decoded d = utf8::decode(text, pos);
        if (!d.valid) return pos;
        pos += d.length;
    }
    return pos;
}

TEST(MemoJson, StringFaultsAtBlockEdges)
{
    const std::string invalid_code_point = "invalid unicode code point";
    // The sequences with missing bytes are followed by a letter or by the end of the string, and
    // both must give the same fault. Only the bad escape counts two bytes, since its fault is on
    // the character after the backslash.
    const std::vector<BadBytes> bad = {
        {"control byte", "\x01", "control character (\\u0000-\\u001F) found while parsing a string", 1},
        {"byte that starts nothing", "\xff", invalid_code_point, 1},
        {"lone continuation", "\x80", invalid_code_point, 1},
        {"cut two-byte lead", "\xc3", invalid_code_point, 1},
        {"cut three-byte sequence", "\xe2\x82", invalid_code_point, 1},
        {"overlong two bytes", "\xc0\x80", invalid_code_point, 1},
        {"overlong three bytes", "\xe0\x80\x80", invalid_code_point, 1},
        {"surrogate", "\xed\xa0\x80", invalid_code_point, 1},
        {"past U+10FFFF", "\xf4\x90\x80\x80", invalid_code_point, 1},
        {"bad escape", "\\x", "invalid escape", 2},
    };
    // Where a string is read: a text member, a key, a date-time read in place,
    // and a value skipped under an unknown key.
    struct Place {
        const char* name;
        std::string before;
        std::string after;
    };
    const std::vector<Place> places = {
        {"text member", R"([{"id":")", R"("}])"},
        {"key", R"([{")", R"(":1}])"},
        {"date-time", R"([{"created_at":")", R"("}])"},
        {"skipped value", R"([{"extra":[")", R"("]}])"},
    };
    for (std::size_t length : {15u, 16u, 17u}) {
        for (std::size_t pos = 0; pos < length; ++pos) {
            for (const BadBytes& b : bad) {
                // A sequence cut by the end of the string is still bad at its
                // first byte; an escape cut in half is another fault.
                if (b.bytes[0] == '\\' && b.bytes.size() > length - pos) continue;
                // The bad bytes overwrite letters, so the string keeps its length. What does not
                // fit is cut off: two bytes at position 14 of 15 leave only the first of them,
                // after 14 letters.
                std::string body(length, 'a');
                body.replace(pos, std::min(b.bytes.size(), length - pos), b.bytes.substr(0, length - pos));
                for (const Place& place : places) {
                    SCOPED_TRACE(std::string(b.name) + " at " + std::to_string(pos) + " of " +
                                 std::to_string(length) + " in a " + place.name);
                    const std::string text = place.before + body + place.after;
                    auto read = parse_memo_list(text);
                    ASSERT_FALSE(read.has_value());
                    // The opening of the text member is 8 bytes long, so a bad byte at position 14
                    // is expected at column 8 + 14 + 1 = 23.
                    EXPECT_EQ(read.error(), b.description + " at line 1 column " +
                                                std::to_string(place.before.size() + pos + b.column_after));
                }
                // Starting one or two bytes in shifts the blocks against the string. Starts beyond
                // the bad position are left out, as they would begin inside the sequence or after
                // it.
                for (std::size_t start = 0; start < 3 && start <= pos; ++start) {
                    EXPECT_EQ(utf8::plain_run(body, start), plain_run_one_by_one(body, start))
                        << b.name << " at " << pos << " of " << length << " from " << start;
                }
            }
        }
    }
}

// The counterpart of the fault sweep: valid sequences at the same positions must neither end the
// plain run nor be refused when a block edge cuts through them.
TEST(MemoJson, SequencesAcrossBlockEdgesReadWhole)
{
    // Several sit right beside a row of the bad table: e0 a0 80 against e0 80 80, ed 9f bf against
    // ed a0 80, and f4 8f bf bf against f4 90 80 80. A range check that is off by one fails in one
    // of the two tests.
    const std::vector<std::string> sequences = {"\xc3\xa9", "\xed\x95\x9c", "\xe0\xa0\x80", "\xed\x9f\xbf",
                                                "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf"};
    for (std::size_t length : {15u, 16u, 17u}) {
        for (std::size_t pos = 0; pos < length; ++pos) {
            for (const std::string& sequence : sequences) {
                // A sequence that would run past the end is skipped, because a cut one is a fault
                // and belongs to the other test. With 15 bytes, a four-byte sequence goes up to
                // position 11.
                if (sequence.size() > length - pos) continue;
                std::string body(length, 'a');
                body.replace(pos, sequence.size(), sequence);
                SCOPED_TRACE(testing::PrintToString(sequence) + " at " + std::to_string(pos) + " of " +
                             std::to_string(length));
                EXPECT_EQ(utf8::plain_run(body, 0), body.size());
                // The same string serves as the id and as the name of an unknown member, so one
                // text covers both the reading of a value and the reading of a key.
                auto read = parse_memo_list("[" + memo_object({{"id", "\"" + body + "\""}, {body, "0"}}) + "]");
                ASSERT_TRUE(read.has_value()) << read.error();
                EXPECT_EQ((*read)[0].id, body);
            }
        }
    }
}

// Covers the leniency of the reader: white space, left-out members, other time offsets, unknown
// keys and escapes. Each block is independent and names itself through its trace.
TEST(MemoJson, ReaderAcceptsWhatTheRulesAllow)
{
    {
        SCOPED_TRACE("empty list with surrounding white space");
        auto read = parse_memo_list(" \r\n\t[ ]\n ");
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_TRUE(read->empty());
    }
    {
        SCOPED_TRACE("defaults for the four optional keys");
        auto read = parse_memo_list("[" +
                                    memo_object({{"title", "<absent>"},
                                                 {"color", "<absent>"},
                                                 {"pinned", "<absent>"},
                                                 {"sort_order", "<absent>"}}) +
                                    "]");
        ASSERT_TRUE(read.has_value()) << read.error();
        ASSERT_EQ(read->size(), 1u);
        // A missing title stays empty and is not made up from the content; only the colour has a
        // default that is not empty, zero or false.
        EXPECT_EQ((*read)[0].title, "");
        EXPECT_EQ((*read)[0].color, "amber");
        EXPECT_FALSE((*read)[0].pinned);
        EXPECT_EQ((*read)[0].sort_order, 0);
    }
    {
        SCOPED_TRACE("offset timestamp is converted to UTC and written with Z");
        auto read = parse_memo_list("[" + memo_object({{"created_at", R"("2024-03-01T08:30:00.5+09:00")"}}) + "]");
        ASSERT_TRUE(read.has_value()) << read.error();
        // Nine hours before 08:30 on 1 March is 23:30 the day before, which is 29 February in the
        // leap year 2024. The single fraction digit is written as three.
        EXPECT_EQ((*read)[0].created_at.to_rfc3339(), "2024-02-29T23:30:00.500Z");
    }
    {
        SCOPED_TRACE("unknown keys are skipped and gone on the next write");
        // Keys are compared with their case, so "Id" is unknown, and the "id" inside the skipped
        // object must not replace the memo's own.
        auto read = parse_memo_list(
            "[" + memo_object({{"extra", R"({"a":[1,-2.5e3,true,null,"x\"y"],"id":"not the id"})"}, {"Id", "0"}}) + "]");
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ((*read)[0].id, "m1");
        const std::string written = to_file_text(*read);
        EXPECT_EQ(written.find("extra"), std::string::npos);
        EXPECT_EQ(written.find("\"Id\""), std::string::npos);
        // Once the unknown keys are gone, another round of reading and writing changes nothing.
        EXPECT_EQ(to_file_text(parse_memo_list(written).value()), written);
    }
    {
        SCOPED_TRACE("escapes decode to the characters they stand for");
        // The two surrogate escapes must be joined into one character, and the escaped slash
        // becomes a plain one.
        auto read = parse_memo_list("[" + memo_object({{"content", R"("\u0041\u00e9\ud83d\ude00\/")"}}) + "]");
        ASSERT_TRUE(read.has_value()) << read.error();
        EXPECT_EQ((*read)[0].content, "Aé😀/");
    }
    {
        SCOPED_TRACE("blank titles and unknown colours come back as stored");
        auto read = parse_memo_list("[" + memo_object({{"title", R"("  ")"}, {"color", R"("Purple")"}}) + "]");
        ASSERT_TRUE(read.has_value()) << read.error();
        // The reader hands such values on untouched, so any clean-up of titles and colours is left
        // to the code that calls it.
        EXPECT_EQ((*read)[0].title, "  ");
        EXPECT_EQ((*read)[0].color, "Purple");
    }
}

}  // namespace
}  // namespace norvane
