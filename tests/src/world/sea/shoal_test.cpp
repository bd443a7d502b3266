#include "world/sea/shoal.h"

#include <cstring>
#include <string>
#include <vector>

#include "d3d9/d3d9caps.h"
#include "d3d9/d3d9_sim.h"
#include "recording_device.h"
#include "models.h"
#include "user/winuser.h"
#include "../field/world_fixture.h"

using datagen::Bytes;

namespace {

const CPosition3D kScale{2560000, 5000, 2560000, 1};
const CPosition3D kModelOffset{0, -5000, 0, 1};
const CPosition3D kMapOffset{0, 0, 0, 1};

std::string TileText(int x, int z) { return "tile " + std::to_string(x) + "," + std::to_string(z); }

// 64 x 4 tiles, every one present: a model whose frame names its cell.
std::vector<Bytes> EveryTile()
{
    std::vector<Bytes> tiles;
    for (int z = 0; z < 4; ++z)
        for (int x = 0; x < 64; ++x) tiles.push_back(datagen::MakeXkmd(datagen::SampleQuadModel(TileText(x, z))));
    return tiles;
}

std::string CellOf(const C3DResource* tile)
{
    if (!tile) return "-";
    return static_cast<const CModelData*>(tile)->GetImage().GetFrameName(0);
}

}  // namespace

class ShoalModelTest : public WorldTreeTest {
protected:
    // Tiles are model data: they need a device.
    void SetUp() override
    {
        WorldTreeTest::SetUp();
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "Shoal Model Test";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "Shoal Model Test", "shoal", WS_OVERLAPPEDWINDOW, 0, 0, 320, 240, nullptr, nullptr,
                                 nullptr, nullptr);
        DWORD error = 0;
        ASSERT_EQ(device.Create(window, window, &requirement, &error), 1);
    }
    void TearDown() override
    {
        set.Release();
        device.Shutdown();
        DestroyWindow(window);
    }
    void UseFile(const Bytes& bytes) { Replace(53, bytes); }
    bool Load() { return set.Load(&device, kScale, kModelOffset, 62, 2); }
    // The cells the window holds, row by row.
    std::vector<std::string> Window() const
    {
        std::vector<std::string> cells;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) cells.push_back(CellOf(set.GetTile(r, c)));
        return cells;
    }
    std::vector<std::string> Expected(int x, int z) const
    {
        std::vector<std::string> cells;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) {
                const int zz = z + r - 1;
                cells.push_back(zz < 0 || zz >= 4 ? "-" : TileText(((x + c - 1) % 64 + 64) % 64, zz));
            }
        return cells;
    }

    CDX3DDeviceRequirement requirement;
    C3DDevice device;
    HWND window = nullptr;
    CShoalModelSet set;
};

TEST_F(ShoalModelTest, TheFirstUpdateLoadsTheWholeWindow)
{
    UseFile(datagen::MakeShoalModelFile(64, 4, EveryTile()));
    ASSERT_TRUE(Load());
    EXPECT_EQ(set.GetWindowX(), 67);
    EXPECT_EQ(set.GetWindowZ(), 7);
    set.Update(10, 2);
    EXPECT_EQ(Window(), Expected(10, 2));
    EXPECT_EQ(C3DResource::GetLiveCount(), 9);
}

TEST_F(ShoalModelTest, OneColumnMovesShiftTheOthersAndLoadOneColumn)
{
    UseFile(datagen::MakeShoalModelFile(64, 4, EveryTile()));
    ASSERT_TRUE(Load());
    set.Update(62, 2);
    const C3DResource* kept[3][2];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) kept[r][c] = set.GetTile(r, c + 1);
    set.Update(63, 2);
    EXPECT_EQ(Window(), Expected(63, 2));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(set.GetTile(r, c), kept[r][c]) << r << c;  // the same objects
    // Across the east-west wrap: one column again, not 63.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) kept[r][c] = set.GetTile(r, c + 1);
    set.Update(0, 2);
    EXPECT_EQ(Window(), Expected(0, 2));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) EXPECT_EQ(set.GetTile(r, c), kept[r][c]) << r << c;
    // One row down.
    const C3DResource* row = set.GetTile(2, 1);
    set.Update(0, 3);
    EXPECT_EQ(Window(), Expected(0, 3));
    EXPECT_EQ(set.GetTile(1, 1), row);
    EXPECT_EQ(C3DResource::GetLiveCount(), 6);  // row 4 is outside the file
}

TEST_F(ShoalModelTest, FarJumpsReloadAndOuterRowsStayEmpty)
{
    UseFile(datagen::MakeShoalModelFile(64, 4, EveryTile()));
    ASSERT_TRUE(Load());
    set.Update(20, 1);
    EXPECT_EQ(Window(), Expected(20, 1));
    set.Update(24, 1);  // four cells: every tile is new
    EXPECT_EQ(Window(), Expected(24, 1));
    EXPECT_EQ(C3DResource::GetLiveCount(), 9);
    set.Update(24, 0);  // row -1 stays empty, its neighbours load
    EXPECT_EQ(Window(), Expected(24, 0));
    EXPECT_EQ(C3DResource::GetLiveCount(), 6);
    set.Update(24, 0);  // the same cell: nothing changes
    EXPECT_EQ(Window(), Expected(24, 0));
    set.Release();
    EXPECT_EQ(C3DResource::GetLiveCount(), 0);
    EXPECT_FALSE(set.IsLoaded());
}

TEST_F(ShoalModelTest, TheGeneratedTreeHoldsTilesAcrossTheWrap)
{
    ASSERT_TRUE(Load());
    set.Update(63, 2);
    EXPECT_EQ(CellOf(set.GetTile(1, 0)), "shoal tile 62,2");
    EXPECT_EQ(CellOf(set.GetTile(1, 2)), "shoal tile 0,2");
    EXPECT_EQ(CellOf(set.GetTile(2, 1)), "shoal tile 63,3");
    EXPECT_EQ(set.GetTile(0, 1), nullptr);  // row 1 has no tiles: empty ranges
    set.Draw(nullptr);
}

TEST_F(ShoalModelTest, DamagedFilesAndTiles)
{
    const Bytes good = datagen::MakeShoalModelFile(64, 4, EveryTile());
    auto with = [&good](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // Header or table outside the file: no load.
    for (const Bytes& bad : {Bytes(good.begin(), good.begin() + 19), Bytes(good.begin(), good.begin() + 100),
                             with(16, 0x7FFFFFF0), with(8, 0x40000000), with(8, 0), with(12, 0xFFFFFFFF)}) {
        UseFile(bad);
        EXPECT_FALSE(Load());
        EXPECT_FALSE(set.IsLoaded());
        set.Update(1, 1);
        EXPECT_EQ(Window(), std::vector<std::string>(9, "-"));
    }
    // Decreasing and out-of-file offsets make those tiles empty; the last
    // tile runs to the end of the file.
    const std::size_t entry = 20 + 4 * (1 * 64 + 5);  // cell (5, 1)
    Bytes b = with(entry, 20);
    std::memcpy(b.data() + entry + 4, "\xF0\xFF\xFF\x7F", 4);  // cell (6, 1) starts outside the file
    UseFile(b);
    ASSERT_TRUE(Load());
    EXPECT_EQ(set.LoadTile(5, 1), nullptr);
    EXPECT_EQ(set.LoadTile(6, 1), nullptr);
    C3DResource* last = set.LoadTile(63, 3);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(CellOf(last), TileText(63, 3));
    last->Release();
    EXPECT_EQ(set.LoadTile(0, 4), nullptr);
    EXPECT_EQ(set.LoadTile(0, -1), nullptr);
    C3DResource* wrapped = set.LoadTile(-1, 0);
    EXPECT_EQ(CellOf(wrapped), TileText(63, 0));
    wrapped->Release();
}

// ---- shoal map -----------------------------------------------------------------

class ShoalMapTest : public WorldTreeTest {
protected:
    void TearDown() override
    {
        map.Release();
        if (device) {
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) d3d->Release();
        d3d9sim::SetDeviceProfile(d3d9sim::DeviceProfile::Default());
    }
    void MakeDevice(const d3d9sim::DeviceProfile& profile)
    {
        device = MakeRecordingDevice(profile, &d3d);
        ASSERT_NE(device, nullptr);
    }
    static d3d9sim::DeviceProfile PowerOfTwo()
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.caps.TextureCaps = (p.caps.TextureCaps | D3DPTEXTURECAPS_POW2) & ~D3DPTEXTURECAPS_NONPOW2CONDITIONAL;
        return p;
    }
    bool Load() { return map.Load(device, kScale, kMapOffset, 62, 2); }
    // The texel at (x, y) of the locked texture.
    DWORD Texel(UINT x, UINT y)
    {
        IDirect3DTexture9* t = map.GetTexture().GetTexture();
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(t->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch;
        DWORD v = 0;
        std::memcpy(&v, row + x * map.GetBytesPerTexel(), map.GetBytesPerTexel());
        t->UnlockRect(0);
        return v;
    }

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    CShoalMap map;
    const float colour[4] = {0.2f, 0.6f, 0.7f, 1.0f};
};

TEST_F(ShoalMapTest, PowerOfTwoDevicesGetTwiceTheNextPowerOfTwo)
{
    MakeDevice(PowerOfTwo());
    std::vector<std::optional<Bytes>> masks(64 * 4);
    Replace(54, datagen::MakeShoalMapFile(64, 4, 100, 100, masks));
    ASSERT_TRUE(Load());
    EXPECT_EQ(map.GetTextureWidth(), 1024u);
    EXPECT_EQ(map.GetTextureHeight(), 1024u);
    EXPECT_EQ(map.GetTexture().size, 26214400.0f);
    EXPECT_EQ(map.GetTexture().height, -0.0f);
    EXPECT_EQ(map.GetFormat(), D3DFMT_A8R8G8B8);
}

TEST_F(ShoalMapTest, PaintsTheMasksOfTheWindowAndLeavesEmptyCellsClear)
{
    MakeDevice(d3d9sim::DeviceProfile::Default());
    ASSERT_TRUE(Load());  // the generated 8 x 8 masks
    EXPECT_EQ(map.GetTextureWidth(), 24u);
    map.Update(63, 2, colour);
    EXPECT_EQ(map.GetPaintCount(), 1);
    const DWORD shoal = 0xFF000000u | (51u << 16) | (153u << 8) | 178u;
    // Column 0 of the window is world column 62, which has a mask: its first
    // row is all shoal and its diagonal too.
    EXPECT_EQ(Texel(0, 8), shoal);
    EXPECT_EQ(Texel(7, 8), shoal);
    EXPECT_EQ(Texel(3, 8 + 3), shoal);
    EXPECT_EQ(Texel(3, 8 + 4), 0u);
    // Row 0 of the window is world row 1: no masks there.
    for (UINT x = 0; x < 24; ++x) EXPECT_EQ(Texel(x, 0), 0u) << x;
    // World cell (0, 3) (window row 2, column 2) has entry 0: transparent.
    EXPECT_EQ(Texel(16, 16), 0u);
    EXPECT_EQ(Texel(8, 16), shoal);  // world cell (63, 3)
    // The texture's first texel lies one cell left of and above the window's
    // centre, in the field's local cells.
    EXPECT_EQ(map.GetTexture().originX, 0.0f);
    EXPECT_EQ(map.GetTexture().originZ, -2560000.0f);
    map.Update(63, 2, colour);
    EXPECT_EQ(map.GetPaintCount(), 1);  // the same cell: no work
    map.Update(0, 3, colour);           // across the wrap: local column 2 - 1
    EXPECT_EQ(map.GetTexture().originX, 2560000.0f);
    EXPECT_EQ(map.GetTexture().originZ, 0.0f);
    EXPECT_EQ(map.GetPaintCount(), 2);
}

TEST_F(ShoalMapTest, SixteenBitTexturesWhenThe32BitFormatIsRefused)
{
    d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
    p.refusedTextureFormats = {D3DFMT_A8R8G8B8};
    MakeDevice(p);
    ASSERT_TRUE(Load());
    EXPECT_EQ(map.GetFormat(), D3DFMT_A4R4G4B4);
    map.Update(63, 2, colour);
    EXPECT_EQ(Texel(0, 8), (15u << 12) | (3u << 8) | (9u << 4) | 10u);
}

TEST_F(ShoalMapTest, NoTextureFormatNoMap)
{
    d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
    p.refusedTextureFormats = {D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4};
    MakeDevice(p);
    EXPECT_FALSE(Load());
    EXPECT_EQ(map.GetTexture().resource, nullptr);
    map.Update(63, 2, colour);
    EXPECT_EQ(map.GetPaintCount(), 0);
}

TEST_F(ShoalMapTest, DamagedMapFilesDoNotLoad)
{
    MakeDevice(d3d9sim::DeviceProfile::Default());
    const Bytes good = datagen::MakeShoalMapFile(64, 4, 8, 8, datagen::SampleShoalMasks());
    auto with = [&good](std::size_t at, std::uint32_t v) {
        Bytes b = good;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    for (const Bytes& bad :
         {Bytes(good.begin(), good.begin() + 27), with(16, 0), with(20, 0), with(24, 0x7FFFFFF0), with(12, 0x10000)}) {
        Replace(54, bad);
        EXPECT_FALSE(Load());
        EXPECT_FALSE(map.IsLoaded());
    }
    // A table entry outside the file leaves that cell empty.
    Replace(54, with(28 + 4 * (2 * 64 + 62), 0x7FFFFFF0));
    ASSERT_TRUE(Load());
    std::vector<BYTE> buffer(64);
    EXPECT_FALSE(map.ReadTile(buffer.data(), 62, 2));
    EXPECT_TRUE(map.ReadTile(buffer.data(), -1, 2));  // column 63
    EXPECT_FALSE(map.ReadTile(buffer.data(), 0, 4));
    EXPECT_FALSE(map.ReadTile(nullptr, 63, 2));
}

// A tile is read through a byte range of the shoal file; reads stop at the
// end of the range, so a model reader never sees the next tile's bytes.
TEST_F(WorldTreeTest, PartialFilesReadTheirRangeOnly)
{
    const std::string text = "0123456789";
    Replace(53, Bytes(text.begin(), text.end()));
    CShoalFile file;
    ASSERT_TRUE(file.Open(PathOf(53).c_str(), CFile::modeRead | CFile::shareDenyWrite));
    EXPECT_EQ(file.GetSize(), 10u);
    CPartialFile part(&file, 3, 4);
    EXPECT_EQ(part.GetSize(), 4u);
    char buffer[16] = {};
    EXPECT_EQ(part.Read(buffer, 10), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(part.Read(buffer, 10), 0u);
    ASSERT_EQ(part.SeekTo(1), 1);
    EXPECT_EQ(part.Read(buffer, 10), 3u);
    EXPECT_EQ(std::string(buffer, 3), "456");
    ASSERT_EQ(part.Rewind(), 1);
    ASSERT_EQ(part.Skip(2), 1);
    EXPECT_EQ(part.Read(buffer, 1), 1u);
    EXPECT_EQ(buffer[0], '5');
    part.Close();
    EXPECT_TRUE(file.IsOpen());     // closing the range leaves the file open
    EXPECT_EQ(file.Skip(-100), 0);  // before the start: a file error, answered 0
}
