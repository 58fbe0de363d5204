// Norvane's desktop window on Linux: GTK 3 with a WebKitGTK web view showing
// the built-in page. Takes no arguments of its own.

#include <filesystem>
#include <string_view>

#include "platform/process_restart.h"
#include "shell/desktop/desktop_host.h"
#include "shell/desktop/gtk/gtk_toolkit.h"
#include "shell/update/executable.h"

namespace {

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

    desktop::GtkToolkit toolkit{automation_requested(argc, argv)};
    desktop::run_desktop_host(toolkit);
}
