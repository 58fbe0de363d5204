/*
 * Starts norvane-bridge.exe with its standard streams joined to pipes and returns its output and
 * exit code. As soon as the process is created, the caller closes its copies of the child's ends,
 * since the reads finish only when no writer is left. Input and stderr have their own threads
 * while the caller reads stdout; the threads are joined before the exit code is fetched.
 */
#include "bridge_runner.h"

#include <windows.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/folders.h"

namespace norvane::test {

namespace {

// When the last write end closes, ReadFile fails with a broken pipe, so a failed read is the
// normal end here.
std::string read_all(HANDLE pipe)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) || got == 0) break;
        text.append(buffer, got);
    }
    return text;
}

// A pipe whose one end (`inherited`) the child gets.
struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// CreatePipe makes both ends inheritable, and the caller's end then loses that flag. A child
// holding a copy of in.write would never see its input end.
Pipe make_pipe(bool child_reads)
{
    SECURITY_ATTRIBUTES inherit {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    Pipe pipe;
    if (!::CreatePipe(&pipe.read, &pipe.write, &inherit, 0)) throw std::runtime_error("CreatePipe");
    // Only the child's end may be inherited.
    ::SetHandleInformation(child_reads ? pipe.write : pipe.read, HANDLE_FLAG_INHERIT, 0);
    return pipe;
}

// norvane-bridge.exe beside this test program: build paths are the build
// machine's, not names this program can open.
std::filesystem::path bridge_program()
{
    wchar_t self[MAX_PATH * 4] = {};
    const DWORD length = ::GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    // Uses the returned length, so the path has no trailing zeros from the buffer.
    return std::filesystem::path(std::wstring(self, length)).parent_path() / L"norvane-bridge.exe";
}

}  // namespace

std::filesystem::path bridge_documents_folder(const std::filesystem::path&)
{
    auto documents = platform::make_system_folders()->documents();
    if (!documents) throw std::runtime_error("this machine has no Documents folder");
    return *documents;
}

BridgeRun run_bridge(const std::filesystem::path&, const std::string& input)
{
    Pipe in = make_pipe(true);
    Pipe out = make_pipe(false);
    Pipe err = make_pipe(false);

    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    // The three handles below count only with this flag, and reach the child only because
    // CreateProcessW is told to inherit handles.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.read;
    startup.hStdOutput = out.write;
    startup.hStdError = err.write;
    const std::filesystem::path program = bridge_program();
    // Quoted because the path may contain spaces. CreateProcessW may write to this buffer, so it
    // has to be a modifiable string.
    std::wstring command_line = L"\"" + program.wstring() + L"\"";
    PROCESS_INFORMATION child {};
    const BOOL started = ::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                          CREATE_NO_WINDOW, nullptr, nullptr, &startup, &child);
    ::CloseHandle(in.read);
    ::CloseHandle(out.write);
    ::CloseHandle(err.write);
    if (!started) {
        ::CloseHandle(in.write);
        ::CloseHandle(out.read);
        ::CloseHandle(err.read);
        throw std::runtime_error("cannot start " + program.string());
    }

    // Written from its own thread so a full output pipe cannot stall us both.
    std::thread writer([pipe = in.write, &input] {
        std::size_t done = 0;
        while (done < input.size()) {
            DWORD wrote = 0;
            // At most 65,536 bytes at a time, so the size fits a DWORD: 100,000 bytes go as 65,536
            // and 34,464.
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(input.size() - done, 1 << 16));
            if (!::WriteFile(pipe, input.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;
            done += wrote;
        }
        ::CloseHandle(pipe);
    });
    std::string errors;
    std::thread error_reader([pipe = err.read, &errors] { errors = read_all(pipe); });
    std::string output = read_all(out.read);
    writer.join();
    error_reader.join();
    ::CloseHandle(out.read);
    ::CloseHandle(err.read);

    ::WaitForSingleObject(child.hProcess, INFINITE);
    // Asked for after the wait, when the code is final.
    DWORD code = 0;
    ::GetExitCodeProcess(child.hProcess, &code);
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);

    BridgeRun run;
    run.exit_code = static_cast<int>(code);
    run.errors = errors;
    std::istringstream lines(output);
    // Splits at \n only, so a \r before it would stay in the line.
    for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
    return run;
}

}  // namespace norvane::test
