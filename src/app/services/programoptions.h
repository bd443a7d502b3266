// The program's own options, read before the application starts: help,
// version and the terminal's log level. What they leave (the launcher's
// flags, the class library's flags and plain words) is the application's
// command line, in its own formats.
#pragma once

#include <string>
#include <vector>

#include "win32/runlog.h"

struct SProgramOptions {
    enum class EAction { Run, Help, Version, Unknown };
    EAction action = EAction::Run;
    // The least level the terminal shows: RYO_LOG's, debug with --verbose.
    platform::LogLevel terminal = platform::LogLevel::Notice;
    // The first option not understood (EAction::Unknown).
    std::string unknown;
    // The application's command line: the other arguments, blank-separated.
    std::string commandLine;
};

// Reads the arguments after the program's name, and the level that
// RYO_LOG names (null or an unknown name leaves the default). The first
// help, version or unknown option decides the action.
SProgramOptions ReadProgramOptions(const std::vector<std::string>& arguments, const char* logLevel);

// The options and the environment the program takes, as --help prints them.
const char* GetProgramUsage();
// "RyOnline <version>".
const char* GetProgramVersion();
