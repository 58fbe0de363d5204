// The Windows updater (WinHTTP) against the loopback HTTPS server of
// run_updater_tests.sh, whose CA only this test's wine prefix trusts. The
// script signs the packages and passes, in the environment:
//   NORVANE_TEST_SERVER       https://localhost:<port>
//   NORVANE_TEST_UNTRUSTED_SERVER  the same server with a certificate of a CA nothing trusts
//   NORVANE_TEST_FIXTURES     the fixtures folder, as this program names it
//   NORVANE_TEST_FIXTURES_UNIX  the same folder, as the server names it
// The fixtures: routes.json (read by the server at every request), key.txt
// (the configured public key), installer.exe (a stand-in installer) with its
// release signature installer.minisig, tampered.exe, stranger.minisig (the
// same file signed by another key) and linux.minisig (signed for another
// platform).
//
// Run with --accept-update <download folder> <marker>, the program is the
// running Norvane of the accepted-update test instead: it checks, accepts and
// ends when the installer has started.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "commands/update_check.h"
#include "names.h"
#include "shell/update/http_updater.h"

namespace norvane::update {
namespace {

using Json = nlohmann::json;
using test::names_in;

// Gives the same empty string for an unset variable as for an empty one, so SetUp can detect a run
// without the script through empty().
std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// A file that cannot be opened reads as empty instead of raising an error. The accepted-update
// test relies on this while it polls for a marker that may not exist yet.
std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Binary mode keeps the bytes exact, since text mode on Windows would write "\n" as "\r\n" and
// later byte comparisons would fail.
void write_file(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string trimmed(std::string text)
{
    // Removes line ends only, so "abc\r\n" becomes "abc" and trailing spaces stay. The empty()
    // test has to come first because back() on an empty string is undefined.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

std::string base64_of_file(const std::filesystem::path& file)
{
    // The script writes each signature's Base64 beside it.
    return trimmed(read_file(file.string() + ".b64"));
}

const std::filesystem::path& fixtures()
{
    // The environment is read on the first call and kept for the whole process, so the returned
    // reference stays valid.
    static const std::filesystem::path folder = env("NORVANE_TEST_FIXTURES");
    return folder;
}

// For the "file" entries of a route, which the server opens itself and therefore needs under its
// own name for the folder.
std::string unix_fixture(const std::string& name) { return env("NORVANE_TEST_FIXTURES_UNIX") + "/" + name; }

std::string server_url(const std::string& path) { return env("NORVANE_TEST_SERVER") + path; }

// What the endpoint template in config() becomes for target windows-x86_64 and version 0.5.5.
// Change the template, the version or this path together, or the server has no route for the
// check.
const std::string k_endpoint_path = "/api/update/orvik512/Norvane/windows-x86_64/0.5.5";
const std::string k_package_path = "/download/Norvane_0.6.0_x64-setup.exe";

// Builds an update description offering 0.6.0, which is newer than the 0.5.5 in config(). The
// default url is evaluated at each call, so the environment is read when a test runs and not at
// start-up.
Json description(const std::string& signature_file, const std::string& url = server_url(k_package_path))
{
    return Json{{"version", "0.6.0"},
                {"pub_date", "2026-12-01T09:00:00Z"},
                {"platforms",
                 {{"windows-x86_64", {{"url", url}, {"signature", base64_of_file(fixtures() / signature_file)}}}}}};
}

void set_routes(const Json& routes)
{
    // The server may read routes.json at any moment, so the new table is written beside it and
    // renamed over it; a request then sees the old table or the new one, not half a file. The
    // whole table is replaced, so no route of an earlier test survives.
    std::filesystem::path next = fixtures() / "routes.json.next";
    write_file(next, routes.dump());
    std::filesystem::rename(next, fixtures() / "routes.json");
}

// Plays the application for the code under test: hands out a borrowed updater, which must outlive
// it, and agrees to each dialog while recording the texts in order.
class RecordingApp final : public AppHandle {
public:
    explicit RecordingApp(Updater* updater) : m_updater(updater) {}

    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }
    // Runs the task on the calling thread, so its work is done when spawn returns and the dialogs
    // can be read without a lock.
    void spawn(std::function<void()> task) override { task(); }
    Result<bool> show_dialog(const platform::DialogRequest& request) override
    {
        dialogs.push_back(request.text);
        return true;  // closes notices, accepts the question
    }
    Result<Updater*> updater() override { return m_updater; }
    [[noreturn]] void restart() override
    {
        // An installer-based update ends the program itself; reaching here is a fault.
        std::fprintf(stderr, "restart reached after a Windows install\n");
        // Ends at once, without destructors or exit handlers. The parent test recognises code 7 in
        // its exit-code message.
        std::_Exit(7);
    }

    std::vector<std::string> dialogs;

private:
    class NoClipboard final : public platform::Clipboard {
        Result<void> write_text(std::string_view) override { return fail("no clipboard in tests"); }
    };
    Updater* m_updater;
    platform::FixedFolders m_folders{std::nullopt, std::nullopt};
    NoClipboard m_clipboard;
};

UpdaterConfig config(const std::filesystem::path& work)
{
    UpdaterConfig c;
    // The updater fills in both placeholders; the result has to match k_endpoint_path.
    c.endpoint = server_url("/api/update/orvik512/Norvane/{{target}}/{{current_version}}");
    c.public_key = trimmed(read_file(fixtures() / "key.txt"));
    c.target = std::string{current_target()};
    c.current_version = "0.5.5";
    c.executable = work / "Programs" / "Norvane" / "norvane.exe";
    c.download_folder = work / "downloads";
    c.limits.connect_timeout = std::chrono::seconds(5);
    // Far shorter than the 20-second totals below, so a server that goes quiet can be given up on
    // long before a whole check or download runs out of time.
    c.limits.stall_time = std::chrono::seconds(1);
    c.limits.check_timeout = std::chrono::seconds(20);
    c.limits.download_timeout = std::chrono::seconds(20);
    // 65,536 bytes. The endless-description row expects the error about size, so this limit has to
    // be reached before check_timeout.
    c.limits.max_description_bytes = 64 * 1024;
    c.limits.max_package_bytes = 4 * 1024 * 1024;
    return c;
}

class WindowsUpdater : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing runs against a
        // missing server.
        ASSERT_FALSE(env("NORVANE_TEST_SERVER").empty()) << "run through run_updater_tests.sh";
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A parameterised test's name contains a slash, as in IsReportedAndInstallsNothing/<row>,
        // so each row gets a nested folder of its own. Clearing it first drops what a previous run
        // left.
        m_work = fixtures() / "work" / (std::string{info->name()});
        std::filesystem::remove_all(m_work);
        std::filesystem::create_directories(m_work / "Programs" / "Norvane");
        write_file(m_work / "Programs" / "Norvane" / "norvane.exe", k_installed);
    }

    // Returns null after recording a failure, because a fatal ASSERT cannot be used in a function
    // that returns a value; callers must check. The streamed error() is evaluated only when the
    // expectation fails, so it is not touched on success.
    std::unique_ptr<Updater> make()
    {
        Result<std::unique_ptr<Updater>> made = make_updater(config(m_work));
        EXPECT_TRUE(made.has_value()) << made.error();
        return made ? std::move(*made) : nullptr;
    }

    // The manual check's reply, with the dialogs it showed.
    Result<std::string> manual_check(std::vector<std::string>* dialogs = nullptr)
    {
        std::unique_ptr<Updater> updater = make();
        if (!updater) {
            return fail("no updater");
        }
        // Declared after the updater and so destroyed before it, which keeps the borrowed pointer
        // valid.
        RecordingApp app{updater.get()};
        Result<std::string> reply = manual_check_update(app);
        if (dialogs != nullptr) {
            *dialogs = app.dialogs;
        }
        return reply;
    }

    void expect_installed_program_untouched()
    {
        EXPECT_EQ(read_file(m_work / "Programs" / "Norvane" / "norvane.exe"), k_installed);
        // Comparing the whole folder listing also catches extra files left beside the program,
        // which the content check alone would miss.
        EXPECT_EQ(names_in(m_work / "Programs" / "Norvane"), std::set<std::string>{"norvane.exe"});
    }

    const std::string k_installed = "MZ the installed 0.5.5";
    std::filesystem::path m_work;
};

// One server behaviour and the manual check's error for it.
struct Row {
    const char* name;
    // A function and not a ready value, because descriptions read the environment and the
    // signature files; that has to wait until the test runs, while k_rows is built during static
    // initialisation.
    std::function<Json()> routes;
    // Also selects the dialogs the test expects: the install prefix means a question and an error,
    // the check prefix means none.
    std::string prefix;
    std::string fragment;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name; otherwise it would
// dump the struct's raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The first rows fail during the check and the later ones after the update was accepted. A path
// without a route is answered with 404, which is why "not found" has an empty table and "package
// not found" lists just the endpoint.
const Row k_rows[] = {
    {"not found", [] { return Json::object(); }, "업데이트 확인 실패: ", "상태가 404"},
    {"server error", [] { return Json{{k_endpoint_path, {{"status", 500}, {"body", "down"}}}}; },
     "업데이트 확인 실패: ", "상태가 500"},
    {"description is not JSON", [] { return Json{{k_endpoint_path, {{"body", "{\"version\":"}}}}; },
     "업데이트 확인 실패: ", "JSON"},
    {"redirect to http",
     [] { return Json{{k_endpoint_path, {{"redirect", "http://localhost:1/api/update"}}}}; }, "업데이트 확인 실패: ",
     "HTTPS가 아닌 주소"},
    {"package url is not https",
     [] { return Json{{k_endpoint_path, {{"body", description("installer.minisig", "http://localhost:1/a").dump()}}}}; },
     "업데이트 확인 실패: ", "HTTPS가 아닙니다"},
    {"stalled server", [] { return Json{{k_endpoint_path, {{"stall", true}, {"body", "{\"ver"}}}}; },
     "업데이트 확인 실패: ", "시간이 초과"},
    {"endless description", [] { return Json{{k_endpoint_path, {{"endless", true}}}}; }, "업데이트 확인 실패: ",
     "크기"},
    {"tampered package",
     [] {
         // The signature belongs to installer.exe but the server sends tampered.exe, so the
         // description is in order and the file's bytes are what fails.
         return Json{{k_endpoint_path, {{"body", description("installer.minisig").dump()}}},
                     {k_package_path, {{"file", unix_fixture("tampered.exe")}}}};
     },
     "업데이트 설치 실패: ", "파일의 서명이 맞지 않습니다"},
    {"signed by another key",
     [] {
         // Here the file is the genuine one and the signature comes from a key other than the
         // configured one, so the error must name the key and not the content.
         return Json{{k_endpoint_path, {{"body", description("stranger.minisig").dump()}}},
                     {k_package_path, {{"file", unix_fixture("installer.exe")}}}};
     },
     "업데이트 설치 실패: ", "다른 키"},
    {"signed for another platform",
     [] {
         // The description still lists this under windows-x86_64, so the mismatch can be noticed
         // only from what the signature itself says.
         return Json{{k_endpoint_path, {{"body", description("linux.minisig").dump()}}},
                     {k_package_path, {{"file", unix_fixture("installer.exe")}}}};
     },
     "업데이트 설치 실패: ", "다른 플랫폼(linux-x86_64)"},
    {"truncated download",
     [] {
         // The signature is the right one, and the expected text is about the download not
         // finishing, which keeps a cut connection apart from a signature mismatch.
         return Json{{k_endpoint_path, {{"body", description("installer.minisig").dump()}}},
                     {k_package_path, {{"truncate", true}, {"file", unix_fixture("installer.exe")}}}};
     },
     "업데이트 설치 실패: ", "끝까지"},
    {"package not found",
     [] { return Json{{k_endpoint_path, {{"body", description("installer.minisig").dump()}}}}; },
     "업데이트 설치 실패: ", "상태가 404"},
    {"package redirected to http",
     [] {
         // The address in the description is HTTPS and passes; the redirect target is what must be
         // refused.
         return Json{{k_endpoint_path, {{"body", description("installer.minisig").dump()}}},
                     {k_package_path, {{"redirect", "http://localhost:1/plain"}}}};
     },
     "업데이트 설치 실패: ", "HTTPS가 아닌 주소"},
};

class ServerBehaviour : public WindowsUpdater, public ::testing::WithParamInterface<Row> {};

TEST_P(ServerBehaviour, IsReportedAndInstallsNothing)
{
    const Row& row = GetParam();
    set_routes(row.routes());
    std::vector<std::string> dialogs;

    Result<std::string> reply = manual_check(&dialogs);

    // The streamed *reply is evaluated only if the assertion fails, which is exactly when a value
    // exists.
    ASSERT_FALSE(reply.has_value()) << *reply;
    EXPECT_TRUE(reply.error().starts_with(row.prefix)) << reply.error();
    EXPECT_NE(reply.error().find(row.fragment), std::string::npos) << reply.error();
    if (row.prefix == "업데이트 설치 실패: ") {
        // The question, then the error the user is told about.
        ASSERT_EQ(dialogs.size(), 2U);
        EXPECT_EQ(dialogs[1], reply.error());
    } else {
        // A failed check reaches the user through the reply alone, with no dialog.
        EXPECT_TRUE(dialogs.empty());
    }
    expect_installed_program_untouched();
    // A rejected or partial package must not stay behind in the download folder.
    EXPECT_TRUE(names_in(m_work / "downloads").empty());
}

INSTANTIATE_TEST_SUITE_P(Rows, ServerBehaviour, ::testing::ValuesIn(k_rows), test::RowName{});

// Status 204 is a success and not an error: the reply carries one text and the single notice
// another.
TEST_F(WindowsUpdater, NoContentIsNoUpdate)
{
    set_routes(Json{{k_endpoint_path, {{"status", 204}}}});
    std::vector<std::string> dialogs;

    Result<std::string> reply = manual_check(&dialogs);

    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(*reply, "최신 버전입니다.");
    EXPECT_EQ(dialogs, std::vector<std::string>{"현재 최신 버전을 사용 중입니다."});
    expect_installed_program_untouched();
}

TEST_F(WindowsUpdater, ACheckRemovesTheInstallersThatAnEarlierRunLeft)
{
    std::filesystem::path downloads = m_work / "downloads";
    std::filesystem::create_directories(downloads);
    write_file(downloads / "Norvane-update-0123456789abcdef.exe", "MZ half");
    write_file(downloads / "Norvane-update-fedcba9876543210.exe", "MZ still downloading");
    write_file(downloads / "notes.txt", "not ours");
    // Open without sharing, as a download in progress holds it.
    HANDLE busy = ::CreateFileW((downloads / "Norvane-update-fedcba9876543210.exe").c_str(), GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null. Without the open handle the
    // test would not cover a file that cannot be deleted.
    ASSERT_NE(busy, INVALID_HANDLE_VALUE);
    set_routes(Json{{k_endpoint_path, {{"status", 204}}}});

    std::unique_ptr<Updater> updater = make();
    ASSERT_TRUE(updater);
    Result<std::optional<AvailableUpdate>> found = updater->check();
    ::CloseHandle(busy);

    // A leftover that cannot be removed must not make the check itself fail.
    ASSERT_TRUE(found.has_value()) << found.error();
    // The unused installer is gone, the one held open stays, and notes.txt stays because its name
    // does not follow the updater's pattern.
    EXPECT_EQ(names_in(downloads), (std::set<std::string>{"Norvane-update-fedcba9876543210.exe", "notes.txt"}));
}

TEST_F(WindowsUpdater, AServerWithACertificateNobodyTrustsIsRefused)
{
    set_routes(Json{{k_endpoint_path, {{"status", 204}}}});
    UpdaterConfig c = config(m_work);
    // Only the origin differs from config(), so the 204 route would answer this request if the
    // connection were accepted; the certificate is then the one reason left to fail.
    c.endpoint = env("NORVANE_TEST_UNTRUSTED_SERVER") + "/api/update/orvik512/Norvane/{{target}}/{{current_version}}";
    Result<std::unique_ptr<Updater>> updater = make_updater(std::move(c));
    ASSERT_TRUE(updater.has_value()) << updater.error();

    Result<std::optional<AvailableUpdate>> found = (*updater)->check();

    ASSERT_FALSE(found.has_value()) << "an untrusted server was believed";
    EXPECT_NE(found.error().find("인증서를 확인하지 못했습니다"), std::string::npos) << found.error();
}

// The accepted update runs in a program of its own, since it ends the program.
TEST_F(WindowsUpdater, AcceptedUpdateStartsTheSignedInstallerSilentlyAndEnds)
{
    // Covers both redirect forms: the check is sent to a full HTTPS address, the package to a bare
    // path that must be resolved against the server's origin.
    set_routes(Json{{k_endpoint_path, {{"redirect", server_url("/current.json")}}},
                    {"/current.json", {{"body", description("installer.minisig").dump()}}},
                    // A Location without the origin, as servers often send.
                    {k_package_path, {{"redirect", "/mirror/setup.exe"}}},
                    {"/mirror/setup.exe", {{"file", unix_fixture("installer.exe")}}}});
    std::filesystem::path marker = m_work / "installer-marker.txt";

    wchar_t self[MAX_PATH];
    ASSERT_GT(::GetModuleFileNameW(nullptr, self, MAX_PATH), 0U);
    std::wstring command_line = L"\"" + std::wstring{self} + L"\" --accept-update \"" + m_work.wstring() + L"\"";
    // Must come before CreateProcessW, which copies this environment for the child; the installer
    // the child starts inherits it in turn and so knows where to write.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"NORVANE_TEST_MARKER", marker.c_str()));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION probe{};
    // CreateProcessW may modify the command line, so it gets the string's own writable buffer.
    ASSERT_TRUE(::CreateProcessW(self, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &probe));
    ::CloseHandle(probe.hThread);
    // The child may use up to 20 seconds for the check and 20 for the download, so 60 leaves room
    // for both.
    ASSERT_EQ(::WaitForSingleObject(probe.hProcess, 60'000), WAIT_OBJECT_0);
    DWORD exit_code = 99;
    ::GetExitCodeProcess(probe.hProcess, &exit_code);
    ::CloseHandle(probe.hProcess);
    // accept_update itself returns only 4 or 5, so 0 means the process was ended by the
    // installation.
    EXPECT_EQ(exit_code, 0U) << "5: no update installed, 7: restart reached";

    // The installer was started from the download folder, silently.
    std::string started;
    // The installer runs on its own after the child ended and may not have written yet; this waits
    // up to about 10 seconds, 100 times 100 ms.
    for (int i = 0; i < 100 && started.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        started = read_file(marker);
    }
    ASSERT_FALSE(started.empty()) << "the installer did not run";
    EXPECT_TRUE(started.starts_with("started \"")) << started;
    EXPECT_NE(started.find("downloads\\Norvane-update-"), std::string::npos) << started;
    EXPECT_TRUE(trimmed(started).ends_with("\" /S")) << started;
    expect_installed_program_untouched();
}

// The running program of the accepted-update test.
int accept_update(const std::filesystem::path& work)
{
    Result<std::unique_ptr<Updater>> updater = make_updater(config(work));
    if (!updater) {
        std::fprintf(stderr, "%s\n", updater.error().c_str());
        return 4;
    }
    RecordingApp app{updater->get()};
    Result<std::string> reply = manual_check_update(app);
    // Reached only when manual_check_update returns, which means no installation ended the
    // process; the reply or error is printed to explain the 5.
    std::fprintf(stderr, "no update installed: %s\n", reply ? reply->c_str() : reply.error().c_str());
    return 5;
}

}  // namespace
}  // namespace norvane::update

int main(int argc, char** argv)
{
    // Handled before GoogleTest starts, so the child process performs the one update and runs no
    // tests of its own.
    if (argc == 3 && std::string_view{argv[1]} == "--accept-update") {
        return norvane::update::accept_update(argv[2]);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
