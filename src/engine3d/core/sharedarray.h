// Shared buffers: reference-counted, 16-byte aligned blocks of memory with a
// small "BUFF" header in front of the data, that carry file data from the
// reader thread to the resources built over it. A buffer can carry further
// buffers behind it in a chain, so that one reference keeps them all alive.
//
// A reference is a pointer to the first data byte (never to the header), or
// null; holding a non-null reference owns one count of its buffer. Counts are
// plain integers: a buffer moves between threads whole, and its references
// are then taken and dropped on one thread.
//
// Also the power-of-two helpers and the four-character tag comparison of the
// engine's loaders.
#pragma once

#include <cstddef>

#include "win32/windef.h"

// Allocates size data bytes behind a fresh header (count 1, no next buffer)
// and points reference at the data, which is not cleared. The reference is
// overwritten without being released. 1, or 0 with a null reference when the
// memory cannot be had.
int AllocateSharedArray(void** reference, std::size_t size);
// Drops the reference's count; the last count releases the next buffer of
// the chain and frees the buffer. The reference becomes null. Nothing for a
// null reference.
void ReleaseSharedArray(void** reference);
// Releases reference, then makes it refer to source's buffer with a count of
// its own (null when source is null). Never pass the reference as its own
// source. Returns reference.
void** AssignSharedArray(void** reference, void* source);
// Appends buffer (with a count of its own) behind the last buffer of
// reference's chain; answers how many buffers the chain held before, 0 for a
// null reference.
int ChainSharedArray(void** reference, void* buffer);
// The next buffer of the chain, borrowed: no count is taken.
void* GetChainedSharedArray(void* reference);
// The count of the referenced buffer (0 for null).
DWORD GetSharedArrayRefCount(const void* reference);
// How many shared buffers are alive in the process.
long GetLiveSharedArrayCount();

// 1 when n has exactly one bit set; 0 otherwise, 0 included.
int IsPowerOfTwo(DWORD n);
// The smallest power of two not below n: 1 for 0 and 1; 0 when n is above
// 2^31, where no 32-bit power of two is large enough.
DWORD RoundUpToPowerOfTwo(DWORD n);
// 1 when the four-character tags hold the same four bytes.
int TagEquals(DWORD a, DWORD b);
// Little-endian fields of file images (any alignment).
DWORD ReadLE32(const void* at);
WORD ReadLE16(const void* at);
// True when tag a is not after tag b: the four characters (in file order)
// compared first to last as signed bytes, the first difference deciding;
// equal tags give true. The loaders' version tests ("0200" not after the
// file's version).
bool TagNotAfter(DWORD a, DWORD b);
// A four-character tag from its text, in file order.
DWORD MakeTag(const char* text);
