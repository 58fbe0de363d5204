// A small program standing in for Norvane in the restart test. It is built
// twice: as the running version, which checks for an update, accepts it and
// restarts, and as the update, which only records that it ran. Each start
// appends "<version> <pid>" to the marker file.
//
//   restart_probe <marker> <endpoint> <public key> <test CA file>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "commands/update_check.h"
#include "platform/process_restart.h"
#include "shell/update/executable.h"
#include "shell/update/http_updater.h"

namespace {

using namespace norvane;

class ProbeApp final : public AppHandle {
public:
    explicit ProbeApp(Updater* updater) : m_updater(updater) {}

    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }
    void spawn(std::function<void()> task) override { task(); }
    Result<bool> show_dialog(const platform::DialogRequest&) override { return true; }
    Result<Updater*> updater() override { return m_updater; }
    // What the program runs: restart_program with what main remembered.
    [[noreturn]] void restart() override { platform::restart_program(); }

private:
    class NoClipboard final : public platform::Clipboard {
        Result<void> write_text(std::string_view) override { return fail("no clipboard"); }
    };
    Updater* m_updater;
    platform::FixedFolders m_folders{std::nullopt, std::nullopt};
    NoClipboard m_clipboard;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: restart_probe <marker> <endpoint> <public key> <CA file>\n");
        return 64;
    }
    constexpr std::string_view version = NORVANE_PROBE_VERSION;
    {
        std::ofstream marker(argv[1], std::ios::app);
        marker << version << ' ' << ::getpid() << '\n';
    }
    // Read before the update replaces the file.
    Result<std::filesystem::path> executable = update::installed_executable_path();
    if (!executable) {
        std::fprintf(stderr, "%s\n", executable.error().c_str());
        return 3;
    }
    platform::remember_executable(argc, argv, *executable);
    if (version != k_app_version) {
        return 0;  // the update has started; nothing more to do
    }

    update::UpdaterConfig config;
    config.endpoint = argv[2];
    config.public_key = argv[3];
    config.target = std::string{update::current_target()};
    config.current_version = std::string{k_app_version};
    config.executable = *executable;
    config.test_ca_file = argv[4];
    config.limits.stall_time = std::chrono::seconds(2);
    config.limits.check_timeout = std::chrono::seconds(20);
    config.limits.download_timeout = std::chrono::seconds(20);
    Result<std::unique_ptr<Updater>> updater = update::make_updater(std::move(config));
    if (!updater) {
        std::fprintf(stderr, "%s\n", updater.error().c_str());
        return 4;
    }

    ProbeApp app{updater->get()};
    automatic_update_check(app);
    return 5;  // only reached when no update was installed
}
