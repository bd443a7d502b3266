// The particle block buffer (buddy blocks) and the record pages of particle
// groups, with links stored as offsets from the buffer's first byte.
#include "engine3d/particles/particlememory.h"

#include <gtest/gtest.h>

#include <cstring>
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
