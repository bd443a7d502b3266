/*
 * Separates the program's own options from the command line that the application gets.
 * ReadProgramOptions walks the arguments once, in order: help, version and unknown options set the
 * action and end the walk, --verbose changes the log level, and the rest is joined into
 * commandLine.
 */
#include "app/services/programoptions.h"

#include <cctype>
#include <string_view>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A flag (without its '-') of the application's command line: the
// launcher's "a:" value and the class library's standard flags.
bool IsCommandLineFlag(std::string_view flag)
{
    // Only the start is compared, since the value follows the colon directly; the library's flags
    // below must match whole.
    if (flag.size() >= 2 && (flag[0] == 'a' || flag[0] == 'A') && flag[1] == ':') return true;
    static constexpr std::string_view kLibraryFlags[] = {"nologo", "Embedding", "Automation", "dde",
                                                         "p",      "pt",        "Unregister", "Unregserver"};
    for (std::string_view known : kLibraryFlags)
        if (SameIgnoringCase(flag, known)) return true;
    return false;
}

}  // namespace

SProgramOptions ReadProgramOptions(const std::vector<std::string>& arguments, const char* logLevel)
{
    SProgramOptions options;
    // Read before the arguments, so that --verbose overrides it.
    if (logLevel && *logLevel) platform::ParseLogLevel(logLevel, &options.terminal);
    for (const std::string& argument : arguments) {
        // The first deciding option wins: with "--help --version" the action stays Help.
        if (options.action != SProgramOptions::EAction::Run) break;
        if (argument == "--help" || argument == "-h" || argument == "-?" || argument == "/?") {
            options.action = SProgramOptions::EAction::Help;
        } else if (argument == "--version") {
            options.action = SProgramOptions::EAction::Version;
        } else if (argument == "--verbose") {
            options.terminal = platform::LogLevel::Debug;
        } else if (argument.size() > 1 && argument[0] == '-' &&
                   (argument[1] == '-' || !IsCommandLineFlag(std::string_view(argument).substr(1)))) {
            // Reached by any other "--" argument and by a "-" flag that is not known. A lone "-"
            // fails the size test and passes as a plain word.
            options.action = SProgramOptions::EAction::Unknown;
            options.unknown = argument;
        } else {
            // The application's command line: "/" flags (the launcher's
            // form), known "-" flags and plain words, as they came.
            if (!options.commandLine.empty()) options.commandLine += ' ';
            const bool blank = argument.find_first_of(" \t") != std::string::npos;
            // Quotes keep an argument with blanks in one piece within the joined line: my file
            // becomes "my file".
            options.commandLine += blank ? '"' + argument + '"' : argument;
        }
    }
    return options;
}
