#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_handle.h"
#include "platform/dialogs.h"
#include "temp_folder.h"

namespace norvane::update::testing {

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, std::string_view bytes);
std::string base64(std::string_view bytes);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir : public norvane::test::TempFolder {
public:
    TempDir() : TempFolder("norvane-update") {}
};

// Runs a program to its end with its output collected; the exit code, or -1.
int run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

// A started program, killed and reaped when dropped unless already waited for.
class ChildProcess {
public:
    // Starts `argv`; with `capture_stdout` its standard output can be read by line.
    static ChildProcess start(const std::vector<std::string>& argv, bool capture_stdout);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess();

    pid_t pid() const { return m_pid; }
    // The next line of standard output, or nullopt after `timeout`.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout);
    // The wait status once the program ends, or nullopt after `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);

private:
    ChildProcess(pid_t pid, int out) : m_pid(pid), m_stdout(out) {}
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_buffered;
};

// A minisign key pair made with the minisign tool, and its configured form.
struct SigningKey {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    std::string configured;  // Base64 of the public key file
};
SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name);

enum class SignatureForm { prehashed, legacy };
// The .minisig text for `file`, made by the minisign tool.
std::string sign_file(const SigningKey& key, const std::filesystem::path& file, SignatureForm form,
                      const std::string& trusted_comment);

// The .minisig text for a release `file`, made by scripts/sign-release.
std::string sign_release(const SigningKey& key, const std::filesystem::path& file, const std::string& version,
                         const std::string& target);

// The loopback HTTPS server with its own test CA, answering from a routes file.
class UpdateServer {
public:
    explicit UpdateServer(const std::filesystem::path& folder);
    const std::filesystem::path& ca_file() const { return m_ca_file; }
    std::string url(const std::string& path) const;
    void set_routes(const nlohmann::json& routes);

private:
    std::filesystem::path m_ca_file;
    std::filesystem::path m_routes_file;
    std::optional<ChildProcess> m_process;
    int m_port = 0;
};

// A host that records the dialogs it is asked to show and answers them from a
// list, and records the status texts; restart throws Restarted so a test sees that the check ended there.
class FakeApp final : public AppHandle {
public:
    struct Restarted {};

    explicit FakeApp(Result<Updater*> updater) : m_updater(std::move(updater)) {}

    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }
    void spawn(std::function<void()> task) override { task(); }
    Result<bool> show_dialog(const platform::DialogRequest& request) override;
    Result<Updater*> updater() override { return m_updater; }
    void show_status(std::string_view text) override { statuses.emplace_back(text); }
    [[noreturn]] void restart() override;

    std::deque<Result<bool>> answers;  // one per expected dialog
    std::vector<platform::DialogRequest> dialogs;
    std::vector<std::string> statuses;  // texts for the page's status bar, in order
    int restarts = 0;

private:
    class NoClipboard final : public platform::Clipboard {
        Result<void> write_text(std::string_view) override { return fail("no clipboard in tests"); }
    };
    Result<Updater*> m_updater;
    platform::FixedFolders m_folders{std::nullopt, std::nullopt};
    NoClipboard m_clipboard;
};

}  // namespace norvane::update::testing
