// The terrain's files: resource pack sets over "LPRB" indexes, the world
// map index and the tile loader, on files made by the generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "data/datapath.h"
#include "terrain_world.h"
#include "sky_data.h"
#include "test_support.h"
#include "world/terrain/lodtile.h"
#include "world/terrain/resourcepackset.h"

namespace {

using datagen::Bytes;
using testsupport::ScopedProgramFolder;
using testsupport::TempDir;

// A resource made from an entry's bytes, and a creator that counts its
// builds (the engine's creators need a device).
class CBytesResource : public C3DResource {
public:
    // Takes the bytes by value and moves them in, so the resource owns its copy and stays
    // comparable after the entry's file is gone.
    explicit CBytesResource(std::vector<BYTE> b) : bytes(std::move(b)) {}
    std::vector<BYTE> bytes;
};

// Stands in for a real creator so that caching shows up as a number: a second request for a cached
// entry must leave builds unchanged.
class CCountingCreator : public CResourceCreator {
public:
    // Gives no resource, so whatever the sets hand out in these tests must have come through
    // CreateFromFile.
    C3DResource* CreateFromMemory(void*, DWORD) override { return nullptr; }
    C3DResource* CreateFromFile(IFile& file) override
    {
        // Counted before the read, so an attempt that ends in a short read counts as a build too.
        ++builds;
        std::vector<BYTE> bytes(file.GetSize());
        // A short read gives null instead of a resource with a zero-filled tail.
        if (file.Read(bytes.data(), file.GetSize()) != file.GetSize()) return nullptr;
        return new CBytesResource(std::move(bytes));
    }
    int builds = 0;
};

// Shrinks the buffer to what Read returned, so a short read shows up as a length mismatch in the
// caller's comparison and not as trailing zeros.
std::vector<BYTE> ReadAll(IFile& file)
{
    std::vector<BYTE> out(file.GetSize());
    out.resize(file.Read(out.data(), file.GetSize()));
    return out;
}

// Lays out an index and its packs in a temporary folder for the tests that open sets by path. The
// object owns the folder, so keep it in scope while a set opened from it is in use.
struct PackFiles {
    // An index at dir/0003/xx000000.bin and its packs.
    PackFiles(const std::vector<std::vector<Bytes>>& packs, const std::vector<std::uint32_t>* values)
    {
        // The index carries the number of packs and, when values is not null, the per-model
        // values. Texture tests pass null.
        dir.Write("0003/xx000000.bin", datagen::MakePackIndex(static_cast<std::uint32_t>(packs.size()), values));
        // Packs 1 .. 9 are "xx0000k.bin": the index name less 8 characters
        // plus "%04d.bin".
        for (std::size_t k = 0; k < packs.size(); ++k) {
            // For the first pack, xx000000.bin less its last 8 characters is xx00, and adding
            // 0001.bin gives xx000001.bin. A tenth pack would be written as xx0000010.bin, one
            // digit too many, so this helper serves nine packs at most.
            const std::string name = "0003/xx00000" + std::to_string(k + 1) + ".bin";
            dir.Write(name, datagen::MakeResourcePack(packs[k]));
        }
    }
    std::string Index() const { return (dir / "0003/xx000000.bin").string(); }
    TempDir dir;
};

// Only the last four digits change, padded with zeros: 12 turns gm000000 into gm000012. The folder
// part and its backslash pass through untouched.
TEST(ResourcePackSet, PackNamesFollowTheIndexName)
{
    EXPECT_EQ(ResourcePackPath("0003\\gm000000.bin", 1), "0003\\gm000001.bin");
    EXPECT_EQ(ResourcePackPath("0003\\gm000000.bin", 12), "0003\\gm000012.bin");
}

TEST(ResourcePackSet, AnEmptyIndexOpensTextureSetsButNotModelSets)
{
    // An index that names no packs and carries no values.
    PackFiles files({}, nullptr);
    CCountingCreator creator;
    CResourcePackSet set;
    ASSERT_TRUE(set.Open(&creator, files.Index()));
    EXPECT_EQ(set.GetResourceCount(), 0u);
    // Entry 0 is already past the end of an empty set, so the answer is null.
    EXPECT_EQ(set.GetTexture(0), nullptr);
    CModelPackSet models;
    // The null creator is not the reason for this failure, since model sets in the tests below
    // open with one.
    EXPECT_FALSE(models.Open(nullptr, files.Index()));
    CResourcePackSet missing;
    // No file has this name, so the open fails at the index itself, unlike the empty index above.
    EXPECT_FALSE(missing.Open(&creator, (files.dir / "0003/none0000.bin").string()));
}

TEST(ResourcePackSet, NumbersRunAcrossPacksAndTheLastEntryEndsWithItsPack)
{
    const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6, 7, 8, 9, 10};
    // Two entries in the first pack and one in the second: a and b become numbers 0 and 1, and c
    // carries on as number 2.
    PackFiles files({{a, b}, {c}}, nullptr);
    CCountingCreator creator;
    CResourcePackSet set;
    ASSERT_TRUE(set.Open(&creator, files.Index()));
    ASSERT_EQ(set.GetResourceCount(), 3u);
    EXPECT_EQ(set.GetPackCount(), 2u);
    const Bytes expected[] = {a, b, c};
    for (DWORD k = 0; k < 3; ++k) {
        std::unique_ptr<IFile> entry = set.OpenEntry(k);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(ReadAll(*entry), std::vector<BYTE>(expected[k].begin(), expected[k].end())) << k;
    }
    DWORD offset = 0, size = 0;
    // The offset counts from the start of the pack that holds the entry, not from the start of the
    // whole set.
    ASSERT_TRUE(set.LocateEntry(1, offset, size));
    EXPECT_EQ(offset, 12u + 8u + 3u);  // header, two offsets, entry 0
    // Entry 1 is the last of its pack, so no following offset bounds it. The pack is 12 + 8 + 5 =
    // 25 bytes long, and 25 - 23 leaves 2.
    EXPECT_EQ(size, 2u);               // to the end of the pack file
    // Number 3 is one past the last entry.
    EXPECT_EQ(set.OpenEntry(3), nullptr);
}

TEST(ResourcePackSet, TexturesAreBuiltOnceAndReleasedWhenUnused)
{
    PackFiles files({{{1}, {2}, {3}}}, nullptr);
    CCountingCreator creator;
    CResourcePackSet set;
    ASSERT_TRUE(set.Open(&creator, files.Index()));
    C3DResource* first = set.GetTexture(0);
    ASSERT_NE(first, nullptr);
    // The same pointer comes back and the count below stays at 1, so the second request was served
    // from the cache.
    EXPECT_EQ(set.GetTexture(0), first);
    EXPECT_EQ(creator.builds, 1);
    EXPECT_EQ(static_cast<CBytesResource*>(first)->bytes, std::vector<BYTE>{1});
    C3DResource* second = set.GetTexture(1);
    C3DResource* third = set.GetTexture(2);
    ASSERT_TRUE(second && third);
    // A number past the end gives null and must not reach the creator; the total of 4 builds
    // checked further down depends on that.
    EXPECT_EQ(set.GetTexture(7), nullptr);
    // Hold an extra reference to watch the set's release.
    second->AddRef();
    third->AddRef();
    // The list names the textures still in use. The second is left out, so the set drops its own
    // reference to that one alone.
    set.ReleaseUnused({first, third});
    EXPECT_TRUE(set.IsCached(0));
    EXPECT_FALSE(set.IsCached(1));
    EXPECT_TRUE(set.IsCached(2));
    // Only the test's reference is left, while the third still has two: the set's and the test's.
    EXPECT_EQ(second->GetRefCount(), 1);
    EXPECT_EQ(third->GetRefCount(), 2);
    // Gives up the last reference, so second must not be used after this line.
    second->Release();
    // A released entry is built again on the next request.
    EXPECT_NE(set.GetTexture(1), nullptr);
    // Three first builds plus the rebuild of entry 1.
    EXPECT_EQ(creator.builds, 4);
    // Closing drops the set's references. The test holds none on first, so that pointer is dead
    // from here on, while third lives until its own Release.
    set.Close();
    EXPECT_EQ(third->GetRefCount(), 1);
    third->Release();
}

TEST(ResourcePackSet, ModelSetsNeedOneValuePerModel)
{
    // Both lists go with a pack of two models: the first matches, the second is one value short.
    const std::vector<std::uint32_t> two = {11, 22}, one = {11};
    {
        PackFiles files({{{1}, {2}}}, &two);
        CModelPackSet models;
        ASSERT_TRUE(models.Open(nullptr, files.Index()));
        EXPECT_EQ(models.GetResourceCount(), 2u);
        EXPECT_EQ(models.GetValue(1), 22u);
        // A number past the last model reads as 0, with no separate sign of failure.
        EXPECT_EQ(models.GetValue(2), 0u);
    }
    {
        PackFiles files({{{1}, {2}}}, &one);
        CModelPackSet models;
        EXPECT_FALSE(models.Open(nullptr, files.Index()));
        // The value 11 was in the index, but a failed open must not leave it readable.
        EXPECT_EQ(models.GetValue(0), 0u);
    }
}

TEST(ResourcePackSet, ABrokenPackFailsTheOpen)
{
    PackFiles files({{{1}}, {{2}}}, nullptr);
    // Replaces the second pack with twelve bytes that are no valid pack. The first stays good, so
    // the open fails only after one pack has been accepted.
    files.dir.Write("0003/xx000002.bin", Bytes{'P', 'R', 'E', 'X', 0, 0, 0, 0, 0, 0, 0, 0});
    CCountingCreator creator;
    CResourcePackSet set;
    EXPECT_FALSE(set.Open(&creator, files.Index()));
    // The entry taken from the good first pack must be gone as well; a failed open leaves an empty
    // set, not a partial one.
    EXPECT_EQ(set.GetResourceCount(), 0u);
}

// The index and packs handed in as files: the same numbering and values as
// from disk, and the first pack that cannot be read ends the open (a
// damaged index may name thousands of packs).
TEST(ResourcePackSet, PacksHandedInReadLikePacksOnDisk)
{
    const Bytes a = {1, 2, 3}, b = {4, 5}, c = {6, 7, 8, 9, 10};
    const std::vector<Bytes> packs = {datagen::MakeResourcePack({a, b}), datagen::MakeResourcePack({c})};
    // One value for each of the three entries, numbered across both packs.
    const std::vector<std::uint32_t> values = {11, 22, 33};
    struct Case {
        const char* name;
        DWORD namedPacks;  // in the index
        DWORD readable;    // packs the opener gives
        bool opens;
        DWORD askedFor;  // packs the opener is asked for
    };
    const Case cases[] = {
        {"both packs", 2, 2, true, 2},
        {"second missing", 2, 1, false, 2},
        {"first missing of many", 9000, 0, false, 1},
    };
    // Each case runs once for textures and once for models, since both kinds of set must number
    // their entries and give up in the same way.
    for (const Case& t : cases) {
        for (const bool model : {false, true}) {
            // The index can name 9000 packs without their existing, because only the opener
            // decides which ones can be read.
            const Bytes indexBytes = datagen::MakePackIndex(t.namedPacks, model ? &values : nullptr);
            CMemoryBlockFile index(indexBytes.data(), static_cast<DWORD>(indexBytes.size()));
            DWORD asked = 0;
            const ResourcePackOpener open = [&](DWORD k) -> std::unique_ptr<IFile> {
                // Counted before the refusal, so the refused pack is included: with the second
                // missing, pack 1 is given, pack 2 is refused and the count is 2. With 9000 named
                // and none readable it stops at 1.
                ++asked;
                if (k > t.readable) return nullptr;
                // Packs are asked for by numbers starting at 1, as in their file names, while the
                // vector starts at 0.
                return std::make_unique<CMemoryBlockFile>(packs[k - 1].data(), static_cast<DWORD>(packs[k - 1].size()));
            };
            CCountingCreator creator;
            CResourcePackSet textures;
            CModelPackSet models;
            const bool opened = model ? models.Open(nullptr, index, open) : textures.Open(&creator, index, open);
            // The cast gives both sides of the conditional the common base type, so set refers to
            // the object just opened and the checks below serve both kinds.
            const CResourcePackIndex& set = model ? static_cast<const CResourcePackIndex&>(models) : textures;
            SCOPED_TRACE(std::string(t.name) + (model ? " (models)" : " (textures)"));
            EXPECT_EQ(opened, t.opens);
            EXPECT_EQ(asked, t.askedFor);
            if (!t.opens) {
                EXPECT_EQ(set.GetResourceCount(), 0u);
                EXPECT_EQ(set.GetPackCount(), 0u);
                // In the texture runs this model set was never opened, and it must read as 0 just
                // the same.
                EXPECT_EQ(models.GetValue(0), 0u);
                continue;
            }
            ASSERT_EQ(set.GetResourceCount(), 3u);
            const Bytes expected[] = {a, b, c};
            for (DWORD k = 0; k < 3; ++k) {
                std::unique_ptr<IFile> entry = set.OpenEntry(k);
                ASSERT_NE(entry, nullptr);
                EXPECT_EQ(ReadAll(*entry), std::vector<BYTE>(expected[k].begin(), expected[k].end())) << k;
                if (model) {
                    EXPECT_EQ(models.GetValue(k), values[k]);
                }
            }
            if (!model) {
                // Number 2 is the only entry of the second pack, so this also shows that the
                // creator gets the right pack's bytes.
                C3DResource* built = textures.GetTexture(2);
                ASSERT_NE(built, nullptr);
                EXPECT_EQ(static_cast<CBytesResource*>(built)->bytes, std::vector<BYTE>(c.begin(), c.end()));
            }
        }
    }
}

// ---------------------------------------------------------------------------
// World index and tiles

TEST(LODWorldIndex, GeneratedIndexAndDamagedCopies)
{
    // Of the seeds, only the one called "world" is whole; the others must be refused.
    for (const auto& [name, bytes] : datagen::TerrainWorldIndexSeeds()) {
        CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
        SLODWorldIndex index;
        const bool ok = ReadWorldIndex(file, index);
        EXPECT_EQ(ok, name == "world") << name;
        if (!ok) continue;
        EXPECT_EQ(index.width, 64);
        EXPECT_EQ(index.height, 4);
        EXPECT_EQ(index.header.cellsX, 16u);
        EXPECT_FLOAT_EQ(index.header.cellSizeX, 1600.0f);
        EXPECT_EQ(index.GetMapId(0, 0), 0);
        EXPECT_EQ(index.GetMapId(63, 0), 1);
        // A position inside the grid that has no tile reads as -1, the same answer as a position
        // outside it.
        EXPECT_EQ(index.GetMapId(1, 0), -1);
        EXPECT_EQ(index.GetMapId(62, 2), 4);
        EXPECT_EQ(index.GetMapId(2, 1), -1);
        // Column 64 is one past the last of 64 columns and must not run on into the next row.
        EXPECT_EQ(index.GetMapId(64, 0), -1);
    }
}

TEST(LODWorldIndex, AGridWithoutRowsOrColumnsHoldsNoTile)
{
    // One side may be huge as long as the other is 0: the product is 0, so no map ids follow and
    // the 32 bytes built below are the whole file.
    const struct {
        std::uint32_t width, height;
    } cases[] = {{0x38FFFFFFu, 0}, {0, 0x7FFFFFFFu}, {0, 0}};
    for (const auto& c : cases) {
        Bytes bytes = {'L', 'G', 'B', 0, 0, 0, 0, 0};
        // Six 32-bit values, written low byte first: 16 becomes 10 00 00 00 in hex. The last two
        // are the bit patterns of floats.
        for (const std::uint32_t v : {c.width, c.height, 16u, 16u, 0x44FA0000u, 0x44FA0000u})  // 2000.0f
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<BYTE>(v >> shift));
        CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
        SLODWorldIndex index;
        ASSERT_TRUE(ReadWorldIndex(file, index)) << c.width << "x" << c.height;
        EXPECT_TRUE(index.mapIds.empty());
        // With a side of 0, side - 1 is -1, so these lookups cover negative positions as well as
        // the far end of the huge side.
        for (const auto& [x, z] : {std::pair{0, 0}, {index.width - 1, 0}, {0, index.height - 1}})
            EXPECT_EQ(index.GetMapId(x, z), -1) << c.width << "x" << c.height;
    }
}

// A loader that is ready to use, with an empty model set and an empty map. The model set is a
// member because the loader is handed its address and the tests go on using the loader.
struct TileFixture {
    explicit TileFixture(DWORD cells = 16)
    {
        SLODWorldHeader header;
        header.cellsX = header.cellsZ = cells;
        header.cellSizeX = header.cellSizeZ = 256.0f;
        // LoadTile refuses to work before this call; the last check of
        // EveryDamagedTileFailsAndLeavesNoMap shows it.
        loader.SetHeader(header, &models);
    }
    // i and k are the tile's column and row in the world. They shift the vertex positions by whole
    // tiles: 16 cells of 25600 make 409600 per step.
    bool Load(const Bytes& bytes, int i = 0, int k = 0)
    {
        CMemoryBlockFile file(bytes.data(), static_cast<DWORD>(bytes.size()));
        return loader.LoadTile(nullptr, map, &file, i, k);
    }
    CModelPackSet models;
    CLODTileLoader loader;
    CLODTileGeometry map;
};

TEST(LODTileLoader, AllZeroCellRecordsGiveNoCellsAndNoVertices)
{
    datagen::TerrainTileSpec spec = datagen::SampleTerrainTile(2);
    for (auto& cell : spec.cellRecords) cell.exists = false;
    // The layer data goes too, so the tile describes no cell at all, and loading it must still
    // count as success.
    spec.layered.clear();
    spec.layers.clear();
    TileFixture f;
    ASSERT_TRUE(f.Load(datagen::MakeTerrainTile(spec)));
    EXPECT_EQ(f.map.cellCount, 0u);
    EXPECT_TRUE(f.map.vertices.empty());
    // Asking for a missing cell gives null, so callers must test the pointer.
    EXPECT_EQ(f.map.GetCell(3, 3), nullptr);
}

TEST(LODTileLoader, KeepsOnlyTheVerticesOfExistingCellsNumberedDensely)
{
    TileFixture f;
    ASSERT_TRUE(f.Load(datagen::MakeTerrainTile(datagen::SampleTerrainTile(0)), 1, 2));
    // Missing: cell (0, 0) and the four cells around grid vertex (13, 13).
    EXPECT_EQ(f.map.cellCount, 256u - 5u);
    // Grid vertices (0, 0) and (13, 13) belong to no cell.
    ASSERT_EQ(f.map.vertices.size(), 17u * 17u - 2u);
    // Collects the vertex numbers that the corners of existing cells refer to. A set, because
    // neighbouring cells share corners.
    std::set<WORD> used;
    for (DWORD r = 0; r < 16; ++r)
        for (DWORD c = 0; c < 16; ++c)
            if (const CLODCell* cell = f.map.GetCell(c, r))
                for (int k = 0; k < 4; ++k) used.insert(cell->GetCorner(k));
    EXPECT_EQ(used.size(), f.map.vertices.size());
    // There are 17 * 17 - 2 = 287 vertices. With 287 different numbers in use and 286 the highest,
    // the numbering runs from 0 without a gap.
    EXPECT_EQ(*used.rbegin(), f.map.vertices.size() - 1);
    // Grid vertex (1, 0), used only by the edge cell (1, 0), is vertex 0;
    // the tile lies at tile offset (1, 2) of 16 cells of 25600.
    const CLODCell* edge = f.map.GetCell(1, 0);
    ASSERT_NE(edge, nullptr);
    EXPECT_EQ(edge->GetCorner(CLODCell::TOP_LEFT), 0);
    const SLODVertex& v = f.map.vertices[0];
    // One tile of 409600 plus one cell of 25600, because the vertex lies in grid column 1. It lies
    // in row 0, so z below is just two tiles.
    EXPECT_FLOAT_EQ(v.x, 409600.0f + 25600.0f);
    EXPECT_FLOAT_EQ(v.z, 819200.0f);
    // Neighbours inside the tile; none across the missing cells.
    EXPECT_EQ(edge->GetNeighbour(CLODCell::XM), nullptr);
    EXPECT_EQ(edge->GetNeighbour(CLODCell::XP), f.map.GetCell(2, 0));
    // One column back and one row on from (1, 0). The diagonal link exists even though the cell at
    // (0, 0) beside it is missing.
    EXPECT_EQ(edge->GetNeighbour(CLODCell::XM_ZP), f.map.GetCell(0, 1));
    EXPECT_EQ(f.map.GetCell(11, 12)->GetNeighbour(CLODCell::XP), nullptr);
    EXPECT_EQ(f.map.renderListCount, 10u);
    EXPECT_FALSE(f.map.heightGrid.empty());
}

TEST(LODTileLoader, CellTextureCoordinatesByCaseAndRepeat)
{
    // Builds a single 12-byte texture entry with the case in byte 8 and the repeat in byte 9.
    auto entries = [](BYTE mode, BYTE repeat) {
        std::vector<BYTE> e(12, 0);
        e[0] = 1;
        e[8] = mode;
        e[9] = repeat;
        return e;
    };
    SLODTexCoord uv[4];
    // Repeat 4, case 0: u in quarters along a row, restarting at cell 4.
    const float expectedU[] = {0.0f, 0.25f, 0.5f, 0.75f, 0.0f};
    for (DWORD c = 0; c < 5; ++c) {
        ASSERT_TRUE(CLODTileLoader::GetCellUVs(entries(0, 4), c, 0, 1, uv));
        EXPECT_FLOAT_EQ(uv[0].u, expectedU[c]) << c;
        // The right edge is the left edge plus one step of 1 / repeat, not the next cell's left
        // edge: at column 3 it is 1.0, although column 4 starts again at 0.
        EXPECT_FLOAT_EQ(uv[1].u, expectedU[c] + 0.25f) << c;
        EXPECT_FLOAT_EQ(uv[2].v, 0.25f) << c;
    }
    // Case 2 at (0, 0) with repeat 1: top-left (1, 1), bottom-right (0, 0).
    ASSERT_TRUE(CLODTileLoader::GetCellUVs(entries(2, 1), 0, 0, 1, uv));
    EXPECT_FLOAT_EQ(uv[0].u, 1.0f);
    EXPECT_FLOAT_EQ(uv[0].v, 1.0f);
    EXPECT_FLOAT_EQ(uv[3].u, 0.0f);
    EXPECT_FLOAT_EQ(uv[3].v, 0.0f);
    // Case 1 turns a quarter: top-right of cell (0, 0), R = 1, is (0, 0).
    ASSERT_TRUE(CLODTileLoader::GetCellUVs(entries(1, 1), 0, 0, 1, uv));
    EXPECT_FLOAT_EQ(uv[1].u, 0.0f);
    EXPECT_FLOAT_EQ(uv[1].v, 0.0f);
    // No usable entry: nothing written.
    uv[0] = {9.0f, 9.0f};
    // The step is 1 / repeat, so a repeat of 0 has none and is refused. The next two calls try a
    // case past the last one, 7, and a number the single entry does not serve.
    EXPECT_FALSE(CLODTileLoader::GetCellUVs(entries(0, 0), 0, 0, 1, uv));
    EXPECT_FALSE(CLODTileLoader::GetCellUVs(entries(8, 1), 0, 0, 1, uv));
    EXPECT_FALSE(CLODTileLoader::GetCellUVs(entries(0, 1), 0, 0, 2, uv));
    // The marker value from before the three refused calls is still there, so callers can keep
    // defaults in uv when the result is false.
    EXPECT_FLOAT_EQ(uv[0].u, 9.0f);
}

// Cases 0 to 3 are turns by quarters and 4 to 7 are mirrored. Even cases keep u along the row and
// odd ones swap u and v. Case 3, for example, maps (u, v) to (1 - v, u), so the top-left corner
// (0.25, 0.5) becomes (0.5, 0.25).
TEST(LODTileLoader, EveryTextureCaseTurnsOrMirrorsTheCorners)
{
    // Cell (1, 2) with repeat 4: uL 0.25, uH 0.5, vL 0.5, vH 0.75.
    const float uL = 0.25f, uH = 0.5f, vL = 0.5f, vH = 0.75f;
    // Top-left, top-right, bottom-left, bottom-right per case.
    const float expected[8][4][2] = {
        {{uL, vL}, {uH, vL}, {uL, vH}, {uH, vH}},
        {{vL, 1 - uL}, {vL, 1 - uH}, {vH, 1 - uL}, {vH, 1 - uH}},
        {{1 - uL, 1 - vL}, {1 - uH, 1 - vL}, {1 - uL, 1 - vH}, {1 - uH, 1 - vH}},
        {{1 - vL, uL}, {1 - vL, uH}, {1 - vH, uL}, {1 - vH, uH}},
        {{1 - uL, vL}, {1 - uH, vL}, {1 - uL, vH}, {1 - uH, vH}},
        {{1 - vL, 1 - uL}, {1 - vL, 1 - uH}, {1 - vH, 1 - uL}, {1 - vH, 1 - uH}},
        {{uL, 1 - vL}, {uH, 1 - vL}, {uL, 1 - vH}, {uH, 1 - vH}},
        {{vL, uL}, {vL, uH}, {vH, uL}, {vH, uH}},
    };
    for (BYTE mode = 0; mode < 8; ++mode) {
        std::vector<BYTE> entry(12, 0);
        entry[0] = 1;
        entry[8] = mode;
        entry[9] = 4;
        SLODTexCoord uv[4];
        ASSERT_TRUE(CLODTileLoader::GetCellUVs(entry, 1, 2, 1, uv));
        for (int k = 0; k < 4; ++k) {
            // The case is a BYTE, which the stream would print as a character, hence the int.
            EXPECT_FLOAT_EQ(uv[k].u, expected[mode][k][0]) << int(mode) << " corner " << k;
            EXPECT_FLOAT_EQ(uv[k].v, expected[mode][k][1]) << int(mode) << " corner " << k;
        }
    }
}

TEST(LODTileLoader, LayeredRecordsOfMissingCellsTakeNoLayers)
{
    const datagen::TerrainTileSpec spec = datagen::SampleTerrainTile(0);
    // Guards the sample itself: if its first layered record stopped naming the missing cell, the
    // checks below would prove nothing.
    ASSERT_EQ(spec.layered[0].column, 0);  // the missing corner cell, two layers
    TileFixture f;
    ASSERT_TRUE(f.Load(datagen::MakeTerrainTile(spec)));
    EXPECT_EQ(f.map.GetCell(0, 0), nullptr);
    const CLODCell* cell = f.map.GetCell(1, 1);
    ASSERT_NE(cell, nullptr);
    ASSERT_EQ(cell->GetLayerCount(), 2);
    // The first two layer records, corner masks 0 and 1.
    EXPECT_EQ(cell->GetLayer(0).textureSlot, spec.layers[0].first);
    EXPECT_EQ(cell->GetLayer(1).textureSlot, spec.layers[1].first);
    EXPECT_EQ(cell->GetLayer(0).cornerAlpha, (std::array<BYTE, 4>{0, 0, 0, 0}));
    EXPECT_EQ(cell->GetLayer(1).cornerAlpha, (std::array<BYTE, 4>{255, 0, 0, 0}));
    // Corner mask bits: 0 top-left, 3 top-right, 1 bottom-left, 2 bottom-right.
    const CLODCell* later = f.map.GetCell(5, 1);
    ASSERT_NE(later, nullptr);
    // The array runs top-left, top-right, bottom-left, bottom-right, which is not the bit order.
    // Mask 2 is bit 1, bottom-left, and lands at index 2; mask 3 adds bit 0 at index 0.
    EXPECT_EQ(later->GetLayer(0).cornerAlpha, (std::array<BYTE, 4>{0, 0, 255, 0}));    // mask 2
    EXPECT_EQ(later->GetLayer(1).cornerAlpha, (std::array<BYTE, 4>{255, 0, 255, 0}));  // mask 3
}

TEST(LODTileLoader, EveryDamagedTileFailsAndLeavesNoMap)
{
    // The landmark chunk is read by the map's landmark set, not the loader.
    const std::set<std::string> good = {"tile", "cut_landmarks"};
    for (const auto& [name, bytes] : datagen::TerrainTileSeeds()) {
        // A fresh fixture for each seed, so cells or vertices found after a failure can only come
        // from that failed load. The cell count must be the one the seeds were made with.
        TileFixture f(datagen::kTerrainSeedTileCells);
        const bool ok = f.Load(bytes);
        EXPECT_EQ(ok, good.count(name) == 1) << name;
        if (!ok) {
            EXPECT_EQ(f.map.cellCount, 0u) << name;
            EXPECT_TRUE(f.map.vertices.empty()) << name;
        }
    }
    // Without a landmark model set nothing loads.
    CLODTileLoader bare;
    CLODTileGeometry map;
    const Bytes tile = datagen::MakeTerrainTile(datagen::SampleTerrainTile(0));
    CMemoryBlockFile file(tile.data(), static_cast<DWORD>(tile.size()));
    // These are the bytes of the sample that loads through the fixture in other tests, so the
    // refusal comes from the loader's lack of a SetHeader call.
    EXPECT_FALSE(bare.LoadTile(nullptr, map, &file, 0, 0));
}

TEST(LODTileLoader, HeightsAreReReadOnlyWithFullShadows)
{
    TileFixture f;
    const Bytes tile = datagen::MakeTerrainTile(datagen::SampleTerrainTile(3));
    ASSERT_TRUE(f.Load(tile));
    // The grid has 17 heights to a row for 16 cells, so 17 * 8 + 8 = 144 is row 8, column 8, the
    // middle of the tile.
    const float h = f.map.heightGrid[17 * 8 + 8];
    // A new file over the same bytes, so the second read starts from the beginning of the stream.
    CMemoryBlockFile again(tile.data(), static_cast<DWORD>(tile.size()));
    ASSERT_TRUE(f.loader.RefreshHeightData(nullptr, f.map, &again));
    EXPECT_FLOAT_EQ(f.map.heightGrid[17 * 8 + 8], h);
    f.loader.SetFullShadow(false);
    // With full shadows off no heights are read: the call succeeds without a file and empties the
    // grid.
    ASSERT_TRUE(f.loader.RefreshHeightData(nullptr, f.map, nullptr));
    EXPECT_TRUE(f.map.heightGrid.empty());
}

TEST(LODTerrainFiles, TheGeneratedTreeOpensThroughItsPackIndexes)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(datagen::WriteTerrainWorld(dir.path(), error)) << error;
    // Must come before the GetDataFilePath calls, which are to find their files in the generated
    // tree.
    ScopedProgramFolder folder(dir.path());
    std::string path;
    ASSERT_TRUE(GetDataFilePath(57, path));
    CDiskFile indexFile;
    ASSERT_TRUE(indexFile.Open(path));
    SLODWorldIndex index;
    ASSERT_TRUE(ReadWorldIndex(indexFile, index));

    CCountingCreator creator;
    CResourcePackSet tiles, grid, landmarkTextures;
    CModelPackSet landmarkModels;
    ASSERT_TRUE(GetDataFilePath(58, path));
    // No creator is needed here, because the tile set is used only for its raw entries through
    // OpenEntry.
    ASSERT_TRUE(tiles.Open(nullptr, path));
    EXPECT_EQ(tiles.GetPackCount(), 2u);
    EXPECT_EQ(tiles.GetResourceCount(), 5u);
    ASSERT_TRUE(GetDataFilePath(59, path));
    ASSERT_TRUE(grid.Open(&creator, path));
    EXPECT_EQ(grid.GetResourceCount(), 4u);
    ASSERT_TRUE(GetDataFilePath(60, path));
    ASSERT_TRUE(landmarkModels.Open(nullptr, path));
    EXPECT_EQ(landmarkModels.GetValue(1), 2u);
    ASSERT_TRUE(GetDataFilePath(61, path));
    ASSERT_TRUE(landmarkTextures.Open(&creator, path));

    CLODTileLoader loader;
    // Unlike the fixture, this takes the cell counts and sizes from the index file just read.
    loader.SetHeader(index.header, &landmarkModels);
    for (int z = 0; z < index.height; ++z)
        for (int x = 0; x < index.width; ++x) {
            const int id = index.GetMapId(x, z);
            // Most of a sparse grid may hold no tile; a negative id must be skipped before the
            // cast to DWORD below turns it into a huge entry number.
            if (id < 0) continue;
            // The map id is the tile's entry number in the pack set, counted across both packs.
            std::unique_ptr<IFile> stream = tiles.OpenEntry(static_cast<DWORD>(id));
            ASSERT_NE(stream, nullptr) << id;
            CLODTileGeometry map;
            EXPECT_TRUE(loader.LoadTile(nullptr, map, stream.get(), x, z)) << id;
            // Of the 256 cells, five are missing in each generated tile, as in the sample tile
            // above.
            EXPECT_EQ(map.cellCount, 251u) << id;
        }
}

}  // namespace
