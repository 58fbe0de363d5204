#include "store/store_file.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

#include "platform/calendar.h"
#include "store/memo_error.h"
#include "store/memo_json.h"

namespace norvane {

namespace {

constexpr std::string_view k_store_folder = "Norvane";
constexpr std::string_view k_backup_folder = "backups";

std::string file_error(std::string detail, platform::FileFault fault = platform::FileFault::other)
{
    switch (fault) {
    case platform::FileFault::cloud_provider_unavailable:
        return memo_error_message(MemoError::Kind::CloudProviderUnavailable, std::move(detail));
    case platform::FileFault::protected_folder:
        return memo_error_message(MemoError::Kind::ProtectedFolder, std::move(detail));
    case platform::FileFault::other:
        break;
    }
    return memo_error_message(MemoError::Kind::FileOperation, std::move(detail));
}

// A file layer failure as the store's message, by what kind of refusal it was.
std::string file_error(platform::FileError error)
{
    const platform::FileFault fault = error.fault;
    return file_error(std::move(static_cast<std::string&>(error)), fault);
}

// The lock file sits beside the file's real bytes, so every path that leads
// to the same file (through links or not) meets the same lock.
std::filesystem::path lock_path_for(const std::filesystem::path& target)
{
    return target.parent_path() / ("." + target.filename().string() + ".lock");
}

// One line on standard error, written at once so that it is not interleaved
// with other output; the change it belongs to goes through all the same.
void report_backup_line(std::string_view what, std::string_view detail)
{
    std::string line = "norvane: " + std::string(what) + ": " + std::string(detail);
    for (char& c : line) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

bool is_backup_name(std::string_view name)
{
    constexpr std::string_view prefix = "memos-";
    constexpr std::string_view suffix = ".json";
    constexpr std::string_view date_form = "0000-00-00";
    if (name.size() != prefix.size() + date_form.size() + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    const std::string_view date = name.substr(prefix.size(), date_form.size());
    for (std::size_t i = 0; i < date.size(); ++i) {
        const bool digit = date[i] >= '0' && date[i] <= '9';
        if (date_form[i] == '-' ? date[i] != '-' : !digit) return false;
    }
    return true;
}

Result<std::filesystem::path> store_file_path(const StoreLocation& location)
{
    auto documents = location.folders.documents();
    if (!documents) return fail(memo_error_message(MemoError::Kind::DocumentsFolderNotFound));
    return *documents / k_store_folder / k_store_file_name;
}

Result<std::filesystem::path> legacy_store_file_path(const StoreLocation& location)
{
    auto roaming = location.folders.roaming_app_data();
    if (!roaming) return fail(memo_error_message(MemoError::Kind::DocumentsFolderNotFound));
    return *roaming / location.identifier / k_store_file_name;
}

Result<std::filesystem::path> backup_folder_path(const StoreLocation& location)
{
    auto path = store_file_path(location);
    if (!path) return fail(std::move(path.error()));
    return path->parent_path() / k_backup_folder;
}

Result<MemoList> parse_store_text(std::string_view text)
{
    auto memos = parse_memo_list(text);
    if (!memos) return fail(memo_error_message(MemoError::Kind::Serialization, std::move(memos.error())));
    for (std::size_t i = 0; i < memos->size(); ++i) {
        const Memo& read = (*memos)[i];
        const bool blank_title = trim_white_space(read.title).empty();
        if (!blank_title && normalize_color(read.color) == read.color) continue;  // left shared as read
        Memo& memo = memos->edit(i);
        if (blank_title) memo.title = fallback_title(memo.content);
        memo.color = normalize_color(memo.color);
    }
    order_memos(*memos);
    return memos;
}

Result<MemoList> read_store_file(const std::filesystem::path& path)
{
    auto content = platform::read_text_file(path);
    if (!content) return fail(file_error(std::move(content.error())));
    return parse_store_text(content->text);
}

Result<StoreFile> StoreFile::open(const StoreLocation& location)
{
    auto path = store_file_path(location);
    if (!path) return fail(std::move(path.error()));
    auto target = platform::follow_link(*path);
    if (!target) return fail(file_error(std::move(target.error())));
    return StoreFile(location, std::move(*path), std::move(*target));
}

Result<void> StoreFile::lock()
{
    if (m_lock) return {};
    if (auto made = platform::create_folders(m_target.parent_path()); !made) {
        return fail(file_error(std::move(made.error())));
    }
    auto lock = platform::lock_file(lock_path_for(m_target));
    if (!lock) return fail(file_error(std::move(lock.error())));
    m_lock.emplace(std::move(*lock));
    return {};
}

Result<std::optional<StoreFileVersion>> StoreFile::look() const
{
    // Only "no such file" means "no memos": anything else that keeps us from
    // looking must never pass for an empty board that the next save would write.
    auto identity = platform::file_identity(m_target);
    if (!identity) return fail(file_error(std::move(identity.error())));
    if (!*identity) return std::optional<StoreFileVersion>{};
    return std::optional<StoreFileVersion>{StoreFileVersion{**identity}};
}

Result<std::optional<platform::FileContent>> StoreFile::read_current() const
{
    auto now = look();
    if (!now) return fail(std::move(now.error()));
    if (!*now) return std::optional<platform::FileContent>{};
    auto content = platform::read_text_file(m_target);
    if (!content) return fail(file_error(std::move(content.error())));
    return std::optional<platform::FileContent>{std::move(*content)};
}

Result<MemoList> StoreFile::read_legacy() const
{
    auto legacy = legacy_store_file_path(m_location);
    if (!legacy) return fail(std::move(legacy.error()));
    auto exists = platform::file_exists(*legacy);
    if (!exists) return fail(file_error(std::move(exists.error())));
    if (!*exists) return MemoList{};
    return read_store_file(*legacy);
}

void StoreFile::back_up()
{
    const std::filesystem::path folder = m_path.parent_path() / k_backup_folder;
    const std::string today = m_location.today ? m_location.today() : platform::local_date_today();
    const std::string today_name = "memos-" + today + ".json";
    const std::filesystem::path backup = folder / today_name;
    auto not_made = [](std::string_view detail) {
        report_backup_line("the daily backup of the memos was not made", detail);
    };

    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(backup, error);
    if (status.type() == std::filesystem::file_type::regular) return;  // it holds the day's first version
    if (status.type() != std::filesystem::file_type::not_found) {
        if (error) return not_made(error.message());
        return not_made(today_name + " in the backup folder is not a file");
    }
    if (auto made = platform::create_folders(folder); !made) return not_made(made.error());
    platform::remove_leftover_temp_files(*m_lock, backup);
    // The store file is still the version last looked at: the writer lock is held.
    auto before = platform::read_text_file(m_target);
    if (!before) return not_made(before.error());
    if (auto copied = platform::replace_file_atomically(backup, before->text); !copied) {
        return not_made(copied.error().text);
    }

    // Keep the newest few up to today; the dated names sort by age. Names
    // dated later (a clock that once ran ahead, a folder from another
    // machine) are left alone and count for nothing, so today's copy, just
    // made, is always among those kept.
    std::vector<std::string> names;
    error.clear();
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (is_backup_name(name) && name <= today_name && it->is_regular_file(error)) names.push_back(std::move(name));
    }
    auto not_removed = [](std::string_view detail) {
        report_backup_line("an old backup of the memos was not removed", detail);
    };
    if (error) return not_removed(error.message());
    std::sort(names.begin(), names.end(), std::greater<>());
    for (std::size_t i = k_kept_backups; i < names.size(); ++i) {
        std::filesystem::remove(folder / names[i], error);
        if (error) return not_removed(error.message());
    }
}

tl::expected<StoreWritten, StoreWriteFailure> StoreFile::write(const MemoList& memos,
                                                              const std::optional<StoreFileVersion>& before,
                                                              FileImage* image)
{
    using Failure = tl::unexpected<StoreWriteFailure>;
    if (auto locked = lock(); !locked) return Failure(StoreWriteFailure{std::move(locked.error()), {}});
    if (before) back_up();
    // Producing the text cannot fail: every value has a JSON form. Without an
    // image it is written from each memo's kept text, never joined into one string.
    FilePieces text;
    bool reads_back_as_written = false;
    if (image != nullptr) {
        image->update(memos);
        text.pieces.push_back(image->text());
        reads_back_as_written = image->reads_back_as_written();
    } else {
        text = file_text_pieces(memos);
        reads_back_as_written = text.reads_back_as_written();
    }
    // Every writer makes its temporary files only while holding the lock, so
    // any found now belong to a writer that died before it could clean up.
    platform::remove_leftover_temp_files(*m_lock, m_target);
    auto replaced = platform::replace_file_atomically(m_target, text.pieces);
    if (!replaced) {
        StoreWriteFailure failure{file_error(std::move(replaced.error().text), replaced.error().fault), {}};
        if (replaced.error().replaced == platform::Replaced::yes) {
            // The file holds the new text; its identity is read back for the record.
            auto now = look();
            if (now && *now) failure.written = **now;
        }
        return Failure(std::move(failure));
    }
    return StoreWritten{StoreFileVersion{*replaced}, reads_back_as_written};
}

Result<void> write_store_file(const StoreLocation& location, const MemoList& memos)
{
    auto file = StoreFile::open(location);
    if (!file) return fail(std::move(file.error()));
    auto written = file->write(memos, std::nullopt);
    if (!written) return fail(std::move(written.error().message));
    return {};
}

Result<StoreContents> load_store_contents(const StoreLocation& location, const std::optional<StoreFileVersion>& known,
                                          const MemoList* known_memos)
{
    auto file = StoreFile::open(location);
    if (!file) return fail(std::move(file.error()));
    const bool have_known = known && known_memos != nullptr;
    auto now = file->look();
    if (!now) return fail(std::move(now.error()));
    if (have_known && *now && *known == **now) return StoreContents{*known_memos, *now};
    auto current = file->read_current();
    if (!current) return fail(std::move(current.error()));
    // Once the store file exists the older location is never consulted again,
    // even when the store file cannot be read: the user's newer data wins.
    if (*current) {
        const StoreFileVersion version{(*current)->identity};
        if (have_known && is_file_text_of(*known_memos, (*current)->text)) return StoreContents{*known_memos, version};
        auto memos = parse_store_text((*current)->text);
        if (!memos) return fail(std::move(memos.error()));
        return StoreContents{std::move(*memos), version};
    }

    auto legacy = legacy_store_file_path(location);
    if (!legacy) return fail(std::move(legacy.error()));
    auto legacy_exists = platform::file_exists(*legacy);
    if (!legacy_exists) return fail(file_error(std::move(legacy_exists.error())));
    if (!*legacy_exists) return StoreContents{};
    auto memos = read_store_file(*legacy);
    if (!memos) return fail(std::move(memos.error()));

    // Carry the list over, unless another writer made the store file meanwhile.
    if (auto locked = file->lock(); !locked) return fail(std::move(locked.error()));
    auto again = file->read_current();
    if (!again) return fail(std::move(again.error()));
    if (*again) {
        auto theirs = parse_store_text((*again)->text);
        if (!theirs) return fail(std::move(theirs.error()));
        return StoreContents{std::move(*theirs), StoreFileVersion{(*again)->identity}};
    }
    auto written = file->write(*memos, std::nullopt);
    if (!written) return fail(std::move(written.error().message));
    return StoreContents{std::move(*memos), written->version};
}

Result<MemoList> load_store(const StoreLocation& location)
{
    auto contents = load_store_contents(location);
    if (!contents) return fail(std::move(contents.error()));
    return std::move(contents->memos);
}

}  // namespace norvane
