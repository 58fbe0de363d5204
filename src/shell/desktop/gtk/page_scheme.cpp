#include "shell/desktop/gtk/page_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "shell/desktop/page_address.h"

namespace norvane::desktop {
namespace {

void finish_not_found(WebKitURISchemeRequest* request)
{
    static constexpr std::string_view k_body = "Not Found";
    GInputStream* body = g_memory_input_stream_new_from_data(k_body.data(), static_cast<gssize>(k_body.size()),
                                                             nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(body, static_cast<gint64>(k_body.size()));
    webkit_uri_scheme_response_set_status(response, 404, "Not Found");
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void serve(WebKitURISchemeRequest* request, gpointer)
{
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const PageFile* file = uri != nullptr ? find_page_file_at(uri, k_page_origin) : nullptr;
    if (file == nullptr) {
        finish_not_found(request);
        return;
    }
    // The bytes stay in the executable; the stream inflates them as WebKit reads.
    GBytes* packed = g_bytes_new_static(file->gzip_data, file->gzip_size);
    GInputStream* compressed = g_memory_input_stream_new_from_bytes(packed);
    GZlibDecompressor* inflater = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
    GInputStream* body = g_converter_input_stream_new(compressed, G_CONVERTER(inflater));

    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(file->size));
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    std::string mime{file->mime_type};
    webkit_uri_scheme_response_set_content_type(response, mime.c_str());
    // Also as a header, so that the page's own fetches see the type.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", mime.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);

    g_object_unref(response);
    g_object_unref(body);
    g_object_unref(inflater);
    g_object_unref(compressed);
    g_bytes_unref(packed);
}

}  // namespace

void register_page_scheme(WebKitWebContext* context)
{
    std::string scheme{k_page_scheme};
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace norvane::desktop
