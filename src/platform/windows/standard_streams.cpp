#include "platform/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

namespace norvane::platform {

void use_binary_standard_streams()
{
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Lines on standard error are UTF-8 (Korean among them).
    ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace norvane::platform
