// restore_memos through the dispatcher: deleted memos come back whole, each
// at its former place, and bad records or ids already on the board are refused.
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

#include "test_app.h"

namespace norvane::testing {
namespace {

using nlohmann::json;

// Seeds seven memos and keeps the load_memos reply as the picture of the full board. The tests
// delete through the dispatcher, then send back records taken from that picture, as a page would.
class RestoreMemos : public CommandFixture {
protected:
    // Two pinned and five unpinned memos with copy counts and distinct times.
    void SetUp() override
    {
        std::vector<Memo> memos = {make_memo("p1", true, 0), make_memo("p2", true, 1)};
        for (const char* id : {"a", "b", "c", "d", "e"}) {
            // The two pinned memos are already in the vector, so `a` gets 2 - 2 = 0 and `e` gets 6
            // - 2 = 4.
            memos.push_back(make_memo(id, false, static_cast<std::int64_t>(memos.size() - 2)));
        }
        for (std::size_t i = 0; i < memos.size(); ++i) {
            // Values that differ from memo to memo, and a created_at with a fraction of a second,
            // make a lost, reset or swapped field visible after a restore.
            memos[i].use_count = 10 + i;
            memos[i].color = i % 2 == 0 ? "ink" : "rose";
            memos[i].created_at = Timestamp{1'700'000'000 + static_cast<std::int64_t>(i), 123'456'789};
        }
        MemoList list;
        for (const Memo& memo : memos) {
            list.push_back(memo);
        }
        seed_store(list);
        // Loading fills the state and yields the records in reply form. A failed assertion here
        // keeps the test body from running.
        auto loaded = call("load_memos");
        ASSERT_TRUE(loaded->ok) << loaded->text;
        m_board = json::parse(loaded->text);
    }

    json record(const std::string& id) const
    {
        // Searches the saved board and not the current state, so a deleted memo is still found.
        for (const json& memo : m_board) {
            if (memo["id"] == id) return memo;
        }
        ADD_FAILURE() << "no memo " << id;
        return json();
    }

    // Set once in SetUp, before any deletion, and only read afterwards.
    json m_board;
};

TEST_F(RestoreMemos, DeletedMemosComeBackWholeAtTheirPlaces)
{
    struct Case {
        std::string name;
        std::vector<std::string> deleted;
        std::vector<std::string> sent;  // the order the records are sent in
    };
    // The records are mostly sent out of board order, so places must come from each record's pin
    // and number. In the third case p2, a and c remain; p1 returns at 0 and b, d, e at 1, 3, 4,
    // giving a, b, c, d, e again.
    const std::vector<Case> cases = {
        {"one from the middle", {"c"}, {"c"}},
        {"the first and the last", {"a", "e"}, {"e", "a"}},
        {"pinned and unpinned, out of order", {"p1", "b", "d", "e"}, {"e", "p1", "b", "d"}},
        {"all of them", {"p1", "p2", "a", "b", "c", "d", "e"}, {"c", "p2", "a", "e", "p1", "d", "b"}},
    };
    // The cases share one store. Each must end with this exact file, which is also where the next
    // one starts.
    const std::string original_file = read_bytes(store_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto deleted = call("delete_memos", {{"ids", c.deleted}});
        ASSERT_TRUE(deleted->ok) << deleted->text;
        json records = json::array();
        for (const std::string& id : c.sent) records.push_back(record(id));

        auto restored = call("restore_memos", {{"memos", records}});
        ASSERT_TRUE(restored->ok) << restored->text;
        EXPECT_EQ(json::parse(restored->text), m_board);
        EXPECT_EQ(to_reply_text(state_list()), restored->text);
        EXPECT_EQ(read_bytes(store_path()), original_file);
    }
}

TEST_F(RestoreMemos, ARecordWhosePlaceIsPastTheEndGoesLast)
{
    ASSERT_TRUE(call("delete_memos", {{"ids", {"c"}}})->ok);
    json far = record("c");
    // Only four unpinned memos remain, so there is no place 99. The call still succeeds and puts
    // `c` after `e`.
    far["sort_order"] = 99;
    auto restored = call("restore_memos", {{"memos", {far}}});
    ASSERT_TRUE(restored->ok) << restored->text;
    EXPECT_EQ(ids_of(state_list()), (std::vector<std::string>{"p1", "p2", "a", "b", "d", "e", "c"}));
}

TEST_F(RestoreMemos, RefusalsWriteNothing)
{
    ASSERT_TRUE(call("delete_memos", {{"ids", {"c"}}})->ok);
    const std::string file_before = read_bytes(store_path());
    const MemoList state_before = state_list();
    // Each bad record is a copy of a good one with a single flaw, so its refusal has one possible
    // cause.
    json without_content = record("c");
    without_content.erase("content");
    json negative_count = record("c");
    negative_count["use_count"] = -1;
    json bad_time = record("c");
    bad_time["created_at"] = "yesterday";
    const std::string malformed = "되돌릴 메모 데이터가 올바르지 않습니다: ";
    const std::string exists = "이미 보드에 있는 메모는 되돌릴 수 없습니다.";

    struct Case {
        std::string name;
        json args;
        std::string want;  // the whole message, or its beginning when it ends with ": "
    };
    // The inner braces build a JSON array, and the "not a list" case leaves them out. One record
    // that is refused refuses the whole call: `c` alone could return, but not together with `p2`.
    // Sending `c` twice counts as already on the board, although it was absent before the call.
    const std::vector<Case> cases = {
        {"an id on the board", {{"memos", {record("a")}}}, exists},
        {"a deleted one and one on the board", {{"memos", {record("c"), record("p2")}}}, exists},
        {"the same record twice", {{"memos", {record("c"), record("c")}}}, exists},
        {"no content", {{"memos", {without_content}}}, malformed},
        {"a negative copy count", {{"memos", {negative_count}}}, malformed},
        {"a time that is no time", {{"memos", {bad_time}}}, malformed},
        {"a number for a record", {{"memos", {1}}}, malformed},
        {"not a list", {{"memos", record("c")}},
         "invalid args `memos` for command `restore_memos`: invalid type: a map, expected a sequence"},
        {"no memos key", json::object(),
         "invalid args `memos` for command `restore_memos`: command `restore_memos` is missing the required key "
         "`memos`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto refused = call("restore_memos", c.args);
        ASSERT_FALSE(refused->ok) << refused->text;
        // The error text arrives as a JSON string and has to be parsed before it is compared.
        const std::string message = json::parse(refused->text);
        // Malformed records add a detail after the colon. Here it only has to be there; one full
        // text is checked after the loop.
        if (c.want.ends_with(": ")) {
            EXPECT_TRUE(message.starts_with(c.want) && message.size() > c.want.size()) << message;
        } else {
            EXPECT_EQ(message, c.want);
        }
        // Checked inside the loop, so that a stray write is reported under the case that caused
        // it.
        EXPECT_EQ(read_bytes(store_path()), file_before);
        EXPECT_EQ(state_list(), state_before);
    }
    auto missing = call("restore_memos", {{"memos", {without_content}}});
    // The column depends on the length of the record's JSON text, so changing the sample values of
    // `c` can move it.
    EXPECT_EQ(json::parse(missing->text), malformed + "missing field `content` at line 1 column 191");
}

}  // namespace
}  // namespace norvane::testing
