// The bridge host in process, with updaters the test controls, for what the
// built executable cannot show without an update server: dialog events.

#include "shell/bridge/bridge_host.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app_identity.h"
#include "temp_folder.h"

namespace norvane::bridge {
namespace {

using nlohmann::json;

// Gives the same offer at each check. Installing fails on purpose: if the host took an unanswered
// dialog for a yes, the reply would no longer match the expected one.
class ScriptedUpdater final : public Updater {
public:
    explicit ScriptedUpdater(std::optional<AvailableUpdate> offer) : m_offer(std::move(offer)) {}
    Result<std::optional<AvailableUpdate>> check() override { return m_offer; }
    Result<void> download_and_install(const AvailableUpdate&) override { return fail("must not install"); }

private:
    std::optional<AvailableUpdate> m_offer;
};

// Feeds the whole input at once and collects the output after run_bridge has returned, so replies
// to pending calls are included. Every call has its own temporary folder and shares no store with
// another.
std::vector<json> run_lines(const std::string& input, UpdaterFactory factory)
{
    const test::TempFolder folder("norvane-bridge-host");
    const std::filesystem::path& root = folder.path();
    std::istringstream in(input);
    std::ostringstream out;
    int code = run_bridge(in, out,
                          std::make_unique<platform::FixedFolders>(root / "Documents", root / "roaming"),
                          std::move(factory));
    EXPECT_EQ(code, 0);
    std::vector<json> lines;
    std::istringstream text(out.str());
    // A line that is not JSON makes parse throw, which fails the test.
    for (std::string line; std::getline(text, line);) lines.push_back(json::parse(line));
    return lines;
}

TEST(BridgeHost, DialogsAreReportedBeforeTheReplyAndAnsweredAsClosed)
{
    struct Case {
        std::string name;
        std::optional<AvailableUpdate> offer;
        json want_dialog;
        json want_reply;
    };
    // The inner braces of "buttons" become JSON arrays because they hold plain strings rather than
    // key and value pairs. The version comes from k_app_version, so the expected text follows the
    // program's own.
    const Case cases[] = {
        {"no update: one OK button",
         std::nullopt,
         {{"event", "dialog"}, {"title", "업데이트 확인"}, {"text", "현재 최신 버전을 사용 중입니다."}, {"buttons", {"OK"}}},
         {{"id", 1}, {"ok", "최신 버전입니다."}}},
        {"an offer: the two labels, then declined",
         AvailableUpdate{"0.6.0", std::string{"고친 점"}},
         {{"event", "dialog"},
          {"title", "업데이트 확인"},
          {"text", "현재 버전: " + std::string{k_app_version} + "\n새 버전: 0.6.0\n\n고친 점\n\n지금 업데이트하시겠습니까?"},
          {"buttons", {"업데이트", "나중에"}}},
         {{"id", 1}, {"ok", "0.6.0 버전 업데이트를 확인했습니다."}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factory holds its own copy of the offer. Nobody answers the dialog, so the second
        // case must end as declined.
        auto lines = run_lines(R"({"id": 1, "command": "manual_check_update"})" "\n",
                               [offer = c.offer]() -> Result<std::unique_ptr<Updater>> {
                                   return std::make_unique<ScriptedUpdater>(offer);
                               });
        // The dialog event carries no id and comes first; the reply with the id follows.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.want_dialog);
        EXPECT_EQ(lines[1], c.want_reply);
    }
}

TEST(BridgeHost, UpdaterThatCannotBeMadeIsReportedWithThePrefix)
{
    auto lines = run_lines(R"({"id": "u", "command": "manual_check_update"})" "\n",
                           []() -> Result<std::unique_ptr<Updater>> { return fail("키가 없습니다"); });
    // A single line means that no dialog was shown before the error.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], (json{{"id", "u"}, {"error", "업데이터 초기화 실패: 키가 없습니다"}}));

    // With a null factory the host supplies the reason itself, behind the same prefix.
    auto without_factory = run_lines(R"({"id": 2, "command": "manual_check_update"})" "\n", nullptr);
    ASSERT_EQ(without_factory.size(), 1u);
    EXPECT_EQ(without_factory[0],
              (json{{"id", 2}, {"error", "업데이터 초기화 실패: 업데이트 서버가 설정되지 않았습니다."}}));
}

TEST(BridgeHost, UpdaterIsMadeOnceForManyChecks)
{
    // Captured by reference and read only after run_lines has returned, when the bridge is done.
    int made = 0;
    auto lines = run_lines(R"({"id": 1, "command": "manual_check_update"})" "\n"
                           R"({"id": 2, "command": "manual_check_update"})" "\n",
                           [&made]() -> Result<std::unique_ptr<Updater>> {
                               ++made;
                               return fail("no server");
                           });
    EXPECT_EQ(lines.size(), 2u);
    // The factory fails here, so a failure is kept as well: the second check gets its reply
    // without another attempt.
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace norvane::bridge
