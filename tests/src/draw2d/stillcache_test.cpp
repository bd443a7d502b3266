// Still caches on generated index and image files: items and cells, shared
// images, the cell grid, stand-ins and absent groups, texture coordinates,
// clipping, failed pictures, the still keys and the cache groups.
#include "graphics_fixture.h"

namespace draw2dtest {
namespace {

using datagen::StillEntry;
using datagen::StillPicture;

class StillCacheTest : public GraphicsFixture {
protected:
    void TearDown() override
    {
        custom_.reset();
        GraphicsFixture::TearDown();
    }
    // Writes cache 9's files ("0010\0002\sw...") and opens it alone.
    CStillCache* OpenCustom(std::int32_t cellWidth, std::int32_t cellHeight, const std::vector<StillEntry>& entries,
                            const std::vector<StillPicture>& pictures, int stageSize = 128, int stages = 1)
    {
        const datagen::StillCacheFiles files = datagen::MakeStillCache(cellWidth, cellHeight, entries, pictures);
        dir_.Write("0010/0002/sw000000.bin", files.index);
        dir_.Write("0010/0002/sw000001.bin", files.images);
        custom_ = std::make_unique<CStillCache>(Dev(), FullFormats());
        if (!custom_->Initialize(43, stages, stageSize, stageSize, 0)) return nullptr;
        return custom_.get();
    }

    // The stage texture's pixel (A8R8G8B8 stages).
    static DWORD Texel(const SStillCell& cell, int x, int y)
    {
        D3DLOCKED_RECT locked{};
        if (!cell.texture->Lock(&locked, nullptr, 0)) return 0xDEADBEEF;
        DWORD v;
        std::memcpy(&v, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
        cell.texture->Unlock(0);
        return v;
    }

    std::unique_ptr<CStillCache> custom_;
};

TEST_F(StillCacheTest, UsesAreCountedAndAReleasedStillKeepsItsPictureInItsCell)
{
    CStillCache* cache = OpenCustom(32, 32, {{0, 0, 0, 32, 32}, {0, 1, 0, 32, 32}, {0, 2, 1, 24, 24}},
                                    {{0, 32, 32, false, 0xFF102030}, {1, 24, 24, true, 0xFF405060}});
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetCellCount(), 16);
    CCacheItem* first = cache->GetCachedItem(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->GetCachedItem(0, 0), first);
    EXPECT_EQ(first->useCount, 2);
    // The first free cell taken is the last one.
    EXPECT_EQ(first->cellId, 15);
    EXPECT_EQ(cache->GetPictureReads(), 1);
    // Two entries with one image share the cell and the load.
    CCacheItem* twin = cache->GetCachedItem(0, 1);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->cellId, 15);
    EXPECT_EQ(cache->GetPictureReads(), 1);
    EXPECT_EQ(cache->GetCellById(15)->useCount, 3);
    // A packed picture goes to the next free cell.
    CCacheItem* packed = cache->GetCachedItem(0, 2);
    ASSERT_NE(packed, nullptr);
    EXPECT_EQ(packed->cellId, 14);
    SStillCell cell;
    ASSERT_TRUE(cache->GetCell(0, 2, &cell));
    EXPECT_EQ(cell.width, 24);
    EXPECT_EQ(cell.height, 24);
    // Cell 14 is column 2 of row 3 in a 128-pixel stage of 32-pixel cells;
    // coordinates sample texel centres.
    EXPECT_FLOAT_EQ(cell.uv[0], (64 + 0.5f) / 128);
    EXPECT_FLOAT_EQ(cell.uv[1], (96 + 0.5f) / 128);
    EXPECT_FLOAT_EQ(cell.uv[2], (64 + 24 + 0.5f) / 128);
    EXPECT_FLOAT_EQ(cell.uv[3], (96 + 24 + 0.5f) / 128);
    EXPECT_EQ(Texel(cell, 64, 96), 0xFF405060u);
    EXPECT_EQ(Texel(cell, 64 + 23, 96 + 23), 0xFF405060u);
    EXPECT_EQ(Texel(cell, 64 + 24, 96), 0u);

    // Two releases delete the item; acquiring again reads nothing.
    EXPECT_EQ(cache->ReleaseCachedItem(0, 0), 1);
    EXPECT_EQ(cache->ReleaseCachedItem(0, 0), 0);
    EXPECT_FALSE(cache->GetCell(0, 0, &cell));
    EXPECT_EQ(cache->ReleaseCachedItem(0, 0), 0);
    CCacheItem* again = cache->GetCachedItem(0, 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->cellId, 15);
    EXPECT_EQ(cache->GetPictureReads(), 2);  // the packed one only
}

TEST_F(StillCacheTest, CellsOfAWidthThatDoesNotDivideTheStageAreWidened)
{
    CStillCache* cache = OpenCustom(60, 100, {{0, 0, 0, 60, 100}}, {{0, 60, 100, false, 0xFF00FF00}}, 512, 2);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetColumns(), 8);
    EXPECT_EQ(cache->GetRows(), 5);
    // Stage by stage, row by row, column by column.
    const CCacheReadImage* c = cache->GetCellById(8 * 5 + 9);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->stage, 1);
    EXPECT_EQ(c->cell.left, 64);
    EXPECT_EQ(c->cell.top, 102);
    EXPECT_EQ(c->cell.right, 128);
    EXPECT_EQ(c->cell.bottom, 204);
}

TEST_F(StillCacheTest, AbsentGroupsAreNullAndAbsentNumbersShowAnotherEntry)
{
    CStillCache* cache = OpenCustom(32, 32, {{4, 7, 0, 16, 16}}, {{0, 16, 16, false, 0xFF0000FF}});
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetCachedItem(5, 7), nullptr);
    EXPECT_EQ(cache->GetWidth(4, 8), 0);
    CCacheItem* standIn = cache->GetCachedItem(4, 8);
    ASSERT_NE(standIn, nullptr);
    SStillCell cell;
    ASSERT_TRUE(cache->GetCell(4, 8, &cell));
    EXPECT_EQ(cell.width, 16);
    EXPECT_EQ(cache->GetImageSize(4, 7).cx, 16);
    EXPECT_EQ(cache->GetHeight(4, 7), 16);
}

TEST_F(StillCacheTest, PicturesAreClippedToTheirCellAndFailedOnesLeaveItTransparent)
{
    // Picture 0 is larger than its cell; image 1 is missing from the index;
    // picture 2 claims more bytes than its file holds.
    datagen::StillCacheFiles files =
        datagen::MakeStillCache(32, 32, {{0, 0, 0, 40, 40}, {0, 1, 9, 32, 32}, {0, 2, 2, 8, 8}},
                                {{0, 40, 40, false, 0xFF112233}, {2, 8, 8, false, 0xFFAABBCC}});
    // Image 2's stored count (the last record's sixth field) reaches past the file.
    const std::size_t last = files.index.size() - 28;
    const std::uint32_t huge = 1u << 20;
    std::memcpy(&files.index[last + 20], &huge, 4);
    dir_.Write("0010/0002/sw000000.bin", files.index);
    dir_.Write("0010/0002/sw000001.bin", files.images);
    CStillCache cache(Dev(), FullFormats());
    ASSERT_TRUE(cache.Initialize(43, 1, 64, 64, 0));
    ASSERT_NE(cache.GetCachedItem(0, 0), nullptr);
    SStillCell cell;
    ASSERT_TRUE(cache.GetCell(0, 0, &cell));
    EXPECT_EQ(cell.width, 32);
    EXPECT_EQ(cell.height, 32);
    // Cell 3 (bottom right) holds it; the cell to its left is untouched.
    EXPECT_EQ(Texel(cell, 63, 63), 0xFF112233u);
    EXPECT_EQ(Texel(cell, 31, 63), 0u);
    // A missing image: a transparent cell of the full size.
    ASSERT_NE(cache.GetCachedItem(0, 1), nullptr);
    ASSERT_TRUE(cache.GetCell(0, 1, &cell));
    EXPECT_EQ(cell.width, 32);
    EXPECT_EQ(cache.GetCellById(2)->imageKey, 9);
    // A picture that cannot be read: the cell stays transparent and no
    // image key claims it.
    CCacheItem* broken = cache.GetCachedItem(0, 2);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(cache.GetCellById(broken->cellId)->imageKey, -1);
    ASSERT_TRUE(cache.GetCell(0, 2, &cell));
    EXPECT_EQ(cell.width, 0);
    const CCacheReadImage* c = cache.GetCellById(broken->cellId);
    EXPECT_EQ(Texel(cell, c->cell.left, c->cell.top), 0u);
    cache.Close();
}

TEST_F(StillCacheTest, ACellLargerThanTheStageGivesNoCellsAndNoItems)
{
    CStillCache* cache = OpenCustom(256, 32, {{0, 0, 0, 256, 32}}, {{0, 256, 32, false, 0xFF000000}});
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->GetCellCount(), 0);
    EXPECT_EQ(cache->GetCachedItem(0, 0), nullptr);
    EXPECT_EQ(cache->GetWidth(0, 0), 256);
}

TEST_F(StillCacheTest, BadIndexFilesFailTheOpen)
{
    const datagen::Bytes good = datagen::MakeStillCache(32, 32, {{0, 0, 0, 8, 8}}, {{0, 8, 8, false, 1}}).index;
    struct Case {
        const char* name;
        std::size_t at;  // field to overwrite
        std::uint32_t value;
        std::size_t size;  // bytes kept
    };
    const Case cases[] = {
        {"zero cell width", 8, 0, good.size()},
        {"negative cell height", 12, 0xFFFFFFF0, good.size()},
        {"first check 0", 4, 0, good.size()},
        {"second check 0", 20, 0, good.size()},
        {"more entries than bytes", 0, 1000, good.size()},
        {"more images than bytes", 16, 2, good.size()},
        {"short header", 0, 1, 20},
    };
    for (const Case& c : cases) {
        datagen::Bytes bytes = good;
        std::memcpy(&bytes[c.at], &c.value, 4);
        bytes.resize(c.size);
        SStillIndex index;
        EXPECT_FALSE(ReadStillIndex(bytes.data(), static_cast<DWORD>(bytes.size()), index)) << c.name;
        dir_.Write("0010/0002/sw000000.bin", bytes);
        CStillCache cache(Dev(), FullFormats());
        EXPECT_FALSE(cache.Initialize(43, 1, 128, 128, 0)) << c.name;
    }
    SStillIndex index;
    ASSERT_TRUE(ReadStillIndex(good.data(), static_cast<DWORD>(good.size()), index));
    EXPECT_EQ(index.items.size(), 1u);
    EXPECT_EQ(index.images.size(), 1u);
}

TEST_F(StillCacheTest, GroupsOpenCountAndCloseTheirCaches)
{
    ASSERT_TRUE(OpenBaseStillCaches());
    for (int i = 0; i < 7; ++i) EXPECT_NE(GetStillCache(i), nullptr) << i;
    EXPECT_EQ(GetStillCache(7), nullptr);
    ASSERT_TRUE(OpenStillCaches7To8());
    ASSERT_TRUE(OpenStillCaches7To8());
    CStillCache* seven = GetStillCache(7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetOpenCount(), 2);
    // Cache 7 is 9 stages of 512 in cells of 128 in the preferred format,
    // cache 0 the reduced one.
    EXPECT_EQ(seven->GetCellCount(), 9 * 4 * 4);
    EXPECT_EQ(seven->GetStageFormat(), D3DFMT_A8R8G8B8);
    EXPECT_EQ(GetStillCache(0)->GetStageFormat(), D3DFMT_A4R4G4B4);
    CloseStillCaches7To8();
    EXPECT_EQ(GetStillCache(7), seven);
    CloseStillCaches7To8();
    EXPECT_EQ(GetStillCache(7), nullptr);
    // The generated stills of cache 2 behind the still keys.
    SStillKey key;
    ASSERT_TRUE(MakeStillKey900(&key));
    CStillCache* two = GetStillCache(key.cache);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->GetWidth(key.group, key.number), 32);
    ASSERT_TRUE(MakeIndexedItemStillKey(2, &key));
    EXPECT_EQ(GetStillCache(key.cache)->GetWidth(key.group, key.number), 24);
    CloseAllStillCaches();
    for (int i = 0; i < 13; ++i) EXPECT_EQ(GetStillCache(i), nullptr);
}

TEST(StillKeyTest, ItemIdsAndIndexesMakeTheirKeys)
{
    struct Case {
        BOOL made;
        SStillKey key;
        SStillKey want;
    };
    SStillKey k[8];
    const Case cases[] = {
        {MakeStillKey0(7, &k[0]), k[0], {0, 0, 7}},
        {MakeItemStillKey(1234567, &k[1]), k[1], {1, 12, 1234567}},
        {MakeItemStillKey(1600001, &k[2]), k[2], {2, 0, 1600001}},
        {MakeIndexedItemStillKey(3, &k[3]), k[3], {1, 14, 1400400}},
        {!MakeIndexedItemStillKey(4, &k[4]), k[4], {1, 14, 0}},
        {MakeStillKey99(5, &k[5]), k[5], {2, 99, 5}},
        {MakeStillKey5(6, &k[6]), k[6], {2, 5, 6}},
        {MakeStillKey901(&k[7]), k[7], {2, 99, 901}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.made);
        EXPECT_EQ(c.key.cache, c.want.cache);
        EXPECT_EQ(c.key.group, c.want.group);
        EXPECT_EQ(c.key.number, c.want.number);
    }
    SStillKey none;
    EXPECT_FALSE(MakeItemStillKey(2200001, &none));
}

}  // namespace
}  // namespace draw2dtest
