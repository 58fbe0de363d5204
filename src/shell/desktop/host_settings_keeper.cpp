/*
 * Keeps the settings file and its effects on the system in step. change_settings() checks the
 * request, then binds the shortcut, writes the login entry and saves the file, in that order, and
 * a failing step undoes the ones before it. m_shortcut_held, first set by bind_saved_shortcut(),
 * tells whether there is a binding to go back to. The notice about closing to the tray is
 * remembered in the same file.
 */
#include "shell/desktop/host_settings_keeper.h"

#include <cstdio>
#include <string>

namespace norvane::desktop {
namespace {

// The program's own note in the settings file that the user was told once
// that closing the window leaves Norvane running.
constexpr const char* k_tray_notice_shown = "trayNoticeShown";

constexpr const char* k_tray_notice =
    "창을 닫아도 Norvane은 트레이에서 계속 실행됩니다. 끝내려면 Ctrl+Q를 누르거나 트레이 메뉴에서 \"Norvane 종료\"를 고르세요.";

}  // namespace

void HostSettingsKeeper::bind_saved_shortcut()
{
    auto shortcut = settings::parse_shortcut(m_file.values().shortcut);
    Result<void> bound = shortcut ? m_toolkit.bind_shortcut(*shortcut) : Result<void>(fail(shortcut.error()));
    // False after a parse error as well as a refused bind; change_settings() then tries the saved
    // combination again when it is sent unchanged.
    m_shortcut_held = bound.has_value();
    if (!bound) {
        std::string line = "norvane: the shortcut " + m_file.values().shortcut + " is not available: " + bound.error() + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
}

nlohmann::json HostSettingsKeeper::current_settings() const
{
    return settings::to_json(m_file.values());
}

Result<nlohmann::json> HostSettingsKeeper::change_settings(const nlohmann::json& changes)
{
    if (!changes.is_object()) return fail("설정 변경 내용이 객체가 아닙니다.");
    // A copy, because the undo steps need the earlier values after m_file.change() has run.
    const settings::HostSettings before = m_file.values();

    // Checked first, so that a refused shortcut changes nothing.
    std::optional<settings::Shortcut> old_shortcut;
    std::optional<settings::Shortcut> new_shortcut;
    // A missing shortcut, or one that is not a string, binds nothing here; m_file.change() still
    // receives the whole object.
    if (auto given = changes.find("shortcut"); given != changes.end() && given->is_string()) {
        auto parsed = settings::parse_shortcut(given->get<std::string>());
        if (!parsed) return fail(std::move(parsed.error()));
        if (settings::format_shortcut(*parsed) != before.shortcut || !m_shortcut_held) new_shortcut = *parsed;
        // Only a combination that is really held is worth binding again on failure.
        if (auto old = settings::parse_shortcut(before.shortcut); old && m_shortcut_held) old_shortcut = *old;
    }
    std::optional<bool> login;
    if (auto given = changes.find("startAtLogin"); given != changes.end() && given->is_boolean()) {
        if (given->get<bool>() != before.start_at_login) login = given->get<bool>();
    }

    const bool held_before = m_shortcut_held;
    if (new_shortcut) {
        if (auto bound = m_toolkit.bind_shortcut(*new_shortcut); !bound) return fail(std::move(bound.error()));
        m_shortcut_held = true;
    }
    auto put_back_shortcut = [&] {
        // The old combination can be lost in the meantime, so the flag follows the result of this
        // bind.
        if (new_shortcut && old_shortcut) m_shortcut_held = m_toolkit.bind_shortcut(*old_shortcut).has_value();
        if (new_shortcut && !old_shortcut) m_shortcut_held = held_before;
    };
    if (login) {
        if (auto written = m_toolkit.set_start_at_login(*login); !written) {
            put_back_shortcut();
            return fail(std::move(written.error()));
        }
    }
    auto changed = m_file.change(changes);
    if (!changed) {
        put_back_shortcut();
        // The result is dropped because the caller needs the error that stopped the save.
        if (login) (void)m_toolkit.set_start_at_login(before.start_at_login);
        return fail(std::move(changed.error()));
    }
    return settings::to_json(*changed);
}

void HostSettingsKeeper::window_closed_to_tray()
{
    auto shown = m_file.value(k_tray_notice_shown);
    // The member stops a repeat in this run even when the note could not be written; the file
    // stops it in later runs.
    if (m_notice_shown || (shown && *shown == true)) return;
    m_notice_shown = true;
    m_toolkit.show_status(k_tray_notice);
    // When the note cannot be written the user is told again next time,
    // which is the lesser harm.
    (void)m_file.remember(k_tray_notice_shown, true);
}

}  // namespace norvane::desktop
