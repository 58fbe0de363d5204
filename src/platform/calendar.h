#pragma once

#include <string>

namespace norvane::platform {

// Today's date on the user's local calendar, as "YYYY-MM-DD".
std::string local_date_today();

}  // namespace norvane::platform
