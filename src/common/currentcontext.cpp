/*
 * Logs which kind of object was missing, under its readable name if demangling succeeds and its
 * mangled name otherwise, then aborts.
 */
#include "common/currentcontext.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "win32/runlog.h"

void ReportNoCurrentContext(const char* mangledTypeName)
{
    int status = -1;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangledTypeName, nullptr, nullptr, &status), &std::free);
    const char* name = status == 0 && demangled ? demangled.get() : mangledTypeName;
    platform::Log(platform::LogLevel::Error,
                  std::string("no current ") + name + " is alive: its owner must be made before it is used");
    // abort need not flush open streams, so this comes first.
    std::fflush(stderr);
    std::abort();
}
