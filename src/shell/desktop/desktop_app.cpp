#include "shell/desktop/desktop_app.h"

#include <exception>

#include "platform/linux/gtk_dialogs.h"
#include "platform/linux/gtk_main_thread.h"
#include "platform/linux/process_restart.h"

namespace norvane::desktop {

DesktopApp::DesktopApp(std::unique_ptr<platform::Folders> folders, std::unique_ptr<platform::Clipboard> clipboard,
                       Result<std::unique_ptr<Updater>> updater)
    : m_folders(std::move(folders)), m_clipboard(std::move(clipboard)), m_updater(std::move(updater))
{
}

void DesktopApp::spawn(std::function<void()> task)
{
    m_workers.post(std::move(task));
}

Result<bool> DesktopApp::show_dialog(const platform::DialogRequest& request)
{
    if (platform::on_gtk_main_thread()) {
        return fail("대화 상자는 메인 스레드에서 기다릴 수 없습니다.");
    }
    try {
        return m_blocking.run_and_wait([&request] { return platform::run_message_dialog(request); });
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
    platform::restart_program();
}

}  // namespace norvane::desktop
