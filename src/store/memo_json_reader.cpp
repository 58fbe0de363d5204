/*
 * Turns the JSON text of a memo list into a `MemoList`, or into one failure message that ends with
 * the place of the fault. `parse_memo_list` makes a `MemoReader` for the text, whose `read` walks
 * the array and calls `read_memo` for each element. That in turn looks up each key and passes the
 * value to `read_field`. These methods share one forward-moving position in `m_in`, so each must
 * leave it just past what it consumed. The first fault is handed up unchanged and ends the
 * reading.
 */
#include "store/memo_json.h"

#include <array>
#include <optional>

#include "store/json_reader.h"

// The memo fields of the store file's text, read on top of the general JSON
// reading. The reader goes straight into `Memo`, so a repeated key is seen
// while reading instead of being lost in a map.

namespace norvane {

namespace {

using json::Fault;
using json::Unexpected;

// The values serve as indexes into `k_field_names` and into the `seen` flags of `read_memo`, so
// the order here must match the order of the names. `Count` must stay last, since it gives both
// arrays their size.
enum class Field : std::size_t {
    Id, Title, Content, Color, Completed, UseCount, Pinned, SortOrder, CreatedAt, UpdatedAt, Count
};

// A name too many fails to compile, but one too few leaves an empty name at the end, which an
// empty key would then match.
constexpr std::array<std::string_view, static_cast<std::size_t>(Field::Count)> k_field_names = {
    "id", "title", "content", "color", "completed", "use_count", "pinned", "sort_order", "created_at",
    "updated_at"};

// A memo without title, color, pinned or sort_order is accepted and keeps what a new `Memo` holds
// there.
constexpr std::array<Field, 6> k_required_fields = {Field::Id,       Field::Content,   Field::Completed,
                                                    Field::UseCount, Field::CreatedAt, Field::UpdatedAt};

std::optional<Field> field_of(std::string_view key)
{
    for (std::size_t i = 0; i < k_field_names.size(); ++i) {
        if (k_field_names[i] == key) return static_cast<Field>(i);
    }
    return std::nullopt;
}

class MemoReader {
public:
    explicit MemoReader(std::string_view text) : m_in(text) {}

    // Memos are appended as they are read, so after a fault `memos` may hold those before it; the
    // caller must drop them.
    std::optional<Fault> read(MemoList& memos)
    {
        m_in.skip_white_space();
        if (m_in.at_end()) return m_in.fault_here("EOF while parsing a value");
        if (m_in.peek() != '[') {
            Unexpected what;
            // The wrong value is read to its end first, so a fault inside it is reported in place
            // of the type mismatch. The number matches the arrays and objects already open around
            // the value: 0 here, 1 for a list element, 2 for a member's value.
            if (auto f = m_in.skip_value(what, 0)) return f;
            return m_in.fault_here("invalid type: " + what.text + ", expected a sequence");
        }
        m_in.advance();
        m_in.skip_white_space();
        if (m_in.at_end()) return m_in.fault_here("EOF while parsing a list");
        // The empty list is settled before the loop, so inside it a `]` right after a comma can
        // only be a trailing comma.
        if (m_in.peek() == ']') {
            m_in.advance();
        } else {
            for (;;) {
                Memo memo;
                if (auto f = read_memo(memo)) return f;
                memos.push_back(std::move(memo));
                m_in.skip_white_space();
                if (m_in.at_end()) return m_in.fault_here("EOF while parsing a list");
                if (m_in.peek() == ']') {
                    m_in.advance();
                    break;
                }
                if (m_in.peek() != ',') return m_in.fault_at_next("expected `,` or `]`");
                m_in.advance();
                m_in.skip_white_space();
                if (m_in.at_end()) return m_in.fault_here("EOF while parsing a value");
                if (m_in.peek() == ']') return m_in.fault_at_next("trailing comma");
            }
        }
        m_in.skip_white_space();
        if (!m_in.at_end()) return m_in.fault_at_next("trailing characters");
        return std::nullopt;
    }

private:
    std::optional<Fault> read_memo(Memo& memo)
    {
        m_in.skip_white_space();
        if (m_in.at_end()) return m_in.fault_here("EOF while parsing a value");
        if (m_in.peek() != '{') {
            Unexpected what;
            if (auto f = m_in.skip_value(what, 1)) return f;
            return m_in.fault_here("invalid type: " + what.text + ", expected struct Memo");
        }
        m_in.advance();
        // Fresh for each memo; it serves both the duplicate check and the check for missing
        // fields.
        std::array<bool, static_cast<std::size_t>(Field::Count)> seen {};
        m_in.skip_white_space();
        if (m_in.at_end()) return m_in.fault_here("EOF while parsing an object");
        if (m_in.peek() == '}') {
            m_in.advance();
        } else {
            for (;;) {
                m_in.skip_white_space();
                if (m_in.at_end()) return m_in.fault_here("EOF while parsing an object");
                if (m_in.peek() != '"') return m_in.fault_at_next("key must be a string");
                m_in.advance();
                std::string_view key;
                // `key` may point into `m_key_text`, which the next key reuses, so past this step
                // only `field` is carried on.
                if (auto f = m_in.read_string_in_place(key, m_key_text)) return f;
                const std::optional<Field> field = field_of(key);
                if (field) {
                    const auto i = static_cast<std::size_t>(*field);
                    // A second `id` fails before its value is read. Unknown keys are not tracked
                    // and may repeat.
                    if (seen[i]) return m_in.fault_here("duplicate field `" + std::string(key) + "`");
                    seen[i] = true;
                }
                m_in.skip_white_space();
                if (m_in.at_end()) return m_in.fault_here("EOF while parsing an object");
                if (m_in.peek() != ':') return m_in.fault_at_next("expected `:`");
                m_in.advance();
                if (field) {
                    if (auto f = read_field(memo, *field)) return f;
                } else {
                    Unexpected ignored;
                    // Unknown members are dropped, yet a fault found while skipping one still
                    // fails the whole list.
                    if (auto f = m_in.skip_value(ignored, 2)) return f;
                }
                m_in.skip_white_space();
                if (m_in.at_end()) return m_in.fault_here("EOF while parsing an object");
                if (m_in.peek() == '}') {
                    m_in.advance();
                    break;
                }
                if (m_in.peek() != ',') return m_in.fault_at_next("expected `,` or `}`");
                m_in.advance();
                m_in.skip_white_space();
                // Text that ends after the comma is left to the check at the top of the loop.
                if (!m_in.at_end() && m_in.peek() == '}') return m_in.fault_at_next("trailing comma");
            }
        }
        // The first gap in the order of `k_required_fields` is reported: `{}` names `id`, and an
        // object with only `id` names `content`.
        for (Field required : k_required_fields) {
            const auto i = static_cast<std::size_t>(required);
            if (!seen[i]) return m_in.fault_here("missing field `" + std::string(k_field_names[i]) + "`");
        }
        return std::nullopt;
    }

    std::optional<Fault> read_field(Memo& memo, Field field)
    {
        switch (field) {
        case Field::Id: return read_text(memo.id);
        case Field::Title: return read_text(memo.title);
        case Field::Content: return read_text(memo.content);
        case Field::Color: return read_text(memo.color);
        case Field::Completed: return m_in.read_bool(memo.completed);
        case Field::Pinned: return m_in.read_bool(memo.pinned);
        case Field::UseCount: return m_in.read_unsigned(memo.use_count);
        case Field::SortOrder: return m_in.read_signed(memo.sort_order);
        case Field::CreatedAt: return read_timestamp(memo.created_at);
        case Field::UpdatedAt: return read_timestamp(memo.updated_at);
        // `field_of` cannot return `Count`, as its index stays below the number of names.
        case Field::Count: break;
        }
        return std::nullopt;
    }

    std::optional<Fault> read_text(std::string& out)
    {
        out.clear();
        return m_in.expect_string(out, "a string");
    }

    std::optional<Fault> read_timestamp(Timestamp& out)
    {
        // A date-time without escapes is read in place; one buffer serves every
        // other timestamp of the list, so none costs an allocation of its own.
        std::string_view text;
        if (auto f = m_in.expect_string_in_place(text, m_timestamp_text, "an RFC 3339 date-time string")) return f;
        // `text` may point into `m_timestamp_text`, so it is parsed before another timestamp is
        // read. `out` changes only when parsing succeeds.
        auto parsed = Timestamp::parse_rfc3339(text);
        if (!parsed) return m_in.fault_here("invalid date-time: " + parsed.error());
        out = *parsed;
        return std::nullopt;
    }

    json::Reader m_in;
    std::string m_timestamp_text;
    std::string m_key_text;
};

}  // namespace

Result<MemoList> parse_memo_list(std::string_view text)
{
    // Editors on Windows (Notepad among them) put a UTF-8 byte-order mark in
    // front of the text. Only there is it taken for what it is; faults are
    // then placed as in the text after it, which is what such an editor shows.
    constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
    if (text.starts_with(byte_order_mark)) text.remove_prefix(byte_order_mark.size());
    MemoList memos;
    MemoReader reader(text);
    // The fault's index counts from the shortened `text`, so the same view must be used to work
    // out the position: after a removed mark, index 0 is the fourth byte of the input.
    if (auto fault = reader.read(memos)) return fail(fault->description + json::position_text(text, fault->index));
    return memos;
}

}  // namespace norvane
