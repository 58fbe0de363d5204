#pragma once

namespace norvane::platform {

// Makes standard input and output carry bytes exactly as they are, for hosts
// that speak a line protocol over them: on Windows the C runtime would
// otherwise turn "\n" into "\r\n" on output and stop reading at a Ctrl-Z, and
// the console would show UTF-8 lines in the wrong code page. Nothing to do on
// Linux. Call it before the first read or write.
void use_binary_standard_streams();

}  // namespace norvane::platform
