// The ASan quarantine of a libFuzzer binary, in MB: included once by a
// target whose inputs allocate and free large blocks. Under the default
// quarantine of 256 MB every block an input takes is one no input has
// touched for thousands of inputs: cold in the caches and a page fault
// when first written. A quarantine that still holds what many inputs free
// catches a use after free within an input as before. The suite's corpus
// runner defines LLVMFuzzerTestOneInput to a name of its own and keeps the
// default.
//
// RYO_FUZZ_QUARANTINE_MB_STACKS(mb, frames) also sets how many frames ASan
// records of each allocation and free (30 by default): a target whose inputs
// make hundreds of small allocations inside a library spends much of an
// input recording them. What ASan catches is the same; a finding shows the
// shorter allocation and free stacks, and its reproducer replays with full
// ones in the suite's runner.
//
// RYO_FUZZ_QUARANTINE_MB_STACKS_KEPT(mb, frames) also keeps the pages the
// allocator gets back: by default it hands the free pages of each block size
// back to the system every five seconds, and a target whose inputs allocate
// and free thousands of blocks then faults them in again, page by page, with
// the TLB flushes of the hand-back. The pages a block gets are still
// poisoned and unpoisoned as before: what ASan catches is the same; the
// process keeps the memory its busiest input needed.
//
// RYO_FUZZ_QUARANTINE_MB_STACKS_UNFILLED(mb, frames) also leaves a block as
// the allocator finds it: by default ASan writes 0xbe over the first 4 KB of
// every block it hands out, and a target whose library takes and fills many
// blocks of kilobytes on every input (a parser's memory pools) pays that
// twice, and once more as a page copied when the block lies in a page the
// process shares with a child it forked. What ASan catches is the same; only
// a read of a byte nobody wrote sees what the memory held before, not 0xbe.
#pragma once

#ifndef LLVMFuzzerTestOneInput
// The options ASan reads before its environment's, as one string.
#define RYO_FUZZ_ASAN_OPTIONS(text) \
    extern "C" const char* __asan_default_options() { return text; }  // NOLINT
#define RYO_FUZZ_QUARANTINE_TEXT(mb) "quarantine_size_mb=" #mb
#define RYO_FUZZ_STACKS_TEXT(mb, frames) RYO_FUZZ_QUARANTINE_TEXT(mb) ":malloc_context_size=" #frames
#define RYO_FUZZ_QUARANTINE_MB(mb) RYO_FUZZ_ASAN_OPTIONS(RYO_FUZZ_QUARANTINE_TEXT(mb))
#define RYO_FUZZ_QUARANTINE_MB_STACKS(mb, frames) RYO_FUZZ_ASAN_OPTIONS(RYO_FUZZ_STACKS_TEXT(mb, frames))
#define RYO_FUZZ_QUARANTINE_MB_STACKS_KEPT(mb, frames) \
    RYO_FUZZ_ASAN_OPTIONS(RYO_FUZZ_STACKS_TEXT(mb, frames) ":allocator_release_to_os_interval_ms=-1")
#define RYO_FUZZ_QUARANTINE_MB_STACKS_UNFILLED(mb, frames) \
    RYO_FUZZ_ASAN_OPTIONS(RYO_FUZZ_STACKS_TEXT(mb, frames) ":max_malloc_fill_size=0")
#else
#define RYO_FUZZ_QUARANTINE_MB(mb)
#define RYO_FUZZ_QUARANTINE_MB_STACKS(mb, frames)
#define RYO_FUZZ_QUARANTINE_MB_STACKS_KEPT(mb, frames)
#define RYO_FUZZ_QUARANTINE_MB_STACKS_UNFILLED(mb, frames)
#endif
