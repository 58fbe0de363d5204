#pragma once

#include <string>

namespace norvane {

// A new memo id: a random UUID version 4 from the operating system's random
// source, as 36 lower-case hyphenated characters. A random source that cannot
// be set up ends the program; it is never an error reply.
std::string new_memo_id();

}  // namespace norvane
