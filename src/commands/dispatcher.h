#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "commands/app_handle.h"
#include "store/memo_state.h"

namespace norvane {

// Carries exactly one reply of one call back to the page. Replies are JSON
// texts; either method may be called from any thread.
class Responder {
public:
    virtual ~Responder() = default;
    virtual void resolve(std::string json_text) = 0;
    virtual void reject(std::string json_text) = 0;
    // A memo command's list. Answered as the whole list's text unless the
    // responder knows a cheaper form for its page (page_list.h).
    virtual void resolve_memos(MemoList memos);
};

inline constexpr std::string_view k_command_names[] = {
    "load_memos",      "save_memo",       "copy_memo_to_clipboard", "toggle_pin",         "delete_memos",
    "restore_memos",   "reorder_memos",   "bulk_move_memos",        "manual_check_update",
};

// Matches `command` byte for byte against the command names. A match is
// always answered through `responder` (memo commands before returning,
// manual_check_update later from the worker pool) and returns true; no match
// returns false without replying, and the host answers with its own text.
bool dispatch(AppHandle& app, MemoState& state, std::string_view command, const nlohmann::json& args,
              std::shared_ptr<Responder> responder);

}  // namespace norvane
