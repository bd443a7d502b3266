/*
 * Formats printf-style messages and hands each one to a single destination: the installed sink if
 * there is one, otherwise a numbered file in the log folder, or standard error when no folder is
 * set. The two print functions differ only in the verbosity they need, and both end in emit, which
 * does the formatting. Destination, verbosity, trace flag and file counters are process-wide
 * variables that stay in force until set again. The trace flag is just stored here for callers to
 * ask about.
 */
#include "net/tern/tern_log.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "win32/fileapi.h"
#include "win32/runlog.h"

namespace {

tern_log_sink_fn g_sink = nullptr;
void* g_sink_user = nullptr;
int g_verbose = 0;
int g_trace = 0;
std::string g_log_dir;
long g_size_limit = 0;
long g_bytes_written = 0;
int g_file_number = 0;

void default_output(const char* text, int length)
{
    if (g_log_dir.empty()) {
        std::fwrite(text, 1, static_cast<size_t>(length), stderr);
        return;
    }
    // The process id keeps the files of several running processes apart in one folder.
    char path[4096];
    std::snprintf(path, sizeof path, "%s\\stderr.%lu.%d", g_log_dir.c_str(),
                  static_cast<unsigned long>(GetCurrentProcessId()), g_file_number);
    // The file is opened and closed again for each message, so no handle is held between calls.
    // OPEN_ALWAYS keeps what an existing file holds, which is why the write must first move to the
    // end.
    const HANDLE file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        SetFilePointer(file, 0, nullptr, FILE_END);
        WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
        CloseHandle(file);
    }
    // The size is tested after the write, so a message is never split between files. With a limit
    // of 100, messages of 60 and 50 bytes both land in file 0, and the next one opens file 1.
    g_bytes_written += length;
    if (g_size_limit > 0 && g_bytes_written > g_size_limit) {
        ++g_file_number;
        g_bytes_written = 0;
    }
}

void emit(const char* format, va_list args)
{
    char local[1024];
    va_list copy;
    // The first vsnprintf uses up the list it is given, so it gets the copy and args stays intact
    // for a possible second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (n < 0) return;
    const char* text = local;
    std::vector<char> big;
    // n leaves out the terminator: 1023 characters still fit in local, while 1024 need the heap
    // buffer of 1025 bytes.
    if (n >= static_cast<int>(sizeof local)) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        text = big.data();
    }
    if (g_sink)
        g_sink(g_sink_user, text, n);
    else
        default_output(text, n);
}

}  // namespace

void tern_log(const char* format, ...)
{
    if (g_verbose < 0) return;
    va_list args;
    va_start(args, format);
    emit(format, args);
    va_end(args);
}

void tern_log_verbose(const char* format, ...)
{
    // At the starting level 0 this prints nothing, while tern_log does; a negative level silences
    // both.
    if (g_verbose <= 0) return;
    va_list args;
    va_start(args, format);
    emit(format, args);
    va_end(args);
}

void tern_set_log_sink(tern_log_sink_fn sink, void* user)
{
    g_sink = sink;
    g_sink_user = user;
}

void tern_run_log_sink(void*, const char* text, int length)
{
    if (!text || length <= 0) return;
    // Leading newlines and blanks are dropped so that the class word is found at the very front. A
    // trailing newline stays in the text.
    std::string_view message(text, static_cast<size_t>(length));
    while (!message.empty() && (message.front() == '\n' || message.front() == ' ')) message.remove_prefix(1);
    // substr stops at the end of the message, so one shorter than the prefix simply compares
    // unequal.
    const auto starts = [&](std::string_view prefix) { return message.substr(0, prefix.size()) == prefix; };
    platform::LogLevel level = platform::LogLevel::Debug;
    if (starts("Fatal") || starts("Bug") || starts("error"))
        level = platform::LogLevel::Error;
    else if (starts("Warning") || starts("warning"))
        level = platform::LogLevel::Warning;
    platform::Log(level, message);
}

void tern_set_verbose(int level) { g_verbose = level; }
int tern_get_verbose() { return g_verbose; }

void tern_set_log_dir(const char* folder)
{
    // A null folder clears the setting, which sends the default output back to standard error.
    // Numbering restarts at 0 with each call.
    g_log_dir = folder ? folder : "";
    g_bytes_written = 0;
    g_file_number = 0;
}

void tern_set_log_size_limit(long bytes) { g_size_limit = bytes; }
void tern_set_trace(int on) { g_trace = on; }
int tern_get_trace() { return g_trace; }

void tern_log_hexdump(const void* data, int length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    std::string line;
    for (int i = 0; i < length; ++i) {
        // Holds two hex digits, a blank and the terminator.
        char cell[4];
        std::snprintf(cell, sizeof cell, "%02x ", p[i]);
        line += cell;
        // Sends a line at each 16th byte and at the last one, so 20 bytes give lines of 16 and 4.
        // A length of 0 logs nothing.
        if (i % 16 == 15 || i + 1 == length) {
            line += '\n';
            tern_log("%s", line.c_str());
            line.clear();
        }
    }
}
