#include "shell/update/executable.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace norvane::update {

namespace {

bool is_inside(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::string f = file.lexically_normal().string();
    std::string d = folder.lexically_normal().string();
    if (!d.empty() && d.back() != '/') {
        d += '/';
    }
    return f.starts_with(d);
}

}  // namespace

Result<std::filesystem::path> installed_executable_path()
{
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return fail("실행 파일 경로를 알 수 없습니다: " + ec.message());
    }

    // The AppImage runtime names its image in APPIMAGE and its mount in APPDIR;
    // only trust APPIMAGE when this executable really runs from that mount.
    std::filesystem::path installed = self;
    const char* image = std::getenv("APPIMAGE");
    const char* mount = std::getenv("APPDIR");
    if (image != nullptr && *image != '\0' && mount != nullptr && *mount != '\0' && is_inside(self, mount)) {
        installed = image;
    }

    std::filesystem::path resolved = std::filesystem::canonical(installed, ec);
    if (ec) {
        return fail("실행 파일 경로를 확인할 수 없습니다 (" + installed.string() + "): " + ec.message());
    }
    return resolved;
}

}  // namespace norvane::update
