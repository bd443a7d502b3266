/*
 * Serves the heap calls from the C allocator, with a header in front of each block that records
 * its requested size. HeapSize and HeapFree step back from the caller's pointer to that header, so
 * both need exactly a pointer that HeapAlloc returned.
 */
#include "win32/heapapi.h"

#include <cstdlib>
#include <cstring>

namespace {

// Each block carries its size in front of it, aligned for any type.
struct alignas(16) BlockHeader {
    SIZE_T size;
};

int g_processHeap;

}  // namespace

HANDLE GetProcessHeap() { return reinterpret_cast<HANDLE>(&g_processHeap); }

LPVOID HeapAlloc(HANDLE, DWORD flags, SIZE_T bytes)
{
    // Keeps header plus bytes from wrapping round to a small allocation.
    if (bytes > SIZE_T(-1) - sizeof(BlockHeader)) return nullptr;
    void* raw = (flags & HEAP_ZERO_MEMORY) ? std::calloc(1, sizeof(BlockHeader) + bytes)
                                           : std::malloc(sizeof(BlockHeader) + bytes);
    if (!raw) return nullptr;
    auto* header = static_cast<BlockHeader*>(raw);
    header->size = bytes;
    return header + 1;
}

BOOL HeapFree(HANDLE, DWORD, LPVOID block)
{
    if (!block) return FALSE;
    std::free(static_cast<BlockHeader*>(block) - 1);
    return TRUE;
}

SIZE_T HeapSize(HANDLE, DWORD, LPCVOID block)
{
    if (!block) return SIZE_T(-1);
    return (static_cast<const BlockHeader*>(block) - 1)->size;
}
