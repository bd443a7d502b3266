/*
 * Checks the colour manager, which looks up a sea cell in a grid of set numbers and publishes that
 * set's colours. The sets come from data file 56, either the generated one or an altered copy put
 * in its place before Create. PlaceAtCell switches at once or starts a blend, Update moves the
 * blend on and notices a new cell, and the tests read the outcome through GetPublishedColorSet. A
 * damaged file still lets Create succeed but leaves the manager without tables, so the published
 * colours stay as they were.
 */
#include "world/sea/seacolors.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sea_colors.h"
#include "../field/world_fixture.h"

using datagen::Bytes;

namespace {

// Expected values are given as bytes from 0 to 255 and scaled to the 0 to 1 range of the published
// colours.
void ExpectColour(const D3DXVECTOR4& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.x, r / 255.0f);
    EXPECT_FLOAT_EQ(c.y, g / 255.0f);
    EXPECT_FLOAT_EQ(c.z, b / 255.0f);
    EXPECT_FLOAT_EQ(c.w, a / 255.0f);
}

// The index is flat, row x 64 + column, and the set number is written as it is, so a test can name
// a set that does not exist.
Bytes WithCell(std::size_t at, std::uint32_t set)
{
    auto cells = datagen::SampleSeaColorCells();
    cells[at] = set;
    return datagen::MakeSeaColorFile(64, datagen::kSampleColorRows, cells, datagen::SampleSeaColorSets());
}

}  // namespace

class SeaColorTest : public WorldTreeTest {
protected:
    CSeaColorShare published_;  // a fresh published set
    // Declared after published_, so it is destroyed first, while the published set still exists.
    CColorManager colors;
};

TEST_F(SeaColorTest, ReadsTheGeneratedSets)
{
    ASSERT_TRUE(colors.Create());
    ASSERT_TRUE(colors.HasTables());
    EXPECT_EQ(colors.GetGridWidth(), 64);
    EXPECT_EQ(colors.GetGridHeight(), 4);
    ASSERT_EQ(colors.GetSetCount(), 3);
    EXPECT_EQ(colors.GetCurrentIndex(), 0);
    // A progress of 1 means that no blend is running.
    EXPECT_FLOAT_EQ(colors.GetProgress(), 1.0f);
    // Set 1: water (80, 100, 130, 255), (60, 40, 120, 255), (0, 100, 200, 128).
    ExpectColour(colors.GetSet(1).water[0], 80, 100, 130, 255);
    ExpectColour(colors.GetSet(1).water[2], 0, 100, 200, 128);
    // Light 11 of set 2: (145, 220, 200, 255); the sky's base colour of set 2
    // has red 100 and distance 0.3, its light g 0.6 and intensity 100 %.
    ExpectColour(colors.GetSet(2).lights[11], 145, 220, 200, 255);
    EXPECT_NEAR(colors.GetSet(2).atmosphere.set.A.red, 100.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(colors.GetSet(2).atmosphere.set.A.distance, 0.3f);
    EXPECT_FLOAT_EQ(colors.GetSet(2).atmosphere.set.D.g, 0.6f);
    EXPECT_FLOAT_EQ(colors.GetSet(2).atmosphere.set.D.intensity, 1.0f);
}

TEST_F(SeaColorTest, FromAPortTheColoursChangeAtOnce)
{
    ASSERT_TRUE(colors.Create());
    // With false the switch needs no Update; cell (1, 2) belongs to set 2.
    colors.PlaceAtCell({1, 2}, false);
    EXPECT_EQ(colors.GetCurrentIndex(), 2);
    ExpectColour(GetPublishedColorSet().water[0], 140, 140, 100, 255);
    colors.Update({1, 2}, 1.0f);
    ExpectColour(GetPublishedColorSet().water[0], 140, 140, 100, 255);
}

TEST_F(SeaColorTest, FromTheSeaTheColoursBlendOverFiftySeconds)
{
    ASSERT_TRUE(colors.Create());
    // The first placement settles set 0 fully, which gives the blend a known start.
    colors.PlaceAtCell({62, 2}, false);  // set 0 shown
    colors.PlaceAtCell({1, 2}, true);    // to set 2
    EXPECT_FLOAT_EQ(colors.GetProgress(), 0.0f);
    // 25 of 50 seconds is half the way, so red is 20 + (140 - 20) x 0.5 = 80.
    colors.Update({1, 2}, 25.0f);
    EXPECT_FLOAT_EQ(colors.GetProgress(), 0.5f);
    // Water 0 half-way from (20, 60, 160, 255) to (140, 140, 100, 255).
    ExpectColour(GetPublishedColorSet().water[0], 80, 100, 130, 255);
    // The sky's base red half-way from 60 to 100.
    EXPECT_NEAR(GetPublishedColorSet().atmosphere.set.A.red, 80.0f / 255.0f, 1e-6f);
    colors.Update({1, 2}, 25.0f);
    EXPECT_FLOAT_EQ(colors.GetProgress(), 1.0f);
    ExpectColour(GetPublishedColorSet().water[0], 140, 140, 100, 255);

    // Sailing into a cell of another set starts the next blend from there.
    colors.Update({63, 2}, 10.0f);
    // The Update that notices the new cell also counts its own time: 10 of 50 seconds gives 0.2.
    EXPECT_EQ(colors.GetCurrentIndex(), 1);
    EXPECT_FLOAT_EQ(colors.GetProgress(), 0.2f);
}

TEST_F(SeaColorTest, ACellBeyondTheSetsOrTheGridKeepsTheColours)
{
    // The file has sets 0 to 2, so number 3 for cell (1, 2) is one past the last.
    Replace(56, WithCell(2 * 64 + 1, 3));
    ASSERT_TRUE(colors.Create());
    colors.PlaceAtCell({63, 2}, false);
    ASSERT_EQ(colors.GetCurrentIndex(), 1);
    colors.PlaceAtCell({1, 2}, false);
    EXPECT_EQ(colors.GetCurrentIndex(), 1);
    ExpectColour(GetPublishedColorSet().water[0], 80, 100, 130, 255);
    // The first cell names the missing set and the others lie outside the 64 x 4 grid. Column 64
    // is not wrapped to 0 here, and progress staying at 1 shows that no blend starts.
    for (SSeaCell cell : {SSeaCell{1, 2}, SSeaCell{64, 2}, SSeaCell{-1, 2}, SSeaCell{0, 4}}) {
        colors.Update(cell, 1.0f);
        EXPECT_EQ(colors.GetCurrentIndex(), 1) << cell.x << "," << cell.z;
        EXPECT_FLOAT_EQ(colors.GetProgress(), 1.0f);
    }
}

TEST_F(SeaColorTest, AWrongOrShortFileLeavesTheColoursFixed)
{
    const Bytes sample = datagen::SampleSeaColorFile();
    // Overwrites four bytes of a fresh copy, so the damage of one case does not carry into the
    // next. The header has the height at byte 8, the set count at 12 and the record size at 16.
    auto patched = [&](std::size_t at, std::uint32_t v) {
        Bytes b = sample;
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    Bytes cut = sample;
    cut.pop_back();
    const std::vector<std::pair<std::string, Bytes>> cases = {
        {"one byte short", cut},
        {"table cut", Bytes(sample.begin(), sample.begin() + 200)},
        {"huge grid", patched(4, 0x40000000)},
        {"huge set count", patched(12, 0xFFFFFFFF)},
        {"negative height", patched(8, 0xFFFFFFFE)},
        {"no sets", patched(12, 0)},
        {"record size", patched(16, 153)},
        {"magic", patched(0, 0x44435351)},
        {"header cut", Bytes(sample.begin(), sample.begin() + 12)},
    };
    for (const auto& [name, bytes] : cases) {
        Replace(56, bytes);
        // A marker colour found in no sample set: if Create, the placement or the 60 second update
        // published anything, it would be lost.
        GetPublishedColorSet().water[0] = {0.5f, 0.5f, 0.5f, 1.0f};
        EXPECT_TRUE(colors.Create()) << name;
        EXPECT_FALSE(colors.HasTables()) << name;
        colors.PlaceAtCell({1, 2}, false);
        colors.Update({63, 2}, 60.0f);
        EXPECT_FLOAT_EQ(GetPublishedColorSet().water[0].x, 0.5f) << name;
    }
}

TEST_F(SeaColorTest, AMissingFileFails)
{
    // Unlike a damaged file, a missing one makes Create itself fail.
    std::remove(PathOf(56).c_str());
    EXPECT_FALSE(colors.Create());
}
