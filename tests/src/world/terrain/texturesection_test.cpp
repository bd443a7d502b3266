// The texture section reader on the recording device: the format chosen by
// flags, level and device, the levels kept, skipped and completed (2 x 2
// averaging, pairs once a side reached 1), automatic mipmaps, and sections
// that are short or unsound failing without reading past their data, and
// the texture stage each texture reports to a profiler.
#include <gtest/gtest.h>

#include <vector>

#include "../../engine3d/device/device_fixture.h"
#include "../../engine3d/resources/stage_log.h"
#include "data/datafile.h"
#include "ground_resources.h"
#include "world/terrain/texturesection.h"

namespace {

using datagen::SectionTextureDef;
using Reader = CTextureSectionReader;

// Blue varies inside each 2 x 2 block by 0, 3, 16, 19 (averaging to
// base + 9); red is 0x40 on the left half and 0x80 on the right.
std::uint32_t Blocks(int, int x, int y)
{
    const std::uint32_t red = x < 128 ? 0x40 : 0x80;
    return 0xFF00C000u | red << 16 | std::uint32_t(0x20 + (x % 2) * 3 + (y % 2) * 16);
}

std::vector<std::uint32_t> ReadLevel(IDirect3DTexture9* texture, UINT level)
{
    D3DSURFACE_DESC desc{};
    texture->GetLevelDesc(level, &desc);
    D3DLOCKED_RECT locked{};
    std::vector<std::uint32_t> out;
    if (FAILED(texture->LockRect(level, &locked, nullptr, D3DLOCK_READONLY))) return out;
    for (UINT y = 0; y < desc.Height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const BYTE*>(locked.pBits) +
                                                                 std::size_t(y) * locked.Pitch);
        out.insert(out.end(), row, row + desc.Width);
    }
    texture->UnlockRect(level);
    return out;
}

class TextureSectionTest : public enginetest::DeviceFixture {
protected:
    d3d9sim::DeviceProfile Profile() const override { return profile_; }
    // Loads one texture of a section made of the definition.
    bool Load(const SectionTextureDef& def, DWORD flags, DWORD level)
    {
        bytes_ = datagen::MakeTextureSection({def});
        CMemoryBlockFile view(bytes_.data(), static_cast<DWORD>(bytes_.size()));
        return LoadTextureSection(&device_, view, list_, flags, level);
    }
    void TearDown() override
    {
        list_.Release();
        enginetest::DeviceFixture::TearDown();
    }

    d3d9sim::DeviceProfile profile_ = d3d9sim::DeviceProfile::NoAutoMipmaps();
    datagen::Bytes bytes_;
    CTextureList list_;
};

TEST_F(TextureSectionTest, OneStoredLevelIsCompletedByAveragingBlocksThenPairs)
{
    struct Case {
        const char* name;
        std::uint16_t width, height;
        std::vector<std::pair<UINT, UINT>> sizes;  // of every level
    } cases[] = {
        {"square", 256, 256, {{256, 256}, {128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {"wide", 256, 64, {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load({21, c.width, c.height, 1, 9, Blocks}, TEXTURE_SECTION_MIPMAPS, 0));
        IDirect3DTexture9* t = list_.Get(0);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->GetLevelCount(), 9u);
        for (UINT k = 0; k < 9; ++k) {
            D3DSURFACE_DESC desc{};
            t->GetLevelDesc(k, &desc);
            EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
            EXPECT_EQ(std::make_pair(desc.Width, desc.Height), c.sizes[k]) << k;
        }
        // The file's level unchanged, every 2 x 2 block of level 0 averaged
        // to blue 0x29 (rounded down from 0x29.8).
        EXPECT_EQ(ReadLevel(t, 0)[1], Blocks(0, 1, 0));
        for (std::uint32_t p : ReadLevel(t, 1)) ASSERT_EQ(p & 0xFF00FFFFu, 0xFF00C029u);
        // Left half red 0x40, right half 0x80, until the last level takes
        // the pair (0x40 + 0x80) / 2.
        const std::vector<std::uint32_t> seventh = ReadLevel(t, 7);
        ASSERT_EQ(seventh.size(), 4u / (c.height == 64 ? 2 : 1));
        EXPECT_EQ(seventh[0] >> 16 & 0xFF, 0x40u);
        EXPECT_EQ(seventh[1] >> 16 & 0xFF, 0x80u);
        EXPECT_EQ(ReadLevel(t, 8), std::vector<std::uint32_t>{0xFF60C029u});
        list_.Release();
    }
}

TEST_F(TextureSectionTest, ADeviceThatMakesMipmapsGetsOneUploadedLevel)
{
    profile_ = d3d9sim::DeviceProfile::Default();
    TearDown();
    SetUp();
    ASSERT_TRUE(Load({21, 256, 256, 1, 9, Blocks}, TEXTURE_SECTION_MIPMAPS, 0));
    D3DSURFACE_DESC desc{};
    list_.Get(0)->GetLevelDesc(0, &desc);
    EXPECT_TRUE(desc.Usage & D3DUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(ReadLevel(list_.Get(0), 0)[0], Blocks(0, 0, 0));
    // A wide texture is not left to the device.
    ASSERT_TRUE(Load({21, 256, 64, 1, 9, Blocks}, TEXTURE_SECTION_MIPMAPS, 0));
    list_.Get(0)->GetLevelDesc(0, &desc);
    EXPECT_FALSE(desc.Usage & D3DUSAGE_AUTOGENMIPMAP);
    EXPECT_EQ(list_.Get(0)->GetLevelCount(), 9u);
}

TEST_F(TextureSectionTest, TextureLevelTwoDropsTheLargestLevel)
{
    // Level 2 prefers A4R4G4B4 for these; without it the texels read as
    // they were stored.
    profile_.refusedTextureFormats = {D3DFMT_A4R4G4B4};
    TearDown();
    SetUp();
    // Two stored levels: level 1 marked in green.
    const auto marked = [](int k, int x, int y) { return k == 1 ? 0xFF00FF00u : Blocks(k, x, y); };
    struct Case {
        const char* name;
        std::uint8_t stored, full;
        DWORD flags;
        std::uint32_t first;  // pixel 0 of the texture's level 0
        UINT levels;
    } cases[] = {
        // The file's level 1 is read past the skipped level 0.
        {"all stored, mipmaps", 2, 2, TEXTURE_SECTION_MIPMAPS, 0xFF00FF00u, 1},
        {"all stored, no mipmaps", 2, 2, 0, 0xFF00FF00u, 1},
        // Only level 0 stored: level 1 is made from it.
        {"one stored, no mipmaps", 1, 2, 0, 0xFF40C029u, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Load({21, 4, 4, c.stored, c.full, marked}, c.flags, 2));
        D3DSURFACE_DESC desc{};
        list_.Get(0)->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Width, 2u);
        EXPECT_EQ(desc.Height, 2u);
        EXPECT_EQ(list_.Get(0)->GetLevelCount(), c.levels);
        EXPECT_EQ(ReadLevel(list_.Get(0), 0)[0], c.first);
    }
}

TEST_F(TextureSectionTest, TheFormatFollowsFlagsLevelAndDevice)
{
    Reader reader;
    reader.SetUp(&device_, TEXTURE_SECTION_DXT3, 0);
    // DXT3 needs 4 x 4.
    EXPECT_EQ(reader.ChooseFormat(21, 4, 4), Reader::FORMAT_DXT3);
    EXPECT_EQ(reader.ChooseFormat(21, 2, 2), Reader::FORMAT_A8R8G8B8);
    EXPECT_EQ(reader.ChooseFormat(20, 8, 2), Reader::FORMAT_X8R8G8B8);
    reader.SetUp(&device_, TEXTURE_SECTION_PREFER16, 1);
    EXPECT_EQ(reader.ChooseFormat(20, 8, 8), Reader::FORMAT_R5G6B5);
    EXPECT_EQ(reader.ChooseFormat(0, 8, 8), Reader::FORMAT_A4R4G4B4);
    reader.SetUp(&device_, 0, 1);
    EXPECT_EQ(reader.ChooseFormat(0, 8, 8), Reader::FORMAT_A8R8G8B8);
    // A 4 x 4 texture at level 2 is made 2 x 2, never DXT3.
    ASSERT_TRUE(Load({21, 4, 4, 1, 1, Blocks}, TEXTURE_SECTION_DXT3, 0));
    D3DSURFACE_DESC desc{};
    list_.Get(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_DXT3);
    ASSERT_TRUE(Load({21, 4, 4, 2, 2, Blocks}, TEXTURE_SECTION_DXT3, 2));
    list_.Get(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
}

TEST_F(TextureSectionTest, AlphaTexturesWithoutA8R8G8B8BecomeA4R4G4B4)
{
    profile_.refusedTextureFormats = {D3DFMT_A8R8G8B8};
    TearDown();
    SetUp();
    ASSERT_TRUE(Load({0, 8, 8, 1, 1, [](int, int, int) { return 0x80000000u; }}, 0, 0));
    D3DSURFACE_DESC desc{};
    list_.Get(0)->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A4R4G4B4);
    // White with the file's alpha: 0x8 in the top nibble.
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(list_.Get(0)->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(*static_cast<const std::uint16_t*>(locked.pBits), 0x8FFF);
    list_.Get(0)->UnlockRect(0);
}

TEST_F(TextureSectionTest, UnsoundTexturesFailWithoutReadingPastTheirData)
{
    const datagen::Bytes good =
        datagen::MakeTextureSection({{20, 8, 8, 4, 4, Blocks}, {21, 8, 8, 1, 4, Blocks}, {0, 8, 8, 1, 1, Blocks}});
    struct Case {
        const char* name;
        datagen::Bytes bytes;
        std::size_t loaded;  // textures made before the failure
        DWORD level;
    };
    const auto cut = [&](std::size_t size) { return datagen::Bytes(good.begin(), good.begin() + long(size)); };
    const auto one = [](const SectionTextureDef& d) { return datagen::MakeTextureSection({d}); };
    std::vector<Case> cases = {
        {"whole", good, 3, 0},
        {"header cut", cut(10), 0, 0},
        {"count huge",
         [&] {
             auto b = good;
             b[11] = 0x40;
             return b;
         }(),
         0, 0},
        {"last texture cut", cut(good.size() - 40), 2, 0},
        {"width 1 at level 2", one({21, 1, 8, 1, 1, Blocks}), 0, 2},
        {"one level at level 2", one({21, 8, 8, 1, 1, Blocks}), 0, 2},
        {"more levels than the sides", one({21, 8, 8, 1, 5, Blocks}), 0, 0},
        {"more levels than the buffers", one({21, 1024, 1, 1, 11, Blocks}), 0, 0},
        {"more stored than full", one({21, 8, 8, 3, 2, Blocks}), 0, 0},
        // Sides of 65535 in a section of a few hundred bytes: refused before
        // room for 17 GB of pixels is asked for.
        {"sides beyond the section",
         [&] {
             auto b = one({21, 8, 8, 1, 1, Blocks});
             for (std::size_t at = 20; at < 24; ++at) b[at] = 0xFF;
             return b;
         }(),
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly the bytes: ASan sees a read past them.
        std::vector<std::uint8_t> exact(c.bytes);
        CMemoryBlockFile view(exact.data(), static_cast<DWORD>(exact.size()));
        const bool whole = LoadTextureSection(&device_, view, list_, TEXTURE_SECTION_MIPMAPS, c.level);
        EXPECT_EQ(whole, c.loaded == 3 && std::string(c.name) == "whole");
        std::size_t made = 0;
        for (std::size_t i = 0; i < list_.Size(); ++i) made += list_.Get(i) ? 1 : 0;
        EXPECT_EQ(made, c.loaded);
        list_.Release();
    }
}

TEST_F(TextureSectionTest, EachTextureOfASectionIsOneTextureStage)
{
    bytes_ = datagen::MakeTextureSection({{21, 16, 16, 1, 1, Blocks}, {22, 8, 8, 1, 1, Blocks}});
    CMemoryBlockFile view(bytes_.data(), static_cast<DWORD>(bytes_.size()));
    enginetest::StageLog log;
    ASSERT_TRUE(LoadTextureSection(&device_, view, list_, 0, 0));
    EXPECT_NE(list_.Get(1), nullptr);
    EXPECT_EQ(log.events, "texture()texture texture()texture ");
}

}  // namespace
