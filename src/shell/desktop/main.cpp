// Norvane's desktop window: GTK 3 with a WebKitGTK web view showing the
// built-in page. Takes no arguments of its own.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

#include "commands/dispatcher.h"
#include "commands/update_check.h"
#include "platform/folders.h"
#include "platform/linux/gtk_clipboard.h"
#include "platform/linux/gtk_main_thread.h"
#include "platform/linux/process_restart.h"
#include "shell/desktop/desktop_app.h"
#include "shell/desktop/main_window.h"
#include "shell/update/executable.h"
#include "shell/update/http_updater.h"
#include "store/memo_state.h"

namespace {

[[noreturn]] void fail_start(std::string_view reason)
{
    std::string line = "애플리케이션 실행 실패: " + std::string{reason} + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(101);
}

bool automation_requested([[maybe_unused]] int argc, [[maybe_unused]] char** argv)
{
#if NORVANE_AUTOMATION
    // Test builds only: WebKitWebDriver starts the program with this argument.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view{argv[i]} == "--automation") {
            return true;
        }
    }
#endif
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace norvane;
    // An update replaces the installed file (an AppImage rather than its
    // mounted contents); a restart starts that file.
    Result<std::filesystem::path> installed = update::installed_executable_path();
    platform::remember_executable(argc, argv, installed ? *installed : std::filesystem::path{});
    bool automation = automation_requested(argc, argv);

    // The application, with GTK's defaults; the command line is not GTK's to read.
    g_set_prgname("norvane");
    g_set_application_name("Norvane");
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        fail_start(display != nullptr && *display != '\0'
                       ? "화면에 연결할 수 없습니다 (DISPLAY=" + std::string{display} + ")."
                       : std::string{"화면이 없습니다 (DISPLAY가 설정되지 않았습니다)."});
    }
    platform::remember_gtk_main_thread();

    // Clipboard, dialogs (part of the handle) and the updater.
    desktop::DesktopApp app{platform::make_system_folders(), std::make_unique<platform::GtkTextClipboard>(),
                            update::make_configured_updater()};

    // The set-up step, run once the window exists: the automatic update check
    // starts in the background and is not waited for.
    auto set_up = [&app] { app.spawn([&app] { automatic_update_check(app); }); };

    // The memo state starts empty; the first command reads the store.
    MemoState state;

    auto handle_command = [&app, &state](std::string_view command, const nlohmann::json& args,
                                         std::shared_ptr<Responder> responder) {
        return dispatch(app, state, command, args, std::move(responder));
    };

    Result<desktop::MainWindow*> window =
        desktop::MainWindow::create(handle_command, desktop::WindowOptions{.automation = automation});
    if (!window) {
        fail_start(window.error());
    }
    set_up();
    gtk_main();

    // Background work (an update check waiting on the network) is not waited
    // for: every memo change was written before its reply.
    std::fflush(nullptr);
    _exit(0);
}
