// The own cannon fire: the firing sectors and ranges decide which cannons
// reach a target; the fire request, its lock, mark and notice follow only
// when a request went out; the cannon keys pick one cannon.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../characters/charafakes.h"
#include "world/battle/cannonfire.h"

namespace {

constexpr int kOwn = 0x01000001;
constexpr int kFoe = 0x01000002;
constexpr int kShipKind = 5;
// Bow 2000, stern 1500 and beam 800 world units.
constexpr LONG kBow = 20;
constexpr LONG kStern = 15;
constexpr LONG kBeam = 8;
// Cannon records: a broadside gun reaching 5000 (from 1000), a bow chaser
// reaching 8000, a stern chaser reaching 3000.
constexpr int kBroadside = 10;
constexpr int kBowChaser = 11;
constexpr int kSternChaser = 12;

class RecordingOutlet : public ICannonFireOutlet {
public:
    struct Sent {
        LONG target;
        std::vector<BYTE> slots;
    };
    std::vector<Sent> sent;
    int answer = 17;  // the request serial
    std::vector<LONG> marked;
    std::vector<std::pair<int, LONG>> notices;
    int refusals = 0;
    CRangeParamList overlay;
    int overlayClears = 0;

    int SendCannonFire(LONG target, const BYTE* slots, int count) override
    {
        sent.push_back({target, std::vector<BYTE>(slots, slots + count)});
        return answer;
    }
    void MarkFireTarget(LONG target) override { marked.push_back(target); }
    void AddFireNotice(int sector, LONG target) override { notices.emplace_back(sector, target); }
    void PlayRefusalSound() override { ++refusals; }
    void SetRangeOverlay(const CRangeParamList& list) override { overlay = list; }
    void ClearRangeOverlay() override
    {
        overlay.clear();
        ++overlayClears;
    }
};

class CannonFireTest : public testing::Test {
protected:
    // The own ship and the foe in a game core of the test's own, current in
    // a data context of its own.
    CDataContext context;
    CGameCore core{new CRyCharacter(kOwn), CRyCharacter::Create};
    charatest::FakeWorld world;
    CRyCharacter& own = dynamic_cast<CRyCharacter&>(*core.GetMyCharacter());
    CRyCharacter& foe = dynamic_cast<CRyCharacter&>(*core.FindOrCreateCharacter(kFoe));
    RecordingOutlet out;
    CCannonFire fire{world.sea, out};

    void SetUp() override
    {
        context.SetGameCore(&core);
        core.FindOrCreateCharacter(kOwn);
        world.shipKinds[kShipKind] = {kBow, kStern, kBeam};
        world.cannonTable[kBroadside] = {0, 1, 50};
        world.cannonTable[kBowChaser] = {1, 1, 80};
        world.cannonTable[kSternChaser] = {2, 1, 30};
        own.m_values.byShipLook[0] = kShipKind;
        // Heading +z: starboard is +x.
        own.m_vHeading[0] = 0.0f;
        own.m_vHeading[1] = 0.0f;
        own.m_vHeading[2] = 1.0f;
        own.AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        foe.AddStateFlags(CHARA_STATE_ACTIVE);
        world.sea.Start(1, 1);
        world.sea.AddToOwnSide(kOwn);
        world.sea.AddToOpposingSide(kFoe);
        world.commands.SetTarget({SCommandTarget::KIND_CHARACTER, DWORD(kFoe)});
    }
    void Cannons(std::vector<SSeaBattleCannon> cannons) { world.sea.Ship(kOwn).cannons = std::move(cannons); }
    // The foe at a distance from the starboard muzzle (400, 0, 0), turned
    // from the beam (+x) toward the bow by degrees.
    void FoeOffBeam(float distance, float degrees)
    {
        const float a = degrees * 3.14159265f / 180.0f;
        foe.m_vPosition[0] = 400.0f + distance * std::cos(a);
        foe.m_vPosition[2] = distance * std::sin(a);
    }
    BOOL Reach(int* sector = nullptr)
    {
        int s = 0;
        CCannonInfoList list;
        const BOOL reached = fire.FindCannonsInReach(own, foe, &s, &list);
        if (sector) *sector = s;
        return reached;
    }
    void Hold(WORD key, int slot) { own.m_values.skillSlot[slot].wId = key; }
};

TEST_F(CannonFireTest, ATargetExactlyAtTheMinimumOrMaximumRangeIsInReach)
{
    Cannons({{1, kBroadside, 100}});
    const struct {
        float distance;
        BOOL reached;
    } cases[] = {{999.0f, FALSE}, {1000.0f, TRUE}, {3000.0f, TRUE}, {5000.0f, TRUE}, {5001.0f, FALSE}};
    for (const auto& c : cases) {
        FoeOffBeam(c.distance, 0.0f);
        int sector = -1;
        EXPECT_EQ(Reach(&sector), c.reached) << c.distance;
        EXPECT_EQ(sector, CCannonFire::SECTOR_STARBOARD) << c.distance;
    }
}

TEST_F(CannonFireTest, ABroadsideReachesFortyFiveDegreesOffTheBeamAndNotFiftyFive)
{
    Cannons({{1, kBroadside, 100}});
    FoeOffBeam(3000.0f, 45.0f);
    EXPECT_TRUE(Reach());
    FoeOffBeam(3000.0f, 55.0f);
    EXPECT_FALSE(Reach());
    // An unloaded cannon reaches nothing.
    Cannons({{1, kBroadside, 99}});
    FoeOffBeam(3000.0f, 0.0f);
    EXPECT_FALSE(Reach());
}

TEST_F(CannonFireTest, TheOwnKeysWidenTheRangesOfEveryCannon)
{
    const CCannonInfo broadside{1, kBroadside, 100};
    const CCannonInfo chaser{2, kBowChaser, 100};
    struct Case {
        WORD key;
        float broadsideMin, broadsideMax, chaserMin, chaserMax;
    };
    const Case cases[] = {
        {0, 1000.0f, 5000.0f, 1600.0f, 8000.0f},
        {CCannonFire::kLongRangeKey, 1000.0f, 20000.0f, 1600.0f, 23000.0f},
        {CCannonFire::kCloseRangeKey, 500.0f, 5000.0f, 800.0f, 8000.0f},
    };
    for (const Case& c : cases) {
        Hold(c.key, 1);
        EXPECT_FLOAT_EQ(fire.GetMinRange(broadside), c.broadsideMin) << c.key;
        EXPECT_FLOAT_EQ(fire.GetMaxRange(broadside), c.broadsideMax) << c.key;
        EXPECT_FLOAT_EQ(fire.GetMinRange(chaser), c.chaserMin) << c.key;
        EXPECT_FLOAT_EQ(fire.GetMaxRange(chaser), c.chaserMax) << c.key;
    }
    // The keys are read from the own character, whoever fires.
    Hold(CCannonFire::kLongRangeKey, 0);
    own.m_values.skillSlot[1].wId = 0;
    EXPECT_FLOAT_EQ(fire.GetMaxRange(broadside), 20000.0f);
}

TEST_F(CannonFireTest, FireSendsTheReachingSlotsThenLocksMarksAndTellsTheLog)
{
    // Nine cannons, eight of them broadside and loaded: seven go.
    std::vector<SSeaBattleCannon> cannons;
    for (LONG slot = 0x101; slot <= 0x108; ++slot) cannons.push_back({slot, kBroadside, 100});
    cannons.insert(cannons.begin() + 2, {0x1FF, kBowChaser, 100});
    Cannons(cannons);
    FoeOffBeam(3000.0f, 10.0f);
    fire.FireAtCommandTarget();
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].target, kFoe);
    EXPECT_EQ(out.sent[0].slots, (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(out.marked, (std::vector<LONG>{kFoe}));
    EXPECT_EQ(world.sea.GetFireLockTarget(), kFoe);
    EXPECT_EQ(world.sea.GetFireLockTime(), 6000u);
    ASSERT_EQ(out.notices.size(), 1u);
    EXPECT_EQ(out.notices[0], std::make_pair(int(CCannonFire::SECTOR_STARBOARD), LONG(kFoe)));

    // While the request is pending nothing fires and nothing can.
    fire.FireAtCommandTarget();
    fire.FireCannonByIndex(0);
    EXPECT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.refusals, 1);
    EXPECT_FALSE(fire.CanFireAt(kFoe));
}

TEST_F(CannonFireTest, ARequestThatWasNotSentOrNotPackedChangesNothing)
{
    Cannons({{1, kBroadside, 100}});
    FoeOffBeam(3000.0f, 0.0f);
    for (int answer : {-1, 0}) {
        out.answer = answer;
        fire.FireAtCommandTarget();
        EXPECT_FALSE(world.sea.IsFireLocked()) << answer;
        EXPECT_EQ(world.sea.GetFireLockTime(), 0u) << answer;
        EXPECT_TRUE(out.marked.empty()) << answer;
        EXPECT_TRUE(out.notices.empty()) << answer;
    }
    EXPECT_EQ(out.sent.size(), 2u);
    EXPECT_TRUE(fire.CanFireAt(kFoe));
}

TEST_F(CannonFireTest, AShipOutOfTheBattleIsNoTarget)
{
    Cannons({{1, kBroadside, 100}});
    FoeOffBeam(3000.0f, 0.0f);
    ASSERT_TRUE(fire.CanFireAt(kFoe));
    // The battle's notices mark the foe out of it.
    foe.m_values.nDisplayValue = 1;
    ASSERT_TRUE(foe.IsOutOfBattle());
    EXPECT_FALSE(fire.CanFireAt(kFoe));
    EXPECT_FALSE(Reach());
    fire.FireAtCommandTarget();
    fire.FireCannonByIndex(0);
    EXPECT_TRUE(out.sent.empty());
    EXPECT_EQ(out.refusals, 1);
}

TEST_F(CannonFireTest, TheCannonKeysCountBowChasersThenBroadsidesThenSternChasers)
{
    Cannons({{0x21, kBroadside, 100}, {0x22, kSternChaser, 100}, {0x23, kBowChaser, 100}});
    FoeOffBeam(3000.0f, 0.0f);
    // Index 1 is the broadside gun (after the one bow chaser).
    fire.FireCannonByIndex(1);
    ASSERT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.sent[0].slots, (std::vector<BYTE>{0x21}));
    EXPECT_EQ(out.refusals, 0);
    world.sea.SetFireLock(0);
    // The bow chaser does not reach the beam; past the three there is none.
    fire.FireCannonByIndex(0);
    fire.FireCannonByIndex(3);
    EXPECT_EQ(out.sent.size(), 1u);
    EXPECT_EQ(out.refusals, 2);
}

TEST_F(CannonFireTest, TheRangeOverlayHasAnEntryPerSectorOfEachCannon)
{
    Cannons({{1, kBroadside, 100}, {2, kBowChaser, 40}, {3, kSternChaser, 100}});
    fire.UpdateRangeOverlay();
    ASSERT_EQ(out.overlay.size(), 4u);
    const int sectors[] = {CCannonFire::SECTOR_PORT, CCannonFire::SECTOR_STARBOARD, CCannonFire::SECTOR_BOW,
                           CCannonFire::SECTOR_STERN};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(out.overlay[i].sector, sectors[i]) << i;
    EXPECT_EQ(out.overlay[2].ready, 40);
    // The muzzles: port at -x, bow ahead, stern astern (heading +z).
    EXPECT_FLOAT_EQ(out.overlay[0].muzzle.x, -400.0f);
    EXPECT_FLOAT_EQ(out.overlay[2].muzzle.z, 2000.0f);
    EXPECT_FLOAT_EQ(out.overlay[3].muzzle.z, -1500.0f);
    // In melee there is none.
    own.m_nOpponent = kFoe;
    fire.UpdateRangeOverlay();
    EXPECT_TRUE(out.overlay.empty());
}

}  // namespace
