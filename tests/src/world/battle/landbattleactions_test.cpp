// The land battle's actions on the fighters: numbers and plates, the life
// values, restricted and replayed actions, the challenge, and the action
// camera's shots with their conditions.
#include "world/battle/landbattleactions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../characters/chara_server.h"
#include "../characters/charafakes.h"
#include "common/overloaded.h"
#include "data/charalist.h"
#include "data/clientflags.h"
#include "data/gamecore.h"
#include "game/model/landbattlemembers.h"
#include "game/model/party.h"
#include "world/battle/battleoutlets.h"
#include "world/characters/characontroller.h"
#include "world/characters/rycharacter.h"

namespace landactionstest {

// The expected lines print ids in decimal: 0x01000001 reads 16777217 and 0x01000002 reads
// 16777218.
constexpr LONG kActionsOwn = 0x01000001;
constexpr LONG kActionsFoe = 0x01000002;
// A second opponent, needed because the kill shot depends on how many opponents are still alive.
constexpr LONG kFoe2 = 0x01000003;
constexpr LONG kAway = 0x01000004;  // in the list, not active

// Writes every camera call as a line.
class RecordingStage : public ILandBattleStage {
public:
    // The stage and the cues both append here, so a test can check the order across the two as
    // well as the lines themselves.
    std::vector<std::string> calls;
    // The answer PlayCameraShot gives. The line is written before the answer, so a shot turned
    // down by the camera still shows up in calls, unlike one that was never asked for.
    BOOL landCamera = TRUE;

    // The two ids are written in the order of the parameters, second before first; a shot with a
    // single character has 0 in the last place.
    BOOL PlayCameraShot(int kind, LONG second, LONG first, float seconds) override
    {
        calls.push_back("shot " + std::to_string(kind) + " " + std::to_string(second) + " " + std::to_string(first) +
                        " " + Seconds(seconds));
        return landCamera;
    }
    void SetCameraNormalMode() override { calls.push_back("camera normal"); }
    void SetCameraPoint(const float[4]) override { calls.push_back("camera point"); }
    void ClearCameraShot() override { calls.push_back("shot cleared"); }
    void SetCameraShotValue(BOOL value) override { calls.push_back("shot value " + std::to_string(value)); }
    BOOL IsCameraShotRunning() override { return FALSE; }
    void StartCameraShot(int mode, float seconds) override
    {
        calls.push_back("hold " + std::to_string(mode) + " " + Seconds(seconds));
    }

    // Whole milliseconds keep the expected strings free of float formatting: 1.5f becomes
    // "1500ms". Fractions of a millisecond are cut off, not rounded.
    static std::string Seconds(float s) { return std::to_string(int(s * 1000.0f)) + "ms"; }
};

// Writes the cues that reach the battles' cues through the world's outlets
// as lines among the stage's: the plates and numbers, the land battle
// panel's commands and the sounds.
class RecordingCues final : public IBattleCues {
public:
    // Only a reference to the stage's list is kept, so the stage has to outlive this object.
    explicit RecordingCues(std::vector<std::string>& calls) : m_calls(calls) {}
    void Cue(const SBattleCue& cue) override
    {
        // A lambda for an exact cue type wins over the generic one, so "other cue" stands only for
        // types not listed here. It makes an unexpected cue fail the comparison instead of passing
        // unseen.
        std::visit(
            SOverloaded{
                [this](const battlecue::SPopImage& c) {
                    m_calls.push_back("plate " + std::to_string(c.id) + " " + std::to_string(c.image) + " " +
                                      RecordingStage::Seconds(c.seconds));
                },
                [this](const battlecue::SPopNumber& c) {
                    char hex[16];
                    // Eight digits with leading zeros and the terminator take 9 of the 16 chars.
                    std::snprintf(hex, sizeof(hex), "%08X", unsigned(c.colour));
                    m_calls.push_back("number " + std::to_string(c.id) + " " + std::to_string(c.number) + " " + hex +
                                      " " + RecordingStage::Seconds(c.seconds));
                },
                [this](const battlecue::SLandPanel& c) { m_calls.push_back("panel " + std::to_string(c.command)); },
                [this](const battlecue::SSound& c) { m_calls.push_back("sound " + std::to_string(c.sound)); },
                [this](const auto&) { m_calls.push_back("other cue"); },
            },
            cue);
    }

private:
    std::vector<std::string>& m_calls;
};

// A character whose model answers ready for actions when told.
class ReadyCharacter : public CRyCharacter {
public:
    using CRyCharacter::CRyCharacter;
    // Starts as not ready, so a test has to switch it on to see a playing action dropped.
    BOOL ready = FALSE;
    BOOL IsModelActionReady() const override { return ready; }
    // Given to the game core as its factory; without it the core would not make ReadyCharacter
    // objects and the casts in Place would give null.
    static CCoreCharacter* Make(int id) { return new ReadyCharacter(id); }
};

class LandActionsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The cues write into the stage's own list, which is what puts sounds and plates in
        // sequence with the camera calls.
        outlets_.SetCues(std::make_unique<RecordingCues>(stage_.calls));
        ASSERT_TRUE(server_.Connect());
        own_ = Place(kActionsOwn, 0.0f, 0.0f);
        foe_ = Place(kActionsFoe, 100.0f, 0.0f);
        Place(kFoe2, 0.0f, 100.0f);
        ReadyCharacter* away = Place(kAway, 50.0f, 50.0f);
        // Place has just set the active flag, so it is taken away again here. The character stays
        // loaded and in the core's list, and it is never added as a member of the battle below.
        away->ClearStateFlags(CHARA_STATE_ACTIVE);
        world_.SetOwnId(int(kActionsOwn));
        members_.Start(4);
        members_.AddMember(kActionsOwn, TRUE, FALSE);
        members_.AddMember(kActionsFoe, FALSE, FALSE);
        members_.AddMember(kFoe2, FALSE, FALSE);
        // The kill shot test with one dead opponent relies on this flag; the table of shots sets
        // its flags for each case itself.
        GetClientFlags().Set(CLandBattleActions::kActionShotFlag, TRUE);
    }
    // The own character already belongs to the core and only gets its id here, while the others
    // are found or created by id. Only x and z are set, the ground plane in which the facings are
    // worked out.
    ReadyCharacter* Place(LONG id, float x, float z)
    {
        ReadyCharacter* c = nullptr;
        if (id == kActionsOwn) {
            c = dynamic_cast<ReadyCharacter*>(core_.GetMyCharacter());
            c->SetId(int(id));
        } else {
            c = dynamic_cast<ReadyCharacter*>(core_.FindOrCreateCharacter(int(id)));
        }
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        c->m_vPosition[0] = x;
        c->m_vPosition[2] = z;
        world_.Show(*c);
        return c;
    }

    // The own character's requests go to the test game server.
    charatest::CharaServer server_;
    // Members are built in the order written and destroyed in reverse. The world takes the
    // server's socket, the outlets take the core and party, and the actions take the core,
    // members, stage and outlets, so each of them has to stay below what it uses.
    charatest::FakeWorld world_{&server_.sock};
    CGameCore core_{nullptr, ReadyCharacter::Make};
    CLandBattleMembers members_;
    RecordingStage stage_;
    CRyParty party_;
    CWorldBattleOutlets outlets_{&core_, party_};
    CLandBattleActions actions_{&core_, members_, stage_, outlets_};
    ReadyCharacter* own_ = nullptr;
    ReadyCharacter* foe_ = nullptr;
};

// Damage is shown negated and healing as given, both in the same colour, so the sign alone tells
// them apart: 12 damage gives -12, a heal of 3 gives 3. Zero shows nothing, nor does negative
// damage or an inactive character.
TEST_F(LandActionsTest, NumbersAndPlatesShowOnlyWhatTheySay)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing and
        // get the actions as their argument.
        void (*call)(CLandBattleActions&);
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"no damage", [](CLandBattleActions& a) { a.ShowDamagePop(kActionsFoe, 0); }, {}},
        {"negative damage", [](CLandBattleActions& a) { a.ShowDamagePop(kActionsFoe, -4); }, {}},
        {"damage",
         [](CLandBattleActions& a) { a.ShowDamagePop(kActionsFoe, 12); },
         {"number 16777218 -12 FFFF00FF 5000ms"}},
        {"heal", [](CLandBattleActions& a) { a.ShowHealPop(kActionsFoe, 3); }, {"number 16777218 3 FFFF00FF 5000ms"}},
        {"no heal", [](CLandBattleActions& a) { a.ShowHealPop(kActionsFoe, 0); }, {}},
        {"inactive", [](CLandBattleActions& a) { a.ShowDamagePop(kAway, 12); }, {}},
        {"plate", [](CLandBattleActions& a) { a.ShowPlate(kActionsFoe, 131238); }, {"plate 16777218 131238 5000ms"}},
        {"refusal",
         [](CLandBattleActions& a) { a.ShowRefusal(kActionsFoe); },
         {"plate 16777218 131198 5000ms", "sound 1539"}},
        {"refusal sound", [](CLandBattleActions& a) { a.PlayRefusalSound(7); }, {"sound 1539"}},
        {"no refusal sound", [](CLandBattleActions& a) { a.PlayRefusalSound(0x3FFFF); }, {}},
        {"own value", [](CLandBattleActions& a) { a.NotifyOwnValueC(kActionsOwn); }, {"panel 2"}},
        {"other value", [](CLandBattleActions& a) { a.NotifyOwnValueC(kActionsFoe); }, {}},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list and is compared as a whole, so an extra call fails
        // as surely as a lost one.
        stage_.calls.clear();
        c.call(actions_);
        EXPECT_EQ(stage_.calls, c.calls) << c.name;
    }
}

TEST_F(LandActionsTest, LifeIsHeldToTheMaximumAndThePanelToldForTheOwnAndTheTarget)
{
    // A life of 500 with a maximum of 300 is stored as 300.
    actions_.SetLifeAndRefresh(kActionsFoe, 500, 300);
    EXPECT_EQ(members_.GetCurrentLife(kActionsFoe), 300);
    EXPECT_EQ(members_.GetMaximumLife(kActionsFoe), 300);
    EXPECT_TRUE(stage_.calls.empty());  // neither the own character nor the target
    // The selector is a temporary over members_, yet its selection lasts beyond this line: the
    // foe's next life update reaches the panel, which the one before did not.
    CLandBattleTargets(members_).SelectTarget(kActionsFoe);
    actions_.SetLifeAndRefresh(kActionsFoe, 100, 300);
    actions_.SetLifeAndRefresh(kActionsOwn, 80, 90);
    // One line is for the foe as the target, the other for the own character.
    EXPECT_EQ(stage_.calls, (std::vector<std::string>{"panel 0", "panel 0"}));
    EXPECT_EQ(members_.GetCurrentLife(kActionsOwn), 80);

    // The first gauge is held to 1000, so 1500 is cut, while 20 passes unchanged. For any id but
    // the own the call does nothing, as the foe's gauge shows below.
    actions_.SetOwnGaugeValues(kActionsOwn, 1500, 20);
    EXPECT_EQ(own_->m_nLandGauge[0], 1000);
    EXPECT_EQ(own_->m_nLandGauge[1], 20);
    actions_.SetOwnGaugeValues(kActionsFoe, 5, 5);
    EXPECT_EQ(foe_->m_nLandGauge[0], 0);
    // The value is not a plain on and off: 4 sets the mark and 3 clears it.
    actions_.SetDownMark(kActionsFoe, 4);
    EXPECT_TRUE(foe_->m_bLandDownMark);
    actions_.SetDownMark(kActionsFoe, 3);
    EXPECT_FALSE(foe_->m_bLandDownMark);
}

TEST_F(LandActionsTest, ActionsTurnToTheTargetReplayAndRespectRestrictions)
{
    // A restricted action changes nothing.
    core_.SetActionRestricted(36, TRUE);
    // The restriction has to be checked before the turn: both the action code, -1 for none, and
    // the heading are untouched.
    actions_.PlayLandAction(kActionsFoe, kActionsOwn, 36);
    EXPECT_EQ(foe_->GetActionCode(), -1);
    EXPECT_EQ(foe_->m_vHeading[0], 0.0f);
    actions_.SetLandAction(kActionsFoe, 36);
    EXPECT_EQ(foe_->GetActionCode(), -1);

    // The foe turns to the own character (-x) and takes the action.
    actions_.PlayLandAction(kActionsFoe, kActionsOwn, 1);
    // From the foe at x 100 to the own character at x 0 the offset is (-100, 0), which at unit
    // length is (-1, 0).
    EXPECT_FLOAT_EQ(foe_->m_vHeading[0], -1.0f);
    EXPECT_FLOAT_EQ(foe_->m_vHeading[2], 0.0f);
    EXPECT_EQ(foe_->GetActionCode(), 1);

    // The same action again on a ready model starts over: the one playing
    // is dropped first. Not ready, or another kind of action, it stays.
    struct Case {
        LONG action;
        BOOL ready;
        int playingAfter;
    };
    for (const Case c : {Case{1, TRUE, -1}, Case{40, TRUE, -1}, Case{1, FALSE, 1}, Case{29, TRUE, 29}}) {
        // Requested and pending actions are emptied and the playing one is set by hand, so the
        // outcome comes from this call alone and not from the case before.
        foe_->m_nRequestedAction = -1;
        foe_->m_nPendingAction = -1;
        foe_->m_nAction = int(c.action);
        foe_->ready = c.ready;
        actions_.PlayLandAction(kActionsFoe, kActionsOwn, c.action);
        // With action 1 on a ready model the playing action falls to -1, yet the code below still
        // reads 1, because the new request supplies it. Action 29 is not restarted even when the
        // model is ready.
        EXPECT_EQ(foe_->m_nAction, c.playingAfter) << c.action << " " << c.ready;
        EXPECT_EQ(foe_->GetActionCode(), int(c.action));
    }

    // Standing on one spot, the facing stays.
    foe_->m_vHeading[0] = 0.0f;
    foe_->m_vHeading[2] = 1.0f;
    // Both now stand at (0, 0), so the offset has no length and gives no direction to turn to.
    foe_->m_vPosition[0] = 0.0f;
    actions_.FaceEachOther(kActionsFoe, kActionsOwn);
    EXPECT_EQ(foe_->m_vHeading[2], 1.0f);
}

TEST_F(LandActionsTest, TheOwnChallengeSendsItsPlaceAndAnnouncesIt)
{
    // The foe lies 100 along +x from the own character, hence the goal facing of 1 in x.
    actions_.Challenge(kActionsOwn, kActionsFoe);
    // The challenged takes action 29.
    EXPECT_EQ(foe_->GetActionCode(), 29);
    // The own character's place and facing go to the server; it walks in
    // at 400 facing the foe and takes action 4.
    ASSERT_EQ(server_.Moves().size(), 1u);
    EXPECT_EQ(server_.Moves()[0].kind, 2);
    EXPECT_EQ(server_.Moves()[0].v[0], 0.0f);
    EXPECT_FLOAT_EQ(own_->m_vGoalFacing[0], 1.0f);
    EXPECT_EQ(own_->GetActionCode(), 4);
    EXPECT_EQ(members_.GetMemberState(kActionsOwn), CLandBattleMembers::STATE_ANNOUNCED);
    EXPECT_EQ(stage_.calls, (std::vector<std::string>{"plate 16777217 131235 5000ms"}));

    // Another's challenge sends nothing; one not ready changes nothing.
    stage_.calls.clear();
    actions_.Challenge(kActionsFoe, kActionsOwn);
    // Still the single move from the own challenge, though the foe's state does change to
    // announced.
    EXPECT_EQ(server_.Moves().size(), 1u);
    EXPECT_EQ(members_.GetMemberState(kActionsFoe), CLandBattleMembers::STATE_ANNOUNCED);
    actions_.Challenge(kAway, kActionsOwn);
    // The one line left comes from the foe's challenge; kAway is not active and adds none.
    EXPECT_EQ(stage_.calls.size(), 1u);

    // Walking in stops the own character's auto-run (on and latched), but
    // not while it is not loaded.
    auto* control = dynamic_cast<CCharaControllerLand*>(own_->CreateController(CCharaController::KIND_LAND));
    ASSERT_NE(control, nullptr);
    const float goal[4] = {500.0f, 0.0f, 500.0f, 1.0f}, facing[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    control->m_nAutoRun = 3;
    own_->ClearStateFlags(CHARA_STATE_LOADED);
    actions_.WalkInto(goal, kActionsOwn, facing);
    EXPECT_EQ(control->m_nAutoRun, 3);
    // The walk is refused as a whole: neither the auto-run nor the move target is touched until
    // the character is loaded again.
    EXPECT_NE(own_->m_vMoveTarget[0], 500.0f);
    own_->AddStateFlags(CHARA_STATE_LOADED);
    actions_.WalkInto(goal, kActionsOwn, facing);
    EXPECT_EQ(control->m_nAutoRun, 0);
    EXPECT_EQ(own_->m_vMoveTarget[0], 500.0f);
}

TEST_F(LandActionsTest, ActionShotsNeedTheFlagTheOwnCharacterAndTheLandCamera)
{
    struct Case {
        const char* name;
        DWORD flags;
        BOOL landCamera;
        BOOL (*call)(CLandBattleActions&);
        BOOL played;
        std::vector<std::string> calls;
    };
    const auto kill = [](CLandBattleActions& a) { return a.PlayKillShot(kActionsFoe, kActionsOwn, 1.5f); };
    // An empty list means the shot was refused before the stage was asked; a line with FALSE means
    // the stage was asked and turned it down. The own shot of kind 2 first sets the shot value and
    // a hold of 500 ms, then plays.
    const Case cases[] = {
        {"flag 128 clear", 0, TRUE, kill, FALSE, {}},
        {"kill shot", 128, TRUE, kill, TRUE, {"shot 0 16777218 16777217 1500ms"}},
        {"no land camera", 128, FALSE, kill, FALSE, {"shot 0 16777218 16777217 1500ms"}},
        {"neither is the own",
         128,
         TRUE,
         [](CLandBattleActions& a) { return a.PlayChallengeShot(kActionsFoe, kFoe2, 3.0f); },
         FALSE,
         {}},
        {"challenge shot",
         128,
         TRUE,
         [](CLandBattleActions& a) { return a.PlayChallengeShot(kActionsOwn, kActionsFoe, 3.0f); },
         TRUE,
         {"shot 1 16777217 16777218 3000ms"}},
        {"kind 4",
         128,
         TRUE,
         [](CLandBattleActions& a) { return a.PlayActionCameraKind4(kActionsFoe, kActionsOwn, 8.0f); },
         TRUE,
         {"shot 4 16777218 16777217 8000ms"}},
        {"own kind 0",
         128,
         TRUE,
         [](CLandBattleActions& a) { return a.PlayOwnShotKind0(kActionsOwn, 3.0f); },
         TRUE,
         {"shot 0 16777217 0 3000ms"}},
        {"other kind 0",
         128,
         TRUE,
         [](CLandBattleActions& a) { return a.PlayOwnShotKind0(kActionsFoe, 3.0f); },
         FALSE,
         {}},
        {"own kind 2",
         128,
         TRUE,
         [](CLandBattleActions& a) { return a.PlayOwnShotKind2(kActionsOwn, 4.0f); },
         TRUE,
         {"shot value 1", "hold 1 500ms", "shot 2 16777217 0 4000ms"}},
    };
    for (const Case& c : cases) {
        stage_.calls.clear();
        // The low eight flags are cleared first, otherwise the one from SetUp or an earlier case
        // would remain; setting 0 afterwards changes nothing.
        GetClientFlags().Set(0xFF, FALSE);
        GetClientFlags().Set(c.flags, TRUE);
        stage_.landCamera = c.landCamera;
        EXPECT_EQ(c.call(actions_), c.played) << c.name;
        EXPECT_EQ(stage_.calls, c.calls) << c.name;
    }
}

TEST_F(LandActionsTest, AKillShotOfAnotherIsSkippedWithAtMostOneOpponentAlive)
{
    // With kFoe2 dead only kActionsFoe is left alive, so its kill shot is skipped without a call
    // to the stage.
    members_.SetMemberState(kFoe2, CLandBattleMembers::STATE_DEAD);
    EXPECT_FALSE(actions_.PlayKillShot(kActionsFoe, kActionsOwn, 1.5f));
    EXPECT_TRUE(stage_.calls.empty());
    // The own character's fall plays still.
    EXPECT_TRUE(actions_.PlayKillShot(kActionsOwn, kActionsFoe, 1.5f));
    // Two opponents are alive again, and the very call that was skipped above now plays.
    members_.SetMemberState(kFoe2, 1);
    EXPECT_TRUE(actions_.PlayKillShot(kActionsFoe, kActionsOwn, 1.5f));
}

}  // namespace landactionstest
