#pragma once

#include <string>
#include <vector>

#include "commands/app_handle.h"
#include "commands/arguments.h"
#include "platform/result.h"
#include "store/memo.h"
#include "store/memo_state.h"

namespace norvane {

// The five commands that read, create, edit, copy, pin and delete memos. Each
// answers with the whole list as it now stands in `state`, or with one error
// message; a failure leaves the state and the store file as they were.

// Reads the store afresh (carrying memos over from the older location when
// needed) and makes that list the state's; a failed read leaves the state alone.
Result<MemoList> load_memos(AppHandle& app, MemoState& state);

// Creates a memo when the payload has no id, else edits the memo with that id.
// Fails on a blank title, a blank content or an unknown id, in that order.
Result<MemoList> save_memo(AppHandle& app, MemoState& state, const SaveMemoPayload& payload);

// Puts the memo's content on the clipboard and counts the use. Fails on an
// unknown id, a memo not marked completed, or a failed clipboard write.
Result<MemoList> copy_memo_to_clipboard(AppHandle& app, MemoState& state, const std::string& id);

// Pins an unpinned memo as the last pinned one, or unpins a pinned memo as the
// last unpinned one. Fails on an unknown id.
Result<MemoList> toggle_pin(AppHandle& app, MemoState& state, const std::string& id);

// Deletes the memos whose ids are listed; unknown ids are ignored. An empty
// list fails before the state or the store is touched.
Result<MemoList> delete_memos(AppHandle& app, MemoState& state, const std::vector<std::string>& ids);

// Puts deleted memos back, each record (in the reply form, checked by the
// store file's reading rules) with all its fields as they were, at the place
// its sort_order gives in its group; the memos from there on move one place
// down. Fails, writing nothing, on a malformed record or an id already on the board.
Result<MemoList> restore_memos(AppHandle& app, MemoState& state, std::string_view records_json);

}  // namespace norvane
