// Stands in for a program the Windows tests start (the installer an update
// runs, the Norvane an installer starts): appends "started <its command line>"
// to the file named by NORVANE_TEST_MARKER.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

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
    return std::fclose(out) == 0 ? 0 : 4;
}
