// The Win32 host against the stand-in WebView2 runtime, under wine: the order
// of calls from the environment to the first navigation, the page files, the
// page calls over the message channel, navigation and new windows.

#include "shell/desktop/message_channel.h"
#include "shell/desktop/win32/win32_toolkit.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <cstddef>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <utility>
#include <string_view>

#include "commands/app_handle.h"
#include "commands/dispatcher.h"
#include "platform/folders.h"
#include "platform/task_pool.h"
#include "platform/windows/task_dialogs.h"
#include "platform/windows/win32_clipboard.h"
#include "platform/windows/win32_text.h"
#include "settings/shortcut.h"
#include "display_probe.h"
#include "standin_runtime.h"
#include "store/memo_state.h"

namespace norvane::desktop {
namespace {

using nlohmann::json;
using platform::win32::to_utf8;
using platform::win32::to_utf16;

std::filesystem::path program_folder()
{
    wchar_t path[MAX_PATH];
    DWORD size = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    // The returned length bounds the string, so the terminator in the buffer is not relied on.
    return std::filesystem::path(std::wstring(path, size)).parent_path();
}

// Reads the bytes as they are on disk: binary mode keeps line ends untranslated, so the text can
// be compared with a response body byte for byte. A file that cannot be opened gives an empty
// string and no error, so the caller has to check for that.
std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stand-in runtime's test hooks, from the DLL the host loads.
struct Standin {
    // Null until open() has started the toolkit, because starting is what loads the DLL. The
    // handle comes from GetModuleHandleW, which adds no reference, so it does not keep the DLL
    // loaded by itself.
    HMODULE module = nullptr;
    template <class F>
    F hook(const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
    // Returns a copy, so a log taken by a test stays as it was while the host goes on making
    // calls.
    std::string log() { return hook<const char* (*)()>("standin_log")(); }
    HRESULT post_from_page(const std::string& message)
    {
        return hook<HRESULT (*)(const wchar_t*)>("standin_post_from_page")(to_utf16(message).c_str());
    }
    // Asks for the messages afresh each time and parses them in index order, which the tests read
    // as the order of posting. A message that is not JSON makes json::parse throw, which ends the
    // test at that point.
    std::vector<json> posted()
    {
        std::vector<json> messages;
        int count = hook<int (*)()>("standin_posted_count")();
        for (int i = 0; i < count; ++i) {
            messages.push_back(json::parse(to_utf8(hook<const wchar_t* (*)(int)>("standin_posted")(i))));
        }
        return messages;
    }
    StandinResponse request(const std::string& uri)
    {
        return hook<StandinResponse (*)(const wchar_t*)>("standin_request")(to_utf16(uri).c_str());
    }
    // True means the host cancelled the navigation: the page's own address gives false and foreign
    // ones give true.
    bool navigate(const std::string& uri)
    {
        return hook<BOOL (*)(const wchar_t*)>("standin_navigate")(to_utf16(uri).c_str()) != FALSE;
    }
    // True means the host dealt with the request itself and no new window came of it.
    bool open_window() { return hook<BOOL (*)()>("standin_open_window")() != FALSE; }
    int posts_off_thread() { return hook<int (*)()>("standin_posts_off_thread")(); }
    void reset() { hook<void (*)()>("standin_reset")(); }
    HRESULT process_failed(webview2::ProcessFailedKind kind)
    {
        return hook<HRESULT (*)(int)>("standin_process_failed")(static_cast<int>(kind));
    }
    void set_faults(const char* faults) { hook<void (*)(const char*)>("standin_set_faults")(faults); }
};

// How often `line` stands in `log`.
int count_lines(const std::string& log, std::string_view prefix)
{
    int found = 0;
    std::size_t start = 0;
    // For "a\nb\n" the starts are 0, 2 and 4; 4 is the size, so the end of the log does not count
    // as one more empty line.
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        // A last line without a line break is still compared; start then moves past the size and
        // the loop ends.
        if (end == std::string::npos) end = log.size();
        // Only the beginning has to match, so "CreateWebViewEnvironmentWithOptionsInternal" counts
        // lines ending in "no-options" as well as those ending in "options --disable-gpu". A
        // caller that wants one of the two passes the longer text.
        if (std::string_view(log).substr(start, end - start).starts_with(prefix)) ++found;
        start = end + 1;
    }
    return found;
}

// Refuses each write, so the commands and the host under test leave the real clipboard of the
// machine alone. The paste test makes a real clipboard for itself.
class NoClipboard final : public platform::Clipboard {
public:
    Result<void> write_text(std::string_view) override { return fail("no clipboard in this test"); }
};

// The commands' view of the host: folders under the test's own folder.
class HostApp final : public AppHandle {
public:
    explicit HostApp(const std::filesystem::path& root) : m_folders(root / "Documents", root / "roaming") {}
    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }
    void spawn(std::function<void()> task) override { m_workers.post(std::move(task)); }
    Result<bool> show_dialog(const platform::DialogRequest&) override { return fail("no dialogs in this test"); }
    Result<Updater*> updater() override { return fail("no updater in this test"); }
    // The function may not return, so a restart that a test runs into ends the whole test process.
    [[noreturn]] void restart() override { std::abort(); }

private:
    platform::FixedFolders m_folders;
    NoClipboard m_clipboard;
    // Declared last and so destroyed first: the folders and the clipboard still exist while the
    // pool is being taken down.
    platform::TaskPool m_workers{1};
};

// The host side the window asks: whether closing hides, and the settings.
class FakeHost final : public HostControl, public SettingsControl {
public:
    // Read at each close, so a test can change it while the window is open and see the next
    // WM_CLOSE act differently.
    bool hides = true;
    int closed_to_tray = 0;
    // One object plays both interfaces, so the settings the window asks for come from the same
    // fake that decides about closing.
    SettingsControl& settings_control() override { return *this; }
    bool close_hides_window() const override { return hides; }
    void window_closed_to_tray() override { ++closed_to_tray; }
    json current_settings() const override { return json{{"shortcut", "Ctrl+Alt+M"}}; }
    // Changing settings is refused here, whatever is asked; the text says that they cannot be
    // changed.
    Result<json> change_settings(const json&) override { return fail("바꿀 수 없습니다."); }
};

// The host on the stand-in, with the page opened in SetUp (Win32Host) or by
// the test itself, with faults for the stand-in to play (Win32HostStart).
class Win32HostBase : public ::testing::Test {
protected:
    // Opens the window with the stand-in playing `faults`; `adjust` changes
    // the options first. Fails the test when the window cannot be opened.
    void open(const char* faults, const std::function<void(Win32Options&)>& adjust = {})
    {
        // The process id keeps test programs running side by side out of each other's folders, and
        // the tick count separates openings made at different times in one process.
        m_root = std::filesystem::temp_directory_path() /
                 ("norvane-win32-host-" + std::to_string(::GetCurrentProcessId()) + "-" +
                  std::to_string(::GetTickCount64()));
        std::filesystem::create_directories(m_root);
        m_app = std::make_unique<HostApp>(m_root);

        Win32Options options;
        options.find_runtime = [this] {
            ++m_runtime_lookups;
            return Result<platform::WebViewRuntime>{
                platform::WebViewRuntime{L"120.0.2210.91", program_folder() / L"norvane_standin_runtime.dll"}};
        };
        options.remember_gpu_off = [this] { ++m_gpu_remembered; };
        // Keeps the wait before another try far below the five seconds that pump_until allows by
        // default.
        options.retry_pause = std::chrono::milliseconds(50);
        options.runtime_missing = [this](const std::string& reason) { m_missing.push_back(reason); };
        options.user_data_folder = m_root / L"webview";
        options.make_clipboard = [] { return std::make_unique<NoClipboard>(); };
        options.restart = [] { std::abort(); };
        options.late_failure = [this](const std::string& reason) { m_late.push_back(reason); };
        // The Run value gets a name of this process's own, so writing and removing it does not
        // touch an entry that an installed program has under its usual name.
        options.run_value_name = m_run_value;
        // Comes after the defaults and before the toolkit takes the options, so a test can
        // override what is set above and can also use it, for example user_data_folder.
        if (adjust) adjust(options);
        m_toolkit = std::make_unique<Win32Toolkit>(std::move(options));

        Result<void> started = m_toolkit->start();
        // A fatal assertion leaves only open(), not the test that called it. m_opened then still
        // holds "not opened" from its initial value, so the caller's own check on it stops the
        // test.
        ASSERT_TRUE(started.has_value()) << started.error();
        // The lookup has to follow start(), since before it the DLL need not be loaded and there
        // would be no hooks to call.
        m_standin.module = ::GetModuleHandleW(L"norvane_standin_runtime.dll");
        ASSERT_NE(m_standin.module, nullptr);
        // Clears what an earlier opening in the same process left behind. Tests compare the whole
        // log or count lines in it, so it has to begin with the calls of this window. The faults
        // are set after this and before the window is opened, which is when they are to strike.
        m_standin.reset();
        m_standin.set_faults(faults);
        // Drops the lookups made while starting, so the counter shows just those made from opening
        // the window on.
        m_runtime_lookups = 0;

        // Plays the commands of the program. "hold" stores the responder unanswered, which lets a
        // test answer later, in another order or from another thread; other commands go through
        // the real dispatcher with the fixture's app and state.
        auto handler = [this](std::string_view command, const json& args, PageHeld,
                              std::shared_ptr<Responder> responder) {
            if (command == "hold") {
                m_held.push_back(std::move(responder));
                return true;
            }
            return dispatch(*m_app, m_state, command, args, std::move(responder));
        };
        m_opened = m_toolkit->open_main_window(handler, m_host, WindowStart::shown);
    }

    // SetUp of Win32Host asks this to decide whether to send the page's first command; a fixture
    // that tests the time before that command returns false.
    virtual bool page_ready_at_start() const { return true; }

    void TearDown() override
    {
        // The module is still null when the test was skipped for want of a display or the toolkit
        // did not start, and then there are no hooks to call.
        if (m_standin.module != nullptr) m_standin.set_faults("");
        m_held.clear();
        // Some tests call TearDown themselves between two openings and the framework calls it
        // again at the end, so the toolkit may already be gone. The window may also have been
        // closed by the test, in which case window() is null.
        if (m_toolkit && m_toolkit->window() != nullptr) {
            ::DestroyWindow(m_toolkit->window());
        }
        // Hands out what is still queued while the toolkit and the app exist, so that it does not
        // reach the window loop of the next opening.
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::DispatchMessageW(&message);
        }
        // The toolkit goes before the app because the handler given to it uses *m_app.
        m_toolkit.reset();
        m_app.reset();
        // With an error code remove_all does not throw, so a file still held open in the folder
        // does not turn a passed test into a failed one.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // Runs the thread's message loop until `done` or `limit` has passed.
    template <class Predicate>
    bool pump_until(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        // A steady clock, so a change of the system time neither shortens nor lengthens the wait.
        auto end = std::chrono::steady_clock::now() + limit;
        // The condition is checked before any message is handed out, so one that already holds
        // returns at once. A condition that is never true turns the call into a plain wait with
        // the loop running: with a limit of 200 ms it pumps for about that long and returns false,
        // and such callers ignore the result.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            MSG message;
            // Empties the queue before the condition is looked at again. The host's work arrives
            // as messages on this thread, so without this nothing the tests wait for would happen.
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                ::TranslateMessage(&message);
                ::DispatchMessageW(&message);
            }
            // Gives other threads time to work and keeps the wait from taking a whole processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Posts `message` as the page would and waits for the host's answer to `id`.
    json call(const std::string& message, int id)
    {
        // Not fatal, because a function that returns a value cannot use the fatal form; the wait
        // below then reports the missing answer too.
        EXPECT_EQ(m_standin.post_from_page(message), S_OK);
        json answer;
        bool answered = pump_until([&] {
            // Searches all messages so far and not just new ones, so an id must not be used twice
            // in a test: the earlier answer would be taken for the later one. 900 belongs to the
            // fixture's first command.
            for (const json& posted : m_standin.posted()) {
                if (posted.contains("id") && posted["id"] == id) {
                    answer = posted;
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(answered) << "no answer to call " << id;
        // Null after a timeout. A caller that compares its "ok" with true then fails as well.
        return answer;
    }

    // Posts of the page's status text so far.
    std::vector<std::string> statuses()
    {
        std::vector<std::string> found;
        for (const json& posted : m_standin.posted()) {
            if (posted.contains("status")) found.push_back(posted["status"].get<std::string>());
        }
        return found;
    }

    std::filesystem::path m_root;
    // Matches the process id so that parallel runs do not remove each other's value.
    std::wstring m_run_value = L"NorvaneTest-" + std::to_wstring(::GetCurrentProcessId());
    FakeHost m_host;
    std::unique_ptr<HostApp> m_app;
    // Lives in the fixture and not in the window or the page, which is why memos saved by a test
    // are still there after the browser has been made again.
    MemoState m_state;
    std::unique_ptr<Win32Toolkit> m_toolkit;
    Standin m_standin;
    // Calls of the "hold" command in the order they came in, kept alive until the test or TearDown
    // lets go of them.
    std::vector<std::shared_ptr<Responder>> m_held;
    std::vector<std::string> m_missing;
    // Failures reported after open_main_window has already returned success; failures known by
    // then are in m_opened instead.
    std::vector<std::string> m_late;
    Result<void> m_opened = fail("not opened");
    int m_runtime_lookups = 0;
    int m_gpu_remembered = 0;
};

// Opens the window without faults and waits for the first navigation before the test body runs.
// Unless page_ready_at_start() says otherwise, it also has the page's first command answered,
// because the host holds back notices and status texts until then.
class Win32Host : public Win32HostBase {
protected:
    void SetUp() override
    {
        NORVANE_SKIP_WITHOUT_DISPLAY();
        open("");
        ASSERT_TRUE(m_opened.has_value()) << m_opened.error();
        ASSERT_TRUE(pump_until([this] { return m_toolkit->navigated(); })) << m_standin.log();
        if (page_ready_at_start()) {
            // The page's first command: from here on it takes notices at once.
            ASSERT_EQ(call(R"({"id":900,"channel":"norvaneCommand","message":{"command":"load_memos"}})", 900)["ok"],
                      true);
        }
    }
};

// Checks for a display and leaves the opening to the test, which picks the faults and options.
// Such a test has to call open() itself and check m_opened.
class Win32HostStart : public Win32HostBase {
protected:
    void SetUp() override { NORVANE_SKIP_WITHOUT_DISPLAY(); }
};

TEST_F(Win32Host, StartsInOrderFromTheEnvironmentToTheFirstNavigation)
{
    std::string folder = to_utf8((m_root / L"webview").wstring());
    // Compares the whole log, so a call that is added, left out or moved fails the test. A change
    // to the host's start has to be made in this list too. The order carries meaning: settings,
    // filters and event handlers are in place before Navigate, so they already apply to the first
    // page.
    EXPECT_EQ(m_standin.log(),
              "CreateWebViewEnvironmentWithOptionsInternal 1 0 " + folder + " no-options\n"
              "Environment.CreateCoreWebView2Controller window\n"
              "Controller.get_CoreWebView2\n"
              "WebView.get_Settings\n"
              "Settings.put_IsWebMessageEnabled 1\n"
              "Settings.put_AreHostObjectsAllowed 0\n"
              "Settings.put_IsZoomControlEnabled 0\n"
              "Settings.put_AreDefaultContextMenusEnabled 0\n"
              "Settings.put_AreDevToolsEnabled 0\n"
              "Settings.put_IsStatusBarEnabled 0\n"
              "Controller.put_Bounds 1200x860\n"
              "Controller.put_IsVisible 1\n"
              "WebView.add_NavigationStarting\n"
              "WebView.add_NewWindowRequested\n"
              "WebView.AddWebResourceRequestedFilter https://norvane.localhost/* 0\n"
              "WebView.add_WebResourceRequested\n"
              "WebView.add_WebMessageReceived\n"
              "WebView.add_ProcessFailed\n"
              "WebView.add_NavigationCompleted\n"
              "WebView.AddScriptToExecuteOnDocumentCreated\n"
              "WebView.Navigate https://norvane.localhost/index.html\n"
              "Controller.MoveFocus 0\n");
    EXPECT_TRUE(m_late.empty());
    EXPECT_TRUE(m_missing.empty());
    // The window: "Norvane", 1200 × 860 at 96 DPI.
    wchar_t title[32];
    ::GetWindowTextW(m_toolkit->window(), title, 32);
    EXPECT_EQ(std::wstring{title}, L"Norvane");
}

TEST_F(Win32Host, ServesThePageFilesWithTheirTypesAndNothingElse)
{
    // The expected bodies are read from the page folder given at build time, so the test needs no
    // copy of them.
    const std::filesystem::path ui = NORVANE_PAGE_ROOT;
    struct Case {
        const char* uri;
        const char* file;
        const wchar_t* headers;
    };
    // Every answer carries the page's policy: its own files only, no inline script.
    const std::wstring policy =
        L"\r\nContent-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self'; "
        L"img-src 'self' data:; connect-src 'self'; object-src 'none'; base-uri 'none'; frame-ancestors 'none'; "
        L"form-action 'none'";
    const Case cases[] = {
        {"https://norvane.localhost/index.html", "index.html", L"Content-Type: text/html; charset=utf-8"},
        {"https://norvane.localhost/assets/app.js", "assets/app.js", L"Content-Type: text/javascript; charset=utf-8"},
        {"https://norvane.localhost/assets/app.css", "assets/app.css", L"Content-Type: text/css; charset=utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        StandinResponse response = m_standin.request(c.uri);
        EXPECT_EQ(response.status, 200);
        // The policy follows the content type in the same string, joined by the line break it
        // begins with, so both headers and their order are checked together.
        EXPECT_EQ(std::wstring{response.headers}, c.headers + policy);
        std::string want = file_text(ui / c.file);
        // Without this a missing page file would read as empty and would match an empty answer.
        ASSERT_FALSE(want.empty());
        // The body is taken by its size, since it need not end in a zero. The comparison stands
        // inside EXPECT_TRUE so that a mismatch does not print two whole files.
        EXPECT_TRUE(std::string(response.body, response.body_size) == want);
    }
    // A file that does not exist, a name one letter short of a real one, and a path with ".."
    // written as %2e%2e. The last two show that neither a near match nor a step out of the folder
    // finds index.html.
    for (const char* outside : {"https://norvane.localhost/assets/none.js", "https://norvane.localhost/index.htm",
                                "https://norvane.localhost/%2e%2e/index.html"}) {
        SCOPED_TRACE(outside);
        StandinResponse response = m_standin.request(outside);
        EXPECT_EQ(response.status, 404);
        EXPECT_EQ(std::wstring{response.headers}, L"Content-Type: text/plain; charset=utf-8" + policy);
        EXPECT_EQ(std::string(response.body, response.body_size), "Not Found");
    }
}

TEST_F(Win32Host, AnswersLoadMemosWithTheList)
{
    json saved = call(R"({"id":1,"channel":"norvaneCommand","message":{"command":"save_memo","args":)"
                      R"({"payload":{"title":"인사","content":"안녕하세요","color":"sky"}}}})",
                      1);
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    json loaded = call(R"({"id":2,"channel":"norvaneCommand","message":{"command":"load_memos","args":{}}})", 2);
    ASSERT_EQ(loaded["ok"], true) << loaded.dump();
    ASSERT_EQ(loaded["value"].size(), 1u);
    EXPECT_EQ(loaded["value"][0]["title"], "인사");
    EXPECT_EQ(loaded["value"][0]["content"], "안녕하세요");
    // Saving answers with the whole list, the same one that loading gives afterwards.
    EXPECT_EQ(loaded["value"], saved["value"]);

    // Command names are compared with their case. The refusal is still an answer: it carries the
    // id of the call, "ok" false and a text that repeats the name as it was sent.
    json unknown = call(R"({"id":3,"channel":"norvaneCommand","message":{"command":"Load_Memos"}})", 3);
    EXPECT_EQ(unknown, json::parse(R"({"id":3,"ok":false,"value":"알 수 없는 명령입니다: Load_Memos"})"));
}

TEST_F(Win32Host, AnswersTwoPendingCallsOutOfOrderOnTheWindowsThread)
{
    ASSERT_EQ(m_standin.post_from_page(R"({"id":10,"channel":"norvaneCommand","message":{"command":"hold"}})"), S_OK);
    ASSERT_EQ(m_standin.post_from_page(R"({"id":11,"channel":"norvaneCommand","message":{"command":"hold"}})"), S_OK);
    // No loop has run since the two posts, so the handler was called within post_from_page itself
    // and both calls are open at the same time.
    ASSERT_EQ(m_held.size(), 2u);
    // Each thread is joined before the next one starts, so call 11 is certain to be answered
    // before call 10. The answers are given away from the window's thread on purpose.
    std::thread([responder = m_held[1]] { responder->resolve(R"("second")"); }).join();
    std::thread([responder = m_held[0]] { responder->reject(R"("first")"); }).join();
    // The answers to these two calls (the fixture's own first call aside).
    auto answers_here = [this] {
        std::vector<json> answers;
        for (const json& message : m_standin.posted()) {
            if (message.contains("id") && message["id"] != 900) {
                answers.push_back(message);
            }
        }
        return answers;
    };
    // The answers given on the other threads are posted from the window's loop, so it has to run
    // before they can be seen.
    ASSERT_TRUE(pump_until([&] { return answers_here().size() >= 2; }));
    std::vector<json> answers = answers_here();
    // Equality of the whole list checks the order too: answers go out as they were given, 11
    // before 10, and not as the calls came in. resolve() becomes "ok" true and reject() becomes
    // "ok" false.
    EXPECT_EQ(answers, (std::vector<json>{json::parse(R"({"id":11,"ok":true,"value":"second"})"),
                                          json::parse(R"({"id":10,"ok":false,"value":"first"})")}));
    // Answering from another thread must not lead to a post from that thread; the host has to
    // carry it over to the window's thread first.
    EXPECT_EQ(m_standin.posts_off_thread(), 0);
}

TEST_F(Win32Host, SetsTheInnerSizeAndTellsThePage)
{
    json set = call(R"({"id":20,"channel":"norvaneWindow","message":{"operation":"setInnerSize","width":800,"height":600}})",
                    20);
    EXPECT_EQ(set["ok"], true);
    json size = call(R"({"id":21,"channel":"norvaneWindow","message":{"operation":"innerSize"}})", 21);
    EXPECT_EQ(size["value"], json::parse(R"({"width":800,"height":600})"));
    // The notice may stand anywhere among the answers, so the whole list is searched.
    bool told = false;
    for (const json& message : m_standin.posted()) {
        told = told || message == json::parse(R"({"resized":{"width":800,"height":600}})");
    }
    EXPECT_TRUE(told);
}

TEST_F(Win32Host, TheGlobalHotkeyRestoresTheWindowAndTellsThePage)
{
    HWND window = m_toolkit->window();
    ::ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(pump_until([window] { return ::IsIconic(window) != FALSE; }));
    // Minimizing may itself have led to messages, so the hotkey's notice is counted from here.
    const std::size_t before = m_standin.posted().size();

    // What the system sends when Ctrl+Alt+M is pressed anywhere.
    ::SendMessageW(window, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'M'));
    // SendMessageW to a window of the same thread returns after the window has handled the
    // message, so the result can be checked without running the loop.
    EXPECT_FALSE(::IsIconic(window));
    EXPECT_TRUE(::IsWindowVisible(window));
    std::vector<json> posted = m_standin.posted();
    // One press gives exactly one notice.
    ASSERT_EQ(posted.size(), before + 1);
    EXPECT_EQ(posted.back(), json::parse(channel_summoned()));

    // Another program's hotkey id is not ours.
    ::SendMessageW(window, WM_HOTKEY, 7, 0);
    EXPECT_EQ(m_standin.posted().size(), before + 1);
}

TEST_F(Win32Host, WatchesTheStoreFolderOnTheWindowsThreadAndTellsThePage)
{
    const std::filesystem::path folder = m_root / L"Norvane";
    std::filesystem::create_directories(folder);
    std::vector<std::string> names;
    // Zero is no valid thread id, so it doubles as the sign that the callback has not run yet.
    DWORD thread = 0;
    m_toolkit->watch_store_folder(folder, [&](std::vector<std::string> changed) {
        names = std::move(changed);
        thread = ::GetCurrentThreadId();
        m_toolkit->tell_store_changed("memos");
    });
    // Another program writes the store file.
    std::ofstream(folder / L"memos.json", std::ios::binary) << "[]";
    // The change is noticed outside this thread's control and reported through its loop, so the
    // wait has to pump messages and not just sleep.
    ASSERT_TRUE(pump_until([&] { return thread != 0; }));
    EXPECT_EQ(thread, ::GetCurrentThreadId());
    // The callback gets a list of names and may report others along with the store file, so the
    // name is looked for and the list is not compared whole.
    EXPECT_NE(std::find(names.begin(), names.end(), "memos.json"), names.end());
    EXPECT_EQ(m_standin.posted().back(), json::parse(channel_store_changed("memos")));
}

// A window whose page has not yet had its first command answered.
class Win32HostStarting : public Win32Host {
protected:
    // Makes SetUp stop after the navigation, so the first command is left for the test to send.
    bool page_ready_at_start() const override { return false; }
};

TEST_F(Win32HostStarting, AHotkeyPressedWhileStartingReachesThePageOnceItIsReady)
{
    HWND window = m_toolkit->window();
    ::ShowWindow(window, SW_HIDE);
    ::SendMessageW(window, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'M'));
    // Showing the window does not wait for the page; only the notice to the page is held back.
    EXPECT_TRUE(::IsWindowVisible(window));
    m_toolkit->show_status("상태");
    // Gives a notice that is sent too early the time to show up before its absence is checked.
    pump_until([] { return false; }, std::chrono::milliseconds(200));
    for (const json& posted : m_standin.posted()) {
        EXPECT_FALSE(posted.contains("summoned") || posted.contains("status")) << posted.dump();
    }

    json loaded = call(R"({"id":1,"channel":"norvaneCommand","message":{"command":"load_memos"}})", 1);
    ASSERT_EQ(loaded["ok"], true);
    ASSERT_TRUE(pump_until([this] { return !statuses().empty(); }));
    std::vector<json> posted = m_standin.posted();
    // The position of a message, or the size of the list when it is missing. A missing message
    // therefore sorts behind all the others, and the last check below is needed to tell the two
    // apart.
    auto at = [&posted](const json& wanted) {
        return std::find(posted.begin(), posted.end(), wanted) - posted.begin();
    };
    // Found by its id alone, since only the place of the answer matters here.
    const auto answer = std::find_if(posted.begin(), posted.end(),
                                     [](const json& p) { return p.contains("id") && p["id"] == 1; }) -
                        posted.begin();
    // After the answer, in the order they came.
    EXPECT_LT(answer, at(json::parse(channel_summoned())));
    EXPECT_LT(at(json::parse(channel_summoned())), at(json{{"status", "상태"}}));
    // With answer, notice and status at 0, 1 and 2 the size is 3 and this holds. If the status
    // were missing, its position would be 2 and the size 2, so the check before would pass and
    // this one would fail.
    EXPECT_LT(at(json{{"status", "상태"}}), static_cast<std::ptrdiff_t>(posted.size()));
}

TEST_F(Win32Host, ClosingHidesTheWindowWhileTheSettingsSaySoAndTheHotkeyShowsIt)
{
    HWND window = m_toolkit->window();
    ASSERT_TRUE(m_toolkit->bind_shortcut(*settings::parse_shortcut("Ctrl+Alt+M")).has_value());
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    // The same handle is still there: closing has hidden the window and not destroyed it.
    EXPECT_EQ(m_toolkit->window(), window);
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(m_host.closed_to_tray, 1);

    ::SendMessageW(window, WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'M'));
    EXPECT_TRUE(::IsWindowVisible(window));
    // Set by the hotkey, so the host can tell this showing from others; pasting into the previous
    // window clears it again.
    EXPECT_TRUE(m_toolkit->summoned_by_shortcut());

    // The host asks at the time of each close, so the changed answer takes effect without telling
    // it.
    m_host.hides = false;
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    // After a real close window() is null, which TearDown relies on when it decides whether there
    // is a window left to destroy.
    EXPECT_EQ(m_toolkit->window(), nullptr);
}

TEST_F(Win32Host, TheTrayIconIsThereUntilTheWindowGoes)
{
    HWND window = m_toolkit->window();
    // Uses a change as a question: NIM_MODIFY fails for an icon that is not there, and the window
    // and id together name the icon. The handle is captured by value because window() no longer
    // gives it once the window is destroyed.
    auto icon_there = [window] {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        icon.hWnd = window;
        icon.uID = k_tray_icon_id;
        icon.uFlags = NIF_TIP;
        ::lstrcpynW(icon.szTip, L"Norvane", ARRAYSIZE(icon.szTip));
        return ::Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE;
    };
    EXPECT_TRUE(icon_there());
    ::DestroyWindow(window);
    EXPECT_FALSE(icon_there());
}

TEST_F(Win32Host, StartAtLoginWritesAndRemovesTheRunValue)
{
    // Reads the value straight from the registry and not through the toolkit, so writing and
    // removing are checked independently. Any error counts as not there.
    auto run_value = [this]() -> std::optional<std::wstring> {
        wchar_t text[2048];
        // The size is in bytes and not in characters: 2048 characters of two bytes make 4096.
        DWORD size = sizeof text;
        // The flag accepts string values only, and RegGetValueW makes sure that they end in a
        // zero, so the buffer can be turned into a string as it is.
        LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, k_run_key, m_run_value.c_str(), RRF_RT_REG_SZ, nullptr,
                                        text, &size);
        if (status != ERROR_SUCCESS) return std::nullopt;
        return std::wstring(text);
    };
    wchar_t program[MAX_PATH];
    ::GetModuleFileNameW(nullptr, program, MAX_PATH);

    ASSERT_TRUE(m_toolkit->set_start_at_login(true).has_value());
    // The quotes keep a program path with spaces together as one argument, and --hidden stays
    // outside them as the second.
    EXPECT_EQ(run_value(), L"\"" + std::wstring(program) + L"\" --hidden");
    ASSERT_TRUE(m_toolkit->set_start_at_login(false).has_value());
    EXPECT_EQ(run_value(), std::nullopt);
    // Removing what is not there is no failure.
    EXPECT_TRUE(m_toolkit->set_start_at_login(false).has_value());
}

TEST_F(Win32Host, AHotkeyAnotherProgramHoldsIsRefusedAndTheOldOneKept)
{
    ASSERT_TRUE(m_toolkit->bind_shortcut(*settings::parse_shortcut("Ctrl+Alt+M")).has_value());
    // The test plays the other program itself: a combination registered with a null window belongs
    // to the thread, and the system refuses it to any further taker, even in the same process.
    ASSERT_TRUE(::RegisterHotKey(nullptr, 0x7001, MOD_CONTROL | MOD_ALT, 'K'));
    Result<void> refused = m_toolkit->bind_shortcut(*settings::parse_shortcut("Ctrl+Alt+K"));
    ::UnregisterHotKey(nullptr, 0x7001);
    ASSERT_FALSE(refused.has_value());
    // The text names the refused combination and says that the shortcut stays as it was, which the
    // next check confirms.
    EXPECT_EQ(refused.error(), "다른 프로그램이 이미 Ctrl+Alt+K 조합을 쓰고 있습니다. 다른 조합을 고르세요. 단축키는 그대로입니다.");
    // Ctrl+Alt+M is still ours: nobody else can take it.
    EXPECT_FALSE(::RegisterHotKey(nullptr, 0x7002, MOD_CONTROL | MOD_ALT, 'M'));
    ::UnregisterHotKey(nullptr, 0x7002);
    // A free one is taken and the old one let go.
    ASSERT_TRUE(m_toolkit->bind_shortcut(*settings::parse_shortcut("Ctrl+Shift+F9")).has_value());
    // Succeeds only if the host has let go of Ctrl+Alt+M while taking the new combination.
    EXPECT_TRUE(::RegisterHotKey(nullptr, 0x7003, MOD_CONTROL | MOD_ALT, 'M'));
    ::UnregisterHotKey(nullptr, 0x7003);
}

TEST_F(Win32Host, PasteAfterCopyGoesToTheWindowTheUserCameFrom)
{
    // The other program: a window that is a text field, in front (a field
    // of its own gets the focus back when the window is activated again).
    HWND other = ::CreateWindowExW(0, L"EDIT", L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                   nullptr, nullptr, nullptr);
    HWND field = other;
    ASSERT_NE(field, nullptr);
    ::SetForegroundWindow(other);
    ::SetFocus(field);
    // The window in front at the moment of the hotkey is the one the host pastes into later, so
    // the summons must not come before the other window is really there.
    ASSERT_TRUE(pump_until([other] { return ::GetForegroundWindow() == other; }));
    // A real clipboard, because Ctrl+V in the text field reads from the system and not from the
    // host's options.
    std::unique_ptr<platform::Clipboard> clipboard = std::make_unique<platform::Win32Clipboard>();
    ASSERT_TRUE(clipboard->write_text("붙여넣을 내용").has_value());

    ::SendMessageW(m_toolkit->window(), WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'M'));
    m_toolkit->paste_into_previous_window();
    // The host's window is hidden by the time the call returns, so the keys can go to the window
    // behind it.
    EXPECT_FALSE(::IsWindowVisible(m_toolkit->window()));
    EXPECT_FALSE(m_toolkit->summoned_by_shortcut());
    // As far as wine carries SendInput: Ctrl+V reaches the field.
    bool pasted = pump_until([field] {
        // Cleared on each round, so a failed read compares as empty and not as leftover text.
        wchar_t text[64]{};
        ::GetWindowTextW(field, text, 64);
        return std::wstring(text) == L"붙여넣을 내용";
    });
    EXPECT_TRUE(pasted) << "statuses: " << ::testing::PrintToString(statuses());

    // Summoned again from that window, which then goes away: nothing is
    // pasted and the status bar says why.
    ::SetForegroundWindow(other);
    ::SendMessageW(m_toolkit->window(), WM_HOTKEY, 1, MAKELPARAM(MOD_CONTROL | MOD_ALT, 'M'));
    ::DestroyWindow(other);
    m_toolkit->paste_into_previous_window();
    // The status goes through the page's channel and may arrive later, so it is waited for. The
    // text says that the window was closed and that the memo is still on the clipboard.
    ASSERT_TRUE(pump_until([this] { return !statuses().empty(); }));
    EXPECT_EQ(statuses().back(), "붙여넣을 창이 닫혀서 붙여넣지 못했습니다. 메모 내용은 클립보드에 있습니다.");
}

TEST_F(Win32Host, CancelsNavigationElsewhereAndRefusesNewWindows)
{
    // The one address here that is let through; the checks below each differ from it in one
    // respect that matters.
    EXPECT_FALSE(m_standin.navigate("https://norvane.localhost/index.html"));
    EXPECT_TRUE(m_standin.navigate("https://example.com/"));
    // A host name that merely begins with the page's own. A comparison of the address's beginning
    // that stopped before the slash would let it pass.
    EXPECT_TRUE(m_standin.navigate("https://norvane.localhost.example.com/index.html"));
    // The right host with the wrong scheme is foreign too.
    EXPECT_TRUE(m_standin.navigate("http://norvane.localhost/index.html"));
    EXPECT_TRUE(m_standin.navigate("file:///C:/Windows/win.ini"));
    EXPECT_TRUE(m_standin.open_window());
}

TEST_F(Win32Host, TellsTheControlWhenTheWindowMoves)
{
    // Shows that opening the window did not already cause such a call, so the one counted below
    // comes from the move.
    ASSERT_EQ(count_lines(m_standin.log(), "Controller.NotifyParentWindowPositionChanged"), 0);
    ::SetWindowPos(m_toolkit->window(), nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // At least one, since a single move can lead to more than one window message.
    EXPECT_GE(count_lines(m_standin.log(), "Controller.NotifyParentWindowPositionChanged"), 1) << m_standin.log();
}

TEST_F(Win32Host, ABrowserThatEndsIsMadeAgainAndTheBoardComesBack)
{
    json saved = call(R"({"id":1,"channel":"norvaneCommand","message":{"command":"save_memo","args":)"
                      R"({"payload":{"title":"남는 메모","content":"다시 보여야 합니다","color":"sky"}}}})",
                      1);
    ASSERT_EQ(saved["ok"], true) << saved.dump();
    // Waits until the board is shown, so that the end of the browser strikes a running window and
    // not one that is still starting.
    ASSERT_TRUE(pump_until([this] { return m_toolkit->painted(); })) << m_standin.log();
    HWND window = m_toolkit->window();

    ASSERT_EQ(m_standin.process_failed(webview2::ProcessFailedKind::browser_process_exited), S_OK);
    // The count goes from one to two when the view is made anew. Both conditions are needed: the
    // number alone would be reached before the new page can be seen.
    ASSERT_TRUE(pump_until([this] { return m_toolkit->views_made() == 2 && m_toolkit->painted(); }))
        << m_standin.log();
    const std::string log = m_standin.log();
    EXPECT_EQ(count_lines(log, "CreateWebViewEnvironmentWithOptionsInternal"), 2) << log;
    // One close for two environments: the old control is closed and the new one stays open.
    EXPECT_EQ(count_lines(log, "Controller.Close"), 1) << log;
    EXPECT_EQ(count_lines(log, "WebView.Navigate https://norvane.localhost/index.html"), 2) << log;
    // Only the browser is replaced. The window keeps its handle, so what hangs on it, such as the
    // tray icon and the hotkey, need not be set up again.
    EXPECT_EQ(m_toolkit->window(), window);
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_TRUE(m_late.empty()) << m_late.front();

    // A status text before the new page has asked for anything waits for it.
    const size_t posted_before = m_standin.posted().size();
    m_toolkit->show_status("다시 만든 뒤");
    pump_until([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(m_standin.posted().size(), posted_before);

    // The page that loads again asks for the board and gets it, then the status.
    json loaded = call(R"({"id":2,"channel":"norvaneCommand","message":{"command":"load_memos","args":{}}})", 2);
    ASSERT_EQ(loaded["ok"], true) << loaded.dump();
    // The memos come from the host's state, so they survive the end of the browser that showed
    // them.
    EXPECT_EQ(loaded["value"], saved["value"]);
    EXPECT_TRUE(pump_until([this] {
        const std::vector<std::string> found = statuses();
        return std::find(found.begin(), found.end(), "다시 만든 뒤") != found.end();
    }));
}

TEST_F(Win32Host, APageWhoseProcessEndsOrHangsIsLoadedAgain)
{
    using Kind = webview2::ProcessFailedKind;
    struct Row {
        Kind kind;
        int reloads;
    };
    const Row rows[] = {
        {Kind::render_process_exited, 1},
        {Kind::render_process_unresponsive, 1},
        // Frames, helpers and a GPU after the page was shown: the browser's own affair.
        {Kind::frame_render_process_exited, 0},
        {Kind::utility_process_exited, 0},
        {Kind::gpu_process_exited, 0},
    };
    ASSERT_TRUE(pump_until([this] { return m_toolkit->painted(); })) << m_standin.log();
    // The log keeps growing through the rows, so the expected number is a running sum: 1 after the
    // first row, then 2, and still 2 for the other three.
    int reloads = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.kind));
        ASSERT_EQ(m_standin.process_failed(row.kind), S_OK);
        reloads += row.reloads;
        // The event arrives from the loop; then the host's answer from it too.
        for (int i = 0; i < 3; ++i) pump_until([] { return false; }, std::chrono::milliseconds(30));
        EXPECT_EQ(count_lines(m_standin.log(), "WebView.Reload"), reloads) << m_standin.log();
        // The next row needs a page that is shown again; a GPU process that ends before that is
        // treated differently, as the test after this one shows.
        ASSERT_TRUE(pump_until([this] { return m_toolkit->painted(); })) << m_standin.log();
    }
    // A reload keeps the view, so none of the rows may lead to a second one.
    EXPECT_EQ(m_toolkit->views_made(), 1);
    EXPECT_FALSE(m_toolkit->gpu_off());
    EXPECT_TRUE(m_late.empty()) << m_late.front();
}

TEST_F(Win32HostStart, AGpuThatFailsBeforeThePageShowsIsTurnedOffAndRemembered)
{
    struct Row {
        const char* faults;
        std::chrono::milliseconds deadline;
    };
    // The GPU process ends at start; or the page never shows within the deadline.
    const Row rows[] = {{"gpu-at-start", std::chrono::milliseconds(20000)},
                        {"no-paint", std::chrono::milliseconds(300)}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.faults);
        open(row.faults, [&row](Win32Options& options) { options.paint_deadline = row.deadline; });
        ASSERT_TRUE(m_opened.has_value()) << m_opened.error();
        ASSERT_TRUE(pump_until([this] { return m_toolkit->views_made() == 2 && m_toolkit->painted(); }))
            << m_standin.log();
        const std::string log = m_standin.log();
        EXPECT_EQ(count_lines(log, "CreateWebViewEnvironmentWithOptionsInternal"), 2) << log;
        // Of the two environments exactly one has the switch: the first is tried with the GPU and
        // the second without it, in the same data folder.
        EXPECT_EQ(count_lines(log, "CreateWebViewEnvironmentWithOptionsInternal 1 0 " +
                                       to_utf8((m_root / L"webview").wstring()) + " options --disable-gpu"),
                  1)
            << log;
        EXPECT_TRUE(m_toolkit->gpu_off());
        EXPECT_EQ(m_gpu_remembered, 1);
        EXPECT_TRUE(::IsWindowVisible(m_toolkit->window()));
        EXPECT_TRUE(m_late.empty()) << m_late.front();
        // Takes the window, toolkit and folder down so the next row starts afresh. The counter is
        // a member of the fixture and is not touched by this, so it is set back by hand.
        TearDown();
        m_gpu_remembered = 0;
    }
}

TEST_F(Win32HostStart, StartsWithoutTheGpuWhenAskedTo)
{
    // The same fault that costs a second view in the test above. With the GPU off from the
    // beginning the first view is shown, so there is no fallback.
    open("no-paint", [](Win32Options& options) { options.gpu_off = true; });
    ASSERT_TRUE(m_opened.has_value()) << m_opened.error();
    ASSERT_TRUE(pump_until([this] { return m_toolkit->painted(); })) << m_standin.log();
    EXPECT_EQ(count_lines(m_standin.log(), "CreateWebViewEnvironmentWithOptionsInternal 1 0 " +
                                               to_utf8((m_root / L"webview").wstring()) + " options --disable-gpu"),
              1)
        << m_standin.log();
    EXPECT_EQ(m_toolkit->views_made(), 1);
    // The host was told to leave the GPU off and found out nothing new, so there is nothing to
    // remember.
    EXPECT_EQ(m_gpu_remembered, 0);
}

TEST_F(Win32HostStart, AFailedEnvironmentIsTriedOnceMoreAfterLookingForTheRuntimeAgain)
{
    open("environment-fails-once");
    ASSERT_TRUE(m_opened.has_value()) << m_opened.error();
    ASSERT_TRUE(pump_until([this] { return m_toolkit->painted(); })) << m_standin.log();
    // One failed try and one that works.
    EXPECT_EQ(count_lines(m_standin.log(), "CreateWebViewEnvironmentWithOptionsInternal"), 2) << m_standin.log();
    EXPECT_EQ(m_runtime_lookups, 1);  // looked for again before the second try
    EXPECT_TRUE(m_late.empty()) << m_late.front();
    EXPECT_TRUE(::IsWindowVisible(m_toolkit->window()));
}

TEST_F(Win32HostStart, ADataFolderThatCannotBeWrittenIsNamed)
{
    // The runtime refuses it (access denied), or a file stands where it must be.
    const std::string named = "WebView2 데이터 폴더에 쓸 수 없습니다: ";
    open("environment-refused");
    ASSERT_TRUE(m_opened.has_value()) << m_opened.error();
    // Opening has already succeeded here. The runtime's refusal comes back later through the loop,
    // so it is reported by late_failure and not by the result of open_main_window.
    ASSERT_TRUE(pump_until([this] { return !m_late.empty(); })) << m_standin.log();
    // rfind with position 0 looks at the beginning only, so 0 means that the text starts with the
    // expected part and whatever follows is free. 0x80070005 is the Windows code for access
    // denied.
    EXPECT_EQ(m_late.front().rfind(named + to_utf8((m_root / L"webview").wstring()) + " (0x80070005)", 0), 0u)
        << m_late.front();
    // The second half opens another window, so the first toolkit has to be gone before that.
    TearDown();

    // The change to the options runs after the folder's path is set and before the host uses it,
    // which is the moment to put a file in its place. This failure is known while the window is
    // being opened, so it is in m_opened.
    open("", [](Win32Options& options) {
        std::filesystem::create_directories(options.user_data_folder.parent_path());
        std::ofstream(options.user_data_folder) << "a file, not a folder";
    });
    ASSERT_FALSE(m_opened.has_value());
    // Ends at the bracket because the error code inside it is not fixed by this test.
    EXPECT_EQ(m_opened.error().rfind(named + to_utf8((m_root / L"webview").wstring()) + " (", 0), 0u)
        << m_opened.error();
}

TEST_F(Win32HostStart, ClosingWhileTheControlIsMadeEndsQuietly)
{
    open("hold-controller");
    ASSERT_TRUE(m_opened.has_value()) << m_opened.error();
    ASSERT_TRUE(pump_until([this] {
        return count_lines(m_standin.log(), "Environment.CreateCoreWebView2Controller window") == 1;
    })) << m_standin.log();
    ::DestroyWindow(m_toolkit->window());
    ASSERT_TRUE(pump_until([this] {
        return count_lines(m_standin.log(), "Environment.CreateCoreWebView2Controller aborted") == 1;
    })) << m_standin.log();
    // Leaves time for a late failure to be reported, which must not happen when the user has
    // simply closed the window.
    pump_until([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_TRUE(m_late.empty()) << m_late.front();
    EXPECT_FALSE(m_toolkit->navigated());
}

// The update question: a task dialog with the information icon and exactly
// the two labelled buttons, answered by the button pressed.
struct DialogWindow {
    // The window and its visible buttons in the order of enumeration, filled by the search below
    // through collect_button.
    HWND window = nullptr;
    std::vector<std::pair<std::wstring, HWND>> buttons;
};

// Callback for EnumChildWindows, which passes the address of a DialogWindow through as a number.
// The enumeration ends before that call returns, so a local variable can serve as the target.
BOOL CALLBACK collect_button(HWND child, LPARAM found)
{
    wchar_t kind[32] = {};
    ::GetClassNameW(child, kind, 32);
    // Hidden buttons are left out, so the list holds just what a user can press.
    if (std::wstring_view{kind} == L"Button" && ::IsWindowVisible(child)) {
        wchar_t text[64] = {};
        ::GetWindowTextW(child, text, 64);
        reinterpret_cast<DialogWindow*>(found)->buttons.emplace_back(text, child);
    }
    // Goes on to the next child; FALSE would end the enumeration after the first.
    return TRUE;
}

TEST(Win32TaskDialog, HasTheTwoLabelledButtonsAndAnswersByThePressedOne)
{
    NORVANE_SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* name;
        const wchar_t* press;  // nullptr: the dialog is closed instead
        bool want;
    };
    // The third case presses nothing and closes the dialog, which must count as a no just like the
    // second button.
    const Case cases[] = {
        {"업데이트", L"업데이트", true},
        {"나중에", L"나중에", false},
        {"closed", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<bool> answer = fail("no answer");
        // The call blocks until the dialog is answered, so it runs on a thread of its own while
        // this one looks for the dialog and presses the button.
        std::thread asking([&answer] {
            answer = platform::run_task_dialog({"Norvane 업데이트", "새 버전 0.6.0이 있습니다.",
                                                platform::DialogButtons{"업데이트", "나중에"}});
        });
        // Found once it is shown with its buttons.
        DialogWindow dialog;
        // 500 tries with 10 ms between them give the dialog about five seconds. A dialog that
        // exists but is not visible yet, or has no buttons yet, leads to another try.
        for (int tries = 0; tries < 500 && dialog.buttons.empty(); ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            dialog.window = ::FindWindowW(nullptr, L"Norvane 업데이트");
            if (dialog.window == nullptr || !::IsWindowVisible(dialog.window)) continue;
            ::EnumChildWindows(dialog.window, collect_button, reinterpret_cast<LPARAM>(&dialog));
        }
        if (dialog.buttons.empty()) {
            asking.detach();
            FAIL() << "the dialog did not appear";
        }
        std::vector<std::wstring> labels;
        for (const auto& [label, button] : dialog.buttons) labels.push_back(label);
        // Comparing whole lists checks the labels, their order and that there is no third button.
        EXPECT_EQ(labels, (std::vector<std::wstring>{L"업데이트", L"나중에"}));
        HWND pressed = nullptr;
        for (const auto& [label, button] : dialog.buttons) {
            // Stays null for the closed case, which is how the step below picks WM_CLOSE instead
            // of a click.
            if (c.press != nullptr && label == c.press) pressed = button;
        }
        // Posted and not sent: the dialog belongs to the other thread, and this one need not wait
        // for it to handle the message.
        if (pressed != nullptr) {
            ::PostMessageW(pressed, BM_CLICK, 0, 0);
        } else {
            ::PostMessageW(dialog.window, WM_CLOSE, 0, 0);
        }
        // The answer is written on the other thread, so it may be read only after the join.
        asking.join();
        ASSERT_TRUE(answer.has_value()) << answer.error();
        EXPECT_EQ(*answer, c.want);
    }
}

}  // namespace
}  // namespace norvane::desktop
