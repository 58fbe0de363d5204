#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"
#include "store/memo.h"

namespace norvane {

// The store file's text: two-space indented, "[]" when empty, no final line break.
std::string to_file_text(const MemoList& memos);

// The store file's text, and whether reading it gives `memos` back as they are
// (see reads_back_as_written).
struct FileText {
    std::string text;
    bool reads_back_as_written;
};
FileText write_file_text(const MemoList& memos);

// The store file's text as the pieces it is made of, in order: each memo's
// kept text and what stands between them. The pieces point into `memos`
// (and into constants), so they hold only while `memos` is neither changed
// nor gone.
struct FilePieces {
    std::vector<std::string_view> pieces;
    std::size_t size = 0;        // of the whole text
    std::size_t unreadable = 0;  // memos that do not read back as they are
    bool reads_back_as_written() const { return unreadable == 0; }
};
FilePieces file_text_pieces(const MemoList& memos);

// The store file's text of one memo list, kept whole with where each memo's
// text ends in it. Made the text of another list, it rewrites in place only
// the runs of memos that are not the very same shared memos at the same
// place, so that a command which changed one memo pays for that memo alone
// and the file goes out as one run of bytes.
class FileImage {
public:
    // Becomes the store file's text of `memos`.
    void update(const MemoList& memos);

    std::string_view text() const { return m_text; }
    // Whether reading the text gives the list back (see reads_back_as_written).
    bool reads_back_as_written() const { return m_unreadable == 0; }

private:
    void rebuild(const MemoList& memos);

    MemoList m_memos;                  // the list the text is of, holding its memos
    std::string m_text;
    std::vector<std::size_t> m_ends;   // where each memo's text ends
    std::size_t m_unreadable = 0;      // memos whose text does not read back as they are
};

// Whether `text` is, byte for byte, the store file's text of `memos`.
bool is_file_text_of(const MemoList& memos, std::string_view text);

// The reply text: the same members without any whitespace between tokens.
std::string to_reply_text(const MemoList& memos);
std::string to_reply_text(const Memo& memo);

// Appends `text` to `out` as a JSON string, quotation marks included, escaped
// as the texts of the file and the replies are.
void append_json_string(std::string& out, std::string_view text);

// Whether reading the file text of `memos` gives `memos` back, normalised and
// all: every text is valid UTF-8, no title is blank and every colour is one of
// the ten (the list is in canonical order whenever it is written).
bool reads_back_as_written(const MemoList& memos);

// Reads store-file text strictly; a UTF-8 byte-order mark at the very start is
// skipped, one anywhere else is a fault. Fails with the reader's description of
// the first fault followed by " at line L column C" (counted in the text after
// a leading mark); nothing of a faulty text is kept.
// Titles and colours come back as stored (no fallback, no normalisation).
Result<MemoList> parse_memo_list(std::string_view text);

}  // namespace norvane
