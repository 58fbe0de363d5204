// Times the memo commands against a bare crash-safe write of the same store
// file bytes, for stores of 100, 1,000 and 10,000 memos, and prints a table of
// medians and ratios. Run it from an optimised build:
//   build-release/commands_bench [repetitions]
//
// Each command runs through the dispatcher, reply text included, on a state
// that already holds the list, as in the running program.

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_handle.h"
#include "commands/dispatcher.h"
#include "platform/folders.h"
#include "store/memo.h"
#include "store/memo_json.h"
#include "store/memo_state.h"
#include "store/store_file.h"

namespace {

using namespace norvane;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

class DiscardingClipboard final : public platform::Clipboard {
public:
    Result<void> write_text(std::string_view text) override
    {
        m_bytes += text.size();
        return {};
    }

private:
    std::size_t m_bytes = 0;
};

class BenchApp final : public AppHandle {
public:
    explicit BenchApp(const std::filesystem::path& root) : m_folders(root / "Documents", root / "roaming") {}
    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }
    void spawn(std::function<void()> task) override { task(); }
    Result<bool> show_dialog(const platform::DialogRequest&) override { return false; }
    Result<Updater*> updater() override { return fail("none"); }
    [[noreturn]] void restart() override { std::abort(); }

private:
    platform::FixedFolders m_folders;
    DiscardingClipboard m_clipboard;
};

class CountingResponder final : public Responder {
public:
    void resolve(std::string json_text) override { bytes = json_text.size(); }
    void reject(std::string json_text) override
    {
        std::fprintf(stderr, "command failed: %s\n", json_text.c_str());
        std::exit(1);
    }
    std::size_t bytes = 0;
};

// Memos of realistic texts, about 300 bytes each in the store file.
MemoList make_memos(std::size_t count)
{
    static const char* const k_titles[] = {"회의 메모", "Weekly report template", "배송지 주소", "Standup notes",
                                           "고객 응대 문구", "SQL: active users", "자주 쓰는 인사말", "Git commands"};
    static const char* const k_lines[] = {
        "안녕하세요, 문의 주셔서 감사합니다.", "Please find the attached file.", "서울시 강남구 테헤란로 123",
        "SELECT id FROM users WHERE active;", "내일 오전 10시까지 회신 부탁드립니다.", "git log --oneline -20"};
    std::mt19937 random(42);
    MemoList memos;
    memos.reserve(count);
    const std::int64_t base = 1'750'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        Memo memo;
        memo.id = "00000000-0000-4000-8000-" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i);
        memo.title = std::string{k_titles[random() % 8]} + " " + std::to_string(i);
        memo.content = std::string{k_lines[random() % 6]} + (i % 3 == 0 ? std::string{"\n"} + k_lines[random() % 6] : "");
        memo.color = std::string{k_color_ids[random() % k_color_ids.size()]};
        memo.use_count = random() % 50;
        memo.pinned = i % 25 == 0;
        memo.sort_order = static_cast<std::int64_t>(i);
        memo.created_at = Timestamp{base + static_cast<std::int64_t>(i), static_cast<std::uint32_t>(random() % 1'000'000'000)};
        memo.updated_at = Timestamp{base + 86'400 + static_cast<std::int64_t>(i), static_cast<std::uint32_t>(random() % 1'000'000'000)};
        memos.push_back(std::move(memo));
    }
    order_memos(memos);
    return memos;
}

// What every store write must do at least: temporary file, fsync, rename, fsync of the folder.
void bare_write(const std::filesystem::path& folder, const std::string& bytes)
{
    const std::filesystem::path temp = folder / "bare.json.tmp";
    const std::filesystem::path target = folder / "bare.json";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::size_t done = 0;
    while (fd >= 0 && done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("bare write");
        std::exit(1);
    }
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        std::perror("bare write folder");
        std::exit(1);
    }
    ::close(dir);
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

double thread_cpu_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time of one run; its CPU time on this thread goes to `cpu`.
double time_ms(const std::function<void()>& run, std::vector<double>& cpu)
{
    const double cpu_start = thread_cpu_ms();
    const auto start = Clock::now();
    run();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cpu.push_back(thread_cpu_ms() - cpu_start);
    return wall;
}

struct Row {
    std::size_t memos;
    std::size_t file_bytes;
    std::map<std::string, double> medians;
    std::map<std::string, double> cpu_medians;
};

const std::vector<std::string> k_columns = {"bare write", "copy_memo_to_clipboard", "save_memo (edit)",
                                            "reorder_memos", "load_memos"};

Row measure(std::size_t count, int repetitions)
{
    char pattern[] = "/tmp/norvane-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    const std::filesystem::path root = pattern;
    BenchApp app(root);
    MemoState state;
    const MemoList memos = make_memos(count);
    if (auto written = write_store_file(app.store_location(), memos); !written) {
        std::fprintf(stderr, "%s\n", written.error().c_str());
        std::exit(1);
    }
    const std::filesystem::path folder = root / "Documents" / "Norvane";
    const std::string file_bytes = to_file_text(memos);

    auto call = [&](std::string_view command, const json& args) {
        auto responder = std::make_shared<CountingResponder>();
        if (!dispatch(app, state, command, args, responder) || responder->bytes == 0) {
            std::fprintf(stderr, "%s gave no reply\n", std::string{command}.c_str());
            std::exit(1);
        }
    };
    call("load_memos", json::object());

    // A memo in the middle of the unpinned ones; two orders to alternate between.
    const Memo middle = memos[memos.size() / 2];
    json forward = json::array();
    for (const Memo& memo : memos) {
        if (!memo.pinned) forward.push_back(memo.id);
    }
    json backward = forward;
    std::swap(backward[0], backward[backward.size() - 1]);
    // Built here, so that copying ten thousand ids into an arguments object is
    // not counted as the command's time.
    const json forward_args = {{"orderIds", forward}};
    const json backward_args = {{"orderIds", backward}};

    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, std::vector<double>> cpu;
    for (int round = 0; round < repetitions; ++round) {
        // Interleaved, so drift in the disk's speed touches every column alike.
        samples["bare write"].push_back(time_ms([&] { bare_write(folder, file_bytes); }, cpu["bare write"]));
        samples["copy_memo_to_clipboard"].push_back(
            time_ms([&] { call("copy_memo_to_clipboard", {{"id", middle.id}}); }, cpu["copy_memo_to_clipboard"]));
        const json payload = {{"id", middle.id},
                              {"title", middle.title + (round % 2 == 0 ? " (수정)" : "")},
                              {"content", middle.content},
                              {"color", middle.color}};
        samples["save_memo (edit)"].push_back(
            time_ms([&] { call("save_memo", {{"payload", payload}}); }, cpu["save_memo (edit)"]));
        samples["reorder_memos"].push_back(
            time_ms([&] { call("reorder_memos", round % 2 == 0 ? backward_args : forward_args); },
                    cpu["reorder_memos"]));
        samples["load_memos"].push_back(time_ms([&] { call("load_memos", json::object()); }, cpu["load_memos"]));
    }
    std::filesystem::remove_all(root);

    Row row{count, file_bytes.size(), {}, {}};
    for (const auto& [name, values] : samples) row.medians[name] = median(values);
    for (const auto& [name, values] : cpu) row.cpu_medians[name] = median(values);
    return row;
}

}  // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<Row> rows;
    for (std::size_t count : {std::size_t{100}, std::size_t{1000}, std::size_t{10000}}) {
        rows.push_back(measure(count, repetitions));
    }

    std::printf("Median of %d runs, milliseconds (ratio to the bare crash-safe write of the same bytes)\n\n",
                repetitions);
    std::printf("| %-24s |", "");
    for (const Row& row : rows) std::printf(" %6zu memos (%7zu B) |", row.memos, row.file_bytes);
    std::printf("\n|%s|", std::string(26, '-').c_str());
    for (std::size_t i = 0; i < rows.size(); ++i) std::printf("%s|", std::string(27, '-').c_str());
    std::printf("\n");
    for (const std::string& column : k_columns) {
        std::printf("| %-24s |", column.c_str());
        for (const Row& row : rows) {
            const double value = row.medians.at(column);
            const double ratio = value / row.medians.at("bare write");
            std::printf(" %10.2f ms (%5.2fx)    |", value, ratio);
        }
        std::printf("\n");
    }
    std::printf("\nCPU time of the calling thread, median ms (the rest of the wall time is waiting for the disk,\n"
                "or for a processor on a busy machine)\n\n");
    for (const std::string& column : k_columns) {
        std::printf("| %-24s |", column.c_str());
        for (const Row& row : rows) std::printf(" %10.2f ms              |", row.cpu_medians.at(column));
        std::printf("\n");
    }
    const Row& largest = rows.back();
    bool within = true;
    for (const std::string& column : k_columns) {
        within = within && largest.medians.at(column) <= 1.5 * largest.medians.at("bare write");
    }
    std::printf("\nAt %zu memos every command is %s 1.5 times the bare write.\n", largest.memos,
                within ? "within" : "NOT within");
    return 0;
}
