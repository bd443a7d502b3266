// Starting other programs, and running work in a child process. A started
// program runs on its own: in the folder it lies in, in a process group of
// its own (a signal to the client's group does not reach it), and its end is
// collected off the caller's thread so it leaves no zombie behind.
#pragma once

#include <chrono>
#include <functional>
#include <mutex>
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

// A child process kept for repeated work of one kind. It is forked at the
// first request, from this process's memory as it is then, and answers the
// requests one after the other until it crashes or runs past a request's
// time; the next request then forks a fresh one. For library code that may
// crash on input it cannot be trusted to refuse, where a fork per request
// costs more than the work (a large process, tables built on first use
// and inherited by the child). Like RunInChildProcess, a crash of the work
// ends the child alone and quietly. The child keeps no file of this process
// open but its end of the channel, so a connection or pipe closed here is
// closed for its peer at once. Requests are served one at a time; the object
// ends its child when it goes.
class ChildWorker {
public:
    using Work = std::function<std::string(const std::string& request)>;

    explicit ChildWorker(Work work);
    ~ChildWorker();
    ChildWorker(const ChildWorker&) = delete;
    ChildWorker& operator=(const ChildWorker&) = delete;

    // The child's answer to request, or how the child ended; the calling
    // thread waits at most timeout (a fresh child's start included).
    ChildOutcome Run(const std::string& request, std::chrono::milliseconds timeout);

    // The running child's process id, 0 when none runs.
    int ChildId() const;

private:
    bool StartChild();
    ChildOutcome EndChild(bool kill);

    Work m_work;
    mutable std::mutex m_lock;
    int m_pid = 0;
    int m_owner = 0;  // the process that started the child
    int m_channel = -1;
};

// The outcome as a sentence for an error message ("crashed with signal 11",
// "took longer than 10000 ms", ...).
std::string DescribeChildEnd(const ChildOutcome& outcome, std::chrono::milliseconds timeout);

}  // namespace platform
