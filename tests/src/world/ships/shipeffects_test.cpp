// The effects of a ship: the effect-position block and its look-ups, the
// continuous wakes and splash and when they run, broadsides and hits spread
// over the frames, and the state and shot effect packages with their sounds.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "../characters/charafakes.h"
#include "../characters/generated_effects_host.h"
#include "effect_data.h"
#include "engine3d/core/gametables.h"
#include "engine3d/core/sharedarray.h"
#include "engine3d/particles/effectdata.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/textureset.h"
#include "settings/sound/soundeffects.h"
#include "settings/sound/soundsystem.h"
#include "ship_fixture.h"
#include "win32/crt_rand.h"

namespace {

using namespace shiptest;

// ---- The block ------------------------------------------------------------------

C3DResource* CreateBlock(const Bytes& bytes)
{
    void* block = nullptr;
    // An empty block still asks for one byte, and the copy below is skipped because an empty
    // vector may have a null data pointer. The creator is told the true size.
    if (!AllocateSharedArray(&block, bytes.empty() ? 1 : bytes.size())) return nullptr;
    if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
    CShipEffectPositionCreator creator;
    C3DResource* resource = creator.CreateFromMemory(block, static_cast<DWORD>(bytes.size()));
    // Gives back this function's own hold on the block, whether or not a resource came of it. The
    // tests read records afterwards, so they rely on what the resource itself holds.
    ReleaseSharedArray(&block);
    return resource;
}

CShipEffectPosition* AsPositions(C3DResource* resource)
{
    // QueryType returns an untyped pointer, so the class id asked for must match the cast. The
    // resource must not be null.
    return static_cast<CShipEffectPosition*>(resource->QueryType(CShipEffectPosition::GetClassTypeID()));
}

// Writes four bytes in the machine's byte order at any alignment. There is no range check, so the
// caller keeps at + 4 within the block.
void PutU32(Bytes& bytes, size_t at, std::uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

TEST(ShipEffectPositions, CountsAndRecordsAreCheckedAgainstTheBlock)
{
    // The offsets used below show the header's layout: 128 bytes, with the count of kind k at 4 +
    // 4 * (k - 1) and its first record at 60 + 4 * (k - 1). For kind 11 that is 44 and 100.
    const Bytes sample = datagen::MakeShipEffectPositions(datagen::SampleShipEffectPositions());
    EXPECT_EQ(CreateBlock(Bytes(sample.begin(), sample.begin() + 127)), nullptr) << "shorter than the header";
    // Each case damages a fresh copy of the sample and names the count that one kind must then
    // report. A count or first index that does not fit the block gives 0 records, not a shortened
    // list. A block of just the header is still accepted, unlike the one of 127 bytes above.
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        int kind;
        DWORD count;
    } cases[] = {
        {"sample side", [](Bytes&) {}, 3, 4},
        {"sample cannons", [](Bytes&) {}, 12, 6},
        {"kind 0", [](Bytes&) {}, 0, 0},
        {"kind 15", [](Bytes&) {}, 15, 0},
        {"count 0", [](Bytes&) {}, 5, 0},
        {"records past the end", [](Bytes& b) { PutU32(b, 4 + 4 * 10, 100); }, 11, 0},
        {"first past the end", [](Bytes& b) { PutU32(b, 60 + 4 * 10, 0x7FFFFFF0); }, 11, 0},
        {"huge count", [](Bytes& b) { PutU32(b, 4, 0xFFFFFFFF); }, 1, 0},
        {"header only", [](Bytes& b) { b.resize(128); }, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = sample;
        c.damage(bytes);
        C3DResource* resource = CreateBlock(bytes);
        ASSERT_NE(resource, nullptr);
        CShipEffectPosition* positions = AsPositions(resource);
        EXPECT_EQ(positions->GetCount(c.kind), c.count);
        D3DXMATRIX m;
        EXPECT_EQ(positions->GetKindRecord(c.kind, 0, &m), c.count > 0 ? TRUE : FALSE);
        // An index equal to the count is one past the last record and must be refused, also for
        // kinds that have no records at all.
        EXPECT_FALSE(positions->GetKindRecord(c.kind, c.count, &m));
        resource->Release();
    }
    // The records in the kinds' order: the height point's y, the stern's z.
    C3DResource* resource = CreateBlock(sample);
    D3DXMATRIX m;
    // The fourth row of a Direct3D matrix is the translation, so _42 is the point's y and _43 its
    // z.
    ASSERT_TRUE(AsPositions(resource)->GetKindRecord(CShipEffectPosition::KIND_HEIGHT, 0, &m));
    EXPECT_FLOAT_EQ(m._42, datagen::kShipEffectHullHeight);
    ASSERT_TRUE(AsPositions(resource)->GetKindRecord(CShipEffectPosition::KIND_STERN, 0, &m));
    EXPECT_FLOAT_EQ(m._43, -datagen::kShipHalfLength - 100.0f);
    resource->Release();
}

// ---- A ship in a sea scene --------------------------------------------------------

// The effect rows of the engine's table with the generated effect data.
class TableEffects : public charatest::GeneratedEffectsHost {
public:
    BOOL GetEffectTableRow(DWORD index, SHORT row[kEffectTableColumns]) override
    {
        SGraphicTableEntry entry;
        const bool inside = GetGraphicTableEntry(int(index), &entry);
        for (int i = 0; i < kEffectTableColumns; ++i) row[i] = entry.values[i];
        return inside;
    }
};

// A calm sea at height 0.
class CalmSea : public IShipScene {
public:
    // A flat sea takes the waves out of the tests: the water height does not depend on where a
    // ship is placed.
    float GetWaterHeight(float, float) override { return 0.0f; }
};

// The effect data id of an effect table row.
DWORD DataOf(int row) { return EffectDataId(GetEffectDataKey(row) & 0xFFFF); }

// Ships with real resources, two effect managers, a sound system and two characters, of which own_
// is the player's. Sail makes a loaded ship for one of them; a test then sets effectScene,
// positions or flags and drives the ship's update methods by hand.
class ShipEffectsTest : public ShipFixture {
protected:
    void SetUp() override
    {
        ShipFixture::SetUp();
        if (HasFatalFailure()) return;
        // Loading at once lets Sail expect a finished ship straight after SetShipType, without a
        // Deliver in between.
        LoadNow();
        files_.files[0x3030000u + datagen::kShipEffectPositions] =
            datagen::TreeEntryContent(0x3030000u + datagen::kShipEffectPositions);
        // Effect positions are resource type 5. The creator must be registered before a ship whose
        // type names a position block is made.
        host_.resources->RegisterCreator(5, &positions_);
        for (CEffectManager& m : managers_) ASSERT_EQ(m.Init(&device_), 1);
        host_.effects[0] = &managers_[0];
        host_.effects[1] = &managers_[1];
        host_.effectScene.seaScene = TRUE;
        host_.effectScene.foamOn = TRUE;
        for (CRyCharacter* c : {&own_, &other_}) {
            for (int k = 0; k < 6; ++k) c->SetHas(k);
            world_.Show(*c);
        }
        own_.SetOwnCharacter(TRUE);
        world_.SetOwnId(own_.GetId());
    }
    void TearDown() override
    {
        // The ships go first, because their wakes and packages were started through the managers
        // that are shut down next. The device goes last, in the base class.
        ships_.clear();
        for (CEffectManager& m : managers_) m.Uninit();
        ShipFixture::TearDown();
    }
    // The reference stays valid while other ships are added, since the vector holds pointers, but
    // not beyond ships_.clear().
    CRyShipModel& Sail(CRyCharacter& owner, DWORD type)
    {
        auto ship = std::make_unique<CRyShipModel>(owner.GetId());
        // The owner knows its ship before the type is set, because setting the type already loads
        // the resources.
        owner.AttachShipModel(ship.get());
        ship->SetShipType(type, 1, 0);
        ship->SetScene(&sea_);
        EXPECT_TRUE(ship->IsLoaded());
        ships_.push_back(std::move(ship));
        return *ships_.back();
    }
    // Sets x and z and leaves the height alone.
    void Place(CRyCharacter& c, float x, float z)
    {
        c.m_vPosition[0] = x;
        c.m_vPosition[2] = z;
    }

    CShipEffectPositionCreator positions_;
    CalmSea sea_;
    TableEffects rows_;
    // Both managers look up their rows through rows_, which is declared before them and so is
    // destroyed after them.
    CEffectManager managers_[2] = {CEffectManager(&rows_), CEffectManager(&rows_)};
    CSoundSystem sound_;
    charatest::FakeWorld world_;
    CRyCharacter own_{11};
    CRyCharacter other_{12};
    std::vector<std::unique_ptr<CRyShipModel>> ships_;
};

TEST_F(ShipEffectsTest, PositionsGiveHeightCannonsAndShuffledSides)
{
    // Type 1 has no position block, so the ship falls back to fixed values: a hull height of 600
    // and five cannons a side.
    CRyShipModel& plain = Sail(other_, 1);
    EXPECT_EQ(plain.GetPositions(), nullptr);
    EXPECT_FLOAT_EQ(plain.GetHullHeight(), 600.0f);
    EXPECT_EQ(plain.GetCannonsPerSide(), 5);
    // Without positions every side's array holds only its one slot.
    plain.ShuffleCannonPositions(2);
    EXPECT_EQ(plain.GetCannonPositions(2), (CCannonPositionArray{0}));

    crt_srand(1234);
    CRyShipModel& ship = Sail(own_, datagen::kShipTypeWithPositions);
    ASSERT_NE(ship.GetPositions(), nullptr);
    EXPECT_FLOAT_EQ(ship.GetHullHeight(), datagen::kShipEffectHullHeight);
    // The sample has six records of the cannon kind, 12 in the first test, and three a side is
    // half of that.
    EXPECT_EQ(ship.GetCannonsPerSide(), 3);
    // The side's five slots (four records and one more), shuffled from the
    // end with the run-time generator.
    for (unsigned seed : {1u, 77u, 4096u}) {
        // The same seed is set twice: once to work out the expected order, once for the ship. The
        // check is therefore exact and breaks if the ship draws its random numbers in another
        // number or order.
        crt_srand(seed);
        std::vector<UINT> expected = {0, 1, 2, 3, 4};
        // Slot j changes places with one of the slots 0 to j, from 4 down to 0. The last step, j =
        // 0, draws a number too but swaps the slot with itself.
        for (int j = 4; j >= 0; --j) std::swap(expected[size_t(j)], expected[size_t(crt_rand() % (j + 1))]);
        crt_srand(seed);
        ship.ShuffleCannonPositions(3);
        EXPECT_EQ(ship.GetCannonPositions(3), expected) << seed;
    }
}

TEST_F(ShipEffectsTest, WakesRunOnlyWhereAndForWhomTheyShould)
{
    Place(own_, 0, 0);
    // Every row has one reason to run or not. The distance limit lies between 99999 and 100001;
    // the wake setting 1 stops the other ship at a distance of 10 but not the own one.
    struct Case {
        const char* name;
        bool ownShip;
        int wakeSetting;
        BOOL foam, sea;
        float distance;
        bool running;
    } cases[] = {
        {"own ship", true, 0, TRUE, TRUE, 0, true},
        {"other ship near", false, 0, TRUE, TRUE, 99999, true},
        {"other ship too far", false, 0, TRUE, TRUE, 100001, false},
        {"wake setting 1, other", false, 1, TRUE, TRUE, 10, false},
        {"wake setting 1, own", true, 1, TRUE, TRUE, 0, true},
        {"foam off", true, 0, FALSE, TRUE, 0, false},
        {"not the sea scene", true, 0, TRUE, FALSE, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_.effectScene.wakeSetting = c.wakeSetting;
        host_.effectScene.foamOn = c.foam;
        host_.effectScene.seaScene = c.sea;
        CRyCharacter& owner = c.ownShip ? own_ : other_;
        // The own character stays at the origin, so the other one's x is the distance between
        // them. For the cases of the own ship it plays no part.
        Place(other_, c.distance, 0);
        CRyShipModel& ship = Sail(owner, 1);
        // No start is asked for here: Update itself has to decide from the scene, the setting and
        // the distance.
        ship.Update(0.016f);
        EXPECT_EQ(ship.GetWake(0) != nullptr, c.running);
        EXPECT_EQ(ship.GetWake(1) != nullptr, c.running);
        EXPECT_EQ(ship.GetSplash() != nullptr, c.running);
        // The next case must begin with a new ship, or effects left running would hide a failed
        // start.
        ships_.clear();
    }
    // A ship that sails out of range loses them and gets them back.
    host_.effectScene = {TRUE, TRUE, FALSE, -1, 0};
    CRyShipModel& ship = Sail(other_, 1);
    // The first update finds the ship at 100001, beyond the limit, and leaves it without a wake.
    // The second, at 99000, has to start one on the same ship.
    Place(other_, 100001, 0);
    ship.Update(0.016f);
    EXPECT_EQ(ship.GetWake(0), nullptr);
    Place(other_, 99000, 0);
    ship.Update(0.016f);
    EXPECT_NE(ship.GetWake(0), nullptr);
}

TEST_F(ShipEffectsTest, TheRowsFollowOwnershipAndSizeClass)
{
    host_.effectScene = {TRUE, TRUE, FALSE, -1, 0};
    // Wake 1, wake 2 and splash rows by size class (-1 and 7 act as 0 and 2).
    struct Case {
        // The rows are a base plus the size class held to 0 to 2. The own ship's bases are 43, 49
        // and 46, the other ships' 9, 15 and 12. The word 7 acts as 2, which gives 45, 51 and 48
        // for the own ship; 0xFFFF is -1 as a signed word and acts as 0.
        WORD sizeWord;
        bool own;
        int wake1, wake2, splash;
    } cases[] = {{0, true, 43, 49, 46},  {1, true, 44, 50, 47}, {2, false, 11, 17, 14},    {0xFFFF, true, 43, 49, 46},
                 {7, false, 11, 17, 14}, {7, true, 45, 51, 48}, {0xFFFF, false, 9, 15, 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sizeWord << (c.own ? " own" : " other"));
        datagen::ShipModelTableSpec spec = datagen::SampleShipModelTable();
        // Record 0 is the one that ship type 1 uses, and its word 4 is the size class. The table
        // has to be read again before Sail, since the ship takes its type's data from it.
        spec.records[0][4] = c.sizeWord;
        LoadTable(spec);
        // Emptied before the ship is made, so that rows asked for by the previous case cannot
        // satisfy this one.
        rows_.requested.clear();
        CRyShipModel& ship = Sail(c.own ? own_ : other_, 1);
        Place(other_, 0, 0);
        ASSERT_EQ(ship.StartContinuousEffects(), 1);
        ASSERT_NE(ship.GetSplash(), nullptr);
        // A row is recognised by the effect data requested for it, so the check does not depend on
        // which effect object came of it.
        for (int row : {c.wake1, c.wake2, c.splash})
            EXPECT_NE(std::find(rows_.requested.begin(), rows_.requested.end(), DataOf(row)), rows_.requested.end())
                << row;
        ships_.clear();
    }
}

TEST_F(ShipEffectsTest, WakesSitAtTheBoxEndsOrAtTheBowAndSternPoints)
{
    host_.effectScene = {TRUE, TRUE, FALSE, -1, 0};
    for (bool positions : {false, true}) {
        SCOPED_TRACE(positions);
        CRyShipModel& ship = Sail(own_, positions ? datagen::kShipTypeWithPositions : 1);
        ASSERT_EQ(ship.StartContinuousEffects(), 1);
        ASSERT_NE(ship.GetWake(0), nullptr);
        D3DXVECTOR4 low, high;
        ship.GetBoundingBox(&low, &high);
        // Wake 0 belongs to the stern, the low z end, and wake 1 to the bow. With a position block
        // both points lie 100 units beyond half the ship's length; without one they are the ends
        // of the bounding box.
        const float stern = positions ? -datagen::kShipHalfLength - 100.0f : low.z;
        const float bow = positions ? datagen::kShipHalfLength + 100.0f : high.z;
        EXPECT_FLOAT_EQ(ship.GetWake(0)->GetPart(0)->GetMatrix()._43, stern);
        EXPECT_FLOAT_EQ(ship.GetWake(1)->GetPart(0)->GetMatrix()._43, bow);
        EXPECT_FLOAT_EQ(ship.GetSplashConnector().GetOffset().z, bow);
        // The wake hangs on the ship's own connector, so it moves with the ship and needs no new
        // matrix from the test.
        EXPECT_EQ(ship.GetWake(0)->GetPart(0)->GetConnector(), &ship.GetWakeConnector());
        ship.StopContinuousEffects();
        // Stopping drops the wake at once; there is no update in between in which it could fade.
        EXPECT_EQ(ship.GetWake(0), nullptr);
        ships_.clear();
    }
}

// ---- Broadsides and hits ----------------------------------------------------------------

TEST(ShipEffectCounts, AboutTenEffectsASecond)
{
    // The expected numbers fit elapsed * 10, with the fraction rounded up when the random number
    // is below it. 0.25 s gives 2.5: a random 0.4 makes it 3 and 0.6 makes it 2. The number left
    // is the upper limit, so a whole second with 4 left gives 4, not 10.
    struct Case {
        float elapsed, random;
        int left, n;
    } cases[] = {{0.0167f, 0.0f, 10, 1}, {0.0167f, 0.5f, 10, 0}, {0.25f, 0.4f, 10, 3},
                 {0.25f, 0.6f, 10, 2},   {1.0f, 0.0f, 4, 4},     {0.5f, 0.9f, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CountShipEffectsThisFrame(c.elapsed, c.random, c.left), c.n) << c.elapsed << " " << c.random;
}

TEST_F(ShipEffectsTest, BroadsidesSpreadOverTheFramesAndRecoilOnlySideways)
{
    crt_srand(99);
    CRyShipModel& ship = Sail(own_, datagen::kShipTypeWithPositions);
    // 20 shots at 60 frames a second: about two seconds.
    ship.AddShotEffect(2, 107, 108, 20, D3DXVECTOR4(-1, 0, 0, 0), 0);
    // Ten effects a second make 20 shots last about 120 frames. The bounds of 90 and 160 leave
    // room for the random rounding, and the 1000 ends the loop if the entry should stay.
    int frames = 0;
    while (!ship.GetShotCounts().empty() && frames < 1000) {
        ship.UpdateShotCounts(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_GT(frames, 90);
    EXPECT_LT(frames, 160);
    // Side 2 rolled the ship; sides 0 and 1 leave the roll alone.
    EXPECT_LT(ship.GetFloatState().rates.z, 0.0f);
    for (int side : {0, 1}) {
        // Cleared first, because the broadside of side 2 has already left the ship rolling.
        ship.GetFloatState().rates.z = 0.0f;
        ship.AddShotEffect(side, 107, 108, 5, D3DXVECTOR4(0, 0, 1, 0), 0);
        // Twenty seconds in all, far more than five shots need, so every shot has been fired when
        // the roll is checked.
        for (int i = 0; i < 200; ++i) ship.UpdateShotCounts(0.1f);
        EXPECT_EQ(ship.GetFloatState().rates.z, 0.0f) << side;
    }
    // A ship that is not effect-active ignores added counts.
    ship.SetActive(FALSE);
    ship.AddShotEffect(3, 107, 108, 5, D3DXVECTOR4(1, 0, 0, 0), 0);
    ship.AddHitEffect(3, 196, 197, 198, 1, 1, 1, 0);
    // One check covers both parts: the earlier entries have run out, and the two calls above added
    // none.
    EXPECT_TRUE(ship.GetShotCounts().empty());
    EXPECT_TRUE(ship.GetHitCounts().empty());
}

TEST_F(ShipEffectsTest, HitsAreShownAndAnEmptyEntryGoesAtOnce)
{
    crt_srand(5);
    CRyShipModel& ship = Sail(own_, datagen::kShipTypeWithPositions);
    // All three numbers are zero, so nothing is left to show. The entry must go in the first
    // update even though no time passes in it.
    ship.AddHitEffect(2, 196, 197, 198, 0, 0, 0, 0);
    ship.UpdateHitCounts(0.0f);
    EXPECT_TRUE(ship.GetHitCounts().empty());
    ship.AddHitEffect(2, 196, 197, 198, 3, 3, 3, 0);
    // The total is the sum of the three numbers, 3 + 3 + 3.
    ASSERT_EQ(ship.GetHitCounts().front().total, 9);
    int frames = 0;
    while (!ship.GetHitCounts().empty() && frames < 1000) {
        // At 0.05 s a frame about every second update shows a hit, so nine hits take some 18
        // frames, well below the limit of 1000.
        ship.UpdateHitCounts(0.05f);
        ++frames;
    }
    EXPECT_TRUE(ship.GetHitCounts().empty());
    // The impulses depend on random positions, so no exact roll is expected, just that it is still
    // a finite number.
    EXPECT_TRUE(std::isfinite(ship.GetFloatState().rates.z));
}

TEST_F(ShipEffectsTest, AHullWithoutExtentGivesNoRecoilAndNoImpulse)
{
    // A ship whose hull never arrived has an empty box.
    auto ship = std::make_unique<CRyShipModel>(own_.GetId());
    // Made without Sail, the ship has no type and so no hull. It has to be set active by hand, or
    // both calls below would be ignored and the test would show nothing.
    ship->SetActive(TRUE);
    ship->AddShotEffect(2, 107, 108, 4, D3DXVECTOR4(-1, 0, 0, 0), 0);
    ship->AddHitEffect(3, 196, 197, 198, 4, 0, 0, 0);
    // Five seconds at about ten effects a second, enough for all four shots and four hits to go
    // through the recoil code.
    for (int i = 0; i < 50; ++i) {
        ship->UpdateShotCounts(0.1f);
        ship->UpdateHitCounts(0.1f);
    }
    EXPECT_EQ(ship->GetFloatState().rates.z, 0.0f);
    EXPECT_TRUE(ship->GetShotCounts().empty());
}

// ---- Packages ----------------------------------------------------------------------------

TEST(ShipStateConditions, EachKindHasItsCondition)
{
    // Builds an owner with one trouble bit set and everything else at its default, so no other
    // condition can make the case hold.
    auto trouble = [](int bit) {
        SShipStateOwner o;
        o.troubleFlags = 1u << bit;
        return o;
    };
    // Puts the key in slot 1 of the state keys. The owner's kind matters for key 80, which holds
    // with kind 3 but not with kind 0.
    auto key = [](WORD k, int kind = 0) {
        SShipStateOwner o;
        o.stateKeys[1] = k;
        o.kind = kind;
        return o;
    };
    // By default the owner is in the port scene of a field of kind 7, where the size class alone
    // picks the effect: kind 23, 24 or 25 for 0, 1 or 2. The other arguments break one condition
    // at a time.
    auto harbour = [](int size, BOOL port = TRUE, int field = 7) {
        SShipStateOwner o;
        o.fieldKind = field;
        o.portScene = port;
        o.sizeClass = size;
        return o;
    };
    SShipStateOwner targetInBattle;
    targetInBattle.hasTarget = TRUE;
    targetInBattle.inSeaBattle = TRUE;
    SShipStateOwner brokenInBattle;
    brokenInBattle.shipTypeByte = 72;
    brokenInBattle.kind = 2;
    brokenInBattle.inSeaBattle = TRUE;
    brokenInBattle.takesPart = TRUE;
    // Differs from the owner above in one flag, so the failing case shows that taking part in the
    // battle is required.
    SShipStateOwner brokenWatching = brokenInBattle;
    brokenWatching.takesPart = FALSE;
    SShipStateOwner stateId;
    stateId.stateId = 4;
    // Trouble bits and kinds do not run in step. Bits 0 to 4 are kinds 0 to 4, but bits 6 to 9 are
    // kinds 5 to 8, bit 11 is kind 9 and bit 10 is kind 10. Bits 15 to 18 are kinds 11 to 14, bit
    // 21 is kind 14 as well and bit 22 is kind 15. The FALSE rows pin the places where a
    // neighbouring bit or key could be taken by mistake.
    struct Case {
        SShipStateOwner owner;
        int kind;
        BOOL holds;
    } cases[] = {
        {trouble(0), 0, TRUE},
        {trouble(0), 1, FALSE},
        {trouble(1), 1, TRUE},
        {trouble(2), 2, TRUE},
        {trouble(3), 3, TRUE},
        {trouble(4), 4, TRUE},
        {trouble(5), 5, FALSE},
        {trouble(6), 5, TRUE},
        {trouble(7), 6, TRUE},
        {trouble(8), 7, TRUE},
        {trouble(9), 8, TRUE},
        {trouble(11), 9, TRUE},
        {trouble(10), 10, TRUE},
        {trouble(10), 9, FALSE},
        {trouble(15), 11, TRUE},
        {trouble(16), 12, TRUE},
        {trouble(17), 13, TRUE},
        {trouble(18), 14, TRUE},
        {trouble(21), 14, TRUE},
        {trouble(22), 14, FALSE},
        {trouble(22), 15, TRUE},
        {key(80, 3), 16, TRUE},
        {key(80, 0), 16, FALSE},
        {stateId, 16, TRUE},
        {targetInBattle, 17, TRUE},
        {key(602), 18, TRUE},
        {key(38), 18, TRUE},
        {key(603), 19, TRUE},
        {key(39), 19, TRUE},
        {key(601), 20, TRUE},
        {key(37), 20, TRUE},
        {key(600), 21, TRUE},
        {key(36), 21, TRUE},
        {key(36), 20, FALSE},
        {brokenInBattle, 22, TRUE},
        {brokenWatching, 22, FALSE},
        {harbour(0), 23, TRUE},
        {harbour(1), 24, TRUE},
        {harbour(2), 25, TRUE},
        {harbour(2), 23, FALSE},
        {harbour(0, FALSE), 23, FALSE},
        {harbour(0, TRUE, 5), 23, FALSE},
        {SShipStateOwner{}, 0, FALSE},
    };
    for (const Case& c : cases) EXPECT_EQ(ShipStateConditionHolds(c.kind, c.owner), c.holds) << "kind " << c.kind;
}

TEST_F(ShipEffectsTest, ATroubleStartsItsEffectAndLoopAndFadesOutWhenItEnds)
{
    CRyShipModel& ship = Sail(other_, 1);
    other_.m_values.dwTrouble = 1;  // bit 0: kind 0, effect 196, sound 3588
    // Emptied after Sail, so that what is found below was requested by the package and not by
    // making the ship.
    rows_.requested.clear();
    ship.UpdateStatePackages(0.1f);
    ASSERT_EQ(ship.GetStatePackages().size(), 1u);
    // Refers to the package itself, not to its map entry, so the same object can be read again
    // after the next update, while it is fading.
    const CShipStateEffectPackage& fire = *ship.GetStatePackages().at(0);
    ASSERT_NE(fire.effect, nullptr);
    EXPECT_NE(std::find(rows_.requested.begin(), rows_.requested.end(), DataOf(196)), rows_.requested.end());
    ASSERT_NE(fire.sound, nullptr);
    EXPECT_EQ(fire.sound->soundId, 3588);
    // The request is a set of bits, so the test looks at the 3D play bit alone and lets others be
    // set.
    EXPECT_TRUE(fire.sound->request & SSoundSlot::REQ_PLAY_3D);
    // The trouble ends: the sound fades by a third of the range a second.
    other_.m_values.dwTrouble = 0;
    ship.UpdateStatePackages(1.0f);
    ASSERT_EQ(ship.GetStatePackages().size(), 1u);
    EXPECT_TRUE(fire.stopping);
    // One second takes the level from 0 to -3330. The package stays in the map while it fades,
    // which is why its size is still 1.
    EXPECT_EQ(fire.level, -3330);
    // It returns in time: the package starts again at full level.
    other_.m_values.dwTrouble = 1;
    ship.UpdateStatePackages(0.1f);
    // Looked up anew, because a restart is free to put another package in the place of the old
    // one.
    EXPECT_FALSE(ship.GetStatePackages().at(0)->stopping);
    EXPECT_EQ(ship.GetStatePackages().at(0)->level, 0);
    // It ends for good: silent after about three seconds, gone after five.
    other_.m_values.dwTrouble = 0;
    // These updates make 3.1 s. At 3330 a second the level would pass -10000 after just over 3 s,
    // so it must be held at that floor.
    for (int i = 0; i < 31; ++i) ship.UpdateStatePackages(0.1f);
    if (!ship.GetStatePackages().empty()) {
        EXPECT_EQ(ship.GetStatePackages().at(0)->level, -10000);
    }
    // Another 2.5 s bring the time since the end to 5.6 s, past the five seconds after which the
    // package is removed.
    for (int i = 0; i < 25; ++i) ship.UpdateStatePackages(0.1f);
    EXPECT_TRUE(ship.GetStatePackages().empty());
    // The package's end must also give its sound slot back; a slot still held would be lost to
    // later sounds.
    EXPECT_EQ(sound_.GetSlotsHeld(), 0u);
}

// The state id effect (kind 16) of a ship whose owner is no kind 1 to 4
// follows the owner's sea flag, the ship bit of its notices, not its
// sailing state.
TEST_F(ShipEffectsTest, TheStateIdEffectFollowsTheSeaFlag)
{
    CRyShipModel& ship = Sail(other_, 1);
    const auto shown = [&] {
        // Finding the kind in the map is not enough: a package that is fading out is still there,
        // so it counts as shown only while it is not stopping.
        const auto it = ship.GetStatePackages().find(16);
        return it != ship.GetStatePackages().end() && !it->second->stopping;
    };
    // The sailing state alone is set first and must not start the effect; the ship bit then starts
    // it with that state unchanged.
    other_.SetShipState(1);
    ship.UpdateStatePackages(0.1f);
    EXPECT_FALSE(shown());
    other_.SetShipBit(1);
    ship.UpdateStatePackages(0.1f);
    EXPECT_TRUE(shown());
    other_.SetShipBit(0);
    ship.UpdateStatePackages(0.1f);
    EXPECT_FALSE(shown());
}

TEST_F(ShipEffectsTest, InactiveShipsHiddenOwnersAndFewSlotsLimitThePackages)
{
    CRyShipModel& ship = Sail(other_, 1);
    other_.m_values.dwTrouble = 0x0D;  // kinds 0, 2 and 3: three sounds
    // Only one slot is free.
    std::vector<SSoundSlot*> held;
    while (sound_.GetSlotsHeld() + 1 < CSoundSystem::kSoundSlots) held.push_back(sound_.AcquireSlot());
    ship.UpdateStatePackages(0.1f);
    // Lack of slots does not limit the packages. With one slot free, one of the three gets its
    // sound and the others run without.
    EXPECT_EQ(ship.GetStatePackages().size(), 3u);
    EXPECT_EQ(sound_.GetSlotsHeld(), CSoundSystem::kSoundSlots);
    // Every state sound of the run has its own instance number, across ships too.
    CRyShipModel& second = Sail(own_, 1);
    own_.m_values.dwTrouble = 1;
    second.UpdateStatePackages(0.1f);
    // A set drops duplicates, so three packages of the first ship and one of the second give four
    // entries only if no number is shared. Packages that got no slot have a number too.
    std::set<SHORT> instances;
    for (const CRyShipModel* s : {&ship, &second})
        for (const auto& [kind, package] : s->GetStatePackages()) instances.insert(package->instance);
    EXPECT_EQ(instances.size(), 4u);
    own_.m_values.dwTrouble = 0;
    for (SSoundSlot* slot : held) sound_.ReleaseSlot(slot);
    // A hidden owner keeps its packages without effect or sound.
    world_.eventRunning = TRUE;
    // Both flags are needed for this: the event runs and it hides the other characters, to whom
    // this ship's owner belongs.
    world_.hidesOthers = TRUE;
    ship.UpdateStatePackages(0.1f);
    ASSERT_EQ(ship.GetStatePackages().size(), 3u);
    for (const auto& [kind, package] : ship.GetStatePackages()) {
        EXPECT_EQ(package->effect, nullptr) << kind;
        EXPECT_EQ(package->sound, nullptr) << kind;
    }
    world_.eventRunning = FALSE;
    ship.UpdateStatePackages(0.1f);
    // The packages were kept while the owner was hidden, so one update is enough to give every one
    // of them its effect again.
    for (const auto& [kind, package] : ship.GetStatePackages()) EXPECT_NE(package->effect, nullptr) << kind;
    // An inactive ship's packages stop and go.
    ship.SetActive(FALSE);
    // The trouble flags are still set, so it is the inactive ship that stops the packages. Six
    // seconds cover the fade and the five seconds until they are removed.
    for (int i = 0; i < 60; ++i) ship.UpdateStatePackages(0.1f);
    EXPECT_TRUE(ship.GetStatePackages().empty());
}

TEST_F(ShipEffectsTest, AShotEffectStartedTwiceRestarts)
{
    CRyShipModel& ship = Sail(own_, 1);
    ASSERT_EQ(ship.PlayShotEffect(151), 1);
    ship.UpdateShotPackages(0.2f);
    ASSERT_EQ(ship.GetShotPackages().size(), 1u);
    // The package's time runs from its start by the elapsed time passed in, here one update of 0.2
    // s. It is what shows the restart below.
    EXPECT_FLOAT_EQ(ship.GetShotPackages().at(151)->time, 0.2f);
    ASSERT_EQ(ship.PlayShotEffect(151), 1);
    // Packages are kept by effect id, so the second start takes the place of the first instead of
    // adding to it.
    ASSERT_EQ(ship.GetShotPackages().size(), 1u);
    EXPECT_FLOAT_EQ(ship.GetShotPackages().at(151)->time, 0.0f);
    // Magic follows the ship at sea level; one-shot ids keep no package.
    ASSERT_EQ(ship.PlayShotEffect(120), 1);
    EXPECT_EQ(ship.GetShotPackages().at(120)->targetConnector != nullptr, true);
    ASSERT_EQ(ship.PlayShotEffect(108), 1);
    // The call returned 1, yet there is no entry for 108: a successful start does not mean that a
    // package can be looked up.
    EXPECT_EQ(ship.GetShotPackages().count(108), 0u);
    ship.SetActive(FALSE);
    // Id 152 has not been played before, so the 0 comes from the ship being inactive and not from
    // a package already running.
    EXPECT_EQ(ship.PlayShotEffect(152), 0);
}

}  // namespace
