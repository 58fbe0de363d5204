// Stands in for Norvane in the restart test. Each start appends one line to
// the marker file: its process id, then its arguments as it received them.
// The first start restarts through restart_program; the second only records.
//
//   norvane_restart_marker <marker> <any arguments...>
//   norvane_restart_marker <marker> missing     (restarts a program that does not exist)

#include <windows.h>
#include <shellapi.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/process_restart.h"
#include "platform/windows/win32_text.h"

int main(int argc, char** argv)
{
    using namespace norvane::platform;
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr || count < 2) return 64;
    std::vector<std::wstring> arguments(wide + 1, wide + count);
    ::LocalFree(wide);

    const std::filesystem::path marker = arguments[0];
    std::size_t earlier_starts = 0;
    {
        std::ifstream in(marker);
        for (std::string line; std::getline(in, line);) ++earlier_starts;
    }
    {
        std::ofstream out(marker, std::ios::app | std::ios::binary);
        out << ::GetCurrentProcessId();
        for (std::size_t i = 1; i < arguments.size(); ++i) out << '|' << win32::to_utf8(arguments[i]);
        out << '\n';
    }
    if (earlier_starts > 0) return 0;
    if (arguments.size() > 1 && arguments[1] == L"missing") {
        remember_executable(argc, argv, std::filesystem::path(L"C:\\no such folder\\norvane.exe"));
    } else {
        remember_executable(argc, argv);
    }
    restart_program();
}
