// Texture sets made from generated XFTX files on the recording device: level
// ranges, block rows, frames and palettes, binding, the MFTF choice, and the
// palette pool's numbers.
#include <gtest/gtest.h>

#include <cstring>

#include "../device/device_fixture.h"
#include "engine3d/core/sharedarray.h"
#include "engine3d/resources/textureset.h"
#include "../core/shared_bytes.h"
#include "textures.h"

namespace {

using datagen::Bytes;
using enginetest::Commands;

using Shared = enginetest::SharedBytes;

// Turns XFTX and MFTF files built in memory into texture sets on a recording device, then checks
// the levels, formats, palettes and device commands that result. The fixture binds one creator to
// its device, and Make sends a file through that creator. Binding tests clear the command record
// first, so the counts they check belong to the calls just made. The palette tests share one small
// palette image and use either a pool of their own or the device's pool. Sets and palettes are
// released by hand, and the teardown checks that no set is left alive.
class TextureSetTest : public enginetest::DeviceFixture {
protected:
    // Palette textures are switched on because several tests expect P8 sets with live palettes.
    // The MFTF test also starts from this profile and changes only the refused formats.
    d3d9sim::DeviceProfile Profile() const override
    {
        d3d9sim::DeviceProfile p = d3d9sim::DeviceProfile::Default();
        p.paletteTextures = true;
        return p;
    }
    void SetUp() override
    {
        enginetest::DeviceFixture::SetUp();
        creator.SetDevice(&device_);
    }
    void TearDown() override
    {
        // The live set count is read through a static call, so it is not tied to one creator or
        // device. A test that forgets a Release, or leaves early through a failed ASSERT, fails
        // here as well.
        EXPECT_EQ(CTextureSet::GetLiveSetCount(), 0);
        enginetest::DeviceFixture::TearDown();
    }
    // Sets both level options on every call, because the creator keeps them and an earlier choice
    // would otherwise carry over. The shared copy of the bytes goes out of scope at the return, so
    // callers use the set without it. Callers must check for null and release the set.
    CTextureSet* Make(const Bytes& bytes, DWORD first = 0, BOOL all = TRUE)
    {
        creator.SetFirstLevel(first);
        creator.SetAllLevels(all);
        Shared file(bytes);
        return static_cast<CTextureSet*>(creator.CreateFromMemory(file.buffer, file.size));
    }
    CTextureCreator creator;
};

TEST_F(TextureSetTest, FirstLevelAndAllLevelsChooseTheLevelsCopied)
{
    // 64 x 64 with 6 levels: 64, 32, 16, 8, 4, 2.
    const Bytes file = datagen::MakeXftx({datagen::SampleArgbImage(64, 64, 6)});
    // A first level past the end falls back to the last one: 9 on a file of 6 levels gives level
    // 5, which is 64 >> 5 = 2 pixels wide. With all levels wanted, first level 1 leaves 6 - 1 = 5
    // levels starting at width 32. Without them a single level is copied, so first level 2 gives
    // one level of width 16.
    struct Case {
        DWORD first;
        BOOL all;
        DWORD levels, width, topLevel;
    } cases[] = {{1, TRUE, 5, 32, 1}, {9, TRUE, 1, 2, 5}, {0, FALSE, 1, 64, 0}, {2, FALSE, 1, 16, 2}};
    for (const Case& c : cases) {
        CTextureSet* set = Make(file, c.first, c.all);
        ASSERT_NE(set, nullptr);
        IDirect3DTexture9* texture = set->GetTexture(0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetLevelCount(), c.levels) << c.first;
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, c.width) << c.first;
        // The top level holds the file's level of that size.
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(set->LockLevel(&locked, 0, 0, 0), D3D_OK);
        std::uint32_t pixel;
        std::memcpy(&pixel, locked.pBits, 4);
        // The sample colour depends on the level's index in the file, so this proves which level
        // was copied and not merely that the texture has the right size.
        EXPECT_EQ(pixel, datagen::SampleLevelColour(c.topLevel)) << c.first;
        set->UnlockLevel(0, 0, 0);
        set->Release();
    }
}

TEST_F(TextureSetTest, BlockCompressedLevelsCopyWholeBlockRows)
{
    // DXT3 stores each 4 x 4 block in 16 bytes. A row of two blocks at level 0 is therefore 32
    // bytes, and the single block of level 1 is 16.
    const datagen::XftxImage image = datagen::SampleDxt3Image();
    CTextureSet* set = Make(datagen::MakeXftx({image}));
    ASSERT_NE(set, nullptr);
    IDirect3DTexture9* texture = set->GetTexture(0);
    ASSERT_EQ(texture->GetLevelCount(), 2u);
    // Level 0: 2 block rows of 2 blocks; level 1 (4 x 4): 1 block row.
    for (DWORD level = 0; level < 2; ++level) {
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
        const Bytes& source = image.levelData[level];
        const std::size_t rowBytes = level == 0 ? 32 : 16;
        const std::size_t rows = level == 0 ? 2 : 1;
        // Rows are compared one by one because the locked pitch may be larger than the packed row
        // in the file. One compare over the whole level would then run into padding.
        for (std::size_t r = 0; r < rows; ++r)
            EXPECT_EQ(std::memcmp(static_cast<BYTE*>(locked.pBits) + r * locked.Pitch, source.data() + r * rowBytes,
                                  rowBytes),
                      0)
                << level << " row " << r;
        texture->UnlockRect(level);
    }
    set->Release();
}

TEST_F(TextureSetTest, PaletteImagesKeepPalettesOrBecomeOneTexturePerFrame)
{
    const Bytes file = datagen::MakeXftx({datagen::SamplePaletteImage(16, 16, 2, 4)});
    CTextureSet* set = Make(file);
    ASSERT_NE(set, nullptr);
    STextureEntry* entry = set->GetEntry(0);
    // The four frames share one index texture and differ in their palettes alone, hence one
    // texture beside four palettes.
    EXPECT_EQ(entry->textures.size(), 1u);
    EXPECT_EQ(entry->palettes.size(), 4u);
    EXPECT_EQ(device_.GetPalettePool()->GetCount(), 4u);

    // Binding frame 3 loads and selects that frame's palette.
    ClearRecord();
    EXPECT_EQ(SetTextureStageFromSet(set, &device_, 0, 3, 1), D3D_OK);
    ASSERT_EQ(Commands(Device(), d3d9sim::Op::SetTexture).size(), 1u);
    const auto loads = Commands(Device(), d3d9sim::Op::SetPaletteEntries);
    const auto selects = Commands(Device(), d3d9sim::Op::SetCurrentTexturePalette);
    ASSERT_EQ(loads.size(), 1u);
    ASSERT_EQ(selects.size(), 1u);
    // The number loaded must also be the number selected, otherwise the stage would draw with
    // another palette's colours. The entries are then read back through that same number.
    EXPECT_EQ(selects[0].arg[0], loads[0].arg[0]);
    PALETTEENTRY current[256];
    ASSERT_EQ(Device()->GetPaletteEntries(selects[0].arg[0], current), D3D_OK);
    EXPECT_EQ(current[9].peRed, 120);  // palette 3: red 3 x 40
    EXPECT_EQ(current[9].peGreen, 9);

    // Converted, each frame becomes its own texture and no palette is kept.
    Shared bytes(file);
    CXFT2Image image(bytes.buffer, bytes.size);
    STextureEntry* converted = ConvertTextureEntry(&device_, D3DFMT_A8R8G8B8, image, 0, 0, 0, 0);
    ASSERT_NE(converted, nullptr);
    EXPECT_EQ(converted->textures.size(), 4u);
    EXPECT_TRUE(converted->palettes.empty());
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(converted->textures[2]->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    std::uint32_t pixel;
    std::memcpy(&pixel, static_cast<BYTE*>(locked.pBits) + 4, 4);  // index 7 of palette 2
    // The colour shows both the palette and the index: red 0x50 is 80, which is 2 x 40 for palette
    // 2, and green 0x07 is index 7. Alpha is opaque.
    EXPECT_EQ(pixel, 0xFF5007F8u);
    converted->textures[2]->UnlockRect(0);
    // This entry was made outside any set, so no set's Release will free it.
    ReleaseTextureEntry(converted, &device_);
    // A palette target is refused for any other source.
    Shared argb(datagen::MakeXftx({datagen::SampleArgbImage(4, 4, 1)}));
    CXFT2Image other(argb.buffer, argb.size);
    EXPECT_EQ(ConvertTextureEntry(&device_, D3DFMT_P8, other, 0, 0, 0, 0), nullptr);

    set->Release();
    // Releasing the set does not remove its palettes from the pool. They stay there as released
    // ones, ready for another Acquire.
    EXPECT_EQ(device_.GetPalettePool()->CountReleased(), 4u);
}

TEST_F(TextureSetTest, BindingFramesAndEmptySlots)
{
    datagen::XftxImage two = datagen::SampleArgbImage(4, 4, 1);
    two.frames = 2;
    // The level data of all frames lies in one list. With one level per frame, a second frame
    // needs a second item, here a copy of the first.
    two.levelData.push_back(two.levelData[0]);
    CTextureSet* set = Make(datagen::MakeXftx({datagen::SampleArgbImage(4, 4, 1), two}));
    ASSERT_NE(set, nullptr);
    ClearRecord();
    // Frame 0 of an entry without frames binds its texture.
    EXPECT_EQ(BindTextureEntry(set->GetEntry(0), &device_, 0, 0), D3D_OK);
    // Frame 2 of a 2-frame entry binds nothing and answers the frame count.
    EXPECT_EQ(BindTextureEntry(set->GetEntry(1), &device_, 2, 0), 2);
    // One SetTexture in total: the frame past the end sent no command, so the stage keeps what the
    // first call bound.
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetTexture).size(), 1u);
    // A selected frame overrides the asked one.
    set->GetEntry(1)->selectedFrame = 1;
    // Frame 5 alone would be out of range for two frames. With selectedFrame at 1 the call
    // succeeds and binds textures[1].
    EXPECT_EQ(BindTextureEntry(set->GetEntry(1), &device_, 5, 0), D3D_OK);
    IDirect3DBaseTexture9* bound = nullptr;
    Device()->GetTexture(0, &bound);
    EXPECT_EQ(bound, set->GetEntry(1)->textures[1]);
    // The device's GetTexture adds a reference for the caller, which has to be given back.
    if (bound) bound->Release();
    // A null set, an index past the entries and an empty slot clear the stage.
    CTextureSet* empty = creator.NewTextureSet(2);
    ASSERT_NE(empty, nullptr);
    for (auto [s, index] : {std::pair<CTextureSet*, DWORD>{nullptr, 0}, {set, 7}, {empty, 1}}) {
        // Binds a real texture first, so that an empty stage afterwards is the work of the next
        // call and not left over from the previous round.
        SetTextureStageFromSet(set, &device_, 0, 0, 0);
        EXPECT_EQ(SetTextureStageFromSet(s, &device_, index, 0, 0), D3D_OK);
        Device()->GetTexture(0, &bound);
        EXPECT_EQ(bound, nullptr) << index;
    }
    // SetEntry shares an entry between sets by reference.
    empty->SetEntry(&device_, 0, set->GetEntry(0));
    // The count follows the sets holding the entry: 2 while both do, and 1 again once the second
    // set is released. The first set's texture must survive that release.
    EXPECT_EQ(set->GetEntry(0)->refs, 2);
    EXPECT_EQ(empty->GetTexture(0), set->GetTexture(0));
    empty->Release();
    EXPECT_EQ(set->GetEntry(0)->refs, 1);
    set->Release();
}

TEST_F(TextureSetTest, MFTFChoiceTakesTheFirstEntryTheCardTakes)
{
    // The entries are offered in file order: DXT3, P8, A8R8G8B8. Refusing DXT3 makes the choice
    // fall on P8, and refusing all three gives no resource. A reserved word of 1 rejects the file
    // even though the card would take its first entry.
    struct Case {
        const char* what;
        std::uint32_t reserved;
        std::vector<D3DFORMAT> refused;
        bool loads;
        D3DFORMAT format;
    } cases[] = {
        {"first entry taken", 0, {}, true, D3DFMT_DXT3},
        {"DXT3 refused", 0, {D3DFMT_DXT3}, true, D3DFMT_P8},
        {"none taken", 0, {D3DFMT_DXT3, D3DFMT_P8, D3DFMT_A8R8G8B8}, false, D3DFMT_UNKNOWN},
        {"reserved word set", 1, {}, false, D3DFMT_UNKNOWN},
    };
    for (const Case& c : cases) {
        // The refused formats belong to the device's profile, so each case needs its own device
        // and a creator bound to it. The set is released inside the loop body, before that device
        // goes away.
        d3d9sim::DeviceProfile p = Profile();
        p.refusedTextureFormats = c.refused;
        DevicePtr device = MakeDevice(p);
        ASSERT_NE(device, nullptr);
        CTextureCreator mf;
        mf.SetDevice(device.get());
        const Bytes file =
            datagen::MakeMftf({{datagen::kFormatDXT3, datagen::MakeXftx({datagen::SampleDxt3Image()})},
                               {datagen::kFormatP8, datagen::MakeXftx({datagen::SamplePaletteImage(8, 8, 1, 1)})},
                               {datagen::kFormatA8R8G8B8, datagen::MakeXftx({datagen::SampleArgbImage(8, 8, 1)})}},
                              c.reserved);
        CMemoryBlockFile in(file.data(), static_cast<DWORD>(file.size()));
        C3DResource* resource = mf.CreateFromFile(in);
        EXPECT_EQ(resource != nullptr, c.loads) << c.what;
        if (auto* set = static_cast<CTextureSet*>(resource)) {
            D3DSURFACE_DESC desc{};
            set->GetTexture(0)->GetLevelDesc(0, &desc);
            EXPECT_EQ(desc.Format, c.format) << c.what;
            set->Release();
        }
    }
    // An entry reaching past the file is refused.
    Bytes cut = datagen::MakeMftf({{datagen::kFormatA8R8G8B8, datagen::MakeXftx({datagen::SampleArgbImage(8, 8, 1)})}});
    // The table still states the full length of the entry, which now ends 10 bytes past the end of
    // the data.
    cut.resize(cut.size() - 10);
    CMemoryBlockFile in(cut.data(), static_cast<DWORD>(cut.size()));
    EXPECT_EQ(creator.CreateFromFile(in), nullptr);
}

TEST_F(TextureSetTest, DeviceShutdownReleasesEntriesOfLiveSets)
{
    CTextureSet* set =
        Make(datagen::MakeXftx({datagen::SamplePaletteImage(8, 8, 1, 2), datagen::SampleArgbImage(8, 8, 1)}));
    ASSERT_NE(set, nullptr);
    // Counted after the first set exists, so the difference of 1 below comes from the empty
    // texture alone.
    const int before = device_.GetDeviceMemoryCount();
    CTextureSet* empty = creator.NewEmptyTexture(32, 16, 0x10410403);  // A4R4G4B4
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(device_.GetDeviceMemoryCount(), before + 1);
    D3DSURFACE_DESC desc{};
    empty->GetTexture(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    EXPECT_EQ(desc.Width, 32u);
    device_.Shutdown();
    // Shutdown takes the entries out of both sets but leaves the set objects alive. Their owner
    // still has to release them, and GetEntry answers null from then on.
    EXPECT_EQ(set->GetEntry(0), nullptr);
    EXPECT_EQ(empty->GetEntry(0), nullptr);
    set->Release();
    empty->Release();
}

// ---------------------------------------------------------------------------
// Palette pool

class PalettePoolTest : public TextureSetTest {
protected:
    // A filled palette whose entry 0 holds the tag in red.
    CTexturePalette* Filled(CTexturePalettePool& pool)
    {
        CTexturePalette* p = pool.Acquire(0);
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(p->FillFromImage(*image, 0, 0), 1);
        return p;
    }
    void SetUp() override
    {
        TextureSetTest::SetUp();
        file = std::make_unique<Shared>(datagen::MakeXftx({datagen::SamplePaletteImage(4, 4, 1, 1)}));
        // The image is built over the buffer of the shared file, so the file is made first here
        // and dropped last in TearDown.
        image = std::make_unique<CXFT2Image>(file->buffer, file->size);
    }
    void TearDown() override
    {
        image.reset();
        file.reset();
        TextureSetTest::TearDown();
    }
    std::unique_ptr<Shared> file;
    std::unique_ptr<CXFT2Image> image;
};

TEST_F(PalettePoolTest, TheSixtyFifthPaletteWaitsAndTakesTheLeastRecentlySelectedNumber)
{
    // The 64 numbers go out in the order the palettes are filled, so palette 64 is left without
    // one. Selecting 0 to 63 in turn then makes palette 0 the oldest.
    CTexturePalettePool pool(64);
    std::vector<CTexturePalette*> palettes;
    for (int i = 0; i < 65; ++i) palettes.push_back(Filled(pool));
    EXPECT_EQ(palettes[63]->GetNumber(), 63);
    EXPECT_EQ(palettes[64]->GetNumber(), CTexturePalette::NO_NUMBER);
    EXPECT_EQ(pool.CountWaiting(), 1u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(pool.Select(Device(), palettes[i]), 1);
    // Palette 5 selected again: palette 0 is now the least recently selected.
    ASSERT_EQ(pool.Select(Device(), palettes[5]), 1);
    ClearRecord();
    ASSERT_EQ(pool.Select(Device(), palettes[64]), 1);
    EXPECT_EQ(palettes[64]->GetNumber(), 0);
    EXPECT_EQ(palettes[0]->GetNumber(), CTexturePalette::NO_NUMBER);
    // Losing its number puts the palette back to filled: it keeps its colours but has to be sent
    // to the device again before use.
    EXPECT_EQ(palettes[0]->GetState(), CTexturePalette::STATE_FILLED);
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetPaletteEntries).size(), 1u);
    // Palette 0 must load again before it is drawn: it takes the next oldest.
    ClearRecord();
    ASSERT_EQ(pool.Select(Device(), palettes[0]), 1);
    // Palette 0 was the victim last time, so number 1 now belongs to the least recently selected
    // palette and is taken over in turn.
    EXPECT_EQ(palettes[0]->GetNumber(), 1);
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetPaletteEntries).size(), 1u);
    // Selecting a loaded palette loads nothing.
    ClearRecord();
    ASSERT_EQ(pool.Select(Device(), palettes[5]), 1);
    EXPECT_TRUE(Commands(Device(), d3d9sim::Op::SetPaletteEntries).empty());
    for (CTexturePalette* p : palettes) pool.Release(p);
}

TEST_F(PalettePoolTest, ReleasingANumberedPaletteHandsItsNumberToTheWaitingOne)
{
    CTexturePalettePool pool(2);
    CTexturePalette* a = Filled(pool);
    CTexturePalette* b = Filled(pool);
    CTexturePalette* c = Filled(pool);
    EXPECT_EQ(c->GetNumber(), CTexturePalette::NO_NUMBER);
    pool.Release(a);
    EXPECT_EQ(c->GetNumber(), 0);
    // Three palettes became two: the released one left the pool when its number passed on, so a
    // must not be used after this.
    EXPECT_EQ(pool.GetCount(), 2u);
    // Without a waiting palette the number stays with the released one for
    // re-use.
    pool.Release(b);
    EXPECT_EQ(pool.CountReleased(), 1u);
    CTexturePalette* again = pool.Acquire(0);
    // The pool hands back the released object itself, still with number 1. Its contents do not
    // count as filled, which is why the Select below answers 0 and sends no command.
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->GetNumber(), 1);
    // An unfilled palette selects nothing.
    ClearRecord();
    EXPECT_EQ(pool.Select(Device(), again), 0);
    EXPECT_TRUE(Commands(Device(), d3d9sim::Op::SetCurrentTexturePalette).empty());
    pool.Release(again);
    pool.Release(c);
    // Released palettes keep their numbers for re-use.
    EXPECT_EQ(pool.CountReleased(), 2u);
    EXPECT_EQ(pool.GetCount(), 2u);
}

TEST_F(PalettePoolTest, AfterADeviceLossEveryPaletteLoadsAgainAtItsNextSelect)
{
    // Uses the device's own pool, because that is the one a device reset reaches. A local pool
    // like those in the tests above would not show the effect.
    CTexturePalettePool& pool = *device_.GetPalettePool();
    CTexturePalette* a = Filled(pool);
    CTexturePalette* b = Filled(pool);
    ASSERT_EQ(pool.Select(Device(), a), 1);
    ASSERT_EQ(pool.Select(Device(), b), 1);
    ASSERT_EQ(device_.RestoreLostDevice(), 1);  // a reset tells the pool
    EXPECT_EQ(a->GetState(), CTexturePalette::STATE_FILLED);
    EXPECT_EQ(b->GetState(), CTexturePalette::STATE_FILLED);
    // Drops to 0 although a and b are still held by the test, so this count does not follow
    // ownership. Both palettes load again below without being filled a second time.
    EXPECT_EQ(pool.CountInUse(), 0u);
    ClearRecord();
    ASSERT_EQ(pool.Select(Device(), a), 1);
    ASSERT_EQ(pool.Select(Device(), b), 1);
    EXPECT_EQ(Commands(Device(), d3d9sim::Op::SetPaletteEntries).size(), 2u);
    pool.Release(a);
    pool.Release(b);
}

}  // namespace
