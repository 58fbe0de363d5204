/*
 * Routes a command name from the page to the function that carries it out and sends the outcome
 * back through the responder. Each branch reads its arguments with take, which rejects the call
 * itself on a bad one, and runs the command only when all of them were read. Memo lists leave
 * through send, so a success goes to resolve_memos and an error is rejected as a JSON string. The
 * update check alone runs on a spawned task, which takes over the responder.
 */
#include "commands/dispatcher.h"

#include <string>
#include <utility>

#include "commands/arguments.h"
#include "commands/conflict_commands.h"
#include "commands/editing_commands.h"
#include "commands/ordering_commands.h"
#include "commands/update_check.h"
#include "store/memo_json.h"

namespace norvane {

void Responder::resolve_memos(MemoList memos)
{
    resolve(to_reply_text(memos));
}

namespace {

using nlohmann::json;

// A text as a JSON string. Texts are UTF-8; a stray invalid byte becomes
// U+FFFD rather than a failed reply.
std::string json_string(const std::string& text)
{
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Sends exactly one reply, so a branch that calls it must not reply again.
void send(Responder& responder, Result<MemoList> outcome)
{
    if (outcome) {
        responder.resolve_memos(std::move(*outcome));
    } else {
        responder.reject(json_string(outcome.error()));
    }
}

// Reads one argument; on failure sends the argument error and yields nothing.
template <class T>
bool take(Result<T> argument, T& target, Responder& responder)
{
    // A false return means the call has already been answered: the caller must stop without
    // replying. The target is left as it was.
    if (!argument) {
        responder.reject(json_string(argument.error()));
        return false;
    }
    target = std::move(*argument);
    return true;
}

// The task owns the responder through its shared_ptr, so the reply can still be sent after
// dispatch has returned. The app is held by reference only and must outlive the task.
void start_manual_check_update(AppHandle& app, std::shared_ptr<Responder> responder)
{
    app.spawn([&app, responder = std::move(responder)] {
        Result<std::string> status = manual_check_update(app);
        if (status) {
            responder->resolve(json_string(*status));
        } else {
            responder->reject(json_string(status.error()));
        }
    });
}

}  // namespace

bool dispatch(AppHandle& app, MemoState& state, std::string_view command, const json& args,
              std::shared_ptr<Responder> responder)
{
    // Valid for the memo branches, which finish while `responder` is still held here; the update
    // branch gives the pointer away and does not use this reference.
    Responder& reply = *responder;
    if (command == "load_memos") {
        send(reply, load_memos(app, state));
    } else if (command == "save_memo") {
        SaveMemoPayload payload;
        if (take(read_payload_argument(command, args, "payload"), payload, reply)) {
            send(reply, save_memo(app, state, payload));
        }
    } else if (command == "copy_memo_to_clipboard") {
        std::string id;
        if (take(read_string_argument(command, args, "id"), id, reply)) {
            send(reply, copy_memo_to_clipboard(app, state, id));
        }
    } else if (command == "toggle_pin") {
        std::string id;
        if (take(read_string_argument(command, args, "id"), id, reply)) {
            send(reply, toggle_pin(app, state, id));
        }
    } else if (command == "delete_memos") {
        std::vector<std::string> ids;
        if (take(read_string_list_argument(command, args, "ids"), ids, reply)) {
            send(reply, delete_memos(app, state, ids));
        }
    } else if (command == "restore_memos") {
        std::string records;
        if (take(read_json_array_argument(command, args, "memos"), records, reply)) {
            send(reply, restore_memos(app, state, records));
        }
    } else if (command == "reorder_memos") {
        // These views point into `args`, which stays alive because reorder_memos finishes before
        // dispatch returns.
        std::vector<std::string_view> order_ids;
        if (take(read_string_view_list_argument(command, args, "orderIds"), order_ids, reply)) {
            send(reply, reorder_memos(app, state, order_ids));
        }
    } else if (command == "bulk_move_memos") {
        std::vector<std::string> ids;
        MoveDirection direction{};
        // The && stops at the first bad argument. With both `ids` and `direction` wrong, only the
        // error for `ids` is sent, which keeps it to one reply per call.
        if (take(read_string_list_argument(command, args, "ids"), ids, reply) &&
            take(read_direction_argument(command, args, "direction"), direction, reply)) {
            send(reply, bulk_move_memos(app, state, ids, direction));
        }
    } else if (command == "list_conflict_copies") {
        Result<std::vector<ConflictCopyReport>> copies = list_conflict_copies(app, state);
        if (copies) {
            reply.resolve(to_conflict_copies_reply(*copies));
        } else {
            reply.reject(json_string(copies.error()));
        }
    } else if (command == "merge_conflict_copy") {
        std::string file;
        if (take(read_string_argument(command, args, "file"), file, reply)) {
            send(reply, merge_conflict_copy(app, state, file));
        }
    } else if (command == "manual_check_update") {
        start_manual_check_update(app, std::move(responder));
    } else {
        // No branch has touched the responder here, so the host is free to answer.
        return false;
    }
    return true;
}

}  // namespace norvane
