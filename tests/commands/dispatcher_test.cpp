/*
 * Runs command names and JSON arguments through the dispatcher and checks the reply a caller gets,
 * along with the store file and the shared state behind it. A test seeds the store file, sends a
 * command through the fixture's call helper or straight through dispatch with a capturing
 * responder, and then reads the reply count, success flag and JSON text. Memo commands have
 * replied by the time call returns, whereas the manual update check answers from a worker task, so
 * its tests wait for the reply and then for the task. The generator of memo ids is checked at the
 * end.
 */
#include "commands/dispatcher.h"

#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "commands/new_id.h"
#include "countdown.h"
#include "test_app.h"

namespace norvane::testing {
namespace {

using nlohmann::json;

// Seeding writes the store file but leaves the state empty, so a test that needs a held list must
// run load_memos first. Sort orders count separately per group, which is why both a and p have 0.
class Dispatcher : public CommandFixture {
protected:
    void SetUp() override
    {
        seed_store({make_memo("a", false, 0), make_memo("b", false, 1), make_memo("p", true, 0)});
    }
};

// The smallest payload that saves. It has no id, so sending it as it stands creates a memo.
const json k_payload = {{"title", "t"}, {"content", "c"}, {"color", "sky"}};

// Works on a copy, so k_payload stays the same for the next case. The key is replaced if present,
// as with title, and added if not, as with id.
json payload_with(std::string_view key, json value)
{
    json payload = k_payload;
    payload[std::string{key}] = std::move(value);
    return payload;
}

json payload_without(std::string_view key)
{
    json payload = k_payload;
    payload.erase(std::string{key});
    return payload;
}

// Names match byte for byte: other case, hyphens, a trailing space or a trailing newline each make
// a different name. For these, dispatch returns false and leaves the responder alone, so the
// caller still owes the reply.
TEST_F(Dispatcher, UnmatchedNamesAreNotHandledAndGetNoReply)
{
    for (std::string_view name : {"Load_memos", "LOAD_MEMOS", "load-memos", "load_memos ", "loadMemos", "",
                                  "toggle-pin", "manual_check_update\n"}) {
        SCOPED_TRACE(name);
        auto responder = std::make_shared<CapturingResponder>();
        EXPECT_FALSE(dispatch(app, state, name, json::object(), responder));
        EXPECT_EQ(responder->replies, 0);
    }
}

TEST_F(Dispatcher, ArgumentErrorsNameTheCommandAndTheKeyAndRunNothing)
{
    // A broken store file shows that no command body ran: it would report it.
    write_bytes(store_path(), "[{");
    // want holds the whole message, whose fixed form is the key, then the command, then the
    // reason. Changing a word of it in the dispatcher breaks these cases.
    struct Case {
        std::string name, command;
        json args;
        std::string want;
    };
    // In these initialisers a list of pairs that start with a string becomes an object and other
    // lists become arrays, so {"up"} is a one-element array and gives "a sequence". Two cases fix
    // the order of reading. With ids missing and direction "sideways", the error is about ids.
    // With empty ids and direction "Down", the error is about direction, because arguments are
    // parsed before the command can reject an empty selection.
    const Case cases[] = {
        {"missing id", "toggle_pin", json::object(),
         "invalid args `id` for command `toggle_pin`: command `toggle_pin` is missing the required key `id`"},
        {"id as a number", "copy_memo_to_clipboard", {{"id", 5}},
         "invalid args `id` for command `copy_memo_to_clipboard`: invalid type: integer `5`, expected a string"},
        {"id as null", "toggle_pin", {{"id", nullptr}},
         "invalid args `id` for command `toggle_pin`: invalid type: null, expected a string"},
        {"ids as a string", "delete_memos", {{"ids", "a"}},
         "invalid args `ids` for command `delete_memos`: invalid type: string \"a\", expected a sequence of strings"},
        {"ids holding a number", "bulk_move_memos", {{"ids", {"a", 3}}, {"direction", "up"}},
         "invalid args `ids` for command `bulk_move_memos`: invalid type: integer `3`, expected a string at index 1"},
        {"orderIds in snake case", "reorder_memos", {{"order_ids", json::array()}},
         "invalid args `orderIds` for command `reorder_memos`: command `reorder_memos` is missing the required key "
         "`orderIds`"},
        {"direction in upper case", "bulk_move_memos", {{"ids", {"a"}}, {"direction", "UP"}},
         "invalid args `direction` for command `bulk_move_memos`: unknown variant `UP`, expected `up` or `down`"},
        {"a third direction", "bulk_move_memos", {{"ids", {"a"}}, {"direction", "left"}},
         "invalid args `direction` for command `bulk_move_memos`: unknown variant `left`, expected `up` or `down`"},
        {"direction as a boolean", "bulk_move_memos", {{"ids", {"a"}}, {"direction", true}},
         "invalid args `direction` for command `bulk_move_memos`: invalid type: boolean `true`, expected `up` or "
         "`down`"},
        {"direction as null", "bulk_move_memos", {{"ids", {"a"}}, {"direction", nullptr}},
         "invalid args `direction` for command `bulk_move_memos`: invalid type: null, expected `up` or `down`"},
        {"direction as an array", "bulk_move_memos", {{"ids", {"a"}}, {"direction", {"up"}}},
         "invalid args `direction` for command `bulk_move_memos`: invalid type: a sequence, expected `up` or `down`"},
        {"ids read before direction", "bulk_move_memos", {{"direction", "sideways"}},
         "invalid args `ids` for command `bulk_move_memos`: command `bulk_move_memos` is missing the required key "
         "`ids`"},
        {"empty ids with a bad direction", "bulk_move_memos", {{"ids", json::array()}, {"direction", "Down"}},
         "invalid args `direction` for command `bulk_move_memos`: unknown variant `Down`, expected `up` or `down`"},
        {"missing payload", "save_memo", {{"title", "t"}},
         "invalid args `payload` for command `save_memo`: command `save_memo` is missing the required key "
         "`payload`"},
        {"payload as an array", "save_memo", {{"payload", json::array()}},
         "invalid args `payload` for command `save_memo`: invalid type: a sequence, expected struct SaveMemoPayload"},
        {"payload without color", "save_memo", {{"payload", payload_without("color")}},
         "invalid args `payload` for command `save_memo`: missing field `color`"},
        {"payload without title", "save_memo", {{"payload", payload_without("title")}},
         "invalid args `payload` for command `save_memo`: missing field `title`"},
        {"payload with a numeric title", "save_memo", {{"payload", payload_with("title", 7)}},
         "invalid args `payload` for command `save_memo`: invalid type: integer `7`, expected a string in field "
         "`title`"},
        {"payload with a null color", "save_memo", {{"payload", payload_with("color", nullptr)}},
         "invalid args `payload` for command `save_memo`: invalid type: null, expected a string in field `color`"},
        {"payload with a numeric id", "save_memo", {{"payload", payload_with("id", 1)}},
         "invalid args `payload` for command `save_memo`: invalid type: integer `1`, expected a string or null in "
         "field `id`"},
        {"arguments that are not an object", "toggle_pin", json::array({"a"}),
         "invalid args `id` for command `toggle_pin`: command `toggle_pin` is missing the required key `id`"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto responder = call(c.command, c.args);
        // Asserted first, because the flag and text below mean nothing without a reply. Exactly
        // one is required, so a command that replied twice would fail too.
        ASSERT_EQ(responder->replies, 1);
        EXPECT_FALSE(responder->ok);
        // The reply is a JSON string. Parsing it removes the outer quotes and the escapes, so a
        // message that itself contains "a" in quotes can be compared as plain text.
        EXPECT_EQ(json::parse(responder->text), c.want);
    }
    EXPECT_EQ(read_bytes(store_path()), "[{");
    EXPECT_TRUE(state_list().empty());
}

TEST_F(Dispatcher, ExtraKeysAreIgnored)
{
    struct Case {
        std::string command;
        json args;
    };
    // The cases share one store and their order matters. Moving b up gives b, a; the reorder then
    // names exactly the unpinned memos a and b, which holds only until toggle_pin pins a. The save
    // comes last and adds a memo with a generated id.
    const Case cases[] = {
        {"load_memos", {{"anything", 1}}},
        {"bulk_move_memos", {{"ids", {"b"}}, {"direction", "up"}, {"Direction", "UP"}}},
        {"reorder_memos", {{"orderIds", {"a", "b"}}, {"order_ids", "x"}}},
        {"toggle_pin", {{"id", "a"}, {"ids", 5}}},
        {"save_memo", {{"payload", payload_with("pinned", true)}, {"id", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        auto responder = call(c.command, c.args);
        ASSERT_EQ(responder->replies, 1);
        EXPECT_TRUE(responder->ok) << responder->text;
    }
    // The extra `pinned` of the payload had no effect.
    for (const Memo& memo : state_list()) {
        // p was seeded as pinned and a was pinned by the toggle case. The memo created by
        // save_memo has some other id, so it must be unpinned although its payload said true.
        EXPECT_EQ(memo.pinned, memo.id == "p" || memo.id == "a") << memo.id;
    }
}

TEST_F(Dispatcher, RepliesAreTheCompactListOrAJsonStringMessage)
{
    auto loaded = call("load_memos");
    ASSERT_TRUE(loaded->ok);
    EXPECT_EQ(loaded->text, to_reply_text(state_list()));
    EXPECT_EQ(json::parse(loaded->text).size(), 3u);

    auto missing = call("toggle_pin", {{"id", "zzz"}});
    EXPECT_FALSE(missing->ok);
    EXPECT_EQ(missing->text, "\"메모를 찾을 수 없습니다.\"");

    // Deleting an id that no memo has is a success, and its reply is the same text as the load
    // before it.
    auto unchanged = call("delete_memos", {{"ids", {"nobody"}}});
    ASSERT_TRUE(unchanged->ok);
    EXPECT_EQ(unchanged->text, loaded->text);

    auto emptied = call("delete_memos", {{"ids", {"a", "b", "p"}}});
    ASSERT_TRUE(emptied->ok);
    // An emptied list must still be an array; null would be a different reply.
    EXPECT_EQ(emptied->text, "[]");
}

// A null id and a missing id both mean a new memo, so two saves take the list from 3 to 5. An
// empty string counts as an id, so it is looked up, not found, and creates nothing.
TEST_F(Dispatcher, SaveWithNullOrAbsentIdCreatesAndEmptyIdEdits)
{
    auto with_null = call("save_memo", {{"payload", payload_with("id", nullptr)}});
    ASSERT_TRUE(with_null->ok) << with_null->text;
    auto absent = call("save_memo", {{"payload", k_payload}});
    ASSERT_TRUE(absent->ok) << absent->text;
    EXPECT_EQ(state_list().size(), 5u);

    auto empty_id = call("save_memo", {{"payload", payload_with("id", "")}});
    EXPECT_FALSE(empty_id->ok);
    EXPECT_EQ(json::parse(empty_id->text), "메모를 찾을 수 없습니다.");
}

TEST_F(Dispatcher, EveryErrorLeavesTheFileAndTheStateAsTheyWere)
{
    // An uncompleted memo is needed for the refused copy. It also makes the order a, b too short,
    // since the unpinned group now has three members.
    Memo draft = make_memo("draft", false, 2);
    draft.completed = false;
    seed_store({make_memo("a", false, 0), make_memo("b", false, 1), draft, make_memo("p", true, 0)});
    struct Case {
        std::string name, command;
        json args;
    };
    const Case cases[] = {
        {"blank title", "save_memo", {{"payload", payload_with("title", " ")}}},
        {"blank content", "save_memo", {{"payload", payload_with("content", "\n")}}},
        {"edit of an unknown id", "save_memo", {{"payload", payload_with("id", "zzz")}}},
        {"copy of an unknown id", "copy_memo_to_clipboard", {{"id", "zzz"}}},
        {"copy of a draft", "copy_memo_to_clipboard", {{"id", "draft"}}},
        {"pin of an unknown id", "toggle_pin", {{"id", "zzz"}}},
        {"empty delete", "delete_memos", {{"ids", json::array()}}},
        {"short order", "reorder_memos", {{"orderIds", {"a", "b"}}}},
        {"pinned in a move", "bulk_move_memos", {{"ids", {"p", "b"}}, {"direction", "up"}}},
        {"empty move", "bulk_move_memos", {{"ids", json::array()}, {"direction", "down"}}},
        {"argument error", "bulk_move_memos", {{"ids", {"b"}}, {"direction", "UP"}}},
    };
    // The first round runs on a state that was never loaded, the second on one that load_memos
    // filled. A failing command must neither publish the list it read in the first round nor alter
    // the held one in the second.
    for (bool held : {false, true}) {
        if (held) {
            ASSERT_TRUE(call("load_memos")->ok);
        }
        // Taken after the load, so that the load's own change of the state is not counted against
        // the cases.
        const MemoList state_before = state_list();
        const std::string file_before = read_bytes(store_path());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (held ? " (state held)" : " (state empty)"));
            auto responder = call(c.command, c.args);
            ASSERT_EQ(responder->replies, 1);
            EXPECT_FALSE(responder->ok) << responder->text;
            EXPECT_TRUE(json::parse(responder->text).is_string());
            EXPECT_EQ(state_list(), state_before);
            EXPECT_EQ(read_bytes(store_path()), file_before);
        }
    }
    // Covers both rounds, including the two refused copies: neither may reach the clipboard.
    EXPECT_TRUE(app.clip.writes.empty());
}

// An updater whose check waits until the test lets it go.
class GatedUpdater final : public Updater {
public:
    // Blocks the worker until the gate opens, then succeeds with an empty optional, which means
    // that no update is available.
    Result<std::optional<AvailableUpdate>> check() override
    {
        gate.wait();
        return std::optional<AvailableUpdate>{};
    }
    // Not expected to run, since check offers no update. If it did, the failure would show in the
    // reply.
    Result<void> download_and_install(const AvailableUpdate&) override { return fail("not expected"); }

    test::Countdown gate{1};
};

TEST_F(Dispatcher, ManualCheckReturnsAtOnceAndRepliesFromTheWorker)
{
    // The worker uses this object through a pointer, so it must outlive the task. Waiting for the
    // tasks further down ensures that before the test returns.
    GatedUpdater updater;
    app.the_updater = &updater;
    auto responder = std::make_shared<CapturingResponder>();
    ASSERT_TRUE(dispatch(app, state, "manual_check_update", json::object(), responder));
    // Still zero for certain, because the check is held at the gate. A dispatch that ran the check
    // on this thread would hang above, as the gate is opened further down.
    EXPECT_EQ(responder->replies, 0);

    // Memo commands are served while the check runs.
    auto loaded = call("load_memos");
    EXPECT_TRUE(loaded->ok);

    updater.gate.count_down();
    ASSERT_TRUE(responder->wait());
    // The reply alone does not prove that the task has ended. Waiting for it lets the dialogs be
    // read without racing the worker.
    app.wait_for_tasks();
    EXPECT_TRUE(responder->ok) << responder->text;
    EXPECT_EQ(json::parse(responder->text), "최신 버전입니다.");
    ASSERT_EQ(app.dialogs.size(), 1u);
    EXPECT_EQ(app.dialogs[0].text, "현재 최신 버전을 사용 중입니다.");
}

// No updater is set here. The command name still matches, so dispatch returns true and the failure
// arrives as an error reply; the unknown key is ignored.
TEST_F(Dispatcher, ManualCheckWithoutAnUpdaterSaysNoServerIsConfigured)
{
    auto responder = std::make_shared<CapturingResponder>();
    ASSERT_TRUE(dispatch(app, state, "manual_check_update", {{"ignored", 1}}, responder));
    ASSERT_TRUE(responder->wait());
    app.wait_for_tasks();
    EXPECT_FALSE(responder->ok);
    EXPECT_EQ(json::parse(responder->text), "업데이터 초기화 실패: 업데이트 서버가 설정되지 않았습니다.");
    // Counted after the task has ended, so a late second reply would be seen.
    EXPECT_EQ(responder->replies, 1);
}

TEST(NewMemoId, IsALowerCaseVersionFourUuidThatDoesNotRepeat)
{
    // The third group must start with 4, the version, and the fourth with 8, 9, a or b, the
    // variant. regex_match covers the whole string, so extra characters or capitals fail.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        std::string id = new_memo_id();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        seen.insert(std::move(id));
    }
    // A set drops duplicates, so one repeated id would leave 999.
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace norvane::testing
