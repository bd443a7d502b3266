// The command controller's target panel and target cycling: the name
// plate's least width, the frame that a click in it drops the target by,
// the click swallowed while an answer is awaited, the sea battle's gauges,
// and cycling through the targets on screen nearest first.
#include <gtest/gtest.h>

#include <cstdint>

#include "command_fixture.h"
#include "game/model/battlestate.h"

namespace {

using namespace commandtest;

constexpr DWORD kFar = 0x01000004;

class TargetPanelTest : public CommandControllerTest {
protected:
    RecordingHost panelHost;
    CSeaBattleState seaBattle;

    void SetUp() override
    {
        CommandControllerTest::SetUp();
        controller.SetHost(&panelHost);
        controller.SetHud(&panelHost);
        controller.SetWorld(&panelHost);
        controller.SetCommunity(&panelHost);
        Place(kSailor, 10.0f, u"Ana");
        Place(kMerchant, 5.0f, u"Bento");
        Place(kFar, 20.0f, u"Carla");
    }
    void Place(DWORD id, float x, const char16_t* name)
    {
        CCoreCharacter* c = core.FindOrCreateCharacter(int(id));
        c->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        c->m_vPosition[0] = x;
        c->SetName(CString(name));
    }
    int Sounds() const
    {
        int n = 0;
        for (const auto& c : panelHost.calls) n += c.rfind("sound", 0) == 0;
        return n;
    }
    const STargetPanelItem* Find(STargetPanelItem::Kind kind, int sprite = -1) const
    {
        for (int layer = 0; layer < 2; ++layer)
            for (const STargetPanelItem& item : controller.GetPanelItems(layer))
                if (item.kind == kind && (sprite < 0 || item.sprite == sprite)) return &item;
        return nullptr;
    }
};

TEST_F(TargetPanelTest, NamePlateIsAtLeast180AndTheFrameFollowsIt)
{
    EXPECT_EQ(controller.MeasureNamePlate(CString(u"Ana")), 180);
    EXPECT_EQ(controller.MeasureNamePlate(CString(u"12345678901234567890")), 180);   // 160 wide
    EXPECT_EQ(controller.MeasureNamePlate(CString(u"123456789012345678901")), 188);  // 168 + 20

    controller.SelectCharacter(kSailor);
    controller.UpdateTargetPanel();
    ASSERT_TRUE(controller.IsPanelFrameShown());
    const RECT frame = controller.GetPanelItems(0).front().rect;
    EXPECT_EQ(frame.left, 800 - 180);
    EXPECT_EQ(frame.top, 600 - 280);
    EXPECT_EQ(frame.right, 796);
    // Neither rows nor waiting: the frame ends below the status marks.
    EXPECT_EQ(frame.bottom, 600 - 252 + 4);
    const STargetPanelItem* bar = Find(STargetPanelItem::SPRITE, 386);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->rect.left, 800 - 180 + 6);
    EXPECT_EQ(bar->rect.top, 600 - 274);
    EXPECT_EQ(bar->rect.right - bar->rect.left, 180 - 16);
    for (int layer = 0; layer < 2; ++layer)
        for (const STargetPanelItem& item : controller.GetPanelItems(layer))
            EXPECT_EQ(item.tag, CCommandController::kPanelTag);

    // The player's own character, in the list with a name, is never the
    // panel's target.
    Place(kOwn, 1.0f, u"Me");
    ASSERT_TRUE(core.FindCharacter(int(kOwn))->IsOwnCharacter());
    controller.SetTarget({SCommandTarget::KIND_CHARACTER, kOwn});
    controller.UpdateTargetPanel();
    EXPECT_FALSE(controller.IsPanelFrameShown());
    EXPECT_EQ(controller.GetTargetCharacter(), nullptr);

    // No target: no panel, and nothing to click.
    controller.ClearTarget(FALSE);
    controller.UpdateTargetPanel();
    EXPECT_FALSE(controller.IsPanelFrameShown());
    EXPECT_EQ(controller.OnClickTargetPanel({700, 330}), 0);
}

TEST_F(TargetPanelTest, ClickWhileWaitingIsSwallowedAndKeepsTheTarget)
{
    controller.SelectCharacter(kSailor);
    controller.UpdateTargetPanel();
    ASSERT_TRUE(controller.BeginWaiting(7));
    controller.UpdateTargetPanel();
    // The waiting text with its glyph colours, four per glyph.
    const STargetPanelItem* text = nullptr;
    for (const STargetPanelItem& item : controller.GetPanelItems(1))
        if (item.kind == STargetPanelItem::TEXT && item.rect.top == 600 - 248) text = &item;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->glyphColours.size(), std::size_t(4 * text->text.GetLength()));
    EXPECT_GE(text->colour >> 24, 0x7Fu);

    EXPECT_EQ(controller.OnClickTargetPanel({0, 0}), 1);
    EXPECT_EQ(controller.OnClickTargetPanel({700, 330}), 1);
    EXPECT_EQ(controller.GetTarget().id, kSailor);

    controller.ClearPending();
    controller.SelectCharacter(kSailor);
    controller.UpdateTargetPanel();
    EXPECT_EQ(controller.OnClickTargetPanel({10, 10}), 0);
    EXPECT_EQ(controller.GetTarget().id, kSailor);
    EXPECT_EQ(controller.OnClickTargetPanel({700, 330}), 1);
    EXPECT_EQ(controller.GetTarget().id, 0u);
}

// A foe's panel shows its hull (its durability) under the hull's sign in the
// hull's damage colour and its crew (the battle's first value of the ship
// against the third) under the sailors' sign in theirs; the action gauge,
// which no battle notice keeps for another ship, is not shown.
TEST_F(TargetPanelTest, SeaBattlePanelShowsTheFoesHullAndCrewOnTheSecondSide)
{
    CCoreCharacter* sailor = core.FindCharacter(int(kSailor));
    sailor->m_gauge[0] = {7, 9};
    sailor->m_gauge[1] = {95, 120};
    controller.SelectCharacter(kSailor);
    seaBattle.Start(1, 1);
    controller.UpdateTargetPanel();
    EXPECT_EQ(controller.GetPanelItems(0).front().rect.bottom, 600 - 192);
    EXPECT_EQ(Find(STargetPanelItem::BAR), nullptr);
    seaBattle.AddToOpposingSide(LONG(kSailor));
    SSeaBattleShip& ship = seaBattle.Ship(LONG(kSailor));
    ship.nValue[0] = 26;
    ship.nValue[1] = 3;
    ship.nValue[2] = 0;
    controller.UpdateTargetPanel();
    std::vector<STargetPanelItem> bars;
    for (const STargetPanelItem& item : controller.GetPanelItems(1))
        if (item.kind == STargetPanelItem::BAR) bars.push_back(item);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].current, 95);
    EXPECT_EQ(bars[0].maximum, 120);
    EXPECT_EQ(bars[0].colour, 0xFFFF8080u);
    EXPECT_EQ(bars[1].current, 26);
    EXPECT_EQ(bars[1].maximum, 1);  // a maximum of 0 counts as 1
    EXPECT_EQ(bars[1].colour, 0xFFAAFF80u);
    EXPECT_EQ(bars[1].rect.top, 600 - 206);
    EXPECT_EQ(bars[1].rect.right - bars[1].rect.left, 102);
    std::vector<int> signs;
    for (const STargetPanelItem& item : controller.GetPanelItems(1))
        if (item.kind == STargetPanelItem::SPRITE && item.rect.left == 800 - 180 + 36) signs.push_back(item.sprite);
    EXPECT_EQ(signs, (std::vector<int>{186, 187}));
}

TEST_F(TargetPanelTest, SeaBattleGaugesAtTheLargestNumbersKeepTheirColours)
{
    CCoreCharacter* sailor = core.FindCharacter(int(kSailor));
    sailor->m_gauge[1] = {INT32_MAX, INT32_MAX};  // full
    controller.SelectCharacter(kSailor);
    seaBattle.Start(1, 1);
    seaBattle.AddToOpposingSide(LONG(kSailor));
    SSeaBattleShip& ship = seaBattle.Ship(LONG(kSailor));
    ship.nValue[0] = 1;  // low
    ship.nValue[2] = INT32_MAX;
    controller.UpdateTargetPanel();
    std::vector<DWORD> gaugeTexts;  // the texts beside the gauges
    for (const STargetPanelItem& item : controller.GetPanelItems(1))
        if (item.kind == STargetPanelItem::TEXT && item.rect.left == 800 - 120) gaugeTexts.push_back(item.colour);
    EXPECT_EQ(gaugeTexts, (std::vector<DWORD>{0xFFFFFFFFu, 0xFFFF8080u}));
}

TEST_F(TargetPanelTest, CyclingNearestFirstAndWrapping)
{
    // The merchant is the target but no longer on screen: the nearest
    // candidate comes first.
    controller.SetTarget({SCommandTarget::KIND_CHARACTER, kMerchant});
    core.FindCharacter(int(kMerchant))->ClearStateFlags(CHARA_STATE_ACTIVE);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kSailor);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kFar);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kSailor);
    controller.CycleTarget(-1);
    EXPECT_EQ(controller.GetTarget().id, kFar);
}

TEST_F(TargetPanelTest, CyclingTheOnlyCandidateChangesNothing)
{
    core.FindCharacter(int(kMerchant))->ClearStateFlags(CHARA_STATE_ACTIVE);
    core.FindCharacter(int(kFar))->ClearStateFlags(CHARA_STATE_ACTIVE);
    controller.CycleTarget(1);
    ASSERT_EQ(controller.GetTarget().id, kSailor);
    const int sounds = Sounds();
    controller.CycleTarget(1);
    controller.CycleTarget(-1);
    EXPECT_EQ(controller.GetTarget().id, kSailor);
    EXPECT_EQ(Sounds(), sounds);
    // Nothing on screen drops the character target.
    core.FindCharacter(int(kSailor))->ClearStateFlags(CHARA_STATE_ACTIVE);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, 0u);
}

// The own character stands in the character list too, nearest of all: it is
// never a candidate, so cycling steps through the others.
TEST_F(TargetPanelTest, CyclingPassesOverTheOwnCharacter)
{
    Place(kOwn, 0.0f, u"Navigator");
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kMerchant);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kSailor);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kFar);
    controller.CycleTarget(1);
    EXPECT_EQ(controller.GetTarget().id, kMerchant);
}

}  // namespace
