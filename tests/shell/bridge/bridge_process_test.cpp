// Drives the built norvane-bridge executable through pipes, as the page's
// tests and outside scripts do.

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "bridge_runner.h"
#include "temp_folder.h"

namespace {

using nlohmann::json;
using norvane::test::BridgeRun;
using norvane::test::run_bridge;

// Runs within one test share a store because they are given the same m_home; that is how a test
// can check what a second start of the program finds.
class BridgeProcess : public ::testing::Test {
protected:
    // Each test starts without a store; the store folder goes at the end too
    // (on Windows it is the test machine's own Documents folder).
    void SetUp() override { std::filesystem::remove_all(store_path().parent_path()); }
    // Runs before m_home is destroyed, so the path can still be worked out. It removes the whole
    // "Norvane" folder, not just memos.json.
    void TearDown() override { std::filesystem::remove_all(store_path().parent_path()); }

    // Leaves the choice of Documents folder to the platform's runner, so tests look where the
    // executable writes.
    std::filesystem::path store_path() const
    {
        return norvane::test::bridge_documents_folder(m_home.path()) / "Norvane" / "memos.json";
    }

    norvane::test::TempFolder m_home{"norvane-bridge"};
};

// Gives an empty string when the file cannot be opened.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(BridgeProcess, ShortSession)
{
    // Eight lines, one of them blank. The blank one gets no reply, hence seven answers. In the raw
    // strings \n is a JSON escape of two characters, so the content's line break does not split
    // the request.
    const std::string input =
        R"({"id": 1, "command": "load_memos"})"
        "\n"
        R"({"id": 2, "command": "save_memo", "args": {"payload": {"id": null, "title": "  인사 ", "content": "안녕하세요\n반갑습니다", "color": "sky"}}})"
        "\n"
        "\n"
        R"({"id": 3, "command": "Load_memos", "args": {}})"
        "\n"
        R"(this is not json)"
        "\n"
        R"({"id": "four", "command": "toggle_pin", "args": {"id": "nobody"}})"
        "\n"
        R"({"id": 5, "command": 12})"
        "\n"
        R"({"id": 6, "command": "bulk_move_memos", "args": {"ids": ["x"], "direction": "UP"}})"
        "\n";
    BridgeRun first = run_bridge(m_home.path(), input);
    ASSERT_EQ(first.exit_code, 0) << first.errors;
    ASSERT_EQ(first.lines.size(), 7u);

    EXPECT_EQ(first.lines[0], R"({"id":1,"ok":[]})");

    json saved = json::parse(first.lines[1]);
    EXPECT_EQ(saved["id"], 2);
    ASSERT_EQ(saved["ok"].size(), 1u);
    const json memo = saved["ok"][0];
    // The title loses its outer spaces, while the content keeps its line break.
    EXPECT_EQ(memo["title"], "인사");
    EXPECT_EQ(memo["content"], "안녕하세요\n반갑습니다");
    EXPECT_EQ(memo["color"], "sky");
    // The reply is the compact text, keys in record order, embedded as it is.
    const nlohmann::ordered_json in_order = nlohmann::ordered_json::parse(first.lines[1]);
    // Parsing and dumping with ordered_json gives back the same text only if the reply was compact
    // and had its non-ASCII text unescaped. Plain json would sort the keys and hide their order.
    EXPECT_EQ(first.lines[1], in_order.dump());
    std::vector<std::string> keys;
    for (const auto& member : in_order["ok"][0].items()) keys.push_back(member.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "content", "color", "completed", "use_count", "pinned",
                                              "sort_order", "created_at", "updated_at"}));

    // Command names are case-sensitive, and an unknown one still gets its id back.
    EXPECT_EQ(json::parse(first.lines[2]), (json{{"id", 3}, {"error", "unknown command `Load_memos`"}}));
    json bad_line = json::parse(first.lines[3]);
    // No id can be taken from a line that does not parse, so the reply has null.
    EXPECT_TRUE(bad_line["id"].is_null());
    EXPECT_TRUE(bad_line["error"].get<std::string>().starts_with("invalid request line: ")) << first.lines[3];
    EXPECT_EQ(json::parse(first.lines[4]), (json{{"id", "four"}, {"error", "메모를 찾을 수 없습니다."}}));
    EXPECT_EQ(json::parse(first.lines[5]),
              (json{{"id", 5}, {"error", "invalid request line: `command` must be a string"}}));
    EXPECT_EQ(json::parse(first.lines[6])["error"],
              "invalid args `direction` for command `bulk_move_memos`: unknown variant `UP`, expected `up` or "
              "`down`");

    // A second run reads the same store: a copy reports the clipboard first.
    const std::string id = memo["id"];
    // The id from the first run is used in a new process, so the memo can only come from the store
    // on disk.
    BridgeRun second = run_bridge(m_home.path(), json{{"id", 7}, {"command", "copy_memo_to_clipboard"}, {"args", {{"id", id}}}}
                                            .dump() +
                                        "\n");
    ASSERT_EQ(second.exit_code, 0) << second.errors;
    ASSERT_EQ(second.lines.size(), 2u);
    // The clipboard text is an event without an id, sent ahead of the reply that confirms the
    // copy.
    EXPECT_EQ(json::parse(second.lines[0]),
              (json{{"event", "clipboard"}, {"text", "안녕하세요\n반갑습니다"}}));
    json copied = json::parse(second.lines[1]);
    EXPECT_EQ(copied["id"], 7);
    EXPECT_EQ(copied["ok"][0]["use_count"], 1);
    // The raised count must be in the file too, not just in the reply.
    EXPECT_EQ(json::parse(slurp(store_path()))[0]["use_count"], 1);
}

TEST_F(BridgeProcess, IdsComeBackAsTheyWereSent)
{
    // An id may be any JSON value and is echoed unchanged; a missing one becomes null. "args" may
    // be null but not an array, and that refusal still carries id 10, because the line itself was
    // readable.
    const std::string input = R"({"id": "a-b", "command": "load_memos"})"
                              "\n"
                              R"({"id": {"n": [1, 2]}, "command": "load_memos"})"
                              "\n"
                              R"({"command": "load_memos"})"
                              "\n"
                              R"({"id": 9.5, "command": "load_memos", "args": null})"
                              "\n"
                              R"(["load_memos"])"
                              "\n"
                              R"({"id": 10, "command": "load_memos", "args": [1]})"
                              "\n";
    BridgeRun run = run_bridge(m_home.path(), input);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 6u);
    // Compared as text rather than parsed, so a change in spacing or number form would show.
    EXPECT_EQ(run.lines[0], R"({"id":"a-b","ok":[]})");
    EXPECT_EQ(run.lines[1], R"({"id":{"n":[1,2]},"ok":[]})");
    EXPECT_EQ(run.lines[2], R"({"id":null,"ok":[]})");
    EXPECT_EQ(run.lines[3], R"({"id":9.5,"ok":[]})");
    EXPECT_EQ(run.lines[4], R"({"id":null,"error":"invalid request line: expected a JSON object with a string `command`"})");
    EXPECT_EQ(run.lines[5], R"({"id":10,"error":"invalid request line: `args` must be a JSON object"})");
}

TEST_F(BridgeProcess, PendingUpdateCheckIsAnsweredBeforeTheHostExits)
{
    // Input ends right after these two calls, so the host has to finish the check before it exits.
    // Deleting an empty list gives a fixed error and needs no memo in the store.
    const std::string input = R"({"id": 1, "command": "manual_check_update"})"
                              "\n"
                              R"({"id": 2, "command": "delete_memos", "args": {"ids": []}})"
                              "\n";
    BridgeRun run = run_bridge(m_home.path(), input);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::string all;
    // Joined only to show the whole output if the count is wrong.
    for (const std::string& line : run.lines) all += line + "\n";
    ASSERT_EQ(run.lines.size(), 2u) << all;
    bool saw_check = false;
    // The two replies may arrive in either order, so they are told apart by id.
    for (const std::string& line : run.lines) {
        json reply = json::parse(line);
        if (reply["id"] == 1) {
            saw_check = true;
            // This build has no update server configured.
            ASSERT_TRUE(reply.contains("error")) << line;
            EXPECT_TRUE(reply["error"].get<std::string>().starts_with("업데이터 초기화 실패: ")) << line;
        } else {
            EXPECT_EQ(reply, (json{{"id", 2}, {"error", "선택된 메모가 없습니다."}}));
        }
    }
    EXPECT_TRUE(saw_check);
}

TEST_F(BridgeProcess, EveryCallIsAnsweredExactlyOnceWhileWorkersReply)
{
    // Replies from the worker pool race the reading thread's own replies.
    std::string input;
    // 100 rounds of two calls give 200 ids. The checks use strings such as "check 7" and the
    // deletes use numbers such as 7, so none collide.
    for (int i = 0; i < 100; ++i) {
        input += json{{"id", "check " + std::to_string(i)}, {"command", "manual_check_update"}}.dump() + "\n";
        input += json{{"id", i}, {"command", "delete_memos"}, {"args", {{"ids", json::array()}}}}.dump() + "\n";
    }
    BridgeRun run = run_bridge(m_home.path(), input);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    std::map<std::string, int> answers;
    for (const std::string& line : run.lines) {
        // dump turns ids of both kinds into map keys; strings keep their quotes.
        ++answers[json::parse(line)["id"].dump()];
    }
    // The size catches a call without an answer, and the counts below catch one answered twice.
    EXPECT_EQ(answers.size(), 200u);
    for (const auto& [id, count] : answers) {
        EXPECT_EQ(count, 1) << id;
    }
}

TEST_F(BridgeProcess, ManyCallsGiveWholeLinesInOrder)
{
    std::string input;
    for (int i = 0; i < 20; ++i) {
        // Each save adds 300 characters of content, so replies grow: the last one carries 20 memos
        // and more than 6,000 bytes, which gives a torn line a chance to appear.
        input += json{{"id", i},
                      {"command", "save_memo"},
                      {"args", {{"payload", {{"title", "memo " + std::to_string(i)}, {"content", std::string(300, 'x')}, {"color", "lime"}}}}}}
                     .dump() +
                 "\n";
        // Adds a check at 0, 5, 10 and 15, so 20 saves and 4 checks make the 24 lines expected
        // below.
        if (i % 5 == 0) input += R"({"id": "check", "command": "manual_check_update"})" "\n";
    }
    BridgeRun run = run_bridge(m_home.path(), input);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 24u);
    int next = 0;
    for (const std::string& line : run.lines) {
        json reply = json::parse(line);  // throws on a torn line
        // Check replies may fall anywhere between the saves and take no part in the order.
        if (reply["id"] == "check") continue;
        ASSERT_EQ(reply["id"], next) << line.substr(0, 80);
        // A save answers with the full list: the reply to id 0 has one memo, the reply to id 19
        // has twenty.
        ASSERT_EQ(reply["ok"].size(), static_cast<std::size_t>(next + 1));
        ++next;
    }
    EXPECT_EQ(json::parse(slurp(store_path())).size(), 20u);
}

TEST_F(BridgeProcess, MalformedStoreIsReportedAndLeftAlone)
{
    std::filesystem::create_directories(store_path().parent_path());
    // The temporary stream closes at the end of the statement, so the empty file exists before the
    // bridge starts.
    std::ofstream(store_path()) << "";
    BridgeRun run = run_bridge(m_home.path(), R"({"id": 1, "command": "load_memos"})" "\n"
                                 R"({"id": 2, "command": "save_memo", "args": {"payload": {"title": "t", "content": "c", "color": "ink"}}})" "\n");
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 2u);
    const json want_error = "메모 데이터 직렬화 중 오류가 발생했습니다: EOF while parsing a value at line 1 column 0";
    EXPECT_EQ(json::parse(run.lines[0]), (json{{"id", 1}, {"error", want_error}}));
    // The save has to fail like the load. Starting from an empty list instead would replace a
    // store that could not be read.
    EXPECT_EQ(json::parse(run.lines[1]), (json{{"id", 2}, {"error", want_error}}));
    EXPECT_EQ(slurp(store_path()), "");
}

TEST_F(BridgeProcess, AnyLineIsAnsweredAndTheHostGoesOn)
{
    // nested(3) gives "[[[]]]", three levels of arrays.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // Two lines far beyond the limit, one in the id and one in the args; then brackets inside a
    // string, which are not nesting; then 500 levels, which with the enclosing object stay under
    // 512.
    const std::string input = R"({"id": )" + nested(50'000) + R"(, "command": "load_memos"})" "\n"
                              R"({"id": 2, "command": "load_memos", "args": {"x": )" + nested(50'000) + "}}\n"
                              R"({"id": "[[[\"", "command": "load_memos"})" "\n"
                              R"({"id": )" + nested(500) + R"(, "command": "load_memos"})" "\n";
    BridgeRun run = run_bridge(m_home.path(), input);
    ASSERT_EQ(run.exit_code, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 4u);
    const json too_deep = {{"id", nullptr}, {"error", "invalid request line: nested deeper than 512 levels"}};
    EXPECT_EQ(json::parse(run.lines[0]), too_deep);
    // This line had the id 2, yet the reply has null: a line refused for its depth does not give
    // up its id.
    EXPECT_EQ(json::parse(run.lines[1]), too_deep);
    EXPECT_EQ(json::parse(run.lines[2]), (json{{"id", "[[[\""}, {"ok", json::array()}}));
    EXPECT_EQ(run.lines[3], R"({"id":)" + nested(500) + R"(,"ok":[]})");
}

}  // namespace
