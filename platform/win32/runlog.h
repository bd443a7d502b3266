// The program's run log: one line per event, with its time and level, in a
// log file, and on standard error from a chosen level up. The file holds
// every level; the terminal shows, by default, only the notices (what a
// person starting the program wants to know: version, back end, sound
// device, servers), the warnings and the errors.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class LogLevel : int { Debug = 0, Info = 1, Notice = 2, Warning = 3, Error = 4 };

// Logs one event. A text of several lines gives one log line each; empty
// lines are dropped. Safe from any thread.
void Log(LogLevel level, std::string_view text);
void LogFormat(LogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The least level that reaches standard error (Notice unless set).
void SetTerminalLogLevel(LogLevel level);
LogLevel GetTerminalLogLevel();

// The level named by "debug", "info", "notice", "warning" or "error" (any
// case); false for any other text.
bool ParseLogLevel(std::string_view name, LogLevel* level);
// "debug", "info", ...
const char* LogLevelName(LogLevel level);

// The level a message box is logged at where it cannot be shown (its MB_
// type bits): an error box as an error, a warning box as a warning, any
// other as a notice.
LogLevel MessageBoxLogLevel(unsigned int type);

// The name standard error's lines start with ("<name>: "); none when empty.
void SetLogProgramName(std::string name);

// Hears every line logged on the thread that set it, at any level, whatever
// the terminal shows (the program's watchers of its own log); lines of other
// threads are not passed. One at a time; null removes it.
using LogObserver = void (*)(void* user, LogLevel level, const char* line);
void SetLogObserver(LogObserver observer, void* user);

// Starts the log file at path (a host path), a new file each run. The lines
// logged before it was opened are written first (up to a few thousand are
// held). False, with the reason, when the file cannot be made.
bool OpenLogFile(const std::string& path, std::string* error = nullptr);
// Closes the file; later lines are held again. Forgets the held lines.
void CloseLogFile();
// The open file's path; empty when none is open.
std::string GetLogFilePath();

}  // namespace platform
