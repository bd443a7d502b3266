// Starting another program (the patcher, the web browser's helper, ...) the
// way the framework does it.
#pragma once

#include <string>

#include "win32/windef.h"

// The command line LaunchProgram runs: the program's full path in quotes and
// a blank, then the arguments when given.
std::string BuildLaunchCommandLine(const char* fullPath, const char* arguments);
// Starts the program at path in its own folder and process group with the
// arguments; 0 when the file does not exist or the program cannot start.
// Nothing here waits for a window to get ready, so waitUntilReady only
// waits for the program to be running.
int LaunchProgram(const char* path, const char* arguments, BOOL waitUntilReady);
