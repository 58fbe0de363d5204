/*
 * Interprets the JSON calls a page makes, independently of the toolkit that delivers them. Each
 * handle_ function parses the message with call_object, does the work through the CommandHandler,
 * WindowControl or SettingsControl it is given, and answers through a Responder. PageCallResponder
 * sees to it that one answer is delivered per call, and answer_then adds a step that follows an
 * answer.
 */
#include "shell/desktop/page_calls.h"

#include <exception>
#include <utility>

namespace norvane::desktop {
namespace {

using nlohmann::json;

// Parses without exceptions, so bad text and JSON that is not an object end in the same error
// result.
Result<json> call_object(std::string_view message)
{
    json value = json::parse(message, nullptr, false);
    if (value.is_discarded() || !value.is_object()) {
        return fail("호출 내용을 읽을 수 없습니다.");
    }
    return value;
}

// Returns a pointer into `object`, valid while that object lives and is not changed; null means
// the name is absent. Unlike operator[], it never inserts a member.
const json* member(const json& object, const char* name)
{
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// Forwards each kind of answer as it came, so `inner` still decides how a memo list is delivered.
// `inner` is always called before `after`.
class AnswerThen final : public Responder {
public:
    AnswerThen(std::shared_ptr<Responder> inner, std::function<void()> after)
        : m_inner(std::move(inner)), m_after(std::move(after))
    {
    }
    void resolve(std::string text) override
    {
        m_inner->resolve(std::move(text));
        run_after();
    }
    void reject(std::string text) override
    {
        m_inner->reject(std::move(text));
        run_after();
    }
    void resolve_memos(MemoList memos) override
    {
        m_inner->resolve_memos(std::move(memos));
        run_after();
    }

private:
    void run_after()
    {
        // The exchange empties m_after before the call, so a later answer finds nothing to run and
        // whatever the function captured is released afterwards.
        if (auto after = std::exchange(m_after, nullptr)) after();
    }
    std::shared_ptr<Responder> m_inner;
    std::function<void()> m_after;
};

}  // namespace

std::shared_ptr<Responder> answer_then(std::shared_ptr<Responder> inner, std::function<void()> after)
{
    return std::make_shared<AnswerThen>(std::move(inner), std::move(after));
}

std::string json_text(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Reaches m_deliver when nobody has answered, on whichever thread drops the last reference;
// otherwise answer() returns at once.
PageCallResponder::~PageCallResponder()
{
    answer(json_text("명령이 응답 없이 끝났습니다."), true);
}

void PageCallResponder::answer(std::string json_text, bool is_error)
{
    // Test and set are one atomic step, so answers racing from two threads cannot both be
    // delivered.
    if (m_answered.exchange(true)) {
        return;  // a call has exactly one answer; later ones are dropped
    }
    m_deliver(std::move(json_text), is_error);
}

void handle_command_call(const CommandHandler& handler, std::string_view message,
                         std::shared_ptr<Responder> responder)
{
    Result<json> call = call_object(message);
    if (!call) {
        responder->reject(json_text(call.error()));
        return;
    }
    const json* command = member(*call, "command");
    if (command == nullptr || !command->is_string()) {
        responder->reject(json_text("호출에 명령 이름이 없습니다."));
        return;
    }
    std::string name = command->get<std::string>();
    const json* given = member(*call, "args");
    json args = given != nullptr ? *given : json::object();
    try {
        // The handler shares the responder and may answer after this function returns. False means
        // no command has the name, so the rejection is made here.
        if (!handler(name, args, read_page_held(*call), responder)) {
            responder->reject(json_text("알 수 없는 명령입니다: " + name));
        }
    } catch (const std::exception& error) {
        // Has an effect only if the handler had not answered before throwing, as the responder
        // keeps the first answer.
        responder->reject(json_text(std::string{"명령을 처리하지 못했습니다: "} + error.what()));
    }
}

void handle_window_call(WindowControl& window, std::string_view message, std::shared_ptr<Responder> responder)
{
    Result<json> call = call_object(message);
    const json* given = call ? member(*call, "operation") : nullptr;
    // Stays empty for an unreadable call or a missing operation, which then falls to the final
    // rejection. A matching name proves that *call holds an object.
    std::string operation = given != nullptr && given->is_string() ? given->get<std::string>() : std::string{};

    if (operation == "innerSize") {
        PhysicalSize size = window.inner_size();
        responder->resolve(json_text({{"width", size.width}, {"height", size.height}}));
    } else if (operation == "setInnerSize") {
        const json* width = member(*call, "width");
        const json* height = member(*call, "height");
        // An absent side is handed on as JSON null, so requested_inner_size judges missing and
        // wrong values alike.
        Result<PhysicalSize> size = requested_inner_size(width != nullptr ? *width : json{},
                                                          height != nullptr ? *height : json{});
        if (!size) {
            responder->reject(json_text(size.error()));
            return;
        }
        // The request is fitted to the work area first, so the size applied can differ from the
        // one asked for; the answer is null and does not tell the page.
        window.set_inner_size(fit_within(*size, window.work_area()));
        responder->resolve("null");
    } else if (operation == "quit") {
        // Answered before quit(), while the window that must carry the answer still exists.
        responder->resolve("null");
        window.quit();
    } else {
        responder->reject(json_text("알 수 없는 창 작업입니다: " + operation));
    }
}

void handle_settings_call(SettingsControl& settings, std::string_view message, std::shared_ptr<Responder> responder)
{
    Result<json> call = call_object(message);
    const json* given = call ? member(*call, "operation") : nullptr;
    std::string operation = given != nullptr && given->is_string() ? given->get<std::string>() : std::string{};

    if (operation == "get") {
        responder->resolve(json_text(settings.current_settings()));
    } else if (operation == "set") {
        const json* changes = member(*call, "changes");
        // Missing changes are passed as null, which leaves the verdict to change_settings. Its
        // result is the full settings, so the page needs no second "get".
        Result<json> changed = settings.change_settings(changes != nullptr ? *changes : json{});
        if (changed) {
            responder->resolve(json_text(*changed));
        } else {
            responder->reject(json_text(changed.error()));
        }
    } else {
        responder->reject(json_text("알 수 없는 설정 작업입니다: " + operation));
    }
}

}  // namespace norvane::desktop
