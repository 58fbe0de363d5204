#pragma once

#include <string>

namespace norvane::test {

// Failures the store tests provoke on purpose, each with the text the
// platform's file functions report for it.
enum class OsFailure {
    missing_file,       // reading a file that is not there, in a folder that is not there either
    folder_as_file,     // reading a folder as the store file
    file_as_folder,     // a path that goes through a plain file
    file_blocks_folder, // a plain file where the store's folder must be: the first step that meets it fails
    file_too_large,     // a write past the file size limit below
};

// The system's description followed by " (os error N)", as the store reports it.
std::string os_failure_text(OsFailure failure);

// While it lives, writes that would make any file larger than `bytes` fail
// (POSIX: RLIMIT_FSIZE, with SIGXFSZ ignored so the write fails instead of
// ending the process). Windows has no such limit: `active()` is false there
// and nothing changes.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return m_active; }

private:
    bool m_active = false;
    unsigned long long m_old_soft = 0;
    void (*m_old_handler)(int) = nullptr;
};

}  // namespace norvane::test
