/*
 * Replaces the process's allocation functions with ones that keep atomic totals and then use the C
 * library's allocator. Each entry point takes its own return address and hands it to Counted,
 * which updates the live bytes, the peak and the allocation counts, and calls Trace for the
 * program's own callers while tracing is on. Frees go through Uncounted, which subtracts the
 * block's usable size before the memory is released. The benchheap functions read or reset these
 * totals. For a trace the order is StartTrace, the code to examine, StopTrace, TracedCallers,
 * PrintCallers.
 */
#include "heap_count.h"

#include <malloc.h>

#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <new>

// The C library's allocator under its reserved names.
// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" {
// Calling plain malloc or free in this code would land in the replacements below and recurse, so
// the work is passed to these names.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
// The program's own code, as the linker lays it out.
extern char __executable_start;
extern char etext;
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_own{0};

bool FromProgram(const void* caller)
{
    const auto* c = static_cast<const char*>(caller);
    // The symbols mark the start and end of the program's code, and only their addresses matter. A
    // caller in a shared library lies outside the range.
    return c >= &__executable_start && c < &etext;
}

// The traced callers in a table of fixed size (tracing must not allocate).
constexpr std::size_t kTraceSlots = 4096;
std::atomic<bool> g_tracing{false};
std::atomic<const void*> g_traceAddress[kTraceSlots];
std::atomic<long long> g_traceCount[kTraceSlots];
// The calls that led to each caller's first traced allocation.
constexpr int kChainDepth = 10;
void* g_traceChain[kTraceSlots][kChainDepth];
int g_traceChainLength[kTraceSlots];
// Should backtrace itself allocate, the nested Trace on this thread sees the flag and does not
// unwind again.
thread_local bool t_unwinding = false;

void Trace(const void* caller)
{
    // Open addressing with linear probing: caller 0x401236 shifted by 2 is 0x10048D, which modulo
    // 4096 starts at slot 1165. When all slots are taken by other callers, the new caller is not
    // recorded.
    std::size_t slot = (reinterpret_cast<std::uintptr_t>(caller) >> 2) % kTraceSlots;
    for (std::size_t probe = 0; probe < kTraceSlots; ++probe, slot = (slot + 1) % kTraceSlots) {
        const void* expected = nullptr;
        // The exchange claims an empty slot atomically. If it fails, expected holds the address
        // already there, which is either this caller or a collision that moves on to the next
        // slot.
        if (g_traceAddress[slot].compare_exchange_strong(expected, caller)) {
            ++g_traceCount[slot];
            if (!t_unwinding) {
                t_unwinding = true;
                g_traceChainLength[slot] = backtrace(g_traceChain[slot], kChainDepth);
                t_unwinding = false;
            }
            return;
        }
        if (expected == caller) {
            ++g_traceCount[slot];
            return;
        }
    }
}

void* Counted(void* p, const void* caller)
{
    if (p) {
        // The usable size, not the requested one, is added, because it can be asked again at the
        // free without storing anything beside the block.
        const long long live = g_live += static_cast<long long>(malloc_usable_size(p));
        long long peak = g_peak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak, so the loop ends when this thread has stored its value
        // or another has stored one at least as large.
        while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {}
        g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (FromProgram(caller)) {
            g_own.fetch_add(1, std::memory_order_relaxed);
            if (g_tracing.load(std::memory_order_relaxed)) Trace(caller);
        }
    }
    return p;
}

void Uncounted(void* p)
{
    // The block must still be allocated here, since its size is read from the allocator.
    if (p) g_live -= static_cast<long long>(malloc_usable_size(p));
}

void* New(std::size_t size, const void* caller)
{
    // Size 0 becomes 1, so that a null result means failure alone. The caller is a parameter
    // because a return address taken here would point into operator new.
    void* p = Counted(__libc_malloc(size ? size : 1), caller);
    if (!p) throw std::bad_alloc();
    return p;
}

void* NewAligned(std::size_t size, std::align_val_t alignment, const void* caller)
{
    void* p = Counted(__libc_memalign(static_cast<std::size_t>(alignment), size ? size : 1), caller);
    if (!p) throw std::bad_alloc();
    return p;
}

void Delete(void* p)
{
    Uncounted(p);
    __libc_free(p);
}

}  // namespace

namespace benchheap {

Counts Now()
{
    Counts c;
    c.allocations = g_allocations.load();
    c.ownAllocations = g_own.load();
    c.live = g_live.load();
    return c;
}

long long Peak() { return g_peak.load(); }

// The peak restarts from the bytes alive now: with 1,000 alive, a later 500 byte block that is
// freed again leaves a peak of at least 1,500.
void ResetPeak() { g_peak = g_live.load(); }

void StartTrace()
{
    for (std::size_t i = 0; i < kTraceSlots; ++i) {
        g_traceAddress[i] = nullptr;
        g_traceCount[i] = 0;
        // The chains themselves need no clearing, because a length of 0 hides the old frames.
        g_traceChainLength[i] = 0;
    }
    // The unwinder loads what it needs on its first use, before tracing.
    void* frames[2];
    backtrace(frames, 2);
    g_tracing = true;
}

void StopTrace() { g_tracing = false; }

// Call it after StopTrace: the vectors filled here allocate from the program's own code and would
// enter the table while it is read.
std::vector<Caller> TracedCallers()
{
    std::vector<Caller> callers;
    for (std::size_t i = 0; i < kTraceSlots; ++i)
        if (const void* a = g_traceAddress[i].load()) {
            Caller c{a, g_traceCount[i].load(), {}};
            for (int f = 0; f < g_traceChainLength[i]; ++f)
                if (FromProgram(g_traceChain[i][f])) c.chain.push_back(g_traceChain[i][f]);
            callers.push_back(std::move(c));
        }
    std::sort(callers.begin(), callers.end(), [](const Caller& a, const Caller& b) { return a.count > b.count; });
    return callers;
}

namespace {

// "function at file:line" of an address in this program.
void PrintAddress(const char* program, const void* address)
{
    // Addresses relative to the program's start, as addr2line reads a
    // position-independent program; one byte back into the call.
    const auto offset = static_cast<std::uintptr_t>(static_cast<const char*>(address) - &__executable_start) - 1;
    char command[4300];
    std::snprintf(command, sizeof command, "addr2line -f -C -i -p -e '%s' 0x%zx", program,
                  static_cast<std::size_t>(offset));
    // addr2line writes to the same output from its own process, so text still buffered here would
    // otherwise appear after its line.
    std::fflush(stdout);
    if (std::system(command) != 0) std::printf("?\n");
}

}  // namespace

void PrintCallers(const std::vector<Caller>& callers, std::size_t top, std::size_t chainDepth)
{
    char program[4096] = {};
    // readlink adds no terminating zero; the cleared buffer and the one byte held back supply it.
    const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
    if (n <= 0) return;
    for (std::size_t i = 0; i < callers.size() && i < top; ++i) {
        // The count is printed as it was passed in, so totals over several runs must be divided by
        // the number of runs beforehand.
        std::printf("%8lld per run: ", callers[i].count);
        PrintAddress(program, callers[i].address);
        // The chain's first frames are the hooks and the caller itself.
        std::size_t shown = 0;
        // Frames are skipped up to and including the caller's own address. If the recorded depth
        // did not reach it, no chain is printed.
        bool pastCaller = false;
        for (const void* frame : callers[i].chain) {
            if (!pastCaller) {
                pastCaller = frame == callers[i].address;
                continue;
            }
            // With a chainDepth of 0 this stops at the first frame; with 2 it prints two and stops
            // at the third.
            if (shown++ == chainDepth) break;
            std::printf("                   from ");
            PrintAddress(program, frame);
        }
    }
}

}  // namespace benchheap

extern "C" {
// The return address has to be taken in the entry point itself, where level 0 is the code that
// asked for memory.
void* malloc(std::size_t size) { return Counted(__libc_malloc(size), __builtin_return_address(0)); }
void* calloc(std::size_t count, std::size_t size)
{
    return Counted(__libc_calloc(count, size), __builtin_return_address(0));
}
void* realloc(void* p, std::size_t size)
{
    // The old size is taken off first, because after the call p may no longer be a valid block. A
    // successful realloc then counts as one more allocation.
    Uncounted(p);
    return Counted(__libc_realloc(p, size), __builtin_return_address(0));
}
void free(void* p) { Delete(p); }
void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size), __builtin_return_address(0));
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size), __builtin_return_address(0));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* p = Counted(__libc_memalign(alignment, size), __builtin_return_address(0));
    // The error is the return value, and *out stays untouched.
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
}

// The global operator new and delete count their caller, not themselves.
void* operator new(std::size_t size) { return New(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return New(size, __builtin_return_address(0)); }
// The nothrow forms skip New, so a failure comes back as null instead of an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Counted(__libc_malloc(size ? size : 1), __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Counted(__libc_malloc(size ? size : 1), __builtin_return_address(0));
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return NewAligned(size, alignment, __builtin_return_address(0));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return NewAligned(size, alignment, __builtin_return_address(0));
}
// Size and alignment arguments are ignored in all the forms: Delete asks the allocator for the
// size, and blocks from __libc_memalign are released by __libc_free like others.
void operator delete(void* p) noexcept { Delete(p); }
void operator delete[](void* p) noexcept { Delete(p); }
void operator delete(void* p, std::size_t) noexcept { Delete(p); }
void operator delete[](void* p, std::size_t) noexcept { Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Delete(p); }
