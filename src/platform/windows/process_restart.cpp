/*
 * Restarts the program from two globals: the path of the file to start and the raw text of the
 * arguments. remember_executable fills both, so it has to run before restart_program, which joins
 * them into a new command line, passes on the standard handles and ends this process whether or
 * not the start succeeds.
 */
#include "platform/process_restart.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/windows/win32_text.h"

namespace norvane::platform {
namespace {

std::wstring g_executable;
std::wstring g_command_line;

// The command line's first word, the program as it was started, in the
// quoting CommandLineToArgvW reads.
std::wstring skip_program_name(const wchar_t* line)
{
    // Returns what follows the first word and its blanks: `"C:\a b\n.exe" --x 1` gives `--x 1`. A
    // space inside the quotes does not end the word.
    const wchar_t* rest = line;
    if (*rest == L'"') {
        ++rest;
        while (*rest != L'\0' && *rest != L'"') ++rest;
        if (*rest == L'"') ++rest;
    } else {
        while (*rest != L'\0' && *rest != L' ' && *rest != L'\t') ++rest;
    }
    while (*rest == L' ' || *rest == L'\t') ++rest;
    return rest;
}

}  // namespace

void remember_executable(int, char**, const std::filesystem::path& executable)
{
    if (!executable.empty()) {
        g_executable = executable.wstring();
    } else {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
            if (length == 0) break;
            // A length equal to the buffer size means the path was cut off, so the buffer doubles
            // and the call is repeated.
            if (length < buffer.size()) {
                g_executable.assign(buffer.data(), length);
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
    }
    // The arguments after the program name, exactly as this process got them.
    g_command_line = skip_program_name(::GetCommandLineW());
}

void restart_program()
{
    // _Exit does not promise to flush the C streams, so buffered output could be lost without
    // this.
    std::fflush(nullptr);
    // The new program is named by its full path in quotes, then the same arguments.
    std::wstring command_line = L"\"" + g_executable + L"\"";
    if (!g_command_line.empty()) command_line += L" " + g_command_line;

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started {};
    // CreateProcessW may write into the command line, hence the mutable data(). TRUE lets the new
    // process inherit the standard handles set above.
    if (::CreateProcessW(g_executable.c_str(), command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                         &startup, &started)) {
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
        std::_Exit(0);
    }
    const std::string line =
        "재시작 실패: " + win32::to_utf8(g_executable) + ": " + win32::last_error_text() + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    std::_Exit(101);
}

}  // namespace norvane::platform
