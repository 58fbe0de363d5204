#include "store/memo_state.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace norvane {

namespace {

// A lock that cannot be taken means the state can no longer be trusted;
// carrying on could publish a list that is not on disk, so the program stops.
[[noreturn]] void lock_failed()
{
    std::fputs("메모 상태 잠금 실패\n", stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

MemoList copy_state(MemoState& state)
{
    try {
        std::lock_guard lock(state.m_mutex);
        return state.m_memos;
    } catch (const std::system_error&) {
        lock_failed();
    }
}

void replace_state(MemoState& state, const MemoList& memos)
{
    // The copy is made before the lock is taken so the lock guards only the swap.
    MemoList copy = memos;
    try {
        std::lock_guard lock(state.m_mutex);
        state.m_memos.swap(copy);
    } catch (const std::system_error&) {
        lock_failed();
    }
}

Result<MemoList> snapshot_memos(MemoState& state, const StoreLocation& location)
{
    MemoList memos = copy_state(state);
    if (!memos.empty()) return memos;
    return load_store(location);
}

MemoList publish_memos(MemoState& state, MemoList memos)
{
    replace_state(state, memos);
    return memos;
}

Result<MemoList> commit_memos(const StoreLocation& location, MemoState& state, MemoList memos)
{
    order_memos(memos);
    if (auto written = write_store_file(location, memos); !written) return fail(std::move(written.error()));
    return publish_memos(state, std::move(memos));
}

}  // namespace norvane
