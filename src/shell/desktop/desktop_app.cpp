/*
 * Serves what the commands ask of the desktop by passing each request to the toolkit, a pool or
 * the updater. A dialog takes the longest way: through the blocking pool, while the calling worker
 * waits for its answer.
 */
#include "shell/desktop/desktop_app.h"

#include <cstdlib>
#include <exception>
#include <string>

namespace norvane::desktop {

DesktopApp::DesktopApp(Toolkit& toolkit, std::unique_ptr<platform::Folders> folders,
                       std::unique_ptr<platform::Clipboard> clipboard, Result<std::unique_ptr<Updater>> updater)
    : m_toolkit(toolkit),
      m_folders(std::move(folders)),
      m_clipboard(std::move(clipboard)),
      m_updater(std::move(updater))
{
}

void DesktopApp::spawn(std::function<void()> task)
{
    m_workers.post(std::move(task));
}

Result<bool> DesktopApp::show_dialog(const platform::DialogRequest& request)
{
    // Waiting for the answer on this thread would stall the event loop, so the call fails before a
    // job is queued.
    if (m_toolkit.on_ui_thread()) {
        return fail(std::string{platform::k_dialog_on_event_loop});
    }
    try {
        return m_blocking.run_and_wait([this, &request] { return m_toolkit.run_dialog(request); });
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

Result<Updater*> DesktopApp::updater()
{
    if (!m_updater) {
        return fail(m_updater.error());
    }
    return m_updater->get();
}

void DesktopApp::restart()
{
    m_toolkit.restart();
    std::abort();  // a virtual call does not carry [[noreturn]] to the compiler
}

}  // namespace norvane::desktop
