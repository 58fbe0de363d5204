#include "shell/bridge/bridge_host.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "commands/app_handle.h"
#include "commands/dispatcher.h"
#include "commands/page_list.h"
#include "platform/task_pool.h"
#include "store/memo_state.h"

namespace norvane::bridge {

namespace {

using nlohmann::json;

constexpr std::size_t k_worker_threads = 4;
constexpr std::size_t k_blocking_threads = 8;

std::string dump(const json& value)
{
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Writes whole lines, one writer at a time, each flushed at once so that a
// reader on the other end of a pipe sees it without delay.
class LineWriter {
public:
    explicit LineWriter(std::ostream& out) : m_out(out) {}

    void write_line(const std::string& line) { write_line({std::string_view(line)}); }

    // One line made of `pieces`, written without joining them first: a reply
    // can hold the whole memo list.
    void write_line(std::initializer_list<std::string_view> pieces)
    {
        std::lock_guard lock(m_mutex);
        for (std::string_view piece : pieces) m_out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        m_out.put('\n');
        m_out.flush();
    }

private:
    std::mutex m_mutex;
    std::ostream& m_out;
};

// Counts calls that have not been answered yet.
class PendingReplies {
public:
    void add()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
    }

    void done()
    {
        std::lock_guard lock(m_mutex);
        if (--m_count == 0) {
            m_drained.notify_all();
        }
    }

    void wait_until_drained()
    {
        std::unique_lock lock(m_mutex);
        m_drained.wait(lock, [this] { return m_count == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_drained;
    std::size_t m_count = 0;
};

// Answers one call with one line; a second answer is dropped.
class LineResponder final : public Responder {
public:
    LineResponder(json id, LineWriter& writer, PendingReplies& pending)
        : m_id(dump(id)), m_writer(writer), m_pending(pending)
    {
        m_pending.add();
    }

    ~LineResponder() override
    {
        if (!m_answered.exchange(true)) {
            // A call dropped without an answer still gets one, so no client waits forever.
            m_writer.write_line("{\"id\":" + m_id + ",\"error\":\"the call ended without a reply\"}");
            m_pending.done();
        }
    }

    void resolve(std::string json_text) override { answer("ok", json_text); }
    void reject(std::string json_text) override { answer("error", json_text); }

private:
    void answer(std::string_view key, const std::string& json_text)
    {
        if (m_answered.exchange(true)) {
            return;
        }
        const std::string head = "{\"id\":" + m_id + ",\"" + std::string(key) + "\":";
        m_writer.write_line({head, json_text, "}"});
        m_pending.done();
    }

    std::string m_id;
    LineWriter& m_writer;
    PendingReplies& m_pending;
    std::atomic<bool> m_answered{false};
};

// Records every write and reports it as an event line; the system clipboard
// is never touched.
class RecordingClipboard final : public platform::Clipboard {
public:
    explicit RecordingClipboard(LineWriter& writer) : m_writer(writer) {}

    Result<void> write_text(std::string_view text) override
    {
        json event = {{"event", "clipboard"}, {"text", std::string{text}}};
        m_writer.write_line(dump(event));
        return {};
    }

private:
    LineWriter& m_writer;
};

class BridgeApp final : public AppHandle {
public:
    BridgeApp(std::unique_ptr<platform::Folders> folders, LineWriter& writer, UpdaterFactory make_updater)
        : m_folders(std::move(folders)),
          m_writer(writer),
          m_clipboard(writer),
          m_make_updater(std::move(make_updater))
    {
    }

    const platform::Folders& folders() const override { return *m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }

    void spawn(std::function<void()> task) override { m_workers.post(std::move(task)); }

    Result<bool> show_dialog(const platform::DialogRequest& request) override
    {
        return m_blocking.run_and_wait([this, &request]() -> Result<bool> {
            json buttons = json::array();
            if (request.buttons) {
                buttons.push_back(request.buttons->accept);
                buttons.push_back(request.buttons->reject);
            } else {
                buttons.push_back("OK");
            }
            json event = {{"event", "dialog"},
                          {"title", request.title},
                          {"text", request.text},
                          {"buttons", std::move(buttons)}};
            m_writer.write_line(dump(event));
            return false;  // nobody is there to answer: closed
        });
    }

    Result<Updater*> updater() override
    {
        std::lock_guard lock(m_updater_mutex);
        if (!m_updater) {
            m_updater = m_make_updater ? m_make_updater()
                                       : Result<std::unique_ptr<Updater>>(fail("업데이트 서버가 설정되지 않았습니다."));
        }
        if (!*m_updater) {
            return fail(m_updater->error());
        }
        return (*m_updater)->get();
    }

    [[noreturn]] void restart() override
    {
        std::fflush(stdout);
        std::fputs("norvane-bridge: restart requested after an update; the headless host exits instead\n",
                   stderr);
        std::fflush(stderr);
        std::_Exit(0);
    }

    // Lets running tasks finish before the pools go away.
    void drain()
    {
        m_workers.wait_idle();
        m_blocking.wait_idle();
    }

private:
    std::unique_ptr<platform::Folders> m_folders;
    LineWriter& m_writer;
    RecordingClipboard m_clipboard;
    UpdaterFactory m_make_updater;
    std::mutex m_updater_mutex;
    std::optional<Result<std::unique_ptr<Updater>>> m_updater;
    // Declared last: destroyed first, so their threads end before the members they use.
    platform::TaskPool m_blocking{k_blocking_threads};
    platform::TaskPool m_workers{k_worker_threads};
};

bool is_blank(const std::string& line)
{
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// One input line: a call to dispatch, or the text of what is wrong with it.
struct Call {
    json id;
    std::string command;
    json args;
    PageHeld held;
};

// Deep enough for any real call; a deeper line is refused before it is parsed,
// since writing back or taking apart a value nested without end would
// overflow the stack.
constexpr std::size_t k_max_nesting = 512;

// The deepest nesting of arrays and objects in `line`, counted outside strings.
std::size_t nesting_depth(std::string_view line)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    bool escaped = false;
    for (char c : line) {
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Result<Call> read_call(const std::string& line, json& id)
{
    if (nesting_depth(line) > k_max_nesting) {
        return fail("invalid request line: nested deeper than " + std::to_string(k_max_nesting) + " levels");
    }
    json request;
    try {
        request = json::parse(line);
    } catch (const json::exception& error) {
        // The parser's own description says where the fault is.
        return fail(std::string{"invalid request line: "} + error.what());
    }
    if (!request.is_object()) {
        return fail("invalid request line: expected a JSON object with a string `command`");
    }
    if (auto found = request.find("id"); found != request.end()) {
        id = *found;
    }
    auto command = request.find("command");
    if (command == request.end()) {
        return fail("invalid request line: missing the string `command`");
    }
    if (!command->is_string()) {
        return fail("invalid request line: `command` must be a string");
    }
    json args = json::object();
    if (auto found = request.find("args"); found != request.end() && !found->is_null()) {
        if (!found->is_object()) {
            return fail("invalid request line: `args` must be a JSON object");
        }
        args = std::move(*found);
    }
    PageHeld held = read_page_held(request);
    return Call{id, command->get<std::string>(), std::move(args), held};
}

}  // namespace

int run_bridge(std::istream& in, std::ostream& out, std::unique_ptr<platform::Folders> folders,
               UpdaterFactory make_updater)
{
    // A tied output stream is flushed before every read, from the reading
    // thread and outside the writer's lock, racing the workers' lines.
    in.tie(nullptr);
    LineWriter writer(out);
    PendingReplies pending;
    MemoState state;
    PageList page_list;  // for a client that gives `held`, as the window's page does
    {
        BridgeApp app(std::move(folders), writer, std::move(make_updater));
        std::string line;
        while (std::getline(in, line)) {
            if (is_blank(line)) {
                continue;
            }
            json id = nullptr;
            Result<Call> call = read_call(line, id);
            std::shared_ptr<Responder> responder = std::make_shared<LineResponder>(id, writer, pending);
            if (!call) {
                responder->reject(dump(json(call.error())));
                continue;
            }
            responder = page_list_reply(page_list, call->held, std::move(responder));
            if (!dispatch(app, state, call->command, call->args, responder)) {
                responder->reject(dump(json("unknown command `" + call->command + "`")));
            }
        }
        pending.wait_until_drained();
        app.drain();
    }
    return 0;
}

}  // namespace norvane::bridge
