#pragma once

#include <nlohmann/json.hpp>

#include "settings/host_settings.h"
#include "shell/desktop/page_calls.h"
#include "shell/desktop/toolkit.h"

namespace norvane::desktop {

// The host's settings while the program runs: the settings file, and what
// each setting does to the system (the global shortcut, the login entry).
class HostSettingsKeeper final : public HostControl, public SettingsControl {
public:
    HostSettingsKeeper(Toolkit& toolkit, settings::SettingsFile file)
        : m_toolkit(toolkit), m_file(std::move(file))
    {
    }

    const settings::HostSettings& values() const { return m_file.values(); }

    // Takes the saved shortcut; when it cannot, says so on standard error and
    // the program runs on without one.
    void bind_saved_shortcut();

    nlohmann::json current_settings() const override;
    // A new shortcut is taken before anything is saved and the login entry
    // written; a failure of any step puts back what the earlier ones changed.
    Result<nlohmann::json> change_settings(const nlohmann::json& changes) override;

    SettingsControl& settings_control() override { return *this; }
    bool close_hides_window() const override { return m_file.values().close_to_tray; }
    void window_closed_to_tray() override;

private:
    Toolkit& m_toolkit;
    settings::SettingsFile m_file;
    bool m_notice_shown = false;
    // Whether the saved shortcut is held (another program may have had it at start).
    bool m_shortcut_held = false;
};

}  // namespace norvane::desktop
