/*
 * Formats the system's local date, not UTC, as zero-padded year-month-day: 5 March 2024 becomes
 * "2024-03-05".
 */
#include "platform/calendar.h"

#include <windows.h>

#include <cstdio>

namespace norvane::platform {

std::string local_date_today()
{
    SYSTEMTIME local {};
    ::GetLocalTime(&local);
    char text[16] = {};
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", static_cast<unsigned>(local.wYear),
                  static_cast<unsigned>(local.wMonth), static_cast<unsigned>(local.wDay));
    return text;
}

}  // namespace norvane::platform
