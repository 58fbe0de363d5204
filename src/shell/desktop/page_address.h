#pragma once

#include <string_view>

#include "shell/desktop/page_files.h"

namespace norvane::desktop {

// True when `uri` is an address on `origin` (scheme and host, no trailing
// slash, such as "norvane://app"): the origin followed by "/" and a path.
// The window shows nothing else.
bool is_page_address(std::string_view uri, std::string_view origin);

// The built-in page file that `uri` names on `origin` (query and fragment
// ignored, "/" meaning "/index.html"), or nullptr for another origin or a path
// that is not one of the built-in files.
const PageFile* find_page_file_at(std::string_view uri, std::string_view origin);

}  // namespace norvane::desktop
