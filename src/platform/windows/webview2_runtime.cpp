/*
 * Locates a WebView2 runtime by gathering first and deciding afterwards. The environment, policies
 * and registry are read into one search record; the choice then works on that record and an
 * `exists` callback alone, reading neither registry nor disk itself. Registrations go through a
 * per-channel helper that hands back two more things: whether something was registered, and the
 * first reason for a rejection. These decide whether previews are tried and which failure text
 * comes out.
 */
#include "platform/windows/webview2_runtime.h"

#include <windows.h>

#include <cwchar>
#include <string_view>
#include <utility>

namespace norvane::platform {
namespace {

// The release channels' client ids: the runtime itself, then Edge beta, dev
// and canary, whose installs carry the same control.
constexpr const wchar_t* k_stable_id = L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
// Order matters: find_webview_runtime fills `previews` by the same index and the first usable one
// wins, so beta goes before dev and dev before canary.
constexpr std::array<const wchar_t*, 3> k_preview_ids{
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
constexpr const wchar_t* k_folder_variable = L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER";
constexpr const wchar_t* k_folder_policy_key = L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\BrowserExecutableFolder";

// A character stored as a surrogate pair becomes two marks. The result is lossy, so file checks
// keep using the wide path.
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

// Accepts exactly four dot-separated decimal numbers: "120.0.2210.91" gives {120, 0, 2210, 91},
// while "120.0.2210", "120..1.2" and "1.2.3.4.5" give nullopt.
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
            // Checked after every digit, so the value is at most 16777215 before the next step and
            // value * 10 + 9 still fits a 32-bit unsigned long.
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
    // Counts as not installed: `present` stays false and the empty text is not shown, since
    // usable_in keeps a reason only for a present registration.
    if (!registration.version || registration.version->empty() || *registration.version == L"0.0.0.0") {
        return fail("");
    }
    // Set before the checks below, so a stable registration that fails one of them still keeps the
    // previews from being tried.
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
    return WebViewRuntime{*registration.version, dll, WebViewRuntimeKind::installed};
}

// The first usable registration of one channel, per machine first; `first_reason`
// keeps why the first present one could not be used.
std::optional<WebViewRuntime> usable_in(const WebViewChannel& channel,
                                        const std::function<bool(const std::filesystem::path&)>& exists,
                                        bool& any_present, std::optional<std::string>& first_reason)
{
    // A rejected per-machine registration does not end the search: a usable per-user one is still
    // returned, and the earlier reason then goes unreported.
    for (const WebViewRegistration* registration : {&channel.per_machine, &channel.per_user}) {
        bool present = false;
        Result<WebViewRuntime> runtime = usable(*registration, exists, present);
        if (runtime) {
            return std::move(*runtime);
        }
        any_present = any_present || present;
        if (present && !first_reason) {
            first_reason = runtime.error();
        }
    }
    return std::nullopt;
}

std::optional<std::wstring> registry_text(HKEY hive, const wchar_t* key, const wchar_t* name, DWORD view)
{
    DWORD size = 0;
    const DWORD flags = RRF_RT_REG_SZ | view;
    // This call only asks for the size in bytes, closing null included. A value that grows before
    // the second call makes that one fail and counts as absent.
    if (::RegGetValueW(hive, key, name, flags, nullptr, nullptr, &size) != ERROR_SUCCESS || size == 0) {
        return std::nullopt;
    }
    std::wstring text(size / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(hive, key, name, flags, nullptr, text.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    text.resize(std::wcslen(text.c_str()));
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

WebViewRegistration registration_in(HKEY hive, const wchar_t* client_id)
{
    const std::wstring client_key = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\") + client_id;
    const std::wstring state_key = std::wstring(L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\") + client_id;
    return {registry_text(hive, client_key.c_str(), L"pv", RRF_SUBKEY_WOW6432KEY),
            registry_text(hive, state_key.c_str(), L"EBWebView", RRF_SUBKEY_WOW6432KEY)};
}

WebViewChannel channel_of(const wchar_t* client_id)
{
    return {registration_in(HKEY_LOCAL_MACHINE, client_id), registration_in(HKEY_CURRENT_USER, client_id)};
}

// The policy's folder for this program: the value named after its file, else
// the one for every program ("*").
std::optional<std::wstring> policy_folder(HKEY hive)
{
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0) {
            self.clear();
            break;
        }
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and on, until the path fits.
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    const std::wstring file = std::filesystem::path(self).filename().wstring();
    if (!file.empty()) {
        if (auto folder = registry_text(hive, k_folder_policy_key, file.c_str(), 0)) {
            return folder;
        }
    }
    return registry_text(hive, k_folder_policy_key, L"*", 0);
}

std::optional<std::wstring> variable_text(const wchar_t* name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    // The size counts the closing null: 0 is an unset variable, 1 an empty one, and both mean that
    // no folder is given.
    if (size <= 1) {
        return std::nullopt;
    }
    std::wstring text(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(name, text.data(), size);
    // On success the length leaves out the null and so is below `size`; reaching `size` means the
    // variable grew between the calls.
    if (length == 0 || length >= size) {
        return std::nullopt;
    }
    text.resize(length);
    return text;
}

}  // namespace

std::filesystem::path webview_client_dll(const std::filesystem::path& folder)
{
    return folder / L"EBWebView" / L"x64" / L"EmbeddedBrowserWebView.dll";
}

Result<WebViewRuntime> choose_webview_runtime(const WebViewSearch& search,
                                              const std::function<bool(const std::filesystem::path&)>& exists)
{
    // A folder named by the variable or a policy is the one to use: nothing
    // else is tried when it does not hold a runtime, as with the system's loader.
    for (const std::optional<std::wstring>* folder :
         {&search.folder_variable, &search.machine_policy_folder, &search.user_policy_folder}) {
        if (!*folder || (*folder)->empty()) {
            continue;
        }
        std::filesystem::path dll = webview_client_dll(**folder);
        if (!exists(dll)) {
            return fail("지정된 WebView2 런타임 폴더에 런타임 파일이 없습니다: " + narrow(dll.wstring()));
        }
        // The version is left unread here, so k_oldest_webview_runtime is not applied to a given
        // folder.
        return WebViewRuntime{L"", dll, WebViewRuntimeKind::fixed_folder};
    }

    // Shared by both stages: previews are tried only when the stable channel left it unset, so the
    // text can then name the first rejected preview.
    std::optional<std::string> first_reason;
    bool stable_present = false;
    if (auto runtime = usable_in(search.stable, exists, stable_present, first_reason)) {
        return std::move(*runtime);
    }
    // A preview build stands in only where no stable runtime is installed; a
    // stable one that cannot be used is reported as it is.
    if (!stable_present) {
        for (const WebViewChannel& channel : search.previews) {
            bool present = false;
            if (auto runtime = usable_in(channel, exists, present, first_reason)) {
                return std::move(*runtime);
            }
        }
    }
    return fail(first_reason.value_or("WebView2 런타임이 설치되어 있지 않습니다."));
}

Result<WebViewRuntime> find_webview_runtime()
{
    auto exists = [](const std::filesystem::path& path) {
        // With an error_code the check answers false on a failed lookup instead of throwing, so an
        // unreachable path counts as a missing file.
        std::error_code error;
        return std::filesystem::is_regular_file(path, error);
    };
    WebViewSearch search;
    search.folder_variable = variable_text(k_folder_variable);
    search.machine_policy_folder = policy_folder(HKEY_LOCAL_MACHINE);
    search.user_policy_folder = policy_folder(HKEY_CURRENT_USER);
    search.stable = channel_of(k_stable_id);
    for (std::size_t i = 0; i < k_preview_ids.size(); ++i) {
        search.previews[i] = channel_of(k_preview_ids[i]);
    }
    return choose_webview_runtime(search, exists);
}

}  // namespace norvane::platform
