// The battle panels opened by the part manager over the sea battle state and
// the land battle members, with a game socket connected on loopback to the
// test game server: the panels' places, the sea panel's modes, reload bars,
// duel countdown, flashes and action button, the land panel's hit points,
// gauge, hiding and tips, and the bars' fills.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "graphics.h"
#include "hud/parts/battlepanel.h"
#include "hud/parts/landbattlepanel.h"
#include "hud/tips/shiptips.h"
#include "hud/tips/texttips.h"
#include "hud_fixture.h"
#include "net/protocol/rysocket.h"
#include "net/tern/tern_log.h"
#include "net/tern/tern_tcp.h"
#include "testserver.h"
#include "game/model/battlestate.h"
#include "world/battle/landbattledeath.h"

namespace battlepanels_test {

using Bytes = std::vector<std::uint8_t>;
// The own ship and land member use kOwn. In the sea tests kFoe is only a target id until a test
// creates a character for it, while the land fixture adds it as an opponent. kBystander joins
// neither side, so selecting it stands for a target that is no opponent.
constexpr LONG kOwn = 77, kFoe = 88, kBystander = 99;
// Cannon items of the tables: 700001 sits at the bow, 700002 on the
// broadside, the test's 700003 at the stern; 700009 has no record.
constexpr LONG kBow = 700001, kSide = 700002, kStern = 700003, kUnknown = 700009;

// The panels get their data from sea_ and land_, which the tests change directly, and their button
// presses end in the send batch of sock_. A test therefore changes the state, lets a Step or a
// part command bring it to the panel, and then looks at the primitives or at Sent().
class BattlePanelTest : public hudtest::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the set-up would go on over a half-built fixture.
        if (HasFatalFailure()) return;
        // The scene set's file has to be on disk before SetSceneSet(2) looks for it.
        dir_.Write("0010/local/gm000002.bin", datagen::MakeGeneratedGraphicSet(2));
        ASSERT_TRUE(graphics_.SetSceneSet(2));
        datagen::PlainRecord stern;
        stern.id = DWORD(kStern);
        stern.name = u"Carronade";
        stern.values = {2, 10, 2, 0, 0, 0, 0, 0, 60, 0};
        LoadTables(With("Cannon", stern));
        scene_.screen = RECT{0, 0, 800, 600};
        sea_.Start(1, 1);
        sea_.AddToOwnSide(kOwn);

        tern_set_log_sink([](void*, const char*, int) {}, nullptr);
        ASSERT_EQ(tern_initialize(nullptr), 0);
        ASSERT_TRUE(sock_.Init());
        ASSERT_TRUE(server_.Start());
        ASSERT_EQ(sock_.Connect("127.0.0.1", server_.Port(), CVESKOnlineGameBaseSocket::MODE_GAME), 0);
        // The connection is completed by polling, so the loop waits until the client has been told
        // and the server holds its end. It gives up after 3000 rounds of at least a millisecond
        // each, about three seconds, so that a dead connection fails the test instead of hanging
        // it.
        for (int i = 0; i < 3000 && !(sock_.IsConnectedNotified() && server_.HasClient()); ++i) {
            sock_.Poll(1);
            usleep(1000);
        }
        ASSERT_TRUE(sock_.IsConnectedNotified());
        stack_ = std::make_unique<CAffairStack>(&core_, &sock_);
        stack_->SetParty(&party_);
    }
    void TearDown() override
    {
        // The parts are closed first, while the scene, the socket and the graphics they were
        // opened with still exist. The base fixture goes last because the steps before it use its
        // members.
        hud_.CloseAll(&scene_);
        server_.Stop();
        sock_.Shutdown();
        tern_set_log_sink(nullptr, nullptr);
        graphics_.ReleaseSceneSets();
        HudTest::TearDown();
    }
    // The messages queued since the last call: category and subtype.
    std::vector<std::string> Sent()
    {
        // The batch is read without being emptied, so each call unpacks it from the start and
        // skips the first seen_ messages. After one click seen_ is 1; a second click makes two
        // messages and only index 1 is returned. An empty batch gives an empty list and sets seen_
        // back to 0.
        std::vector<Bytes> messages;
        if (sock_.GetBatch() && sock_.GetBatchUsed() > 0) {
            EXPECT_TRUE(testserver::UnpackRecord(sock_.GetBatch(), sock_.GetBatchUsed(), messages));
        }
        std::vector<std::string> out;
        for (size_t i = seen_; i < messages.size(); ++i)
            out.push_back(std::to_string(messages[i][0]) + "/" + std::to_string(messages[i][1]));
        seen_ = messages.size();
        return out;
    }
    SSeaBattleShip& OwnShip() { return sea_.Ship(kOwn); }
    // The part is opened by its bit in the manager's mask and then looked up. The result can be
    // null, so callers assert on it before use.
    CBattlePanel* OpenSea()
    {
        hud_.OpenParts(1u << PARTS_BATTLE);
        return Part<CBattlePanel>(PARTS_BATTLE);
    }
    CLandBattlePanel* OpenLand()
    {
        hud_.OpenParts(1u << PARTS_LAND_BATTLE);
        return Part<CLandBattlePanel>(PARTS_LAND_BATTLE);
    }
    // The centre of the action button on screen.
    static POINT ButtonCentre(const CBattleActionButton& action, const CRyDrawLink& link)
    {
        // The button's bounds are relative to the panel's draw link, while clicks are given in
        // screen coordinates.
        const RECT r = link.LocalToScreenRect(action.GetButton()->GetBounds());
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    void Click(POINT at)
    {
        MoveCursor(at);
        // The step lets the interface take in the new cursor place before the button goes down.
        // Press and release follow at the same point with no step between them.
        Step();
        hud_.OnLButtonDown(0, at.x, at.y);
        hud_.OnLButtonUp(0, at.x, at.y);
    }
    const CDetailInfoBase* Tip() const { return tips_.GetTip(); }
    static RECT Rect(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

    CSeaBattleState sea_;
    CLandBattleMembers land_;
    CLandBattleWindowHolder deathWindow_;
    CRySocket sock_;
    testserver::CTestGameServer server_;
    // The number of messages in the batch that Sent() has already handed out.
    size_t seen_ = 0;
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(BattlePanelTest, BothPanelsSitAtTheBottomRightByTheScreensWidth)
{
    struct Case {
        LONG width, height;
        // Both panels are 158 high and end at the bottom edge. The land panel is 164 wide at the
        // right edge in each case, so 1024 gives 860. The sea panel changes its rule: 1023 - 188 =
        // 835, but 1024 - 132 - 228 = 664.
        RECT sea, land;
    } cases[] = {
        // Narrower than 1024: 188 wide at the right edge.
        {1023, 700, Rect(835, 542, 1023, 700), Rect(859, 542, 1023, 700)},
        // From 1024: 228 wide, 132 from the right edge.
        {1024, 768, Rect(664, 610, 892, 768), Rect(860, 610, 1024, 768)},
        {800, 600, Rect(612, 442, 800, 600), Rect(636, 442, 800, 600)},
    };
    const CBattlePanel* sea = OpenSea();
    const CLandBattlePanel* land = OpenLand();
    ASSERT_NE(sea, nullptr);
    ASSERT_NE(land, nullptr);
    for (const Case& c : cases) {
        scene_.screen = RECT{0, 0, c.width, c.height};
        // The panels stay open through all cases, so this call has to move existing ones. The last
        // case goes from a wide screen back to a narrow one and shows that the wide placing does
        // not stick.
        hud_.OnScreenSizeChange();
        EXPECT_TRUE(SameRect(sea->GetPanelRectangle(), c.sea)) << c.width;
        EXPECT_TRUE(SameRect(sea->GetDrawLink()->GetScreenRect(), c.sea)) << c.width;
        EXPECT_TRUE(SameRect(land->GetPanelRectangle(), c.land)) << c.width;
    }
}

TEST_F(BattlePanelTest, TheModeCommandRebuildsOnlyForANewModeAndMinusOneEmptiesThePanel)
{
    // An entry holds the cannon's id, its item and its reload value.
    OwnShip().cannons = {{11, kBow, 0}};
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    // Opening the part builds nothing; the primitives come with the first mode command.
    EXPECT_EQ(panel->GetMode(), CBattlePanel::MODE_NONE);
    EXPECT_EQ(panel->GetDrawLink()->GetPrimitiveCount(), 0);
    EXPECT_EQ(hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY), 1);
    const CDrawPrimitive* bar = &panel->GetCannonBar(0);
    // A bar that is in use belongs to the panel's draw link.
    ASSERT_EQ(bar->GetOwner(), panel->GetDrawLink());
    const int count = panel->GetDrawLink()->GetPrimitiveCount();
    // The same mode again keeps everything, even a cannon list that changed.
    OwnShip().cannons = {{11, kBow, 0}, {12, kSide, 0}};
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY);
    EXPECT_EQ(panel->GetDrawLink()->GetPrimitiveCount(), count);
    EXPECT_EQ(panel->GetCannonBar(1).GetState(), CBattleCannonBar::STATE_UNBOUND);
    // -1 empties it; the mode again binds the new list.
    hud_.SendPartCommand(PARTS_BATTLE, 0, -1);
    EXPECT_EQ(panel->GetDrawLink()->GetPrimitiveCount(), 0);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY);
    // A reload value of 0 still counts as reloading, which tells a bound bar from an unbound one.
    EXPECT_EQ(panel->GetCannonBar(1).GetState(), CBattleCannonBar::STATE_RELOADING);
    // Commands past 2 are not the panel's.
    EXPECT_EQ(hud_.SendPartCommand(PARTS_BATTLE, 3, 0), 0);
}

TEST_F(BattlePanelTest, CannonsArePlacedByTheirRecordAndThoseWithoutOneLeaveTheirPairEmpty)
{
    OwnShip().cannons = {{11, kSide, 0},  {12, kBow, 0},  {0, kSide, 0},  {13, kUnknown, 0},
                         {14, kStern, 0}, {15, kSide, 0}, {16, kSide, 0}, {17, kSide, 0}};
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY);
    struct Expect {
        LONG cannon;
        // Only shown broadside cannons move the next one down, by 12 pixels: cannons 11, 15 and 16
        // stand at 50, 62 and 74. The entry with id 0 is also a broadside item but takes no place,
        // or cannon 15 would stand at 74.
        POINT bar;
    } expected[CBattlePanel::kCannons] = {{11, {73, 50}},  {12, {73, 32}}, {0, {}},       {0, {}},
                                          {14, {73, 116}}, {15, {73, 62}}, {16, {73, 74}}};
    // A bar's index is the cannon's index in the ship's list. The entries at 2 and 3 leave their
    // bars unbound and nothing moves up, so cannon 14 stays at index 4.
    for (int i = 0; i < CBattlePanel::kCannons; ++i) {
        const CBattleCannonBar& bar = panel->GetCannonBar(i);
        if (expected[i].cannon == 0) {
            EXPECT_EQ(bar.GetState(), CBattleCannonBar::STATE_UNBOUND) << i;
            continue;
        }
        EXPECT_EQ(bar.GetCannonId(), expected[i].cannon) << i;
        EXPECT_EQ(bar.GetRect().left, expected[i].bar.x) << i;
        EXPECT_EQ(bar.GetRect().top, expected[i].bar.y) << i;
        EXPECT_EQ(bar.GetUserValue(), DWORD(expected[i].cannon)) << i;
    }
    // The eighth cannon is not shown.
    for (int i = 0; i < CBattlePanel::kCannons; ++i) EXPECT_NE(panel->GetCannonBar(i).GetCannonId(), 17) << i;
}

TEST_F(BattlePanelTest, ReloadValuesFillTheBarsInTheirStateColours)
{
    OwnShip().cannons = {{11, kSide, 0}};
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY);
    const CBattleCannonBar& bar = panel->GetCannonBar(0);
    // The frame graphic is 32 wide: the fill runs from left + 5 over 26
    // pixels at most.
    struct Case {
        BYTE reload;
        int state;
        // The width is 26 * reload / 100, so 99 gives 25.74. A value above 0 gets at least one
        // pixel, which lifts 1 from 0.26 to 1.0, and values over 100 stay at 26.
        float width;
        D3DCOLOR colour;
    } cases[] = {
        {100, CBattleCannonBar::STATE_READY, 26.0f, 0xFFFF8080},
        {99, CBattleCannonBar::STATE_RELOADING, 25.74f, 0xFFFFFF80},
        {1, CBattleCannonBar::STATE_RELOADING, 1.0f, 0xFFFFFF80},
        {0, CBattleCannonBar::STATE_RELOADING, 0.0f, 0xFFFFFF80},
        {199, CBattleCannonBar::STATE_READY, 26.0f, 0xFFFF8080},
    };
    for (const Case& c : cases) {
        OwnShip().cannons[0].byCount = c.reload;
        // The bar takes the ship's reload value during the step, with no part command needed.
        Step();
        EXPECT_EQ(bar.GetValue(), c.reload);
        EXPECT_EQ(bar.GetState(), c.state) << int(c.reload);
        CBattleBarBase::SFill fill[2];
        const RECT s = bar.GetScreenRect();
        ASSERT_EQ(bar.GetFills(s, fill), 1);
        EXPECT_FLOAT_EQ(fill[0].left, float(s.left + 5));
        EXPECT_NEAR(fill[0].right - fill[0].left, c.width, 0.01f) << int(c.reload);
        EXPECT_FLOAT_EQ(fill[0].bottom - fill[0].top, 4.0f);
        EXPECT_EQ(fill[0].colour, c.colour) << int(c.reload);
    }
    // From 200 the fill pulses: red with the blink in green and blue.
    OwnShip().cannons[0].byCount = 230;
    Step();
    // The pulse runs on time, so the bar has to ask for a redraw here although its value has not
    // changed.
    hud_.Update(0.016f);
    EXPECT_TRUE(bar.IsDirty());
    CBattleBarBase::SFill fill[2];
    bar.GetFills(bar.GetScreenRect(), fill);
    EXPECT_EQ(bar.GetState(), CBattleCannonBar::STATE_FULL);
    // The blink's strength depends on the time passed, so only its form is tested: alpha and red
    // full, green and blue equal.
    EXPECT_EQ(fill[0].colour & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ((fill[0].colour >> 8) & 0xFF, fill[0].colour & 0xFF);
}

TEST_F(BattlePanelTest, TheDuelCountdownShowsANewValueAtOnceAndSinksOneUnitInAboutASecond)
{
    OwnShip().nTargetId = kFoe;
    OwnShip().nTargetValue = 5;
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_DUEL);
    const CCombatTimeBar& bar = panel->GetTimeBar();
    EXPECT_FLOAT_EQ(bar.GetShown(), 5.0f);
    struct Case {
        float after;
        // The bar sinks by 0.95 a second and stops one whole unit below the value received. From
        // 5, half a second gives 5 - 0.475 = 4.525 and one second 4.05; at 1.1 seconds 3.955 would
        // be too low, so it holds at 4.0 and is still there at 3.0.
        float shown;
    } cases[] = {{0.5f, 4.525f}, {1.0f, 4.05f}, {1.1f, 4.0f}, {3.0f, 4.0f}};
    float elapsed = 0.0f;
    for (const Case& c : cases) {
        // The times in the table count from the start, so elapsed carries over from case to case.
        // The small tolerance keeps rounding in the repeated 0.05 sums from dropping a case's last
        // step.
        while (elapsed + 0.05f <= c.after + 1e-4f) {
            Step(0.05f);
            elapsed += 0.05f;
        }
        EXPECT_NEAR(bar.GetShown(), c.shown, 0.01f) << c.after;
    }
    CBattleBarBase::SFill fill[2];
    const RECT s = bar.GetScreenRect();
    bar.GetFills(s, fill);
    // Six units fill the bar, and the fill leaves one pixel free on both sides, hence the 2 taken
    // off the width.
    EXPECT_NEAR(fill[0].right - fill[0].left, 4.0f / 6.0f * float(s.right - s.left - 2), 0.01f);
    EXPECT_EQ(fill[0].colour, 0xFFFF8080u);
    // A new value shows at once.
    OwnShip().nTargetValue = 2;
    Step(0.05f);
    // The step that brings the new value does not sink it as well, so exactly 2.0 is shown.
    EXPECT_FLOAT_EQ(bar.GetShown(), 2.0f);
}

TEST_F(BattlePanelTest, AFlashDuringAFlashStartsAgainAtFullStrength)
{
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_DUEL);
    // Command 1 flashes the own side and command 2 the opponent's.
    EXPECT_EQ(hud_.SendPartCommand(PARTS_BATTLE, 1, 0), 1);
    Step(1.0f);
    // A flash starts at 2.0 and counts down in seconds. Its alpha falls faster than the time: 192
    // at 2.0 but 48 at 1.0, a quarter of the strength at half the time.
    EXPECT_FLOAT_EQ(panel->GetOwnFlash(), 1.0f);
    EXPECT_EQ(CBattlePanel::GetBattleFlashColour(panel->GetOwnFlash()), 0x30FF8040u);
    hud_.SendPartCommand(PARTS_BATTLE, 1, 0);
    // The second command sets the time back to 2.0; adding to the rest would have given 3.0.
    EXPECT_FLOAT_EQ(panel->GetOwnFlash(), 2.0f);
    EXPECT_EQ(CBattlePanel::GetBattleFlashColour(panel->GetOwnFlash()), 0xC0FF8040u);
    EXPECT_EQ(hud_.SendPartCommand(PARTS_BATTLE, 2, 0), 1);
    // The step is longer than a whole flash, so this also shows that the counters stop at 0 and do
    // not go negative.
    Step(3.0f);
    EXPECT_FLOAT_EQ(panel->GetOwnFlash(), 0.0f);
    EXPECT_FLOAT_EQ(panel->GetOpponentFlash(), 0.0f);
    EXPECT_EQ(CBattlePanel::GetBattleFlashColour(0.0f), 0u);
    // The flashed background: the still again over itself, additive.
    hud_.SendPartCommand(PARTS_BATTLE, 2, 0);
    Step();
    int glows = 0;
    // The colour is worked out from the flash time left after the step, so the match does not
    // depend on how long that step was.
    for (CDrawPrimitive* p : WithId(panel->GetDrawLink(), CBattlePanel::ID_BACKGROUND))
        if (p->GetColour() == CBattlePanel::GetBattleFlashColour(panel->GetOpponentFlash())) ++glows;
    EXPECT_EQ(glows, 1);
}

TEST_F(BattlePanelTest, TheDuelValuesCarryTheirModifiersAndTheOpponentsSailorsOnlyWhenItIsThere)
{
    own_->SetStatusField(1, 40);
    SSeaBattleShip& ship = OwnShip();
    ship.nTargetId = kFoe;
    ship.nTargetValue = 5;
    ship.duel[0].wValue[0] = 12;
    ship.duel[0].wValue[1] = 34;
    // Modifiers are counted one higher than the values they colour: byModifier[1] belongs to
    // wValue[0] and byModifier[2] to wValue[1]. With 150 the own 12 gets the raised colour, and
    // with 50 the opponent's 78 gets the lowered one. Values whose modifier is left alone stay
    // black.
    ship.duel[0].byModifier[1] = 150;
    ship.duel[1].wValue[0] = 56;
    ship.duel[1].wValue[1] = 78;
    ship.duel[1].byModifier[2] = 50;
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_DUEL);
    auto numbers = [&] {
        std::vector<std::pair<DWORD, D3DCOLOR>> out;
        // The order of the list is part of the test: sailors first, then each value as a pair of
        // own and opponent, so 12 and 56 come before 34 and 78.
        for (CGold8Poly* g : OfType<CGold8Poly>(panel->GetDrawLink()))
            out.emplace_back(g->GetValue(), g->GetEffectColour());
        return out;
    };
    using V = std::vector<std::pair<DWORD, D3DCOLOR>>;
    const D3DCOLOR none = 0xFF000000, up = 0xFFFF8080, down = 0xFF80AAFF;
    EXPECT_EQ(numbers(), (V{{40, none}, {12, up}, {56, none}, {34, none}, {78, down}}));
    // Until now the target id had no character behind it, so the opponent's sailors were left out.
    // Once it exists, a plain step is enough to put its 25 in second place.
    auto* foe = core_.FindOrCreateCharacter(int(kFoe));
    ASSERT_NE(foe, nullptr);
    foe->SetStatusField(1, 25);
    Step();
    EXPECT_EQ(numbers(), (V{{40, none}, {25, none}, {12, up}, {56, none}, {34, none}, {78, down}}));
}

TEST_F(BattlePanelTest, TheActionButtonSendsOnceASecondAndIsGreyInDuelStateTwoButKeepsItsTip)
{
    OwnShip().nTargetId = kFoe;
    OwnShip().nTargetValue = 5;
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_DUEL);
    Step();
    const POINT at = ButtonCentre(panel->GetAction(), *panel->GetDrawLink());
    // Drops whatever was queued before, so that the next call reports the click alone.
    Sent();
    Click(at);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"13/6"}));
    Step(0.5f);
    Click(at);
    EXPECT_TRUE(Sent().empty());
    // With the 0.5 before it this makes 1.1 seconds since the message went out, just past the
    // one-second wait.
    Step(0.6f);
    Click(at);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"13/6"}));
    // Duel state 2: disabled, no press, but the tip still shows.
    OwnShip().byDuelState = 2;
    // This is longer than the wait between two messages, so the click below can fail only because
    // the button is disabled.
    Step(2.0f);
    // The cursor leaves the button first, so the tip has to open anew while the button is disabled
    // and cannot be one left from before.
    MoveCursor(POINT{0, 0});
    Step();
    EXPECT_EQ(Tip(), nullptr);
    MoveCursor(at);
    Step();
    EXPECT_TRUE(panel->GetAction().GetButton()->IsDisabled());
    ASSERT_NE(dynamic_cast<const CDetailInfoTip*>(Tip()), nullptr);
    EXPECT_EQ(dynamic_cast<const CDetailInfoTip*>(Tip())->GetData().text.GetString(), tiptest::M(844));
    Click(at);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(BattlePanelTest, ACannonUnderTheCursorOpensItsBattleTipAndLeavingItClosesIt)
{
    OwnShip().cannons = {{11, kBow, 120}};
    CBattlePanel* panel = OpenSea();
    ASSERT_NE(panel, nullptr);
    hud_.SendPartCommand(PARTS_BATTLE, 0, CBattlePanel::MODE_GUNNERY);
    Step();
    const RECT bar = panel->GetCannonBar(0).GetScreenRect();
    MoveCursor(POINT{bar.left + 2, bar.top + 2});
    Step();
    const auto* tip = dynamic_cast<const CDetailInfoCannonBattle*>(Tip());
    ASSERT_NE(tip, nullptr);
    // The tip's cannonId holds the item number 700001, not the id 11 that the ship's list and the
    // bar use.
    EXPECT_EQ(tip->GetData().cannonId, kBow);
    MoveCursor(POINT{-50, -50});
    Step();
    EXPECT_EQ(Tip(), nullptr);
}

// ---- The land battle panel -------------------------------------------------------------

class LandPanelTest : public BattlePanelTest {
protected:
    void SetUp() override
    {
        BattlePanelTest::SetUp();
        if (HasFatalFailure()) return;
        land_.Start(1);
        ASSERT_TRUE(land_.AddMember(kOwn, TRUE, FALSE));
        // 19 of 100 lies just under a fifth and shows red, while the opponent's 20 of 100 is
        // exactly a fifth and stays white.
        land_.SetMemberLife(kOwn, 100, 19);
        land_.SetFirstValue(kOwn, 30, 0);
        // The 0x4000 given with the second value brings up the raised colour; the first value has
        // 0 there and stays white.
        land_.SetSecondValue(kOwn, 40, 0x4000);
        ASSERT_TRUE(land_.AddMember(kFoe, FALSE, FALSE));
        land_.SetMemberLife(kFoe, 100, 20);
        land_.SetOwnGauge(150);
        // The panel is opened after the members are filled in, so its first build already shows
        // them.
        panel_ = OpenLand();
        ASSERT_NE(panel_, nullptr);
    }
    // The outlined texts of the panel: text and colour, in list order.
    std::vector<std::pair<std::u16string, D3DCOLOR>> Texts() const
    {
        std::vector<std::pair<std::u16string, D3DCOLOR>> out;
        for (CImageFont* t : OfType<CImageFont>(panel_->GetDrawLink())) out.emplace_back(t->GetText(), t->GetColour());
        return out;
    }
    POINT OnHitPoints() const
    {
        // The first primitive with this id is taken, so the panel must not be hidden: an empty
        // list has no front. Ten pixels in from the corner lies inside the picture.
        const RECT r = WithId(panel_->GetDrawLink(), CLandBattlePanel::ID_HIT_POINTS).front()->GetScreenRect();
        return POINT{r.left + 10, r.top + 10};
    }
    CLandBattlePanel* panel_ = nullptr;
};

TEST_F(LandPanelTest, HitPointsBelowAFifthAreRedAndTheTargetSideFollowsTheSelection)
{
    Step();
    using T = std::vector<std::pair<std::u16string, D3DCOLOR>>;
    // Low hit points and a raised value share one colour; the two names tell which reason applies
    // to a text.
    const D3DCOLOR red = 0xFFFF8080, white = 0xFFFFFFFF, raised = 0xFFFF8080;
    EXPECT_EQ(Texts(), (T{{u"  19", red}, {u"  30", white}, {u"  40", raised}}));
    // A selected opponent adds its side; one that is no opponent is none.
    land_.StoreTarget(kBystander);
    Step();
    EXPECT_EQ(panel_->GetTargetShown(), 0);
    land_.StoreTarget(kFoe);
    Step();
    EXPECT_EQ(panel_->GetTargetShown(), kFoe);
    // The opponent's three texts follow the own ones. Its two values were not set and show as 0,
    // padded with blanks to four places like the rest.
    EXPECT_EQ(
        Texts(),
        (T{{u"  19", red}, {u"  30", white}, {u"  40", raised}, {u"  20", white}, {u"   0", white}, {u"   0", white}}));
    std::vector<CLandBattleHpBar*> bars = OfType<CLandBattleHpBar>(panel_->GetDrawLink());
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1]->GetRect().left, 86);
    // The bar's user value packs the maximum into the upper 16 bits and the current points into
    // the lower: 100 * 65536 + 20 = 6553620.
    EXPECT_EQ(bars[1]->GetUserValue(), DWORD(100 << 16 | 20));
}

TEST_F(LandPanelTest, TheGaugeCommandMovesOnlyTheGauge)
{
    Step();
    EXPECT_EQ(panel_->GetGauge().GetValue(), 150);
    // The first primitive's address and the count serve as a mark: a rebuild would be expected to
    // disturb them, moving the gauge must not.
    const CDrawPrimitive* first = panel_->GetDrawLink()->First();
    const int count = panel_->GetDrawLink()->GetPrimitiveCount();
    land_.SetOwnGauge(40);
    // The hit points change too, but the gauge command must leave their text at 19 until command 0
    // rebuilds the panel.
    land_.SetMemberLife(kOwn, 100, 80);
    EXPECT_EQ(hud_.SendPartCommand(PARTS_LAND_BATTLE, 1, 0), 1);
    Step();
    EXPECT_EQ(panel_->GetGauge().GetValue(), 40);
    EXPECT_EQ(panel_->GetGauge().GetUserValue(), 40u);
    EXPECT_EQ(panel_->GetDrawLink()->First(), first);
    EXPECT_EQ(panel_->GetDrawLink()->GetPrimitiveCount(), count);
    EXPECT_EQ(Texts().front().first, u"  19");
    // Command 0 rebuilds: the new hit points show.
    hud_.SendPartCommand(PARTS_LAND_BATTLE, 0, 0);
    Step();
    EXPECT_EQ(Texts().front().first, u"  80");
    EXPECT_EQ(hud_.SendPartCommand(PARTS_LAND_BATTLE, 5, 0), 0);
}

TEST_F(LandPanelTest, HidingEmptiesThePanelAndClosesItsTipAndTheDeathWindowStopsTips)
{
    Step();
    MoveCursor(OnHitPoints());
    Step();
    ASSERT_NE(dynamic_cast<const CDetailInfoTip*>(Tip()), nullptr);
    EXPECT_EQ(dynamic_cast<const CDetailInfoTip*>(Tip())->GetData().text.GetString(), tiptest::M(896));
    // Command 4 hides the panel with 0 and shows it again with 1. The cursor stays where it is, so
    // the tip has to close because its place is gone.
    EXPECT_EQ(hud_.SendPartCommand(PARTS_LAND_BATTLE, 4, 0), 1);
    Step();
    EXPECT_EQ(panel_->GetDrawLink()->GetPrimitiveCount(), 0);
    EXPECT_EQ(Tip(), nullptr);
    hud_.SendPartCommand(PARTS_LAND_BATTLE, 4, 1);
    Step();
    EXPECT_GT(panel_->GetDrawLink()->GetPrimitiveCount(), 0);
    // The death window: no tip opens over the same place.
    MoveCursor(POINT{-50, -50});
    Step();
    deathWindow_.Show(nullptr);
    MoveCursor(OnHitPoints());
    Step();
    EXPECT_EQ(Tip(), nullptr);
    deathWindow_.Close();
    // The cursor has not moved since the window closed; the tip opens because the place under it
    // is looked at again in the step.
    Step();
    EXPECT_NE(Tip(), nullptr);
}

TEST_F(LandPanelTest, TheItemPictureAndTheActionButtonFollowTheOwnBattleItem)
{
    struct Case {
        LONG item;
        SStillKey picture;
        BOOL enabled;
    } cases[] = {{0, {2, 99, 1001}, TRUE}, {-1, {2, 99, 1005}, FALSE}};
    for (const Case& c : cases) {
        land_.SetOwnValueC(c.item);
        // Command 2 brings the changed item to the picture.
        hud_.SendPartCommand(PARTS_LAND_BATTLE, 2, 0);
        Step();
        auto pictures = WithId(panel_->GetDrawLink(), CLandBattlePanel::ID_ITEM);
        ASSERT_EQ(pictures.size(), 1u);
        const auto* still = dynamic_cast<const CStillSprite*>(pictures[0]);
        ASSERT_NE(still, nullptr);
        EXPECT_EQ(still->GetGroup(), c.picture.group) << c.item;
        EXPECT_EQ(still->GetNumber(), c.picture.number) << c.item;
        // For item -1 the user value is the same bits read as unsigned, 0xFFFFFFFF.
        EXPECT_EQ(pictures[0]->GetUserValue(), DWORD(c.item));
        EXPECT_EQ(!panel_->GetAction().GetButton()->IsDisabled(), c.enabled) << c.item;
    }
    land_.SetOwnValueC(0);
    // The last case left the button disabled, and no command 2 is sent here: the step alone has to
    // enable it, or the clicks below would send nothing.
    Step();
    const POINT at = ButtonCentre(panel_->GetAction(), *panel_->GetDrawLink());
    Sent();
    Click(at);
    // This second click falls within the wait after the first, so the two together give one
    // message.
    Click(at);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"18/3"}));
    Step(1.0f);
    Click(at);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"18/3"}));
}

// ---- The bars ------------------------------------------------------------------------------

TEST_F(BattlePanelTest, TheLandBarsSplitTheGaugeInTwoAndScaleHitPointsTo52Pixels)
{
    CLandBattleBar gauge;
    CBattleBarBase::SFill fill[2];
    // The fills do not follow the right edge: the gauge's second half starts at 28 and can reach
    // 53, well past 32. Only the left, top and bottom matter here.
    const RECT at{0, 0, 32, 16};
    struct GaugeCase {
        int value;
        // Each half covers 100 points over 25 pixels, a quarter pixel a point, with one pixel as
        // the least for a value above 0: 2 gives 1.0 instead of 0.5. At 150 the first half is full
        // and changes colour, and the second has 50 * 0.25 = 12.5. Values over 200 fill both.
        float widths[2];
        D3DCOLOR colours[2];
    } gauges[] = {
        {0, {0.0f, 0.0f}, {0xFFFFFF00, 0xFFFFFF00}},     {2, {1.0f, 0.0f}, {0xFFFFFF00, 0xFFFFFF00}},
        {99, {24.75f, 0.0f}, {0xFFFFFF00, 0xFFFFFF00}},  {100, {25.0f, 0.0f}, {0xFFFF8080, 0xFFFFFF00}},
        {150, {25.0f, 12.5f}, {0xFFFF8080, 0xFFFFFF00}}, {250, {25.0f, 25.0f}, {0xFFFF8080, 0xFFFF8080}},
    };
    for (const GaugeCase& c : gauges) {
        gauge.Setup(c.value, 0, 0);
        // Both halves are reported even when their width is 0.
        ASSERT_EQ(gauge.GetFills(at, fill), 2);
        for (int i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(fill[i].left, i == 0 ? 1.0f : 28.0f);
            EXPECT_FLOAT_EQ(fill[i].right - fill[i].left, c.widths[i]) << c.value << " " << i;
            EXPECT_EQ(fill[i].colour, c.colours[i]) << c.value << " " << i;
        }
    }
    CLandBattleHpBar hp;
    struct HpCase {
        int current, maximum;
        // The width is 52 * current / maximum, held between one pixel and 52 once there are
        // points: 1 of 100 gives 1.0 instead of 0.52, and 150 of 100 gives 52. A maximum of 0
        // shows a full bar and must not lead to a division by zero.
        float width;
    } points[] = {{0, 100, 0.0f}, {1, 100, 1.0f}, {50, 100, 26.0f}, {150, 100, 52.0f}, {5, 0, 52.0f}};
    for (const HpCase& c : points) {
        hp.Setup(c.current, c.maximum, 0, 0);
        ASSERT_EQ(hp.GetFills(at, fill), 1);
        EXPECT_FLOAT_EQ(fill[0].right - fill[0].left, c.width) << c.current << "/" << c.maximum;
        EXPECT_FLOAT_EQ(fill[0].bottom, 15.0f);
        EXPECT_EQ(fill[0].colour, 0xFFFF80FFu);
    }
}

}  // namespace battlepanels_test
