// The field environment file's reader over generated files (whole, damaged
// and from the generated data tree), and the ambient sounds it places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "field_env.h"
#include "scenes/envsound.h"
#include "world/field/fieldenvfile.h"
#include "world_fixture.h"

namespace {

using datagen::Bytes;

// Overwrites four bytes at a byte offset, which need not be aligned. There is no bounds check, so
// the caller keeps at + 4 within the block.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
std::uint32_t GetU32(const Bytes& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The file keeps the bytes alive as long as the reader.
struct FileOver {
    explicit FileOver(Bytes b) : bytes(std::move(b)) {}
    // Hands the reader ownership of a block file made from a bare pointer and length, so the
    // vector must not be resized while the reader is in use. The result is false when the header
    // does not fit the ground set.
    bool Attach(CFieldEnvironmentFile& file, int groundSet)
    {
        return file.Attach(std::make_unique<CMemoryBlockFile>(bytes.data(), static_cast<DWORD>(bytes.size())),
                           groundSet);
    }
    Bytes bytes;
};

TEST(FieldEnvironmentFile, ReadsEverySectionOfTheTown)
{
    FileOver town(datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment()));
    CFieldEnvironmentFile file;
    ASSERT_TRUE(town.Attach(file, 1));
    SFieldEnvironment env;
    ASSERT_TRUE(env.Read(file, SFieldEnvironment::LAND));

    EXPECT_EQ(env.fogA.mode, 3);
    EXPECT_FLOAT_EQ(env.fogA.start, 2000.0f);
    EXPECT_FLOAT_EQ(env.fogA.end, 30000.0f);
    // 0.6, 0.7, 0.8, 1 times 255, truncated.
    EXPECT_EQ(env.fogA.PackedColour(), 0xFF99B2CCu);
    EXPECT_EQ(env.fogB.mode, 1);

    // The first light's direction (0, -2, 2, 5) comes out unit length, w 0.
    const CParallelLight light = env.lights.lights[0].ToLight();
    // The length is taken over x, y and z alone: sqrt(4 + 4) = 2.83, and -2 / 2.83 = -0.707.
    // Counting the stored w of 5 would give -0.35.
    EXPECT_NEAR(light.direction.y, -std::sqrt(0.5f), 1e-6f);
    EXPECT_NEAR(light.direction.z, std::sqrt(0.5f), 1e-6f);
    EXPECT_EQ(light.direction.w, 0.0f);
    EXPECT_FLOAT_EQ(light.ambient.r, 0.3f);
    // The shadow's two records as they were written.
    float shadowLight[4], shadowColour[4];
    std::memcpy(shadowLight, env.lights.shadowA, 16);
    std::memcpy(shadowColour, env.lights.shadowB, 16);
    EXPECT_EQ(shadowLight[1], -4.0f);
    EXPECT_EQ(shadowColour[3], 0.5f);

    // The file was built from an earlier call, so the sample maker has to give the same bytes each
    // time for these comparisons to hold.
    const datagen::FieldEnvironment sample = datagen::SampleTownEnvironment();
    EXPECT_EQ(0, std::memcmp(env.sky.blockA, sample.skyA.data(), 68));
    EXPECT_EQ(0, std::memcmp(env.sky.blockB, sample.skyB.data(), 112));
    // The second sky section is 128 bytes in the file but is split on reading: 112 go to blockB
    // and the last 16 to extra.
    EXPECT_EQ(0, std::memcmp(env.sky.extra, sample.skyB.data() + 112, 16));
    EXPECT_TRUE(env.water.HasSea());
    EXPECT_FLOAT_EQ(env.water.fadeDistance, 8000.0f);
    EXPECT_FLOAT_EQ(env.water.water2[2], 0.25f);
    EXPECT_FLOAT_EQ(env.water.lightColour2[1], 0.3f);

    ASSERT_EQ(env.emitters.size(), 4u);
    // The high bit marks a point sound and the low 15 bits are its kind, so 0x8000 is point kind
    // 0.
    EXPECT_EQ(env.emitters[3].index, 0x8000u);
    EXPECT_FLOAT_EQ(env.emitters[3].y, 300.0f);
    ASSERT_EQ(env.effects.size(), 2u);
    EXPECT_EQ(env.effects[0].id, 6u);
    EXPECT_EQ(env.effects[1].id, 12u);
    // The fourth row of the matrix carries the place: _41 is x and _43 is z.
    EXPECT_FLOAT_EQ(env.effects[1].matrix._41, 4000.0f);
    EXPECT_FLOAT_EQ(env.effects[1].matrix._43, 4000.0f);
    EXPECT_FLOAT_EQ(env.effects[1].matrix._44, 1.0f);
    // The ground's words point at its sections after the scene's.
    EXPECT_GT(file.HeaderWord(92), file.HeaderWord(32));
}

TEST(FieldEnvironmentFile, AbsentSectionsTakeTheirDefaults)
{
    FileOver building(datagen::MakeFieldEnvironmentFile(datagen::SampleBuildingEnvironment()));
    CFieldEnvironmentFile file;
    ASSERT_TRUE(building.Attach(file, 2));
    SEnvFog fog;
    // Starts from a value other than the default, so that the 0 below shows ReadFog writes the
    // defaults and does not just leave the record alone. A section that is not there still counts
    // as a good read.
    fog.mode = 3;
    ASSERT_TRUE(file.ReadFog(0, fog));
    EXPECT_EQ(fog.mode, 0);
    EXPECT_EQ(fog.end, 0.0f);
    EXPECT_EQ(fog.PackedColour(), 0xFFFFFFFFu);

    SFieldEnvironment env;
    ASSERT_TRUE(env.Read(file, SFieldEnvironment::BUILDING));
    ASSERT_EQ(env.pointLightDefs.size(), 3u);
    EXPECT_EQ(env.pointLightDefs[2].kind, 2);
    EXPECT_FLOAT_EQ(env.pointLightDefs[2].params[0], 900.0f);
    EXPECT_FLOAT_EQ(env.pointLightDefs[2].flickerDepth, 0.8f);
    EXPECT_EQ(env.effects.size(), 6u);

    // Without emitters and effects both lists are empty and the read holds.
    datagen::FieldEnvironment bare = datagen::SampleHarbourEnvironment();
    // An empty optional makes the generator leave the section out.
    bare.emitters.reset();
    bare.effects.reset();
    FileOver harbour(datagen::MakeFieldEnvironmentFile(bare));
    ASSERT_TRUE(harbour.Attach(file, 3));
    // The same reader and the same env are used again. The env still holds the building's six
    // effects, so an empty list also proves that Read replaces the earlier lists and does not add
    // to them.
    ASSERT_TRUE(env.Read(file, SFieldEnvironment::HARBOUR));
    EXPECT_TRUE(env.emitters.empty());
    EXPECT_TRUE(env.effects.empty());
}

TEST(FieldEnvironmentFile, RefusesAHeaderOfAnotherVersionOrGroundSet)
{
    const Bytes town = datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment());
    // One change to a good town header: the word at byte offset at becomes value, then the file is
    // shortened to keep bytes. The cut case writes the accepted version 1, so only its length is
    // at fault: 119 bytes end one short of the header word at 116.
    struct Case {
        const char* name;
        std::size_t at;
        std::uint32_t value;
        int groundSet;
        std::size_t keep;
    } cases[] = {
        {"version 0", 4, 0, 1, town.size()},
        {"version 2", 4, 2, 1, town.size()},
        {"another ground set", 8, 7, 1, town.size()},
        {"the number with its file base", 8, 0x10001, 1, town.size()},
        {"header cut", 4, 1, 1, 119},
    };
    for (const Case& c : cases) {
        Bytes b = town;
        // The word is written before the cut, while the block still has its full length.
        PutU32(b, c.at, c.value);
        b.resize(c.keep);
        FileOver over(b);
        CFieldEnvironmentFile file;
        EXPECT_FALSE(over.Attach(file, c.groundSet)) << c.name;
        // A refused file must also leave the reader closed, so that later reads cannot work on it.
        EXPECT_FALSE(file.IsOpen()) << c.name;
    }
}

TEST(FieldEnvironmentFile, SectionsAndListsOutsideTheFileFail)
{
    // Without the ground's sections the scene's come last.
    datagen::FieldEnvironment bareTown = datagen::SampleTownEnvironment();
    datagen::FieldEnvironment bareBuilding = datagen::SampleBuildingEnvironment();
    // The effect count case depends on this. The town has two effects, and with ground sections
    // behind them a third record would be read from ground bytes inside the file and pass.
    bareTown.ground.reset();
    bareBuilding.ground.reset();
    const Bytes town = datagen::MakeFieldEnvironmentFile(bareTown);
    const Bytes building = datagen::MakeFieldEnvironmentFile(bareBuilding);
    // The word at 20 is the byte offset of the lights section. The point lights' own offset and
    // count lie inside that section, at 180 and 184, so their places in the file are found from
    // it.
    const std::uint32_t lights = GetU32(building, 20);
    // Each case damages one offset or count, and use picks a reader that needs that section. An
    // offset of size - 120 leaves room for sky B's first 112 bytes but only 8 of the 16 after
    // them. The huge values catch sums and products that wrap in 32 bits: 0xFFFFFFFE + 28 is 26,
    // and 0x40000000 times a record size divisible by 4 is 0, both of which would look as if they
    // fit.
    struct Case {
        const char* name;
        const Bytes* base;
        std::size_t at;
        std::uint32_t value;
        SFieldEnvironment::EUse use;
    } cases[] = {
        {"fog A reaching past the end", &town, 12, static_cast<std::uint32_t>(town.size() - 27),
         SFieldEnvironment::LAND},
        {"fog B at -2", &town, 16, 0xFFFFFFFE, SFieldEnvironment::LAND},
        {"lights beyond", &building, 20, 0x7FFFFFF0, SFieldEnvironment::BUILDING},
        {"sky B's last 16 bytes beyond", &town, 28, static_cast<std::uint32_t>(town.size() - 120),
         SFieldEnvironment::LAND},
        {"water beyond", &town, 32, static_cast<std::uint32_t>(town.size()), SFieldEnvironment::HARBOUR},
        {"emitter count too large", &town, 108, 0x7FFFFFFF, SFieldEnvironment::LAND},
        {"emitters beyond", &town, 104, 0xFFFFFFF0, SFieldEnvironment::LAND},
        {"effect count one too many", &town, 116, 3, SFieldEnvironment::LAND},
        {"point lights huge", &building, lights + 184, 0x40000000, SFieldEnvironment::BUILDING},
        {"point lights negative", &building, lights + 184, 0xFFFFFFFF, SFieldEnvironment::BUILDING},
        {"point lights beyond", &building, lights + 180, static_cast<std::uint32_t>(building.size() - 100),
         SFieldEnvironment::BUILDING},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        Bytes b = *c.base;
        PutU32(b, c.at, c.value);
        FileOver over(b);
        CFieldEnvironmentFile file;
        // Attaching has to succeed, as the header's version and ground set are still good; the bad
        // offset or count is found only by Read. The base's address tells the town, set 1, from
        // the building, set 2.
        ASSERT_TRUE(over.Attach(file, c.base == &town ? 1 : 2)) << c.name;
        SFieldEnvironment env;
        EXPECT_FALSE(env.Read(file, c.use)) << c.name;
    }
}

// Adds nothing to its base but a suite name; the base's dir is the root of the generated tree,
// into which the test below also writes.
class FieldEnvironmentTree : public WorldTreeTest {};

TEST_F(FieldEnvironmentTree, TheGeneratedTreeHoldsTheThreeSamples)
{
    std::string path;
    ASSERT_TRUE(CFieldEnvironmentFile::GetPath(2, path));
    // The number in decimal: 0x10000 + 2.
    EXPECT_NE(path.find("0002\\00065538.bin"), std::string::npos) << path;
    CFieldEnvironmentFile file;
    for (auto [groundSet, use] :
         {std::pair{1, SFieldEnvironment::LAND}, {2, SFieldEnvironment::BUILDING}, {3, SFieldEnvironment::HARBOUR}}) {
        // One reader opens the three files in turn, so each Open has to drop the file before it.
        ASSERT_TRUE(file.Open(groundSet)) << groundSet;
        SFieldEnvironment env;
        EXPECT_TRUE(env.Read(file, use)) << groundSet;
        EXPECT_FALSE(env.emitters.empty()) << groundSet;
        EXPECT_FALSE(env.effects.empty()) << groundSet;
    }
    // Here the file is simply missing. The second attempt below finds one under the number 0x10000
    // + 4 = 65540 and fails on its header instead.
    EXPECT_FALSE(file.Open(4));
    // A file of ground set 1 under the name of set 4 is refused.
    ASSERT_TRUE(datagen::WriteFileBytes(datagen::ClientPath(dir.path(), "0002\\00065540.bin"),
                                        datagen::MakeFieldEnvironmentFile(datagen::SampleTownEnvironment())));
    EXPECT_FALSE(file.Open(4));
}

// ---- Ambient sounds ----------------------------------------------------------

constexpr DWORD kPoint = 0x8000;

class EnvironmentSounds : public ::testing::Test {
protected:
    // A listener at the origin facing along its z axis.
    SSoundListener listener;
    // The sets are not handed this system, yet their slots come out of it. They are locals of the
    // tests, so they are destroyed and give their slots back while it still exists.
    CSoundSystem sound;
};

TEST_F(EnvironmentSounds, RecordsBecomeLoopsAndPointSoundsWithinTheTables)
{
    CEnvironmentSoundSet set;
    // A record is a kind word and then x, y and z. Loops of one kind share a single sound that
    // gathers their places, while a point record takes a slot of its own.
    set.AddRecords({{2, 10, 0, 0},
                    {2, 20, 0, 0},
                    {5, 30, 0, 0},
                    {kPoint | 1, 1, 2, 3},
                    // Outside the tables: loop kinds 6 and 0x7FFF, point kinds 2 and 0x7FFF.
                    {6, 0, 0, 0},
                    {0x7FFF, 0, 0, 0},
                    {kPoint | 2, 0, 0, 0},
                    {0xFFFF, 0, 0, 0}});
    // There is one loop for each kind in the table, used or not, so a loop's index is its kind.
    // The ids run on from 2307: kind 2 gives 2309 and kind 5 gives 2312. Kind 0 had no record and
    // so has no sound.
    ASSERT_EQ(set.GetLoops().size(), 6u);
    EXPECT_EQ(set.GetLoops()[2].GetSoundId(), 2309);
    EXPECT_EQ(set.GetLoops()[2].GetPlaces().size(), 2u);
    EXPECT_EQ(set.GetLoops()[5].GetSoundId(), 2312);
    EXPECT_EQ(set.GetLoops()[0].GetSoundId(), CRy2dLoopSE::kNoSound);

    ASSERT_EQ(set.GetPointSounds().size(), 1u);
    const SSoundSlot* point = set.GetPointSounds()[0];
    EXPECT_EQ(point->soundId, 1027);
    // A point sound asks to play as soon as its record is added, without waiting for StartLoops.
    EXPECT_NE(point->request & SSoundSlot::REQ_PLAY_3D, 0);
    EXPECT_EQ(point->position[2], -3.0f);  // the sound code's z turns round

    // Only the two loops with places start, silently; kinds without places
    // never play.
    set.StartLoops();
    // Two loops and the point sound.
    EXPECT_EQ(sound.GetSlotsHeld(), 3u);
    EXPECT_EQ(set.GetLoops()[0].GetSlot(), nullptr);
    ASSERT_NE(set.GetLoops()[2].GetSlot(), nullptr);
    // -10000 is the lowest level; Update sets the real one once a listener is known.
    EXPECT_EQ(set.GetLoops()[2].GetSlot()->level, -10000);
    EXPECT_EQ(set.GetLoops()[2].GetSlot()->soundId, 2309);
    // Starting again must not take second slots for loops that already have one.
    set.StartLoops();
    EXPECT_EQ(sound.GetSlotsHeld(), 3u);

    // Gives back the point sound's slot alone, and the two loops keep theirs until Release.
    set.ReleasePointSounds();
    EXPECT_EQ(sound.GetSlotsHeld(), 2u);
    set.Release();
    EXPECT_EQ(sound.GetSlotsHeld(), 0u);
}

TEST_F(EnvironmentSounds, PointSoundsWithoutAFreeSlotStaySilent)
{
    std::vector<SSoundSlot*> held;
    while (SSoundSlot* slot = AcquireSoundSlot()) held.push_back(slot);
    ASSERT_EQ(held.size(), CSoundSystem::kSoundSlots);
    // Leaves exactly one slot free. The first point record takes it, the second is dropped from
    // the list, and the loop started afterwards gets none.
    ReleaseSoundSlot(held.back());
    CEnvironmentSoundSet set;
    set.AddRecords({{kPoint, 0, 0, 0}, {kPoint, 5, 0, 0}, {1, 0, 0, 0}});
    EXPECT_EQ(set.GetPointSounds().size(), 1u);
    set.StartLoops();
    EXPECT_EQ(set.GetLoops()[1].GetSlot(), nullptr);
    // A loop with places but no slot must be passed over here, not followed through its null
    // pointer.
    set.Update(listener);
    for (SSoundSlot* slot : held) ReleaseSoundSlot(slot);
}

TEST_F(EnvironmentSounds, LevelsAreHundredthsOfADecibel)
{
    struct Case {
        float amplitude;
        int level;
    } cases[] = {{0.0f, -10000}, {-1.0f, -10000}, {1.0f, 0}, {4.0f, 0}, {0.5f, -301}, {1e-12f, -10000}};
    // The level is log10(amplitude) times 1000, truncated and held between -10000 and 0. So 0.5
    // gives -301, 4 would give 602 and becomes 0, and 1e-12 would give -12000 and becomes -10000.
    // Zero and negative amplitudes have no logarithm and take the lowest level.
    for (const Case& c : cases) EXPECT_EQ(CRy2dLoopSE::Level(c.amplitude, 1000.0f), c.level) << c.amplitude;
}

TEST_F(EnvironmentSounds, AListenerAtThePlaceHearsItInTheMiddle)
{
    CEnvironmentSoundSet set;
    set.AddRecords({{0, 0, 0, 0}});
    set.StartLoops();
    set.Update(listener);
    const SSoundSlot* slot = set.GetLoops()[0].GetSlot();
    ASSERT_NE(slot, nullptr);
    // Full weight, q = 1, t = 1: weight 0.5 on each side; volume 0.25.
    EXPECT_EQ(slot->pan, 0);
    // The product is 0.0625, whose logarithm of -1.204 gives a level of -1204.
    EXPECT_EQ(slot->level, static_cast<int>(std::trunc(std::log10(0.5 * 0.25 * 0.5) * 1000.0)));
}

TEST_F(EnvironmentSounds, PlacesOnBothSidesAddUpInTheMiddle)
{
    CEnvironmentSoundSet both;
    both.AddRecords({{3, -3000, 0, 0}, {3, 3000, 0, 0}});
    both.StartLoops();
    both.Update(listener);
    const SSoundSlot* slot = both.GetLoops()[3].GetSlot();
    ASSERT_NE(slot, nullptr);
    // Each place: weight 500^2 / (3000^2 - 1000^2), q = sqrt(0.1), in front
    // of nobody: w = v (1 - q / 2); both sides sum to 2 w, volume 1.
    const double v = 250000.0 / 8000000.0;
    // v is 0.03125 and the factor 0.842, so w is about 0.0263. Twice w times 0.5 is w again, and
    // its level is -1579, cut from -1579.9.
    const double w = v * (1.0 - std::sqrt(0.1) / 2.0);
    EXPECT_EQ(slot->pan, 0);
    EXPECT_EQ(slot->level, static_cast<int>(std::trunc(std::log10(2.0 * w * 0.5) * 1000.0)));

    // One place on the listener's right pans right; turning the listener
    // round moves it to the left.
    CEnvironmentSoundSet right;
    right.AddRecords({{4, 3000, 0, 0}});
    right.StartLoops();
    right.Update(listener);
    const SSoundSlot* one = right.GetLoops()[4].GetSlot();
    // The loop keeps its slot from one Update to the next, so this pointer also shows the pan
    // after the listener has turned.
    EXPECT_GT(one->pan, 0);
    SSoundListener turned = listener;
    // Half a turn about the vertical axis negates both right and forward; changing just one would
    // mirror the listener instead of turning it.
    turned.right = {-1, 0, 0, 0};
    turned.forward = {0, 0, -1, 0};
    right.Update(turned);
    EXPECT_LT(one->pan, 0);
    // Height above the listener does not pan.
    CEnvironmentSoundSet above;
    above.AddRecords({{4, 0, 3000, 0}});
    above.StartLoops();
    above.Update(listener);
    EXPECT_EQ(above.GetLoops()[4].GetSlot()->pan, 0);
}

TEST_F(EnvironmentSounds, DestroyingTheSetStopsAndGivesBackEverySlot)
{
    // Declared outside the block so that the slot can be looked at after the set is gone; the slot
    // belongs to the sound system, not to the set.
    const SSoundSlot* loopSlot = nullptr;
    {
        CEnvironmentSoundSet set;
        set.AddRecords({{1, 0, 0, 0}, {kPoint, 0, 0, 0}});
        set.StartLoops();
        loopSlot = set.GetLoops()[1].GetSlot();
        ASSERT_EQ(sound.GetSlotsHeld(), 2u);
    }
    EXPECT_EQ(sound.GetSlotsHeld(), 0u);
    // A slot given back is cleared as well: no flags, and 0xFFFF in place of a sound id.
    EXPECT_EQ(loopSlot->flags, 0);
    EXPECT_EQ(loopSlot->soundId, 0xFFFF);
}

}  // namespace
