// Starting other programs, and running work in a child process. A started
// program runs on its own: in the folder it lies in, in a process group of
// its own (a signal to the client's group does not reach it), and its end is
// collected off the caller's thread so it leaves no zombie behind.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts the program file at path (a Linux path) with the arguments. False
// when the file is not a regular file or the program cannot start. Nothing
// waits for the program beyond its start.
bool StartProgram(const std::string& path, const std::vector<std::string>& arguments);

// How work run in a child process ended.
struct ChildOutcome {
    enum class End {
        Answered,    // the work returned; answer holds what it returned
        Crashed,     // a signal ended the child (signal), or it exited with status
        TimedOut,    // it ran past the time given and was killed
        NotStarted,  // no child process could be made
    };
    End end = End::NotStarted;
    std::string answer;
    int signal = 0;  // the signal that ended a crashed child, 0 when it exited
    int status = 0;  // the exit status of a crashed child that exited
};

// Runs work in a child forked from this process and waits at most timeout
// for it. The child sees this process's memory as it was at the call; only
// the string work returns comes back. A crash of the work (a fault, an
// abort, a sanitizer's stop) ends the child alone, quietly: its fault signals
// take their default action, its error output is discarded and no exit
// handler of this process runs in it. For library code that may crash on
// input it cannot be trusted to refuse. The calling thread waits.
ChildOutcome RunInChildProcess(const std::function<std::string()>& work, std::chrono::milliseconds timeout);

// The outcome as a sentence for an error message ("crashed with signal 11",
// "took longer than 10000 ms", ...).
std::string DescribeChildEnd(const ChildOutcome& outcome, std::chrono::milliseconds timeout);

}  // namespace platform
