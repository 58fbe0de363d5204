#include "store/memo_state.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "store/memo_json.h"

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

HeldMemos copy_held(MemoState& state)
{
    try {
        std::lock_guard lock(state.m_mutex);
        return HeldMemos{state.m_held, state.m_memos, state.m_version};
    } catch (const std::system_error&) {
        lock_failed();
    }
}

void replace_state(MemoState& state, const MemoList& memos, std::optional<StoreFileVersion> version)
{
    // The copy is made before the lock is taken so the lock guards only the swap.
    MemoList copy = memos;
    try {
        std::lock_guard lock(state.m_mutex);
        state.m_memos.swap(copy);
        state.m_version.swap(version);
        state.m_held = true;
    } catch (const std::system_error&) {
        lock_failed();
    }
}

MemoList publish_memos(MemoState& state, MemoList memos, std::optional<StoreFileVersion> version)
{
    replace_state(state, memos, std::move(version));
    return memos;
}

Result<MemoList> change_memos(const StoreLocation& location, MemoState& state, const MemoChange& change)
{
    auto file = StoreFile::open(location);
    if (!file) return fail(std::move(file.error()));
    // Held from here to the end of the write, so that no other writer's
    // commit falls between our look at the file and our write.
    if (auto locked = file->lock(); !locked) return fail(std::move(locked.error()));
    // The file's identity tells whether anyone wrote it since we last read or
    // wrote it; only when it moved are its bytes read and compared.
    auto now = file->look();
    if (!now) return fail(std::move(now.error()));

    HeldMemos held = copy_held(state);
    std::optional<platform::FileContent> current;
    if (*now && !(held.held && held.version == *now)) {
        auto read = file->read_current();
        if (!read) return fail(std::move(read.error()));
        current = std::move(*read);
    }
    MemoList memos;
    if (held.held && (!current || (held.version && is_file_text_of(held.memos, current->text)))) {
        // Unchanged since we last read or wrote it, or rewritten with the very
        // bytes we hold. A store file that went away is made again from the
        // list we hold rather than losing it.
        memos = std::move(held.memos);
    } else if (current) {
        // Written by someone else since: their version is the one to change.
        auto theirs = parse_store_text(current->text);
        if (!theirs) return fail(std::move(theirs.error()));
        memos = std::move(*theirs);
    } else {
        auto legacy = file->read_legacy();
        if (!legacy) return fail(std::move(legacy.error()));
        memos = std::move(*legacy);
    }

    if (auto changed = change(memos); !changed) return fail(std::move(changed.error()));
    order_memos(memos);
    auto written = [&] {
        std::lock_guard image_lock(state.m_image_mutex);
        return file->write(memos, *now, &state.m_image);
    }();
    // The held list stands for the file only when the file reads back as it;
    // otherwise the next command reads the file (fallback titles and all).
    if (!written) {
        if (auto& version = written.error().written) {
            publish_memos(state, memos, reads_back_as_written(memos) ? std::move(version) : std::nullopt);
        }
        return fail(std::move(written.error().message));
    }
    std::optional<StoreFileVersion> version;
    if (written->reads_back_as_written) version = written->version;
    return publish_memos(state, std::move(memos), std::move(version));
}

Result<MemoList> reload_memos(const StoreLocation& location, MemoState& state)
{
    HeldMemos held = copy_held(state);
    auto contents = load_store_contents(location, held.held ? held.version : std::nullopt, &held.memos);
    if (!contents) return fail(std::move(contents.error()));
    return publish_memos(state, std::move(contents->memos), std::move(contents->version));
}

bool store_file_moved_on(const StoreLocation& location, MemoState& state)
{
    HeldMemos held = copy_held(state);
    if (!held.held) return false;
    auto file = StoreFile::open(location);
    if (!file) return true;
    auto now = file->look();
    if (!now) return true;
    return held.version != *now;
}

}  // namespace norvane
