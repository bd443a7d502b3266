// Logging of the network middleware. Numbered notes carry a class and a
// number: "Fatal:" (1000..), "Warning:" (4000..), "Bug:" (7000..) and
// "Note:" (10000..). Everything goes through one sink, standard error by
// default, so tests and tools can capture it.
#pragma once

#include <cstddef>

// Receives one formatted message (with its own "\n" ending, if any).
using tern_log_sink_fn = void (*)(void* user, const char* text, int length);

// Prints when the verbosity level is 0 or more.
void tern_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints only when the verbosity level is above 0.
void tern_log_verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a sink for every message; none restores the default output
// (standard error, or the log folder's files when a folder is set).
void tern_set_log_sink(tern_log_sink_fn sink, void* user);

// A sink that gives each message to the program's run log (win32/runlog.h)
// at the level of its class: "Fatal", "Bug" and "error" messages as errors,
// "Warning" and "warning" ones as warnings, and the rest (the numbered notes,
// such as the allocator's, the socket option notes and the trace) at the
// debug level. Installed with tern_set_log_sink (user unused).
void tern_run_log_sink(void* user, const char* text, int length);

// Process-wide verbosity level; starts at 0.
void tern_set_verbose(int level);
int tern_get_verbose();

// With a folder set, each message is appended to "<folder>\stderr.<pid>.<n>"
// (a path as the platform's files take it: a relative folder lies in the
// program folder); with a size limit above 0, n increases once that many
// bytes were written.
void tern_set_log_dir(const char* folder);
void tern_set_log_size_limit(long bytes);
// Hex dumps of every socket read and write.
void tern_set_trace(int on);
int tern_get_trace();
// Writes "%02x " per byte, 16 per line, through the log.
void tern_log_hexdump(const void* data, int length);
