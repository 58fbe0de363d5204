#include "store/store_file.h"

#include <mutex>
#include <utility>

#include "platform/files.h"
#include "store/memo_error.h"
#include "store/memo_json.h"

namespace norvane {

namespace {

constexpr std::string_view k_store_folder = "Norvane";
constexpr std::string_view k_store_file = "memos.json";

std::string file_error(std::string detail)
{
    return memo_error_message(MemoError::Kind::FileOperation, std::move(detail));
}

// The text the store last wrote or read, with the list it reads as, so that
// reading the same bytes again costs one comparison instead of a parse. The
// bytes alone decide the list, whichever file they come from.
class KnownText {
public:
    std::optional<MemoList> list_for(std::string_view text)
    {
        std::lock_guard lock(m_mutex);
        if (!m_known || text != m_text) return std::nullopt;
        return m_memos;
    }

    void remember(std::string text, const MemoList& memos)
    {
        std::lock_guard lock(m_mutex);
        m_text = std::move(text);
        m_memos = memos;
        m_known = true;
    }

    void forget()
    {
        std::lock_guard lock(m_mutex);
        m_known = false;
        m_text = std::string();
        m_memos = MemoList();
    }

private:
    std::mutex m_mutex;
    bool m_known = false;
    std::string m_text;
    MemoList m_memos;
};

KnownText& known_text()
{
    static KnownText known;
    return known;
}

}  // namespace

Result<std::filesystem::path> store_file_path(const StoreLocation& location)
{
    auto documents = location.folders.documents();
    if (!documents) return fail(memo_error_message(MemoError::Kind::DocumentsFolderNotFound));
    return *documents / k_store_folder / k_store_file;
}

Result<std::filesystem::path> legacy_store_file_path(const StoreLocation& location)
{
    auto roaming = location.folders.roaming_app_data();
    if (!roaming) return fail(memo_error_message(MemoError::Kind::DocumentsFolderNotFound));
    return *roaming / location.identifier / k_store_file;
}

Result<MemoList> read_store_file(const std::filesystem::path& path)
{
    auto text = platform::read_text_file(path);
    if (!text) return fail(file_error(std::move(text.error())));
    if (std::optional<MemoList> known = known_text().list_for(*text)) return std::move(*known);
    auto memos = parse_memo_list(*text);
    if (!memos) return fail(memo_error_message(MemoError::Kind::Serialization, std::move(memos.error())));
    for (std::size_t i = 0; i < memos->size(); ++i) {
        Memo& memo = memos->edit(i);
        if (trim_white_space(memo.title).empty()) memo.title = fallback_title(memo.content);
        memo.color = normalize_color(memo.color);
    }
    order_memos(*memos);
    known_text().remember(std::move(*text), *memos);
    return memos;
}

Result<void> write_store_file(const StoreLocation& location, const MemoList& memos)
{
    auto path = store_file_path(location);
    if (!path) return fail(std::move(path.error()));
    if (auto made = platform::create_folders(path->parent_path()); !made) {
        return fail(file_error(std::move(made.error())));
    }
    // Producing the text cannot fail: every value has a JSON form.
    FileText file = write_file_text(memos);
    if (auto written = platform::replace_file_atomically(*path, file.text); !written) {
        known_text().forget();
        return fail(file_error(std::move(written.error())));
    }
    if (file.reads_back_as_written) {
        known_text().remember(std::move(file.text), memos);
    } else {
        known_text().forget();
    }
    return {};
}

Result<MemoList> load_store(const StoreLocation& location)
{
    auto path = store_file_path(location);
    if (!path) return fail(std::move(path.error()));
    // Once the store file exists the older location is never consulted again,
    // even when the store file cannot be read: the user's newer data wins.
    if (platform::path_exists(*path)) return read_store_file(*path);

    auto legacy = legacy_store_file_path(location);
    if (!legacy) return fail(std::move(legacy.error()));
    if (!platform::path_exists(*legacy)) return MemoList {};
    auto memos = read_store_file(*legacy);
    if (!memos) return memos;
    if (auto written = write_store_file(location, *memos); !written) return fail(std::move(written.error()));
    return memos;
}

}  // namespace norvane
