#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/folders.h"
#include "platform/result.h"

namespace norvane::settings {

// The host's own settings, as the page sees and changes them.
struct HostSettings {
    std::string shortcut = "Ctrl+Alt+M";
    bool close_to_tray = true;
    bool start_at_login = false;
    bool paste_after_copy = false;

    bool operator==(const HostSettings&) const = default;
};

// The four settings as the page's JSON object: shortcut, closeToTray,
// startAtLogin, pasteAfterCopy.
nlohmann::json to_json(const HostSettings& settings);

// `Norvane/settings.json` under the user's configuration folder
// ($XDG_CONFIG_HOME or ~/.config on Linux, %APPDATA% on Windows); nullopt when
// the system names no such folder.
std::optional<std::filesystem::path> settings_file_path(const platform::Folders& folders);

// Who asks for a write: a change the user made may put aside a settings file
// that does not read (it is kept, renamed); a note the program keeps for
// itself never touches such a file.
enum class WrittenBy { user, program };

// The settings file: a JSON object whose four known keys are the settings
// above, beside any other keys, which every write keeps as they are.
//
// A file that does not read (not UTF-8, not JSON, not an object) gives the
// defaults and one line on standard error, and is left byte for byte as it is
// while nobody changes a setting. A known key with a value of the wrong kind
// gives that setting's default and one line on standard error.
//
// Every write reads the file again and changes only what it was asked to, so
// a key written meanwhile by someone else (an edit by hand, another part of
// the program) is kept. It is written crash-safely: a crash at any instant
// leaves the old or the new whole file.
class SettingsFile {
public:
    // Reads the file at `path`; a missing file gives the defaults, silently.
    static SettingsFile load(std::filesystem::path path);

    const std::filesystem::path& path() const { return m_path; }
    const HostSettings& values() const { return m_values; }

    // Any key's value as last read or written, or nullopt when it has none.
    std::optional<nlohmann::json> value(std::string_view key) const;

    // Applies the page's `changes` (an object with any of the four keys) and
    // writes the file. Fails, changing nothing, with a Korean message for an
    // unknown key, a value of the wrong kind, a shortcut that does not read, or
    // a file that cannot be written.
    Result<HostSettings> change(const nlohmann::json& changes);

    // Sets one key of the program's own (not one of the four) and writes the
    // file; a file that does not read is not overwritten for it. Fails with a
    // message when it cannot write.
    Result<void> remember(std::string_view key, nlohmann::json value);

private:
    SettingsFile(std::filesystem::path path, nlohmann::ordered_json object)
        : m_path(std::move(path)), m_object(std::move(object))
    {
    }

    Result<void> write(const nlohmann::ordered_json& changes, WrittenBy by);

    std::filesystem::path m_path;
    nlohmann::ordered_json m_object;
    HostSettings m_values;
};

}  // namespace norvane::settings
