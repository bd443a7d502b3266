/*
 * Formats a quoted command line as text, and separately starts a program from its path and the
 * split arguments, without using that text.
 */
#include "app/services/programlaunch.h"

#include "mfc/cmdline.h"
#include "win32/process.h"

std::string BuildLaunchCommandLine(const char* fullPath, const char* arguments)
{
    std::string line = "\"";
    line += fullPath ? fullPath : "";
    line += "\" ";
    if (arguments) line += arguments;
    return line;
}

int LaunchProgram(const char* path, const char* arguments, BOOL waitUntilReady)
{
    (void)waitUntilReady;
    return path && platform::StartProgram(path, SplitCommandLine(arguments)) ? 1 : 0;
}
