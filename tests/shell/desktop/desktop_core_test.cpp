// The desktop host's core, which every toolkit shares: page calls and their
// answers, the window's size rules and the page addresses. No toolkit needed.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "shell/desktop/page_address.h"
#include "shell/desktop/page_calls.h"
#include "shell/desktop/window_rules.h"

namespace norvane::desktop {
namespace {

using nlohmann::json;

struct Answer {
    std::string text;
    bool is_error = false;
};

// A responder whose answers the test reads back.
struct Answers {
    std::vector<Answer> received;
    std::shared_ptr<Responder> responder()
    {
        return std::make_shared<PageCallResponder>(
            [this](std::string text, bool is_error) { received.push_back({std::move(text), is_error}); });
    }
};

// A command handler that knows "echo" (resolves with its arguments), "later"
// (keeps the responder), "throw" and "drop" (returns without answering).
struct FakeCommands {
    std::vector<std::string> seen;
    std::shared_ptr<Responder> kept;
    CommandHandler handler()
    {
        return [this](std::string_view command, const json& args, std::shared_ptr<Responder> responder) {
            seen.emplace_back(command);
            if (command == "echo") {
                responder->resolve(json_text(args));
            } else if (command == "later") {
                kept = std::move(responder);
            } else if (command == "throw") {
                throw std::runtime_error("boom");
            } else if (command != "drop") {
                return false;
            }
            return true;
        };
    }
};

TEST(CommandCall, AnswersEveryCallOnce)
{
    struct Case {
        const char* name;
        std::string message;
        std::string want_text;
        bool want_error;
    };
    const Case cases[] = {
        {"arguments passed on", R"({"command":"echo","args":{"id":"m-1"}})", R"({"id":"m-1"})", false},
        {"missing arguments are an empty object", R"({"command":"echo"})", "{}", false},
        {"unknown command", R"({"command":"Echo","args":{}})", R"("알 수 없는 명령입니다: Echo")", true},
        {"no command name", R"({"args":{}})", R"("호출에 명령 이름이 없습니다.")", true},
        {"command name not a string", R"({"command":7})", R"("호출에 명령 이름이 없습니다.")", true},
        {"not JSON", "{command", R"("호출 내용을 읽을 수 없습니다.")", true},
        {"not an object", R"(["echo"])", R"("호출 내용을 읽을 수 없습니다.")", true},
        {"empty message", "", R"("호출 내용을 읽을 수 없습니다.")", true},
        {"handler throws", R"({"command":"throw"})", R"("명령을 처리하지 못했습니다: boom")", true},
        {"handler drops the call", R"({"command":"drop"})", R"("명령이 응답 없이 끝났습니다.")", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCommands commands;
        Answers answers;
        handle_command_call(commands.handler(), c.message, answers.responder());
        ASSERT_EQ(answers.received.size(), 1u);
        EXPECT_EQ(answers.received[0].text, c.want_text);
        EXPECT_EQ(answers.received[0].is_error, c.want_error);
    }
}

TEST(CommandCall, PendingCallsAreAnsweredWhenTheCommandAnswers)
{
    FakeCommands commands;
    Answers answers;
    handle_command_call(commands.handler(), R"({"command":"later"})", answers.responder());
    EXPECT_TRUE(answers.received.empty());
    commands.kept->resolve(R"("done")");
    commands.kept->reject(R"("too late")");  // a second answer is dropped
    commands.kept.reset();                   // and so is the one for dropping it
    ASSERT_EQ(answers.received.size(), 1u);
    EXPECT_EQ(answers.received[0].text, R"("done")");
    EXPECT_FALSE(answers.received[0].is_error);
}

class FakeWindow final : public WindowControl {
public:
    PhysicalSize size{1200, 860};
    std::vector<PhysicalSize> requested;
    PhysicalSize inner_size() const override { return size; }
    void set_inner_size(PhysicalSize wanted) override { requested.push_back(wanted); }
};

TEST(WindowCall, ReadsAndSetsTheInnerSizeInPhysicalPixels)
{
    struct Case {
        const char* name;
        std::string message;
        std::string want_text;
        bool want_error;
        std::optional<PhysicalSize> want_request;
    };
    const Case cases[] = {
        {"inner size", R"({"operation":"innerSize"})", R"({"height":860,"width":1200})", false, std::nullopt},
        {"set", R"({"operation":"setInnerSize","width":800,"height":600})", "null", false, PhysicalSize{800, 600}},
        {"fractions rounded", R"({"operation":"setInnerSize","width":800.6,"height":1})", "null", false,
         PhysicalSize{801, 1}},
        {"largest side", R"({"operation":"setInnerSize","width":32767,"height":32767})", "null", false,
         PhysicalSize{32767, 32767}},
        {"too large", R"({"operation":"setInnerSize","width":32768,"height":600})",
         R"("창 크기가 올바르지 않습니다.")", true, std::nullopt},
        {"zero", R"({"operation":"setInnerSize","width":800,"height":0})", R"("창 크기가 올바르지 않습니다.")", true,
         std::nullopt},
        {"negative", R"({"operation":"setInnerSize","width":-800,"height":600})",
         R"("창 크기가 올바르지 않습니다.")", true, std::nullopt},
        {"text", R"({"operation":"setInnerSize","width":"800","height":600})", R"("창 크기가 올바르지 않습니다.")",
         true, std::nullopt},
        {"missing height", R"({"operation":"setInnerSize","width":800})", R"("창 크기가 올바르지 않습니다.")", true,
         std::nullopt},
        {"unknown operation", R"({"operation":"close"})", R"("알 수 없는 창 작업입니다: close")", true, std::nullopt},
        {"not JSON", "}", R"("알 수 없는 창 작업입니다: ")", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        Answers answers;
        handle_window_call(window, c.message, answers.responder());
        ASSERT_EQ(answers.received.size(), 1u);
        EXPECT_EQ(answers.received[0].text, c.want_text);
        EXPECT_EQ(answers.received[0].is_error, c.want_error);
        if (c.want_request) {
            ASSERT_EQ(window.requested.size(), 1u);
            EXPECT_EQ(window.requested[0], *c.want_request);
        } else {
            EXPECT_TRUE(window.requested.empty());
        }
    }
}

TEST(WindowRules, ConvertsBetweenPhysicalAndLogicalPixels)
{
    EXPECT_EQ(to_physical(k_default_width, 1.0), 1200);
    EXPECT_EQ(to_physical(k_default_width, 1.5), 1800);
    EXPECT_EQ(to_physical(k_default_height, 1.25), 1075);
    EXPECT_EQ(to_logical(1801, 2.0), 901);  // halves round away from zero
    EXPECT_EQ(to_logical(1, 2.0), 1);       // never below one pixel
    EXPECT_EQ(to_physical(0, 1.5), 1);
}

TEST(WindowRules, TellsEachSizeOnce)
{
    ResizeReports reports;
    EXPECT_TRUE(reports.changed({1200, 860}));
    EXPECT_FALSE(reports.changed({1200, 860}));
    EXPECT_TRUE(reports.changed({1200, 861}));
    EXPECT_TRUE(reports.changed({1200, 860}));
}

TEST(PageAddress, FindsOnlyTheBuiltInFilesOnTheOrigin)
{
    struct Case {
        std::string uri;
        const char* want_path;  // nullptr: nothing served
    };
    const std::string origin = "https://norvane.localhost";
    const Case cases[] = {
        {"https://norvane.localhost/index.html", "/index.html"},
        {"https://norvane.localhost/", "/index.html"},
        {"https://norvane.localhost/index.html?x=1#top", "/index.html"},
        {"https://norvane.localhost/assets/app.js", "/assets/app.js"},
        {"https://norvane.localhost/assets/app.css", "/assets/app.css"},
        {"https://norvane.localhost/assets/none.js", nullptr},
        {"https://norvane.localhost/index.htm", nullptr},
        {"https://norvane.localhost/../index.html", nullptr},
        {"https://norvane.localhost", nullptr},
        {"https://norvane.localhost.example/index.html", nullptr},
        {"https://norvane.localhost:8080/index.html", nullptr},
        {"http://norvane.localhost/index.html", nullptr},
        {"https://other.localhost/index.html", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        const PageFile* file = find_page_file_at(c.uri, origin);
        if (c.want_path == nullptr) {
            EXPECT_EQ(file, nullptr);
        } else {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->path, c.want_path);
        }
    }
}

TEST(PageAddress, TheWindowShowsOnlyItsOrigin)
{
    EXPECT_TRUE(is_page_address("norvane://app/index.html", "norvane://app"));
    EXPECT_TRUE(is_page_address("norvane://app/", "norvane://app"));
    EXPECT_FALSE(is_page_address("norvane://app", "norvane://app"));
    EXPECT_FALSE(is_page_address("norvane://apple/index.html", "norvane://app"));
    EXPECT_FALSE(is_page_address("https://example.com/", "norvane://app"));
    EXPECT_FALSE(is_page_address("", "norvane://app"));
}

}  // namespace
}  // namespace norvane::desktop
