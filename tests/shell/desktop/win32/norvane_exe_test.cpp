// norvane.exe itself under wine: without a WebView2 runtime it ends with exit
// code 101, one line on standard error and the store untouched, and (with a
// display) shows the Korean message box first; with the stand-in runtime
// registered it opens its window, and a second start steps aside.

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "display_probe.h"
#include "platform/windows/win32_text.h"

namespace {

using norvane::platform::win32::to_utf8;
using norvane::platform::win32::to_utf16;

// Build paths are Linux paths; wine shows the Linux root as drive Z:.
std::wstring windows_path(const char* linux_path)
{
    std::wstring path = L"Z:" + to_utf16(linux_path);
    // Only the separators change, so "/build/norvane.exe" comes out as "Z:\build\norvane.exe".
    for (wchar_t& c : path) {
        if (c == L'/') {
            c = L'\\';
        }
    }
    return path;
}

// An empty path is the answer when the folder cannot be looked up.
std::filesystem::path known_folder(REFKNOWNFOLDERID id)
{
    // The shell allocates this buffer and the caller must free it whether or not the call
    // succeeded. CoTaskMemFree accepts null, so one call covers both outcomes.
    PWSTR raw = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, 0, nullptr, &raw))) {
        path = raw;
    }
    ::CoTaskMemFree(raw);
    return path;
}

std::string file_text(const std::filesystem::path& path)
{
    // Binary mode keeps CR and LF as they are on disk, so comparisons are byte for byte. A file
    // that does not exist reads as an empty string, which lets a test poll for a file that is
    // still to be written.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Full paths of the files and folders at any depth, without their contents. The error_code
// overloads keep a missing folder from throwing: it gives an empty set, and an error on the way
// ends the walk with what was found so far.
std::set<std::filesystem::path> files_under(const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        files.insert(it->path());
    }
    return files;
}

// One run of norvane.exe with its standard error read through a pipe.
class Program {
public:
    explicit Program(const std::wstring& arguments = L"")
    {
        // TRUE makes both pipe ends inheritable. The read end is taken out again below, so the
        // child receives only the write end.
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE read_end = nullptr;
        HANDLE write_end = nullptr;
        ::CreatePipe(&read_end, &write_end, &inherit, 0);
        ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
        m_stderr = read_end;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
        // Standard output shares the pipe, so output() holds both streams and a test that compares
        // it also notices stray lines on standard output.
        startup.hStdOutput = write_end;
        startup.hStdError = write_end;
        // The quotes keep a path with spaces in one piece. CreateProcessW may write into the
        // command line, so it gets the string's own buffer and not a literal.
        std::wstring command = L"\"" + windows_path(NORVANE_EXE) + L"\"";
        if (!arguments.empty()) command += L" " + arguments;
        // Handle inheritance has to be on (the TRUE) for the child to use the standard handles set
        // in startup.
        m_started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                     &m_process) != FALSE;
        ::CloseHandle(write_end);
        // Reading on a thread of its own keeps the pipe from filling up and blocking the child
        // while a test waits for it to exit. The parent's write end is closed before this, since
        // ReadFile reports the end of the pipe only when no write handle is left; otherwise the
        // loop would never finish and join() would hang.
        m_reader = std::thread([this] {
            char buffer[512];
            DWORD read = 0;
            while (::ReadFile(m_stderr, buffer, sizeof buffer, &read, nullptr) && read > 0) {
                m_output.append(buffer, read);
            }
        });
    }
    ~Program()
    {
        // A wait of 0 ms only asks whether the child is still running. A test that failed early
        // leaves it so, and ending it closes its write end, which lets the reader finish. The
        // order matters: end the child, join the reader, and only then close the handle the reader
        // was using.
        if (m_started && ::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(m_process.hProcess, 1);
        }
        if (m_reader.joinable()) {
            m_reader.join();
        }
        ::CloseHandle(m_stderr);
        if (m_started) {
            ::CloseHandle(m_process.hProcess);
            ::CloseHandle(m_process.hThread);
        }
    }

    // Check this before id() or wait(): the process handle and id are filled in only by a
    // successful start.
    bool started() const { return m_started; }
    DWORD id() const { return m_process.dwProcessId; }

    // The exit code, or nullopt when it has not ended within `seconds`.
    std::optional<DWORD> wait(int seconds)
    {
        // A timeout leaves the process and the reader as they were, so the caller may wait again.
        // wait(0) returns at once and serves as a check that the program is still running.
        if (::WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(seconds) * 1000) != WAIT_OBJECT_0) {
            return std::nullopt;
        }
        DWORD code = 0;
        ::GetExitCodeProcess(m_process.hProcess, &code);
        // The process has ended, so the reader drains what is left in the pipe and stops. Joining
        // here makes output() complete once a code is returned; joinable() allows a later wait()
        // and the destructor to come after it.
        if (m_reader.joinable()) {
            m_reader.join();
        }
        return code;
    }
    const std::string& output() const { return m_output; }

private:
    bool m_started = false;
    PROCESS_INFORMATION m_process{};
    HANDLE m_stderr = nullptr;
    // Started in the constructor's body, when m_output below already exists, and joined before
    // either is destroyed.
    std::thread m_reader;
    std::string m_output;
};

// A top-level window of process `process` with class `window_class`.
HWND find_window_of(DWORD process, const wchar_t* window_class)
{
    // EnumWindows hands its callback a single LPARAM, so the question and the answer travel
    // together in this struct. It lives on the stack, which is enough because EnumWindows returns
    // only after the last callback.
    struct Search {
        DWORD process;
        const wchar_t* window_class;
        HWND found;
    } search{process, window_class, nullptr};
    ::EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t name[64];
            ::GetClassNameW(window, name, 64);
            // All three must hold. Visibility keeps a window that was created but not yet shown
            // from counting, so callers that poll go on until it is on screen.
            if (owner == s->process && std::wstring{name} == s->window_class && ::IsWindowVisible(window)) {
                s->found = window;
                // FALSE ends the enumeration at the first match. EnumWindows itself then returns
                // FALSE too, so the result is taken from found and not from its return value.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

using norvane::desktop::testing::have_display;

// Calls done() about every 50 ms until it is true or the time is up. It is asked at least once,
// even with 0 seconds, and it may store what it found in a captured variable, as the window
// searches below do.
template <class Predicate>
bool wait_until(Predicate done, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A store file in the user's Documents folder, to show that a failed start
// neither reads nor writes anything there.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = known_folder(FOLDERID_Documents) / L"Norvane";
        std::filesystem::create_directories(m_folder);
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the folder is listed and the program starts.
        std::ofstream(m_folder / L"memos.json", std::ios::binary) << k_store;
        // Taken after the store is written, so memos.json belongs to the expected set.
        m_before = files_under(m_folder);
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    void expect_store_untouched()
    {
        // The text shows a rewritten store; the set of paths shows anything added or removed
        // beside it.
        EXPECT_EQ(file_text(m_folder / L"memos.json"), k_store);
        EXPECT_EQ(files_under(m_folder), m_before);
    }

    static constexpr const char* k_store = "[\n  {\"id\": \"m-1\", \"title\": \"그대로\"}\n]\n";
    std::filesystem::path m_folder;
    std::set<std::filesystem::path> m_before;
};

// Standard error is in text mode: the line ends in CR LF.
constexpr const char* k_missing_line = "애플리케이션 실행 실패: WebView2 런타임이 설치되어 있지 않습니다.\r\n";

// Run without a display: the message box cannot show and returns at once.
TEST_F(StoreFixture, HeadlessWithoutRuntimeEndsWith101AndOneLine)
{
    // The reverse of NORVANE_SKIP_WITHOUT_DISPLAY: nobody would dismiss the box here and the wait
    // would run out.
    if (have_display()) {
        GTEST_SKIP() << "with a display the box waits for the user: see the next test";
    }
    Program program;
    ASSERT_TRUE(program.started());
    std::optional<DWORD> code = program.wait(60);
    ASSERT_TRUE(code.has_value()) << "still running";
    EXPECT_EQ(*code, 101u);
    // Compared as a whole, so a second line on either stream fails the test.
    EXPECT_EQ(program.output(), k_missing_line);
    expect_store_untouched();
}

// Run with a display: the box appears, says what is missing and where to get
// it, and the program ends only once it is dismissed.
TEST_F(StoreFixture, DisplayWithoutRuntimeShowsTheBoxUntilDismissed)
{
    NORVANE_SKIP_WITHOUT_DISPLAY();
    Program program;
    ASSERT_TRUE(program.started());
    HWND box = nullptr;
    // "#32770" is the system's window class for dialogs, message boxes included. The process id
    // keeps another program's dialog from matching.
    ASSERT_TRUE(wait_until([&] { return (box = find_window_of(program.id(), L"#32770")) != nullptr; }, 60))
        << "no message box; output: " << program.output();
    wchar_t title[64];
    ::GetWindowTextW(box, title, 64);
    EXPECT_EQ(std::wstring{title}, L"Norvane");
    wchar_t text[1024];
    ::GetDlgItemTextW(box, 0xFFFF, text, 1024);  // a message box's text control
    std::string shown = to_utf8(text);
    // rfind with position 0 can match only at the very start, so 0 means the text begins with this
    // sentence.
    EXPECT_EQ(shown.rfind("Norvane을 실행하려면 Microsoft Edge WebView2 런타임이 필요합니다.", 0), 0u) << shown;
    EXPECT_NE(shown.find("https://developer.microsoft.com/microsoft-edge/webview2/"), std::string::npos) << shown;
    EXPECT_NE(shown.find("WebView2 런타임이 설치되어 있지 않습니다."), std::string::npos) << shown;
    // A full second without an exit shows that the program is held by the box.
    EXPECT_FALSE(program.wait(1).has_value()) << "ended while the box was open";

    ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    std::optional<DWORD> code = program.wait(30);
    ASSERT_TRUE(code.has_value()) << "still running after the box was dismissed";
    EXPECT_EQ(*code, 101u);
    EXPECT_EQ(program.output(), k_missing_line);
    expect_store_untouched();
}

// The stand-in runtime registered for this user as the runtime's updater
// would, its DLL where the runtime keeps the client.
class RegisteredStandin : public ::testing::Test {
protected:
    static constexpr const wchar_t* k_clients =
        L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
    static constexpr const wchar_t* k_state =
        L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

    void SetUp() override
    {
        // The folder is named after the same version that is registered as "pv" below; change them
        // together.
        m_folder = known_folder(FOLDERID_LocalAppData) / L"NorvaneStandin" / L"120.0.2210.91";
        std::filesystem::create_directories(m_folder / L"EBWebView" / L"x64");
        std::filesystem::copy_file(windows_path(NORVANE_STANDIN_DLL),
                                   m_folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll",
                                   std::filesystem::copy_options::overwrite_existing);
        set_text(k_clients, L"pv", L"120.0.2210.91");
        set_text(k_state, L"EBWebView", m_folder.wstring());
        // Closing the window ends the program here, as it does for a user who
        // turned the tray off.
        std::filesystem::create_directories(m_settings.parent_path());
        std::ofstream(m_settings, std::ios::binary) << "{\"closeToTray\": false}";
    }
    void TearDown() override
    {
        // Takes the whole Norvane settings folder, not just the file. The error_code overload
        // keeps a failed removal from throwing out of the teardown.
        std::error_code removed;
        std::filesystem::remove_all(m_settings.parent_path(), removed);
        ::RegDeleteKeyExW(HKEY_CURRENT_USER, k_clients, KEY_WOW64_32KEY, 0);
        ::RegDeleteKeyExW(HKEY_CURRENT_USER, k_state, KEY_WOW64_32KEY, 0);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder.parent_path(), ignored);
    }
    static void set_text(const wchar_t* key, const wchar_t* name, const std::wstring& value)
    {
        // Writes to the 32-bit registry view, and TearDown deletes from the same view; with
        // different flags the keys could stay behind and affect later runs.
        HKEY opened = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY, nullptr,
                                    &opened, nullptr),
                  ERROR_SUCCESS);
        ::RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        ::RegCloseKey(opened);
    }

    std::filesystem::path m_folder;
    // Set when the fixture is constructed, so it is ready before SetUp writes to it.
    const std::filesystem::path m_settings =
        known_folder(FOLDERID_RoamingAppData) / L"Norvane" / L"settings.json";
};

// The stand-in plays `faults` for the programs started while this lives.
class StandinFaults {
public:
    // A child gets a copy of this process's environment when it is created, so this object must
    // exist before the Program it is meant for. Clearing the variable later does not reach a child
    // already running.
    explicit StandinFaults(const wchar_t* faults) { ::SetEnvironmentVariableW(L"NORVANE_STANDIN_FAULTS", faults); }
    ~StandinFaults() { ::SetEnvironmentVariableW(L"NORVANE_STANDIN_FAULTS", nullptr); }
};

TEST_F(RegisteredStandin, ClosingWhileTheControlIsMadeEndsWithZero)
{
    NORVANE_SKIP_WITHOUT_DISPLAY();
    StandinFaults faults(L"hold-controller");
    Program program;
    ASSERT_TRUE(program.started());
    HWND window = nullptr;
    ASSERT_TRUE(wait_until([&] { return (window = find_window_of(program.id(), L"NorvaneMainWindow")) != nullptr; },
                           60))
        << "no main window; output: " << program.output();
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    std::optional<DWORD> code = program.wait(30);
    ASSERT_TRUE(code.has_value()) << "still running after its window was closed";
    // A close this early must still count as a normal end, not as a failed start with 101.
    EXPECT_EQ(*code, 0u) << program.output();
    // (The update check may say that this build has no server; no start failure.)
    EXPECT_EQ(program.output().find("애플리케이션 실행 실패"), std::string::npos) << program.output();
}

TEST_F(RegisteredStandin, AGpuThatFailsAtStartIsTurnedOffAndTheChoiceKept)
{
    NORVANE_SKIP_WITHOUT_DISPLAY();
    const std::filesystem::path settings = known_folder(FOLDERID_RoamingAppData) / L"Norvane" / L"settings.json";
    // Drops the settings SetUp wrote, so the test starts from exactly the text below.
    std::error_code ignored;
    std::filesystem::remove(settings, ignored);
    // A key of someone else's stays as it is.
    std::filesystem::create_directories(settings.parent_path());
    std::ofstream(settings, std::ios::binary) << "{\"theirs\": [1, 2], \"closeToTray\": false}";
    {
        // The inner block ends the program and clears the fault before the settings are read for
        // the final checks.
        StandinFaults faults(L"gpu-at-start");
        Program program;
        ASSERT_TRUE(program.started());
        // The file already exists without this key, so its appearance shows that the running
        // program has saved its choice.
        ASSERT_TRUE(wait_until([&] { return file_text(settings).find("webViewGpu") != std::string::npos; }, 60))
            << "nothing remembered; output: " << program.output();
        // Looked up once, without polling: the window is expected to be visible by the time the
        // choice is saved.
        HWND window = find_window_of(program.id(), L"NorvaneMainWindow");
        ASSERT_NE(window, nullptr) << program.output();
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        std::optional<DWORD> code = program.wait(30);
        ASSERT_TRUE(code.has_value()) << "still running after its window was closed";
        EXPECT_EQ(*code, 0u) << program.output();
        EXPECT_NE(program.output().find("the web view could not draw with the GPU"), std::string::npos)
            << program.output();
    }
    const std::string kept = file_text(settings);
    // Matches the exact spelling, with one space after the colon, so a change in how settings are
    // formatted also shows here.
    EXPECT_NE(kept.find("\"webViewGpu\": false"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"theirs\""), std::string::npos) << kept;
    std::filesystem::remove_all(settings.parent_path(), ignored);
}

TEST_F(RegisteredStandin, OpensTheWindowAndASecondStartStepsAside)
{
    NORVANE_SKIP_WITHOUT_DISPLAY();
    // Stays open until the end of the test, so the second start meets a running program.
    Program first;
    ASSERT_TRUE(first.started());
    HWND window = nullptr;
    ASSERT_TRUE(wait_until([&] { return (window = find_window_of(first.id(), L"NorvaneMainWindow")) != nullptr; },
                           60))
        << "no main window; output: " << first.output();
    wchar_t title[64];
    ::GetWindowTextW(window, title, 64);
    EXPECT_EQ(std::wstring{title}, L"Norvane");
    RECT client{};
    ::GetClientRect(window, &client);
    // The client area leaves out the title bar and borders, so these are the sizes of the content
    // itself.
    EXPECT_EQ(client.right - client.left, 1200);  // wine runs at 96 DPI
    EXPECT_EQ(client.bottom - client.top, 860);

    Program second;
    ASSERT_TRUE(second.started());
    std::optional<DWORD> second_code = second.wait(60);
    ASSERT_TRUE(second_code.has_value()) << "the second start kept running";
    EXPECT_EQ(*second_code, 0u);
    // Stepping aside is silent on both streams, and the exit code of 0 tells it from a failed
    // start.
    EXPECT_EQ(second.output(), "");
    EXPECT_FALSE(first.wait(0).has_value()) << "the first one ended: " << first.output();

    ::PostMessageW(window, WM_CLOSE, 0, 0);
    // The earlier wait(0) timed out and left the reader running, so this wait works as if it were
    // the first.
    std::optional<DWORD> first_code = first.wait(30);
    ASSERT_TRUE(first_code.has_value()) << "still running after its window was closed";
    EXPECT_EQ(*first_code, 0u);
}

}  // namespace
