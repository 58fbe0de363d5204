/*
 * Formats the current day in the system's local time zone as zero-padded year-month-day text.
 */
#include "platform/calendar.h"

#include <ctime>

namespace norvane::platform {

std::string local_date_today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char text[16] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

}  // namespace norvane::platform
