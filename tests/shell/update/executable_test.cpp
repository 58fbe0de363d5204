/*
 * Runs the lookup of the program's own file and the choice of update route against set inputs. The
 * lookup depends on the APPIMAGE and APPDIR variables, so those tests change the process
 * environment through a scope guard, with the running test binary acting as the installed program.
 * The route depends only on the path text, so its cases use fixed strings and need no such files
 * on disk.
 */
#include "shell/update/executable.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "update_test_support.h"

namespace norvane::update {
namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // Copies the old value before changing anything, since setenv may invalidate the pointer
    // getenv returned. The name is kept as a bare pointer and must outlive the object.
    ScopedEnv(const char* name, std::optional<std::string> value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        set(value);
    }
    // A variable that was unset before has no saved value, so it ends up unset again, not set to
    // empty text.
    ~ScopedEnv() { set(m_old); }

private:
    void set(const std::optional<std::string>& value)
    {
        if (value) {
            ::setenv(m_name, value->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(InstalledExecutable, IsTheAppImageOnlyWhenRunningFromItsMount)
{
    testing::TempDir dir;
    std::filesystem::path image = dir.path() / "Norvane.AppImage";
    testing::write_file(image, "image");
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");

    struct Case {
        const char* name;
        std::optional<std::string> appimage;
        std::optional<std::string> appdir;
        std::filesystem::path want;
    };
    // The second row passes the test binary's own folder as APPDIR, which makes it look mounted
    // there. The last row has the same image but another APPDIR, so a stale or inherited APPIMAGE
    // alone must not win.
    const Case cases[] = {
        {"not an AppImage", std::nullopt, std::nullopt, self},
        {"running from the mount", image.string(), self.parent_path().string(), image},
        {"APPIMAGE without APPDIR", image.string(), std::nullopt, self},
        {"APPDIR is not where this program runs", image.string(), dir.path().string(), self},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both guards end with the iteration, or when an ASSERT leaves the test, so no row sees
        // the variables of the one before.
        ScopedEnv appimage{"APPIMAGE", c.appimage};
        ScopedEnv appdir{"APPDIR", c.appdir};
        Result<std::filesystem::path> found = installed_executable_path();
        ASSERT_TRUE(found.has_value()) << found.error();
        EXPECT_EQ(*found, c.want);
    }
}

TEST(InstalledExecutable, AMissingAppImageIsAnError)
{
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    ScopedEnv appimage{"APPIMAGE", "/nonexistent/Norvane.AppImage"};
    ScopedEnv appdir{"APPDIR", self.parent_path().string()};
    Result<std::filesystem::path> found = installed_executable_path();
    ASSERT_FALSE(found.has_value());
    EXPECT_NE(found.error().find("/nonexistent/Norvane.AppImage"), std::string::npos) << found.error();
}

TEST(UpdateRoute, UnderUsrThePackageManagerUpdatesElseTheProgramItself)
{
    struct Case {
        const char* path;
        UpdateRoute want;
    };
    // Dot-dot parts count: /usr/../home/... lies outside /usr, while /usr/bin/../lib/... stays
    // inside. The match is on whole path components, so /usr2 does not qualify.
    const Case cases[] = {
        {"/usr/bin/norvane", UpdateRoute::package_manager},
        {"/usr/lib/norvane/norvane", UpdateRoute::package_manager},
        {"/usr/local/bin/norvane", UpdateRoute::package_manager},
        {"/usr/bin/../lib/norvane", UpdateRoute::package_manager},
        {"//usr/bin/norvane", UpdateRoute::package_manager},
        {"/home/minji/Norvane/norvane", UpdateRoute::replace_self},
        {"/home/minji/.local/bin/norvane", UpdateRoute::replace_self},
        {"/home/minji/usr/bin/norvane", UpdateRoute::replace_self},
        {"/tmp/norvane-build/norvane", UpdateRoute::replace_self},
        {"/opt/Norvane.AppImage", UpdateRoute::replace_self},
        {"/usr2/bin/norvane", UpdateRoute::replace_self},
        {"/usrlocal/norvane", UpdateRoute::replace_self},
        {"/usr/../home/minji/norvane", UpdateRoute::replace_self},
        {"/usr", UpdateRoute::replace_self},
        {"usr/bin/norvane", UpdateRoute::replace_self},
        {"", UpdateRoute::replace_self},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(update_route_for(c.path), c.want);
    }
}

}  // namespace
}  // namespace norvane::update
