#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/dispatcher.h"
#include "shell/desktop/toolkit.h"
#include "shell/desktop/window_rules.h"

namespace norvane::desktop {

// Names of the channels the page script posts to: commands, window operations
// and the host's settings.
inline constexpr const char* k_command_channel = "norvaneCommand";
inline constexpr const char* k_window_channel = "norvaneWindow";
inline constexpr const char* k_settings_channel = "norvaneSettings";

// `value` as compact JSON text; invalid UTF-8 is replaced rather than thrown.
std::string json_text(const nlohmann::json& value);

// One page call's promise. The first answer counts and later ones are
// dropped; a call dropped without an answer is rejected rather than left
// pending forever. `deliver` gets the JSON text and whether it rejects, on
// whatever thread answered: moving it to the window's thread is its job.
class PageCallResponder final : public Responder {
public:
    using Deliver = std::function<void(std::string json_text, bool is_error)>;

    explicit PageCallResponder(Deliver deliver) : m_deliver(std::move(deliver)) {}
    ~PageCallResponder() override;

    void resolve(std::string json_text) override { answer(std::move(json_text), false); }
    void reject(std::string json_text) override { answer(std::move(json_text), true); }

private:
    void answer(std::string json_text, bool is_error);

    Deliver m_deliver;
    std::atomic<bool> m_answered{false};
};

// A responder that passes each answer to `inner` and then, once, runs `after`
// (on the thread that answered).
std::shared_ptr<Responder> answer_then(std::shared_ptr<Responder> inner, std::function<void()> after);

// The window operations that the page may call, in physical pixels.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    virtual PhysicalSize inner_size() const = 0;
    virtual void set_inner_size(PhysicalSize size) = 0;
    // The largest inner size that fits the work area of the screen the window
    // is on (the screen without panels and the window's own frame).
    virtual PhysicalSize work_area() const = 0;
    // Ends the program (the page's Ctrl+Q).
    virtual void quit() = 0;
};

// The host's settings as the page reads and changes them: an object with
// shortcut, closeToTray, startAtLogin and pasteAfterCopy.
class SettingsControl {
public:
    virtual ~SettingsControl() = default;
    virtual nlohmann::json current_settings() const = 0;
    // Applies and saves `changes`; the full settings after the change, or the
    // Korean text saying why nothing changed.
    virtual Result<nlohmann::json> change_settings(const nlohmann::json& changes) = 0;
};

// One call on the command channel: `message` is the JSON text the page posted,
// `{"command": name, "args": {...}}`, with `"held": version or null` from a
// page that takes versioned memo lists (page_list.h). Every outcome is answered through
// `responder`: a malformed call, an unknown command and a command that throws
// are rejected with a text of their own.
void handle_command_call(const CommandHandler& handler, std::string_view message,
                         std::shared_ptr<Responder> responder);

// One call on the window channel: `{"operation": "innerSize"}`,
// `{"operation": "setInnerSize", "width": w, "height": h}`, made to fit the
// screen's work area (a size kept from a larger screen would otherwise open a
// window far beyond this one), or `{"operation": "quit"}`; anything else is
// rejected.
void handle_window_call(WindowControl& window, std::string_view message, std::shared_ptr<Responder> responder);

// One call on the settings channel: `{"operation": "get"}` or
// `{"operation": "set", "changes": {...}}`, answered with the full settings
// or rejected with the Korean text.
void handle_settings_call(SettingsControl& settings, std::string_view message,
                          std::shared_ptr<Responder> responder);

}  // namespace norvane::desktop
