#pragma once

#include <string>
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

namespace norvane::desktop {

// The whole answer to a request for `uri` on `origin`, for toolkits that take
// the body in one piece: 200 with the file's type and its inflated bytes, or
// 404 "Not Found" as plain text.
struct PageResponse {
    int status = 404;
    std::string reason;
    std::string content_type;
    std::string body;
};
PageResponse page_response(std::string_view uri, std::string_view origin);

}  // namespace norvane::desktop
