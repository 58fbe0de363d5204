#include "shell/desktop/desktop_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands/dispatcher.h"
#include "commands/update_check.h"
#include "platform/folders.h"
#include "platform/process_restart.h"
#include "settings/host_settings.h"
#include "shell/desktop/desktop_app.h"
#include "shell/desktop/store_watch.h"
#include "shell/desktop/host_settings_keeper.h"
#include "shell/update/executable.h"
#include "shell/update/http_updater.h"
#include "store/memo_state.h"

namespace norvane::desktop {

void fail_start(std::string_view reason)
{
    std::string line = "애플리케이션 실행 실패: " + std::string{reason} + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(101);
}

namespace {

// Started at login: the window stays hidden until summoned.
WindowStart window_start(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string_view{argv[i]} == "--hidden") return WindowStart::hidden;
    }
    return WindowStart::shown;
}

// Passes a copy's answer on and then, when the copy worked, pastes it into
// the window the user came from.
class PasteAfterCopy final : public Responder {
public:
    PasteAfterCopy(std::shared_ptr<Responder> inner, Toolkit& toolkit)
        : m_inner(std::move(inner)), m_toolkit(toolkit)
    {
    }
    void resolve(std::string json_text) override
    {
        m_inner->resolve(std::move(json_text));
        m_toolkit.paste_into_previous_window();
    }
    void reject(std::string json_text) override { m_inner->reject(std::move(json_text)); }
    void resolve_memos(MemoList memos) override
    {
        m_inner->resolve_memos(std::move(memos));
        m_toolkit.paste_into_previous_window();
    }

private:
    std::shared_ptr<Responder> m_inner;
    Toolkit& m_toolkit;
};

}  // namespace

void run_desktop_host(Toolkit& toolkit, int argc, char** argv)
{
    // An update replaces the installed file (on Linux an AppImage rather than
    // its mounted contents); a restart starts that file.
    Result<std::filesystem::path> installed = update::installed_executable_path();
    platform::remember_executable(argc, argv, installed ? *installed : std::filesystem::path{});

    if (Result<void> started = toolkit.start(); !started) {
        fail_start(started.error());
    }
    // One program at a time: a second start only shows the first one's window.
    if (toolkit.hand_over_to_running_instance()) {
        std::fflush(nullptr);
        std::_Exit(0);
    }

    // Clipboard, dialogs (part of the handle) and the updater.
    DesktopApp app{toolkit, platform::make_system_folders(), toolkit.make_clipboard(),
                   update::make_configured_updater()};

    // The host's own settings; without a configuration folder the defaults
    // hold and every change fails to save.
    std::filesystem::path settings_path =
        settings::settings_file_path(app.folders()).value_or(std::filesystem::path{"Norvane"} / "settings.json");
    HostSettingsKeeper host{toolkit, settings::SettingsFile::load(settings_path)};

    // The set-up step, run once the window exists: the automatic update check
    // starts in the background and is not waited for.
    auto set_up = [&app] { app.spawn([&app] { automatic_update_check(app); }); };

    // The memo state starts empty; the first command reads the store.
    MemoState state;
    // The list the page was last handed: replies carry only what changed since.
    PageList page_list;

    auto handle_command = [&app, &state, &host, &toolkit, &page_list](std::string_view command,
                                                                      const nlohmann::json& args, PageHeld held,
                                                                      std::shared_ptr<Responder> responder) {
        responder = page_list_reply(page_list, held, std::move(responder));
        if (command == "copy_memo_to_clipboard" && host.values().paste_after_copy && toolkit.summoned_by_shortcut()) {
            responder = std::make_shared<PasteAfterCopy>(std::move(responder), toolkit);
        }
        return dispatch(app, state, command, args, std::move(responder));
    };

    if (Result<void> window = toolkit.open_main_window(handle_command, host, window_start(argc, argv)); !window) {
        fail_start(window.error());
    }
    host.bind_saved_shortcut();
    set_up();
    // The board follows the store file when another program changes it; our
    // own writes are told apart by the file's identity, which the state keeps.
    if (Result<std::filesystem::path> store = store_file_path(app.store_location())) {
        toolkit.watch_store_folder(store->parent_path(), [&app, &state, &toolkit](std::vector<std::string> names) {
            if (auto what = store_change_for_page(app.store_location(), state, names)) {
                toolkit.tell_store_changed(*what);
            }
        });
    }
    toolkit.run();

    // Background work (an update check waiting on the network) is not waited
    // for: every memo change was written before its reply.
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace norvane::desktop
