// The particle block buffer (buddy blocks) and the record pages of particle
// groups, with links stored as offsets from the buffer's first byte.
#include "engine3d/particles/particlememory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <set>
#include <vector>

#include "heap_watch.h"

namespace {

struct BufferGuard {
    SBlockHeader* root;
    ~BufferGuard()
    {
        if (root) CBlockBuffer::Destroy(root);
    }
};

BYTE* Base(SBlockHeader* root) { return reinterpret_cast<BYTE*>(root) - kBlockBufferHeadSize; }

TEST(BlockBuffer, OrderIsTheSmallestPowerOfTwoNotBelowTheSizeAndAtLeastTen)
{
    const struct {
        DWORD size;
        int order;
    } cases[] = {{1, 10}, {1024, 10}, {1025, 11}, {0x400000, 22}};
    int creator = 0;
    for (const auto& c : cases) {
        BufferGuard buffer{CBlockBuffer::Create(&creator, c.size)};
        ASSERT_NE(buffer.root, nullptr);
        EXPECT_EQ(buffer.root->order, c.order) << c.size;
        EXPECT_EQ(buffer.root->size, 1u << c.order);
        EXPECT_EQ(buffer.root->flags, BLOCK_ROOT);
        EXPECT_EQ(buffer.root->splits, 0);
        EXPECT_EQ(std::memcmp(Base(buffer.root), "EBUF", 4), 0);
        EXPECT_EQ(FindBufferRoot(buffer.root), Base(buffer.root));
    }
}

TEST(BlockBuffer, TwoHalvesThenNothingAndEitherFreeOrderRestoresTheRoot)
{
    for (bool headFirst : {true, false}) {
        BufferGuard buffer{CBlockBuffer::Create(nullptr, 1 << 12)};
        SBlockHeader* root = buffer.root;
        SBlockHeader* a = AllocateBlock(root, 11);
        SBlockHeader* b = AllocateBlock(root, 11);
        EXPECT_EQ(a, root);
        ASSERT_EQ(reinterpret_cast<BYTE*>(b), reinterpret_cast<BYTE*>(root) + (1 << 11));
        EXPECT_EQ(b->order, 11);
        EXPECT_EQ(AllocateBlock(root, 11), nullptr);
        EXPECT_EQ(AllocateBlock(root, 10), nullptr);
        EXPECT_EQ(FindBufferRoot(b), Base(root));
        FreeBlock(headFirst ? a : b);
        FreeBlock(headFirst ? b : a);
        EXPECT_EQ(root->splits, 0) << headFirst;
        EXPECT_EQ(AllocateBlock(root, 12), root);
    }
}

TEST(BlockBuffer, DeepSplitsMergeBackUpward)
{
    BufferGuard buffer{CBlockBuffer::Create(nullptr, 1 << 14)};
    SBlockHeader* root = buffer.root;
    std::vector<SBlockHeader*> blocks;
    // Sixteen blocks of 1 KiB fill 16 KiB; all distinct.
    for (int i = 0; i < 16; ++i) {
        SBlockHeader* b = AllocateBlock(root, 10);
        ASSERT_NE(b, nullptr) << i;
        for (SBlockHeader* other : blocks) EXPECT_NE(other, b);
        blocks.push_back(b);
    }
    EXPECT_EQ(AllocateBlock(root, 10), nullptr);
    // Freed from the last to the first, and in a mixed order.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) FreeBlock(*it);
    EXPECT_EQ(root->splits, 0);
    ASSERT_EQ(AllocateBlock(root, 14), root);
    FreeBlock(root);
    blocks.clear();
    for (int i = 0; i < 16; ++i) blocks.push_back(AllocateBlock(root, 10));
    for (int i : {3, 0, 15, 7, 1, 2, 9, 8, 14, 4, 5, 6, 10, 13, 12, 11}) FreeBlock(blocks[i]);
    EXPECT_EQ(root->splits, 0);
    EXPECT_EQ(AllocateBlock(root, 14), root);
}

// A buddy buffer can hand out a block of 2^k bytes exactly when some range of
// that size at a multiple of it is free. A long mixed run of requests and
// give-backs (refusals repeated on a full buffer among them) is checked
// against that rule, kept here as a list of the ranges handed out.
TEST(BlockBuffer, ARequestIsMetExactlyWhenAnAlignedFreeRangeOfItsSizeIsLeft)
{
    constexpr DWORD kSize = 1 << 14;
    BufferGuard buffer{CBlockBuffer::Create(nullptr, kSize)};
    SBlockHeader* root = buffer.root;
    struct SRange {
        SBlockHeader* block;
        DWORD offset, size;
    };
    std::vector<SRange> taken;
    const auto overlaps = [&](DWORD offset, DWORD size) {
        for (const SRange& r : taken)
            if (offset < r.offset + r.size && r.offset < offset + size) return true;
        return false;
    };
    const auto fits = [&](int order) {
        const DWORD size = 1u << order;
        if (size > kSize) return false;
        for (DWORD offset = 0; offset < kSize; offset += size)
            if (!overlaps(offset, size)) return true;
        return false;
    };
    unsigned state = 12345;
    const auto next = [&state](unsigned n) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % n;
    };
    int refused = 0;
    for (int step = 0; step < 3000; ++step) {
        // Mostly requests, so that the buffer runs full and stays so for a
        // while; orders 10 to 15, the last one larger than the buffer.
        if (taken.empty() || next(8) < 5) {
            const int order = 10 + static_cast<int>(next(6));
            const bool expected = fits(order);
            SBlockHeader* b = AllocateBlock(root, order);
            ASSERT_EQ(b != nullptr, expected) << "step " << step << " order " << order;
            if (!b) {
                ++refused;
                continue;
            }
            const auto offset = static_cast<DWORD>(reinterpret_cast<BYTE*>(b) - reinterpret_cast<BYTE*>(root));
            const DWORD size = 1u << order;
            EXPECT_EQ(offset % size, 0u) << step;
            EXPECT_FALSE(overlaps(offset, size)) << step;
            EXPECT_EQ(FindBufferRoot(b), Base(root));
            taken.push_back({b, offset, size});
        } else {
            const auto at = static_cast<std::ptrdiff_t>(next(static_cast<unsigned>(taken.size())));
            FreeBlock(taken[static_cast<std::size_t>(at)].block);
            taken.erase(taken.begin() + at);
        }
    }
    EXPECT_GT(refused, 100);
    for (const SRange& r : taken) FreeBlock(r.block);
    EXPECT_EQ(root->splits, 0);
    EXPECT_EQ(AllocateBlock(root, 14), root);
}

// A refusal of one order leaves smaller blocks to be had, and a block given
// back anywhere makes room again; the head keeps its magic and creator.
TEST(BlockBuffer, ARefusalHoldsOnlyForItsOrderAndAboveUntilABlockIsGivenBack)
{
    int creator = 0;
    BufferGuard buffer{CBlockBuffer::Create(&creator, 1 << 13)};
    SBlockHeader* root = buffer.root;
    SBlockHeader* half = AllocateBlock(root, 12);
    SBlockHeader* quarter = AllocateBlock(root, 11);
    ASSERT_NE(half, nullptr);
    ASSERT_NE(quarter, nullptr);
    EXPECT_TRUE(MayAllocateBlock(root, 12));
    EXPECT_EQ(AllocateBlock(root, 12), nullptr);
    EXPECT_FALSE(MayAllocateBlock(root, 12));
    EXPECT_EQ(AllocateBlock(root, 13), nullptr);
    EXPECT_TRUE(MayAllocateBlock(root, 10));
    EXPECT_FALSE(MayAllocateBlock(quarter, 10));  // a block that is not the root
    SBlockHeader* a = AllocateBlock(root, 10);
    SBlockHeader* b = AllocateBlock(root, 10);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(AllocateBlock(root, 10), nullptr);
    EXPECT_EQ(AllocateBlock(root, 11), nullptr);
    EXPECT_FALSE(MayAllocateBlock(root, 10));
    FreeBlock(a);
    EXPECT_TRUE(MayAllocateBlock(root, 11));
    EXPECT_EQ(AllocateBlock(root, 11), nullptr);
    EXPECT_EQ(AllocateBlock(root, 10), a);
    FreeBlock(quarter);
    EXPECT_EQ(AllocateBlock(root, 11), quarter);
    EXPECT_EQ(std::memcmp(Base(root), "EBUF", 4), 0);
    const int* kept = nullptr;
    std::memcpy(&kept, Base(root) + 4, sizeof kept);
    EXPECT_EQ(kept, &creator);
}

// A group of records of r bytes whose template is filled with a marker.
struct Group {
    std::vector<BYTE> templ;
    CParticleGroup group;
    explicit Group(DWORD r, DWORD count1 = 1, DWORD count2 = 1) : templ(r, 0xAB)
    {
        std::memcpy(templ.data(), &r, 4);
        const DWORD zero = 0;
        std::memcpy(templ.data() + 4, &zero, 4);
        group.recordTemplate = templ.data();
        group.pageCount1 = count1;
        group.pageCount2 = count2;
    }
};

TEST(ParticlePage, AnOrderTenPageOf96ByteRecordsHoldsTenLinkedAsOffsets)
{
    BufferGuard buffer{CBlockBuffer::Create(nullptr, 1 << 10)};
    Group g(96);
    auto* page = reinterpret_cast<SParticlePage*>(AllocateBlock(buffer.root, 10));
    ASSERT_NE(page, nullptr);
    CParticlePage::Init(page, &g.group);
    EXPECT_EQ(page->capacity, 10);
    EXPECT_EQ(page->live, 0);
    // Links are offsets from the buffer's first byte: the first record lies
    // 16 (buffer head) + 32 (page head) bytes in.
    EXPECT_EQ(page->freeHead, 48u);
    int n = 0;
    for (SParticleRecord* r = CParticlePage::FirstFree(page); r; r = CParticlePage::NextRecord(page, r)) {
        EXPECT_EQ(r->size, 96u);
        EXPECT_EQ(reinterpret_cast<BYTE*>(r)[20], 0xAB);
        ++n;
    }
    EXPECT_EQ(n, 10);
}

TEST(ParticlePage, AcquireAndReleaseKeepBothListsConsistent)
{
    BufferGuard buffer{CBlockBuffer::Create(nullptr, 1 << 10)};
    Group g(96);
    auto* page = reinterpret_cast<SParticlePage*>(AllocateBlock(buffer.root, 10));
    CParticlePage::Init(page, &g.group);
    SParticlePage* from = nullptr;
    SParticleRecord* a = CParticlePage::Acquire(page, &from);
    SParticleRecord* b = CParticlePage::Acquire(page, &from);
    SParticleRecord* c = CParticlePage::Acquire(page, &from);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(from, page);
    EXPECT_EQ(a->state, kParticleRecordLive);
    EXPECT_EQ(page->live, 3);
    // The newest heads the live list.
    EXPECT_EQ(CParticlePage::FirstLive(page), c);
    CParticlePage::Release(page, c);
    EXPECT_EQ(CParticlePage::FirstLive(page), b);
    EXPECT_EQ(CParticlePage::NextRecord(page, b), a);
    EXPECT_EQ(c->state, 0);
    EXPECT_EQ(CParticlePage::FirstFree(page), c);
    EXPECT_EQ(page->live, 2);
    // A middle record leaves the live list joined.
    SParticleRecord* d = CParticlePage::Acquire(page, &from);
    CParticlePage::Release(page, b);
    EXPECT_EQ(CParticlePage::FirstLive(page), d);
    EXPECT_EQ(CParticlePage::NextRecord(page, d), a);
    EXPECT_EQ(CParticlePage::NextRecord(page, a), nullptr);
    // Full page: ten live, the eleventh fails.
    for (int i = 2; i < 10; ++i) ASSERT_NE(CParticlePage::Acquire(page, &from), nullptr);
    EXPECT_EQ(CParticlePage::Acquire(page, &from), nullptr);
    CParticlePage::Reset(page);
    EXPECT_EQ(page->live, 0);
    EXPECT_EQ(CParticlePage::FirstLive(page), nullptr);
    EXPECT_EQ(page->freeHead, 48u);
}

class ParticleGroupPages : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateParticleBuffer(this, kParticleBufferSize), nullptr); }
    void TearDown() override { DestroyParticleBuffer(); }
};

TEST_F(ParticleGroupPages, GroupsTakePagesLazilyAndGiveThemBackOneAtATime)
{
    EXPECT_EQ(GetParticleBuffer()->order, 22);
    Group g(96);  // pages of order 10: 10 records each
    std::vector<SParticleRecord*> records;
    for (int i = 0; i < 21; ++i) {
        SParticleRecord* r = CParticleGroup::AcquireRecord(&g.group);
        ASSERT_NE(r, nullptr);
        records.push_back(r);
    }
    SParticlePage* first = g.group.firstPage;
    SParticlePage* second = CParticlePage::Next(first);
    SParticlePage* third = CParticlePage::Next(second);
    ASSERT_TRUE(second && third);
    EXPECT_EQ(CParticlePage::Next(third), nullptr);
    EXPECT_EQ(CParticlePage::Prev(third), second);
    EXPECT_EQ(g.group.currentPage, third);
    EXPECT_EQ(third->live, 1);

    // The last page empties while the page before it is full: kept.
    CParticlePage::Release(third, records[20]);
    CParticleGroup::TrimPages(&g.group);
    EXPECT_EQ(CParticlePage::Next(second), third);
    // Exactly three quarters is not below three quarters: still kept. With
    // capacity 8 (records of 124 bytes) six live is exactly 3/4.
    CParticleGroup::ReleasePages(&g.group);

    Group h(124);
    std::vector<SParticleRecord*> more;
    for (int i = 0; i < 9; ++i) more.push_back(CParticleGroup::AcquireRecord(&h.group));
    SParticlePage* p1 = h.group.firstPage;
    SParticlePage* p2 = CParticlePage::Next(p1);
    ASSERT_EQ(p1->capacity, 8);
    ASSERT_NE(p2, nullptr);
    CParticlePage::Release(p2, more[8]);
    CParticlePage::Release(p1, more[0]);
    CParticlePage::Release(p1, more[1]);
    EXPECT_EQ(p1->live, 6);
    CParticleGroup::TrimPages(&h.group);
    EXPECT_EQ(CParticlePage::Next(p1), p2);
    // Below three quarters: the empty last page goes, one per call.
    CParticlePage::Release(p1, more[2]);
    CParticleGroup::TrimPages(&h.group);
    EXPECT_EQ(CParticlePage::Next(p1), nullptr);
    // The only page goes once it is empty.
    for (int i = 3; i < 8; ++i) CParticlePage::Release(p1, more[i]);
    CParticleGroup::TrimPages(&h.group);
    EXPECT_EQ(h.group.firstPage, nullptr);
    // Everything given back: the whole root can be had again.
    ASSERT_EQ(AllocateBlock(GetParticleBuffer(), 22), GetParticleBuffer());
    FreeBlock(GetParticleBuffer());
}

// A record freed on any page is taken again before a later page's, however
// many full pages lie before it; a new page comes only when all are full.
TEST_F(ParticleGroupPages, AcquireTakesTheFirstFreeRecordInPageOrder)
{
    Group g(96);  // pages of order 10: 10 records each
    std::vector<SParticleRecord*> records;
    std::vector<SParticlePage*> pages;
    for (int i = 0; i < 120; ++i) {
        SParticleRecord* r = CParticleGroup::AcquireRecord(&g.group);
        ASSERT_NE(r, nullptr) << i;
        records.push_back(r);
        if (i % 10 == 0) pages.push_back(g.group.currentPage);
    }
    ASSERT_EQ(pages.size(), 12u);
    CParticlePage::Release(pages[9], records[95]);
    CParticlePage::Release(pages[3], records[31]);
    CParticlePage::Release(pages[9], records[92]);
    const struct {
        std::size_t page;
        std::set<SParticleRecord*> either;
    } expected[] = {{3, {records[31]}}, {9, {records[92], records[95]}}, {9, {records[92], records[95]}}};
    std::set<SParticleRecord*> seen;
    for (const auto& e : expected) {
        SParticleRecord* r = CParticleGroup::AcquireRecord(&g.group);
        EXPECT_EQ(g.group.currentPage, pages[e.page]);
        EXPECT_EQ(e.either.count(r), 1u);
        EXPECT_TRUE(seen.insert(r).second);
    }
    SParticleRecord* fresh = CParticleGroup::AcquireRecord(&g.group);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(CParticlePage::Next(pages[11]), g.group.currentPage);
    EXPECT_EQ(std::find(records.begin(), records.end(), fresh), records.end());
    CParticleGroup::ReleasePages(&g.group);
}

// A group may take a record while a page of it has one free or the buffer
// has not refused a page of its size; only a refusal or a full page
// answers no, and any record or block given back answers yes again.
TEST_F(ParticleGroupPages, WhetherARecordMayBeHadFollowsTheFreeRecordsAndTheBuffersRefusals)
{
    Group half(64, 0x3FFF, 2);  // pages of order 21: two fill the buffer
    EXPECT_TRUE(CParticleGroup::MayAcquireRecord(&half.group));
    std::vector<SParticleRecord*> records;
    while (SParticleRecord* r = CParticleGroup::AcquireRecord(&half.group)) records.push_back(r);
    ASSERT_EQ(records.size(), 2u * half.group.firstPage->capacity);
    EXPECT_FALSE(CParticleGroup::MayAcquireRecord(&half.group));
    CParticlePage::Release(half.group.firstPage, records[5]);
    EXPECT_TRUE(CParticleGroup::MayAcquireRecord(&half.group));
    ASSERT_NE(CParticleGroup::AcquireRecord(&half.group), nullptr);
    EXPECT_FALSE(CParticleGroup::MayAcquireRecord(&half.group));
    // A group of smaller pages is not refused until a page of its size is.
    Group small(96);
    EXPECT_TRUE(CParticleGroup::MayAcquireRecord(&small.group));
    EXPECT_EQ(CParticleGroup::AcquireRecord(&small.group), nullptr);
    EXPECT_FALSE(CParticleGroup::MayAcquireRecord(&small.group));
    CParticleGroup::ReleasePages(&half.group);
    EXPECT_TRUE(CParticleGroup::MayAcquireRecord(&small.group));
    EXPECT_TRUE(CParticleGroup::MayAcquireRecord(&half.group));
    EXPECT_FALSE(CParticleGroup::MayAcquireRecord(nullptr));
    DestroyParticleBuffer();
    EXPECT_FALSE(CParticleGroup::MayAcquireRecord(&small.group));
}

TEST_F(ParticleGroupPages, PageSizeFollowsTheGroupCountsAndTooLargeFails)
{
    Group big(64, 100, 2);  // 12,800 + 32 bytes: order 14
    ASSERT_NE(CParticleGroup::AcquireRecord(&big.group), nullptr);
    EXPECT_EQ(big.group.firstPage->block.size >> big.group.firstPage->block.splits, 1u << 14);
    EXPECT_EQ(big.group.firstPage->capacity, ((1 << 14) - 32) / 64);
    Group huge(64, 0x10000, 2);  // larger than the whole buffer
    EXPECT_EQ(CParticleGroup::AcquireRecord(&huge.group), nullptr);
    CParticleGroup::ReleasePages(&big.group);
    DestroyParticleBuffer();
    Group late(64);
    EXPECT_EQ(CParticleGroup::AcquireRecord(&late.group), nullptr);
}

// The render items of two frames of a group, then of a group made after the
// first was released: the room is the pool's, not the heap's.
TEST(FrameItemRoom, ItemsStayPutAndARoomGivenBackIsTakenAgainWithoutTheHeap)
{
    CParticleBufferShare holder;
    const auto quad = [](int i) {
        SEffectQuadItem q;
        q.colour = 0xFF000000u | static_cast<DWORD>(i);
        q.width = static_cast<float>(i);
        return q;
    };
    const auto fill = [&](CFrameItems<SEffectQuadItem>& items, int n) {
        std::vector<SEffectQuadItem*> stored;
        for (int i = 0; i < n; ++i) stored.push_back(items.Add(quad(i)));
        return stored;
    };
    // Every item where it was put and as it was, after all were added.
    const auto intact = [&](const std::vector<SEffectQuadItem*>& stored) {
        for (std::size_t i = 0; i < stored.size(); ++i)
            if (!stored[i] || stored[i]->colour != quad(static_cast<int>(i)).colour ||
                stored[i]->width != static_cast<float>(i))
                return false;
        return true;
    };
    std::vector<SEffectQuadItem*> first;
    {
        // A trail group that ends with its scope.
        CFrameItems<STrailItem> trails;
        for (int i = 0; i < 50; ++i) trails.Add(STrailItem{});
        CFrameItems<SEffectQuadItem> group;
        first = fill(group, 300);
        EXPECT_TRUE(intact(first));
        EXPECT_EQ(group.Size(), 300u);
        // The next frame writes over the same room.
        group.Clear();
        EXPECT_EQ(group.Size(), 0u);
        const std::vector<SEffectQuadItem*> again = fill(group, 300);
        EXPECT_EQ(again, first);
        group.Release();
        EXPECT_EQ(group.Size(), 0u);
    }
    const std::size_t pooled = holder.GetFrameItemPool().GetFreeChunks();
    EXPECT_GT(pooled, 1u);
    if (!testheap::HeapWatch::Available()) GTEST_SKIP() << "no allocator hooks in this build";
    std::vector<SEffectQuadItem*> later;
    later.reserve(300);
    long long asked = 0;
    {
        const testheap::HeapWatch watch;
        CFrameItems<SEffectQuadItem> group;
        for (int i = 0; i < 300; ++i) later.push_back(group.Add(quad(i)));
        CFrameItems<STrailItem> trails;
        for (int i = 0; i < 50; ++i) trails.Add(STrailItem{});
        asked = watch.Allocations();
        EXPECT_TRUE(intact(later));
    }
    EXPECT_EQ(asked, 0);
    // Both groups gone: every chunk back in the pool.
    EXPECT_EQ(holder.GetFrameItemPool().GetFreeChunks(), pooled);
}

}  // namespace
