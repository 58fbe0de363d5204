/*
 * Carries page calls over a channel that sends plain text messages, matching each answer to its
 * call by id. handle_channel_message reads the envelope, wraps post_reply in a PageCallResponder
 * that remembers the id, and passes the inner message to the handler for its channel. The answer
 * returns through channel_reply. The remaining functions build notices, which carry no id because
 * they answer no call.
 */
#include "shell/desktop/message_channel.h"

#include <memory>

namespace norvane::desktop {
namespace {

using nlohmann::json;

// Ids are the page's own counter; anything a script number holds exactly.
constexpr std::uint64_t k_largest_id = (std::uint64_t{1} << 53) - 1;

}  // namespace

// The value is checked and then inserted as it stands, not parsed and written again. Id 7 with the
// value null gives {"id":7,"ok":true,"value":null}; a value that is not JSON is replaced by an
// error string and "ok" becomes false, so the whole message always parses.
std::string channel_reply(std::uint64_t id, std::string_view value_json, bool is_error)
{
    bool readable = json::accept(value_json);
    std::string reply = "{\"id\":" + std::to_string(id) + ",\"ok\":" + (is_error || !readable ? "false" : "true") +
                        ",\"value\":";
    if (readable) {
        reply.append(value_json);
    } else {
        reply.append(json_text("응답을 읽을 수 없습니다."));
    }
    reply.push_back('}');
    return reply;
}

std::string channel_resized(PhysicalSize size)
{
    return json_text({{"resized", {{"width", size.width}, {"height", size.height}}}});
}

std::string channel_summoned()
{
    return R"({"summoned":true})";
}

std::string channel_store_changed(std::string_view what)
{
    return nlohmann::json{{"storeChanged", std::string{what}}}.dump();
}

std::string channel_open_settings()
{
    return R"({"openSettings":true})";
}

void handle_channel_message(std::string_view message, const CommandHandler& commands, WindowControl& window,
                            SettingsControl& settings, std::function<void(std::string reply)> post_reply)
{
    json call = json::parse(message, nullptr, false);
    if (call.is_discarded() || !call.is_object()) {
        return;
    }
    auto id_field = call.find("id");
    // Negative, fractional and string ids fail the unsigned check. The order matters: the number
    // is read only once its type is known.
    if (id_field == call.end() || !id_field->is_number_unsigned() || id_field->get<std::uint64_t>() > k_largest_id) {
        return;
    }
    std::uint64_t id = id_field->get<std::uint64_t>();
    // The id and post_reply are stored in the responder, because an answer may come after this
    // function has returned.
    auto responder = std::make_shared<PageCallResponder>(
        [id, post_reply = std::move(post_reply)](std::string text, bool is_error) {
            post_reply(channel_reply(id, text, is_error));
        });

    auto channel = call.find("channel");
    std::string name = channel != call.end() && channel->is_string() ? channel->get<std::string>() : std::string{};
    auto body = call.find("message");
    // Turned back into text because the channel handlers parse their own message. With no message
    // field the text stays empty, which is not JSON, so those handlers reject the call.
    std::string text = body != call.end() ? json_text(*body) : std::string{};
    if (name == k_command_channel) {
        handle_command_call(commands, text, std::move(responder));
    } else if (name == k_window_channel) {
        handle_window_call(window, text, std::move(responder));
    } else if (name == k_settings_channel) {
        handle_settings_call(settings, text, std::move(responder));
    } else {
        responder->reject(json_text("알 수 없는 통로입니다: " + name));
    }
}

}  // namespace norvane::desktop
