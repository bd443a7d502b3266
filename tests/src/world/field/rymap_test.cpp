/*
 * Checks how the world map reads its data files and answers questions about the current field. The
 * fixture writes a generated data tree and opens a sound system, after which a test loads the map,
 * makes a field current by id and reads the answers back. Field data, the current field, the
 * previous field and the destination live in the one map object, so the order of calls within a
 * test matters. Sound is judged by which bank slots are held after a call, compared with a
 * directly made selection. The later tests feed hand-built or damaged content to separate readers
 * or to the whole load.
 */
#include "world/field/rymap.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>

#include "data/datatable.h"
#include "data/mempack.h"
#include "settings/options.h"
#include "text_tables.h"
#include "queued_sounds.h"
#include "world_fixture.h"

using datagen::Bytes;

// The sound system is declared before the map, so the map is destroyed first.
class RyMapTest : public WorldTreeTest {
protected:
    using Banks = std::array<int, CSoundEffectManager::kBankSlots>;
    using Selection = std::function<void(CSoundSystem&)>;

    void SetUp() override
    {
        WorldTreeTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the sound setup would go on with a data tree that was not written.
        if (HasFatalFailure()) return;
        // On the state-only output, with the generated wave banks.
        ASSERT_EQ(sound.Open(nullptr, nullptr, DSSCL_PRIORITY, 44100, 2, 16), 0);
        // The fixed banks give the slots a known baseline, and the music tests compare against it
        // after area banks are unloaded.
        ASSERT_EQ(sound.GetEffects().LoadFixedBanks(), 1);
    }
    CSoundSystem sound;  // the test's own, current while it runs
    CRyMap map;
};

TEST_F(RyMapTest, LoadsTheGeneratedWorldWithEveryFieldValue)
{
    ASSERT_TRUE(map.Load());
    ASSERT_EQ(map.GetFieldCount(), 6);
    const CRyField* town = map.FindField(200);
    ASSERT_NE(town, nullptr);
    EXPECT_EQ(town->name, CString(u"Port Town"));
    EXPECT_EQ(town->kind, 1);
    EXPECT_EQ(town->townId, datagen::SampleTownId());
    EXPECT_EQ(town->texts[0], "f200");
    EXPECT_EQ(town->groundSetNumber, 1);
    EXPECT_EQ(town->musicNumber, 12u);
    EXPECT_EQ(town->musicVolumePercent, 80u);
    EXPECT_EQ(town->soundBankIndex, 3u);
    EXPECT_EQ(town->soundBankGroup, 1u);
    EXPECT_EQ(town->soundBankGroupIndex, 4u);
    EXPECT_EQ(town->mapAreaId, 1200u);
    EXPECT_EQ(town->townMap.imageNumber, 4u);
    EXPECT_EQ(town->townMap.rotated, 1);
    EXPECT_EQ(town->townMap.originX, -300);
    EXPECT_EQ(town->townMap.originZ, -400);
    EXPECT_EQ(town->townMap.GetUnitsPerPixel(), 40);
    EXPECT_EQ(town->townState, 3);
    // Only open-sea fields carry a sea-area block.
    ASSERT_NE(map.FindField(100)->seaArea, nullptr);
    // The block is 24 bytes followed by six cells of 20 bytes, 144 bytes in all.
    EXPECT_EQ(map.FindField(100)->seaArea->size(), 24u + 6 * 20);
    EXPECT_EQ(town->seaArea, nullptr);
    EXPECT_EQ(map.FindField(999), nullptr);
}

TEST_F(RyMapTest, BeforeTheFirstEntryEveryQueryAnswersItsDefault)
{
    ASSERT_TRUE(map.Load());
    EXPECT_EQ(map.GetCurrentArea(), nullptr);
    EXPECT_EQ(map.GetFieldKind(), -1);
    EXPECT_EQ(map.GetAreaId(), -1);
    EXPECT_EQ(map.GetTownId(), -1);
    EXPECT_EQ(map.GetGroundSetNumber(), -1);
    EXPECT_EQ(map.GetTownState(), 3);
    // This default is not derived from the kind -1 above: GetKindClass gives 2 for kind -1, as
    // KindClassesAndTownNames shows.
    EXPECT_EQ(map.GetFieldClass(), 1);
    EXPECT_EQ(map.GetBgmVolume(), 0.0f);
    EXPECT_EQ(map.GetFirstText(), nullptr);
    EXPECT_EQ(map.GetSeaAreaHolder(), nullptr);
    EXPECT_TRUE(map.GetTownMap().elements.IsEmpty());
    EXPECT_FALSE(map.IsSeaToSeaChange());
    const Banks before = HeldBanks(sound);
    // With no current area the call still reports 1 and leaves the slots alone; 0 is the answer
    // for a kind without banks, such as 11 in AreaSoundBanksAndMusicByKind.
    EXPECT_EQ(map.PlayAreaBgm(FALSE, FALSE), 1);
    EXPECT_EQ(HeldBanks(sound), before);
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 0);
}

TEST_F(RyMapTest, FieldChangesTrackPreviousAndSeaToSea)
{
    ASSERT_TRUE(map.Load());
    ASSERT_TRUE(map.SetCurrentField(100));
    EXPECT_FALSE(map.IsSeaToSeaChange());  // no previous field
    ASSERT_TRUE(map.SetCurrentField(101));
    EXPECT_TRUE(map.IsSeaToSeaChange());
    EXPECT_EQ(map.GetPreviousField()->id, 100);
    ASSERT_TRUE(map.SetCurrentField(101));
    EXPECT_FALSE(map.IsSeaToSeaChange());  // the same field again
    ASSERT_TRUE(map.SetCurrentField(202));
    EXPECT_FALSE(map.IsSeaToSeaChange());  // harbour waters are not open sea
    // A failed change still moves the old field into the previous place: the current area becomes
    // null while 202 is remembered as the field just left.
    EXPECT_FALSE(map.SetCurrentField(12345));
    EXPECT_EQ(map.GetCurrentArea(), nullptr);
    EXPECT_EQ(map.GetPreviousField()->id, 202);
}

TEST_F(RyMapTest, KindClassesAndTownNames)
{
    ASSERT_TRUE(map.Load());
    CDataTownTable towns;
    {
        const auto& schemas = datagen::StaticTableSchemas();
        // The index stays in scope after the search, so a schema list without this table fails the
        // assertion instead of being read past its end.
        std::size_t i = 0;
        while (i < schemas.size() && std::string(schemas[i].name) != "Town") ++i;
        ASSERT_LT(i, schemas.size());
        datagen::PlainRecord town;
        // The record takes the town id that the generated fields carry, which is what lets
        // GetTownName find it.
        town.id = static_cast<std::uint32_t>(datagen::SampleTownId());
        town.name = u"Tortuga";
        town.values = {1, 2, 3};
        const Bytes content = datagen::MakeTable(schemas[i], {town});
        // The content and the pack end with this block while the table is used after it, so the
        // table cannot lean on these bytes later.
        CMemPack pack(content.data(), static_cast<DWORD>(content.size()));
        ASSERT_TRUE(towns.Load(pack));
    }
    struct Row {
        int id, fieldClass;
        const char16_t* townName;
    };
    // Class 0 covers open sea 100 and harbour waters 202 alike, so the class alone cannot decide a
    // sea-to-sea change. Fields 100 and 300 give an empty name.
    for (const Row& r : {Row{100, 0, u""}, Row{200, 1, u"Tortuga"}, Row{201, 2, u"Tortuga"}, Row{202, 0, u"Tortuga"},
                         Row{300, 1, u""}}) {
        ASSERT_TRUE(map.SetCurrentField(r.id));
        EXPECT_EQ(map.GetFieldClass(), r.fieldClass) << r.id;
        EXPECT_EQ(map.GetTownName(towns), CString(r.townName)) << r.id;
    }
    CRyField other;
    // Kinds without a class of their own, negative ones included, fall into class 2.
    for (int kind : {9, 10, 11, 200, -1}) {
        other.kind = kind;
        EXPECT_EQ(other.GetKindClass(), 2) << kind;
    }
}

TEST_F(RyMapTest, ServerValuesAndDestination)
{
    ASSERT_TRUE(map.Load());
    // The setters address a field by id and work before any field is current; the getters below
    // read whichever field is current. The arguments after the id are nation, state and second
    // nation.
    map.SetTownState(200, 5, 1, 6);
    map.SetSeaState(101, 7, 8);
    map.SetTownState(999, 1, 1, 1);  // no such field: nothing
    ASSERT_TRUE(map.SetCurrentField(200));
    EXPECT_EQ(map.GetTownNationId(), 5);
    EXPECT_EQ(map.GetTownSecondNationId(), 6);
    EXPECT_TRUE(map.IsTownState1());
    EXPECT_FALSE(map.IsTownState0());
    struct Row {
        BYTE server;
        BYTE mode;
    };
    // Server value 0 becomes mode 2, 1 stays 1, and the larger values tried become 0. Being at the
    // destination depends on the field id and not on the mode, so it holds in every row.
    for (const Row& r : {Row{0, 2}, Row{1, 1}, Row{2, 0}, Row{255, 0}}) {
        map.SetDestination(200, r.server);
        EXPECT_EQ(map.GetDestinationMode(), r.mode);
        EXPECT_TRUE(map.IsAtDestination());
        EXPECT_EQ(map.IsTargetCurrentKind0(), r.mode == 2);
        EXPECT_EQ(map.IsTargetCurrentMode1(), r.mode == 1);
    }
    // The destination stays at 200 when the current field changes, hence the false answer at the
    // end. The sea state was stored on field 101 before it was entered.
    ASSERT_TRUE(map.SetCurrentField(101));
    EXPECT_EQ(map.GetSeaStateA(), 7);
    EXPECT_EQ(map.GetSeaStateB(), 8);
    EXPECT_FALSE(map.IsAtDestination());
}

TEST_F(RyMapTest, AreaSoundBanksAndMusicByKind)
{
    ASSERT_TRUE(map.Load());
    struct Row {
        int id;
        BOOL battle, second;
        Selection expected;
    };
    // The battle flag matters for the sea banks, the second flag for the field and town banks. The
    // arguments 1 and 4 match the bank group and group index loaded for field 200.
    const Row rows[] = {
        {100, TRUE, FALSE, [](CSoundSystem& s) { s.SelectSeaBanks(TRUE); }},
        {200, FALSE, TRUE, [](CSoundSystem& s) { s.SelectFieldBanks(1, 4, TRUE); }},
        {201, FALSE, FALSE, [](CSoundSystem& s) { s.SelectFieldBanks(1, 4, FALSE); }},
        {202, FALSE, FALSE, [](CSoundSystem& s) { s.SelectFieldBanks(1, 4, FALSE); }},
        {300, FALSE, TRUE, [](CSoundSystem& s) { s.SelectTownBanks(3, TRUE); }},
    };
    // Every row's set leaves the slots otherwise than the fixed banks alone.
    const Banks fixed = HeldBanks(sound);
    for (const Row& r : rows) {
        const Banks expected = BanksAfter(r.expected);
        EXPECT_NE(expected, fixed) << r.id;
        // Dropping the previous row's area banks keeps leftovers from passing for this row's
        // selection.
        sound.GetEffects().UnloadAreaSoundBanks();
        ASSERT_TRUE(map.SetCurrentField(r.id));
        EXPECT_EQ(map.PlayAreaBgm(r.battle, r.second), 1);
        EXPECT_EQ(HeldBanks(sound), expected) << r.id;
    }
    CRyField* field = map.FindField(300);
    // The map hands out its own field object, so changing the kind here changes what PlayAreaBgm
    // sees.
    field->kind = 10;
    // The expected set is built with FALSE although the call below passes TRUE: for kind 10 the
    // second flag makes no difference.
    const Banks typed = BanksAfter([](CSoundSystem& s) { s.SelectFieldBanks(2, 2, FALSE); });
    sound.GetEffects().UnloadAreaSoundBanks();
    ASSERT_TRUE(map.SetCurrentField(300));
    EXPECT_EQ(map.PlayAreaBgm(FALSE, TRUE), 1);
    EXPECT_EQ(HeldBanks(sound), typed);
    field->kind = 11;
    sound.GetEffects().UnloadAreaSoundBanks();
    // Field 300 is still current, so the edited kind counts without another SetCurrentField. Kind
    // 11 selects nothing, and only the fixed banks remain.
    EXPECT_EQ(map.PlayAreaBgm(FALSE, FALSE), 0);
    EXPECT_EQ(HeldBanks(sound), fixed);

    // The area's music and volume become the music player's.
    map.CrossFadeFieldBgm();
    EXPECT_EQ(sound.GetBgmPlayer().GetCurrentNumber(), 13);
    // The field stores its volume as a percentage and the player holds a fraction, so 0.8 means 80
    // percent.
    EXPECT_FLOAT_EQ(sound.GetBgmPlayer().GetMusicVolume(), 0.8f);
}

TEST_F(RyMapTest, SeagullPathsAreClosedLoopsAndEmptyPathsKeepTheirPlace)
{
    ASSERT_TRUE(map.Load());
    const CSeagullPathPointsArray& paths = map.FindField(100)->seagullPaths;
    ASSERT_EQ(paths.GetSize(), 3);
    // Three points are stored as four because the first is repeated at the end; a single point
    // likewise becomes two. An empty path gets no closing point but keeps index 1, so later paths
    // keep their numbers.
    ASSERT_EQ(paths[0].GetSize(), 4);
    EXPECT_EQ(paths[0][0], (CPosition3D{10, 20, 30, 1}));
    EXPECT_EQ(paths[0][2], (CPosition3D{70, 80, 90, 1}));
    EXPECT_EQ(paths[0][3], paths[0][0]);
    EXPECT_EQ(paths[1].GetSize(), 0);
    ASSERT_EQ(paths[2].GetSize(), 2);
    EXPECT_EQ(paths[2][1], (CPosition3D{1, 2, 3, 1}));
    const auto& sounds = map.FindField(300)->lifeSounds;
    ASSERT_EQ(sounds.GetSize(), 3);
    EXPECT_EQ(sounds[1].kind, 1);
    EXPECT_EQ(sounds[1].x, 60000.0f);
}

TEST_F(RyMapTest, TownMapElementsGoToTheFirstTownFieldOfTheirTown)
{
    ASSERT_TRUE(map.Load());
    EXPECT_TRUE(map.FindField(201)->townMap.elements.IsEmpty());  // kind 2, same town
    const CRyTownMapArray& elements = map.FindField(200)->townMap.elements;
    // The town's five buildings; the harbour office first, round (79, 57)
    // of the map with a radius of 8.
    ASSERT_EQ(elements.GetSize(), 5);
    const CRyTownMapElement& e = elements[0];
    EXPECT_EQ(e.m_nId, 1);
    EXPECT_EQ(e.m_fRadius, 8.0f);
    // The edges are the centre minus and plus the radius: 79 - 8 = 71 and 79 + 8 = 87 across, 57 -
    // 8 = 49 and 57 + 8 = 65 down.
    EXPECT_EQ(e.m_rcBounds.left, 71);
    EXPECT_EQ(e.m_rcBounds.top, 49);
    EXPECT_EQ(e.m_rcBounds.right, 87);
    EXPECT_EQ(e.m_rcBounds.bottom, 65);
    EXPECT_EQ(elements[1].m_rcBounds.left, 72);
}

// Ids that name no field end the reading: section 1 of data file 25 goes on
// with section 2 at that point; data file 27 stops.
TEST_F(RyMapTest, UnknownIdsEndTheirSection)
{
    ASSERT_TRUE(map.Load());
    datagen::FieldWriter w;
    w.U32(0);
    for (std::uint32_t v : {999u, 300u, 1u}) w.U32(v);  // 999 ends section 1; section 2: field 300, one sound
    for (float f : {1.0f, 2.0f, 3.0f}) w.F32(f);
    w.U32(4);
    w.U32(0);
    CMemPack pack(w.bytes.data(), static_cast<DWORD>(w.bytes.size()));
    EXPECT_TRUE(map.ReadPathsAndSounds(pack));
    // The load had given this field three sounds; one is left, so reading replaces a field's list
    // instead of adding to it.
    ASSERT_EQ(map.FindField(300)->lifeSounds.GetSize(), 1);
    EXPECT_EQ(map.FindField(300)->lifeSounds[0].kind, 4);

    // The unknown town 777 comes first and a valid entry with element id 9 follows. Had reading
    // gone on past 777, the first element would now have id 9.
    const Bytes towns = datagen::MakeTownMapContent({{777, {{1, 1, 1, 1}}}, {datagen::SampleTownId(), {{9, 0, 0, 1}}}});
    CMemPack townPack(towns.data(), static_cast<DWORD>(towns.size()));
    EXPECT_TRUE(map.ReadTownMaps(townPack));
    EXPECT_EQ(map.FindField(200)->townMap.elements[0].m_nId, 1);  // unchanged
}

TEST_F(RyMapTest, DamagedFilesFailTheLoad)
{
    const Bytes fields = datagen::MakeFieldContent(datagen::SampleFields());
    const Bytes paths = datagen::MakePathsAndSoundsContent(datagen::SamplePaths(), datagen::SampleSounds());
    const Bytes sea = datagen::MakeSeaAreaFile(datagen::SampleSeaAreas());
    auto cut = [](Bytes b, std::size_t n) {
        b.resize(n);
        return b;
    };
    // The array is taken by value, so the patch goes into a copy and the intact content serves the
    // next case.
    auto with = [](Bytes b, std::size_t at, std::uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    struct Case {
        const char* what;
        unsigned file;
        Bytes bytes;
    };
    // Contents of files 3, 25 and 27 are damaged before they are wrapped, so the wrapping stays
    // intact and the reader itself meets the bad count or early end. File 17 is patched directly.
    // Empty bytes stand for a deleted file.
    const Case cases[] = {
        {"fields cut short", 3, datagen::MakeLocalizedFile(cut(fields, fields.size() - 1))},
        {"field count beyond the data", 3, datagen::MakeLocalizedFile(with(fields, 0, 1000))},
        {"paths without end", 25, datagen::MakePackedFile(cut(paths, paths.size() - 4))},
        {"point count beyond the data", 25, datagen::MakePackedFile(with(paths, 12, 0x10000000))},
        {"town elements beyond the data", 27,
         datagen::MakePackedFile(with(datagen::MakeTownMapContent({{datagen::SampleTownId(), {{1, 2, 3, 4}}}}), 8, 2))},
        {"no sea areas", 17, with(sea, 0, 0)},
        {"sea-area pairs beyond the file", 17, with(sea, 0, 1000)},
        {"sea-area block outside the file", 17, with(sea, 12, static_cast<std::uint32_t>(sea.size()))},
        {"missing file", 25, Bytes{}},
    };
    for (const Case& c : cases) {
        std::string error;
        // Writing the whole tree again undoes the previous case, so just one file is bad at a
        // time.
        ASSERT_TRUE(datagen::WriteDataTree(dir.path(), error)) << error;
        if (c.bytes.empty())
            std::filesystem::remove(PathOf(c.file));
        else
            Replace(c.file, c.bytes);
        CRyMap fresh;
        EXPECT_FALSE(fresh.Load()) << c.what;
    }
}

TEST_F(RyMapTest, SeaAreaBlocksTooSmallForTheirCellsAreNotKept)
{
    auto areas = datagen::SampleSeaAreas();
    // Eight cells would need 24 + 8 x 20 = 184 bytes, but the block has 144. Only this field loses
    // its block; the load succeeds and field 101 keeps its own.
    areas[0].width = 4;  // says 4 x 2 cells but holds 6
    Replace(17, datagen::MakeSeaAreaFile(areas));
    ASSERT_TRUE(map.Load());
    EXPECT_EQ(map.FindField(100)->seaArea, nullptr);
    EXPECT_NE(map.FindField(101)->seaArea, nullptr);
}

TEST_F(RyMapTest, ClearDeletesEveryFieldAndThePlace)
{
    ASSERT_TRUE(map.Load());
    map.SetCurrentField(100);
    map.SetDestination(100, 0);
    map.Clear();
    EXPECT_EQ(map.GetFieldCount(), 0);
    EXPECT_EQ(map.FindField(100), nullptr);
    // The current area refers to one of the deleted fields, so it has to be reset together with
    // them.
    EXPECT_EQ(map.GetCurrentArea(), nullptr);
    EXPECT_EQ(map.GetDestinationId(), 0);
}

// Rectangles of extreme elements keep the 32-bit sums of the map image's
// coordinates instead of overflowing.
TEST_F(RyMapTest, TownMapRectanglesWrapAt32Bits)
{
    ASSERT_TRUE(map.Load());
    const Bytes towns = datagen::MakeTownMapContent({{datagen::SampleTownId(), {{1, 0x7FFFFF00, 0, 0x200}}}});
    CMemPack pack(towns.data(), static_cast<DWORD>(towns.size()));
    ASSERT_TRUE(map.ReadTownMaps(pack));
    const CRyTownMapElement& e = map.FindField(200)->townMap.elements[0];
    // 0x7FFFFF00 - 0x200 still fits. On the right, 0x7FFFFF00 + 0x200 = 0x80000100, which as a
    // signed 32-bit value is -2147483392, so the right edge ends up below the left.
    EXPECT_EQ(e.m_rcBounds.left, 0x7FFFFD00);
    EXPECT_EQ(e.m_rcBounds.right, static_cast<LONG>(0x80000100u));
    EXPECT_EQ(e.m_rcBounds.top, -0x200);
}
