// Kills a process that keeps committing changed memo lists, at random moments,
// many times over, and checks after every kill that the store file holds a
// complete list: the last one the writer reported as committed, or the one it
// was committing when it died, never anything older, torn or unreadable.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "crash_lists.h"
#include "store/store_file.h"
#include "test_files.h"

extern char** environ;

namespace norvane {
namespace {

namespace fs = std::filesystem;

struct WriterRun {
    std::uint64_t last_reported = 0;  // 0 when the writer reported nothing
    bool killed = false;
};

// Starts the writer, kills it with SIGKILL after `delay`, and collects what it reported.
WriterRun run_writer_and_kill(const fs::path& documents, std::uint64_t first, std::chrono::microseconds delay)
{
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    const std::string program = NORVANE_CRASH_WRITER;
    const std::string folder = documents.string();
    const std::string start = std::to_string(first);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(start.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned != 0) std::abort();

    std::this_thread::sleep_for(delay);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);

    WriterRun run;
    run.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // Lines are written whole (a few bytes to a pipe), so the last line is complete.
    if (const auto end = output.rfind('\n'); end != std::string::npos) {
        const auto begin = output.rfind('\n', end - 1);
        run.last_reported = std::stoull(output.substr(begin == std::string::npos ? 0 : begin + 1, end));
    }
    return run;
}

std::size_t temporary_files_in(const fs::path& folder)
{
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".tmp") ++count;
    }
    return count;
}

TEST(CrashSafety, EveryKillLeavesTheLastReportedOrTheNextCompleteList)
{
    test::TempDir root;
    const fs::path documents = root.path();
    platform::FixedFolders folders(documents, std::nullopt);
    const fs::path store = store_file_path(StoreLocation{folders}).value();

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> delay_us(0, 25'000);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);

    std::uint64_t next = 1;       // first sequence number of the next writer
    std::uint64_t on_disk = 0;    // the list the file held after the last kill (0: no file yet)
    int cycles = 0;
    int mid_write_kills = 0;
    while (std::chrono::steady_clock::now() < deadline && cycles < 2000) {
        const WriterRun run = run_writer_and_kill(documents, next, std::chrono::microseconds(delay_us(random)));
        ASSERT_TRUE(run.killed) << "the writer stopped on its own; see its standard error";
        ++cycles;

        // What the file may hold: the last list reported committed (by this
        // writer, else the one already on disk) or the one being committed.
        const std::uint64_t floor = run.last_reported != 0 ? run.last_reported : on_disk;
        const std::uint64_t ceiling = run.last_reported != 0 ? run.last_reported + 1 : next;
        if (!fs::exists(store)) {
            ASSERT_EQ(floor, 0u) << "the store file vanished after cycle " << cycles;
            continue;
        }
        auto read = read_store_file(store);
        ASSERT_TRUE(read.has_value()) << "cycle " << cycles << ": " << read.error();
        ASSERT_FALSE(read->empty()) << "cycle " << cycles;
        const std::uint64_t held = read->front().use_count;
        ASSERT_GE(held, floor) << "cycle " << cycles << ": an older list than the last reported commit";
        ASSERT_LE(held, ceiling) << "cycle " << cycles << ": a list that was never committed";
        ASSERT_EQ(*read, test::crash_list(held)) << "cycle " << cycles << ": list " << held << " is not whole";
        if (held == ceiling && held != floor) ++mid_write_kills;
        // A crash may leave one temporary file; the next write sweeps it away.
        ASSERT_LE(temporary_files_in(store.parent_path()), 1u) << "cycle " << cycles;

        on_disk = held;
        next = ceiling + 1;
    }
    std::printf("kill cycles survived: %d (writes committed: %llu; killed after the rename but before the report: %d)\n",
                cycles, static_cast<unsigned long long>(on_disk), mid_write_kills);
    RecordProperty("kill_cycles", cycles);
    EXPECT_GT(cycles, 50);
}

}  // namespace
}  // namespace norvane
