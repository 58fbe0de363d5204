// Finding the installed WebView2 runtime from what the registry holds.

#include "platform/windows/webview2_runtime.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

namespace norvane::platform {
namespace {

// Checks which runtime choose_webview_runtime picks, without reading the real registry or disk.
// Each case hands it a WebViewSearch, which holds the registrations and the folders named by
// variable or policy, and a function that answers whether a path exists from the case's own set of
// files. The outcome is either a client DLL path with its kind or an exact error text. The folders
// below are therefore only text that has to differ from case to case; nothing needs to be
// installed at them.
const std::wstring k_user_folder = L"C:\\Users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\120.0.2210.91";
const std::wstring k_machine_folder = L"C:\\Program Files (x86)\\Microsoft\\EdgeWebView\\Application\\118.0.2088.46";

// Registered for preview channels: beta goes per machine at index 0, canary per user at index 2.
const std::wstring k_beta_folder = L"C:\\Program Files (x86)\\Microsoft\\Edge Beta\\Application\\121.0.2277.4";
const std::wstring k_canary_folder = L"C:\\Users\\me\\AppData\\Local\\Microsoft\\Edge SxS\\Application\\123.0.2400.0";
// Folders named directly by the variable or a policy. They come without a registered version, and
// a runtime found in one is reported as fixed_folder instead of installed.
const std::wstring k_fixed_folder = L"D:\\Runtimes\\Microsoft.WebView2.FixedVersionRuntime.120.0.2210.91.x64";
const std::wstring k_policy_folder = L"C:\\Tools\\WebView2";

// Builds a search with only the stable channel filled, per machine first and per user second. The
// previews and the named folders keep their defaults, so a test adds just the part it is about.
WebViewSearch stable_only(WebViewRegistration per_machine, WebViewRegistration per_user)
{
    WebViewSearch search;
    search.stable = {std::move(per_machine), std::move(per_user)};
    return search;
}

TEST(WebViewRuntime, ChoosesAsTheSystemsLoaderDoes)
{
    // The per-user version is the newer one, 120 against 118, so the case with both registered
    // shows that per machine wins by its place and not by its version.
    const WebViewRegistration user{L"120.0.2210.91", k_user_folder};
    const WebViewRegistration machine{L"118.0.2088.46", k_machine_folder};
    const WebViewRegistration none{};
    // Every folder above counts as having its DLL here, so a refusal in a case that uses this set
    // comes from the version, the registration or a folder outside the set.
    const std::set<std::filesystem::path> everything{
        webview_client_dll(k_user_folder),  webview_client_dll(k_machine_folder), webview_client_dll(k_beta_folder),
        webview_client_dll(k_canary_folder), webview_client_dll(k_fixed_folder),  webview_client_dll(k_policy_folder)};

    // Beta is 121 and canary is 123, yet beta is the expected choice: the channels are tried in
    // index order, not by the highest version.
    WebViewSearch with_previews = stable_only(none, none);
    with_previews.previews[0] = {{L"121.0.2277.4", k_beta_folder}, none};
    with_previews.previews[2] = {none, {L"123.0.2400.0", k_canary_folder}};
    // With indexes 0 and 1 left empty, the search has to go past them and then look at the
    // per-user half of index 2.
    WebViewSearch canary_only = stable_only(none, none);
    canary_only.previews[2] = {none, {L"123.0.2400.0", k_canary_folder}};
    // Stable 98 is below the minimum. The expected result is the error about its age, even though
    // a usable beta 121 is registered.
    WebViewSearch old_stable_and_beta = with_previews;
    old_stable_and_beta.stable = {{L"98.0.1108.62", k_machine_folder}, none};
    // Stable 120 per user must win over beta 121 per machine, so neither the newer version nor the
    // machine-wide place lets a preview pass a stable runtime.
    WebViewSearch stable_and_beta = with_previews;
    stable_and_beta.stable = {none, user};

    // The variable and the policy name different folders, so the DLL path in the result tells
    // which of them was followed.
    WebViewSearch variable = stable_only(machine, user);
    variable.folder_variable = k_fixed_folder;
    variable.machine_policy_folder = k_policy_folder;
    // The two policies name different folders for the same reason, with both installs registered
    // beneath them.
    WebViewSearch machine_policy = stable_only(machine, user);
    machine_policy.machine_policy_folder = k_policy_folder;
    machine_policy.user_policy_folder = k_fixed_folder;
    WebViewSearch user_policy = stable_only(machine, none);
    user_policy.user_policy_folder = k_policy_folder;
    WebViewSearch empty_variable = stable_only(machine, none);
    empty_variable.folder_variable = L"";
    // This folder is not in the set of files. Both installs are usable, so only a search that
    // stops at the named folder gives the expected error.
    WebViewSearch variable_without_runtime = stable_only(machine, user);
    variable_without_runtime.folder_variable = L"D:\\Nowhere";

    struct Case {
        const char* name;
        WebViewSearch search;
        std::set<std::filesystem::path> files;
        std::optional<std::filesystem::path> want_dll;  // nullopt: no runtime
        // Compared only when a DLL is wanted. The rows that expect an error write {} here just to
        // reach want_error, which in turn is read only in those rows.
        WebViewRuntimeKind want_kind = WebViewRuntimeKind::installed;
        std::string want_error = {};
    };
    // The minimum is tested from both sides: 99.0.1149.99 is refused and 99.0.1150.0 is accepted.
    // Parts have to be compared as numbers, since as text 120 would sort below 99. A per-machine
    // runtime that is too old or lacks its DLL gives way to the per-user one.
    const Case cases[] = {
        {"per user only", stable_only(none, user), everything, webview_client_dll(k_user_folder)},
        {"per machine only", stable_only(machine, none), everything, webview_client_dll(k_machine_folder)},
        {"both: per machine wins", stable_only(machine, user), everything, webview_client_dll(k_machine_folder)},
        {"neither", stable_only(none, none), everything, std::nullopt, {}, "WebView2 런타임이 설치되어 있지 않습니다."},
        {"empty version is not installed", stable_only({L"", k_machine_folder}, none), everything, std::nullopt, {},
         "WebView2 런타임이 설치되어 있지 않습니다."},
        {"0.0.0.0 is not installed", stable_only({L"0.0.0.0", k_machine_folder}, user), everything,
         webview_client_dll(k_user_folder)},
        {"too old", stable_only({L"98.0.1108.62", k_machine_folder}, none), everything, std::nullopt, {},
         "WebView2 런타임 98.0.1108.62 버전은 너무 오래되었습니다 (99.0.1150.0 이상 필요)."},
        {"too old per machine, new enough per user", stable_only({L"99.0.1149.99", k_machine_folder}, user),
         everything, webview_client_dll(k_user_folder)},
        {"oldest accepted", stable_only({L"99.0.1150.0", k_machine_folder}, none),
         {webview_client_dll(k_machine_folder)}, webview_client_dll(k_machine_folder)},
        {"unreadable version", stable_only({L"120.0.beta", k_machine_folder}, none), everything, std::nullopt, {},
         "WebView2 런타임의 버전을 읽을 수 없습니다: 120.0.beta"},
        {"missing DLL", stable_only(none, user), {}, std::nullopt, {},
         "WebView2 런타임 파일이 없습니다: C:\\Users\\me\\AppData\\Local\\Microsoft\\EdgeWebView\\Application\\"
         "120.0.2210.91\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
        {"missing DLL per machine, per user whole", stable_only(machine, user), {webview_client_dll(k_user_folder)},
         webview_client_dll(k_user_folder)},
        {"no folder registered", stable_only({L"120.0.2210.91", std::nullopt}, none), everything, std::nullopt, {},
         "WebView2 런타임 120.0.2210.91의 설치 폴더가 등록되어 있지 않습니다."},
        {"no stable runtime: the first preview channel", with_previews, everything, webview_client_dll(k_beta_folder)},
        {"no stable runtime: canary per user", canary_only, everything, webview_client_dll(k_canary_folder)},
        {"a stable runtime wins over previews", stable_and_beta, everything, webview_client_dll(k_user_folder)},
        {"a stable runtime too old: previews are not tried", old_stable_and_beta, everything, std::nullopt, {},
         "WebView2 런타임 98.0.1108.62 버전은 너무 오래되었습니다 (99.0.1150.0 이상 필요)."},
        {"the variable wins over policies and installs", variable, everything, webview_client_dll(k_fixed_folder),
         WebViewRuntimeKind::fixed_folder},
        {"the machine policy wins over the user policy and installs", machine_policy, everything,
         webview_client_dll(k_policy_folder), WebViewRuntimeKind::fixed_folder},
        {"the user policy wins over installs", user_policy, everything, webview_client_dll(k_policy_folder),
         WebViewRuntimeKind::fixed_folder},
        {"an empty variable counts for nothing", empty_variable, everything, webview_client_dll(k_machine_folder)},
        {"a named folder without a runtime fails, installs are not tried", variable_without_runtime, everything,
         std::nullopt, {},
         "지정된 WebView2 런타임 폴더에 런타임 파일이 없습니다: D:\\Nowhere\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the place of the disk: a path exists when this case lists it.
        auto exists = [&c](const std::filesystem::path& path) { return c.files.count(path) > 0; };
        Result<WebViewRuntime> found = choose_webview_runtime(c.search, exists);
        if (!c.want_dll) {
            ASSERT_FALSE(found.has_value());
            EXPECT_EQ(found.error(), c.want_error);
        } else {
            // Fatal on purpose, because the lines after it read the value, which a failed result
            // does not have. It also ends the test, so later cases do not run.
            ASSERT_TRUE(found.has_value()) << found.error();
            EXPECT_EQ(found->client_dll, *c.want_dll);
            EXPECT_EQ(found->kind, c.want_kind);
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
