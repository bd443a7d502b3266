// Poses, actions and facing: the three tables, the pose and action rules,
// the turning toward the player and the seats.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "charafakes.h"
#include "data/datafile.h"
#include "field_env.h"
#include "world/characters/charatables.h"
#include "world/terrain/ground.h"

using charatest::FakeLandModel;
using charatest::FakeWorld;
using charatest::MakeReady;

namespace {

// Checks the pose, action and motion tables against rows written out here, and then the rules that
// use them when a character poses, acts, holds items, turns or sits. The rule tests attach a
// recording land model, set a request or a field, run UpdatePose or Update and read what the model
// was told to play. Many of them step zero seconds, so that a decision is seen before time moves
// anything. Motion ends are reported by hand, since the fake model does not run its motions out.
// Facing tests add an own character, and seat tests load a ground with action areas.
struct PoseCase {
    int first, mode, a, b, c, flags, poseClass;
    const char* events;
};
// The rows fill these members by position, so their order has to match the columns. Here a, b and
// c stand against the row's three items and look against its lookBlock.
struct ActionCase {
    int first, mode, a, b, c, look;
    const char* events;
};

// first motion, mode, a, b, c, flags, class, events as written
const PoseCase kPoseRows[61] = {
    {0, 0, -1, -1, -1, 0, 0, ""},
    {1, 0, -1, -1, -1, 3, 0, ""},
    {2, 0, -1, -1, -1, 3, 0, ""},
    {3, 0, -1, -1, -1, 3, 1, ""},
    {51, 1, -1, -1, -1, 3, 0, ""},
    {31, 0, -1, -1, -1, 3, 4, ""},
    {34, 2, -1, 11, -1, 3, 0, ""},
    {37, 2, -1, 12, -1, 3, 0, ""},
    {40, 2, -1, 13, -1, 3, 0, ""},
    {67, 2, 15, 14, -1, 3, 0, ""},
    {76, 2, 18, -1, -1, 3, 0, "2, 2860, 3, 19; 2, 3500, 4, 19"},
    {43, 0, -1, -1, -1, 3, 2, ""},
    {0, 0, -1, -1, -1, 3, 0, ""},
    {46, 2, 22, -1, 24, 3, 0, "1, 550, 1028, 18"},
    {47, 2, -1, 27, -1, 3, 0, ""},
    {48, 1, -1, -1, -1, 2, 0, ""},
    {50, 2, 7, -1, -1, 2, 0, ""},
    {53, 2, 21, -1, -1, 3, 2, ""},
    {43, 0, -1, -1, -1, 3, 2, ""},
    {43, 0, -1, -1, -1, 3, 2, ""},
    {0, 0, -1, -1, -1, 3, 0, ""},
    {43, 0, -1, -1, -1, 3, 2, ""},
    {0, 0, -1, -1, -1, 3, 0, ""},
    {0, 0, -1, -1, -1, 3, 0, ""},
    {60, 0, -1, -1, -1, 0, 0, ""},
    {62, 2, -1, -1, 23, 3, 0, ""},
    {63, 0, -1, -1, -1, 3, 3, ""},
    {64, 0, -1, -1, -1, 0, 0, ""},
    {65, 2, 18, -1, -1, 3, 1, ""},
    {0, 0, -1, -1, -1, 3, 0, ""},
    {0, 0, -1, -1, -1, 3, 0, ""},
    {61, 0, -1, -1, -1, 0, 0, ""},
    {74, 0, -1, -1, -1, 0, 0, ""},
    {81, 0, -1, -1, -1, 3, 0, ""},
    {75, 0, -1, -1, -1, 3, 0, ""},
    {84, 0, -1, -1, -1, 3, 0, ""},
    {85, 0, -1, -1, -1, 3, 0, ""},
    {86, 2, 21, -1, -1, 3, 0, ""},
    {87, 0, -1, -1, -1, 3, 2, ""},
    {88, 2, -1, 27, -1, 3, 0, ""},
    {89, 2, -1, 27, -1, 3, 0, ""},
    {90, 0, -1, -1, -1, 3, 0, ""},
    {91, 0, -1, -1, -1, 3, 0, ""},
    {92, 2, 28, -1, -1, 3, 2, ""},
    {93, 0, -1, -1, -1, 3, 2, ""},
    {94, 2, 27, -1, -1, 3, 2, ""},
    {95, 2, 25, -1, -1, 3, 0, ""},
    {96, 2, 26, -1, -1, 3, 0, ""},
    {97, 0, -1, -1, -1, 3, 0, ""},
    {98, 0, -1, -1, -1, 3, 0, ""},
    {109, 0, -1, -1, -1, 3, 0, ""},
    {99, 0, -1, -1, -1, 3, 2, ""},
    {100, 2, 28, -1, -1, 3, 0, ""},
    {101, 0, -1, -1, -1, 3, 0, ""},
    {102, 0, -1, -1, -1, 3, 0, ""},
    {103, 2, 30, -1, -1, 3, 0, ""},
    {104, 2, 30, -1, 33, 3, 0, "1, 100, 1024, 18"},
    {105, 2, 32, -1, 24, 3, 0, "1, 100, 1024, 18"},
    {106, 0, -1, -1, -1, 3, 0, ""},
    {3, 2, -1, -1, 29, 3, 1, ""},
    {31, 2, -1, -1, 29, 3, 1, ""},
};
// first motion, mode, a, b, c, look block, events as written
const ActionCase kActionRows[46] = {
    {8, 1, -1, -1, -1, 0, "1, 750, 1289, 19; 3, 400, 247, 2"},
    {9, 1, -1, -1, -1, 0, "1, 750, 1289, 19; 3, 400, 247, 2"},
    {10, 1, -1, -1, -1, 0, ""},
    {11, 1, -1, -1, -1, 1, ""},
    {12, 1, -1, -1, -1, 1, ""},
    {13, 1, -1, -1, -1, 1, "3, 700, 250, 3"},
    {14, 0, -1, -1, -1, 0, "1, 100, 527, 9"},
    {15, 0, -1, -1, -1, 0, "1, 500, 527, 9"},
    {16, 0, -1, -1, -1, 0, "1, 600, 528, 9"},
    {17, 0, -1, -1, -1, 1, "1, 500, 530, 9"},
    {18, 0, -1, -1, -1, 1, "1, 500, 530, 9"},
    {19, 0, -1, -1, -1, 1, "1, 400, 529, 9"},
    {20, 0, -1, -1, -1, 1, "1, 600, 530, 9"},
    {21, 0, -1, -1, -1, 0, "1, 400, 530, 9"},
    {22, 0, -1, -1, -1, 0, "1, 200, 528, 9"},
    {23, 0, -1, -1, -1, 1, "1, 700, 531, 9"},
    {24, 0, -1, -1, -1, 1, "1, 900, 532, 9"},
    {25, 0, -1, -1, -1, 0, ""},
    {27, 0, -1, -1, -1, 0, "1, 600, 526, 18"},
    {28, 0, -1, -1, -1, 0, "1, 500, 524, 18"},
    {29, 0, -1, -1, -1, 1, "1, 200, 533, 9"},
    {30, 0, -1, -1, -1, 1, "1, 600, 526, 18"},
    {80, 2, 18, -1, -1, 1, "1, 1750, 5, 9"},
    {52, 2, 21, -1, -1, 1, ""},
    {66, 0, -1, -1, -1, 1, "1, 100, 1286, 8"},
    {6, 2, 19, -1, -1, 1, "1, 1700, 1309, 19"},
    {7, 0, -1, -1, -1, 1, ""},
    {49, 2, 20, -1, -1, 1, ""},
    {26, 0, -1, -1, -1, 1, ""},
    {71, 2, 0, -1, -1, 1, "1, 650, 1298, 19; 3, 650, 268, 2"},
    {72, 0, -1, -1, -1, 1, ""},
    {73, 0, -1, -1, -1, 1, ""},
    {114, 0, -1, -1, -1, 0, ""},
    {81, 0, -1, -1, -1, 1, ""},
    {107, 1, -1, -1, -1, 1, ""},
    {108, 2, 34, -1, -1, 1, ""},
    {8, 1, -1, -1, -1, 0, "1, 750, 1290, 19; 3, 400, 248, 2"},
    {8, 1, -1, -1, -1, 0, "1, 750, 1291, 19; 3, 400, 249, 2"},
    {9, 1, -1, -1, -1, 0, "1, 750, 1290, 19; 3, 400, 248, 2"},
    {9, 1, -1, -1, -1, 0, "1, 750, 1291, 19; 3, 400, 249, 2"},
    {13, 1, -1, -1, -1, 1, "3, 700, 251, 3"},
    {13, 1, -1, -1, -1, 1, "3, 700, 252, 3"},
    {111, 1, -1, -1, -1, 1, ""},
    {112, 1, -1, -1, -1, 1, "3, 700, 245, 3"},
    {110, 2, 18, -1, -1, 1, ""},
    {113, 2, 21, -1, -1, 1, ""},
};

// "kind, ms, id, frame; ..." as the rows read.
std::vector<std::vector<int>> ParseEvents(const char* text)
{
    // Text such as "2, 2860, 3, 19; 2, 3500, 4, 19" gives two lists of four numbers. An empty text
    // gives no list at all, because the first getline finds nothing to read.
    std::vector<std::vector<int>> out;
    std::stringstream all(text);
    std::string one;
    while (std::getline(all, one, ';')) {
        std::vector<int> values;
        std::stringstream fields(one);
        std::string f;
        while (std::getline(fields, f, ',')) values.push_back(std::stoi(f));
        // The blanks after the separators need no trimming, as std::stoi skips leading white
        // space.
        out.push_back(values);
    }
    return out;
}

void ExpectEvents(const SCharaTimedEvent events[3], const char* text)
{
    const auto want = ParseEvents(text);
    // A row has three event slots. Those beyond the written events must be marked empty by kind
    // -1; their other fields are not compared.
    for (size_t i = 0; i < 3; ++i) {
        if (i < want.size()) {
            EXPECT_EQ((std::vector<int>{events[i].kind, events[i].ms, events[i].id, events[i].frame}), want[i]);
        } else {
            EXPECT_EQ(events[i].kind, -1);
        }
    }
}

TEST(CharacterTables, EveryRowAsWritten)
{
    for (int p = 0; p < CHARA_POSES; ++p) {
        // Adds the row's index to a failure message, which would otherwise not tell which pass of
        // the loop failed.
        SCOPED_TRACE(p);
        const SCharaPoseRow* row = GetCharaPoseRow(p);
        ASSERT_NE(row, nullptr);
        const PoseCase& k = kPoseRows[p];
        // Comparing whole lists shows every column of a row in one failure.
        EXPECT_EQ((std::vector<int>{row->firstMotion, row->mode, row->items[0], row->items[1], row->items[2],
                                    row->flags, row->poseClass}),
                  (std::vector<int>{k.first, k.mode, k.a, k.b, k.c, k.flags, k.poseClass}));
        ExpectEvents(row->events, k.events);
    }
    for (int a = 0; a < CHARA_ACTIONS; ++a) {
        SCOPED_TRACE(a);
        const SCharaActionRow* row = GetCharaActionRow(a);
        ASSERT_NE(row, nullptr);
        const ActionCase& k = kActionRows[a];
        EXPECT_EQ((std::vector<int>{row->firstMotion, row->mode, row->items[0], row->items[1], row->items[2],
                                    row->lookBlock}),
                  (std::vector<int>{k.first, k.mode, k.a, k.b, k.c, k.look}));
        ExpectEvents(row->events, k.events);
    }
    // The chain table from its lists.
    const int next[][2] = {{3, 4},   {4, 5},   {5, 0},   {31, 32}, {32, 33}, {33, 0},  {34, 35}, {35, 36},
                           {36, 0},  {37, 38}, {38, 39}, {39, 0},  {40, 41}, {41, 42}, {42, 0},  {43, 44},
                           {44, 45}, {45, 0},  {67, 68}, {68, 69}, {69, 0},  {76, 77}, {77, 78}, {78, 79},
                           {79, 0},  {82, 8},  {114, 0}, {115, 0}, {116, 0}, {117, 0}, {118, 0}};
    const std::set<int> expressionOne = {0,  4,  24, 25, 27, 32, 35, 38, 41, 44, 51,
                                         60, 61, 62, 64, 65, 68, 72, 75, 78, 81};
    // Single motions first; the runs 53 to 65 and 84 to 106 are added below.
    std::set<int> hold = {0, 1, 2, 4, 32, 35, 38, 41, 44, 46, 47, 48, 50, 51, 68, 70, 74, 75, 78, 109};
    for (int m = 53; m <= 65; ++m) hold.insert(m);
    for (int m = 84; m <= 106; ++m) hold.insert(m);
    for (int m = 0; m < CHARA_MOTIONS; ++m) {
        SCOPED_TRACE(m);
        const SCharaMotionRow* row = GetCharaMotionRow(m);
        ASSERT_NE(row, nullptr);
        // A motion without an entry in the chain must have -1, which differs from 0: 43, 44, 45
        // and then 0 leads back to motion 0, while -1 names no next motion.
        int wantNext = -1;
        for (const auto& pair : next)
            if (pair[0] == m) wantNext = pair[1];
        int wantExpression = expressionOne.count(m) ? 1 : 0;
        // Motions 14, 17, 20 and 63 are not in the set above, so these lines replace a 0, not a 1.
        if (m == 14) wantExpression = 3;
        if (m == 17) wantExpression = 4;
        if (m == 20 || m == 63) wantExpression = 5;
        // The release frames go with motions 14, 17 and 20 only; motion 63 shares expression 5
        // with motion 20 but has 0 here.
        const int wantRelease = m == 14 ? 30 : (m == 17 || m == 20) ? 40 : 0;
        EXPECT_EQ((std::vector<int>{row->next, row->expression, row->releaseFrames, row->hold}),
                  (std::vector<int>{wantNext, wantExpression, wantRelease, hold.count(m) ? 1 : 0}));
    }
    // Nothing is read past the tables.
    for (int bad : {-1, 61}) EXPECT_EQ(GetCharaPoseRow(bad), nullptr);
    // The upper index is the first one past the table, so a table that grows needs this bound and
    // the written rows extended together.
    for (int bad : {-1, 46}) EXPECT_EQ(GetCharaActionRow(bad), nullptr);
    for (int bad : {-1, 119}) EXPECT_EQ(GetCharaMotionRow(bad), nullptr);
}

// The generator's harbour ground with the action areas given: while it lives
// it is the ground the characters find their seats on. It has no navigation
// mesh, so the world's walls stay the ones the approach is probed against.
std::unique_ptr<CRyGround> GroundWithAreas(const std::vector<datagen::ActionAreaDef>& areas)
{
    // The areas pass through a generated file and the real loader, so the seat tests also depend
    // on how areas are stored and read. The caller must keep the returned ground for as long as
    // characters should find it.
    datagen::FieldEnvironment env = datagen::SampleHarbourEnvironment();
    env.ground->areas = areas;
    const datagen::Bytes file = datagen::MakeFieldEnvironmentFile(env);
    auto ground = std::make_unique<CRyGround>();
    CMemoryFile stream(file.data(), DWORD(file.size()));
    // EXPECT is used because the ASSERT forms return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(ground->LoadDataFile(file.data(), stream));
    return ground;
}

struct PoseFixture : ::testing::Test {
    FakeWorld world;
    // Declared before the characters that are attached to it, so it is destroyed after them.
    FakeLandModel model;
    // A player other than the own one, and a non-player character.
    CRyCharacter player{0x100};
    CRyCharacter npc{0x2000001};
    void SetUp() override
    {
        // Both start at the origin facing +z, which makes later angles and distances easy to read
        // off.
        for (CRyCharacter* c : {&player, &npc}) {
            MakeReady(*c, CRyCharacter::HasBit(2));
            const float p[4] = {0, 0, 0, 1}, f[4] = {0, 0, 1, 0};
            c->SetPlacement(p, f);
        }
    }
};

TEST_F(PoseFixture, RequestsOutsideTheTablesAreIgnored)
{
    player.AttachLandModel(&model);
    // 61 and 46 are the first indices past the pose and action tables. -2 lies below -1, the value
    // that stands for no action.
    player.SetRequestedPose(61);
    player.SetRequestedAction(46);
    player.SetRequestedAction(-2);
    EXPECT_EQ(player.m_nRequestedPose, 0);
    EXPECT_EQ(player.m_nRequestedAction, -1);
    // A refused pose returns -1 and leaves the current one in place.
    EXPECT_EQ(player.SetPose(61), -1);
    EXPECT_EQ(player.m_nPose, 0);
    player.SetAction(46);
    EXPECT_EQ(player.m_nAction, -1);
    // A motion outside the chain table has no next: the action ends.
    player.m_nAction = 5;
    // 119 is the first index past the motion table. The first call already ends the action; the
    // second makes sure a negative motion is harmless with no action running.
    player.OnModelMotionEnded(119);
    player.OnModelMotionEnded(-7);
    EXPECT_EQ(player.m_nAction, -1);
    EXPECT_EQ(player.m_nPose, 0);
}

TEST_F(PoseFixture, ConditionTwelveForcesPoseTenWhileAnActionWaits)
{
    npc.AttachLandModel(&model);
    // The waiting action is set directly, and the skill slot's number 12 must still bring in pose
    // 10 ahead of it.
    npc.m_nPendingAction = 3;
    npc.SetSkillSlot(1, 12, 0);
    npc.UpdatePose(0.0f);
    EXPECT_EQ(npc.m_nPose, 10);
    EXPECT_EQ(model.played.front(), 0);  // attach played the standing pose
    EXPECT_FALSE(npc.CanAct());
    // The carrying keys give their poses in table order.
    npc.SetSkillSlot(1, 601, 0);
    EXPECT_EQ(npc.ConditionPose(), 7);
    // 601 is still in slot 1 when 17 goes into slot 0, so the change from 7 to 0 shows that 17
    // decides when both are present.
    npc.SetSkillSlot(0, 17, 0);
    EXPECT_EQ(npc.ConditionPose(), 0);
}

TEST_F(PoseFixture, WalkingFromASeatStandsUpThroughTheChain)
{
    player.AttachLandModel(&model);
    // Pose 11 starts with motion 43, whose chain runs 44, 45 and then 0. Setting the playing
    // motion to 44 below stands in for the first one having run out.
    player.SetPose(11);
    model.playing = 44;  // seated, holding
    const float goal[4] = {0, 0, 1000, 1}, facing[4] = {0, 0, 1, 0};
    player.MoveTo(goal, facing, 400.0f, TRUE);
    ASSERT_TRUE(player.IsMoving());
    // The walk is already under way, but this update only moves the chain from 44 to 45; the
    // position must not change while the character gets up.
    player.Update(0.1f);
    EXPECT_EQ(model.playing, 45);  // the stand-up motion
    EXPECT_EQ(player.m_vPosition[2], 0.0f);
    player.Update(0.1f);
    EXPECT_EQ(model.playing, 45);  // it plays out first
    // Motion 45 is followed by 0, so reporting its end starts the standing motion. The next update
    // then sets pose 0, and the one after it pose 1 with the first real step.
    model.EndMotion();
    EXPECT_EQ(model.playing, 0);
    player.Update(0.1f);
    EXPECT_EQ(player.m_nPose, 0);
    player.Update(0.1f);
    EXPECT_EQ(player.m_nPose, 1);
    EXPECT_GT(player.m_vPosition[2], 0.0f);
}

TEST_F(PoseFixture, ActionThirtyTwoWaitsForTheTurn)
{
    npc.AttachLandModel(&model);
    // A timer of 0 or more means a turn is in progress and -1 means none, so this acts as a turn
    // that has just begun.
    npc.m_fTurnTimer = 0.0f;
    npc.SetRequestedAction(32);
    npc.UpdatePose(0.0f);
    // The request is not even taken as pending while the turn lasts; it stays where it was until
    // the timer is back at -1.
    EXPECT_EQ(npc.m_nPendingAction, -1);
    EXPECT_EQ(npc.m_nAction, -1);
    npc.m_fTurnTimer = -1.0f;
    npc.UpdatePose(0.0f);
    EXPECT_EQ(npc.m_nAction, 32);
    EXPECT_EQ(model.overlay, 114);  // played over the body
    // Motion 114 leads to 0 in the chain table, so its end closes the action and clears the
    // overlay.
    npc.OnOverlayMotionEnded(114);
    EXPECT_EQ(npc.m_nAction, -1);
    EXPECT_EQ(model.overlay, -1);
    // Played once: the request was taken.
    npc.UpdatePose(0.0f);
    EXPECT_EQ(npc.m_nAction, -1);
    // Another action is taken during a turn.
    npc.m_fTurnTimer = 0.0f;
    // Only the timer is the same as at the start, so the different outcome comes from the action's
    // number.
    npc.SetRequestedAction(3);
    npc.UpdatePose(0.0f);
    EXPECT_EQ(npc.m_nAction, 3);
}

TEST_F(PoseFixture, ReactionsAreActionsOrExpressions)
{
    player.AttachLandModel(&model);
    // Pose 0 has flags 0, so the reaction becomes a request for action 32.
    player.PlayReaction(6);
    EXPECT_EQ(player.m_nRequestedAction, 32);
    // No UpdatePose runs here to take the request, so it is cleared by hand; otherwise the old 32
    // would hide what the next reaction does.
    player.m_nRequestedAction = -1;
    // Pose 4 has flags 3, in which bit 1 (value 2) is set.
    player.SetPose(4);  // flag bit 1: an expression instead
    player.PlayReaction(6);
    EXPECT_EQ(player.m_nRequestedAction, -1);
    // The model appends a pair for each call, here kind 2 for 6 seconds, and the list keeps
    // growing through the test.
    EXPECT_EQ(model.expressions, (std::vector<float>{2, 6}));
    // A spoken line's talk is such a reaction, held for its part seconds.
    player.StartTalking(1.5f);
    EXPECT_EQ(model.expressions, (std::vector<float>{2, 6, 2, 1.5f}));
    player.SetPose(0);
    player.StartTalking(1.5f);
    EXPECT_EQ(player.m_nRequestedAction, 32);
}

TEST_F(PoseFixture, HeldItemsFollowThePoseAndTheWeaponRules)
{
    player.AttachLandModel(&model);
    // The worn weapon is item 15, the same number that pose 9 names as its first item; the second
    // case relies on that.
    player.m_values.worn[4].wNumber = 15;
    struct Case {
        const char* name;
        int pose;
        int drawable;
        int hand[3];
        int sheathed;
    };
    // In mode 2 the hands take the three items of the pose's row: pose 13 gives 22, -1 and 24. The
    // weapon is sheathed unless one of the hands holds it, so pose 9 with 15 in hand leaves the
    // sheath at -1. In mode 1 the weapon goes in hand only if the world lets it be drawn.
    const Case cases[] = {
        {"mode 0: empty hands, weapon sheathed", 3, -1, {-1, -1, -1}, 15},
        {"mode 2 holding the weapon: no sheath", 9, -1, {15, 14, -1}, -1},
        {"mode 2 without it", 13, -1, {22, -1, 24}, 15},
        {"mode 1, drawable weapon in hand", 4, 15, {15, -1, -1}, -1},
        {"mode 1, weapon not drawable", 15, -1, {0, -1, -1}, 15},
    };
    for (const Case& k : cases) {
        // The fake world allows drawing for exactly this item, and -1 matches no weapon.
        world.weaponDrawable = k.drawable;
        // No case expects -2, so a result left by the case before cannot pass for a new one.
        model.sheathed = -2;
        player.SetPose(k.pose);
        EXPECT_EQ((std::vector<int>{model.hand[0], model.hand[1], model.hand[2]}),
                  (std::vector<int>{k.hand[0], k.hand[1], k.hand[2]}))
            << k.name;
        EXPECT_EQ(model.sheathed, k.sheathed) << k.name;
    }
}

struct FacingFixture : PoseFixture {
    CRyCharacter own{7};
    void SetUp() override
    {
        // The base has to run first: it readies and places the character that is shown and given
        // the model below.
        PoseFixture::SetUp();
        own.SetOwnCharacter(TRUE);
        MakeReady(own, CRyCharacter::HasBit(2) | CRyCharacter::HasBit(4));
        // The game core holds an own character of its own, so its id is set to 7 to match the one
        // shown in the list.
        world.SetOwnId(7);
        world.Show(own);
        world.Show(npc);
        npc.AttachLandModel(&model);
    }
    void PlaceOwnAt(float degrees)
    {
        const float r = degrees * 3.14159265f / 180.0f;
        // The other character stands at the origin facing +z, so the angle given is also the turn
        // it would need: 90 puts the player at x 1000, a negative angle on the -x side.
        const float p[4] = {1000 * std::sin(r), 0, 1000 * std::cos(r), 1}, f[4] = {0, 0, 1, 0};
        own.SetPlacement(p, f);
    }
};

TEST_F(FacingFixture, TheCharacterTalkedToTurnsTowardThePlayer)
{
    world.TalkWith(npc.GetId(), TRUE);
    PlaceOwnAt(15.0f);  // within 20 degrees: no turn
    npc.Update(0.0f);
    // The face mode is taken up as soon as the talk is on, even though 15 degrees is too little to
    // start a turn.
    EXPECT_EQ(npc.m_nFaceMode, 3);
    EXPECT_EQ(npc.m_fTurnTimer, -1.0f);
    PlaceOwnAt(-30.0f);
    // No time passes in this update, so the turn starts with its timer at 0 and the heading has
    // not moved yet.
    npc.Update(0.0f);
    EXPECT_EQ(npc.m_fTurnTimer, 0.0f);
    EXPECT_EQ(model.overlay, 117);
    // One second in all is ample for 30 degrees; the later checks need the turn to be over, with
    // its timer at -1 and its overlay cleared.
    for (int i = 0; i < 10; ++i) npc.Update(0.1f);
    EXPECT_EQ(npc.m_fTurnTimer, -1.0f);
    EXPECT_NEAR(std::atan2(npc.m_vHeading[0], npc.m_vHeading[2]), -30.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_EQ(model.overlay, -1);
    // The other side plays the other overlay.
    PlaceOwnAt(40.0f);
    npc.Update(0.0f);
    // The heading is still at -30, so the player at 40 is 70 degrees to the positive side: 118
    // plays there and 117 on the negative side.
    EXPECT_EQ(model.overlay, 118);
    // The turn is cut short by hand so that only the end of the talk is left to act in the next
    // update.
    npc.m_fTurnTimer = -1.0f;
    // The talk ends: the face mode goes.
    world.TalkWith(0, FALSE);
    npc.Update(0.0f);
    EXPECT_EQ(npc.m_nFaceMode, 0);
}

TEST_F(FacingFixture, AMovingPlayerWidensTheThreshold)
{
    world.TalkWith(npc.GetId(), TRUE);
    // 50 degrees is far above the 20 that starts a turn toward a player standing still, so holding
    // off here must come from the walk.
    PlaceOwnAt(50.0f);
    const float goal[4] = {0, 0, 5000, 1}, f[4] = {0, 0, 1, 0};
    own.MoveTo(goal, f, 400.0f, TRUE);
    ASSERT_TRUE(own.IsMoving());
    npc.Update(0.0f);
    EXPECT_EQ(npc.m_fTurnTimer, -1.0f);  // cos 50 degrees is above 0.5
    // cos 70 degrees is about 0.34, below the 0.5 that corresponds to 60 degrees.
    PlaceOwnAt(70.0f);
    own.MoveTo(goal, f, 400.0f, TRUE);
    npc.Update(0.0f);
    EXPECT_EQ(npc.m_fTurnTimer, 0.0f);
}

TEST_F(FacingFixture, FiveDegreesForOtherDirectionsAndKindsThatNeverTurn)
{
    world.eventRunning = TRUE;
    // 0.0698 and 0.1047 radians are about 4 and 6 degrees, one on each side of the limit of 5.
    const float four[4] = {std::sin(0.0698f), 0, std::cos(0.0698f), 0};
    const float six[4] = {std::sin(0.1047f), 0, std::cos(0.1047f), 0};
    npc.FaceDirection(6, four);
    npc.Update(0.0f);
    EXPECT_EQ(npc.m_fTurnTimer, -1.0f);
    npc.FaceDirection(6, six);
    npc.Update(0.0f);
    EXPECT_EQ(npc.m_fTurnTimer, 0.0f);
    // Kinds 9 and 10 never turn toward the player.
    world.eventRunning = FALSE;
    world.TalkWith(npc.GetId(), TRUE);
    // At 90 degrees a character of another kind would turn, which makes the missing turn below
    // mean something.
    PlaceOwnAt(90.0f);
    for (BYTE kind : {9, 10}) {
        // The turn begun by the six-degree direction has left the timer at 0 and face mode 6, and
        // both would spoil the check.
        npc.m_fTurnTimer = -1.0f;
        npc.m_nFaceMode = 0;
        npc.SetKindByte(kind);
        npc.Update(0.0f);
        // The cast prints the kind as a number; a BYTE would be written as a character.
        EXPECT_EQ(npc.m_fTurnTimer, -1.0f) << int(kind);
    }
}

TEST_F(PoseFixture, SeatsPlaceTheApproach)
{
    player.AttachLandModel(&model);
    player.m_values.wConditionFlags = 1;  // the rules that keep the computed approach

    // Around a point: 50 from the centre, facing outward.
    std::unique_ptr<CRyGround> ground = GroundWithAreas({{0, {100, 0, 0, 1}, {0, 0, 0, 1}}});
    // The player is 30 from the centre at x 100, on its +x side. The approach lies on that same
    // line at 100 + 50 = 150 and faces away from the centre, along +x.
    const float at[4] = {130, 0, 0, 1}, f[4] = {0, 0, 1, 0};
    player.SetPlacement(at, f);
    player.SetRequestedPose(11);
    player.UpdatePose(0.0f);
    EXPECT_EQ(player.m_nPose, 11);
    EXPECT_FLOAT_EQ(player.m_vApproach[0], 150.0f);
    EXPECT_FLOAT_EQ(player.m_vApproach[2], 0.0f);
    EXPECT_FLOAT_EQ(player.m_vApproachFacing[0], 1.0f);

    // The render placement blends toward the approach while seated.
    player.m_fApproachBlend = 0.5f;
    float p[4], facing[4];
    // With a blend of 0.5 the drawn position is halfway from 130 to 150, and the facing halfway
    // from +z to +x, which is 45 degrees.
    player.GetRenderPlacement(p, facing);
    EXPECT_FLOAT_EQ(p[0], 140.0f);
    EXPECT_NEAR(std::atan2(facing[0], facing[2]), 3.14159265f / 4, 1e-5f);
    // Once standing, the blend no longer counts although its value is still 0.5; the real
    // placement was 130 all along.
    player.SetPose(0);
    player.GetRenderPlacement(p, facing);
    EXPECT_FLOAT_EQ(p[0], 130.0f);

    // A bench along x approached from its blocked side is taken from the
    // other side.
    ground = GroundWithAreas({{1, {0, 0, 0, 1}, {200, 0, 0, 1}}});
    world.hasWallZ = TRUE;
    world.wallZ = 40.0f;
    // From z 30 the near approach at z 50 would cross the wall at 40. The far one at -50 is clear
    // of it, so the player keeps its x of 100 and faces -z there.
    const float bench[4] = {100, 0, 30, 1};
    player.SetPlacement(bench, f);
    player.SetRequestedPose(17);
    player.UpdatePose(0.0f);
    EXPECT_EQ(player.m_nPose, 17);
    EXPECT_FLOAT_EQ(player.m_vApproach[0], 100.0f);
    EXPECT_FLOAT_EQ(player.m_vApproach[2], -50.0f);
    EXPECT_FLOAT_EQ(player.m_vApproachFacing[2], -1.0f);
}

TEST_F(PoseFixture, ASeatThatCannotBeMetFallsBackToStanding)
{
    player.AttachLandModel(&model);
    model.hasByte9 = TRUE;
    model.byte9 = 0x02;  // this body takes no seats
    // No area under the player; a spot whose approach (50 beyond its centre,
    // at z -20) lies behind a wall.
    const std::vector<std::vector<datagen::ActionAreaDef>> grounds = {{}, {{0, {0, 0, 30, 1}, {0, 0, 0, 1}}}};
    // The second ground's centre is at z 30 with the player at 0, so the approach is 30 - 50 = -20
    // and the step to it crosses this wall.
    world.hasWallZ = TRUE;
    world.wallZ = -10.0f;
    for (const auto& areas : grounds) {
        // Made anew inside the loop, so each ground is gone before the next one is loaded.
        const std::unique_ptr<CRyGround> ground = GroundWithAreas(areas);
        player.SetRequestedPose(11);
        player.UpdatePose(0.0f);
        // The request is dropped as well as the pose, so the seat is not tried again on a later
        // update. The printed size tells the ground without areas (0) from the blocked one (1).
        EXPECT_EQ(player.m_nRequestedPose, 0) << areas.size();
        EXPECT_EQ(player.m_nPose, 0) << areas.size();
    }
}

}  // namespace
