/*
 * Gives each provoked failure its Linux wording, and lowers the process's soft file size limit
 * while an object lives, restoring limit and signal handler afterwards.
 */
#include "os_errors.h"

#include <sys/resource.h>

#include <csignal>

namespace norvane::test {

std::string os_failure_text(OsFailure failure)
{
    switch (failure) {
    case OsFailure::missing_file: return "No such file or directory (os error 2)";
    case OsFailure::folder_as_file: return "Is a directory (os error 21)";
    case OsFailure::file_as_folder: return "Not a directory (os error 20)";
    // Looking for the store file inside it fails before any folder is made.
    case OsFailure::file_blocks_folder: return "Not a directory (os error 20)";
    case OsFailure::file_too_large: return "File too large (os error 27)";
    }
    return "unknown failure";
}

FileSizeLimit::FileSizeLimit(unsigned long long bytes)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    m_old_soft = limit.rlim_cur;
    // Ignored before the limit drops, so that no write can meet the new limit while SIGXFSZ would
    // still end the process.
    m_old_handler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = bytes;
    m_active = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    if (!m_active) std::signal(SIGXFSZ, m_old_handler);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!m_active) return;
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The hard limit was never lowered, so the soft one may rise again without privileges.
    limit.rlim_cur = m_old_soft;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_old_handler);
}

}  // namespace norvane::test
