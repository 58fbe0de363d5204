// Finding the installed WebView2 runtime from what the registry holds.

#include "platform/windows/webview2_runtime.h"

#include <gtest/gtest.h>

#include <set>

namespace norvane::platform {
namespace {

const std::wstring k_user_folder = L"C:\\Users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
const std::wstring k_machine_folder = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\118.0.2088.46";

TEST(WebViewRuntime, ChoosesPerUserFirstThenPerMachine)
{
    const WebViewRegistration user{L"120.0.2210.91", k_user_folder};
    const WebViewRegistration machine{L"118.0.2088.46", k_machine_folder};
    const WebViewRegistration none{};
    const std::set<std::filesystem::path> both_installed{webview_client_dll(k_user_folder),
                                                         webview_client_dll(k_machine_folder)};
    struct Case {
        const char* name;
        WebViewRegistration per_user;
        WebViewRegistration per_machine;
        std::set<std::filesystem::path> files;
        const wchar_t* want_version;  // nullptr: no runtime
        std::string want_error;
    };
    const Case cases[] = {
        {"per user only", user, none, both_installed, L"120.0.2210.91", ""},
        {"per machine only", none, machine, both_installed, L"118.0.2088.46", ""},
        {"both: per user wins", user, machine, both_installed, L"120.0.2210.91", ""},
        {"neither", none, none, both_installed, nullptr, "WebView2 런타임이 설치되어 있지 않습니다."},
        {"empty version is not installed", {L"", k_user_folder}, none, both_installed, nullptr,
         "WebView2 런타임이 설치되어 있지 않습니다."},
        {"0.0.0.0 is not installed", {L"0.0.0.0", k_user_folder}, machine, both_installed, L"118.0.2088.46", ""},
        {"too old", {L"98.0.1108.62", k_user_folder}, none, both_installed, nullptr,
         "WebView2 런타임 98.0.1108.62 버전은 너무 오래되었습니다 (99.0.1150.0 이상 필요)."},
        {"too old per user, new enough per machine", {L"99.0.1149.99", k_user_folder}, machine, both_installed,
         L"118.0.2088.46", ""},
        {"oldest accepted", {L"99.0.1150.0", k_user_folder}, none, {webview_client_dll(k_user_folder)},
         L"99.0.1150.0", ""},
        {"unreadable version", {L"120.0.beta", k_user_folder}, none, both_installed, nullptr,
         "WebView2 런타임의 버전을 읽을 수 없습니다: 120.0.beta"},
        {"missing DLL", user, none, {}, nullptr,
         "WebView2 런타임 파일이 없습니다: C:\\Users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\"
         "120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
        {"missing DLL per user, per machine whole", user, machine, {webview_client_dll(k_machine_folder)},
         L"118.0.2088.46", ""},
        {"no folder registered", {L"120.0.2210.91", std::nullopt}, none, both_installed, nullptr,
         "WebView2 런타임 120.0.2210.91의 설치 폴더가 등록되어 있지 않습니다."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto exists = [&c](const std::filesystem::path& path) { return c.files.count(path) > 0; };
        Result<WebViewRuntime> found = choose_webview_runtime(c.per_user, c.per_machine, exists);
        if (c.want_version == nullptr) {
            ASSERT_FALSE(found.has_value());
            EXPECT_EQ(found.error(), c.want_error);
        } else {
            ASSERT_TRUE(found.has_value()) << found.error();
            EXPECT_EQ(found->version, c.want_version);
            EXPECT_TRUE(c.files.count(found->client_dll) > 0);
        }
    }
}

TEST(WebViewRuntime, TheClientDllLiesUnderTheVersionFolder)
{
    EXPECT_EQ(webview_client_dll(k_machine_folder).wstring(),
              k_machine_folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll");
}

}  // namespace
}  // namespace norvane::platform
