// The updater against a loopback HTTPS server with a test CA, and packages
// signed with the minisign tool, driven through the manual and automatic checks.
#include "shell/update/http_updater.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "commands/update_check.h"
#include "shell/update/build_config.h"
#include "shell/update/package_check.h"
#include "names.h"
#include "update_test_support.h"

namespace norvane::update {
namespace {

using testing::FakeApp;
using testing::read_file;
using testing::SignatureForm;
using testing::write_file;
using Json = nlohmann::json;

// The two builds differ only in the version digits, so comparing file contents tells which one is
// installed.
const std::string k_old_build = "#!/bin/sh\necho installed 0.5.5\n";
const std::string k_new_build = "#!/bin/sh\necho installed 0.6.0\n";
// New files do not normally get this mode, so an install that fails to carry the old permissions
// over shows up in expect_installed.
constexpr mode_t k_installed_mode = 0750;

// These strings are set at start-up in the order they are written here. The target names must stay
// above k_rows, which copies them into its expected error texts while it is itself being built.
const std::string k_target{current_target()};
// A platform that is not this one.
const std::string k_other_target = k_target.starts_with("windows") ? "linux-x86_64" : "windows-x86_64";

// This is the endpoint from config() with its placeholders filled in. The version must match
// current_version there; otherwise the updater asks for a path without a route and gets a 404.
std::string endpoint_path()
{
    return "/api/update/orvik512/Norvane/" + std::string{current_target()} + "/0.5.5";
}

// What every test in this file shares: the server, two keys and signed packages.
struct World {
    // Members are built from top to bottom and destroyed in reverse. The folder comes first
    // because the server and the keys write into it, and it is removed only after the server
    // process has been killed.
    testing::TempDir dir;
    testing::UpdateServer server{dir.path()};
    testing::SigningKey trusted = testing::make_signing_key(dir.path(), "trusted");
    testing::SigningKey stranger = testing::make_signing_key(dir.path(), "stranger");
    std::filesystem::path package = dir.path() / "package";
    std::filesystem::path tampered = dir.path() / "tampered";
    std::filesystem::path older_package = dir.path() / "older";
    std::string signature;         // by the trusted key with the release script, prehashed
    std::string legacy_signature;  // by the trusted key, the older form
    std::string stranger_signature;
    // Genuine signatures by the trusted key that bind the package to something else.
    std::string older_signature;  // a real 0.5.0 build, signed as such
    std::string other_platform_signature;
    std::string other_product_signature;
    std::string no_version_signature;

    // The keys and the server already exist when this body runs. The package is signed several
    // times and each signing writes the same .minisig file, so the texts are kept in strings.
    World()
    {
        write_file(package, k_new_build);
        std::string flipped = k_new_build;
        // The last character is the newline, so size() - 2 is the final digit: "0.6.0" becomes
        // "0.6.1". The length stays the same, which leaves the content as the only difference that
        // a check can find.
        flipped[flipped.size() - 2] = '1';
        write_file(tampered, flipped);
        write_file(older_package, "#!/bin/sh\necho installed 0.5.0\n");
        const std::string release = release_comment("0.6.0", k_target);
        signature = testing::sign_release(trusted, package, "0.6.0", k_target);
        legacy_signature = testing::sign_file(trusted, package, SignatureForm::legacy, release);
        stranger_signature = testing::sign_file(stranger, package, SignatureForm::prehashed, release);
        older_signature = testing::sign_release(trusted, older_package, "0.5.0", k_target);
        // The bytes are the same as in the good package. Only the platform in the signed comment
        // differs, so a check of the file signature alone would accept it.
        other_platform_signature = testing::sign_release(trusted, package, "0.6.0", k_other_target);
        // sign_release takes a version and a target but no product name, so a comment for another
        // product has to be written out and signed through sign_file.
        other_product_signature =
            testing::sign_file(trusted, package, SignatureForm::prehashed, "Notevane 0.6.0 " + k_target);
        no_version_signature = testing::sign_file(trusted, package, SignatureForm::prehashed, "Norvane " + k_target);
    }
};

// Builds the JSON that the update endpoint returns, with a single entry for the running platform.
// The signature is the Base64 of the whole .minisig text, and the notes key is left out altogether
// when there are no notes.
Json description(const std::string& version, const std::string& url, const std::string& minisig,
                 std::optional<std::string> notes = std::nullopt)
{
    // nlohmann::json turns a brace list into an object when each item is a pair that starts with a
    // string. The extra braces around the platform entry are what make it an object with one key
    // instead of an array.
    Json d{{"version", version},
           {"pub_date", "2026-12-01T09:00:00Z"},
           {"platforms", {{std::string{current_target()}, {{"url", url}, {"signature", testing::base64(minisig)}}}}}};
    if (notes) {
        d["notes"] = *notes;
    }
    return d;
}

// "a\nb" becomes "a\r\nb". The signature values themselves stay as they are; only the line ends
// change.
std::string with_crlf(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string with_trusted_comment(const std::string& minisig, const std::string& comment)
{
    // The search starts at the first line break because the first line, "untrusted comment: ",
    // contains the same words. The old text is cut up to its line break, so the signature lines
    // that follow stay byte for byte and no longer cover the new comment.
    std::size_t start = minisig.find("trusted comment: ", minisig.find('\n'));
    std::size_t end = minisig.find('\n', start);
    return minisig.substr(0, start) + "trusted comment: " + comment + minisig.substr(end);
}

class UpdaterOverHttps : public ::testing::Test {
protected:
    // Runs once per test suite, not per test. The plain tests and the parameterised
    // ServerBehaviour tests are separate suites, so each group gets its own World with new keys
    // and a new server, while tests within a group share one.
    static void SetUpTestSuite() { s_world = new World; }
    static void TearDownTestSuite()
    {
        delete s_world;
        // The pointer is cleared because the next suite stores its own World in the same static
        // member.
        s_world = nullptr;
    }

    void SetUp() override
    {
        m_installed = m_install_dir.path() / "norvane";
        write_file(m_installed, k_old_build);
        // The mode is set after writing, since a newly created file gets its mode from the umask.
        // Each test has its own install folder, so an installed update does not carry over to the
        // next test.
        std::filesystem::permissions(m_installed, static_cast<std::filesystem::perms>(k_installed_mode));
    }

    World& world() { return *s_world; }

    UpdaterConfig config()
    {
        UpdaterConfig c;
        // The placeholders are left for the updater to fill in from target and current_version
        // below. The result must equal endpoint_path().
        c.endpoint = world().server.url("/api/update/orvik512/Norvane/{{target}}/{{current_version}}");
        c.public_key = world().trusted.configured;
        c.target = std::string{current_target()};
        c.current_version = "0.5.5";
        c.executable = m_installed;
        c.test_ca_file = world().server.ca_file();
        c.limits.connect_timeout = std::chrono::seconds(5);
        // Much shorter than the 20 second limits below, so the rows with a stalled server need not
        // wait for a whole check or download to time out.
        c.limits.stall_time = std::chrono::seconds(1);
        c.limits.check_timeout = std::chrono::seconds(20);
        c.limits.download_timeout = std::chrono::seconds(20);
        // The limits are 65536 bytes for the description and 1048576 for the package. The genuine
        // data here is far smaller, so only the endless replies should run into them.
        c.limits.max_description_bytes = 64 * 1024;
        c.limits.max_package_bytes = 1024 * 1024;
        return c;
    }

    std::unique_ptr<Updater> make(UpdaterConfig c)
    {
        Result<std::unique_ptr<Updater>> made = make_updater(std::move(c));
        // The text after << is evaluated only when the expectation fails, so error() is not called
        // on a result that holds a value. The failure is not fatal and the caller gets a null
        // pointer, which is why the tests follow make with ASSERT_TRUE(updater).
        EXPECT_TRUE(made.has_value()) << made.error();
        return made ? std::move(*made) : nullptr;
    }

    void expect_untouched()
    {
        // Content and mode are both compared, so a refused update that rewrote the file or changed
        // its permissions would be noticed.
        EXPECT_EQ(read_file(m_installed), k_old_build);
        EXPECT_EQ(std::filesystem::status(m_installed).permissions(),
                  static_cast<std::filesystem::perms>(k_installed_mode));
    }

    void expect_installed(const std::string& bytes)
    {
        // The new program must have the mode of the one it replaced, not the mode of a freshly
        // created file.
        EXPECT_EQ(read_file(m_installed), bytes);
        EXPECT_EQ(std::filesystem::status(m_installed).permissions(),
                  static_cast<std::filesystem::perms>(k_installed_mode));
    }

    // Nothing but the installed program is left in its folder.
    void expect_no_leftovers()
    {
        EXPECT_EQ(test::names_in(m_install_dir.path()), std::set<std::string>{"norvane"});
    }

    static World* s_world;
    testing::TempDir m_install_dir;
    std::filesystem::path m_installed;
};

World* UpdaterOverHttps::s_world = nullptr;

// One server behaviour and what the manual check makes of it.
struct Row {
    const char* name;
    // A function and not a finished value, because the table is built at program start, when there
    // is no World yet and the server's port and the signatures are unknown.
    std::function<Json(World&)> routes;
    // Says how far the manual check gets: failing before an offer is made, finding nothing newer,
    // failing after the user accepted, or replacing the program and restarting.
    enum class Ends { check_error, up_to_date, install_error, installed } ends;
    std::string fragment;  // in the error text; for installed, unused
    // Changes the good configuration before the updater is made. The row for an untrusted
    // certificate uses it to drop the test CA.
    std::function<void(UpdaterConfig&)> adjust = nullptr;
};

const std::string k_package_path = "/download/norvane-0.6.0";

// 0.6.0 is newer than the running 0.5.5, so these descriptions lead to an offer unless something
// else in the row stops them.
Json offer(World& w, const std::string& minisig, const std::string& package_path = k_package_path)
{
    return description("0.6.0", w.server.url(package_path), minisig);
}

// Each row changes one thing about an otherwise good exchange, so the fragment ties the failure to
// its cause. Routes are matched by path, and a path that is not listed is answered with 404. The
// fragments are parts of the updater's Korean messages and must be changed together with them.
const Row k_rows[] = {
    {"no content means no update", [](World&) { return Json{{endpoint_path(), {{"status", 204}}}}; },
     Row::Ends::up_to_date, ""},
    {"not found", [](World&) { return Json::object(); }, Row::Ends::check_error, "상태가 404"},
    {"server error",
     [](World&) { return Json{{endpoint_path(), {{"status", 500}, {"body", "{\"error\":\"down\"}"}}}}; },
     Row::Ends::check_error, "상태가 500"},
    {"description is not JSON",
     [](World&) { return Json{{endpoint_path(), {{"status", 200}, {"body", "{\"version\": \"0.6.0\","}}}}; },
     Row::Ends::check_error, "JSON"},
    {"description without platforms",
     [](World&) { return Json{{endpoint_path(), {{"status", 200}, {"body", R"({"version":"0.6.0"})"}}}}; },
     Row::Ends::check_error, "platforms"},
    {"version is not semantic",
     [](World& w) {
         // Semantic versions need three numbers, so "0.6" must be refused and not read as 0.6.0.
         return Json{{endpoint_path(), {{"body", description("0.6", w.server.url(k_package_path), w.signature).dump()}}}};
     },
     Row::Ends::check_error, "\"0.6\""},
    {"no entry for this platform",
     [](World& w) {
         Json d = offer(w, w.signature);
         // The entry is moved unchanged to another platform's name, so it is complete apart from
         // its key. The error has to name the platform that was looked for.
         d["platforms"] = Json{{"windows-x86_64", d["platforms"][std::string{current_target()}]}};
         return Json{{endpoint_path(), {{"body", d.dump()}}}};
     },
     Row::Ends::check_error, std::string{current_target()}},
    {"same version",
     [](World& w) {
         return Json{{endpoint_path(), {{"body", description("0.5.5", w.server.url(k_package_path), w.signature).dump()}}}};
     },
     Row::Ends::up_to_date, ""},
    {"same version with build metadata",
     [](World& w) {
         // Build metadata does not count in semantic version order: 0.5.5+7 ranks the same as the
         // running 0.5.5 and is not an update.
         return Json{
             {endpoint_path(), {{"body", description("0.5.5+7", w.server.url(k_package_path), w.signature).dump()}}}};
     },
     Row::Ends::up_to_date, ""},
    {"older version",
     [](World& w) {
         return Json{{endpoint_path(), {{"body", description("0.5.4", w.server.url(k_package_path), w.signature).dump()}}}};
     },
     Row::Ends::up_to_date, ""},
    {"pre-release of the running version",
     [](World& w) {
         // A pre-release ranks below its release, so 0.5.5-rc.1 is older than 0.5.5 although its
         // text is longer.
         return Json{
             {endpoint_path(), {{"body", description("0.5.5-rc.1", w.server.url(k_package_path), w.signature).dump()}}}};
     },
     Row::Ends::up_to_date, ""},
    {"package url is not https",
     [](World& w) {
         // The first five characters, "https", are replaced by "http", which keeps the host, port
         // and path. The refusal must come from the check itself, before the user is asked.
         std::string plain = w.server.url(k_package_path).replace(0, 5, "http");
         return Json{{endpoint_path(), {{"body", description("0.6.0", plain, w.signature).dump()}}}};
     },
     Row::Ends::check_error, "HTTPS가 아닙니다"},
    {"redirect to http",
     [](World& w) {
         // The endpoint itself is reached over HTTPS and only the address it points to is plain,
         // so checking the configured endpoint alone would not catch this.
         return Json{{endpoint_path(), {{"redirect", w.server.url("/elsewhere").replace(0, 5, "http")}}}};
     },
     Row::Ends::check_error, "HTTPS가 아닌 주소"},
    {"stalled server", [](World&) { return Json{{endpoint_path(), {{"stall", true}, {"body", "{\"ver"}}}}; },
     Row::Ends::check_error, "시간이 초과"},
    {"endless description", [](World&) { return Json{{endpoint_path(), {{"endless", true}}}}; },
     Row::Ends::check_error, "크기"},
    {"untrusted certificate",
     [](World& w) { return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}}}; },
     Row::Ends::check_error, "인증서", [](UpdaterConfig& c) { c.test_ca_file.clear(); }},

    {"signed by another key",
     [](World& w) {
         // The genuine package is on offer, so the key is the only thing wrong here.
         return Json{{endpoint_path(), {{"body", offer(w, w.stranger_signature).dump()}}},
                     {k_package_path, {{"file", w.package.string()}}}};
     },
     Row::Ends::install_error, "다른 키"},
    {"tampered package",
     [](World& w) {
         // The signature and its comment are valid for the real package. The fault can be found
         // only after the download, by checking the bytes that arrived.
         return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}},
                     {k_package_path, {{"file", w.tampered.string()}}}};
     },
     Row::Ends::install_error, "파일의 서명이 맞지 않습니다"},
    // The rows that refuse a package for its signature alone offer no package
    // to download: had the updater asked for it, the error would be a 404.
    {"tampered trusted comment",
     [](World& w) {
         // The older package is served and its bytes do match the file signature. What fails is
         // the second signature in a .minisig, which covers the trusted comment, so an old build
         // cannot be relabelled as 0.6.0.
         std::string relabelled = with_trusted_comment(w.older_signature, release_comment("0.6.0", k_target));
         return Json{{endpoint_path(), {{"body", offer(w, relabelled, "/download/norvane-0.5.0").dump()}}},
                     {"/download/norvane-0.5.0", {{"file", w.older_package.string()}}}};
     },
     Row::Ends::install_error, "trusted comment"},
    {"signed older build offered as newer",
     [](World& w) {
         // Both signatures are intact and say 0.5.0, while the description says 0.6.0. Comparing
         // the two versions is what stops a downgrade to an old signed build.
         return Json{{endpoint_path(), {{"body", offer(w, w.older_signature, "/download/norvane-0.5.0").dump()}}}};
     },
     Row::Ends::install_error, "서명된 버전(0.5.0)이 제공된 버전(0.6.0)과 다릅니다"},
    {"signed package of another platform",
     [](World& w) { return Json{{endpoint_path(), {{"body", offer(w, w.other_platform_signature).dump()}}}}; },
     Row::Ends::install_error, "다른 플랫폼(" + k_other_target + ")용 업데이트 파일입니다"},
    {"signed package of another product",
     [](World& w) { return Json{{endpoint_path(), {{"body", offer(w, w.other_product_signature).dump()}}}}; },
     Row::Ends::install_error, "다른 제품(Notevane)의 업데이트 파일입니다"},
    {"trusted comment without the version",
     [](World& w) { return Json{{endpoint_path(), {{"body", offer(w, w.no_version_signature).dump()}}}}; },
     Row::Ends::install_error, "형식이 아닙니다: Norvane " + k_target},
    {"signature is not minisign",
     [](World& w) {
         // The description holds proper Base64, but the decoded text is not a minisign signature,
         // so the error must come from reading the signature.
         return Json{{endpoint_path(), {{"body", offer(w, "untrusted comment: x\nnot a signature\n").dump()}}},
                     {k_package_path, {{"file", w.package.string()}}}};
     },
     Row::Ends::install_error, "서명이 올바르지 않습니다"},
    {"truncated download",
     [](World& w) {
         return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}},
                     {k_package_path, {{"truncate", true}, {"file", w.package.string()}}}};
     },
     Row::Ends::install_error, "끝까지"},
    {"package not found",
     [](World& w) { return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}}}; },
     Row::Ends::install_error, "상태가 404"},
    {"stalled download",
     [](World& w) {
         // The server sends the first bytes and then nothing more, so the download has already
         // begun when it stalls. The test later checks that no partial file is left.
         return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}},
                     {k_package_path, {{"stall", true}, {"body", "#!/bin/sh"}}}};
     },
     Row::Ends::install_error, "시간이 초과"},
    {"endless package",
     [](World& w) {
         return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}}, {k_package_path, {{"endless", true}}}};
     },
     Row::Ends::install_error, "크기"},
    {"package redirected to http",
     [](World& w) {
         return Json{{endpoint_path(), {{"body", offer(w, w.signature).dump()}}},
                     {k_package_path, {{"redirect", w.server.url("/plain").replace(0, 5, "http")}}}};
     },
     Row::Ends::install_error, "HTTPS가 아닌 주소"},

    {"signed package through an https redirect",
     [](World& w) {
         // Both the description and the package are reached through a redirect to another HTTPS
         // path. It is the counterpart of the rows above that redirect to plain http, which must
         // fail.
         return Json{{endpoint_path(), {{"redirect", w.server.url("/current.json")}}},
                     {"/current.json", {{"body", offer(w, w.signature).dump()}}},
                     {k_package_path, {{"redirect", w.server.url("/mirror/norvane")}}},
                     {"/mirror/norvane", {{"file", w.package.string()}}}};
     },
     Row::Ends::installed, ""},
    {"legacy signature",
     [](World& w) {
         return Json{{endpoint_path(), {{"body", offer(w, w.legacy_signature).dump()}}},
                     {k_package_path, {{"file", w.package.string()}}}};
     },
     Row::Ends::installed, ""},
    {"signature with CRLF line ends",
     [](World& w) {
         // Only the line ends differ from the good signature, so the reader has to accept a
         // carriage return before each line break.
         return Json{{endpoint_path(), {{"body", offer(w, with_crlf(w.signature)).dump()}}},
                     {k_package_path, {{"file", w.package.string()}}}};
     },
     Row::Ends::installed, ""},
};

// GoogleTest finds this by argument type and prints the row's name in failure messages. Without
// it, the parameter would be printed as raw bytes.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class ServerBehaviour : public UpdaterOverHttps, public ::testing::WithParamInterface<Row> {};

TEST_P(ServerBehaviour, ManualCheck)
{
    const Row& row = GetParam();
    world().server.set_routes(row.routes(world()));
    UpdaterConfig c = config();
    if (row.adjust) {
        row.adjust(c);
    }
    std::unique_ptr<Updater> updater = make(std::move(c));
    ASSERT_TRUE(updater);
    FakeApp app{updater.get()};
    // A check error shows no dialog, so this answer then stays unused.
    app.answers.push_back(true);  // the up-to-date notice is closed, the question accepted
    if (row.ends == Row::Ends::install_error) {
        app.answers.push_back(true);  // the error dialog is closed
    }

    // Stays empty if restart throws, which tells a finished install apart from a call that
    // returned. Otherwise it holds a Result, which in turn has either a text or an error.
    std::optional<Result<std::string>> reply;
    try {
        reply = manual_check_update(app);
    } catch (const FakeApp::Restarted&) {
    }

    switch (row.ends) {
    case Row::Ends::check_error:
        ASSERT_TRUE(reply && !reply->has_value());
        EXPECT_TRUE(reply->error().starts_with("업데이트 확인 실패: ")) << reply->error();
        EXPECT_NE(reply->error().find(row.fragment), std::string::npos) << reply->error();
        // A failed check is reported through the returned error alone; the dialog is left to the
        // caller.
        EXPECT_TRUE(app.dialogs.empty());
        expect_untouched();
        break;
    case Row::Ends::up_to_date:
        ASSERT_TRUE(reply && reply->has_value());
        EXPECT_EQ(**reply, "최신 버전입니다.");
        ASSERT_EQ(app.dialogs.size(), 1U);
        EXPECT_EQ(app.dialogs[0].title, "업데이트 확인");
        EXPECT_EQ(app.dialogs[0].text, "현재 최신 버전을 사용 중입니다.");
        // No buttons means a plain notice and not a question, so there was nothing for the user to
        // accept.
        EXPECT_FALSE(app.dialogs[0].buttons.has_value());
        expect_untouched();
        break;
    case Row::Ends::install_error:
        ASSERT_TRUE(reply) << "the update was installed";
        ASSERT_FALSE(reply->has_value()) << **reply;
        EXPECT_TRUE(reply->error().starts_with("업데이트 설치 실패: ")) << reply->error();
        EXPECT_NE(reply->error().find(row.fragment), std::string::npos) << reply->error();
        // The first dialog is the question whether to update and the second reports the failure
        // with the same text as the returned error.
        ASSERT_EQ(app.dialogs.size(), 2U);
        EXPECT_EQ(app.dialogs[1].text, reply->error());
        EXPECT_EQ(app.restarts, 0);
        expect_untouched();
        break;
    case Row::Ends::installed:
        // An empty reply means that Restarted was thrown. The text after << reads the reply only
        // if this fails, and then the reply is there.
        EXPECT_FALSE(reply.has_value()) << (reply->has_value() ? **reply : reply->error());
        EXPECT_EQ(app.restarts, 1);
        expect_installed(k_new_build);
        break;
    }
    // Applies to all outcomes: neither a refused nor a finished install may leave a temporary
    // package beside the program.
    expect_no_leftovers();
}

INSTANTIATE_TEST_SUITE_P(Rows, ServerBehaviour, ::testing::ValuesIn(k_rows), test::RowName{});

TEST_F(UpdaterOverHttps, DeclinedOfferShowsTheServersNotesAndInstallsNothing)
{
    Json offered = description("0.6.0", world().server.url(k_package_path), world().signature,
                               "- 검색이 빨라졌습니다\n- 색상 추가");
    // The package is there and correctly signed, so the declined question is all that prevents the
    // install.
    world().server.set_routes(Json{{endpoint_path(), {{"body", offered.dump()}}},
                                   {k_package_path, {{"file", world().package.string()}}}});
    std::unique_ptr<Updater> updater = make(config());
    ASSERT_TRUE(updater);
    FakeApp app{updater.get()};
    app.answers.push_back(false);

    Result<std::string> reply = manual_check_update(app);

    ASSERT_TRUE(reply.has_value()) << reply.error();
    // Declining is a normal outcome: the reply is a text and not an error.
    EXPECT_EQ(*reply, "0.6.0 버전 업데이트를 확인했습니다.");
    ASSERT_EQ(app.dialogs.size(), 1U);
    // The notes stand between the two versions and the question, with their own line breaks kept.
    EXPECT_EQ(app.dialogs[0].text,
              "현재 버전: 0.5.5\n새 버전: 0.6.0\n\n- 검색이 빨라졌습니다\n- 색상 추가\n\n지금 업데이트하시겠습니까?");
    expect_untouched();
    expect_no_leftovers();
}

TEST_F(UpdaterOverHttps, AutomaticCheckIsSilentWithoutUpdateAndWritesOneLineOnError)
{
    struct Case {
        const char* name;
        Json routes;
        std::string line_start;  // empty: nothing written
    };
    const Case cases[] = {
        {"no content", Json{{endpoint_path(), {{"status", 204}}}}, ""},
        {"server error", Json{{endpoint_path(), {{"status", 500}}}}, "업데이트 확인 실패: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world().server.set_routes(c.routes);
        std::unique_ptr<Updater> updater = make(config());
        ASSERT_TRUE(updater);
        // No answers are queued, so a dialog during an automatic check would fail the test inside
        // FakeApp as well.
        FakeApp app{updater.get()};

        ::testing::internal::CaptureStderr();
        automatic_update_check(app);
        std::string written = ::testing::internal::GetCapturedStderr();

        EXPECT_TRUE(app.dialogs.empty());
        if (c.line_start.empty()) {
            EXPECT_EQ(written, "");
        } else {
            EXPECT_TRUE(written.starts_with(c.line_start)) << written;
            // The first line break must be the last character, which means that exactly one
            // complete line was written.
            EXPECT_EQ(written.find('\n'), written.size() - 1) << written;
        }
    }
}

TEST_F(UpdaterOverHttps, ACheckRemovesThePackagesThatAnEarlierRunLeft)
{
    const std::filesystem::path folder = m_install_dir.path();
    // Left by a run that ended in the middle of a download.
    write_file(folder / ".norvane.update-Ab12Cd", "#!/bin/sh\necho inst");
    // Still being written by another check, which holds its lock.
    write_file(folder / ".norvane.update-Zz99Yy", "#!/bin/sh\n");
    // flock belongs to the open file and not to the process. The updater opens the file anew, so
    // it meets this lock although it runs in the same process. The descriptor has to stay open
    // until check() has returned, because closing it releases the lock.
    int writer = ::open((folder / ".norvane.update-Zz99Yy").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    // Not a package of this program.
    write_file(folder / ".other.update-Ab12Cd", "x");
    // This name lacks the leading dot, so a pattern that is too loose would delete it.
    write_file(folder / "norvane.update-Ab12Cd", "x");

    world().server.set_routes(Json{{endpoint_path(), {{"status", 204}}}});
    std::unique_ptr<Updater> updater = make(config());
    ASSERT_TRUE(updater);
    // The server has no update to offer, so the clean-up must be part of the check itself and not
    // depend on an install.
    Result<std::optional<AvailableUpdate>> found = updater->check();
    ::close(writer);

    ASSERT_TRUE(found.has_value()) << found.error();
    // The outer result says that the check worked; the empty inner value says that there is no
    // update.
    EXPECT_FALSE(found->has_value());
    // Of the four extra files only the unlocked package of this program is gone.
    EXPECT_EQ(test::names_in(folder), (std::set<std::string>{"norvane", ".norvane.update-Zz99Yy",
                                                             ".other.update-Ab12Cd", "norvane.update-Ab12Cd"}));
    expect_untouched();
}

TEST_F(UpdaterOverHttps, PackagedProgramIsToldOfASignedReleaseOnlyAndDownloadsNothing)
{
    struct Case {
        const char* name;
        // Picks a signature out of the World, so the cases differ in nothing but the signature
        // that the server offers.
        std::function<std::string(World&)> minisig;
        std::vector<std::string> statuses;
        std::string error_fragment;  // in the line on standard error; empty: nothing written
    };
    const Case cases[] = {
        {"signed release", [](World& w) { return w.signature; },
         {"0.6.0 버전이 나왔습니다. 시스템의 패키지 관리자로 설치하세요."}, ""},
        {"signed by another key", [](World& w) { return w.stranger_signature; }, {}, "다른 키"},
        {"signed for another platform", [](World& w) { return w.other_platform_signature; }, {},
         "다른 플랫폼(" + k_other_target + ")"},
        {"signed older build offered as newer", [](World& w) { return w.older_signature; }, {},
         "서명된 버전(0.5.0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Were the package fetched, the server has it; nothing may reach the folder.
        world().server.set_routes(Json{{endpoint_path(), {{"body", offer(world(), c.minisig(world())).dump()}}},
                                       {k_package_path, {{"file", world().package.string()}}}});
        UpdaterConfig packaged = config();
        // On this route the updater may only announce a release, because the system's package
        // manager owns the program file.
        packaged.route = UpdateRoute::package_manager;
        std::unique_ptr<Updater> updater = make(std::move(packaged));
        ASSERT_TRUE(updater);
        EXPECT_EQ(updater->route(), UpdateRoute::package_manager);
        FakeApp app{updater.get()};

        ::testing::internal::CaptureStderr();
        automatic_update_check(app);
        std::string written = ::testing::internal::GetCapturedStderr();

        // A release whose signature is not accepted must not be announced at all, so the list is
        // empty in those cases and the reason goes to standard error.
        EXPECT_EQ(app.statuses, c.statuses);
        if (c.error_fragment.empty()) {
            EXPECT_EQ(written, "");
        } else {
            EXPECT_TRUE(written.starts_with("업데이트 확인 실패: ")) << written;
            EXPECT_NE(written.find(c.error_fragment), std::string::npos) << written;
        }
        EXPECT_TRUE(app.dialogs.empty());
        // Refused even in the first case, where 0.6.0 has just been announced and its package
        // could be fetched.
        EXPECT_FALSE(updater->download_and_install(AvailableUpdate{"0.6.0", std::nullopt}).has_value());
        expect_untouched();
        expect_no_leftovers();
    }
}

TEST_F(UpdaterOverHttps, InstallingAVersionNeverOfferedIsRefused)
{
    std::unique_ptr<Updater> updater = make(config());
    ASSERT_TRUE(updater);
    // No check has run on this updater, so it has no address or signature for 0.6.0. The version
    // named by the caller alone must not be enough to install it.
    Result<void> installed = updater->download_and_install(AvailableUpdate{"0.6.0", std::nullopt});
    ASSERT_FALSE(installed.has_value());
    expect_untouched();
    expect_no_leftovers();
}

TEST(MakeUpdater, RefusesABadConfiguration)
{
    testing::TempDir dir;
    testing::SigningKey key = testing::make_signing_key(dir.path(), "k");
    struct Case {
        const char* name;
        std::function<void(UpdaterConfig&)> change;
        std::string fragment;
    };
    const Case cases[] = {
        {"plain http endpoint", [](UpdaterConfig& c) { c.endpoint = "http://updates.example/{{target}}"; }, "HTTPS"},
        {"key is not Base64", [](UpdaterConfig& c) { c.public_key = "not base64!"; }, "공개 키"},
        {"key is the bare key line",
         [&](UpdaterConfig& c) {
             // A public key file has a comment line followed by the key line. This takes the key
             // line alone and encodes it, which gives valid Base64 of a real key but not of the
             // whole file that the setting calls for.
             std::string file = read_file(key.public_file);
             std::string line = file.substr(file.find('\n') + 1);
             c.public_key = testing::base64(line.substr(0, line.find('\n')));
         },
         "공개 키"},
        {"running version is not semantic", [](UpdaterConfig& c) { c.current_version = "0.5"; }, "0.5"},
        {"relative executable", [](UpdaterConfig& c) { c.executable = "norvane"; }, "절대 경로"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdaterConfig config;
        config.endpoint = "https://updates.example/api/update/orvik512/Norvane/{{target}}/{{current_version}}";
        config.public_key = key.configured;
        config.target = std::string{current_target()};
        config.current_version = "0.5.5";
        // Nothing is written at this path, yet the configuration must be accepted below, so an
        // absolute path is enough at this point.
        config.executable = dir.path() / "norvane";
        // The unchanged configuration has to be accepted first. Only then does the refusal below
        // show that the single change made by the case was the cause.
        ASSERT_TRUE(make_updater(config).has_value());

        c.change(config);
        Result<std::unique_ptr<Updater>> made = make_updater(config);
        ASSERT_FALSE(made.has_value());
        EXPECT_NE(made.error().find(c.fragment), std::string::npos) << made.error();
    }
}

TEST(MakeConfiguredUpdater, NamesTheMissingBuildSetting)
{
    // Both settings are fixed when the program is built. With both present there is no missing
    // setting to name, so the test is skipped.
    if (*k_configured_endpoint != '\0' && *k_configured_public_key != '\0') {
        GTEST_SKIP() << "this build has an update endpoint and key configured";
    }
    Result<std::unique_ptr<Updater>> made = make_configured_updater();
    ASSERT_FALSE(made.has_value());
    // If both settings are empty, the error is expected to name the endpoint, so the key is looked
    // for only when the endpoint is set.
    const char* missing = *k_configured_endpoint == '\0' ? "NORVANE_UPDATE_ENDPOINT" : "NORVANE_UPDATE_PUBKEY";
    EXPECT_NE(made.error().find(missing), std::string::npos) << made.error();
}

}  // namespace
}  // namespace norvane::update
