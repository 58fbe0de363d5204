#pragma once

#include <mutex>

#include "platform/result.h"
#include "store/memo.h"
#include "store/store_file.h"

namespace norvane {

// The in-memory memo list shared by all commands, behind one lock that is held
// only while the list is copied out or replaced. Empty means "nothing held".
class MemoState {
public:
    MemoState() = default;
    MemoState(const MemoState&) = delete;
    MemoState& operator=(const MemoState&) = delete;

private:
    friend MemoList copy_state(MemoState& state);
    friend void replace_state(MemoState& state, const MemoList& memos);

    std::mutex m_mutex;
    MemoList m_memos;
};

// A private copy of the state's list; when the state is empty, the store as
// `load_store` reads it (not put into the state).
Result<MemoList> snapshot_memos(MemoState& state, const StoreLocation& location);

// Makes a copy of `memos` the state's list and hands `memos` back.
MemoList publish_memos(MemoState& state, MemoList memos);

// Orders `memos`, writes the store file, and only then publishes the list.
// A failed write leaves the state as it was.
Result<MemoList> commit_memos(const StoreLocation& location, MemoState& state, MemoList memos);

}  // namespace norvane
