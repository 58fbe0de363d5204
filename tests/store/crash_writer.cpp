// Commits crash_list(first), crash_list(first + 1), ... to the store under the
// Documents folder given as the first argument, forever, and after each commit
// returns writes its sequence number on a line of standard output. The crash
// test kills it at random moments.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "crash_lists.h"
#include "store/memo_state.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: store_crash_writer <documents folder> <first sequence>\n", stderr);
        return 2;
    }
    // No older store under the (missing) roaming folder: every start begins from the store file.
    const std::filesystem::path documents{argv[1]};
    norvane::platform::FixedFolders folders(documents, documents / "roaming");
    const norvane::StoreLocation location{folders};
    norvane::MemoState state;
    for (std::uint64_t sequence = std::strtoull(argv[2], nullptr, 10);; ++sequence) {
        auto committed = norvane::change_memos(location, state, [sequence](norvane::MemoList& memos) {
            memos = norvane::test::crash_list(sequence);
            return norvane::Result<void>{};
        });
        if (!committed) {
            std::fprintf(stderr, "commit %llu failed: %s\n", static_cast<unsigned long long>(sequence),
                         committed.error().c_str());
            return 1;
        }
        const std::string line = std::to_string(sequence) + "\n";
        if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
    }
}
