/*
 * Keeps the program's settings in a JSON file: four known keys with checked types, beside other
 * keys that are carried along untouched. Loading falls back to defaults for whatever cannot be
 * used and does not alter the file. Both ways of changing it, one for the user's settings and one
 * for the program's own keys, end in the same write, which locks, reads the file again, merges,
 * replaces it and only then updates the copies in memory.
 */
#include "settings/host_settings.h"

#include <cassert>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/files.h"
#include "settings/shortcut.h"

namespace norvane::settings {

namespace {

// These names are what the file stores. After renaming one, values saved under the old name would
// be kept as unknown keys but no longer read.
constexpr std::string_view k_shortcut = "shortcut";
constexpr std::string_view k_close_to_tray = "closeToTray";
constexpr std::string_view k_start_at_login = "startAtLogin";
constexpr std::string_view k_paste_after_copy = "pasteAfterCopy";

// Divides the file's keys between the two ways of writing: change() takes only these, remember()
// only others.
bool is_known_key(std::string_view key)
{
    return key == k_shortcut || key == k_close_to_tray || key == k_start_at_login || key == k_paste_after_copy;
}

void report_line(const std::filesystem::path& path, std::string_view what)
{
    std::string line = "norvane: settings file " + path.string() + ": " + std::string(what);
    // Control characters become spaces so that a report stays on one line, even if a path or fault
    // text holds a line break. The cast keeps UTF-8 bytes from 0x80 up out of the test; as signed
    // chars they would be negative and be blanked.
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// What reading the file gave: its object, none (no file), or why it does not read.
struct ReadOutcome {
    std::optional<nlohmann::ordered_json> object;
    std::optional<std::string> fault;
};

ReadOutcome read_object(const std::filesystem::path& path)
{
    auto exists = platform::file_exists(path);
    if (!exists) return {std::nullopt, exists.error()};
    // A missing file is no fault: both members stay empty, and the callers then begin with an
    // empty object, without a report.
    if (!*exists) return {};
    auto content = platform::read_text_file(path);
    if (!content) return {std::nullopt, content.error()};
    // The last argument turns parse exceptions off; malformed text comes back as a discarded value
    // instead.
    nlohmann::ordered_json object = nlohmann::ordered_json::parse(content->text, nullptr, false);
    if (object.is_discarded()) return {std::nullopt, "it is not JSON"};
    if (!object.is_object()) return {std::nullopt, "it is not a JSON object"};
    return {std::move(object), std::nullopt};
}

// The settings an object gives; each known key that holds the wrong kind of
// value gives its default and, when `path` is given, one line saying so.
HostSettings values_of(const nlohmann::ordered_json& object, const std::filesystem::path* path)
{
    HostSettings values;
    auto complain = [&](std::string_view key, std::string_view want) {
        if (path != nullptr) report_line(*path, "\"" + std::string(key) + "\" is not " + std::string(want) + "; using the default");
    };
    if (auto it = object.find(k_shortcut); it != object.end()) {
        // A value that is not a string takes the same failure path as a string that does not
        // parse. A good one is stored as format_shortcut() spells it, not as the file did.
        const auto parsed = it->is_string() ? parse_shortcut(it->get<std::string>()) : Result<Shortcut>(fail(""));
        if (parsed) {
            values.shortcut = format_shortcut(*parsed);
        } else {
            complain(k_shortcut, "a key combination such as \"Ctrl+Alt+M\"");
        }
    }
    // An absent key keeps the default silently. Nothing is converted: 1 or "true" draws a
    // complaint and leaves the default in place.
    auto boolean = [&](std::string_view key, bool& out) {
        auto it = object.find(key);
        if (it == object.end()) return;
        if (it->is_boolean()) {
            out = it->get<bool>();
        } else {
            complain(key, "true or false");
        }
    };
    boolean(k_close_to_tray, values.close_to_tray);
    boolean(k_start_at_login, values.start_at_login);
    boolean(k_paste_after_copy, values.paste_after_copy);
    return values;
}

std::string write_failed(std::string_view detail)
{
    return "설정 파일을 저장하지 못했습니다: " + std::string(detail);
}

}  // namespace

nlohmann::json to_json(const HostSettings& settings)
{
    return nlohmann::json{{k_shortcut, settings.shortcut},
                          {k_close_to_tray, settings.close_to_tray},
                          {k_start_at_login, settings.start_at_login},
                          {k_paste_after_copy, settings.paste_after_copy}};
}

std::optional<std::filesystem::path> settings_file_path(const platform::Folders& folders)
{
    auto base = folders.roaming_app_data();
    if (!base) return std::nullopt;
    return *base / "Norvane" / "settings.json";
}

SettingsFile SettingsFile::load(std::filesystem::path path)
{
    ReadOutcome read = read_object(path);
    if (read.fault) report_line(path, *read.fault + "; using the default settings and leaving the file as it is");
    SettingsFile file(std::move(path), read.object.value_or(nlohmann::ordered_json::object()));
    // Uses the object's own m_path, because `path` was moved from on the line before.
    file.m_values = values_of(file.m_object, &file.m_path);
    return file;
}

std::optional<nlohmann::json> SettingsFile::value(std::string_view key) const
{
    // Looks in the copy in memory, not on disk. A key that holds JSON null gives a null value,
    // while nullopt means the key is absent.
    auto it = m_object.find(key);
    if (it == m_object.end()) return std::nullopt;
    return nlohmann::json(*it);
}

Result<HostSettings> SettingsFile::change(const nlohmann::json& changes)
{
    if (!changes.is_object()) return fail("설정 변경 내용이 객체가 아닙니다.");
    // Every entry is checked before anything is written, so one unknown key or wrong type rejects
    // the whole change. An empty object passes and still rewrites the file.
    nlohmann::ordered_json checked = nlohmann::ordered_json::object();
    for (const auto& [key, value] : changes.items()) {
        if (!is_known_key(key)) return fail("알 수 없는 설정입니다: " + key);
        if (key == k_shortcut) {
            if (!value.is_string()) return fail("단축키는 \"Ctrl+Alt+M\" 같은 글이어야 합니다.");
            auto parsed = parse_shortcut(value.get<std::string>());
            if (!parsed) return fail(std::move(parsed.error()));
            checked[key] = format_shortcut(*parsed);
        } else {
            if (!value.is_boolean()) return fail("설정 \"" + key + "\"의 값은 true 또는 false여야 합니다.");
            checked[key] = value.get<bool>();
        }
    }
    if (auto written = write(checked, WrittenBy::user); !written) return fail(std::move(written.error()));
    // write() has just rebuilt m_values from the file as merged, so the result also shows known
    // settings that were changed on disk since the last read.
    return m_values;
}

Result<void> SettingsFile::remember(std::string_view key, nlohmann::json value)
{
    // Known keys must go through change(), which validates them; the assertion is gone in builds
    // with NDEBUG.
    assert(!is_known_key(key));
    nlohmann::ordered_json changes = nlohmann::ordered_json::object();
    changes[std::string(key)] = nlohmann::ordered_json(value);
    return write(changes, WrittenBy::program);
}

Result<void> SettingsFile::write(const nlohmann::ordered_json& changes, WrittenBy by)
{
    // The folder comes first because the lock file lies in it. The lock is on a neighbour, such as
    // settings.json.lock, since the settings file itself is replaced during the write. It is taken
    // before the read so that reading, merging and replacing happen under one lock.
    if (auto made = platform::create_folders(m_path.parent_path()); !made) return fail(write_failed(made.error()));
    std::filesystem::path lock_path = m_path;
    lock_path += ".lock";
    auto lock = platform::lock_file(lock_path);
    if (!lock) return fail(write_failed(lock.error()));

    // Start from the file as it is now, so that keys written since we last
    // read it survive.
    ReadOutcome now = read_object(m_path);
    if (now.fault) {
        if (by == WrittenBy::program) {
            return fail(write_failed("the file does not read (" + *now.fault + ") and is left as it is"));
        }
        // The user changed a setting: the unreadable file makes way, but
        // what it held is kept beside it, byte for byte.
        std::ifstream in(m_path, std::ios::binary);
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            // Not even its bytes can be read: writing over it would lose them.
            return fail(write_failed(*now.fault));
        }
        // The copy, such as settings.json.unreadable, must be in place before the original is
        // overwritten; if it cannot be made, the write ends here with the original still there.
        std::filesystem::path aside = m_path;
        aside += ".unreadable";
        platform::remove_leftover_temp_files(*lock, aside);
        if (auto kept = platform::replace_file_atomically(aside, old); !kept) {
            return fail(write_failed(kept.error().text));
        }
        report_line(m_path, "it did not read (" + *now.fault + "); kept as " + aside.filename().string() +
                                " and written anew");
    }
    // Changes replace whole top-level values; nested objects are not merged. With
    // {"theme":"x","startAtLogin":"yes"} on disk and a change of closeToTray to true, "theme"
    // survives, closeToTray becomes true and startAtLogin gets its default, without a report as no
    // path is passed.
    nlohmann::ordered_json object = now.object.value_or(nlohmann::ordered_json::object());
    for (const auto& [key, value] : changes.items()) object[key] = value;
    // The known keys always hold what the program uses, so that a value it
    // could not use is not left to be misread later.
    const HostSettings values = values_of(object, nullptr);
    object[std::string(k_shortcut)] = values.shortcut;
    object[std::string(k_close_to_tray)] = values.close_to_tray;
    object[std::string(k_start_at_login)] = values.start_at_login;
    object[std::string(k_paste_after_copy)] = values.paste_after_copy;

    const std::string text = object.dump(2) + "\n";
    platform::remove_leftover_temp_files(*lock, m_path);
    if (auto replaced = platform::replace_file_atomically(m_path, text); !replaced) {
        // Only an error that says the file was not replaced counts as failure. With any other the
        // new content is taken as being in place, so the copies in memory must follow it.
        if (replaced.error().replaced == platform::Replaced::no) return fail(write_failed(replaced.error().text));
    }
    // Updated last, so that a write that failed above leaves the object and the values in memory
    // as they were, still agreeing with each other.
    m_object = std::move(object);
    m_values = values;
    return {};
}

}  // namespace norvane::settings
