#include "platform/files.h"

#include "platform/gathered_write.h"
#include "platform/linux/errno_text.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

namespace norvane::platform {

namespace {

using posix::os_error_text;

// Closes a descriptor on every path out of a function.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { close(); }

    int get() const { return m_fd; }
    // Closes now and reports the close error, which for a written file can be
    // the first sign that the data did not reach the disk.
    int close()
    {
        int result = 0;
        if (m_fd >= 0 && ::close(m_fd) != 0) result = errno;
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Temporary files are named ".memos.json.<12 random letters>.tmp": the leading
// dot and the suffix keep them from ever being taken for the store file itself.
constexpr std::string_view k_temp_suffix = ".tmp";
constexpr std::size_t k_temp_random_length = 12;

std::string temp_prefix(const std::filesystem::path& path)
{
    return "." + path.filename().string() + ".";
}

bool is_temp_name(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + k_temp_random_length + k_temp_suffix.size()) return false;
    if (name.substr(0, prefix.size()) != prefix) return false;
    if (name.substr(name.size() - k_temp_suffix.size()) != k_temp_suffix) return false;
    for (char c : name.substr(prefix.size(), k_temp_random_length)) {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) return false;
    }
    return true;
}

std::string random_letters()
{
    static constexpr std::string_view alphabet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[k_temp_random_length] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // the name only has to be unlikely to clash; O_EXCL catches the rest
        }
        got += static_cast<std::size_t>(n);
    }
    std::string letters;
    for (unsigned char b : bytes) letters += alphabet[b % alphabet.size()];
    return letters;
}

std::int64_t nanoseconds(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileIdentity identity_of(const struct stat& info)
{
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
                        nanoseconds(info.st_ctim)};
}

// A write past the file-size limit raises SIGXFSZ, which ends the program by
// default. Ignored, the same write fails with EFBIG and is reported like any
// other write error, with the old file left whole.
void ignore_file_size_signal()
{
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGXFSZ, SIG_IGN); });
}

// Writes all of `data`, however many writes it takes.
Result<void> write_bytes(int fd, const char* data, std::size_t left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (n == 0) return fail(os_error_text(EIO));  // no progress: never loop for good
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// Writes the pieces one after another, gathered into 64 KiB at a time, which
// stays in the processor's cache: handing a store of 10,000 memos to writev
// as its 20,000 pieces took twice the processor time of the same bytes in one run.
Result<void> write_all(int fd, std::span<const std::string_view> pieces)
{
    return write_gathered(pieces, std::size_t{1} << 16,
                          [fd](const char* data, std::size_t size) { return write_bytes(fd, data, size); });
}

}  // namespace

FileResult<bool> file_exists(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return false;
        return fail(os_error_text(errno));
    }
    // A link counts by its target: a dangling one is a fault, not an absence.
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0) return fail(os_error_text(errno));
    return true;
}

FileResult<std::optional<FileIdentity>> file_identity(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return std::optional<FileIdentity>{identity_of(info)};
    if (errno != ENOENT) return fail(os_error_text(errno));
    // Only the path itself missing means no file: a dangling link is a fault.
    if (::lstat(path.c_str(), &info) == 0) return fail(os_error_text(ENOENT));
    if (errno != ENOENT) return fail(os_error_text(errno));
    return std::optional<FileIdentity>{};
}

FileResult<std::filesystem::path> follow_link(const std::filesystem::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return path;
        return fail(os_error_text(errno));
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::unique_ptr<char, decltype(&std::free)> target(::realpath(path.c_str(), nullptr), &std::free);
    if (!target) return fail(os_error_text(errno));
    return std::filesystem::path(target.get());
}

FileResult<FileContent> read_text_file(const std::filesystem::path& path)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return fail(os_error_text(errno));
    // Read straight into a string sized from the file's length, in one read
    // for a regular file; the loop still reads to the real end should the
    // file have grown meanwhile.
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return fail(os_error_text(errno));
    std::size_t expected = 0;
    if (S_ISREG(info.st_mode) && info.st_size > 0) expected = static_cast<std::size_t>(info.st_size);
    FileContent content;
    std::string& text = content.text;
    text.resize(expected + 1);  // one byte more, to see the end in the same read
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2 + 4096);
        const ssize_t n = ::read(file.get(), text.data() + used, text.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(os_error_text(errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    text.resize(used);
    if (!utf8::is_valid(text)) return fail("stream did not contain valid UTF-8");
    // Taken after the read: a writer that changed the file in between moved its time.
    if (::fstat(file.get(), &info) != 0) return fail(os_error_text(errno));
    content.identity = identity_of(info);
    return content;
}

FileResult<void> create_folders(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return {};
        return fail(os_error_text(EEXIST));
    }
    const auto parent = folder.parent_path();
    if (!parent.empty() && parent != folder) {
        if (auto made = create_folders(parent); !made) return made;
    }
    if (::mkdir(folder.c_str(), 0777) != 0) {
        const int error = errno;
        // Someone else may have made it in the meantime; only a folder will do.
        if (error == EEXIST && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return {};
        return fail(os_error_text(error));
    }
    return {};
}

FileLock::~FileLock()
{
    if (m_handle != k_none) ::close(static_cast<int>(m_handle));
}

FileResult<FileLock> lock_file(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail(os_error_text(errno));
    FileLock lock(fd);
    // flock belongs to this open file: it also keeps out a second writer
    // inside this same process, and the system drops it when a holder dies.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return fail(os_error_text(errno));
    }
    return lock;
}

void remove_leftover_temp_files(const FileLock&, const std::filesystem::path& path)
{
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string prefix = temp_prefix(path);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        if (is_temp_name(entry->d_name, prefix)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

tl::expected<FileIdentity, ReplaceError> replace_file_atomically(const std::filesystem::path& path,
                                                                 std::span<const std::string_view> pieces)
{
    using Failure = tl::unexpected<ReplaceError>;
    auto failure = [](int error) { return Failure(ReplaceError{os_error_text(error), Replaced::no}); };
    ignore_file_size_signal();
    const auto folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string prefix = temp_prefix(path);

    // The user may have narrowed who can read the file; the new one keeps that.
    struct stat old_info {};
    const bool had_file = ::stat(path.c_str(), &old_info) == 0 && S_ISREG(old_info.st_mode);
    // A file whose owner may not write it was made read-only to keep it as it
    // is. The rename below needs only the folder's permission and would
    // replace it all the same, so it is refused here, as Windows refuses a
    // read-only file. The mode bits decide rather than access(), which lets
    // root write anything.
    if (had_file && (old_info.st_mode & S_IWUSR) == 0) return failure(EACCES);

    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder / (prefix + random_letters() + std::string(k_temp_suffix));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, had_file ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST) return failure(errno);
    }
    if (fd < 0) return failure(EEXIST);
    Descriptor file(fd);

    auto give_up = [&](int error) {
        file.close();
        ::unlink(temp.c_str());
        return failure(error);
    };

    if (had_file && ::fchmod(file.get(), old_info.st_mode & 07777) != 0) return give_up(errno);
    if (auto written = write_all(file.get(), pieces); !written) {
        file.close();
        ::unlink(temp.c_str());
        return Failure(ReplaceError{std::move(written.error()), Replaced::no});
    }
    // The data must be on disk before the rename makes it the store file,
    // or a power cut could leave the new name pointing at an empty file.
    if (::fsync(file.get()) != 0) return give_up(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) return give_up(errno);
    // From here on the new content is the file: a failure is still reported,
    // but as one that happened after the replace.
    auto after_replace = [](int error) { return Failure(ReplaceError{os_error_text(error), Replaced::yes}); };
    // The identity is taken from our own descriptor after the rename, which
    // moves the file's status-change time: another program's file put in its
    // place meanwhile keeps an identity of its own.
    struct stat new_info {};
    if (::fstat(file.get(), &new_info) != 0) return after_replace(errno);
    if (const int error = file.close(); error != 0) return after_replace(error);
    // The rename itself lives in the folder; flush it so the new name survives a power cut.
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return after_replace(errno);
    if (::fsync(dir.get()) != 0) return after_replace(errno);
    return identity_of(new_info);
}

}  // namespace norvane::platform
