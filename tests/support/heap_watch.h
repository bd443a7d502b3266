// Counts the heap allocations the calling thread makes while a watch is
// running, through the address sanitizer's allocator hooks (every malloc
// and operator new of the process passes them). Without the sanitizer the
// hooks are missing and Available() is false: a test then skips.
#pragma once

#include <cstddef>

extern "C" {
// The sanitizer's hook registration (weak: absent in a plain build).
// NOLINTNEXTLINE(bugprone-reserved-identifier)
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*)) __attribute__((weak));
}

namespace testheap {

class HeapWatch {
public:
    static bool Available() { return Install(); }

    HeapWatch()
    {
        Install();
        Counter() = 0;
        Watching() = true;
    }
    ~HeapWatch() { Watching() = false; }
    HeapWatch(const HeapWatch&) = delete;
    HeapWatch& operator=(const HeapWatch&) = delete;

    // Allocations of this thread since the watch started.
    long long Allocations() const { return Counter(); }

private:
    static long long& Counter()
    {
        thread_local long long count = 0;
        return count;
    }
    static bool& Watching()
    {
        thread_local bool watching = false;
        return watching;
    }
    static void OnMalloc(const volatile void*, std::size_t)
    {
        if (Watching()) ++Counter();
    }
    static void OnFree(const volatile void*) {}
    static bool Install()
    {
        static const bool installed =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        return installed;
    }
};

}  // namespace testheap
