// The desktop host's core, which every toolkit shares: page calls and their
// answers, the window's size rules and the page addresses. No toolkit needed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "shell/desktop/bridge_script.h"
#include "shell/desktop/message_channel.h"
#include "shell/desktop/page_address.h"
#include "shell/desktop/page_calls.h"
#include "shell/desktop/store_watch.h"
#include "shell/desktop/window_rules.h"
#include "store/memo_state.h"
#include "temp_folder.h"

namespace norvane::desktop {
namespace {

using nlohmann::json;

// `text` is JSON, also for errors: an error message arrives as a quoted JSON string, which is why
// the expected texts in the tables carry their own quotes.
struct Answer {
    std::string text;
    bool is_error = false;
};

// A responder whose answers the test reads back.
struct Answers {
    // In the order of arrival. Its size is what shows a call that was answered twice or not at
    // all.
    std::vector<Answer> received;
    std::shared_ptr<Responder> responder()
    {
        // The callback holds a plain pointer to this object, so an Answers must stay where it is
        // and outlive each responder it has handed out.
        return std::make_shared<PageCallResponder>(
            [this](std::string text, bool is_error) { received.push_back({std::move(text), is_error}); });
    }
};

// A command handler that knows "echo" (resolves with its arguments), "later"
// (keeps the responder), "throw" and "drop" (returns without answering).
struct FakeCommands {
    std::vector<std::string> seen;
    // While this holds the responder, a "later" call stays open. The test answers through it, or
    // gives it up with reset().
    std::shared_ptr<Responder> kept;
    CommandHandler handler()
    {
        // The result says whether the command is known, not whether it went well. "drop" returns
        // true although it answers nothing, so its call must not be reported as an unknown
        // command.
        return [this](std::string_view command, const json& args, PageHeld, std::shared_ptr<Responder> responder) {
            seen.emplace_back(command);
            if (command == "echo") {
                responder->resolve(json_text(args));
            } else if (command == "later") {
                // Taking over the pointer keeps the responder alive after the handler returns. In
                // the "drop" case nobody keeps it, and its release is what produces the answer
                // about a command that ended silently.
                kept = std::move(responder);
            } else if (command == "throw") {
                throw std::runtime_error("boom");
            } else if (command != "drop") {
                // False leaves the answer to the caller, which is expected to reject the call with
                // the unknown command's name.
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
    // Names are matched by exact case, so "Echo" is unknown. Text that is not a JSON object, the
    // empty message included, gets one common error, while an object without a usable command name
    // gets another.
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
        // Fresh objects for each case, so that an answer from one case cannot be counted in the
        // next.
        FakeCommands commands;
        Answers answers;
        handle_command_call(commands.handler(), c.message, answers.responder());
        // Exactly one answer: with none, the page would wait forever. The check is an ASSERT
        // because the next lines read the first element.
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
    // The handler has returned, but the responder is still held, so the call counts as open and
    // not as dropped.
    EXPECT_TRUE(answers.received.empty());
    // The first answer settles the call. The rejection after it and the release of the last
    // reference must both pass without a trace, or the page would get several answers to one call.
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
    // As large as the largest side a call may ask for, so the work area limits nothing unless a
    // test makes it smaller.
    PhysicalSize area{32767, 32767};
    std::vector<PhysicalSize> requested;
    PhysicalSize inner_size() const override { return size; }
    // Only records the request and leaves `size` alone, so a test sees the exact size that reached
    // the window.
    void set_inner_size(PhysicalSize wanted) override { requested.push_back(wanted); }
    PhysicalSize work_area() const override { return area; }
    void quit() override { ++quits; }
    int quits = 0;
};

// Settings that take any change of closeToTray and refuse the rest.
class FakeSettings final : public SettingsControl {
public:
    nlohmann::json values{{"shortcut", "Ctrl+Alt+M"}, {"closeToTray", true}};
    nlohmann::json current_settings() const override { return values; }
    Result<nlohmann::json> change_settings(const nlohmann::json& changes) override
    {
        // Also the way a "set" call without any changes ends, as the message channel's table
        // expects.
        if (!changes.is_object() || !changes.contains("closeToTray")) return fail("바꿀 수 없습니다.");
        values["closeToTray"] = changes["closeToTray"];
        // Answers with all settings as they now stand, not just the changed one, so the page can
        // replace its own values with the reply.
        return values;
    }
};

TEST(WindowCall, ReadsAndSetsTheInnerSizeInPhysicalPixels)
{
    struct Case {
        const char* name;
        std::string message;
        std::string want_text;
        bool want_error;
        // Empty means that the window must not be asked for any size.
        std::optional<PhysicalSize> want_request;
    };
    // Each side has to be a number from 1 to 32767. Fractions are rounded, 800.6 to 801, while a
    // number sent as text is refused. Keys come out in alphabetical order, which is why height
    // stands before width in the expected text.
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
        {"quit", R"({"operation":"quit"})", "null", false, std::nullopt},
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
            // A refused size must not reach the window at all, not even in a corrected form.
            EXPECT_TRUE(window.requested.empty());
        }
    }
}

TEST(WindowCall, AKeptSizeNeverExceedsTheScreensWorkArea)
{
    struct Case {
        const char* name;
        PhysicalSize wanted;
        PhysicalSize want;
    };
    // Each side is limited by itself and the proportions are not kept: in an area of 1600 by 870,
    // a wish for 1700 by 600 becomes 1600 by 600.
    const Case cases[] = {
        {"fits", {800, 600}, {800, 600}},
        {"far too large", {20000, 20000}, {1600, 870}},
        {"too wide only", {1700, 600}, {1600, 600}},
        {"too tall only", {800, 900}, {800, 870}},
        {"exactly the area", {1600, 870}, {1600, 870}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        // Smaller than the 32767 a call may ask for, so these sizes pass the range check and only
        // the work area can cut them down.
        window.area = {1600, 870};
        Answers answers;
        handle_window_call(window,
                           R"({"operation":"setInnerSize","width":)" + std::to_string(c.wanted.width) +
                               R"(,"height":)" + std::to_string(c.wanted.height) + "}",
                           answers.responder());
        ASSERT_EQ(answers.received.size(), 1u);
        // A size that had to be cut is still a success. The page is not told of the cut in this
        // answer.
        EXPECT_EQ(answers.received[0].text, "null");
        ASSERT_EQ(window.requested.size(), 1u);
        EXPECT_EQ(window.requested[0], c.want);
    }
}

TEST(WindowRules, ConvertsBetweenPhysicalAndLogicalPixels)
{
    // Physical pixels are logical pixels times the scale: 1200 times 1.5 is 1800, and 860 times
    // 1.25 is 1075. The other way, 1801 divided by 2 is 900.5 and becomes 901. A result of 0 is
    // raised to 1, so that no conversion asks for an empty window.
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
    // The first size counts as a change, as there is nothing yet to compare it with.
    EXPECT_TRUE(reports.changed({1200, 860}));
    EXPECT_FALSE(reports.changed({1200, 860}));
    EXPECT_TRUE(reports.changed({1200, 861}));
    // Only the last size told is remembered, so going back to an earlier size is told again.
    EXPECT_TRUE(reports.changed({1200, 860}));
}

TEST(PageAddress, FindsOnlyTheBuiltInFilesOnTheOrigin)
{
    struct Case {
        std::string uri;
        const char* want_path;  // nullptr: nothing served
    };
    const std::string origin = "https://norvane.localhost";
    // A query and a fragment are ignored, and "/" stands for the index page. The origin has to
    // match as a whole: another scheme, a port or a longer host name that merely begins the same
    // way finds nothing, and neither does the bare origin without a slash.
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
            // Stops here if nothing was found, since the next line reads through the pointer.
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->path, c.want_path);
        }
    }
}

// A file that cannot be opened gives an empty string, so callers first check that the text is not
// empty. Otherwise a wrong path could pass as an empty file.
std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PageResponse, ServesTheFilesAsTheyAreInUiWithTheirTypes)
{
    struct Case {
        const char* path;
        const char* file;
        const char* type;
    };
    const Case cases[] = {
        {"/index.html", "index.html", "text/html; charset=utf-8"},
        {"/", "index.html", "text/html; charset=utf-8"},
        {"/assets/app.js", "assets/app.js", "text/javascript; charset=utf-8"},
        {"/assets/app.css", "assets/app.css", "text/css; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The origin is passed separately from the address, and the answer is the same kind of
        // object for a hit and a miss, with the status telling them apart.
        PageResponse response = page_response(std::string{"https://norvane.localhost"} + c.path,
                                               "https://norvane.localhost");
        EXPECT_EQ(response.status, 200);
        EXPECT_EQ(response.content_type, c.type);
        std::string want = file_text(std::string{NORVANE_PAGE_ROOT} + "/" + c.file);
        ASSERT_FALSE(want.empty());
        // Compared as a plain condition, so a failure does not print two whole files.
        EXPECT_TRUE(response.body == want);
    }
    // A miss is a complete response with a type and a body, not an empty one.
    PageResponse missing = page_response("https://norvane.localhost/assets/none.js", "https://norvane.localhost");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.content_type, "text/plain; charset=utf-8");
    EXPECT_EQ(missing.body, "Not Found");
}

TEST(PageResponse, EveryAnswerCarriesThePagesPolicy)
{
    const std::vector<PageHeader> want = {
        {"Content-Type", "text/html; charset=utf-8"},
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
         "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'"},
    };
    // Compared by position as well as by name and value, so the order of the headers is fixed too.
    // The number is checked first because the loop indexes both lists.
    std::vector<PageHeader> got = page_headers("text/html; charset=utf-8");
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].name, want[i].name);
        EXPECT_EQ(got[i].value, want[i].value);
    }
}

// The bridge script is the host object from ui/host/ called with the web
// view's transport, and it defines the hooks through which the host reaches
// the page (what the hooks do is tested in node: tests/ui/host_bridge.test.js).
TEST(BridgeScript, IsTheHostObjectOverEachTransportWithTheHooksTheHostCalls)
{
    // The expected script is put together from the files on disk, so editing the host object or a
    // transport without rebuilding the tested program makes this test fail.
    const std::string host = file_text(std::string{NORVANE_PAGE_ROOT} + "/host/host_object.js");
    ASSERT_FALSE(host.empty());
    struct Case {
        BridgeTransport transport;
        const char* file;
    };
    const Case cases[] = {
        {BridgeTransport::webkit_messages, "webkit_transport.js"},
        {BridgeTransport::message_channel, "message_transport.js"},
    };
    // "window.<hook> && window.<hook>(...);": the name the host calls.
    auto hook_of = [](const std::string& call) {
        // Takes what lies between "window." and the first space. For "window.abc &&
        // window.abc(1);" the space is at 10 and the prefix is 7 long, so 3 characters are left:
        // "abc".
        return call.substr(std::string{"window."}.size(), call.find(' ') - std::string{"window."}.size());
    };
    // The order matters: index 0 is the hook for a new size and index 3 the one for a changed
    // store, and both are used by number below.
    const std::string hooks[] = {hook_of(resized_hook_call({1500, 1075})), hook_of(summoned_hook_call()),
                                 hook_of(status_hook_call("")), hook_of(store_changed_hook_call("memos")),
                                 hook_of(open_settings_hook_call())};
    // The name is tested before it is called, so a call that comes before the page has defined its
    // hook does nothing instead of raising a script error.
    EXPECT_EQ(store_changed_hook_call("memos"), "window." + hooks[3] + " && window." + hooks[3] + "(\"memos\");");
    EXPECT_EQ(resized_hook_call({1500, 1075}), "window." + hooks[0] + " && window." + hooks[0] + "(1500, 1075);");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string transport = file_text(std::string{NORVANE_PAGE_ROOT} + "/host/" + c.file);
        ASSERT_FALSE(transport.empty());
        Result<std::string> script = bridge_script(c.transport);
        ASSERT_TRUE(script.has_value()) << script.error();
        // The host object's text is a function that is called with the transport's text as its
        // argument. Both go in unchanged, so the files must hold a single expression each, with no
        // semicolon at the end.
        EXPECT_EQ(*script, "(" + host + ")(" + transport + ");\n");
        for (const std::string& hook : hooks) {
            // Ties the two sides together: a hook renamed only in the host or only in the script
            // would otherwise go unnoticed, because the guarded call quietly does nothing.
            EXPECT_NE(script->find("Object.defineProperty(window, '" + hook + "'"), std::string::npos) << hook;
        }
    }
}

TEST(PageAddress, TheWindowShowsOnlyItsOrigin)
{
    EXPECT_TRUE(is_page_address("norvane://app/index.html", "norvane://app"));
    EXPECT_TRUE(is_page_address("norvane://app/", "norvane://app"));
    EXPECT_FALSE(is_page_address("norvane://app", "norvane://app"));
    // Begins with the same letters as the origin but is another host. The origin must be followed
    // by a slash to count, which is also why the bare origin is refused above.
    EXPECT_FALSE(is_page_address("norvane://apple/index.html", "norvane://app"));
    EXPECT_FALSE(is_page_address("https://example.com/", "norvane://app"));
    EXPECT_FALSE(is_page_address("", "norvane://app"));
}

TEST(MessageChannel, AnswersEachCallUnderItsId)
{
    struct Case {
        const char* name;
        std::string message;
        // Empty where no reply may be posted.
        std::vector<std::string> want_replies;
    };
    // Without a usable id the page could not match a reply to its call, so nothing is posted. Ids
    // have to be whole and not negative. 9007199254740992 is 2 to the power of 53, where script
    // numbers stop telling neighbouring integers apart, so it is refused.
    const Case cases[] = {
        {"command", R"({"id":7,"channel":"norvaneCommand","message":{"command":"echo","args":{"a":1}}})",
         {R"({"id":7,"ok":true,"value":{"a":1}})"}},
        {"command error", R"({"id":8,"channel":"norvaneCommand","message":{"command":"nope"}})",
         {R"({"id":8,"ok":false,"value":"알 수 없는 명령입니다: nope"})"}},
        {"window", R"({"id":9,"channel":"norvaneWindow","message":{"operation":"innerSize"}})",
         {R"({"id":9,"ok":true,"value":{"height":860,"width":1200}})"}},
        {"unknown channel", R"({"id":10,"channel":"other","message":{}})",
         {R"({"id":10,"ok":false,"value":"알 수 없는 통로입니다: other"})"}},
        {"no message", R"({"id":11,"channel":"norvaneCommand"})",
         {R"({"id":11,"ok":false,"value":"호출 내용을 읽을 수 없습니다."})"}},
        {"settings", R"({"id":12,"channel":"norvaneSettings","message":{"operation":"get"}})",
         {R"({"id":12,"ok":true,"value":{"closeToTray":true,"shortcut":"Ctrl+Alt+M"}})"}},
        {"settings changed", R"({"id":13,"channel":"norvaneSettings","message":{"operation":"set","changes":{"closeToTray":false}}})",
         {R"({"id":13,"ok":true,"value":{"closeToTray":false,"shortcut":"Ctrl+Alt+M"}})"}},
        {"settings refused", R"({"id":14,"channel":"norvaneSettings","message":{"operation":"set","changes":{"shortcut":"F5"}}})",
         {R"({"id":14,"ok":false,"value":"바꿀 수 없습니다."})"}},
        {"settings without changes", R"({"id":15,"channel":"norvaneSettings","message":{"operation":"set"}})",
         {R"({"id":15,"ok":false,"value":"바꿀 수 없습니다."})"}},
        {"unknown settings operation", R"({"id":16,"channel":"norvaneSettings","message":{"operation":"reset"}})",
         {R"({"id":16,"ok":false,"value":"알 수 없는 설정 작업입니다: reset"})"}},
        {"no id: nobody to answer", R"({"channel":"norvaneCommand","message":{"command":"echo"}})", {}},
        {"negative id", R"({"id":-1,"channel":"norvaneCommand","message":{"command":"echo"}})", {}},
        {"fractional id", R"({"id":1.5,"channel":"norvaneCommand","message":{"command":"echo"}})", {}},
        {"id beyond what a script number holds", R"({"id":9007199254740992,"channel":"norvaneCommand"})", {}},
        {"not JSON", "{\"id\":1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeCommands commands;
        FakeWindow window;
        FakeSettings settings;
        std::vector<std::string> replies;
        // One entry point serves all three channels. The channel's name decides whether the
        // command handler, the window or the settings get the inner message, and the replies take
        // the same form in each case.
        handle_channel_message(c.message, commands.handler(), window, settings,
                               [&replies](std::string reply) { replies.push_back(std::move(reply)); });
        EXPECT_EQ(replies, c.want_replies);
    }
}

TEST(MessageChannel, PendingCallsAreAnsweredInTheOrderTheirAnswersCome)
{
    // Two command fakes are needed, because each can keep only one open responder.
    FakeCommands first;
    FakeCommands second;
    FakeWindow window;
    FakeSettings settings;
    std::vector<std::string> replies;
    auto post = [&replies](std::string reply) { replies.push_back(std::move(reply)); };
    handle_channel_message(R"({"id":1,"channel":"norvaneCommand","message":{"command":"later"}})", first.handler(),
                           window, settings, post);
    handle_channel_message(R"({"id":2,"channel":"norvaneCommand","message":{"command":"later"}})", second.handler(),
                           window, settings, post);
    EXPECT_TRUE(replies.empty());
    // Answered in reverse. Each responder has to remember its own id, so the reply for call 2 goes
    // out first and still carries the 2.
    second.kept->resolve(R"("second")");
    first.kept->reject(R"("first")");
    EXPECT_EQ(replies, (std::vector<std::string>{R"({"id":2,"ok":true,"value":"second"})",
                                                 R"({"id":1,"ok":false,"value":"first"})"}));
}

TEST(MessageChannel, AValueThatIsNotJsonRejectsTheCall)
{
    // The value is placed inside a larger JSON text, so a broken one would spoil the whole reply.
    // The call is then rejected even though it was marked as a success, and the page still gets an
    // answer under its id.
    EXPECT_EQ(channel_reply(3, "{broken", false), R"({"id":3,"ok":false,"value":"응답을 읽을 수 없습니다."})");
    EXPECT_EQ(channel_reply(3, "", true), R"({"id":3,"ok":false,"value":"응답을 읽을 수 없습니다."})");
    // Messages without an id are news from the host, not replies; the page tells them apart by
    // their key.
    EXPECT_EQ(channel_resized({1800, 1290}), R"({"resized":{"height":1290,"width":1800}})");
    EXPECT_EQ(channel_summoned(), R"({"summoned":true})");
    EXPECT_EQ(channel_store_changed("copies"), R"({"storeChanged":"copies"})");
}

// What the store folder's watch tells the page, as the store file goes from
// unread to our own write, another program's write, a read again and a broken file.
TEST(StoreWatch, TellsThePageOfOtherProgramsChangesAndNotOfOurOwn)
{
    test::TempFolder home;
    platform::FixedFolders folders{home.path() / "Documents", home.path() / "AppData"};
    StoreLocation location{folders};
    MemoState state;
    const std::filesystem::path store = home.path() / "Documents" / "Norvane" / "memos.json";
    // Writes past the state, as another program would. It creates no folders, so it can only be
    // used after our own write has made the store folder.
    auto rewrite = [&store](const char* text) { std::ofstream(store, std::ios::binary | std::ios::trunc) << text; };

    struct Case {
        const char* name;
        std::vector<std::string> names;
        // What the page is told: "memos" for the store, "copies" for the conflict copies, or
        // nothing.
        std::optional<std::string_view> want;
    };
    auto check = [&](const char* step, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string{step} + ": " + c.name);
            // The cases of a step run one after the other on the same state. Asking must therefore
            // not mark a change as seen: "memos" has to come again until the store is read anew.
            EXPECT_EQ(store_change_for_page(location, state, c.names), c.want);
        }
    };
    // Names our own saving touches in the store folder. Telling the page of them would make every
    // save look like news from outside.
    const std::vector<std::string> ours{".memos.json.abcdefghijkl.tmp", ".memos.json.lock", "backups"};

    // Before the board read the store, its first read is still to come.
    check("nothing read yet", {{"the store file", {"memos.json"}, std::nullopt}});

    // The change itself alters nothing; it is here so that the store is written by our side. An
    // empty list of names in the step below means that it is not known what changed, so the answer
    // must cover the copies, which cannot be ruled out.
    ASSERT_TRUE(change_memos(location, state, [](MemoList&) { return Result<void>{}; }));
    check("after our own write", {
                                     {"the store file", {"memos.json"}, std::nullopt},
                                     {"in other letter case", {"MEMOS.JSON"}, std::nullopt},
                                     {"our temporary file, lock and backups", ours, std::nullopt},
                                     {"a copy", {"memos-LAPTOP.json", "notes.txt"}, "copies"},
                                     {"the count lost", {}, "copies"},
                                 });

    // Still an empty list, only spelled with a space. The page is told all the same, so it is the
    // file that counts and not whether the memos differ. When a copy is named along with the
    // store, "memos" wins.
    rewrite("[ ]");
    check("after another program's write", {
                                               {"the store file", {"memos.json"}, "memos"},
                                               {"with a copy", {"memos (1).json", "memos.json"}, "memos"},
                                               {"the count lost", {}, "memos"},
                                               {"only a copy", {"memos (1).json"}, "copies"},
                                           });

    // Reading the file makes its present text the known one, so the same event no longer says
    // anything new.
    ASSERT_TRUE(reload_memos(location, state));
    check("read again", {{"the store file", {"memos.json"}, std::nullopt}});

    // A file that cannot be read as memos, or that is gone, also differs from what was last read.
    // Staying silent would leave the page showing a list that the disk no longer holds.
    rewrite("[{");
    check("a file that does not read", {{"the store file", {"memos.json"}, "memos"}});
    std::filesystem::remove(store);
    check("the file removed", {{"the store file", {"memos.json"}, "memos"}});
}

}  // namespace
}  // namespace norvane::desktop
