#include "win32/process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

// The sanitizers' hook run when they stop the program (a fuzzer's, say, which
// saves the input it ran); present only in a sanitized build.
extern "C" void __sanitizer_set_death_callback(void (*callback)()) __attribute__((weak));  // NOLINT

namespace platform {

bool StartProgram(const std::string& path, const std::vector<std::string>& arguments)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved)) return false;
    std::string folder = resolved;
    folder.erase(folder.find_last_of('/') + 1);

    std::vector<std::string> args = arguments;
    args.insert(args.begin(), resolved);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, resolved, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return false;
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

namespace {

// In the child: a fault ends it at once, without a handler of the parent's
// (a sanitizer's report, a fuzzer's saved input), without error output and
// without a core file.
void QuietenChild()
{
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) std::signal(signal, SIG_DFL);
    if (&__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)) : 0;
}

// A frame on the worker's channel: the size in eight bytes (lowest first),
// then the bytes.
enum class Transfer { Done, Closed, TimedOut };

// Waits for the channel to be ready for events; false when the time is up.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline, bool bounded)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, bounded ? MillisecondsLeft(deadline) : -1);
        if (ready < 0 && errno == EINTR) continue;
        return ready != 0;
    }
}

Transfer SendFrame(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline, bool bounded)
{
    std::string frame(8, '\0');
    const std::uint64_t size = bytes.size();
    for (int i = 0; i < 8; ++i) frame[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
    frame += bytes;
    for (std::size_t done = 0; done < frame.size();) {
        if (!WaitFor(fd, POLLOUT, deadline, bounded)) return Transfer::TimedOut;
        const ssize_t n = ::send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return Transfer::Closed;
        done += static_cast<std::size_t>(n);
    }
    return Transfer::Done;
}

Transfer ReceiveBytes(int fd, char* to, std::size_t size, std::chrono::steady_clock::time_point deadline, bool bounded)
{
    for (std::size_t done = 0; done < size;) {
        if (!WaitFor(fd, POLLIN, deadline, bounded)) return Transfer::TimedOut;
        const ssize_t n = ::recv(fd, to + done, size - done, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) return Transfer::Closed;
        done += static_cast<std::size_t>(n);
    }
    return Transfer::Done;
}

Transfer ReceiveFrame(int fd, std::string& bytes, std::chrono::steady_clock::time_point deadline, bool bounded)
{
    unsigned char header[8];
    const Transfer got = ReceiveBytes(fd, reinterpret_cast<char*>(header), sizeof header, deadline, bounded);
    if (got != Transfer::Done) return got;
    std::uint64_t size = 0;
    for (int i = 7; i >= 0; --i) size = size << 8 | header[i];
    // A frame larger than memory can hold is a damaged channel.
    if (size > (std::uint64_t{1} << 40)) return Transfer::Closed;
    bytes.resize(static_cast<std::size_t>(size));
    return ReceiveBytes(fd, bytes.data(), bytes.size(), deadline, bounded);
}

// The worker child's life: requests answered until the channel closes.
[[noreturn]] void ServeRequests(int channel, const ChildWorker::Work& work)
{
    const auto forever = std::chrono::steady_clock::time_point::max();
    for (;;) {
        std::string request;
        if (ReceiveFrame(channel, request, forever, false) != Transfer::Done) ::_exit(0);
        std::string answer;
        try {
            answer = work(request);
        } catch (...) {
            ::_exit(2);
        }
        if (SendFrame(channel, answer, forever, false) != Transfer::Done) ::_exit(1);
    }
}

}  // namespace

ChildWorker::ChildWorker(Work work) : m_work(std::move(work)) {}

ChildWorker::~ChildWorker()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    if (m_pid > 0 && m_owner == ::getpid()) EndChild(true);
}

int ChildWorker::ChildId() const
{
    const std::lock_guard<std::mutex> lock(m_lock);
    return m_pid;
}

bool ChildWorker::StartChild()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        QuietenChild();
        // Holds no file of this process but the channel, and ends when the
        // channel closes: when this process closes it or ends.
        int channel = fds[1];
        if (channel != 3) {
            if (::dup2(channel, 3) < 0) ::_exit(1);
            channel = 3;
        }
        ::close_range(4, ~0U, 0);
        if (fds[0] != 3) ::close(fds[0]);
        ServeRequests(channel, m_work);
    }
    ::close(fds[1]);
    m_pid = pid;
    m_owner = ::getpid();
    m_channel = fds[0];
    return true;
}

// Closes the channel and collects the child: killed first when asked (or
// when it does not end on its own at once), otherwise left to end by itself
// as a crashed child does.
ChildOutcome ChildWorker::EndChild(bool kill)
{
    ChildOutcome outcome;
    outcome.end = ChildOutcome::End::Crashed;
    ::close(m_channel);
    m_channel = -1;
    const pid_t pid = m_pid;
    m_pid = 0;
    if (kill) ::kill(pid, SIGKILL);
    int status = 0;
    pid_t reaped = 0;
    // A child that closed its end lingers only while it ends; a second is
    // far more than that takes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while ((reaped = ::waitpid(pid, &status, WNOHANG)) == 0 || (reaped < 0 && errno == EINTR)) {
        if (MillisecondsLeft(deadline) == 0) {
            ::kill(pid, SIGKILL);
            while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {}
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (reaped == pid) {
        outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    }
    return outcome;
}

ChildOutcome ChildWorker::Run(const std::string& request, std::chrono::milliseconds timeout)
{
    const std::lock_guard<std::mutex> lock(m_lock);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A process forked from the owner inherits this object; the child and
    // its channel are the owner's, so it starts its own.
    if (m_pid != 0 && m_owner != ::getpid()) {
        ::close(m_channel);
        m_pid = 0;
        m_channel = -1;
    }
    if (m_pid == 0 && !StartChild()) return ChildOutcome{};
    ChildOutcome outcome;
    Transfer done = SendFrame(m_channel, request, deadline, true);
    if (done == Transfer::Done) done = ReceiveFrame(m_channel, outcome.answer, deadline, true);
    if (done == Transfer::Done) {
        outcome.end = ChildOutcome::End::Answered;
        return outcome;
    }
    outcome = EndChild(done == Transfer::TimedOut);
    if (done == Transfer::TimedOut) outcome = ChildOutcome{ChildOutcome::End::TimedOut, {}, 0, 0};
    return outcome;
}

// One request to a worker of its own: the child is forked at the call and
// ended when the answer is in.
ChildOutcome RunInChildProcess(const std::function<std::string()>& work, std::chrono::milliseconds timeout)
{
    ChildWorker worker([&work](const std::string&) { return work(); });
    return worker.Run(std::string(), timeout);
}

std::string DescribeChildEnd(const ChildOutcome& outcome, std::chrono::milliseconds timeout)
{
    switch (outcome.end) {
    case ChildOutcome::End::Answered: return "answered";
    case ChildOutcome::End::Crashed:
        return outcome.signal ? "crashed with signal " + std::to_string(outcome.signal)
                              : "stopped with exit status " + std::to_string(outcome.status);
    case ChildOutcome::End::TimedOut: return "took longer than " + std::to_string(timeout.count()) + " ms";
    case ChildOutcome::End::NotStarted: break;
    }
    return "could not be started";
}

}  // namespace platform
