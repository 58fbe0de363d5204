#pragma once

#include <memory>

#include "commands/app_handle.h"
#include "platform/task_pool.h"
#include "shell/desktop/toolkit.h"

namespace norvane::desktop {

// The application handle of the desktop window: the user's folders, the
// toolkit's clipboard and dialogs, the two background pools, the updater and restart.
class DesktopApp final : public AppHandle {
public:
    DesktopApp(Toolkit& toolkit, std::unique_ptr<platform::Folders> folders,
               std::unique_ptr<platform::Clipboard> clipboard, Result<std::unique_ptr<Updater>> updater);

    const platform::Folders& folders() const override { return *m_folders; }
    platform::Clipboard& clipboard() override { return *m_clipboard; }

    // Queues `task` on the worker pool.
    void spawn(std::function<void()> task) override;

    // Runs the dialog as a job on the blocking pool and waits for the answer;
    // fails when the job could not run (for example on the main thread).
    Result<bool> show_dialog(const platform::DialogRequest& request) override;

    // Hands `text` to the window's page.
    void show_status(std::string_view text) override { m_toolkit.show_status(std::string{text}); }

    // The updater made at start, or the text saying why there is none.
    Result<Updater*> updater() override;

    [[noreturn]] void restart() override;

private:
    Toolkit& m_toolkit;
    std::unique_ptr<platform::Folders> m_folders;
    std::unique_ptr<platform::Clipboard> m_clipboard;
    Result<std::unique_ptr<Updater>> m_updater;
    // Declared last and blocking first, so the workers are joined first: a
    // worker still running at exit may yet ask for a dialog on the blocking pool.
    platform::TaskPool m_blocking{8};
    platform::TaskPool m_workers{4};
};

}  // namespace norvane::desktop
