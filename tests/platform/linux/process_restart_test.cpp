// Restart replaces the process with the remembered program and arguments.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/process_restart.h"

namespace norvane::platform {
namespace {

// Runs remember_executable + restart_program in a child; its exit status.
int restart_in_child(const std::filesystem::path& executable, std::vector<std::string> arguments)
{
    // A successful restart replaces the whole process, so it happens in a child and the test
    // runner lives on to read the exit status.
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        // The list ends with a null pointer, as exec expects, but the count passed on leaves it
        // out.
        argv.push_back(nullptr);
        remember_executable(static_cast<int>(arguments.size()), argv.data(), executable);
        restart_program();
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit status and gives -1, which matches no expected value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ProcessRestart, StartsTheRememberedProgramWithTheSameArguments)
{
    EXPECT_EQ(restart_in_child("/bin/sh", {"sh", "-c", "exit 7"}), 7);
    // sh -c puts the first argument after the script in $0 and the next in $1, so exit status 0
    // proves that "two" and "words" arrived separately and in order.
    EXPECT_EQ(restart_in_child("/bin/sh", {"sh", "-c", "test \"$0 $1\" = 'two words'", "two", "words"}), 0);
}

TEST(ProcessRestart, EndsWith101WhenTheProgramCannotStart)
{
    EXPECT_EQ(restart_in_child("/nonexistent/norvane", {"norvane"}), 101);
}

}  // namespace
}  // namespace norvane::platform
