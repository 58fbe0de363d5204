#include "shell/update/installer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <utility>

#include "platform/linux/errno_text.h"

namespace norvane::update {

namespace {

using platform::posix::os_error_text;

// Checks run side by side: a package is made and locked while no cleanup of
// this process looks, so a cleanup never meets one not yet locked.
std::mutex g_package_files;

// Packages are named after the program they replace, so one folder can hold
// several programs' downloads without one removing another's.
std::string package_prefix(const std::filesystem::path& executable)
{
    return "." + executable.filename().string() + ".update-";
}

// The new build, made exclusively in the program's folder and locked while
// it is written; removed unless installed.
class ReplacingPackage final : public StagedPackage {
public:
    ReplacingPackage(std::filesystem::path executable, mode_t mode, int fd, std::filesystem::path path)
        : m_executable(std::move(executable)), m_mode(mode), m_fd(fd), m_path(std::move(path))
    {
    }
    ReplacingPackage(const ReplacingPackage&) = delete;
    ReplacingPackage& operator=(const ReplacingPackage&) = delete;
    ~ReplacingPackage() override
    {
        if (!m_path.empty()) {
            ::unlink(m_path.c_str());
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    Result<void> write(std::span<const unsigned char> bytes) override
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(m_fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return fail("임시 파일에 쓰지 못했습니다: " + os_error_text(errno));
            }
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        }
        return {};
    }

    Result<void> install() override
    {
        if (::fchmod(m_fd, m_mode) != 0) {
            return fail("업데이트 파일의 권한을 설정하지 못했습니다: " + os_error_text(errno));
        }
        if (::fsync(m_fd) != 0) {
            return fail("업데이트 파일을 디스크에 기록하지 못했습니다: " + os_error_text(errno));
        }
        if (::rename(m_path.c_str(), m_executable.c_str()) != 0) {
            return fail("설치된 프로그램을 바꾸지 못했습니다 (" + m_executable.string() + "): " + os_error_text(errno));
        }
        m_path.clear();
        // Closing drops the lock; the file is the program now.
        int fd = std::exchange(m_fd, -1);
        (void)::close(fd);

        // The new program is in place; syncing its folder only makes the rename
        // durable sooner, so a failure here does not undo the install.
        int folder = ::open(m_executable.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            (void)::fsync(folder);
            ::close(folder);
        }
        return {};
    }

private:
    std::filesystem::path m_executable;
    mode_t m_mode;
    int m_fd;
    std::filesystem::path m_path;
};

}  // namespace

Result<std::filesystem::path> default_download_folder(const std::filesystem::path& executable)
{
    return executable.parent_path();
}

Result<std::unique_ptr<StagedPackage>> stage_package(const InstallPlace& place)
{
    const std::filesystem::path& installed = place.executable;
    struct stat old{};
    if (::stat(installed.c_str(), &old) != 0) {
        return fail("설치된 프로그램을 찾을 수 없습니다 (" + installed.string() + "): " + os_error_text(errno));
    }
    if (!S_ISREG(old.st_mode)) {
        return fail("설치된 프로그램이 일반 파일이 아닙니다: " + installed.string());
    }

    std::string pattern = (place.download_folder / (package_prefix(installed) + "XXXXXX")).string();
    std::lock_guard lock{g_package_files};
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return fail("설치 폴더에 임시 파일을 만들 수 없습니다 (" + place.download_folder.string() +
                    "): " + os_error_text(errno));
    }
    // Tells a later check that this download is still going on.
    (void)::flock(fd, LOCK_EX | LOCK_NB);
    return std::unique_ptr<StagedPackage>{
        std::make_unique<ReplacingPackage>(installed, old.st_mode & 07777, fd, std::move(pattern))};
}

void remove_stale_packages(const InstallPlace& place)
{
    const std::string prefix = package_prefix(place.executable);
    std::lock_guard lock{g_package_files};
    std::error_code ec;
    std::filesystem::directory_iterator entries{place.download_folder, ec};
    if (ec) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::filesystem::path& path = entry.path();
        if (!path.filename().string().starts_with(prefix) || !entry.is_regular_file(ec)) {
            continue;
        }
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        // A package whose writer holds the lock is not stale; a writer that
        // ended, however it ended, let go of it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            (void)::unlink(path.c_str());
        }
        ::close(fd);
    }
}

}  // namespace norvane::update
