#pragma once

#include <string>
#include <system_error>

namespace norvane::platform::posix {

// The system's description of `error` (an errno value) followed by
// " (os error N)": the form every platform's failure texts take.
inline std::string os_error_text(int error)
{
    return std::system_category().message(error) + " (os error " + std::to_string(error) + ")";
}

}  // namespace norvane::platform::posix
