// An accepted update replaces a running program and restarts it: a small
// program in a temporary folder installs a new build of itself and execs it.
#include <sys/wait.h>

#include <set>

#include <gtest/gtest.h>

#include "app_identity.h"
#include "shell/update/http_updater.h"
#include "names.h"
#include "update_test_support.h"

namespace norvane::update {
namespace {

using Json = nlohmann::json;

// The old build fetches the description, then the package, from a local server, replaces its own
// file and execs it. The marker file shows which builds ran and under which process id.
TEST(Restart, AcceptedUpdateInstallsAndRestartsTheSameProcess)
{
    testing::TempDir dir;
    testing::UpdateServer server{dir.path()};
    testing::SigningKey key = testing::make_signing_key(dir.path(), "release");

    // The program gets a folder of its own, with the package and marker outside it, so the listing
    // at the end shows anything the install left behind.
    std::filesystem::path app_dir = dir.path() / "app";
    std::filesystem::create_directory(app_dir);
    std::filesystem::path installed = app_dir / "probe";
    std::filesystem::copy_file(NORVANE_PROBE_OLD, installed);
    std::filesystem::permissions(installed, static_cast<std::filesystem::perms>(0755));

    std::filesystem::path package = dir.path() / "probe-0.6.0";
    std::filesystem::copy_file(NORVANE_PROBE_NEW, package);
    std::string minisig = testing::sign_release(key, package, "0.6.0", std::string{current_target()});

    // The probe gets the address with {{target}} and {{current_version}} still in it. Its request
    // reaches this route only if both are filled in with these values.
    const std::string endpoint_path = "/api/update/orvik512/Norvane/" + std::string{current_target()} + "/" +
                                     std::string{k_app_version};
    Json description{{"version", "0.6.0"},
                     {"notes", "restart test"},
                     {"pub_date", "2026-12-01T09:00:00Z"},
                     {"platforms",
                      {{std::string{current_target()},
                        {{"url", server.url("/download/probe")}, {"signature", testing::base64(minisig)}}}}}};
    server.set_routes(Json{{endpoint_path, {{"body", description.dump()}}},
                           {"/download/probe", {{"file", package.string()}}}});

    std::filesystem::path marker = dir.path() / "marker";
    // The order matches the probe's argv[1] to argv[4]; with another count it exits with 64.
    testing::ChildProcess probe = testing::ChildProcess::start(
        {installed.string(), marker.string(),
         server.url("/api/update/orvik512/Norvane/{{target}}/{{current_version}}"), key.configured,
         server.ca_file().string()},
        false);
    // Exec keeps the process id, so both marker lines must carry this one; a newly spawned child
    // would show another.
    const pid_t pid = probe.pid();

    // Longer than the probe's 20-second check and 20-second download limits together, so a stalled
    // transfer ends in the probe's own exit code first.
    std::optional<int> status = probe.wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the probe did not finish";
    ASSERT_TRUE(WIFEXITED(*status)) << "wait status " << *status;
    // Zero comes from the new build. The old one returns 3 or 4 when its setup fails and 5 when
    // nothing was installed.
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    // The old build ran, then the new one in the same process.
    EXPECT_EQ(testing::read_file(marker),
              std::string{k_app_version} + " " + std::to_string(pid) + "\n0.6.0 " + std::to_string(pid) + "\n");
    EXPECT_EQ(testing::read_file(installed), testing::read_file(package));
    EXPECT_EQ(std::filesystem::status(installed).permissions(), static_cast<std::filesystem::perms>(0755));
    EXPECT_EQ(test::names_in(app_dir), std::set<std::string>{"probe"});
}

}  // namespace
}  // namespace norvane::update
