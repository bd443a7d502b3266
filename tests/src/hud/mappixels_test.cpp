// The town map and the sea compass in real pixels on the OpenGL backend:
// the town picture drawn texel for texel with point filtering, and the
// compass's map quad showing the compass-map texture around its card.
#include <gtest/gtest.h>

#include "../../platform/d3d9/gl_fixture.h"
#include "hud/parts/kompas.h"
#include "hud/parts/kompasmap.h"
#include "hud/parts/townmap.h"
#include "mapparts_fixture.h"
#include "settings/options.h"
#include "tree_resources.h"

namespace {

class MapPixelsTest : public draw2dtest::OnOpenGL<maptest::MapPartsTest> {
protected:
    void SetUp() override
    {
        OnOpenGL<maptest::MapPartsTest>::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(host_.Start(&device_));
        const d3d9test::Pixels blank = d3d9test::ReadBackBuffer(Device());
        map_.screen = RECT{0, 0, LONG(blank.width), LONG(blank.height)};
    }
    void TearDown() override
    {
        hud_.CloseAll(&map_);
        OnOpenGL<maptest::MapPartsTest>::TearDown();
    }
    // Frames of update and drawing over black; the last one's pixels, kept
    // as a PNG under name.
    d3d9test::Pixels DrawFrames(const char* name)
    {
        d3d9test::Pixels frame;
        for (int pass = 0; pass < 3; ++pass) {
            hud_.Update(0.016f);
            EXPECT_EQ(device_.BeginFrame(), 1);
            device_.ClearWithFlags(D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            restore_.UpdateAll(&device_);
            hud_.Draw(&device_);
            frame = d3d9test::ReadBackBuffer(Device());
            device_.Present();
        }
        d3d9test::KeepPng(frame, name);
        return frame;
    }

    hudtest::TreeResourceHost host_;
};

TEST_F(MapPixelsTest, TheTownPictureIsDrawnTexelForTexelAtTheBottomRight)
{
    // Uncompressed 32-bit, the marker off the picture's top left.
    GetGameOptions().SetNoCompression(1);
    map_.town = SHudTownMap{4, 0, 0, 0, 1};
    Place(-60.0f, -60.0f);
    auto* town = OpenPart<CTownMap>(PARTS_TOWN_MAP);
    ASSERT_NE(town, nullptr);
    ASSERT_EQ(town->GetTextureFormat(), D3DFMT_A8R8G8B8);
    const d3d9test::Pixels frame = DrawFrames("town_map");
    GetGameOptions().SetNoCompression(0);
    const RECT r = town->GetRect();
    ASSERT_EQ(r.right - r.left, 180);
    ASSERT_EQ(r.bottom - r.top, 140);
    ASSERT_LE(UINT(r.right), frame.width);
    // The picture's half-texel offsets put texel (x, y) on the pixel centre
    // of (L + 1 + x, T + 1 + y); the first row and column repeat the
    // clamped edge texels.
    int mismatches = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 180; ++x) {
            const DWORD texel = datagen::TownMapPixel(4, x > 0 ? x - 1 : 0, y > 0 ? y - 1 : 0);
            // Texels of alpha 16 or less fail the alpha test.
            const DWORD expected = (texel >> 24) > 16 ? (texel | 0xFF000000u) : 0xFF000000u;
            if ((frame.at(UINT(r.left + x), UINT(r.top + y)) | 0xFF000000u) != expected && ++mismatches < 5)
                ADD_FAILURE() << x << "," << y << ": " << std::hex << frame.at(UINT(r.left + x), UINT(r.top + y))
                              << " for " << expected;
        }
    EXPECT_EQ(mismatches, 0);
    // Nothing outside the picture.
    EXPECT_EQ(frame.at(UINT(r.left - 1), UINT(r.top + 50)) & 0xFFFFFFu, 0u);
    EXPECT_EQ(frame.at(UINT(r.left + 90), UINT(r.top - 1)) & 0xFFFFFFu, 0u);
}

TEST_F(MapPixelsTest, TheCompassShowsTheCompassMapUnderItsCard)
{
    // One colour over the whole sea, so the map quad is plain to see.
    datagen::Bytes green;
    for (int i = 0; i < 48 * 48; ++i) datagen::AppendU32(green, 0xFF20C040u);
    std::vector<datagen::MapBlockEntry> blocks(64 * 32);
    const datagen::Bytes stream = [&] {
        datagen::Bytes b = datagen::MakePackedFile(green);  // a packed block: header, then the zlib stream
        return datagen::Bytes(b.begin() + 12, b.end());
    }();
    for (auto& b : blocks) b.stored = stream;
    dir_.Write("0010/0000/kp000000.bin", datagen::MakeMapBlockFile(blocks));
    ship_->m_values.nStatus[CHARA_STATUS_WIND_FORCE] = 0;
    Place(20.5f * maptest::kCell, 10.5f * maptest::kCell);
    hud_.OpenParts(1u << PARTS_KOMPAS | 1u << PARTS_KOMPAS_MAP);
    auto* compass = Part<CKompas>(PARTS_KOMPAS);
    ASSERT_NE(compass, nullptr);
    ASSERT_TRUE(compass->HasModels());
    const d3d9test::Pixels frame = DrawFrames("compass");
    const RECT v = compass->GetLastViewport();
    ASSERT_EQ(v.right - v.left, 120);
    ASSERT_EQ(v.bottom - v.top, 110);
    int map = 0, card = 0, outside = 0;
    // The card's needle is drawn white.
    const DWORD cardColour = 0xFFFFFFFFu;
    for (LONG y = v.top; y < v.bottom; ++y)
        for (LONG x = v.left; x < v.right; ++x) {
            const DWORD p = frame.at(UINT(x), UINT(y)) | 0xFF000000u;
            if (p == 0xFF20C040u) ++map;
            if (p == cardColour) ++card;
        }
    for (LONG x = v.left - 10; x < v.left; ++x)
        if ((frame.at(UINT(x), UINT(v.top + 50)) & 0xFFFFFFu) != 0) ++outside;
    // The map fills most of the viewport; the needle lies on it.
    EXPECT_GT(map, 120 * 110 / 4);
    EXPECT_GT(card, 20);
    EXPECT_EQ(outside, 0);
}

TEST_F(MapPixelsTest, NothingOfTheCompassIsDrawnInASeaBattleOnANarrowScreen)
{
    Place(20.5f * maptest::kCell, 10.5f * maptest::kCell);
    hud_.OpenParts(1u << PARTS_KOMPAS);
    auto* compass = Part<CKompas>(PARTS_KOMPAS);
    ASSERT_NE(compass, nullptr);
    map_.seaBattle = TRUE;
    map_.screen = RECT{0, 0, 1000, 700};
    const d3d9test::Pixels frame = DrawFrames("compass_battle");
    const RECT empty = compass->GetLastViewport();
    EXPECT_TRUE(IsRectEmpty(&empty));
    int lit = 0;
    for (UINT y = 0; y < frame.height; ++y)
        for (UINT x = 0; x < frame.width; ++x)
            if (frame.at(x, y) & 0xFFFFFFu) ++lit;
    EXPECT_EQ(lit, 0);
}

}  // namespace
