/*
 * Keeps a reference count and a chain link in a header directly in front of the data, so a plain
 * data pointer is enough to reach both through HeaderOf. AllocateSharedArray starts a block with
 * one count, AssignSharedArray adds counts, and ReleaseSharedArray drops them and frees the block
 * with the last one. ChainSharedArray hangs a further block on the tail, and that link owns a
 * count until the block holding it is freed. Separate helpers deal with powers of two, four-byte
 * tags and file fields.
 */
#include "engine3d/core/sharedarray.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// The 16 bytes in front of the data.
struct SSharedArrayHeader {
    DWORD magic;
    DWORD count;
    void* next;
#if UINTPTR_MAX == 0xFFFFFFFFu
    DWORD reserved;
#endif
};
static_assert(sizeof(SSharedArrayHeader) == 16, "the data starts 16 bytes behind the header");

constexpr DWORD kMagic = 0x46465542;  // "BUFF"

std::atomic<long> g_liveArrays{0};

SSharedArrayHeader* HeaderOf(const void* reference)
{
    return reinterpret_cast<SSharedArrayHeader*>(static_cast<BYTE*>(const_cast<void*>(reference)) -
                                                 sizeof(SSharedArrayHeader));
}

}  // namespace

int AllocateSharedArray(void** reference, std::size_t size)
{
    *reference = nullptr;
    // Without this test the sum could wrap round and yield a block smaller than asked for.
    if (size > static_cast<std::size_t>(-1) - sizeof(SSharedArrayHeader)) return 0;
    void* block = AlignedAlloc16(sizeof(SSharedArrayHeader) + size);
    if (!block) return 0;
    auto* header = new (block) SSharedArrayHeader{};
    header->magic = kMagic;
    header->count = 1;
    header->next = nullptr;
    ++g_liveArrays;
    *reference = header + 1;
    return 1;
}

void ReleaseSharedArray(void** reference)
{
    void* data = *reference;
    if (!data) return;
    *reference = nullptr;
    SSharedArrayHeader* header = HeaderOf(data);
    if (header->count > 1) {
        --header->count;
        return;
    }
    // The rest of the chain goes first, so a chain is freed from its tail.
    ReleaseSharedArray(&header->next);
    header->~SSharedArrayHeader();
    AlignedFree16(header);
    --g_liveArrays;
}

void** AssignSharedArray(void** reference, void* source)
{
    // The release comes first, so source needs a count other than the one this reference holds.
    ReleaseSharedArray(reference);
    if (source) {
        ++HeaderOf(source)->count;
        *reference = source;
    }
    return reference;
}

int ChainSharedArray(void** reference, void* buffer)
{
    if (!*reference) return 0;
    int count = 1;
    SSharedArrayHeader* last = HeaderOf(*reference);
    while (last->next) {
        last = HeaderOf(last->next);
        ++count;
    }
    // The tail's next is null here, so the assignment releases nothing and only adds a count.
    AssignSharedArray(&last->next, buffer);
    return count;
}

void* GetChainedSharedArray(void* reference) { return HeaderOf(reference)->next; }

DWORD GetSharedArrayRefCount(const void* reference) { return reference ? HeaderOf(reference)->count : 0; }

long GetLiveSharedArrayCount() { return g_liveArrays.load(); }

int IsPowerOfTwo(DWORD n)
{
    if (n == 0) return 0;
    while ((n & 1) == 0) n >>= 1;
    return n == 1 ? 1 : 0;
}

DWORD RoundUpToPowerOfTwo(DWORD n)
{
    // Above 2^31 p would shift out to 0 and never reach n, so the loop would not end. For n = 5, p
    // goes 1, 2, 4, 8.
    if (n > 0x80000000u) return 0;
    DWORD p = 1;
    while (p < n) p <<= 1;
    return p;
}

bool TagNotAfter(DWORD a, DWORD b)
{
    // Copying to bytes keeps the file order; comparing the integers would let the last character
    // weigh most on a little-endian machine.
    signed char x[4], y[4];
    std::memcpy(x, &a, 4);
    std::memcpy(y, &b, 4);
    for (int i = 0; i < 4; ++i)
        if (x[i] != y[i]) return x[i] < y[i];
    return true;
}

DWORD MakeTag(const char* text)
{
    DWORD tag = 0;
    std::memcpy(&tag, text, 4);
    return tag;
}

int TagEquals(DWORD a, DWORD b)
{
    BYTE x[4], y[4];
    std::memcpy(x, &a, 4);
    std::memcpy(y, &b, 4);
    for (int i = 0; i < 4; ++i)
        if (x[i] != y[i]) return 0;
    return 1;
}

DWORD ReadLE32(const void* at)
{
    DWORD v;
    std::memcpy(&v, at, 4);
    return v;
}

WORD ReadLE16(const void* at)
{
    WORD v;
    std::memcpy(&v, at, 2);
    return v;
}
