#!/usr/bin/env python3
"""Runs a command and appends the CPU seconds it used (user + system, of the
command and everything it waited for) to a log: one line per run,
"<seconds>\t<kind>\t<output file>".

Used as the compiler and linker launcher of a measured build
(tools/dev/buildcost.sh): the wall time of a file in Ninja's log grows with
whatever else the machine runs, its CPU seconds do not.

usage: cputime.py <log> <kind> <command> [args...]
"""
import os
import resource
import sys


def output_of(args):
    for i, arg in enumerate(args):
        if arg == "-o" and i + 1 < len(args):
            return args[i + 1]
        if arg.startswith("-o") and len(arg) > 2:
            return arg[2:]
    return args[-1] if args else "?"


def main():
    if len(sys.argv) < 4:
        sys.stderr.write("usage: cputime.py <log> <kind> <command> [args...]\n")
        return 2
    log, kind, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    pid = os.fork()
    if pid == 0:
        try:
            os.execvp(args[0], args)
        finally:
            os._exit(127)
    _, status = os.waitpid(pid, 0)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    line = "%.3f\t%s\t%s\n" % (cpu, kind, output_of(args))
    # One short write in append mode: lines of parallel jobs do not interleave.
    fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, line.encode())
    finally:
        os.close(fd)
    return os.waitstatus_to_exitcode(status) if status else 0


if __name__ == "__main__":
    code = main()
    sys.exit(code if code >= 0 else 128 - code)
