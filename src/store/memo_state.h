#pragma once

#include <functional>
#include <mutex>
#include <optional>

#include "platform/result.h"
#include "store/memo.h"
#include "store/memo_json.h"
#include "store/store_file.h"

namespace norvane {

// One change of the memo list: checks `memos` and changes them in place, or
// fails with one message, and then nothing is written.
using MemoChange = std::function<Result<void>(MemoList& memos)>;

// The in-memory memo list shared by all commands, behind one lock that is held
// only while the list is copied out or replaced, together with the version of
// the store file the list was last read from or written to.
class MemoState {
public:
    MemoState() = default;
    MemoState(const MemoState&) = delete;
    MemoState& operator=(const MemoState&) = delete;

private:
    friend MemoList copy_state(MemoState& state);
    friend struct HeldMemos copy_held(MemoState& state);
    friend void replace_state(MemoState& state, const MemoList& memos, std::optional<StoreFileVersion> version);
    friend Result<MemoList> change_memos(const StoreLocation& location, MemoState& state, const MemoChange& change);

    // The text of the list last written, which the next write brings up to
    // date; used by one write at a time.
    std::mutex m_image_mutex;
    FileImage m_image;

    std::mutex m_mutex;
    bool m_held = false;
    MemoList m_memos;
    std::optional<StoreFileVersion> m_version;
};

// What the state holds: nothing yet, or a list with the store file version it matches.
struct HeldMemos {
    bool held = false;
    MemoList memos;
    std::optional<StoreFileVersion> version;
};

// A copy of the state's list (empty when nothing is held).
MemoList copy_state(MemoState& state);

// Makes a copy of `memos` the state's list, for the store file `version` it
// matches (none: not known to match the file), and hands `memos` back.
MemoList publish_memos(MemoState& state, MemoList memos, std::optional<StoreFileVersion> version = std::nullopt);

// Runs `change` on the memo list as the store holds it now and commits the
// result, with the store's writer lock held from the look at the file to the
// end of the write. The state's list is used while the store file is still
// the version last read or written (or has gone away); a store file changed
// by someone else is read again and the change applies to what it holds; a
// changed file that does not read fails with its reading message. The list
// is put in canonical order, written, and only then published and returned.
// A failure of the change or of the write leaves the file and the state as
// they were, except when the new file is already in place and only making it
// durable failed: the state then holds what the file holds, and the failure
// is still reported.
Result<MemoList> change_memos(const StoreLocation& location, MemoState& state, const MemoChange& change);

// Reads the store (carrying memos over from the older location when needed)
// and publishes the list; when the file still holds the version last read or
// written, the state's list is taken as it is. A failed read leaves the state alone.
Result<MemoList> reload_memos(const StoreLocation& location, MemoState& state);

// Whether the store file is no longer the version the state last read or
// wrote: someone else wrote, replaced or removed it. Our own writes leave the
// state holding the file's new version, so they never count. False while the
// state holds nothing yet; a look at the file that fails counts as a change,
// so that reading it again tells what is wrong.
bool store_file_moved_on(const StoreLocation& location, MemoState& state);

}  // namespace norvane
