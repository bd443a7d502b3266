// The heap as a benchmark program sees it: linking this library replaces the
// process's allocator entry points (malloc and kin, and the global operator
// new and delete) with counting ones that pass on to the C library's
// allocator. An allocation counts as the program's own when it was asked
// from code linked into the program itself (our libraries are static), not
// from a shared library such as the GL driver.
#pragma once

#include <cstddef>
#include <vector>

namespace benchheap {

struct Counts {
    long long allocations = 0;     // every allocation of the process
    long long ownAllocations = 0;  // those asked from the program's own code
    long long live = 0;            // usable bytes alive
};

Counts Now();
// The largest live byte count since the last ResetPeak (which starts it at
// the bytes alive then).
long long Peak();
void ResetPeak();

// While tracing, the program's own allocations are counted by the address
// they were asked from (for finding what allocates in a steady loop).
void StartTrace();
void StopTrace();
struct Caller {
    const void* address = nullptr;  // the return address into the asking code
    long long count = 0;
    // The calls in the program that led to its first traced allocation,
    // innermost first.
    std::vector<const void*> chain;
};
// The traced callers, most allocations first.
std::vector<Caller> TracedCallers();
// "function at file:line" of each caller, by addr2line on this program,
// and of up to `chainDepth` calls that led to it.
void PrintCallers(const std::vector<Caller>& callers, std::size_t top, std::size_t chainDepth = 0);

}  // namespace benchheap
