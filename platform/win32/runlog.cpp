/*
 * Splits log text into lines, stamps them with local time and level, and passes them to stderr, a
 * log file and an observer. One shared object under one mutex holds all the state. The terminal
 * level filters stderr only. Records made while no file is open wait in memory and are written
 * when one opens. The observer hears only lines logged on the thread that set it, and is called
 * after the mutex is released.
 */
#include "win32/runlog.h"

#include <sys/time.h>

#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Lines logged before the file opens, kept for it; the oldest go first.
constexpr std::size_t kHeldLines = 4096;

// Indexed by the numeric value of LogLevel, as is kColumns, so both must keep the enum's order.
constexpr std::array<const char*, 5> kNames = {"debug", "info", "notice", "warning", "error"};
// The file's level column, of one width.
constexpr std::array<const char*, 5> kColumns = {"DEBUG", "INFO ", "NOTE ", "WARN ", "ERROR"};

struct State {
    std::mutex lock;
    LogLevel terminal = LogLevel::Notice;
    std::string program;
    std::FILE* file = nullptr;
    std::string path;
    std::deque<std::string> held;
    LogObserver observer = nullptr;
    void* observerUser = nullptr;
    std::thread::id observerThread;
};

State& Shared()
{
    static State* state = new State;  // lives to the end: lines may come from late threads
    return *state;
}

// Clamps the level so that a stray value cannot index past the five-entry tables: -1 gives 0, 7
// gives 4.
int Index(LogLevel level)
{
    const int i = static_cast<int>(level);
    return i < 0 ? 0 : (i > 4 ? 4 : i);
}

std::string Stamp()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[40];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    // Microseconds are cut, not rounded, to milliseconds: 45678 becomes ".045".
    std::snprintf(text + n, sizeof text - n, ".%03ld", static_cast<long>(now.tv_usec / 1000));
    return text;
}

void WriteTerminal(const State& s, LogLevel level, std::string_view line)
{
    std::string out;
    if (!s.program.empty()) out = s.program + ": ";
    if (level == LogLevel::Warning) out += "warning: ";
    if (level == LogLevel::Error) out += "error: ";
    out.append(line);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

// The caller holds the lock. Flushing after each record hands it to the system at once, so it
// survives a later crash of the process.
void WriteRecord(State& s, std::string record)
{
    if (s.file) {
        std::fwrite(record.data(), 1, record.size(), s.file);
        std::fflush(s.file);
        return;
    }
    if (s.held.size() == kHeldLines) s.held.pop_front();
    s.held.push_back(std::move(record));
}

}  // namespace

void Log(LogLevel level, std::string_view text)
{
    State& s = Shared();
    // One stamp serves all lines of the call. It is taken before the lock, so records of competing
    // threads can stand slightly out of time order.
    const std::string stamp = Stamp();
    std::vector<std::string> heard;
    std::unique_lock<std::mutex> guard(s.lock);
    // Copied under the lock because the calls come after it is released, when another thread may
    // already have changed the fields.
    const LogObserver observer = s.observerThread == std::this_thread::get_id() ? s.observer : nullptr;
    void* const observerUser = s.observerUser;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The npos check is needed: npos + 1 wraps to 0, and the loop would read the same text
        // forever. "a\r\n\nb" yields the lines "a" and "b".
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (level >= s.terminal) WriteTerminal(s, level, line);
        if (observer) heard.emplace_back(line);
        std::string record = stamp;
        record += ' ';
        record += kColumns[static_cast<std::size_t>(Index(level))];
        record += ' ';
        record.append(line);
        record += '\n';
        WriteRecord(s, std::move(record));
    }
    // The observer may log in turn.
    guard.unlock();
    // With no observer the list is empty, so a null pointer is never called.
    for (const std::string& line : heard) observer(observerUser, level, line.c_str());
}

void LogFormat(LogLevel level, const char* format, ...)
{
    char local[1024];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up its argument list, so it gets a copy and args stays fresh for a
    // second pass.
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    // n leaves out the final zero: 1023 characters fit the local buffer, 1024 need the larger one.
    // A negative n, a formatting error, logs nothing.
    if (n >= 0 && static_cast<std::size_t>(n) >= sizeof local) {
        std::vector<char> big(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        Log(level, std::string_view(big.data(), static_cast<std::size_t>(n)));
    } else if (n >= 0) {
        Log(level, std::string_view(local, static_cast<std::size_t>(n)));
    }
    va_end(args);
}

void SetLogObserver(LogObserver observer, void* user)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.observer = observer;
    s.observerUser = user;
    s.observerThread = std::this_thread::get_id();
}

void SetTerminalLogLevel(LogLevel level)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.terminal = level;
}

LogLevel GetTerminalLogLevel()
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.terminal;
}

// Matches the whole name without regard to ASCII case: "WARNING" gives Warning, "warn" fails. On
// failure *level is left alone.
bool ParseLogLevel(std::string_view name, LogLevel* level)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const std::string_view known = kNames[i];
        if (known.size() != name.size()) continue;
        bool same = true;
        for (std::size_t c = 0; c < known.size() && same; ++c)
            same = known[c] == (name[c] >= 'A' && name[c] <= 'Z' ? name[c] - 'A' + 'a' : name[c]);
        if (same) {
            if (level) *level = static_cast<LogLevel>(i);
            return true;
        }
    }
    return false;
}

const char* LogLevelName(LogLevel level) { return kNames[static_cast<std::size_t>(Index(level))]; }

void SetLogProgramName(std::string name)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    s.program = std::move(name);
}

bool OpenLogFile(const std::string& path, std::string* error)
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    // Opened before the old file is closed, so a failure leaves the current file and the held
    // records as they were.
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    if (s.file) std::fclose(s.file);
    s.file = file;
    s.path = path;
    // The lock is still held, so the waiting records precede any new one.
    for (const std::string& record : s.held) std::fwrite(record.data(), 1, record.size(), file);
    s.held.clear();
    std::fflush(file);
    return true;
}

// Lines logged after this are held again for the next file.
void CloseLogFile()
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
    s.held.clear();
}

std::string GetLogFilePath()
{
    State& s = Shared();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.path;
}

}  // namespace platform
