// Stands in for a program the Windows tests start (the installer an update
// runs, the Norvane an installer starts): appends "started <its command line>"
// to the file named by NORVANE_TEST_MARKER. With NORVANE_TEST_LINGER_MS it
// then keeps running that long, as a program in use does, and appends "ended".
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

bool append(const char* marker, const char* line)
{
    std::FILE* out = std::fopen(marker, "ab");
    if (out == nullptr) {
        return false;
    }
    std::fprintf(out, "%s\n", line);
    return std::fclose(out) == 0;
}

}  // namespace

int main()
{
    const char* marker = std::getenv("NORVANE_TEST_MARKER");
    if (marker == nullptr) {
        return 2;
    }
    std::FILE* out = std::fopen(marker, "ab");
    if (out == nullptr) {
        return 3;
    }
    std::fprintf(out, "started %s\n", ::GetCommandLineA());
    if (std::fclose(out) != 0) {
        return 4;
    }
    if (const char* linger = std::getenv("NORVANE_TEST_LINGER_MS")) {
        ::Sleep(static_cast<DWORD>(std::strtoul(linger, nullptr, 10)));
        return append(marker, "ended") ? 0 : 4;
    }
    return 0;
}
