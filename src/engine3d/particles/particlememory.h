// Particle memory: one block buffer split into power-of-two blocks by a
// buddy scheme, and record pages that particle groups take from it.
//
// The buffer is one 16-byte aligned allocation: a 16-byte head ("EBUF", the
// creator and, in its last word, the smallest order found not to fit since a
// block was last given back) and the root block. A block that has been split
// s times is its head (order N - s) and s buddies at B + 2^(N-k), k = 1..s,
// found by address arithmetic alone. A record page is a block in use whose header is extended
// to 32 bytes; it hands out fixed-size records from a free list and keeps
// those in use on a live list. Every link stored in the buffer (pages of a
// group, records of a list) is a 32-bit offset from the buffer's first byte,
// 0 meaning none, and is resolved through a bounds-checked accessor.
#pragma once

#include "common/currentcontext.h"
#include "engine3d/particles/particleprogram.h"
#include "win32/windef.h"

inline constexpr DWORD kBlockBufferMagic = 0x46554245;  // "EBUF"
inline constexpr DWORD kBlockBufferHeadSize = 16;
inline constexpr int kMinBlockOrder = 10;
inline constexpr DWORD kParticleBufferSize = 0x400000;
inline constexpr DWORD kParticlePageHeadSize = 32;
inline constexpr WORD kParticleRecordLive = 7;

enum : WORD { BLOCK_ROOT = 1, BLOCK_HEAD_IN_USE = 2 };

struct SBlockHeader {
    BYTE order;   // log2 of the size when the block was made
    BYTE splits;  // how many times its head has been halved
    WORD flags;   // BLOCK_ROOT, BLOCK_HEAD_IN_USE
    DWORD size;   // 2^order
};
static_assert(sizeof(SBlockHeader) == 8, "block headers are 8 bytes");

// The first 16 bytes of every particle record.
struct SParticleRecord {
    DWORD size;  // from the group's template
    WORD shape;  // from the template
    WORD state;  // kParticleRecordLive or 0
    DWORD prev;  // offsets in the buffer
    DWORD next;
};
static_assert(sizeof(SParticleRecord) == 16, "record headers are 16 bytes");

struct SParticlePage {
    SBlockHeader block;
    WORD capacity;
    WORD live;
    DWORD owner;  // the owning group's tag
    DWORD prev;   // pages of the group, offsets in the buffer
    DWORD next;
    DWORD freeHead;  // records, offsets in the buffer
    DWORD liveHead;
};
static_assert(sizeof(SParticlePage) == kParticlePageHeadSize, "page heads are 32 bytes");

class CBlockBuffer {
public:
    // A buffer whose root block is the smallest power of two not below size
    // (at least 2^10); the creator's address is kept in the head. The root
    // block, or null when the allocation fails.
    static SBlockHeader* Create(const void* creator, DWORD size);
    // Frees the whole buffer that the block belongs to.
    static void Destroy(SBlockHeader* block);
};

// The first byte of the buffer that block belongs to (16 bytes before its
// root); null for a chain that leads nowhere.
BYTE* FindBufferRoot(const SBlockHeader* block);
// A block of 2^order bytes from block (its head or one of its buddies), or
// null.
SBlockHeader* AllocateBlock(SBlockHeader* block, int order);
// False when the buffer of root has refused a block of this order (or a
// smaller one) since a block was last given back, so that AllocateBlock
// would refuse it at once; true otherwise, though it may still fail.
BOOL MayAllocateBlock(const SBlockHeader* root, int order);
// Gives the head back and merges free buddies into their parents.
void FreeBlock(SBlockHeader* block);

// The page state of a particle group (its record template, page-size counts,
// page chain and current page) lives in CParticleGroup.
class CParticlePage {
public:
    // Makes the block a page of the group's records, all free.
    static void Init(SParticlePage* page, const CParticleGroup* group);
    // Every page of the chain: no live record, every record free in address
    // order.
    static void Reset(SParticlePage* page);
    // The first free record of the chain from page, now live; *outPage the
    // page it came from. Null when every page is full.
    static SParticleRecord* Acquire(SParticlePage* page, SParticlePage** outPage);
    static void Release(SParticlePage* page, SParticleRecord* record);
    static void Append(SParticlePage* page, SParticlePage* added);
    static void Unlink(SParticlePage* page);

    // Links resolved against the page's buffer; null for 0 or a link outside
    // it.
    static SParticlePage* Next(const SParticlePage* page);
    static SParticlePage* Prev(const SParticlePage* page);
    static SParticleRecord* FirstFree(const SParticlePage* page);
    static SParticleRecord* FirstLive(const SParticlePage* page);
    static SParticleRecord* NextRecord(const SParticlePage* page, const SParticleRecord* record);
    // The buffer the page lies in (its first byte and length; null and 0
    // for a chain that leads nowhere), found once to resolve the links of
    // many records against it.
    static void GetBuffer(const SParticlePage* page, BYTE** base, DWORD* length);
    static SParticleRecord* NextRecordIn(BYTE* base, DWORD length, const SParticleRecord* record);
};

// Unlinks and frees every page of the chain from page.
void FreeBlockChain(SParticlePage* page);

// The one particle buffer that effect managers share, with the count of the
// initialised managers that use it. The application owns the holder, a test
// its own; the functions below use the current holder.
class CParticleBufferShare : public CCurrentContext<CParticleBufferShare> {
public:
    CParticleBufferShare() = default;
    ~CParticleBufferShare() { Destroy(); }

    // Makes the buffer unless it exists; the buffer.
    SBlockHeader* Create(const void* creator, DWORD size);
    void Destroy();
    SBlockHeader* Get() const { return m_pRoot; }
    // The managers that use the buffer: the count after the change.
    int AddUser() { return ++m_nUsers; }
    int RemoveUser() { return --m_nUsers; }
    int GetUsers() const { return m_nUsers; }
    // The room of the particle groups' render items.
    CFrameItemPool& GetFrameItemPool() { return m_frameItems; }

private:
    SBlockHeader* m_pRoot = nullptr;
    int m_nUsers = 0;
    CFrameItemPool m_frameItems;
};
SBlockHeader* CreateParticleBuffer(const void* creator, DWORD size);
void DestroyParticleBuffer();
SBlockHeader* GetParticleBuffer();
