/*
 * Checks how the Linux folder lookup derives the documents and config folders from HOME,
 * XDG_CONFIG_HOME and the user-dirs.dirs file, and what it falls back to when one of them is
 * missing or unusable. The tests share the process environment, so each change goes through
 * ScopedEnv, which puts the old value back at the end of its scope. The table test builds a
 * temporary home for each row, writes the row's user-dirs file where the lookup should find it,
 * and compares both folders. Two more tests cover an unset HOME and a HOME that changes after the
 * folders object was made.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "test_files.h"

namespace norvane {
namespace {

namespace fs = std::filesystem;

// Sets or removes an environment variable for one scope and restores it after.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        // Copied before the change, since setenv and unsetenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, at the wrong moment.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    ~ScopedEnv()
    {
        // No saved value means the variable did not exist, so it is removed again and not left as
        // an empty string.
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }

private:
    // Not copied: the name must outlive the object, which holds for the string literals passed
    // here.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(XdgFolders, DocumentsAndConfigFromTheEnvironmentAndUserDirs)
{
    // In every case "~" stands for the temporary home folder.
    struct Case {
        const char* name;
        std::optional<std::string> config_home;  // XDG_CONFIG_HOME, "~/" expanded
        std::optional<std::string> user_dirs;    // content of <config>/user-dirs.dirs
        std::string want_documents;
        std::string want_roaming;
    };
    // Rows with an unusable setting expect the same result as the "defaults" row. For example a
    // documents value of "docs" is relative, so the answer is ~/Documents.
    const std::vector<Case> cases = {
        {"defaults", std::nullopt, std::nullopt, "~/Documents", "~/.config"},
        {"user-dirs with $HOME form", std::nullopt,
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/문서\"\n",
         "~/문서", "~/.config"},
        {"absolute folder", std::nullopt, "XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers", "~/.config"},
        {"home itself", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "~", "~/.config"},
        {"last valid line wins, comments ignored", std::nullopt,
         "XDG_DOCUMENTS_DIR=\"$HOME/first\"\n# XDG_DOCUMENTS_DIR=\"$HOME/comment\"\n  XDG_DOCUMENTS_DIR = \"$HOME/second\"\n",
         "~/second", "~/.config"},
        {"escaped quote in the value", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/a \\\"b\\\"\"\n", "~/a \"b\"",
         "~/.config"},
        {"relative value ignored", std::nullopt, "XDG_DOCUMENTS_DIR=\"docs\"\n", "~/Documents", "~/.config"},
        {"unterminated quote ignored", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/docs\n", "~/Documents", "~/.config"},
        {"similar key ignored", std::nullopt, "XDG_DOCUMENTS_DIRS=\"$HOME/x\"\n", "~/Documents", "~/.config"},
        {"$HOMEX is not $HOME", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOMEX/docs\"\n", "~/Documents", "~/.config"},
        {"XDG_CONFIG_HOME moves both", "~/cfg", "XDG_DOCUMENTS_DIR=\"$HOME/Docs2\"\n", "~/Docs2", "~/cfg"},
        {"XDG_CONFIG_HOME without user-dirs", "~/cfg", std::nullopt, "~/Documents", "~/cfg"},
        {"relative XDG_CONFIG_HOME ignored", "relative/cfg", std::nullopt, "~/Documents", "~/.config"},
        {"empty XDG_CONFIG_HOME ignored", "", std::nullopt, "~/Documents", "~/.config"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for every row, so that no user-dirs.dirs of an earlier row is found.
        test::TempDir home;
        auto expand = [&](const std::string& text) {
            // rfind with position 0 tests only the start of the text. "~/문서" becomes the home path
            // plus "/문서" and "~" the home path itself, while "/srv/papers", "relative/cfg" and the
            // empty text stay as they are.
            return text.rfind("~", 0) == 0 ? home.path().string() + text.substr(1) : text;
        };
        ScopedEnv home_env("HOME", home.path().string());
        // A row without a value removes the variable, so a setting of the user who runs the tests
        // cannot leak in.
        ScopedEnv config_env("XDG_CONFIG_HOME",
                             c.config_home ? std::optional<std::string>(expand(*c.config_home)) : std::nullopt);
        // Mirrors the rule under test: only an absolute XDG_CONFIG_HOME counts. For "relative/cfg"
        // or an empty value the file goes to ~/.config, where the lookup is expected to read.
        const fs::path config = c.config_home && fs::path(expand(*c.config_home)).is_absolute()
                                    ? fs::path(expand(*c.config_home))
                                    : home.path() / ".config";
        if (c.user_dirs) test::write_file(config / "user-dirs.dirs", *c.user_dirs);

        const auto folders = platform::make_system_folders();
        EXPECT_EQ(folders->documents(), fs::path(expand(c.want_documents)));
        EXPECT_EQ(folders->roaming_app_data(), fs::path(expand(c.want_roaming)));
    }
}

TEST(XdgFolders, WithoutHomeTheAccountsHomeFolderIsUsed)
{
    passwd* entry = ::getpwuid(::getuid());
    ScopedEnv home_env("HOME", std::nullopt);
    ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
    const auto folders = platform::make_system_folders();
    // An account without an entry or a home folder leaves nothing to fall back on, so both folders
    // must be absent rather than made up.
    if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') {
        EXPECT_EQ(folders->documents(), std::nullopt);
        EXPECT_EQ(folders->roaming_app_data(), std::nullopt);
    } else {
        // The documents folder is not compared here, because it may depend on a user-dirs.dirs in
        // the account's real home.
        EXPECT_EQ(folders->roaming_app_data(), fs::path(entry->pw_dir) / ".config");
    }
}

TEST(XdgFolders, EachLookupReadsTheEnvironmentAfresh)
{
    test::TempDir first;
    test::TempDir second;
    ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);
    // Made once, before either HOME is set. The same object has to give both answers below, so a
    // value cached at construction or at the first lookup would fail.
    const auto folders = platform::make_system_folders();
    {
        ScopedEnv home_env("HOME", first.path().string());
        EXPECT_EQ(folders->documents(), first.path() / "Documents");
    }
    {
        ScopedEnv home_env("HOME", second.path().string());
        EXPECT_EQ(folders->documents(), second.path() / "Documents");
    }
}

}  // namespace
}  // namespace norvane
