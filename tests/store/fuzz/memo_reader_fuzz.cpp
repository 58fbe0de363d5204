// libFuzzer target for the store-file reader and writer. Any text must either
// be refused with a positioned fault or read into a list whose written forms
// read back to the same list. The same bytes, cut into a memo's texts whether
// they are UTF-8 or not, must be written as text that reads back, each stray
// byte as U+FFFD. The sanitizers catch memory and undefined-behaviour faults.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "store/memo_json.h"

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// `text` with each byte that starts no valid sequence replaced by U+FFFD.
std::string repaired(std::string_view text)
{
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const norvane::utf8::Decoded d = norvane::utf8::decode(text, pos);
        if (d.valid) {
            out.append(text.substr(pos, d.length));
        } else {
            out += "\xEF\xBF\xBD";
        }
        pos += d.length;
    }
    return out;
}

// Writes a memo whose four texts are cut from `bytes` (the first three bytes
// say where) and checks that both written forms read back.
void check_writer(std::string_view bytes)
{
    using namespace norvane;
    if (utf8::is_valid(bytes) != (repaired(bytes) == bytes)) broken("UTF-8 check disagrees with the decoder");
    if (bytes.size() < 3) return;
    std::string_view rest = bytes.substr(3);
    auto cut = [&rest](unsigned char length) {
        const std::string_view piece = rest.substr(0, std::min<std::size_t>(length, rest.size()));
        rest.remove_prefix(piece.size());
        return std::string(piece);
    };
    Memo memo;
    memo.id = cut(static_cast<unsigned char>(bytes[0]));
    memo.title = cut(static_cast<unsigned char>(bytes[1]));
    memo.color = cut(static_cast<unsigned char>(bytes[2]));
    memo.content = std::string(rest);
    Memo want = memo;
    for (std::string* text : {&want.id, &want.title, &want.content, &want.color}) *text = repaired(*text);

    const MemoList memos = {memo, memo};
    for (const std::string& text : {to_file_text(memos), to_reply_text(memos)}) {
        if (!utf8::is_valid(text)) broken("written text is not UTF-8");
        auto read = parse_memo_list(text);
        if (!read) broken("written text of stray bytes does not read");
        if (*read != MemoList{want, want}) broken("written text of stray bytes reads back as another list");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace norvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_writer(text);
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
    for (std::size_t i = 0; i < memos.size(); ++i) {
        Memo& memo = memos.edit(i);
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
