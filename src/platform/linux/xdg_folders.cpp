/*
 * Finds the user's documents and configuration folders by the XDG conventions. documents() works
 * out the home folder, from it the configuration folder, and then looks for an entry in
 * user-dirs.dirs there before falling back to a fixed name under home; roaming_app_data() stops at
 * the configuration folder. Each call reads the environment and the file anew, so nothing is
 * cached. The paths returned are not checked for existence.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace norvane::platform {

namespace {

std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so callers go on to their fallback.
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

// $HOME, else the home folder of the user's account entry; nullopt when neither names one.
std::optional<std::filesystem::path> home_folder()
{
    if (auto home = environment("HOME")) return std::filesystem::path(*home);
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry and tells this only by a null `found`.
    // The strings of the entry live in `buffer`, so the path is copied out before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && found->pw_dir[0] != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

// $XDG_CONFIG_HOME when it names an absolute folder (relative values are
// invalid and ignored), else ~/.config.
std::optional<std::filesystem::path> config_folder(const std::optional<std::filesystem::path>& home)
{
    if (auto config = environment("XDG_CONFIG_HOME"); config && std::filesystem::path(*config).is_absolute()) {
        return std::filesystem::path(*config);
    }
    if (home) return *home / ".config";
    return std::nullopt;
}

// The value of `key` in a user-dirs.dirs file: KEY="$HOME/sub" or KEY="/abs",
// with backslash escapes inside the quotes. Other forms are ignored, the last
// valid line wins.
std::optional<std::filesystem::path> user_dir(const std::filesystem::path& file, std::string_view key,
                                              const std::optional<std::filesystem::path>& home)
{
    std::ifstream in(file);
    if (!in) return std::nullopt;
    std::optional<std::filesystem::path> result;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view rest = line;
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (rest.substr(0, key.size()) != key) continue;
        rest.remove_prefix(key.size());
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        // The test above matches only a prefix: for XDG_DOCUMENTS_DIR, a line with
        // XDG_DOCUMENTS_DIR_OLD gets past it and is dropped here, where '=' must follow.
        if (rest.empty() || rest.front() != '=') continue;
        rest.remove_prefix(1);
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);

        std::string value;
        if (!rest.empty() && rest.front() == '"') {
            rest.remove_prefix(1);
            bool closed = false;
            while (!rest.empty()) {
                char c = rest.front();
                rest.remove_prefix(1);
                if (c == '"') {
                    closed = true;
                    break;
                }
                // A backslash makes the next character literal, so \" adds a quote to the value
                // instead of closing it.
                if (c == '\\' && !rest.empty()) {
                    c = rest.front();
                    rest.remove_prefix(1);
                }
                value += c;
            }
            // A line without its closing quote is skipped; a result from an earlier line stays.
            if (!closed) continue;
        } else {
            // An unquoted value is taken as well, up to the first blank or '#', with backslashes
            // kept as they are.
            while (!rest.empty() && rest.front() != ' ' && rest.front() != '\t' && rest.front() != '#') {
                value += rest.front();
                rest.remove_prefix(1);
            }
        }

        constexpr std::string_view home_prefix = "$HOME";
        // $HOME must be the whole value or be followed by a slash: "$HOMEWORK/x" fails here, and
        // as it does not begin with '/' either, the line is ignored.
        if (std::string_view(value).substr(0, home_prefix.size()) == home_prefix &&
            (value.size() == home_prefix.size() || value[home_prefix.size()] == '/')) {
            if (!home) continue;
            // With home /home/u, "$HOME/Docs" leaves "/Docs", then "Docs", and gives /home/u/Docs.
            // The leading slashes must go because joining a path with an absolute one discards the
            // left side.
            std::string sub = value.substr(home_prefix.size());
            while (!sub.empty() && sub.front() == '/') sub.erase(0, 1);
            result = sub.empty() ? *home : *home / sub;
        } else if (!value.empty() && value.front() == '/') {
            result = std::filesystem::path(value);
        }
    }
    return result;
}

class XdgFolders final : public Folders {
public:
    std::optional<std::filesystem::path> documents() const override
    {
        const auto home = home_folder();
        if (const auto config = config_folder(home)) {
            // A missing file, or one with no usable entry, gives nullopt and leads to the fallback
            // below.
            if (auto dir = user_dir(*config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR", home)) return dir;
        }
        if (home) return *home / "Documents";
        return std::nullopt;
    }

    std::optional<std::filesystem::path> roaming_app_data() const override
    {
        return config_folder(home_folder());
    }
};

}  // namespace

std::unique_ptr<Folders> make_system_folders()
{
    return std::make_unique<XdgFolders>();
}

}  // namespace norvane::platform
