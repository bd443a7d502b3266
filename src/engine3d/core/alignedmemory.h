// The engine's 16-byte aligned allocation: program blocks, the particle block
// buffer, effect objects and the other engine objects that hold matrices.
#pragma once

#include <cstddef>

// A block of size bytes aligned to alignment (a power of two); null when the
// allocation fails. Freed with AlignedFree only.
void* AlignedAlloc(size_t alignment, size_t size);
void AlignedFree(void* pointer);
inline void* AlignedAlloc16(size_t size) { return AlignedAlloc(16, size); }
// Aligned to 16 and cleared.
void* AlignedAllocZeroed16(size_t size);
