/*
 * Stores the program's path and arguments in two globals at start-up, then execs them again on
 * request. remember_executable has to run before restart_program, which builds its argument array
 * from pointers into those globals.
 */
#include "platform/process_restart.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/errno_text.h"

namespace norvane::platform {
namespace {

std::string g_executable;
std::vector<std::string> g_arguments;

}  // namespace

void remember_executable(int argc, char** argv, const std::filesystem::path& executable)
{
    g_arguments.assign(argv, argv + argc);
    if (!executable.empty()) {
        g_executable = executable.string();
        return;
    }
    std::vector<char> buffer(4096);
    // readlink writes no terminating zero, so the returned length marks the end. When it fails,
    // argv[0] is used.
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length > 0) {
        g_executable.assign(buffer.data(), static_cast<std::size_t>(length));
    } else if (argc > 0) {
        g_executable = argv[0];
    }
}

void restart_program()
{
    std::vector<char*> argv;
    for (std::string& argument : g_arguments) {
        argv.push_back(argument.data());
    }
    if (argv.empty()) {
        argv.push_back(g_executable.data());
    }
    argv.push_back(nullptr);
    // A successful exec discards whatever is still in the stdio buffers.
    std::fflush(nullptr);
    execv(g_executable.c_str(), argv.data());
    // Reached only when execv has failed, since on success it does not return.
    std::fprintf(stderr, "재시작 실패: %s: %s\n", g_executable.c_str(), posix::os_error_text(errno).c_str());
    std::fflush(stderr);
    _exit(101);
}

}  // namespace norvane::platform
