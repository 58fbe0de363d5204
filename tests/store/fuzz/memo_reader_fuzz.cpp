// libFuzzer target for the store-file reader. Any text must either be refused
// with a positioned fault or read into a list whose written forms read back
// to the same list; the sanitizers catch memory and undefined-behaviour faults.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "store/memo_json.h"

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace norvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = parse_memo_list(text);
    if (!read) {
        if (read.error().find(" at line ") == std::string::npos) broken("fault without position");
        return 0;
    }

    const std::string file_text = to_file_text(*read);
    auto again = parse_memo_list(file_text);
    if (!again) broken("file text does not read back");
    if (*again != *read) broken("file text reads back as another list");
    if (to_file_text(*again) != file_text) broken("file text not stable");

    auto from_reply = parse_memo_list(to_reply_text(*read));
    if (!from_reply || *from_reply != *read) broken("reply text does not read back");

    // What the store does after reading: fallback titles, colours, order.
    MemoList memos = *read;
    for (Memo& memo : memos) {
        if (trim_white_space(memo.title).empty()) memo.title = fallback_title(memo.content);
        if (trim_white_space(memo.title).empty()) broken("blank title after fallback");
        memo.color = normalize_color(memo.color);
    }
    order_memos(memos);
    std::int64_t pinned = 0;
    std::int64_t unpinned = 0;
    for (const Memo& memo : memos) {
        if (memo.sort_order != (memo.pinned ? pinned++ : unpinned++)) broken("sort_order not renumbered");
    }
    MemoList reordered = memos;
    order_memos(reordered);
    if (reordered != memos) broken("order not stable under reordering");
    return 0;
}
