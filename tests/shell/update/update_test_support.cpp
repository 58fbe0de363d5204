/*
 * Runs helper programs and a loopback HTTPS server so that update tests can work with real keys,
 * signatures and certificates. One-shot tools such as minisign, openssl and the release script go
 * through run_program, which collects their output for the error text, while a long-lived program
 * is held by a ChildProcess that kills it on destruction. UpdateServer builds on both: it makes
 * its certificates, writes an empty routes file, starts the server script and reads the port from
 * its first output line. FakeApp stands in for the host and answers dialogs from a queue filled
 * beforehand.
 */
#include "update_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <sodium.h>

extern char** environ;

namespace norvane::update::testing {

namespace {

// The pointers borrow from the strings in argv, so argv must outlive the returned vector and must
// not be changed while it is in use. exec takes no count and stops at the closing null pointer.
std::vector<char*> c_argv(const std::vector<std::string>& argv)
{
    std::vector<char*> out;
    for (const std::string& arg : argv) {
        out.push_back(const_cast<char*>(arg.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

// Starts argv with standard output (and, when `with_stderr`, standard error)
// going into a pipe whose read end is returned.
pid_t spawn_with_pipe(const std::vector<std::string>& argv, bool with_stderr, int& read_end)
{
    int fds[2];
    // Both ends close on exec, but the copies that dup2 makes in the child do not. The child
    // therefore holds the pipe only as its output streams, and no other spawned program inherits
    // an end that would delay end of file.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    if (with_stderr) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    }
    // With an empty standard input, a tool that asks a question gets end of file instead of
    // waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args = c_argv(argv);
    pid_t pid = -1;
    int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawnp returns the error number rather than setting errno. The parent's write end is
    // closed before this check because a reader would otherwise never see end of file, even after
    // the child has exited.
    if (rc != 0) {
        ::close(fds[0]);
        throw std::runtime_error("cannot start " + argv[0]);
    }
    read_end = fds[0];
    return pid;
}

}  // namespace

std::string read_file(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison in the test and not as an exception here.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this check catches it as well as a
    // failed write.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

std::string base64(std::string_view bytes)
{
    // The length macro counts the terminating NUL: 4 bytes encode to 8 characters with padding, so
    // the buffer has 9 places and the resize below brings it back to 8.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1);  // the terminating NUL
    return out;
}

int run_program(const std::vector<std::string>& argv, std::string* output)
{
    int out = -1;
    // Standard error is captured too, so the callers can put a tool's own message into the
    // exception they throw.
    pid_t pid = spawn_with_pipe(argv, true, out);
    std::string collected;
    char buffer[4096];
    // The output is drained to end of file before waitpid. Waiting first could hang, since a child
    // that fills the pipe blocks until somebody reads it. An interrupted read is tried again.
    for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        collected.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output != nullptr) {
        *output = collected;
    }
    // A program ended by a signal has no exit code and gives -1, which callers that compare with 0
    // treat as a failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess ChildProcess::start(const std::vector<std::string>& argv, bool capture_stdout)
{
    // Only standard output goes to the pipe here, so the child's error messages still appear in
    // the test log. Without capture the child inherits all three standard streams, and its path is
    // used as given, with no search of PATH.
    if (capture_stdout) {
        int out = -1;
        pid_t pid = spawn_with_pipe(argv, false, out);
        return ChildProcess{pid, out};
    }
    std::vector<char*> args = c_argv(argv);
    pid_t pid = -1;
    if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        throw std::runtime_error("cannot start " + argv[0]);
    }
    return ChildProcess{pid, -1};
}

// The source is left with -1 in both fields, so its destructor neither kills the process nor
// closes the pipe that now belong to the new object.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1)),
      m_stdout(std::exchange(other.m_stdout, -1)),
      m_buffered(std::move(other.m_buffered))
{
}

ChildProcess::~ChildProcess()
{
    // The guard matters because kill with a pid of -1 would signal every process this user may
    // signal. After the kill, waitpid reaps the child so that no zombie stays behind.
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (m_stdout >= 0) {
        ::close(m_stdout);
    }
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Buffered text is searched before the clock is looked at, so a line that has already
        // arrived is returned even with a zero timeout. From "ab\ncd" the caller gets "ab" without
        // the newline, and "cd" stays for the next call.
        if (auto end = m_buffered.find('\n'); end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is cut to whole milliseconds, so less than one millisecond counts as
        // expired. This also keeps a negative value, which means no limit, from reaching poll.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        pollfd p{m_stdout, POLLIN, 0};
        // Both a timeout and an interrupted poll go round again, and the deadline check above
        // decides whether to give up.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[256];
        ssize_t n = ::read(m_stdout, buffer, sizeof buffer);
        // End of file or a read error gives nullopt at once, before the timeout. An unfinished
        // last line stays in the buffer and is not returned.
        if (n <= 0) {
            return std::nullopt;
        }
        m_buffered.append(buffer, static_cast<std::size_t>(n));
    }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The child is polled every 20 ms until the deadline. The result is the raw wait status, to be
    // taken apart with WIFEXITED and its relatives, not an exit code.
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = ::waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            // Once reaped, the pid may be given to another process, so it is forgotten here and
            // the destructor will not kill it. From then on pid() returns -1.
            m_pid = -1;
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

SigningKey make_signing_key(const std::filesystem::path& folder, const std::string& name)
{
    SigningKey key{folder / (name + ".pub"), folder / (name + ".key"), {}};
    std::string output;
    // -W makes a key without a password, so no prompt appears, and -f replaces key files of the
    // same name.
    if (run_program({NORVANE_TEST_MINISIGN, "-G", "-W", "-f", "-p", key.public_file.string(), "-s",
                     key.secret_file.string()},
                    &output) != 0) {
        throw std::runtime_error("minisign -G failed: " + output);
    }
    // The whole public key file is encoded, including its comment line, and not just the key line.
    key.configured = base64(read_file(key.public_file));
    return key;
}

std::string sign_file(const SigningKey& key, const std::filesystem::path& file, SignatureForm form,
                      const std::string& trusted_comment)
{
    // Signing the same file again writes to this same path, so the text is read back and returned
    // at once. Callers keep the string rather than the path when they need several signatures of
    // one file.
    std::filesystem::path signature = file.string() + ".minisig";
    std::vector<std::string> argv{NORVANE_TEST_MINISIGN, "-S", "-W", "-s", key.secret_file.string(), "-m",
                                  file.string(), "-x", signature.string(), "-t", trusted_comment};
    if (form == SignatureForm::legacy) {
        argv.emplace_back("-l");
    }
    std::string output;
    if (run_program(argv, &output) != 0) {
        throw std::runtime_error("minisign -S failed: " + output);
    }
    return read_file(signature);
}

std::string sign_release(const SigningKey& key, const std::filesystem::path& file, const std::string& version,
                         const std::string& target)
{
    std::string output;
    if (run_program({NORVANE_TEST_SIGN_RELEASE, key.secret_file.string(), file.string(), version, target},
                    &output) != 0) {
        throw std::runtime_error("sign-release failed: " + output);
    }
    std::string minisig = read_file(file.string() + ".minisig");
    // The script prints what goes into the update description.
    if (output.find(base64(minisig)) == std::string::npos) {
        throw std::runtime_error("sign-release printed no signature for the description: " + output);
    }
    return minisig;
}

UpdateServer::UpdateServer(const std::filesystem::path& folder)
    : m_ca_file(folder / "ca.pem"), m_routes_file(folder / "routes.json")
{
    const std::string ca_key = (folder / "ca.key").string();
    const std::string server_key = (folder / "server.key").string();
    const std::string server_csr = (folder / "server.csr").string();
    const std::string server_cert = (folder / "server.pem").string();
    const std::string extensions = (folder / "server.ext").string();
    write_file(extensions,
               "basicConstraints=CA:FALSE\n"
               "keyUsage=critical,digitalSignature\n"
               "extendedKeyUsage=serverAuth\n"
               "subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    const std::vector<std::vector<std::string>> steps{
        {NORVANE_TEST_OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", ca_key, "-out", m_ca_file.string(), "-days", "2", "-subj", "/CN=Norvane Test CA", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
        {NORVANE_TEST_OPENSSL, "req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", server_key, "-out", server_csr, "-subj", "/CN=localhost"},
        {NORVANE_TEST_OPENSSL, "x509", "-req", "-in", server_csr, "-CA", m_ca_file.string(), "-CAkey", ca_key,
         "-CAcreateserial", "-out", server_cert, "-days", "2", "-extfile", extensions},
    };
    for (const auto& step : steps) {
        std::string output;
        if (run_program(step, &output) != 0) {
            throw std::runtime_error("openssl failed: " + output);
        }
    }
    // The routes file exists before the server that is given its path is started.
    set_routes(nlohmann::json::object());
    // A proxy from the environment must not stand between the updater and this server.
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    m_process.emplace(ChildProcess::start(
        {NORVANE_TEST_NODE, NORVANE_TEST_SERVER_SCRIPT, server_cert, server_key, m_routes_file.string()}, true));
    // Reading the port line also waits until the server is up. A script that exits early closes
    // the pipe, which ends the wait before the 20 seconds are over.
    std::optional<std::string> port = m_process->read_line(std::chrono::seconds(20));
    if (!port) {
        throw std::runtime_error("the test server did not start");
    }
    m_port = std::stoi(*port);
}

std::string UpdateServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void UpdateServer::set_routes(const nlohmann::json& routes)
{
    // Replaced whole so the server never reads half a file.
    std::filesystem::path next = m_routes_file.string() + ".next";
    write_file(next, routes.dump());
    // The new file lies beside the old one and so on the same file system, which rename needs to
    // replace it in one step.
    std::filesystem::rename(next, m_routes_file);
}

Result<bool> FakeApp::show_dialog(const platform::DialogRequest& request)
{
    // The request is recorded before the answer is looked up, so an unexpected dialog can still be
    // inspected. It marks the test as failed and counts as declined, which lets the code under
    // test run on to its end.
    dialogs.push_back(request);
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected dialog: " << request.text;
        return false;
    }
    Result<bool> answer = answers.front();
    answers.pop_front();
    return answer;
}

void FakeApp::restart()
{
    // The count goes up before the throw, so a test can read it after catching Restarted. Throwing
    // is also how this function keeps its promise not to return.
    ++restarts;
    throw Restarted{};
}

}  // namespace norvane::update::testing
