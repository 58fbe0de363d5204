#pragma once

#include <string_view>

#include <webkit2/webkit2.h>

namespace norvane::desktop {

// The one origin the page is served from. Local storage is keyed by origin,
// so scheme and host never change.
inline constexpr std::string_view k_page_scheme = "norvane";
inline constexpr std::string_view k_page_origin = "norvane://app";
inline constexpr const char* k_start_page = "norvane://app/index.html";

// Serves the built-in page files on `context` under k_page_origin,
// decompressing them as they are read. Any other host or path is answered
// with 404. Call it before the first load.
void register_page_scheme(WebKitWebContext* context);

}  // namespace norvane::desktop
