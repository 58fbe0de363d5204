// Restart on Windows: the remembered program starts again with the same
// arguments, and this process ends.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/win32_text.h"
#include "temp_folder.h"

namespace norvane::platform {
namespace {

// Drives a helper program, norvane_restart_marker.exe, expected in the same folder as the test's
// own executable, and judges restarts by the lines it appends to a marker file. run_marker waits
// only for the process it starts, so the restarted one, whose handle the test never holds, has to
// be found by polling the file through marker_lines. Each test takes its own temporary folder,
// because the helper restarts only when the marker file has no lines yet.
std::filesystem::path marker_program()
{
    wchar_t self[4096] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, 4096);
    return std::filesystem::path(std::wstring(self, length)).parent_path() / L"norvane_restart_marker.exe";
}

// Runs the marker program with `arguments` (already quoted) and returns its exit code.
DWORD run_marker(const std::wstring& arguments)
{
    const std::filesystem::path program = marker_program();
    std::wstring command_line = L"\"" + program.wstring() + L"\" " + arguments;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child {};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    EXPECT_TRUE(::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                 &startup, &child));
    ::WaitForSingleObject(child.hProcess, 30'000);
    // Stays 999 when no exit code can be read, which matches neither 0 nor 101.
    DWORD code = 999;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
    return code;
}

// The marker's lines once it has `count` of them (or what it has after 20 s).
std::vector<std::string> marker_lines(const std::filesystem::path& marker, std::size_t count)
{
    std::vector<std::string> lines;
    const auto give_up_at = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
        // Each pass reads the file from its start, so lines kept from the pass before would count
        // twice.
        lines.clear();
        std::ifstream in(marker);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        if (lines.size() >= count) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < give_up_at);
    return lines;
}

TEST(ProcessRestart, StartsTheProgramAgainWithTheSameArguments)
{
    test::TempFolder folder("norvane-restart");
    const std::filesystem::path marker = folder.path() / L"시작 기록.txt";
    EXPECT_EQ(run_marker(L"\"" + marker.wstring() + L"\" \"두 단어\" plain \"\" \"quote\\\"inside\""), 0u);

    const std::vector<std::string> lines = marker_lines(marker, 2);
    ASSERT_EQ(lines.size(), 2u);
    const std::string first_pid = lines[0].substr(0, lines[0].find('|'));
    const std::string second_pid = lines[1].substr(0, lines[1].find('|'));
    EXPECT_NE(first_pid, second_pid);
    // The quoted empty argument shows as two bars in a row, and the escaped quote arrives bare.
    EXPECT_EQ(lines[0].substr(first_pid.size()), "|두 단어|plain||quote\"inside");
    EXPECT_EQ(lines[1].substr(second_pid.size()), lines[0].substr(first_pid.size()));
}

TEST(ProcessRestart, EndsWith101WhenTheProgramCannotStart)
{
    test::TempFolder folder("norvane-restart");
    const std::filesystem::path marker = folder.path() / L"marker.txt";
    EXPECT_EQ(run_marker(L"\"" + marker.wstring() + L"\" missing"), 101u);
    // The helper writes its line before it tries to restart, hence one line and not none.
    EXPECT_EQ(marker_lines(marker, 1).size(), 1u);
}

}  // namespace
}  // namespace norvane::platform
