#include "engine3d/core/alignedmemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

void* AlignedAlloc(size_t alignment, size_t size)
{
    if (alignment < sizeof(void*)) alignment = sizeof(void*);
    // aligned_alloc wants a multiple of the alignment; a size of 0 still
    // gives a block of its own.
    size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded < size) return nullptr;
    if (rounded == 0) rounded = alignment;
    return std::aligned_alloc(alignment, rounded);
}

void AlignedFree(void* pointer) { std::free(pointer); }

void* AlignedAllocZeroed16(size_t size)
{
    void* block = AlignedAlloc16(size);
    if (block) std::memset(block, 0, size);
    return block;
}
