// The character record: its data kinds and request scheduling, the
// sea-creature row, the ratios, the world clock, the sail values and the
// drawing, visibility and targeting rules.
#include <gtest/gtest.h>

#include <vector>

#include "chara_server.h"
#include "charafakes.h"
#include "engine3d/core/camera.h"

using charatest::FakeWorld;
using charatest::MakeReady;

namespace {

// Stands in for the connection and keeps the order of the requests a character sends. A refused
// request leaves no entry, so the list holds the accepted ones alone.
class RecordingRequester : public IDetailRequester {
public:
    std::vector<int> kinds;  // the piece-wide kinds 1 to 6 sent
    BOOL accept = TRUE;
    BOOL SendCharaDetailRequest(int kind, int) override
    {
        if (accept) kinds.push_back(kind);
        return accept;
    }
    BOOL SendFieldObjectDetailRequest(int) override { return TRUE; }
};

// Each data kind k owns three bits: held at bit k, needed at bit 8 + k and requested at bit 16 +
// k. Kind 2 therefore passes through 0x400, 0x40000 and 0x4.
TEST(CharacterData, KindBitsFollowTheTable)
{
    FakeWorld world;
    CRyCharacter c(0x30);
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // The checks compare the whole flag word, so the held bit left by the previous turn has to
        // go first.
        c.ClearStateFlags(0xFFFFFFFFu);
        // Requested is set first so that MarkNeeded has something to undo: the next check passes
        // only if marking a kind needed also drops its requested bit, and the one after it proves
        // the reverse.
        c.MarkRequested(k);
        c.MarkNeeded(k);
        EXPECT_EQ(c.GetStateFlags(), 0x100u << k);
        c.MarkRequested(k);
        EXPECT_EQ(c.GetStateFlags(), 0x10000u << k);
        EXPECT_TRUE(c.IsRequested(k));
        c.SetHas(k);
        c.ClearRequest(k);
        EXPECT_EQ(c.GetStateFlags(), 0x1u << k);
        // The game core's kinds are one higher.
        EXPECT_TRUE(c.IsDetailRequested(k + 1) == c.IsRequested(k));
    }
    c.SetHas(0);
    EXPECT_TRUE(c.IsValid());
    EXPECT_FALSE(c.IsNpc());
    EXPECT_TRUE(CRyCharacter(0x1000000).IsNpc());
}

// The result of SendPendingDetailRequests is not a count of requests: four sent kinds give 10, two
// give 8 and one gives 1. Tests of the sending itself read the requester's list.
TEST(CharacterData, OwnCharacterSendsEveryPendingKindOthersOnlyTheFirst)
{
    FakeWorld world;
    RecordingRequester requester;
    CRyCharacter own(7), other(8);
    own.SetOwnCharacter(TRUE);
    // Both characters need the same four kinds, so the own-character flag alone accounts for the
    // different number of requests.
    for (CRyCharacter* c : {&own, &other})
        for (int k : {0, 1, 2, 4}) c->MarkNeeded(k);
    EXPECT_EQ(own.SendPendingDetailRequests(&requester, FALSE), 10u);
    EXPECT_EQ(requester.kinds, (std::vector<int>{1, 2, 3, 5}));
    requester.kinds.clear();
    EXPECT_EQ(other.SendPendingDetailRequests(&requester, FALSE), 1u);
    EXPECT_EQ(requester.kinds, (std::vector<int>{1}));
    // Only the kind that was sent moves on to requested. The rest stay needed, which leaves them
    // for later calls.
    EXPECT_TRUE(other.IsRequested(0));
    EXPECT_TRUE(other.IsNeeded(1));
    // At sea the ship look and the sea status are the place's kinds.
    CRyCharacter sea(9);
    sea.SetOwnCharacter(TRUE);
    // Marks the looks and statuses of both places. With the sea argument TRUE, bits 3 and 5 go out
    // as kinds 4 and 6, while the land bits 2 and 4 are passed over.
    for (int k : {2, 3, 4, 5}) sea.MarkNeeded(k);
    requester.kinds.clear();
    EXPECT_EQ(sea.SendPendingDetailRequests(&requester, TRUE), 8u);
    EXPECT_EQ(requester.kinds, (std::vector<int>{4, 6}));
}

// Bits 13 and 14 hold a number from 0 to 3. At 0, bit 12 decides between row 0 and no creature; at
// 1 or 2 that number is the row and bit 12 is ignored, so 0x2000 and 0x3000 both give row 1. Lower
// bits such as 0x0E00 have no effect.
TEST(CharacterData, SeaCreatureRows)
{
    struct Case {
        DWORD packed;
        int row;
    };
    // Bits 13 and 14 together are past the three-row table: no creature.
    const Case cases[] = {{0, -1},     {0x1000, 0},  {0x2000, 1},  {0x3000, 1}, {0x4000, 2},
                          {0x5000, 2}, {0x6000, -1}, {0x7000, -1}, {0x0E00, -1}};
    for (const Case& k : cases) EXPECT_EQ(CRyCharacter::SeaCreatureRow(k.packed), k.row) << std::hex << k.packed;

    FakeWorld world;
    world.core.SetCurrentAreaKind(0);
    CRyCharacter c(0x40);
    MakeReady(c, CRyCharacter::HasBit(3));
    c.m_values.dwTrouble = 0x2000;
    c.Update(0.0f);
    EXPECT_EQ(world.creaturesCreated, (std::vector<int>{208, 21000, 1}));
    c.Update(0.0f);  // one is held: no second
    EXPECT_EQ(world.creatures, 1);
    c.m_values.dwTrouble = 0x6000;  // the row past the table asks for none and keeps what is there
    c.Update(0.0f);
    EXPECT_EQ(world.creatures, 1);
    c.m_values.dwTrouble = 0;
    // SeaCreatureRow gives -1 for 0 as well as for 0x6000, yet Update treats them differently: 0
    // removes the creature, while the row past the table leaves it alone.
    c.Update(0.0f);
    EXPECT_EQ(world.creatures, 0);
}

TEST(CharacterData, RatiosAndTheWorldClock)
{
    // The results fit ten times the first number over the second, with limits: a divisor of 0 acts
    // as 1 (5 gives 50), a nonzero value never falls below 1 (10 / 100 gives 1), and the result
    // stops at 65535.
    EXPECT_EQ(CRyCharacter::ComputeRatio(5, 0), 50);
    EXPECT_EQ(CRyCharacter::ComputeRatio(0, 10), 0);
    EXPECT_EQ(CRyCharacter::ComputeRatio(1, 100), 1);
    EXPECT_EQ(CRyCharacter::ComputeRatio(30, 60), 5);
    EXPECT_EQ(CRyCharacter::ComputeRatio(65535, 1), 65535);

    FakeWorld world;
    CRyCharacter own(1);
    own.SetOwnCharacter(TRUE);
    // No day length from the server: 180 seconds.
    own.AdvanceClock(181.0f);
    // The time of day wraps at the day length: 181,000 ms less one day of 180,000 ms leaves 1,000.
    // The elapsed time below does not wrap.
    EXPECT_EQ(own.m_dwTimeOfDay, 1000u);
    EXPECT_EQ(own.m_dwElapsed, 181000u);
    EXPECT_NEAR(own.GetDayFraction(), 1.0f / 180.0f, 1e-6f);
    // A year length of 0 counts as 1 second.
    world.parameters[18] = 0;
    own.AdvanceClock(0.5f);
    // With a year of 1,000 ms the whole seconds drop out, and the half second just added is what
    // remains.
    EXPECT_EQ(own.m_dwTimeOfYear, 500u);
    // The month never exceeds 13.
    world.parameters = {{16, 100}, {17, 10}, {18, 1000}};
    // Clears the 500 ms left from the step above, which would otherwise shift the month below from
    // 3.5 to 3.55.
    own.m_dwTimeOfYear = 0;
    own.AdvanceClock(25.0f);
    // Months count from 1 and last 10 seconds here, the value of parameter 17: 25 / 10 + 1 = 3.5.
    EXPECT_FLOAT_EQ(own.GetMonthReal(), 3.5f);
    own.AdvanceClock(150.0f);
    // 175 seconds would make month 18.5, so the limit of 13 applies. The year fraction is not
    // limited by it: 175 of 1,000 seconds is 0.175.
    EXPECT_FLOAT_EQ(own.GetMonthReal(), 13.0f);
    EXPECT_FLOAT_EQ(own.GetYearFraction(), 0.175f);
    // The status answers set the time of day and of year.
    own.SetStatusTimeA(30000);
    own.SetStatusTimeB(500000);
    // The status times are in milliseconds: 30,000 of a 100,000 ms day, and below 500,000 of a
    // 1,000,000 ms year.
    EXPECT_FLOAT_EQ(own.GetDayFraction(), 0.3f);
    EXPECT_FLOAT_EQ(own.GetYearFraction(), 0.5f);
}

// Slot 0 is looked at before slot 1, and both come before the character's own setting. An override
// of 0 is a real value and not a sign of an empty slot.
TEST(CharacterData, SailShowsTheFirstOverride)
{
    FakeWorld world;
    CRyCharacter c(2);
    c.SetSailSetting(2);
    EXPECT_EQ(c.GetSailSetting(), 2);
    c.SetSailOverride(1, 3);
    EXPECT_EQ(c.GetSailSetting(), 3);
    c.SetSailOverride(0, 0);
    EXPECT_EQ(c.GetSailSetting(), 0);
    c.SetSailAngle(5);
    c.SetSailAngleOverride(1, 1);
    EXPECT_EQ(c.GetSailAngle(), 1);
    // Furled by the server: mode 3 whatever the sailing state.
    c.SetSailingState(1);
    // The override in slot 0 already shows a setting of 0 here, yet the mode still follows the
    // sailing state. Only the character's own setting of 0, made below, turns it to 3.
    EXPECT_EQ(c.GetSailMode(), 1);
    c.SetSailSetting(0);
    EXPECT_EQ(c.GetSailMode(), 3);
}

// A ship model that does the least the interface asks for. What the drawing rules need from it is
// that it is attached.
class ShipModelStub : public ICharaShipModel {
public:
    int hidden = 0;
    void SetCharacter(CRyCharacter*) override {}
    void SetSailMode(int) override {}
    void Hide() override { ++hidden; }
    void Update(float) override {}
    void ApplyShipAppearance(BYTE, BYTE, LONG, BYTE, BYTE, DWORD) override {}
    int PlayShotEffect(int) override { return 0; }
    void StopEffects() override {}
    BOOL HitTest(const SPickRay&) override { return TRUE; }
    BOOL ProjectToScreen(const CCamera&, UINT, UINT, float screen[4]) override
    {
        // Only the first of the four values is written; the others keep what the caller had in
        // them.
        screen[0] = 7.0f;
        return TRUE;
    }
};

// A character needs identity, state and the look that belongs to the place; the own character also
// needs that place's status. Field kinds 0 and 7 count as sea and 1 as land. At sea an attached
// ship model can take the place of the ship look.
TEST(CharacterDisplay, DrawingRules)
{
    const DWORD id = CRyCharacter::HasBit(0), state = CRyCharacter::HasBit(1);
    const DWORD land = CRyCharacter::HasBit(2), ship = CRyCharacter::HasBit(3);
    const DWORD landStatus = CRyCharacter::HasBit(4), seaStatus = CRyCharacter::HasBit(5);
    struct Case {
        const char* name;
        int fieldKind;
        BOOL own;
        DWORD has;
        BOOL shipModel;
        BOOL drawn;
    };
    const Case cases[] = {
        {"appearance without state", 1, FALSE, id | land, FALSE, FALSE},
        {"land: identity, state and look", 1, FALSE, id | state | land, FALSE, TRUE},
        {"own on land needs its status", 1, TRUE, id | state | land, FALSE, FALSE},
        {"own on land with status", 1, TRUE, id | state | land | landStatus, FALSE, TRUE},
        {"at sea the ship look counts", 0, FALSE, id | state | land, FALSE, FALSE},
        {"at sea with the ship look", 7, FALSE, id | state | ship, FALSE, TRUE},
        {"own at sea with its status", 0, TRUE, id | state | ship | seaStatus, FALSE, TRUE},
        {"ship look fetched again, model kept", 0, FALSE, id | state, TRUE, TRUE},
        {"a ship model on land does not count", 1, FALSE, id | state, TRUE, FALSE},
    };
    for (const Case& k : cases) {
        FakeWorld world;
        world.core.SetCurrentAreaKind(k.fieldKind);
        // Declared before the character and so destroyed after it, which keeps the attached
        // pointer good for the character's whole life.
        ShipModelStub model;
        CRyCharacter c(5);
        c.SetOwnCharacter(k.own);
        // Sets exactly the bits of the row, so that a case can leave out the identity, the state
        // or the status.
        c.AddStateFlags(k.has);
        if (k.shipModel) c.AttachShipModel(&model);
        EXPECT_EQ(c.IsDrawable(), k.drawn) << k.name;
    }
}

TEST(CharacterDisplay, SeaBattleAndEventsHide)
{
    FakeWorld world;
    world.core.SetCurrentAreaKind(0);
    CRyCharacter c(5), own(6);
    own.SetOwnCharacter(TRUE);
    MakeReady(c, CRyCharacter::HasBit(3));
    MakeReady(own, CRyCharacter::HasBit(3) | CRyCharacter::HasBit(5));
    // From here a battle runs in which character 5 has no side, and that alone hides it. Either
    // client flag 4 or a place on a side brings it back.
    world.sea.Start(1, 1);
    EXPECT_FALSE(c.IsDrawable());
    GetClientFlags().Set(4, TRUE);
    EXPECT_TRUE(c.IsDrawable());
    // The flag has to be off again, or the next check would pass without the character joining a
    // side.
    GetClientFlags().Set(4, FALSE);
    world.sea.AddToOwnSide(5);
    EXPECT_TRUE(c.IsDrawable());

    world.sea.Clear();
    world.eventRunning = TRUE;
    world.hidesOthers = TRUE;
    EXPECT_FALSE(c.IsVisible());
    EXPECT_TRUE(own.IsVisible());
    c.SetKindByte(4);  // only kind 0 is hidden with the other players
    EXPECT_TRUE(c.IsVisible());
    world.hidesOwn = TRUE;
    EXPECT_FALSE(own.IsVisible());
    // The hiding switches stay on; they count only while an event runs.
    world.eventRunning = FALSE;
    EXPECT_TRUE(own.IsVisible());
    EXPECT_FALSE(CRyCharacter(0).IsVisible());
}

// Kinds 2, 3 and 11 and bodies from 200 up are never targets. In a battle the target must take
// part, and a party member can be targeted only on the second side.
TEST(CharacterDisplay, TargetingRules)
{
    struct Case {
        const char* name;
        BYTE kind;
        WORD body;
        BOOL battle, participant, secondSide, party;
        BOOL targeted;
    };
    const Case cases[] = {
        {"ordinary", 0, 10, FALSE, FALSE, FALSE, FALSE, TRUE},
        {"kind 2", 2, 10, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"kind 3", 3, 10, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"kind 11", 11, 10, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"body 199", 0, 199, FALSE, FALSE, FALSE, FALSE, TRUE},
        {"body 200", 0, 200, FALSE, FALSE, FALSE, FALSE, FALSE},
        {"battle, not taking part", 0, 10, TRUE, FALSE, FALSE, FALSE, FALSE},
        {"battle, enemy", 0, 10, TRUE, TRUE, FALSE, FALSE, TRUE},
        {"battle, party on the first side", 0, 10, TRUE, TRUE, FALSE, TRUE, FALSE},
        {"battle, party on the second side", 0, 10, TRUE, TRUE, TRUE, TRUE, TRUE},
    };
    for (const Case& k : cases) {
        FakeWorld world;
        world.core.SetCurrentAreaKind(0);
        // Keeps a character outside the battle drawable, so that the row for one not taking part
        // is refused by the targeting rule and not because it is hidden.
        GetClientFlags().Set(4, TRUE);
        if (k.battle) world.sea.Start(1, 1);
        // The second side is tested first because its row also sets participant; the character
        // must join one side only.
        if (k.secondSide)
            world.sea.AddToOpposingSide(5);
        else if (k.participant)
            world.sea.AddToOwnSide(5);
        if (k.party) world.AddPartyMember(5);
        CRyCharacter c(5);
        MakeReady(c, CRyCharacter::HasBit(3));
        c.SetKindByte(k.kind);
        c.m_values.body[0].wNumber = k.body;
        EXPECT_EQ(c.CanBeTargeted(), k.targeted) << k.name;
    }
}

// The line is wanted while appeal bit 0x01 is set, no text is held and bit 0x80 is clear. A
// request that goes out sets 0x80, turning 0x01 into 0x81, and this prevents a second one.
TEST(CharacterData, ExtraLineIsAskedForOnce)
{
    charatest::CharaServer server;
    ASSERT_TRUE(server.Connect());
    FakeWorld world(&server.sock);
    CRyCharacter c(5);
    EXPECT_FALSE(c.NeedsExtraInfo());
    c.SetAppealFlag(1);
    EXPECT_TRUE(c.NeedsExtraInfo());
    EXPECT_TRUE(c.RequestExtraInfo());
    EXPECT_EQ(server.Requests(), (std::vector<std::pair<int, int>>{{10, 52}}));
    EXPECT_FALSE(c.NeedsExtraInfo());
    EXPECT_EQ(c.m_values.byAppealFlags, 0x81);
    c.m_values.strComment = u"ahoy";
    // Takes the asked bit away again, so the text that is now held must be the reason nothing more
    // is wanted.
    c.m_values.byAppealFlags = 1;
    EXPECT_FALSE(c.NeedsExtraInfo());
}

TEST(CharacterData, WithoutASocketTheExtraLineStaysWanted)
{
    FakeWorld world;
    CRyCharacter c(5);
    c.SetAppealFlag(1);
    // A request that could not be sent must not set the asked bit, or the line would never be
    // asked for again.
    EXPECT_FALSE(c.RequestExtraInfo());
    EXPECT_TRUE(c.NeedsExtraInfo());
    EXPECT_EQ(c.m_values.byAppealFlags, 0x01);
}

TEST(CharacterDisplay, PickingByCylinderAndPickShape)
{
    FakeWorld world;
    charatest::FakeLandModel model;
    CRyCharacter c(5);
    MakeReady(c, CRyCharacter::HasBit(2));
    const float at[4] = {100, 0, 0, 1}, f[4] = {0, 0, 1, 0};
    c.SetPlacement(at, f);
    SPickRay down;
    // The ray falls straight down 20 units from the character's axis, inside the radius of 40. The
    // second ray is 200 units away along x and misses.
    down.origin = D3DXVECTOR4(100, 1000, 20, 1);
    down.direction = D3DXVECTOR4(0, -2000, 0, 0);
    SPickRay beside = down;
    beside.origin.x = 300;
    // Without a land model there is no cylinder.
    EXPECT_FALSE(c.HitTest(down));
    c.AttachLandModel(&model);
    model.head[0] = 100, model.head[1] = 180, model.head[2] = 0;
    model.framesLoaded = TRUE;
    float start[4], axis[4], length = 0, radius = 0;
    ASSERT_TRUE(c.GetPickCylinder(start, axis, &length, &radius));
    EXPECT_FLOAT_EQ(length, 150.0f);  // the head less 30 along its y axis
    EXPECT_FLOAT_EQ(radius, 40.0f);
    EXPECT_TRUE(c.HitTest(down));
    EXPECT_FALSE(c.HitTest(beside));
    // A body of 200 or more is never hit.
    c.m_values.body[0].wNumber = 200;
    EXPECT_FALSE(c.HitTest(down));

    // Object-like kinds use the pick shape of their place record.
    CRyCharacter post(6);
    MakeReady(post, CRyCharacter::HasBit(2));
    post.SetKindByte(7);
    post.m_values.place.byKind = 0;
    post.m_values.place.fX2 = 50.0f;
    post.m_values.place.fZ2 = 300.0f;
    post.m_values.place.vPosition[0] = 300.0f;
    // The pick shape is built from the place record, so it has to be rebuilt after the fields
    // change. Here it gets the radius 50 from fX2 and stands at x = 300.
    post.RebuildPickShape();
    float r = 0;
    ASSERT_TRUE(post.GetRadius(&r));
    EXPECT_FLOAT_EQ(r, 50.0f);
    SPickRay atPost = beside;
    atPost.origin.z = 0;
    EXPECT_TRUE(post.HitTest(atPost));
    EXPECT_FALSE(post.HitTest(down));
}

// Each fitted cannon is looked up by its item number, and one without a record adds nothing to the
// counts or ranges. The second number of the pair does not matter here: item 2 counts even with 0.
TEST(CharacterData, CannonQueriesSkipCannonsWithoutARecord)
{
    FakeWorld world;
    CRyCharacter ship(0x50);
    // Item 3 has no record; the others: {type, count, range in hundreds}.
    world.cannonTable = {{1, {0, 4, 30}}, {2, {1, 2, 55}}, {4, {2, 6, 10}}};
    world.SetCannons(0x50, {{1, 100}, {2, 0}, {3, 100}, {1, 20}});
    constexpr DWORD kNone = 0xFFFFFFFFu;
    EXPECT_EQ(ship.GetMaxCannonRange(), 5500u);
    EXPECT_EQ(ship.GetMinCannonRange(), 3000u);
    // Item 1 is fitted twice and item 2 once: 4 + 4 + 2 = 10. Item 4 has a record but is not
    // fitted, which is why type 2 finds nothing below.
    EXPECT_EQ(ship.GetCannonCount(), 10);
    struct Case {
        int type;
        DWORD minimum, maximum;
        int count;
    };
    // Type -1 takes in all types. When no cannon matches, both the minimum and the maximum become
    // the largest value.
    const Case cases[] = {{-1, 3000, 5500, 10}, {0, 3000, 3000, 8}, {1, 5500, 5500, 2}, {2, kNone, kNone, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        // Both start at 0 so that the largest value can only come from the call.
        DWORD minimum = 0, maximum = 0;
        ship.GetCannonRanges(&minimum, &maximum, k.type);
        EXPECT_EQ(minimum, k.minimum);
        EXPECT_EQ(maximum, k.maximum);
        EXPECT_EQ(ship.GetCannonCount(k.type), k.count);
    }
    // One cannon at a time; without a record type 0 and nothing else.
    EXPECT_EQ(CRyCharacter::GetCannonRange({2, 0}), 5500u);
    EXPECT_EQ(CRyCharacter::GetCannonCountOf({4, 0}), 6);
    EXPECT_EQ(CRyCharacter::GetCannonType({4, 0}), 2);
    EXPECT_EQ(CRyCharacter::GetCannonType({3, 0}), 0);
    EXPECT_EQ(CRyCharacter::GetCannonRange({3, 0}), 0u);
    // No cannon with a record: the minimum stays at the largest value.
    world.SetCannons(0x50, {{3, 100}});
    EXPECT_EQ(ship.GetMinCannonRange(), kNone);
    // Without a usable cannon the two ways of asking differ: GetMaxCannonRange gives 0, while
    // GetCannonRanges puts the largest value in the maximum too. Callers cannot use one test for
    // both.
    EXPECT_EQ(ship.GetMaxCannonRange(), 0u);
    DWORD minimum = 0, maximum = 0;
    ship.GetCannonRanges(&minimum, &maximum);
    EXPECT_EQ(minimum, kNone);
    EXPECT_EQ(maximum, kNone);
}

TEST(CharacterDisplay, ProjectionToTheScreen)
{
    FakeWorld world;
    // Eye at the origin looking down -z; far distance 1000; a 640 x 480
    // viewport.
    CCamera camera;
    camera.SetEyeAndTarget(D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(0, 0, -1, 1));
    float screen[4] = {};

    // Object-like kinds: the middle of their pick shape, in front of the
    // eye and nearer than the far distance.
    CRyCharacter post(6);
    MakeReady(post, CRyCharacter::HasBit(2));
    post.SetKindByte(7);
    post.m_values.place.fZ2 = 100.0f;  // height: the middle is 50 up
    struct Case {
        float x, y, z;
        BOOL shown;
        float sx, sy;
    };
    const Case cases[] = {
        {0, -50, -500, TRUE, 320, 240},
        {0, -50, 100, FALSE, 0, 0},    // behind the eye
        {0, -50, -1200, FALSE, 0, 0},  // beyond the far distance
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        post.m_values.place.vPosition[0] = k.x;
        post.m_values.place.vPosition[1] = k.y;
        post.m_values.place.vPosition[2] = k.z;
        // The projection uses the stored pick shape, so each new position needs a rebuild. A base
        // at y = -50 and a height of 100 put the middle at eye level, the screen's centre at 320,
        // 240.
        post.RebuildPickShape();
        ASSERT_EQ(post.ProjectToScreen(camera, 640, 480, screen), k.shown);
        // For a point that is not shown only the result counts; the screen values are not checked.
        if (!k.shown) continue;
        EXPECT_NEAR(screen[0], k.sx, 1e-3f);
        EXPECT_NEAR(screen[1], k.sy, 1e-3f);
        EXPECT_GT(screen[2], 0.0f);
        EXPECT_LT(screen[2], 1.0f);
    }
    // Above the middle of the view is higher on the screen.
    post.m_values.place.vPosition[1] = 0.0f;
    post.m_values.place.vPosition[2] = -500.0f;
    post.RebuildPickShape();
    ASSERT_TRUE(post.ProjectToScreen(camera, 640, 480, screen));
    // Screen y grows downwards. With the base at 0 the middle lies 50 above the eye line, so its y
    // is less than 240.
    EXPECT_LT(screen[1], 240.0f);

    // Other characters: their model projects itself; a character that is
    // not visible does not show.
    charatest::FakeLandModel model;
    CRyCharacter walker(8);
    MakeReady(walker, CRyCharacter::HasBit(2));
    walker.AttachLandModel(&model);
    // A marker value: finding it in the result shows that the numbers came from the model and not
    // from the pick shape.
    model.projected[0] = 12.0f;
    ASSERT_TRUE(walker.ProjectToScreen(camera, 640, 480, screen));
    EXPECT_EQ(screen[0], 12.0f);
    world.eventRunning = world.hidesOthers = TRUE;
    EXPECT_FALSE(walker.ProjectToScreen(camera, 640, 480, screen));
    walker.DetachLandModel();
}

}  // namespace
