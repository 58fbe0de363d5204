// Norvane's desktop window on Linux: GTK 3 with a WebKitGTK web view showing
// the built-in page. `--hidden` (the login entry) starts it hidden.

#include <string_view>

#include "shell/desktop/desktop_host.h"
#include "shell/desktop/gtk/gtk_toolkit.h"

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
    norvane::desktop::GtkToolkit toolkit{automation_requested(argc, argv)};
    norvane::desktop::run_desktop_host(toolkit, argc, argv);
}
