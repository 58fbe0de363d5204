// Times the memo commands against a bare crash-safe write of the same store
// file bytes, for stores of 1,000, 10,000 and 100,000 memos, and prints tables
// of medians and ratios. Run it from an optimised build:
//   build/release/commands_bench [repetitions] [path of norvane-bridge] [one store size]
//
// Each command is timed twice: in this process through the dispatcher, reply
// text included, on a state that already holds the list, as the window calls
// it (its page takes the change since the list it holds); and as the round
// trip through a norvane-bridge process (the request line written, the whole
// list's reply line read back). The bridge defaults to the one beside this
// program.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_handle.h"
#include "commands/dispatcher.h"
#include "commands/page_list.h"
#include "platform/folders.h"
#include "store/memo.h"
#include "store/memo_json.h"
#include "store/memo_state.h"
#include "store/store_file.h"

namespace {

using namespace norvane;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Stands in for the desktop clipboard: it adds up the bytes and drops the text, so a timed copy
// command pays nothing for a real clipboard.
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

// The app the dispatcher sees in this process. Its folders lie under the given root, so two
// instances with different roots keep separate stores.
class BenchApp final : public AppHandle {
public:
    explicit BenchApp(const std::filesystem::path& root) : m_folders(root / "Documents", root / "roaming") {}
    const platform::Folders& folders() const override { return m_folders; }
    platform::Clipboard& clipboard() override { return m_clipboard; }
    // Runs the task at once on the calling thread, so work a command hands over falls inside the
    // timed call and inside that thread's CPU time.
    void spawn(std::function<void()> task) override { task(); }
    Result<bool> show_dialog(const platform::DialogRequest&) override { return false; }
    Result<Updater*> updater() override { return fail("none"); }
    [[noreturn]] void restart() override { std::abort(); }

private:
    platform::FixedFolders m_folders;
    DiscardingClipboard m_clipboard;
};

// Keeps the reply text for the caller to inspect. A rejected command ends the program, so a
// failure is never timed as a sample.
class CountingResponder final : public Responder {
public:
    void resolve(std::string json_text) override { text = std::move(json_text); }
    void reject(std::string json_text) override
    {
        std::fprintf(stderr, "command failed: %s\n", json_text.c_str());
        std::exit(1);
    }
    std::string text;
};

// Memos of realistic texts, about 300 bytes each in the store file.
MemoList make_memos(std::size_t count)
{
    static const char* const k_titles[] = {"회의 메모", "Weekly report template", "배송지 주소", "Standup notes",
                                           "고객 응대 문구", "SQL: active users", "자주 쓰는 인사말", "Git commands"};
    static const char* const k_lines[] = {
        "안녕하세요, 문의 주셔서 감사합니다.", "Please find the attached file.", "서울시 강남구 테헤란로 123",
        "SELECT id FROM users WHERE active;", "내일 오전 10시까지 회신 부탁드립니다.", "git log --oneline -20"};
    // A fixed seed, so the same count gives the same random choices on each run and results can be
    // compared between runs.
    std::mt19937 random(42);
    MemoList memos;
    memos.reserve(count);
    const std::int64_t base = 1'750'000'000;
    for (std::size_t i = 0; i < count; ++i) {
        Memo memo;
        // Pads the index to the 12 digits of the id's last group: 42 becomes 10 zeros and "42".
        // The index itself must therefore have at most 12 digits.
        memo.id = "00000000-0000-4000-8000-" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i);
        memo.title = std::string{k_titles[random() % 8]} + " " + std::to_string(i);
        // Memos 0, 3, 6 and so on get a second line, so the contents differ in length and some
        // hold a newline to escape.
        memo.content = std::string{k_lines[random() % 6]} + (i % 3 == 0 ? std::string{"\n"} + k_lines[random() % 6] : "");
        memo.color = std::string{k_color_ids[random() % k_color_ids.size()]};
        memo.use_count = random() % 50;
        // One memo in 25 is pinned: of 1,000 memos 40 are pinned and 960 are not.
        memo.pinned = i % 25 == 0;
        memo.sort_order = static_cast<std::int64_t>(i);
        memo.created_at = Timestamp{base + static_cast<std::int64_t>(i), static_cast<std::uint32_t>(random() % 1'000'000'000)};
        // One day (86,400 s) after the creation time in whole seconds, so an update never comes
        // before its creation.
        memo.updated_at = Timestamp{base + 86'400 + static_cast<std::int64_t>(i), static_cast<std::uint32_t>(random() % 1'000'000'000)};
        memos.push_back(std::move(memo));
    }
    order_memos(memos);
    return memos;
}

// What every store write must do at least: temporary file, fsync, rename, fsync of the folder.
void bare_write(const std::filesystem::path& folder, const std::string& bytes)
{
    // The temporary file sits in the target's own folder, because rename replaces a file in one
    // step only within one file system.
    const std::filesystem::path temp = folder / "bare.json.tmp";
    const std::filesystem::path target = folder / "bare.json";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. A failed
    // open or write leaves `done` short or `fd` negative, which the check below catches.
    while (fd >= 0 && done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote <= 0) break;
        done += static_cast<std::size_t>(wrote);
    }
    // The order matters: the bytes reach the disk before the rename gives them the final name, so
    // a crash cannot leave that name on a half-written file. The conditions stop at the first
    // failure, so a failed fsync is never followed by the rename.
    if (fd < 0 || done != bytes.size() || ::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(temp.c_str(), target.c_str()) != 0) {
        std::perror("bare write");
        std::exit(1);
    }
    // The rename changes the folder, not the file, so the folder needs its own fsync before the
    // new name is sure to survive a crash.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        std::perror("bare write folder");
        std::exit(1);
    }
    ::close(dir);
}

// Takes the samples by value because it sorts them; the caller's order stays as it was. An even
// count gives the mean of the two middle values: 1, 2, 3, 10 gives 2.5. There must be at least one
// sample, which main ensures by running one repetition or more.
double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const std::size_t n = samples.size();
    return n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Counts only time this thread spends on a processor; waiting for the disk and work on other
// threads are left out.
double thread_cpu_ms()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Wall time of one run; its CPU time on this thread goes to `cpu`.
double time_ms(const std::function<void()>& run, std::vector<double>& cpu)
{
    // The CPU clock is read outside the two wall clock readings, so reading it does not add to the
    // wall time.
    const double cpu_start = thread_cpu_ms();
    const auto start = Clock::now();
    run();
    const double wall = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    cpu.push_back(thread_cpu_ms() - cpu_start);
    return wall;
}

// A norvane-bridge process under a HOME of its own, spoken to through pipes.
class BridgeProcess {
public:
    // Forks and starts `program` with its standard input and output on two pipes. The parent
    // returns without waiting for it to be ready; the first call() waits for its reply.
    BridgeProcess(const std::string& program, const std::filesystem::path& home)
    {
        int to_child[2];
        int from_child[2];
        // Close-on-exec keeps the original pipe ends out of the started program, while the copies
        // dup2 makes on 0 and 1 stay open there. Otherwise the child would hold a writing end of
        // its own input and never see it end.
        if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        m_pid = ::fork();
        if (m_pid < 0) {
            std::perror("fork");
            std::exit(1);
        }
        // Only the child runs this block. The two HOME settings send the bridge to the folder
        // prepared for it, not to the user's own.
        if (m_pid == 0) {
            ::dup2(to_child[0], STDIN_FILENO);
            ::dup2(from_child[1], STDOUT_FILENO);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
            ::unsetenv("XDG_DOCUMENTS_DIR");
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            std::perror(program.c_str());
            // Reached only when execl failed. _Exit leaves without running the parent's exit
            // handlers or flushing output buffers copied by the fork.
            std::_Exit(127);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        m_in = to_child[1];
        m_out = from_child[0];
        // Starts at 1 MiB; next_line() enlarges it as replies need.
        m_buffer.resize(1 << 20);
    }

    // A copy would close the same descriptors and wait for the same process a second time.
    BridgeProcess(const BridgeProcess&) = delete;
    BridgeProcess& operator=(const BridgeProcess&) = delete;

    // The pipes are closed before the wait: a bridge still reading its input then meets the end of
    // it, while waiting first could block both sides for good.
    ~BridgeProcess()
    {
        ::close(m_in);
        ::close(m_out);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
    }

    // The request line for `command` with `args_json`, numbered for the next call.
    std::string request(std::string_view command, const std::string& args_json)
    {
        // The first request gets id 1. call() expects the reply to the latest id, so a request
        // must be sent before the next one is made. `args_json` goes in as it stands and must hold
        // no line break, because the newline ends the request; dump() without an indent gives such
        // text.
        std::string line = "{\"id\":" + std::to_string(++m_last_id) + ",\"command\":\"";
        line += command;
        line += "\",\"args\":";
        line += args_json;
        line += "}\n";
        return line;
    }

    // Writes `line` (made by request()) and reads up to its reply line; event
    // lines before it are passed over. Exits on an error reply.
    void call(const std::string& line)
    {
        // Sends the whole line, however many writes it takes. main ignores SIGPIPE, so a bridge
        // that has gone shows up here as a failed write with a message instead of killing the
        // program silently.
        for (std::size_t done = 0; done < line.size();) {
            const ssize_t n = ::write(m_in, line.data() + done, line.size() - done);
            if (n <= 0) {
                std::perror("write to norvane-bridge");
                std::exit(1);
            }
            done += static_cast<std::size_t>(n);
        }
        // For id 7 the reply has to begin with {"id":7,"ok": and anything else, such as a reply to
        // another id, ends the run.
        const std::string reply_start = "{\"id\":" + std::to_string(m_last_id) + ",\"ok\":";
        for (;;) {
            const std::string_view reply = next_line();
            if (reply.starts_with("{\"event\"")) continue;
            if (!reply.starts_with(reply_start)) {
                std::fprintf(stderr, "norvane-bridge answered: %.300s\n", std::string(reply).c_str());
                std::exit(1);
            }
            return;
        }
    }

private:
    // Returns the next line without its newline, reading more as needed. The view points into
    // m_buffer and holds only until the next call, which may move or reallocate the bytes.
    std::string_view next_line()
    {
        // Drop the line handed out last time.
        if (m_line_end > 0) {
            // Bytes read past the line belong to the next one and move to the front: with 150
            // bytes used and a line of 100, 50 remain. The erase shortens the buffer as well as
            // the used part.
            m_buffer.erase(0, m_line_end);
            m_used -= m_line_end;
            m_line_end = 0;
        }
        // Bytes already looked through are not searched again, which matters for a reply of many
        // megabytes that arrives in small pieces.
        std::size_t searched = 0;
        for (;;) {
            const void* newline = std::memchr(m_buffer.data() + searched, '\n', m_used - searched);
            if (newline != nullptr) {
                // One past the newline, so that the next call drops the newline too, while the
                // returned view leaves it out.
                m_line_end = static_cast<std::size_t>(static_cast<const char*>(newline) - m_buffer.data()) + 1;
                return std::string_view(m_buffer.data(), m_line_end - 1);
            }
            searched = m_used;
            // Doubles the buffer when less than 512 KiB is free. Doubling keeps the number of
            // reallocations small while a long reply grows.
            if (m_buffer.size() - m_used < (1 << 19)) m_buffer.resize(m_buffer.size() * 2);
            const ssize_t n = ::read(m_out, m_buffer.data() + m_used, m_buffer.size() - m_used);
            // Zero means the bridge closed its output and a negative value means a failed read;
            // neither can complete the line.
            if (n <= 0) {
                std::fprintf(stderr, "norvane-bridge closed its output\n");
                std::exit(1);
            }
            m_used += static_cast<std::size_t>(n);
        }
    }

    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    std::size_t m_last_id = 0;
    std::string m_buffer;
    // How many bytes at the front of m_buffer came from the bridge; the rest of its size is room
    // for the next read.
    std::size_t m_used = 0;
    // Length of the line last handed out, newline included; 0 when there is nothing to drop.
    std::size_t m_line_end = 0;
};

// The results for one store size, in milliseconds by column name. `medians` and `cpu_medians` also
// hold "bare write"; `bridge_medians` has the commands only.
struct Row {
    std::size_t memos;
    std::size_t file_bytes;
    std::map<std::string, double> medians;
    std::map<std::string, double> cpu_medians;
    std::map<std::string, double> bridge_medians;
};

// These names are both the table labels and the keys under which measure() files its samples. They
// must match exactly, because the tables read them with at(), which throws on a missing key.
const std::vector<std::string> k_commands = {"copy_memo_to_clipboard", "save_memo (edit)", "reorder_memos",
                                             "load_memos"};

std::filesystem::path make_temp_root()
{
    // A writable array, since mkdtemp puts the chosen letters in place of the X's.
    char pattern[] = "/tmp/norvane-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

std::vector<std::string> columns_with_bare_write()
{
    std::vector<std::string> columns = {"bare write"};
    columns.insert(columns.end(), k_commands.begin(), k_commands.end());
    return columns;
}

// Times one store size from start to end: two equal stores are written, one for this process and
// one for the bridge, both sides load their list untimed, and then the rounds run. Both stores are
// deleted before the medians are taken.
Row measure(std::size_t count, int repetitions, const std::string& bridge_program)
{
    const std::filesystem::path root = make_temp_root();
    const std::filesystem::path bridge_home = make_temp_root();
    BenchApp app(root);
    BenchApp bridge_app(bridge_home);
    MemoState state;
    const MemoList memos = make_memos(count);
    // Both stores get the same memos before either side loads, so the two sets of times are for
    // equal lists.
    for (const BenchApp* where : {&app, &bridge_app}) {
        if (auto written = write_store_file(where->store_location(), memos); !written) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            std::exit(1);
        }
    }
    const std::filesystem::path folder = root / "Documents" / "Norvane";
    const std::string file_bytes = to_file_text(memos);

    PageList page_list;
    // The version of the list the page holds; empty until the first reply, so the first load names
    // none.
    std::optional<std::uint64_t> held;
    auto call = [&](std::string_view command, const json& args) {
        // Called as the window calls: the page says which version of the
        // list it holds and takes the change since then.
        auto responder = std::make_shared<CountingResponder>();
        // dispatch must both accept the command and have the reply text ready when it returns,
        // because the text is read right after and the sample ends here.
        if (!dispatch(app, state, command, args, page_list_reply(page_list, PageHeld{true, held}, responder)) ||
            responder->text.empty()) {
            std::fprintf(stderr, "%s gave no reply\n", std::string{command}.c_str());
            std::exit(1);
        }
        // The version is near the front of either form of reply.
        constexpr std::string_view key = "\"version\":";
        const std::string_view text = responder->text;
        const std::size_t at = text.find(key);
        std::uint64_t version = 0;
        // from_chars stops at the first character that is not a digit, so the text after the
        // number does no harm.
        if (at == std::string_view::npos ||
            std::from_chars(text.data() + at + key.size(), text.data() + text.size(), version).ec != std::errc{}) {
            std::fprintf(stderr, "%s gave a reply without a version\n", std::string{command}.c_str());
            std::exit(1);
        }
        // The next call then asks for the change since this reply, not since the first load.
        held = version;
    };
    // Not timed: it brings the list into `state` and sets `held`, so the timed calls start from a
    // loaded list.
    call("load_memos", json::object());
    BridgeProcess bridge(bridge_program, bridge_home);
    // Not timed either; it takes in the bridge's start and its first load.
    bridge.call(bridge.request("load_memos", "{}"));

    // A memo in the middle of the unpinned ones; two orders to alternate between.
    const Memo middle = memos[memos.size() / 2];
    json forward = json::array();
    for (const Memo& memo : memos) {
        if (!memo.pinned) forward.push_back(memo.id);
    }
    json backward = forward;
    // Swaps the first and last unpinned ids, so the two orders differ in two places only: with
    // 1,000 memos, positions 0 and 959. It needs at least one unpinned memo, which two memos or
    // more give, as memo 1 is not pinned.
    std::swap(backward[0], backward[backward.size() - 1]);
    // Built here, so that copying the ids into an arguments object or a
    // request line is not counted as the command's time.
    const json forward_args = {{"orderIds", forward}};
    const json backward_args = {{"orderIds", backward}};
    const std::string forward_text = forward_args.dump();
    const std::string backward_text = backward_args.dump();
    const json copy_args = {{"id", middle.id}};
    const std::string copy_text = copy_args.dump();

    std::map<std::string, std::vector<double>> samples;
    std::map<std::string, std::vector<double>> cpu;
    std::map<std::string, std::vector<double>> bridge_samples;
    // The request line is already built when the clock starts, so only writing it and reading the
    // reply are timed.
    auto time_bridge = [&](const std::string& column, const std::string& line) {
        const auto start = Clock::now();
        bridge.call(line);
        bridge_samples[column].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    };
    for (int round = 0; round < repetitions; ++round) {
        // Interleaved, so drift in the disk's speed touches every column alike.
        samples["bare write"].push_back(time_ms([&] { bare_write(folder, file_bytes); }, cpu["bare write"]));
        samples["copy_memo_to_clipboard"].push_back(
            time_ms([&] { call("copy_memo_to_clipboard", copy_args); }, cpu["copy_memo_to_clipboard"]));
        // Even rounds add the suffix and odd rounds take it off, so each save changes the title
        // and the store does not grow from round to round.
        const json payload = {{"id", middle.id},
                              {"title", middle.title + (round % 2 == 0 ? " (수정)" : "")},
                              {"content", middle.content},
                              {"color", middle.color}};
        const json save_args = {{"payload", payload}};
        samples["save_memo (edit)"].push_back(
            time_ms([&] { call("save_memo", save_args); }, cpu["save_memo (edit)"]));
        // Round 0 sends the swapped order, as the store starts in the other one; from then on each
        // round reverses the last, so the order really changes each time.
        samples["reorder_memos"].push_back(
            time_ms([&] { call("reorder_memos", round % 2 == 0 ? backward_args : forward_args); },
                    cpu["reorder_memos"]));
        samples["load_memos"].push_back(time_ms([&] { call("load_memos", json::object()); }, cpu["load_memos"]));

        // The second bare write of the round, placed between the in-process and the bridge calls:
        // 15 repetitions give 30 samples.
        samples["bare write"].push_back(time_ms([&] { bare_write(folder, file_bytes); }, cpu["bare write"]));
        time_bridge("copy_memo_to_clipboard", bridge.request("copy_memo_to_clipboard", copy_text));
        // The arguments are turned into text here, before time_bridge starts its clock.
        time_bridge("save_memo (edit)", bridge.request("save_memo", save_args.dump()));
        time_bridge("reorder_memos", bridge.request("reorder_memos", round % 2 == 0 ? backward_text : forward_text));
        time_bridge("load_memos", bridge.request("load_memos", "{}"));
    }
    std::filesystem::remove_all(root);
    std::filesystem::remove_all(bridge_home);

    Row row{count, file_bytes.size(), {}, {}, {}};
    for (const auto& [name, values] : samples) row.medians[name] = median(values);
    for (const auto& [name, values] : cpu) row.cpu_medians[name] = median(values);
    for (const auto& [name, values] : bridge_samples) row.bridge_medians[name] = median(values);
    return row;
}

// `medians` picks which of a row's maps fills the table. The bare write comes from Row::medians in
// either case, since the bridge map has none, so both tables share one base.
void print_table(const std::vector<Row>& rows, const std::map<std::string, double> Row::*medians)
{
    std::printf("| %-24s |", "");
    for (const Row& row : rows) std::printf(" %7zu memos (%8zu B) |", row.memos, row.file_bytes);
    std::printf("\n|%s|", std::string(26, '-').c_str());
    for (std::size_t i = 0; i < rows.size(); ++i) std::printf("%s|", std::string(29, '-').c_str());
    std::printf("\n");
    std::printf("| %-24s |", "bare write");
    for (const Row& row : rows) std::printf(" %10.2f ms ( 1.00x)      |", row.medians.at("bare write"));
    std::printf("\n");
    for (const std::string& column : k_commands) {
        std::printf("| %-24s |", column.c_str());
        for (const Row& row : rows) {
            const double value = (row.*medians).at(column);
            // The ratio is the command's median over the bare write's: 3.00 ms against 2.00 ms
            // prints 1.50x.
            std::printf(" %10.2f ms (%5.2fx)      |", value, value / row.medians.at("bare write"));
        }
        std::printf("\n");
    }
}

// Whether every command of `row` is within `limit` times the bare write.
bool within(const Row& row, const std::map<std::string, double> Row::*medians, double limit)
{
    bool all = true;
    for (const std::string& column : k_commands) {
        // The limit itself still passes: with a bare write of 2.0 ms and a limit of 1.5, 3.0 ms is
        // within and 3.1 ms is not.
        all = all && (row.*medians).at(column) <= limit * row.medians.at("bare write");
    }
    return all;
}

}  // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for text that is not a number, and the lower bound turns that into one round,
    // so the medians have samples.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const std::string bridge_program =
        argc > 2 ? argv[2] : (std::filesystem::path(argv[0]).parent_path() / "norvane-bridge").string();
    // Checked before any store is built; otherwise a wrong path would show only after the first
    // one was written and loaded.
    if (::access(bridge_program.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "no norvane-bridge at %s (build the target, or name it after the repetitions)\n",
                     bridge_program.c_str());
        return 1;
    }
    ::signal(SIGPIPE, SIG_IGN);
    std::vector<std::size_t> counts = {1000, 10000, 100000};
    // A third argument replaces the three sizes with one.
    if (argc > 3) counts = {static_cast<std::size_t>(std::atoll(argv[3]))};
    std::vector<Row> rows;
    for (std::size_t count : counts) rows.push_back(measure(count, repetitions, bridge_program));

    std::printf("Median of %d runs, milliseconds (ratio to the bare crash-safe write of the same bytes:\n"
                "temporary file, fsync, rename, fsync of the folder; %d bare writes per size, interleaved)\n\n",
                repetitions, 2 * repetitions);
    std::printf("In process, through the dispatcher as the window calls it, reply text included (the change\n"
                "since the list the page holds)\n\n");
    print_table(rows, &Row::medians);
    std::printf("\nRound trip through norvane-bridge (request line written, reply line read whole)\n\n");
    print_table(rows, &Row::bridge_medians);
    std::printf("\nCPU time of the calling thread in process, median ms (the rest of the wall time is waiting\n"
                "for the disk, or for a processor on a busy machine)\n\n");
    // This table has no ratios, and the bare write is an ordinary row in it, as its CPU time was
    // sampled like the commands'.
    for (const std::string& column : columns_with_bare_write()) {
        std::printf("| %-24s |", column.c_str());
        for (const Row& row : rows) std::printf(" %10.2f ms                |", row.cpu_medians.at(column));
        std::printf("\n");
    }
    std::printf("\n");
    for (const Row& row : rows) {
        // Stores of 100,000 memos or more are held to 2.0 times the bare write, smaller ones to
        // 1.5. The result is only printed; the exit status stays 0 either way.
        const double limit = row.memos >= 100000 ? 2.0 : 1.5;
        std::printf("At %zu memos every command is %s %.1f times the bare write in process, and %s through the "
                    "bridge.\n",
                    row.memos, within(row, &Row::medians, limit) ? "within" : "NOT within", limit,
                    within(row, &Row::bridge_medians, limit) ? "within" : "NOT within");
    }
    return 0;
}
