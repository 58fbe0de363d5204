#include "shell/desktop/gtk/page_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>

#include "shell/desktop/page_address.h"

namespace norvane::desktop {
namespace {

// Sets the type and the page's headers on `response` and finishes `request` with it.
void finish(WebKitURISchemeRequest* request, WebKitURISchemeResponse* response, int status,
            std::string_view reason, std::string_view content_type)
{
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status),
                                          reason.empty() ? nullptr : std::string{reason}.c_str());
    std::string type{content_type};
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // As headers too, so that the page's own fetches see the type, and the
    // page runs under its policy.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const PageHeader& header : page_headers(content_type)) {
        soup_message_headers_replace(headers, std::string{header.name}.c_str(), header.value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
}

void finish_not_found(WebKitURISchemeRequest* request)
{
    // Kept alive by the function's static: the stream reads it after this returns.
    static const PageResponse k_missing = not_found_response();
    GInputStream* body = g_memory_input_stream_new_from_data(k_missing.body.data(),
                                                             static_cast<gssize>(k_missing.body.size()), nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(body, static_cast<gint64>(k_missing.body.size()));
    finish(request, response, k_missing.status, k_missing.reason, k_missing.content_type);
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
    finish(request, response, 200, {}, file->mime_type);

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
