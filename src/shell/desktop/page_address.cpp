/*
 * Maps a request address to a built-in page file and builds the whole response. page_response goes
 * through find_page_file_at, which checks the origin with is_page_address before looking up the
 * path.
 */
#include "shell/desktop/page_address.h"

#include <optional>

namespace norvane::desktop {

bool is_page_address(std::string_view uri, std::string_view origin)
{
    return uri.size() > origin.size() && uri.starts_with(origin) && uri[origin.size()] == '/';
}

const PageFile* find_page_file_at(std::string_view uri, std::string_view origin)
{
    if (!is_page_address(uri, origin)) {
        return nullptr;
    }
    std::string_view path = uri.substr(origin.size());
    // Without "?" or "#" the search gives npos and the whole path stays. /index.html?x=1#top
    // becomes /index.html.
    path = path.substr(0, path.find_first_of("?#"));
    return find_page_file(path);
}

PageResponse not_found_response()
{
    return {404, "Not Found", "text/plain; charset=utf-8", "Not Found"};
}

std::vector<PageHeader> page_headers(std::string_view content_type)
{
    return {{"Content-Type", std::string{content_type}},
            {"Content-Security-Policy", std::string{k_content_security_policy}}};
}

PageResponse page_response(std::string_view uri, std::string_view origin)
{
    const PageFile* file = find_page_file_at(uri, origin);
    if (file == nullptr) {
        return not_found_response();
    }
    // A file that is known but whose bytes cannot be produced gets a 500, which sets it apart from
    // an unknown address.
    std::optional<std::string> body = page_file_bytes(*file);
    if (!body) {
        return {500, "Internal Server Error", "text/plain; charset=utf-8", "Damaged page file"};
    }
    return {200, "OK", std::string{file->mime_type}, std::move(*body)};
}

}  // namespace norvane::desktop
