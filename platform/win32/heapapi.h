// The process heap: blocks that one thread allocates and another frees (a
// worker's answer lines), and blocks whose size is asked back.
#pragma once

#include "win32/windef.h"

#define HEAP_ZERO_MEMORY 0x00000008

// The process's default heap (never null).
HANDLE GetProcessHeap();
// A block of `bytes` bytes (zeroed with HEAP_ZERO_MEMORY); null when out of
// memory. Zero bytes give a valid block of size 0.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
// TRUE when the block was freed; a null block is refused.
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// The size the block was allocated with; (SIZE_T)-1 for a null block.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
