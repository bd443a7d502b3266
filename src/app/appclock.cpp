/*
 * Supplies the clock, the program launcher and small time and number helpers. CAppClock pairs a
 * raised timer period with its release, and LaunchProgram checks the file, builds the argument
 * vector and spawns the program without waiting for it to end.
 */
#include "app/appclock.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

#include "win32/timeapi.h"

extern char** environ;

CAppClock::CAppClock()
{
    TIMECAPS caps{};
    // The period is stored once both calls have succeeded. The destructor relies on this: each
    // timeBeginPeriod needs a timeEndPeriod with the same value, and 0 means there is nothing to
    // undo.
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR && timeBeginPeriod(caps.wPeriodMin) == TIMERR_NOERROR)
        m_nPeriod = caps.wPeriodMin;
}

CAppClock::~CAppClock()
{
    if (m_nPeriod) timeEndPeriod(m_nPeriod);
}

DWORD CAppClock::GetClockTime() const { return timeGetTime(); }

std::string BuildLaunchCommandLine(const char* fullPath, const char* arguments)
{
    std::string line = "\"";
    line += fullPath ? fullPath : "";
    line += "\" ";
    if (arguments) line += arguments;
    return line;
}

namespace {

// Splits an argument text at blanks; double quotes group blanks.
std::vector<std::string> SplitArguments(const char* text)
{
    std::vector<std::string> out;
    if (!text) return out;
    std::string current;
    // any records that an argument has begun, even if it has no characters yet. So a "b c" ""
    // gives three arguments: a, b c and an empty one. An unclosed quote runs to the end of the
    // text.
    bool quoted = false, any = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any) out.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
            any = true;
        }
    }
    if (any) out.push_back(current);
    return out;
}

}  // namespace

int LaunchProgram(const char* path, const char* arguments, BOOL waitUntilReady)
{
    struct stat st{};
    if (!path || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    char resolved[PATH_MAX];
    // The path is made absolute before the child changes folder; a relative one would then be
    // looked up from the wrong place.
    if (!::realpath(path, resolved)) return 0;
    std::string folder = resolved;
    // Keeps the last slash, so /opt/game/run gives /opt/game/.
    folder.erase(folder.find_last_of('/') + 1);

    std::vector<std::string> args = SplitArguments(arguments);
    args.insert(args.begin(), resolved);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change from here until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new process group whose id is its own pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, resolved, &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) return 0;
    (void)waitUntilReady;
    // The new program runs on its own; its end is collected off the main
    // thread so it leaves no zombie behind.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return 1;
}

std::string FormatTime(int64_t time, const char* format)
{
    if (!format) return {};
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return {};
    char buffer[128];
    // strftime answers 0 when text and terminator do not fit, so at most 127 characters come back.
    const size_t n = std::strftime(buffer, sizeof(buffer), format, &local);
    if (n == 0) return {};
    return std::string(buffer, n);
}

int NextPowerOfTwo(int n)
{
    if (n == 0) return 0;
    // For example, 100 gives 128 and 128 gives itself; a negative n stops at the first step with
    // 1.
    for (int p = 1; p <= 32768; p <<= 1)
        if (p >= n) return p;
    return -1;
}

bool IsPowerOfTwo(int n) { return n == NextPowerOfTwo(n); }
