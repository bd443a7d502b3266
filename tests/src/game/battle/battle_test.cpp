// The battle notices and the sea and land battle handlers, with recording
// outlets: which lines, effects, sounds and affairs each notice gives, and
// what the battle records keep.
#include <gtest/gtest.h>

#include <map>

#include <vector>

#include "game/affairs/affairstack.h"
#include "game/battle/battlenotices.h"
#include "game/battle/landbattlenotify.h"
#include "game/battle/seabattlenotify.h"
#include "recording_outlets.h"
#include "net/protocol/notify_landbattle.h"
#include "net/protocol/notify_seabattle.h"

namespace {

// Each test calls CBattleNotices directly, or feeds notices to the sea and land handlers through
// the Sea and Land helpers, and then compares what the one RecordingOutlets object has collected.
// The notices and the sea handler share the sea state, so a battle started with StartSea also
// changes which lines the later notices give. The land handler works on the member table and the
// delay manager instead. The recorder only adds to its lists, so a test that checks several steps
// has to clear the lists in between, or count the earlier entries in.
constexpr LONG kOwn = 0x01000001;
constexpr LONG kFoe = 0x01000002;
constexpr LONG kMate = 0x01000003;

// Members are built in the order they are declared and destroyed in reverse. The later ones take
// the address of the core, the states and the recorder, so those must stay above them, and
// landDelays must stay above landHandler. The handlers are not given the affair stack, although
// the sea tests count the affairs that arrive in it; it is built on the same core as they are.
class BattleTest : public testing::Test {
protected:
    CGameCore core;
    CAffairStack affairs{&core, nullptr};
    CSeaBattleState sea;
    CLandBattleMembers land;
    RecordingOutlets out;
    CLandBattleDelayCmdManager landDelays{&core, &land, &out};
    CBattleNotices notices{&core, sea, out};
    // The recorder is passed twice because it derives from both interfaces wanted here: once as
    // the battle outlets and once as the mines. The land handler takes it as outlets and as
    // fighters in the same way.
    CSeaBattleHandler seaHandler{&core, sea, out, out};
    CLandBattleHandler landHandler{&core, land, landDelays, out, out};

    // The own id is set before Ready(kOwn), so the lookup there asks for an id that the own
    // character already bears.
    void SetUp() override
    {
        core.GetMyCharacter()->SetId(int(kOwn));
        Ready(kOwn);
        Ready(kFoe);
        Ready(kMate);
    }
    // Ids that never pass through here, such as 0x7777 in the melee test, play the part of missing
    // characters.
    CCoreCharacter* Ready(LONG id)
    {
        CCoreCharacter* c = core.FindOrCreateCharacter(int(id));
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        return c;
    }
    // The object must be of the class that belongs to the subtype: 1 goes with CBFInfoNotifyObj, 4
    // with CBFCharaNotifyObj, 5 with CBFAttackDataNotifyObj. Subtype 11 carries a plain LONG,
    // which is no CObject, so its test calls OnGameNotify itself.
    void Sea(int subtype, CObject& object) { seaHandler.OnGameNotify(4, 106, subtype, 0, &object); }
    // Here subtype 1 goes with CLandBattleStart, 9 with the attack notice and 19 with the win
    // result.
    void Land(int subtype, CObject& object) { landHandler.OnGameNotify(4, 114, subtype, 0, &object); }
    // Puts the own character on side 1 and kFoe on side 2. kMate is left out, so it can serve as
    // an outsider. The start also pushes one affair, which tests that count affairs must allow
    // for. A failed ASSERT leaves only this helper, and the calling test goes on.
    void StartSea(LONG battleId = 77)
    {
        CBFInfoNotifyObj info;
        info.m_nID = battleId;
        info.m_nCount = 2;
        info.m_entries[0] = {kOwn, 1};
        info.m_entries[1] = {kFoe, 2};
        Sea(1, info);
        ASSERT_TRUE(sea.IsActive());
    }
};

// ---- battle notices -------------------------------------------------------------

TEST_F(BattleTest, MeleeKindsSizesAndSkillTypes)
{
    // Kind 3 gives nothing, not even with type 109, which does show something with kinds 0 and 2
    // below.
    notices.NotifyMelee(kOwn, kFoe, 0, 5, 3);
    notices.NotifyMelee(kOwn, kFoe, 109, 5, 3);
    EXPECT_TRUE(out.cues.empty());
    EXPECT_TRUE(out.lines.empty());

    // Type 109: effect by power, line 20085 for the own actor and sound 822
    // on the target's ship with kind 0.
    const struct {
        // The powers sit on both sides of each step: 5 still gives 139, 6 and 10 are the ends of
        // the range for 107, and 11 already gives 140.
        WORD power;
        LONG effect;
    } sizes[] = {{5, 139}, {6, 107}, {10, 107}, {11, 140}};
    for (const auto& s : sizes) {
        // Only the ship calls are emptied in each round. The lines pile up, which is why four of
        // them are expected after the loop, one for each power.
        out.ships.clear();
        notices.NotifyMelee(kOwn, kFoe, 109, s.power, 0);
        const auto effects = out.Of(RecordingOutlets::Ship::Effect);
        ASSERT_EQ(effects.size(), 1u) << s.power;
        EXPECT_EQ(effects[0].value, s.effect) << s.power;
        EXPECT_EQ(effects[0].id, kOwn);
        const auto sounds = out.Of(RecordingOutlets::Ship::Sound);
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0].id, kFoe);
        EXPECT_EQ(sounds[0].value, 822);
    }
    EXPECT_EQ(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[0].id, 20085u);

    // Kind 2 seen by the target: the target's line only.
    out.lines.clear();
    notices.NotifyMelee(kFoe, kOwn, 109, 1, 2);
    EXPECT_EQ(out.LineIds(), std::vector<DWORD>{20058});

    // Type 329 with kind 0 shows nothing; 331 with kind 1 has its effect
    // and no line; 326 hits the target.
    out.lines.clear();
    out.cues.clear();
    out.ships.clear();
    notices.NotifyMelee(kOwn, kFoe, 329, 1, 0);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(out.cues.empty());
    EXPECT_TRUE(out.ships.empty());
    notices.NotifyMelee(kOwn, kFoe, 331, 1, 1);
    EXPECT_TRUE(out.lines.empty());
    // Type 329 left the list empty, so this single effect can only come from type 331.
    ASSERT_EQ(out.Of(RecordingOutlets::Ship::Effect).size(), 1u);
    EXPECT_EQ(out.Of(RecordingOutlets::Ship::Effect)[0].value, 152);
    notices.NotifyMelee(kOwn, kFoe, 326, 1, 0);
    ASSERT_EQ(out.Of(RecordingOutlets::Ship::Hit).size(), 1u);
    EXPECT_EQ(out.Of(RecordingOutlets::Ship::Hit)[0].value, 7);
    // Nothing was cleared since type 331, so this also confirms that 331 added no line before the
    // 20042 of type 326.
    EXPECT_EQ(out.LineIds(), std::vector<DWORD>{20042});
    // A missing target stops everything.
    out.cues.clear();
    out.ships.clear();
    // The 20042 line is still in the list at this point, so only the cues and ship calls are
    // checked for silence.
    notices.NotifyMelee(kOwn, 0x7777, 109, 1, 0);
    EXPECT_TRUE(out.cues.empty());
    EXPECT_TRUE(out.ships.empty());
}

// The second argument is a number of hits: with no amounts, 1 shows nothing while 2 gives an image
// with the count 2. The two amounts go in positive and are shown negative, so 30 and 4 become -30
// and -4, in that order.
TEST_F(BattleTest, DamageShowsHitsAndNumbers)
{
    notices.NotifyDamage(kFoe, 1, 0, 0);
    EXPECT_TRUE(out.cues.empty());
    notices.NotifyDamage(kFoe, 2, 0, 0);
    ASSERT_EQ(out.cues.size(), 1u);
    ASSERT_EQ(out.Of<battlecue::SPopImage>().size(), 1u);
    EXPECT_EQ(out.Of<battlecue::SPopImage>()[0].count, 2);
    out.cues.clear();
    notices.NotifyDamage(kOwn, 1, 30, 4);
    const auto numbers = out.Of<battlecue::SPopNumber>();
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].number, -30);
    EXPECT_EQ(numbers[1].number, -4);
    // The colours are only compared with each other, so either may change as long as the two
    // numbers stay distinguishable.
    EXPECT_NE(numbers[0].colour, numbers[1].colour);
    ASSERT_EQ(out.Of<battlecue::SBattlePanel>().size(), 1u);
    EXPECT_EQ(out.Of<battlecue::SBattlePanel>()[0].command, 1);
}

TEST_F(BattleTest, MagicTargetLinesAndEffectsByLevel)
{
    // Levels 0, 4 and 9 fall into three different steps. 20 gives the same line and effect as 9,
    // so a high level stays in the top step and does not run on to further effects. The exact
    // borders between the steps are not fixed by these rows.
    const struct {
        WORD level;
        DWORD line;
        LONG effect;
    } cases[] = {{9, 21009, 118}, {4, 21008, 117}, {20, 21009, 118}, {0, 21007, 116}};
    for (const auto& c : cases) {
        out.lines.clear();
        out.cues.clear();
        notices.NotifyMagicTarget(kOwn, 300, c.level, 7, 8);
        EXPECT_EQ(out.LineIds(), std::vector<DWORD>{c.line}) << c.level;
        ASSERT_EQ(out.cues.size(), 1u);
        const auto magic = out.Of<battlecue::SMagic>();
        ASSERT_EQ(magic.size(), 1u);
        EXPECT_EQ(magic[0].effect, c.effect) << c.level;
        EXPECT_EQ(magic[0].value1, 7u);
        EXPECT_EQ(magic[0].value2, 8u);
    }
    // Another character's magic: the effect, no line; an unknown type
    // starts nothing.
    out.lines.clear();
    out.cues.clear();
    notices.NotifyMagicTarget(kFoe, 301, 0, 0, 0);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_EQ(out.Of<battlecue::SMagic>().at(0).effect, 119);
    out.cues.clear();
    notices.NotifyMagicTarget(kFoe, 999, 0, 0, 0);
    EXPECT_TRUE(out.cues.empty());
    // The plain notices: the caster's and the target's lines of one type.
    out.lines.clear();
    out.cues.clear();
    // All three calls start an effect, but only the two for the own character add a line: 21024 as
    // caster and 21040 as target. That makes three cues against two lines.
    notices.NotifyMagicCasterPlain(kOwn, 410, 0);
    notices.NotifyMagicTargetPlain(kOwn, 412, 0);
    notices.NotifyMagicTargetPlain(kFoe, 412, 0);
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{21024, 21040}));
    ASSERT_EQ(out.cues.size(), 3u);
    EXPECT_EQ(out.Of<battlecue::SMagic>().at(0).effect, 175);
    EXPECT_EQ(GetActionMagic(415), 138);
    // Type 416 lies just past one that has an effect; kNoMagic is the answer for a type without
    // any.
    EXPECT_EQ(GetActionMagic(416), kNoMagic);
}

// The list entries go two to a line, so three entries need two 20015 lines, the second of them
// half full.
TEST_F(BattleTest, FleetDirectionLinesOfTwoPieces)
{
    CBFDerectionNotifyObj notice;
    notice.m_strName = u"Fleet";
    notice.m_list.AddTail({1, 2});
    notice.m_list.AddTail({3, 4});
    notice.m_list.AddTail({5, 6});
    notices.NotifyFleetDirection(notice);
    // Kind 0: the sighting with system copy, the header and two list lines.
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{20011, 20014, 20015, 20015}));
    EXPECT_TRUE(out.lines[0].system);

    out.lines.clear();
    sea.SetKind(2);
    // Two entries are left and fill exactly one 20015 line. Kind 2 puts 20012 and 20013 before the
    // header where kind 0 had the single 20011.
    notice.m_list.RemoveTail();
    notices.NotifyFleetDirection(notice);
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{20012, 20013, 20014, 20015}));
}

// Each value has its own line and is left out when zero; the heading line comes only if there is a
// value to follow it. With 0 and 9 the result is the heading 20005 and 20007, with 3 and 9 the
// heading 20008 and both value lines.
TEST_F(BattleTest, HitLinesNeedAValue)
{
    notices.NotifyHitGiven(kFoe, 0, 0);
    EXPECT_TRUE(out.lines.empty());
    notices.NotifyHitGiven(kFoe, 0, 9);
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{20005, 20007}));
    out.lines.clear();
    notices.NotifyHitTaken(kFoe, 3, 9);
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{20008, 20009, 20010}));
}

TEST_F(BattleTest, SinkingAndDefeatBySide)
{
    // The side of a character decides its line, and the sides are known only once a battle runs.
    // The lines are not cleared afterwards, so the start itself must not add one.
    StartSea();
    notices.NotifySinking(kOwn);
    notices.NotifySinking(kFoe);
    notices.NotifySinking(kMate);  // not in the battle
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{20061, 20070}));
    out.lines.clear();
    notices.NotifyDefeat(kFoe, kOwn, TRUE);
    notices.NotifyDefeat(kOwn, kFoe, FALSE);
    notices.NotifyDefeat(kMate, kFoe, FALSE);  // an outsider: nothing
    EXPECT_EQ(out.LineIds(), (std::vector<DWORD>{20064, 20071}));
}

// ---- sea battle handler ---------------------------------------------------------

TEST_F(BattleTest, SeaStartNeedsTheOwnCharacterAndLeaveNeedsTheBattleId)
{
    CBFInfoNotifyObj info;
    info.m_nID = 5;
    info.m_nCount = 1;
    // The only entry is the foe. Without the own character among the entries the notice neither
    // starts a battle nor pushes an affair, so the 220 checked further down is the very first one
    // in the stack.
    info.m_entries[0] = {kFoe, 1};
    Sea(1, info);
    EXPECT_FALSE(sea.IsActive());
    EXPECT_EQ(affairs.GetCount(), 0);

    StartSea(77);
    EXPECT_TRUE(sea.IsInOwnSide(kOwn));
    EXPECT_TRUE(sea.IsInSecondSide(kFoe));
    EXPECT_EQ(sea.GetOwnSide(), 1);
    ASSERT_EQ(affairs.GetCount(), 1);
    EXPECT_EQ(affairs.GetAt(0)->m_wCode, 220);

    CBFCharaNotifyObj leave;
    // The first value is the character that leaves, the second the battle it leaves. 78 does not
    // match the running 77, so the own leave is ignored.
    leave.m_nValue[0] = kOwn;
    leave.m_nValue[1] = 78;
    Sea(4, leave);
    EXPECT_TRUE(sea.IsActive());
    // The battle id is still 78 here, and the foe is removed all the same: only the own leave,
    // which ends the battle, depends on the id.
    leave.m_nValue[0] = kFoe;
    Sea(4, leave);
    EXPECT_FALSE(sea.IsParticipantId(kFoe));
    leave.m_nValue[0] = kOwn;
    leave.m_nValue[1] = 77;
    Sea(4, leave);
    EXPECT_FALSE(sea.IsActive());
}

TEST_F(BattleTest, SeaCannonsRemovedAtCount255)
{
    StartSea();
    CBFCharaDetailNotifyObj detail;
    // Subtype 2 names the ship's character in m_nValueA, while the update with subtype 8 names it
    // in m_nValueB. The slots arrive as 3 and 1 but are kept sorted by id, so cannon 1 comes
    // first.
    detail.m_nValueA = kFoe;
    detail.m_slots[0] = {3, 0x700001, 5};
    detail.m_slots[1] = {1, 0x700002, 6};
    Sea(2, detail);
    ASSERT_EQ(sea.FindShip(kFoe)->cannons.size(), 2u);
    EXPECT_EQ(sea.FindShip(kFoe)->cannons[0].nId, 1);

    CBFCharaDetailNotifyObj update;
    update.m_nValueB = kFoe;
    // A count of 255 is a mark for removal and no quantity: cannon 3 goes, while the count of
    // cannon 1 changes from 6 to 9.
    update.m_slots[0] = {3, 0, 255};
    update.m_slots[1] = {1, 0, 9};
    Sea(8, update);
    const auto& cannons = sea.FindShip(kFoe)->cannons;
    ASSERT_EQ(cannons.size(), 1u);
    EXPECT_EQ(cannons[0].nId, 1);
    EXPECT_EQ(cannons[0].byCount, 9);
}

TEST_F(BattleTest, SeaMinesArmOnceAndReinforcementNeedsText)
{
    StartSea();
    // StartSea has already pushed its own affair, so the checks count from here.
    const int before = affairs.GetCount();
    // A mine dropped from its ship is not armed while it falls.
    CBFMineNotifyObj mine;
    mine.m_nValue = 12;
    mine.m_nID = kFoe;
    Sea(19, mine);
    ASSERT_EQ(out.mines.count(12), 1u);
    CBFMineNotifyObj state;
    state.m_nValue = 12;
    state.m_nID = kFoe;
    // In the state notice 1 arms the mine and 2, used at the end, takes it away.
    state.m_nByteValue2 = 1;
    Sea(20, state);
    EXPECT_EQ(affairs.GetCount(), before);
    // Placed on the water it is armed once.
    mine.m_bHighFlag = 1;
    Sea(19, mine);
    Sea(20, state);
    Sea(20, state);
    EXPECT_EQ(affairs.GetCount(), before + 1);
    EXPECT_EQ(affairs.GetAt(before)->m_wCode, 265);

    CBFReinforceNotifyObj text;
    Sea(26, text);
    EXPECT_EQ(affairs.GetCount(), before + 1);
    text.m_strText = u"Help";
    Sea(26, text);
    ASSERT_EQ(affairs.GetCount(), before + 2);
    // Help is four characters of two bytes, which makes 8, and the block is two bytes longer than
    // that.
    EXPECT_EQ(affairs.GetAt(before + 1)->m_dwLength, 10u);

    state.m_nByteValue2 = 2;
    Sea(20, state);
    EXPECT_EQ(out.mines.count(12), 0u);
}

TEST_F(BattleTest, AnExplosionPlaysForAnUnknownMineAndForAnotherBattleWithSizeZero)
{
    StartSea(77);
    CBFMineNotifyObj mine;
    mine.m_nValue = 12;
    mine.m_nByteValue = 7;
    mine.m_bHighFlag = 1;
    Sea(19, mine);
    CBFMineExplodeNotifyObj boom;
    boom.m_nID = 78;  // another battle: the mine stays
    boom.m_nValue = 12;
    Sea(21, boom);
    boom.m_nID = 77;
    Sea(21, boom);
    Sea(21, boom);  // gone by now
    // Both zeros come from the recorder, once for a battle that is not the own one and once for a
    // mine it no longer has. The handler must therefore pass on all three notices and not drop
    // those it has no mine for.
    EXPECT_EQ(out.explosions, (std::vector<LONG>{0, 7, 0}));
    EXPECT_TRUE(out.mines.empty());
}

TEST_F(BattleTest, FailedFireClearsTheLockAndTheAnswerLeavesATimeWithoutTarget)
{
    sea.LockFire(kFoe);
    seaHandler.OnFireFailed();
    EXPECT_EQ(sea.GetFireLockTarget(), kFoe);  // no battle: kept
    StartSea();
    sea.LockFire(kFoe);
    EXPECT_TRUE(sea.IsFireLocked());
    seaHandler.OnFireFailed();
    EXPECT_FALSE(sea.IsFireLocked());
    EXPECT_EQ(sea.GetFireLockTime(), 0u);

    // The own broadside answers the request: 1000 ms are left, no target.
    sea.LockFire(kFoe);
    // A is the ship that fires and B its target. The lock ends because the own character is the
    // one firing.
    CBFAttackDataNotifyObj attack;
    attack.SetA(kOwn);
    attack.SetB(kFoe);
    Sea(5, attack);
    EXPECT_EQ(out.broadsides, (std::vector<LONG>{kOwn}));
    // Being locked depends on the target and not on the time: the lock is gone although 1000 ms
    // remain. After a failed fire the time is 0 as well.
    EXPECT_FALSE(sea.IsFireLocked());
    EXPECT_EQ(sea.GetFireLockTime(), 1000u);
    // The release notice names the own id: the lock goes.
    sea.LockFire(kFoe);
    LONG released = kOwn;
    seaHandler.OnGameNotify(4, 106, 11, 0, &released);
    EXPECT_FALSE(sea.IsFireLocked());
}

// ---- land battle handler --------------------------------------------------------

TEST_F(BattleTest, LandAttackTablesClampTheirIndexes)
{
    EXPECT_EQ(LandAttackMotion(1, 5), 37);
    // A negative index must still give a motion: -3 with kind 1 gives 0, and -1 as a reaction
    // gives 5.
    EXPECT_EQ(LandAttackMotion(1, -3), 0);
    EXPECT_EQ(LandAttackMotion(0, 1), 38);
    EXPECT_EQ(LandReactionMotion(9), 41);
    EXPECT_EQ(LandReactionMotion(-1), 5);

    CLandBattleAttackNotifyObj attack;
    attack.m_nAttackerID = kFoe;
    attack.m_nTargetID = kMate;
    // Kind 1 with detail 5 is the pair looked up above, so the handler must ask for motion 37 too.
    // No land battle was started, and the action is played all the same.
    attack.m_nKind = 1;
    attack.m_nFirstDetail = 5;
    Land(9, attack);
    const auto actions = out.LandOf("play action");
    ASSERT_FALSE(actions.empty());
    EXPECT_EQ(actions[0].a, 37);
    EXPECT_EQ(actions[0].id, kFoe);
    EXPECT_EQ(actions[0].b, kMate);
}

TEST_F(BattleTest, LandResultEffects)
{
    CLandBattleAttackNotifyObj attack;
    attack.m_nAttackerID = kFoe;
    attack.m_nTargetID = kMate;
    attack.m_nKind = 2;  // not offensive
    attack.m_nMode = 1;
    attack.m_nNumber = 358;
    Land(9, attack);
    auto effects = out.LandOf("state effect");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0].a, 256);
    EXPECT_EQ(effects[0].id, kFoe);
    out.landCalls.clear();
    // 359 has no effect: the action asked for 273, which starts nothing.
    attack.m_nNumber = 359;
    Land(9, attack);
    // The call still reaches the outlets, with kNoMagic in place of an effect, so an
    // implementation has to accept that value.
    ASSERT_EQ(out.LandOf("state effect").size(), 1u);
    EXPECT_EQ(out.LandOf("state effect")[0].a, kNoMagic);
}

TEST_F(BattleTest, LandStartWithoutTheOwnCharacterOnlySelects)
{
    CLandBattleStart start;
    start.m_nBattleValue = 4;
    start.m_ally[0].m_nCharaID = kMate;
    start.m_opponent[0].m_nCharaID = kFoe;
    start.m_nSecondValue = kFoe;
    // The recorder keeps the first and third coordinate as a and b, so 30 is expected in b.
    start.m_vPosition = D3DXVECTOR4(10.0f, 0.0f, 30.0f, 1.0f);
    Land(1, start);
    EXPECT_FALSE(land.IsActive());
    // Stored, but no opponent of a running battle.
    EXPECT_EQ(land.GetStoredTarget(), kFoe);
    EXPECT_EQ(CLandBattleTargets(land).GetSelectedTarget(), 0);
    ASSERT_EQ(out.LandOf("camera point").size(), 1u);
    EXPECT_EQ(out.LandOf("camera point")[0].b, 30);
    EXPECT_EQ(out.Of<battlecue::SFleetRefresh>().size(), 1u);

    // With the own character in the second ally place the same notice starts the battle. The slots
    // keep the order of the notice, and the opponents begin at index OWN_SLOTS. CLandBattleTargets
    // is built anew for each question, so the target it finds must be held in land.
    start.m_ally[1].m_nCharaID = kOwn;
    Land(1, start);
    EXPECT_TRUE(land.IsActive());
    EXPECT_EQ(land.GetParticipation(), 1);
    EXPECT_EQ(land.GetSlotId(0), kMate);
    EXPECT_EQ(land.GetSlotId(1), kOwn);
    EXPECT_EQ(land.GetSlotId(CLandBattleMembers::OWN_SLOTS), kFoe);
    EXPECT_EQ(CLandBattleTargets(land).GetSelectedTarget(), kFoe);
}

TEST_F(BattleTest, LandWinOfAnotherBattleStillPlaysMotion42)
{
    CLandBattleWinResultNotifyObj win;
    win.m_nValue = 9;
    win.m_nCount = 2;
    win.m_nResult[0] = kMate;
    win.m_nResult[1] = kFoe;
    Land(19, win);
    const auto motions = out.LandOf("action");
    ASSERT_EQ(motions.size(), 2u);
    EXPECT_EQ(motions[0].a, 42);
    // A count past the table is held to it.
    win.m_nCount = 99;
    out.landCalls.clear();
    Land(19, win);
    EXPECT_EQ(out.LandOf("action").size(), size_t(LB_WIN_RESULTS));
}

}  // namespace
