#include "shell/desktop/page_address.h"

#include <zlib.h>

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
    path = path.substr(0, path.find_first_of("?#"));
    return find_page_file(path);
}

}  // namespace norvane::desktop

namespace norvane::desktop {
namespace {

PageResponse not_found()
{
    return {404, "Not Found", "text/plain; charset=utf-8", "Not Found"};
}

// The file's bytes, inflated from the gzip data built into the executable;
// nullopt when that data is damaged.
std::optional<std::string> inflate(const PageFile& file)
{
    std::string out(file.size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) {
        return std::nullopt;
    }
    stream.next_in = const_cast<Bytef*>(file.gzip_data);
    stream.avail_in = static_cast<uInt>(file.gzip_size);
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = ::inflate(&stream, Z_FINISH);
    bool whole = status == Z_STREAM_END && stream.total_out == file.size;
    inflateEnd(&stream);
    return whole ? std::optional<std::string>{std::move(out)} : std::nullopt;
}

}  // namespace

PageResponse page_response(std::string_view uri, std::string_view origin)
{
    const PageFile* file = find_page_file_at(uri, origin);
    if (file == nullptr) {
        return not_found();
    }
    std::optional<std::string> body = inflate(*file);
    if (!body) {
        return {500, "Internal Server Error", "text/plain; charset=utf-8", "Damaged page file"};
    }
    return {200, "OK", std::string{file->mime_type}, std::move(*body)};
}

}  // namespace norvane::desktop
