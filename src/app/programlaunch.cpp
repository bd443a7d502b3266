/*
 * Builds a quoted command line as text, and starts a program with its argument text split into
 * separate arguments.
 */
#include "app/programlaunch.h"

#include <vector>

#include "win32/process.h"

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
    bool quoted = false, any = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            // The quotes themselves are dropped: a"b c"d becomes the one argument ab cd, and a
            // bare "" still counts as an empty one.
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
    (void)waitUntilReady;
    // A null path answers 0 before anything starts; null arguments give an empty list.
    return path && platform::StartProgram(path, SplitArguments(arguments)) ? 1 : 0;
}
