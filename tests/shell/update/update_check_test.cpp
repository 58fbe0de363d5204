// The update check's dialogs, replies and error lines, over an updater whose
// answers each case sets.
#include "commands/update_check.h"

#include <gtest/gtest.h>

#include "names.h"
#include "update_test_support.h"

namespace norvane {
namespace {

using update::testing::FakeApp;

// The title expected on the question, the up-to-date notice and the install error alike.
const std::string k_title = "업데이트 확인";

TEST(UpdateQuestionText, SixLinesForEveryKindOfNotes)
{
    struct Case {
        const char* name;
        std::optional<std::string> notes;
        std::string want;
    };
    // Absent and empty notes differ: only absent ones get the fallback sentence. Empty notes leave
    // their line blank, so four line breaks stand between the new version and the question. A \r\n
    // inside the notes must come through unchanged.
    const Case cases[] = {
        {"absent notes use the fallback", std::nullopt,
         "현재 버전: 0.5.5\n새 버전: 0.6.0\n\n릴리즈 노트가 제공되지 않았습니다.\n\n지금 업데이트하시겠습니까?"},
        {"empty notes stay empty", std::string{},
         "현재 버전: 0.5.5\n새 버전: 0.6.0\n\n\n\n지금 업데이트하시겠습니까?"},
        {"multi-line notes are kept as given", std::string{"- 검색 개선\n- 버그 수정\r\n\n끝"},
         "현재 버전: 0.5.5\n새 버전: 0.6.0\n\n- 검색 개선\n- 버그 수정\r\n\n끝\n\n지금 업데이트하시겠습니까?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(update_question_text("0.5.5", AvailableUpdate{"0.6.0", c.notes}), c.want);
    }
}

// Gives back whatever the test put in its public fields. An install is recorded before its result
// is returned, so a failed attempt also appears in the installed list.
class ScriptedUpdater final : public Updater {
public:
    Result<std::optional<AvailableUpdate>> check() override { return found; }
    UpdateRoute route() const override { return updates_through; }
    Result<void> download_and_install(const AvailableUpdate& update) override
    {
        installed.push_back(update.version);
        return install_result;
    }

    // Two layers: a failed Result is a check that went wrong, while a successful one holding an
    // empty optional means there is no newer version. The default is the latter.
    Result<std::optional<AvailableUpdate>> found = std::optional<AvailableUpdate>{};
    Result<void> install_result{};
    UpdateRoute updates_through = UpdateRoute::replace_self;
    std::vector<std::string> installed;
};

// Has no notes, so the question built from it contains the fallback sentence, as spelled out in
// k_offer_question.
const AvailableUpdate k_offer{"0.6.0", std::nullopt};
const std::string k_offer_question =
    "현재 버전: 0.5.5\n새 버전: 0.6.0\n\n릴리즈 노트가 제공되지 않았습니다.\n\n지금 업데이트하시겠습니까?";

// What one mode should produce for a row. For a manual check exactly one of reply and error is
// set; for an automatic one both stay empty, because that call returns nothing and its outcome
// shows in the dialogs and on stderr.
struct Expected {
    std::vector<std::string> dialog_texts;  // in the order shown
    std::optional<std::string> reply;       // the manual reply, success
    std::optional<std::string> error;       // the manual reply, error
    std::string stderr_text;                // what the automatic check writes
    std::vector<std::string> installed;
};

// One row drives both a manual and an automatic run with the same inputs. The answers are listed
// in the order the dialogs appear: first the question or the up-to-date notice, then the install
// error.
struct CheckCase {
    const char* name;
    // When set, the app hands out this error instead of the updater, so found and install_result
    // play no part in the row.
    std::optional<std::string> updater_error;  // getting the updater fails
    Result<std::optional<AvailableUpdate>> found;
    std::vector<Result<bool>> answers;
    Result<void> install_result;
    Expected manual;
    Expected automatic;
};

// The rows pin down a few rules. A dialog that cannot show changes the outcome only when it is the
// question; a failed notice still gives the up-to-date reply, and a failed error dialog leaves the
// install error as the result. Stderr text stays on one line: the newline and the escape character
// in the line-break row each become a space, hence the two spaces before [2Jfake, while the manual
// error keeps them as they are.
const std::vector<CheckCase>& check_cases()
{
    static const std::vector<CheckCase> cases{
        {"no updater", std::string{"이 빌드에는 업데이트 서버 주소가 설정되지 않았습니다"}, std::nullopt, {}, {},
         {{}, std::nullopt, "업데이터 초기화 실패: 이 빌드에는 업데이트 서버 주소가 설정되지 않았습니다", "", {}},
         {{}, std::nullopt, std::nullopt, "업데이터 초기화 실패: 이 빌드에는 업데이트 서버 주소가 설정되지 않았습니다\n", {}}},
        {"server unreachable", std::nullopt, fail("서버와 통신하지 못했습니다: refused"), {}, {},
         {{}, std::nullopt, "업데이트 확인 실패: 서버와 통신하지 못했습니다: refused", "", {}},
         {{}, std::nullopt, std::nullopt, "업데이트 확인 실패: 서버와 통신하지 못했습니다: refused\n", {}}},
        {"error text with line breaks", std::nullopt, fail("주소가 HTTPS가 아닙니다: http://x/\n\x1b[2Jfake"), {}, {},
         {{}, std::nullopt, "업데이트 확인 실패: 주소가 HTTPS가 아닙니다: http://x/\n\x1b[2Jfake", "", {}},
         {{}, std::nullopt, std::nullopt, "업데이트 확인 실패: 주소가 HTTPS가 아닙니다: http://x/  [2Jfake\n", {}}},
        {"no update", std::nullopt, std::optional<AvailableUpdate>{}, {true}, {},
         {{"현재 최신 버전을 사용 중입니다."}, "최신 버전입니다.", std::nullopt, "", {}},
         {{}, std::nullopt, std::nullopt, "", {}}},
        {"up-to-date notice fails to show", std::nullopt, std::optional<AvailableUpdate>{}, {fail("no display")}, {},
         {{"현재 최신 버전을 사용 중입니다."}, "최신 버전입니다.", std::nullopt, "", {}},
         {{}, std::nullopt, std::nullopt, "", {}}},
        {"declined", std::nullopt, k_offer, {false}, {},
         {{k_offer_question}, "0.6.0 버전 업데이트를 확인했습니다.", std::nullopt, "", {}},
         {{k_offer_question}, std::nullopt, std::nullopt, "", {}}},
        {"question fails to show", std::nullopt, k_offer, {fail("blocking pool is gone")}, {},
         {{k_offer_question}, std::nullopt, "업데이트 다이얼로그 표시 실패: blocking pool is gone", "", {}},
         {{k_offer_question}, std::nullopt, std::nullopt, "업데이트 다이얼로그 표시 실패: blocking pool is gone\n", {}}},
        {"install fails and says why in a dialog", std::nullopt, k_offer, {true, true},
         fail("업데이트 파일의 서명이 맞지 않습니다"),
         {{k_offer_question, "업데이트 설치 실패: 업데이트 파일의 서명이 맞지 않습니다"}, std::nullopt,
          "업데이트 설치 실패: 업데이트 파일의 서명이 맞지 않습니다", "", {"0.6.0"}},
         {{k_offer_question, "업데이트 설치 실패: 업데이트 파일의 서명이 맞지 않습니다"}, std::nullopt, std::nullopt,
          "업데이트 설치 실패: 업데이트 파일의 서명이 맞지 않습니다\n", {"0.6.0"}}},
        {"install fails and its dialog cannot show", std::nullopt, k_offer, {true, fail("no display")},
         fail("서버와 통신하지 못했습니다: reset"),
         {{k_offer_question, "업데이트 설치 실패: 서버와 통신하지 못했습니다: reset"}, std::nullopt,
          "업데이트 설치 실패: 서버와 통신하지 못했습니다: reset", "", {"0.6.0"}},
         {{k_offer_question, "업데이트 설치 실패: 서버와 통신하지 못했습니다: reset"}, std::nullopt, std::nullopt,
          "업데이트 설치 실패: 서버와 통신하지 못했습니다: reset\n", {"0.6.0"}}},
    };
    return cases;
}

// GoogleTest finds this by argument-dependent lookup, so a failing row is printed by its name and
// not as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// The ASSERTs here end only this helper, not the calling test, which goes on to its remaining
// checks. The size check comes first because the loop indexes the expected texts by the position
// of the shown dialog.
void expect_dialogs(const FakeApp& app, const Expected& want)
{
    ASSERT_EQ(app.dialogs.size(), want.dialog_texts.size());
    for (std::size_t i = 0; i < app.dialogs.size(); ++i) {
        const platform::DialogRequest& shown = app.dialogs[i];
        EXPECT_EQ(shown.title, k_title);
        EXPECT_EQ(shown.text, want.dialog_texts[i]);
        // Only the question asks; the notice and the error dialog have one OK button.
        if (shown.text == "현재 최신 버전을 사용 중입니다." || shown.text.starts_with("업데이트 설치 실패: ")) {
            EXPECT_FALSE(shown.buttons.has_value());
        } else {
            // Anything that is neither the notice nor an install error is held to be the question
            // and must offer both choices.
            ASSERT_TRUE(shown.buttons.has_value());
            EXPECT_EQ(shown.buttons->accept, "업데이트");
            EXPECT_EQ(shown.buttons->reject, "나중에");
        }
    }
}

class UpdateCheckModes : public ::testing::TestWithParam<CheckCase> {
protected:
    // The app keeps a pointer to the updater, so the caller must declare the updater first and
    // keep it alive as long as the app. Filling in the updater after building the app works for
    // the same reason.
    FakeApp make_app(ScriptedUpdater& updater, CheckMode mode) const
    {
        const CheckCase& c = GetParam();
        FakeApp app{c.updater_error ? Result<Updater*>{fail(*c.updater_error)} : Result<Updater*>{&updater}};
        updater.found = c.found;
        updater.install_result = c.install_result;
        for (const Result<bool>& answer : c.answers) {
            // The automatic check shows no up-to-date notice, so it takes no answer for it.
            if (mode == CheckMode::automatic && c.found && !c.found->has_value()) {
                break;
            }
            app.answers.push_back(answer);
        }
        return app;
    }
};

TEST_P(UpdateCheckModes, Manual)
{
    const Expected& want = GetParam().manual;
    ScriptedUpdater updater;
    FakeApp app = make_app(updater, CheckMode::manual);

    ::testing::internal::CaptureStderr();
    // Stderr is captured around this call alone, so the comparison sees just what the check wrote.
    // The manual rows expect nothing there, since the caller gets the error as the reply.
    Result<std::string> reply = manual_check_update(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), want.stderr_text);

    if (want.reply) {
        ASSERT_TRUE(reply.has_value()) << reply.error();
        EXPECT_EQ(*reply, *want.reply);
    } else {
        ASSERT_FALSE(reply.has_value()) << *reply;
        // Reads the expected error without testing it, so a row without a reply must set one.
        EXPECT_EQ(reply.error(), *want.error);
    }
    expect_dialogs(app, want);
    EXPECT_EQ(updater.installed, want.installed);
    // None of the rows gets as far as a successful install, so a restart here is a failure in
    // either mode.
    EXPECT_EQ(app.restarts, 0);
}

TEST_P(UpdateCheckModes, Automatic)
{
    const Expected& want = GetParam().automatic;
    ScriptedUpdater updater;
    FakeApp app = make_app(updater, CheckMode::automatic);

    ::testing::internal::CaptureStderr();
    // Returns nothing to compare; the captured stderr, the dialogs and the install list carry the
    // whole outcome.
    automatic_update_check(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), want.stderr_text);

    expect_dialogs(app, want);
    EXPECT_EQ(updater.installed, want.installed);
    EXPECT_EQ(app.restarts, 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, UpdateCheckModes, ::testing::ValuesIn(check_cases()), test::RowName{});

// A real restart does not return, so the fake one throws Restarted to get control back to the
// test. The exception proves that the restart was reached, and the install list shows that the
// update went in.
TEST(UpdateCheck, AcceptedUpdateIsInstalledThenRestarts)
{
    for (CheckMode mode : {CheckMode::manual, CheckMode::automatic}) {
        SCOPED_TRACE(mode == CheckMode::manual ? "manual" : "automatic");
        ScriptedUpdater updater;
        updater.found = std::optional<AvailableUpdate>{k_offer};
        FakeApp app{&updater};
        // A single answer is queued, for the question; a successful install goes straight to the
        // restart with no further dialog.
        app.answers.push_back(true);

        EXPECT_THROW((void)run_update_check(app, mode), FakeApp::Restarted);
        EXPECT_EQ(updater.installed, std::vector<std::string>{"0.6.0"});
        EXPECT_EQ(app.restarts, 1);
    }
}

// With the package manager's route the offer turns into one sentence of text. A manual check
// returns it as the reply, an automatic one puts it in the status bar, and neither shows a dialog,
// installs or restarts.
TEST(UpdateCheck, PackagedProgramAsksNothingAndSaysWhichVersionTheSystemInstalls)
{
    const std::string text = "0.6.0 버전이 나왔습니다. 시스템의 패키지 관리자로 설치하세요.";
    for (CheckMode mode : {CheckMode::manual, CheckMode::automatic}) {
        SCOPED_TRACE(mode == CheckMode::manual ? "manual" : "automatic");
        ScriptedUpdater updater;
        updater.updates_through = UpdateRoute::package_manager;
        updater.found = std::optional<AvailableUpdate>{k_offer};
        FakeApp app{&updater};

        ::testing::internal::CaptureStderr();
        if (mode == CheckMode::manual) {
            Result<std::string> reply = manual_check_update(app);
            ASSERT_TRUE(reply.has_value()) << reply.error();
            // The reply is the page's status text; the status bar is not told twice.
            EXPECT_EQ(*reply, text);
            EXPECT_TRUE(app.statuses.empty());
        } else {
            automatic_update_check(app);
            EXPECT_EQ(app.statuses, std::vector<std::string>{text});
        }
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(app.dialogs.empty());
        EXPECT_TRUE(updater.installed.empty());
        EXPECT_EQ(app.restarts, 0);
    }
}

// Two checks share one app: first an automatic one that fails, then a manual one that finds
// nothing.
TEST(UpdateCheck, PackagedProgramWithoutUpdateOrWithErrorBehavesAsAnyOther)
{
    // Only an offer takes the package manager's route; the rest is unchanged.
    ScriptedUpdater updater;
    updater.updates_through = UpdateRoute::package_manager;
    FakeApp app{&updater};
    updater.found = fail("서버와 통신하지 못했습니다: refused");
    ::testing::internal::CaptureStderr();
    automatic_update_check(app);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "업데이트 확인 실패: 서버와 통신하지 못했습니다: refused\n");

    updater.found = std::optional<AvailableUpdate>{};
    app.answers.push_back(true);
    Result<std::string> reply = manual_check_update(app);
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(*reply, "최신 버전입니다.");
    // Counts over both checks, so it also shows that the failed automatic one opened no dialog.
    ASSERT_EQ(app.dialogs.size(), 1U);
    EXPECT_EQ(app.dialogs[0].text, "현재 최신 버전을 사용 중입니다.");
    EXPECT_TRUE(app.statuses.empty());
}

}  // namespace
}  // namespace norvane
