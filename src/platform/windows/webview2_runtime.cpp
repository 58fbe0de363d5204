#include "platform/windows/webview2_runtime.h"

#include <windows.h>

#include <cwchar>
#include <string_view>

namespace norvane::platform {
namespace {

constexpr const wchar_t* k_client_key = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
constexpr const wchar_t* k_state_key =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

std::string narrow(std::wstring_view text)
{
    std::string out;
    for (wchar_t c : text) {
        // Versions and paths are shown only in failure lines; keep ASCII,
        // mark the rest.
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

std::optional<std::array<unsigned, 4>> version_numbers(std::wstring_view text)
{
    std::array<unsigned, 4> parts{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (at >= text.size() || text[at] < L'0' || text[at] > L'9') {
            return std::nullopt;
        }
        unsigned long value = 0;
        while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') {
            value = value * 10 + static_cast<unsigned long>(text[at] - L'0');
            if (value > 0xFFFFFFu) {
                return std::nullopt;
            }
            ++at;
        }
        parts[i] = static_cast<unsigned>(value);
        if (i + 1 < parts.size()) {
            if (at >= text.size() || text[at] != L'.') {
                return std::nullopt;
            }
            ++at;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return parts;
}

std::string oldest_text()
{
    const auto& v = k_oldest_webview_runtime;
    return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." + std::to_string(v[3]);
}

// The runtime of one registration, or why it cannot be used; `present` tells
// whether anything was registered at all.
Result<WebViewRuntime> usable(const WebViewRegistration& registration,
                              const std::function<bool(const std::filesystem::path&)>& exists, bool& present)
{
    present = false;
    if (!registration.version || registration.version->empty() || *registration.version == L"0.0.0.0") {
        return fail("");
    }
    present = true;
    std::string version = narrow(*registration.version);
    std::optional<std::array<unsigned, 4>> numbers = version_numbers(*registration.version);
    if (!numbers) {
        return fail("WebView2 런타임의 버전을 읽을 수 없습니다: " + version);
    }
    if (*numbers < k_oldest_webview_runtime) {
        return fail("WebView2 런타임 " + version + " 버전은 너무 오래되었습니다 (" + oldest_text() + " 이상 필요).");
    }
    if (!registration.folder || registration.folder->empty()) {
        return fail("WebView2 런타임 " + version + "의 설치 폴더가 등록되어 있지 않습니다.");
    }
    std::filesystem::path dll = webview_client_dll(*registration.folder);
    if (!exists(dll)) {
        return fail("WebView2 런타임 파일이 없습니다: " + narrow(dll.wstring()));
    }
    return WebViewRuntime{*registration.version, dll};
}

std::optional<std::wstring> registry_text(HKEY hive, const wchar_t* key, const wchar_t* name)
{
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6432KEY;
    if (::RegGetValueW(hive, key, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) {
        return std::nullopt;
    }
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(hive, key, name, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(std::wcslen(text.c_str()));
    return text;
}

WebViewRegistration registration_in(HKEY hive)
{
    return {registry_text(hive, k_client_key, L"pv"), registry_text(hive, k_state_key, L"EBWebView")};
}

}  // namespace

std::filesystem::path webview_client_dll(const std::filesystem::path& folder)
{
    return folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

Result<WebViewRuntime> choose_webview_runtime(const WebViewRegistration& per_user,
                                              const WebViewRegistration& per_machine,
                                              const std::function<bool(const std::filesystem::path&)>& exists)
{
    std::optional<std::string> first_reason;
    for (const WebViewRegistration* registration : {&per_user, &per_machine}) {
        bool present = false;
        Result<WebViewRuntime> runtime = usable(*registration, exists, present);
        if (runtime) {
            return runtime;
        }
        if (present && !first_reason) {
            first_reason = runtime.error();
        }
    }
    return fail(first_reason.value_or("WebView2 런타임이 설치되어 있지 않습니다."));
}

Result<WebViewRuntime> find_webview_runtime()
{
    auto exists = [](const std::filesystem::path& path) {
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    };
    return choose_webview_runtime(registration_in(HKEY_CURRENT_USER), registration_in(HKEY_LOCAL_MACHINE), exists);
}

}  // namespace norvane::platform
