#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// What the page may load and run: its own files only, no inline script or
// handler, no eval, no plugins, no framing, no base or form targets. The
// bridge script that the hosts inject runs outside it.
inline constexpr std::string_view k_content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; "
    "object-src 'none'; base-uri 'none'; frame-ancestors 'none'; form-action 'none'";

// The answer to a request, for toolkits that take the body in one piece.
struct PageResponse {
    int status = 404;
    std::string reason;
    std::string content_type;
    std::string body;
};

// The answer for an address that names no built-in file: 404 "Not Found" as plain text.
PageResponse not_found_response();

// The whole answer to a request for `uri` on `origin`: 200 with the file's
// type and its inflated bytes, or not_found_response().
PageResponse page_response(std::string_view uri, std::string_view origin);

// The headers every answer carries: its content type and the page's content
// security policy.
struct PageHeader {
    std::string_view name;
    std::string value;
};
std::vector<PageHeader> page_headers(std::string_view content_type);

}  // namespace norvane::desktop
