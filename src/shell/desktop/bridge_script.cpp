#include "shell/desktop/bridge_script.h"

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/desktop/page_files.h"

namespace norvane::desktop {
namespace {

// The names under which host_object.js puts its hooks on `window`.
constexpr std::string_view k_resized_hook = "__norvaneResized";
constexpr std::string_view k_summoned_hook = "__norvaneSummoned";
constexpr std::string_view k_status_hook = "__norvaneStatus";
constexpr std::string_view k_store_changed_hook = "__norvaneStoreChanged";
constexpr std::string_view k_open_settings_hook = "__norvaneOpenSettings";

std::optional<std::string> host_file(std::string_view path)
{
    const PageFile* file = find_page_file(path);
    return file != nullptr ? page_file_bytes(*file) : std::nullopt;
}

std::string hook_call(std::string_view hook, std::string_view arguments)
{
    std::string name{hook};
    return "window." + name + " && window." + name + "(" + std::string{arguments} + ");";
}

}  // namespace

Result<std::string> bridge_script(BridgeTransport transport)
{
    std::string_view transport_path =
        transport == BridgeTransport::webkit_messages ? "/host/webkit_transport.js" : "/host/message_transport.js";
    std::optional<std::string> host = host_file("/host/host_object.js");
    std::optional<std::string> carrier = host_file(transport_path);
    if (!host || !carrier) {
        return fail("페이지와 연결할 스크립트가 실행 파일에 없습니다.");
    }
    // Each file is one function expression: the host object called with its transport.
    return "(" + *host + ")(" + *carrier + ");\n";
}

std::string resized_hook_call(PhysicalSize size)
{
    return hook_call(k_resized_hook, std::to_string(size.width) + ", " + std::to_string(size.height));
}

std::string summoned_hook_call()
{
    return hook_call(k_summoned_hook, "");
}

std::string open_settings_hook_call()
{
    return hook_call(k_open_settings_hook, "");
}

std::string status_hook_call(std::string_view text)
{
    // A JSON string is a script string literal; a text that is not UTF-8 gets
    // replacement characters instead of ending the program.
    return hook_call(k_status_hook,
                     nlohmann::json(std::string{text}).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

std::string store_changed_hook_call(std::string_view what)
{
    return hook_call(k_store_changed_hook, nlohmann::json(std::string{what}).dump());
}

}  // namespace norvane::desktop
