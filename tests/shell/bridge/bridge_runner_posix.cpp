/*
 * Starts the bridge with posix_spawn, its three standard streams joined to pipes, and gathers what
 * it prints until it exits. One thread writes the input, another reads stderr and the caller reads
 * stdout, so neither process waits on a full pipe. Both readers end when the child's write ends
 * are closed, and only then is the child waited for.
 */
#include "bridge_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>
#include <thread>

namespace norvane::test {

namespace {

// Reads until end of file or an error. End of file comes only when every copy of the write end is
// closed.
std::string read_all(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace

std::filesystem::path bridge_documents_folder(const std::filesystem::path& home)
{
    return home / "Documents";
}

BridgeRun run_bridge(const std::filesystem::path& home, const std::string& input)
{
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Actions run in the order added, so the copies come before the closes. A child that kept
    // in[1] would never see its input end.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) posix_spawn_file_actions_addclose(&actions, fd);

    // The child's whole environment. envp points into these strings, so they must outlive the
    // spawn.
    std::vector<std::string> env = {"HOME=" + home.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = NORVANE_BRIDGE_PATH;
    char* argv[] = {program.data(), nullptr};

    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);

    // Written from its own thread so a full output pipe cannot stall us both.
    std::thread writer([fd = in[1], &input] {
        // write may take only part of the data, so the loop goes on from there.
        std::size_t done = 0;
        while (done < input.size()) {
            ssize_t wrote = ::write(fd, input.data() + done, input.size() - done);
            if (wrote <= 0) break;
            done += static_cast<std::size_t>(wrote);
        }
        ::close(fd);
    });
    std::string errors;
    std::thread error_reader([fd = err[0], &errors] { errors = read_all(fd); });
    std::string output = read_all(out[0]);
    writer.join();
    error_reader.join();
    ::close(out[0]);
    ::close(err[0]);

    int status = 0;
    ::waitpid(pid, &status, 0);
    BridgeRun run;
    // A child ended by a signal gives -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = errors;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

}  // namespace norvane::test
