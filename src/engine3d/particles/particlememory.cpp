/*
 * Carves one aligned buffer into power-of-two blocks and formats blocks as pages of equal-sized
 * records for particle groups. A group takes a record from the first page of its chain that has
 * room, and otherwise allocates a block from the shared buffer for another page. Pages and records
 * link by byte offsets from the buffer's start, 0 meaning none, so following a link needs the
 * base, found by climbing from a block to its root. A separate pool recycles chunks outside the
 * buffer.
 */
#include "engine3d/particles/particlememory.h"

#include <cstring>

#include "engine3d/core/alignedmemory.h"

namespace {

BYTE* Bytes(const void* p) { return const_cast<BYTE*>(static_cast<const BYTE*>(p)); }

SBlockHeader* At(SBlockHeader* block, DWORD offset) { return reinterpret_cast<SBlockHeader*>(Bytes(block) + offset); }

bool HeadInUse(const SBlockHeader* b) { return (b->flags & BLOCK_HEAD_IN_USE) != 0; }

// Neither split nor in use.
bool EntirelyFree(const SBlockHeader* b) { return b->splits == 0 && !HeadInUse(b); }

// Buddy k has order - k as its own order, from k = 1, the upper half, down to k = splits, the
// smallest. With order 10 and 3 splits the buddies lie at 512, 256 and 128, and the head keeps the
// first 128 bytes.
SBlockHeader* Buddy(SBlockHeader* b, int k) { return At(b, 1u << (b->order - k)); }

// The last word of the buffer head remembers the smallest order that a
// search from the root found no room for, plus one (0: none). Taking blocks
// only ever removes room, so every order from it up stays refused until a
// block is given back: a full buffer then refuses a request at once instead
// of visiting every block again. Giving any block back forgets it.
constexpr DWORD kFullFromAt = 12;

DWORD FullFrom(const BYTE* base)
{
    DWORD v;
    std::memcpy(&v, base + kFullFromAt, 4);
    return v;
}
void SetFullFrom(BYTE* base, DWORD v) { std::memcpy(base + kFullFromAt, &v, 4); }

// The smallest buddy that can hold the request first.
SBlockHeader* Search(SBlockHeader* block, int order)
{
    const int n = block->order;
    if (n < order) return nullptr;
    // How many splits bring the head down to the requested order: a block of order 10 asked for
    // order 7 gives 3.
    int i = n - order;
    int s = block->splits;
    if (s == i && !HeadInUse(block)) {
        block->flags |= BLOCK_HEAD_IN_USE;
        return block;
    }
    // A head in use cannot be split further: only its buddies are left.
    if (s < i && HeadInUse(block)) i = s;
    // The head is free but too large, so each split cuts off its upper half as a free buddy. Three
    // splits at order 10 write headers at 512, 256 and 128.
    if (i > s) {
        while (s < i) {
            ++s;
            *At(block, 1u << (n - s)) = {static_cast<BYTE>(n - s), 0, 0, 1u << (n - s)};
        }
        block->splits = static_cast<BYTE>(s);
        block->flags |= BLOCK_HEAD_IN_USE;
        return block;
    }
    // Smaller k mean larger buddies, so those are broken up last. At i = 0 no buddy can hold the
    // request.
    for (int k = i; k >= 1; --k)
        if (SBlockHeader* found = Search(Buddy(block, k), order)) return found;
    return nullptr;
}

// The buffer a page lies in: its first byte and its whole length.
struct SBufferView {
    BYTE* base = nullptr;
    DWORD length = 0;

    SBufferView(BYTE* b, DWORD l) : base(b), length(l) {}
    // The pointer must be the start of a block, as a page is, because its header is read to climb
    // to the root. A record's address will not do.
    explicit SBufferView(const void* inside)
    {
        base = FindBufferRoot(static_cast<const SBlockHeader*>(inside));
        if (base)
            length = kBlockBufferHeadSize + reinterpret_cast<const SBlockHeader*>(base + kBlockBufferHeadSize)->size;
    }
    template <class T>
    T* Resolve(DWORD offset) const
    {
        // Offset 0 lies in the buffer head, so an empty link gives null. Checking the length first
        // keeps the subtraction from wrapping.
        if (!base || offset < kBlockBufferHeadSize || offset > length || length - offset < sizeof(T)) return nullptr;
        return reinterpret_cast<T*>(base + offset);
    }
    DWORD Offset(const void* p) const { return p ? static_cast<DWORD>(Bytes(p) - base) : 0; }
};

DWORD RecordSize(const CParticleGroup* group)
{
    DWORD r = 0;
    if (group && group->recordTemplate) std::memcpy(&r, group->recordTemplate, 4);
    return r;
}

}  // namespace

// Rounds the size up to a power of two and gives null above 2^31 or when the allocation fails.
// Destroy takes any block of the buffer, since it climbs to the root.
SBlockHeader* CBlockBuffer::Create(const void* creator, DWORD size)
{
    int order = kMinBlockOrder;
    while (order < 31 && (1u << order) < size) ++order;
    if ((1u << order) < size) return nullptr;
    BYTE* base = static_cast<BYTE*>(AlignedAlloc16(kBlockBufferHeadSize + (size_t{1} << order)));
    if (!base) return nullptr;
    std::memset(base, 0, kBlockBufferHeadSize);
    const DWORD magic = kBlockBufferMagic;
    std::memcpy(base, &magic, 4);
    std::memcpy(base + 4, &creator, sizeof(creator) < 12 ? sizeof(creator) : 12);
    auto* root = reinterpret_cast<SBlockHeader*>(base + kBlockBufferHeadSize);
    *root = {static_cast<BYTE>(order), 0, BLOCK_ROOT, 1u << order};
    return root;
}

void CBlockBuffer::Destroy(SBlockHeader* block)
{
    if (BYTE* base = FindBufferRoot(block)) AlignedFree(base);
}

BYTE* FindBufferRoot(const SBlockHeader* block)
{
    // A block's parent lies 2^order bytes before it; a root is at most 31
    // steps up.
    for (int steps = 0; block && steps <= 32; ++steps) {
        if (block->flags & BLOCK_ROOT) return Bytes(block) - kBlockBufferHeadSize;
        if (block->order > 31) return nullptr;
        block = reinterpret_cast<const SBlockHeader*>(Bytes(block) - (size_t{1} << block->order));
    }
    return nullptr;
}

SBlockHeader* AllocateBlock(SBlockHeader* block, int order)
{
    if (!block || order < 0) return nullptr;
    // A search below the root sees only part of the buffer, so its failure must not be remembered
    // for the whole.
    if (!(block->flags & BLOCK_ROOT)) return Search(block, order);
    BYTE* base = FindBufferRoot(block);  // the root: its own buffer head
    const DWORD fullFrom = FullFrom(base);
    if (fullFrom != 0 && static_cast<DWORD>(order) + 1 >= fullFrom) return nullptr;
    SBlockHeader* found = Search(block, order);
    if (!found) SetFullFrom(base, static_cast<DWORD>(order) + 1);
    return found;
}

// Visits no block. For a root, FALSE means AllocateBlock would fail, but TRUE is no promise: a
// search may still find no room.
BOOL MayAllocateBlock(const SBlockHeader* root, int order)
{
    const BYTE* base = root && (root->flags & BLOCK_ROOT) ? FindBufferRoot(root) : nullptr;
    if (!base || order < 0) return FALSE;
    const DWORD fullFrom = FullFrom(base);
    return fullFrom == 0 || static_cast<DWORD>(order) + 1 < fullFrom;
}

void FreeBlock(SBlockHeader* block)
{
    if (!block) return;
    if (BYTE* base = FindBufferRoot(block)) SetFullFrom(base, 0);
    // With the head free, its smallest buddy is of equal size and directly behind it, so dropping
    // a split joins the two. At order 10 with 3 splits and free buddies, the head grows from 128
    // to 256, 512 and 1024 bytes.
    block->flags &= ~BLOCK_HEAD_IN_USE;
    while (block->splits > 0 && EntirelyFree(Buddy(block, block->splits))) --block->splits;
    if (block->splits != 0) return;
    // Merge upward while the block is its parent's smallest buddy.
    while (!(block->flags & BLOCK_ROOT)) {
        SBlockHeader* parent = reinterpret_cast<SBlockHeader*>(Bytes(block) - (size_t{1} << block->order));
        // Only the smallest buddy borders on the head: under a parent of order 10 with 3 splits,
        // that is the one of order 7. A larger one stays behind as entirely free, and the merging
        // loops take it in once the smaller ones are gone.
        if (parent->order != block->order + parent->splits || HeadInUse(parent)) return;
        --parent->splits;
        while (parent->splits != 0 && EntirelyFree(Buddy(parent, parent->splits))) --parent->splits;
        if (parent->splits != 0) return;
        block = parent;
    }
}

DWORD CParticleGroup::GetRecordSize() const { return RecordSize(this); }

void CParticlePage::Init(SParticlePage* page, const CParticleGroup* group)
{
    const DWORD r = RecordSize(group);
    // size is that of the unsplit block; 1024 bytes with 3 splits leave 128 for the page.
    const DWORD bytes = page->block.size >> page->block.splits;
    // Records smaller than their own header cannot be linked.
    DWORD capacity =
        r >= sizeof(SParticleRecord) && bytes > kParticlePageHeadSize ? (bytes - kParticlePageHeadSize) / r : 0;
    if (capacity > 0xFFFF) capacity = 0xFFFF;
    page->capacity = static_cast<WORD>(capacity);
    page->live = 0;
    page->owner = group->tag;
    page->prev = page->next = 0;
    page->liveHead = 0;
    const SBufferView view(page);
    BYTE* first = Bytes(page) + kParticlePageHeadSize;
    page->freeHead = capacity ? view.Offset(first) : 0;
    for (DWORD k = 0; k < capacity; ++k) {
        BYTE* at = first + std::size_t{k} * r;
        // The copy covers the link fields too, so they are set after it. It also brings the record
        // size that Reset steps by.
        std::memcpy(at, group->recordTemplate, r);
        auto* record = reinterpret_cast<SParticleRecord*>(at);
        record->prev = k ? view.Offset(at - r) : 0;
        record->next = k + 1 < capacity ? view.Offset(at + r) : 0;
    }
}

SParticlePage* CParticlePage::Next(const SParticlePage* page)
{
    return page ? SBufferView(page).Resolve<SParticlePage>(page->next) : nullptr;
}
SParticlePage* CParticlePage::Prev(const SParticlePage* page)
{
    return page ? SBufferView(page).Resolve<SParticlePage>(page->prev) : nullptr;
}
SParticleRecord* CParticlePage::FirstFree(const SParticlePage* page)
{
    return SBufferView(page).Resolve<SParticleRecord>(page->freeHead);
}
SParticleRecord* CParticlePage::FirstLive(const SParticlePage* page)
{
    return SBufferView(page).Resolve<SParticleRecord>(page->liveHead);
}
SParticleRecord* CParticlePage::NextRecord(const SParticlePage* page, const SParticleRecord* record)
{
    return record ? SBufferView(page).Resolve<SParticleRecord>(record->next) : nullptr;
}
// With NextRecordIn a caller climbs to the root once for a whole walk; NextRecord climbs for each
// record.
void CParticlePage::GetBuffer(const SParticlePage* page, BYTE** base, DWORD* length)
{
    const SBufferView view(page);
    *base = view.base;
    *length = view.length;
}
SParticleRecord* CParticlePage::NextRecordIn(BYTE* base, DWORD length, const SParticleRecord* record)
{
    return record ? SBufferView(base, length).Resolve<SParticleRecord>(record->next) : nullptr;
}

// Frees the records of this page and those after it but keeps the blocks. Apart from state and
// links, record contents stay.
void CParticlePage::Reset(SParticlePage* page)
{
    for (; page; page = Next(page)) {
        const SBufferView view(page);
        page->live = 0;
        page->liveHead = 0;
        if (page->capacity == 0) continue;
        // The record size is the first word of every record.
        auto* first = reinterpret_cast<SParticleRecord*>(Bytes(page) + kParticlePageHeadSize);
        const DWORD r = first->size;
        page->freeHead = view.Offset(first);
        for (DWORD k = 0; k < page->capacity; ++k) {
            auto* record = reinterpret_cast<SParticleRecord*>(Bytes(first) + std::size_t{k} * r);
            record->state = 0;
            record->prev = k ? view.Offset(Bytes(record) - r) : 0;
            record->next = k + 1 < page->capacity ? view.Offset(Bytes(record) + r) : 0;
        }
    }
}

namespace {

// The first page of the chain from page that has a free record, or null.
// Every page of the chain lies in the first one's buffer (its links are
// resolved in it): the buffer is found once, not again for each full page
// passed over.
SParticlePage* FirstPageWithRoom(const SBufferView& view, SParticlePage* page)
{
    while (page && !view.Resolve<SParticleRecord>(page->freeHead)) page = view.Resolve<SParticlePage>(page->next);
    return page;
}

}  // namespace

// Moves a record from the free list to the front of the live list, so the newest comes first. Both
// lists use the same link fields, so a record can be on only one.
SParticleRecord* CParticlePage::Acquire(SParticlePage* page, SParticlePage** outPage)
{
    if (!page) return nullptr;
    const SBufferView view(page);
    page = FirstPageWithRoom(view, page);
    if (!page) return nullptr;
    SParticleRecord* record = view.Resolve<SParticleRecord>(page->freeHead);
    page->freeHead = record->next;
    if (SParticleRecord* next = view.Resolve<SParticleRecord>(record->next)) next->prev = 0;
    record->prev = 0;
    record->next = page->liveHead;
    if (SParticleRecord* head = view.Resolve<SParticleRecord>(page->liveHead)) head->prev = view.Offset(record);
    page->liveHead = view.Offset(record);
    record->state = kParticleRecordLive;
    ++page->live;
    if (outPage) *outPage = page;
    return record;
}

// The record must be a live one of this page. Afterwards its next link leads into the free list,
// so a walk over the live list has to read the successor before this call.
void CParticlePage::Release(SParticlePage* page, SParticleRecord* record)
{
    const SBufferView view(page);
    const DWORD self = view.Offset(record);
    record->state = 0;
    if (page->liveHead == self) page->liveHead = record->next;
    if (SParticleRecord* prev = view.Resolve<SParticleRecord>(record->prev)) prev->next = record->next;
    if (SParticleRecord* next = view.Resolve<SParticleRecord>(record->next)) next->prev = record->prev;
    record->prev = 0;
    record->next = page->freeHead;
    if (SParticleRecord* head = view.Resolve<SParticleRecord>(page->freeHead)) head->prev = self;
    page->freeHead = self;
    if (page->live) --page->live;
}

// Adds a single page, as its own next link is cleared. Both must lie in one buffer, because the
// offsets are measured from the chain's base.
void CParticlePage::Append(SParticlePage* page, SParticlePage* added)
{
    const SBufferView view(page);
    while (SParticlePage* next = Next(page)) page = next;
    page->next = view.Offset(added);
    added->prev = view.Offset(page);
    added->next = 0;
}

void CParticlePage::Unlink(SParticlePage* page)
{
    const SBufferView view(page);
    SParticlePage* prev = Prev(page);
    SParticlePage* next = Next(page);
    if (prev) prev->next = view.Offset(next);
    if (next) next->prev = view.Offset(prev);
    page->prev = page->next = 0;
}

void FreeBlockChain(SParticlePage* page)
{
    while (page) {
        SParticlePage* next = CParticlePage::Next(page);
        CParticlePage::Unlink(page);
        FreeBlock(&page->block);
        page = next;
    }
}

namespace {

// The order of the blocks a group's pages take.
int PageOrder(const CParticleGroup* group)
{
    // Computed in 64 bits so that the product does not wrap at 32. A need of 5000 bytes gives
    // order 13, or 8192 bytes, unless the minimum order is higher; Init fills the slack with extra
    // records.
    const unsigned long long need =
        static_cast<unsigned long long>(group->pageCount1) * group->pageCount2 * group->GetRecordSize() +
        kParticlePageHeadSize;
    int order = kMinBlockOrder;
    while (order < 31 && (1ull << order) < need) ++order;
    return order;
}

}  // namespace

SParticleRecord* CParticleGroup::AcquireRecord(CParticleGroup* group)
{
    if (group->firstPage)
        if (SParticleRecord* record = CParticlePage::Acquire(group->firstPage, &group->currentPage)) return record;
    SBlockHeader* root = GetParticleBuffer();
    if (!root) return nullptr;
    auto* page = reinterpret_cast<SParticlePage*>(AllocateBlock(root, PageOrder(group)));
    if (!page) return nullptr;
    CParticlePage::Init(page, group);
    if (group->firstPage)
        CParticlePage::Append(group->firstPage, page);
    else
        group->firstPage = page;
    return CParticlePage::Acquire(page, &group->currentPage);
}

// FALSE means AcquireRecord would fail now. After TRUE it can still give null, if the buffer is
// full but no search has found that out.
BOOL CParticleGroup::MayAcquireRecord(const CParticleGroup* group)
{
    if (!group) return FALSE;
    if (SParticlePage* first = group->firstPage)
        if (FirstPageWithRoom(SBufferView(first), first)) return TRUE;
    const SBlockHeader* root = GetParticleBuffer();
    return root && MayAllocateBlock(root, PageOrder(group));
}

// Gives back at most one page per call, the last of the chain.
void CParticleGroup::TrimPages(CParticleGroup* group)
{
    SParticlePage* last = group->firstPage;
    if (!last) return;
    while (SParticlePage* next = CParticlePage::Next(last)) last = next;
    if (last->live != 0) return;
    if (last == group->firstPage) {
        group->firstPage = nullptr;
    } else {
        const SParticlePage* prev = CParticlePage::Prev(last);
        // An empty last page goes only while the one before it is under three quarters live: of
        // 100 records, 74 free it and 75 keep it. This avoids freeing and allocating a page in
        // quick turns.
        if (!prev || static_cast<DWORD>(prev->live) * 4 >= static_cast<DWORD>(prev->capacity) * 3) return;
    }
    // firstPage is already settled, so this becomes null when the only page goes.
    if (group->currentPage == last) group->currentPage = group->firstPage;
    CParticlePage::Unlink(last);
    FreeBlock(&last->block);
}

void CParticleGroup::ReleasePages(CParticleGroup* group)
{
    FreeBlockChain(group->firstPage);
    group->firstPage = group->currentPage = nullptr;
}

// An existing buffer is returned as it is, ignoring the new creator and size. Calls are not
// counted: one Destroy ends it.
SBlockHeader* CParticleBufferShare::Create(const void* creator, DWORD size)
{
    if (!m_pRoot) m_pRoot = CBlockBuffer::Create(creator, size);
    return m_pRoot;
}

// Groups with pages in this buffer must call ReleasePages first, as it reads the pages it frees.
void CParticleBufferShare::Destroy()
{
    if (m_pRoot) CBlockBuffer::Destroy(m_pRoot);
    m_pRoot = nullptr;
}

SBlockHeader* CreateParticleBuffer(const void* creator, DWORD size)
{
    return CParticleBufferShare::Current().Create(creator, size);
}

void DestroyParticleBuffer() { CParticleBufferShare::Current().Destroy(); }

SBlockHeader* GetParticleBuffer() { return CParticleBufferShare::Current().Get(); }

CFrameItemPool& CurrentFrameItemPool() { return CParticleBufferShare::Current().GetFrameItemPool(); }

// Frees only chunks that were given back; those still taken are not on this list.
CFrameItemPool::~CFrameItemPool()
{
    while (m_pFree) {
        BYTE* next = Next(m_pFree);
        AlignedFree(m_pFree);
        m_pFree = next;
    }
    m_nFree = 0;
}

BYTE* CFrameItemPool::Take()
{
    BYTE* chunk = m_pFree;
    if (chunk) {
        m_pFree = Next(chunk);
        --m_nFree;
    } else {
        chunk = static_cast<BYTE*>(AlignedAlloc16(kChunkBytes));
        if (!chunk) return nullptr;
    }
    SetNext(chunk, nullptr);
    return chunk;
}

// Overwrites the chunk's link, so a caller giving back a chain must read the next one first.
// Giving a chunk twice would make the list loop.
void CFrameItemPool::Give(BYTE* chunk)
{
    if (!chunk) return;
    SetNext(chunk, m_pFree);
    m_pFree = chunk;
    ++m_nFree;
}
