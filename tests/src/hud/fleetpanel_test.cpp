// The fleet panel opened by the part manager over the fixture's own
// character and party: hiding its content, the party pops, the day counter,
// the fortune mark and the tips of its bars.
#include <gtest/gtest.h>

#include <vector>

#include "draw2d/uitables.h"
#include "hud/parts/fleetpanel.h"
#include "hud_fixture.h"

namespace {

// Opens the fleet panel through the part manager for an own character in a party and checks its
// draw list frame by frame. A test changes the character, the party or the cursor, or sends the
// panel a command, then calls Step to update and draw, and finally looks up primitives by id, type
// or place. Command 1 hides or shows the content, 2 chooses the view and 3 takes a pop record. The
// last test needs no panel and checks two static calculations directly.
class FleetPanelTest : public hudtest::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before own_ is used.
        if (HasFatalFailure()) return;
        own_->m_gauge[1] = {300, 400};
        own_->SetStatusField(1, 20);
        own_->SetStatusField(2, 30);
        own_->m_gauge[0] = {5, 9};
        own_->m_values.hud.fatigue = 155;
        // 77 is the id the base fixture gives the own character, so 88 is the only other member
        // and the one whose row the tests look at.
        AddMember(77, 1);
        AddMember(88, 2);
        hud_.OpenParts(1u << PARTS_FLEET);
        panel_ = Part<CFleetPanel>(PARTS_FLEET);
        ASSERT_NE(panel_, nullptr);
        hud_.SendPartCommand(PARTS_FLEET, 2, CFleetPanel::VIEW_LAND);
    }
    void TearDown() override
    {
        hud_.CloseAll(&scene_);
        HudTest::TearDown();
    }
    void AddMember(DWORD id, BYTE nation)
    {
        CRyPartyMember member;
        member.m_dwID = id;
        member.m_strName = u"member";
        member.m_byFlag = nation;
        member.m_wValue[0] = 10;
        member.m_wValue[1] = 20;
        member.m_wValue[2] = 50;
        member.m_wValue[3] = 60;
        party_.AddMember(member);
    }
    void Pop(DWORD id)
    {
        // The record lives only until this helper returns, while its pop is watched over later
        // frames, so the panel must keep a copy and not the address.
        const CFleetPanel::SPopRecord pop{id, 131213};
        EXPECT_EQ(hud_.SendPartCommand(PARTS_FLEET, 3, reinterpret_cast<LONG_PTR>(&pop)), 1);
    }
    std::vector<DWORD> SpriteGraphics(DWORD id) const
    {
        std::vector<DWORD> out;
        for (CDrawPrimitive* p : WithId(panel_->GetDrawLink(), id))
            if (auto* s = dynamic_cast<CSprite*>(p)) out.push_back(s->GetGraphicId());
        return out;
    }
    // Sprites drawn at the member row's icon place (x 18, y 132).
    std::vector<DWORD> RowIcons() const
    {
        std::vector<DWORD> out;
        // The test is for overlap with the band from 132 to 140 and not for an exact top, so an
        // icon and a glow of another height are both counted.
        for (CSprite* s : OfType<CSprite>(panel_->GetDrawLink()))
            if (s->GetRect().left == 18 && s->GetRect().top <= 140 && s->GetRect().bottom >= 132)
                out.push_back(s->GetGraphicId());
        return out;
    }
    POINT Centre(const CDrawPrimitive* p) const
    {
        const RECT r = p->GetScreenRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    CFleetPanel* panel_ = nullptr;
};

TEST_F(FleetPanelTest, HidingTheContentEmptiesThePanelUntilShownAgain)
{
    Step();
    EXPECT_GT(panel_->GetDrawLink()->GetPrimitiveCount(), 10);
    EXPECT_EQ(WithId(panel_->GetDrawLink(), CFleetPanel::ID_DURABILITY).size(), 1u);
    EXPECT_EQ(hud_.SendPartCommand(PARTS_FLEET, 1, 0), 1);
    // Several frames are stepped because the hidden state must last; a later update must not fill
    // the list again.
    for (int frame = 0; frame < 3; ++frame) {
        Step();
        EXPECT_EQ(panel_->GetDrawLink()->GetPrimitiveCount(), 0) << frame;
    }
    EXPECT_EQ(hud_.SendPartCommand(PARTS_FLEET, 1, 1), 1);
    Step();
    EXPECT_EQ(WithId(panel_->GetDrawLink(), CFleetPanel::ID_DURABILITY).size(), 1u);
    EXPECT_EQ(hud_.SendPartCommand(PARTS_FLEET, 7, 0), 0) << "not a command of the panel";
}

TEST_F(FleetPanelTest, AMembersPopShowsInPlaceOfItsFlagUntilItsTimerRunsOut)
{
    // The 2 is the nation that SetUp gave member 88, so this is the graphic its row shows when no
    // pop covers it.
    const DWORD memberFlag = DWORD(GetRankGraphicId(2));
    Step();
    EXPECT_EQ(RowIcons(), (std::vector<DWORD>{memberFlag}));
    Pop(88);
    Step(2.0f);
    EXPECT_EQ(SpriteGraphics(CFleetPanel::ID_POP), (std::vector<DWORD>{131213, 131213})) << "icon and glow";
    EXPECT_EQ(RowIcons(), (std::vector<DWORD>{131213, 131213}));
    // Again within 3.5 s: the timer starts over.
    Pop(88);
    // Five seconds have passed since the first pop but only three since the second, so the pop
    // survives only if the second one restarted the timer.
    Step(3.0f);
    ASSERT_EQ(panel_->GetPops().count(88), 1u);
    EXPECT_EQ(SpriteGraphics(CFleetPanel::ID_POP).size(), 2u);
    // This brings the time since the second pop to 3.6 seconds, past the 3.5 second limit.
    Step(0.6f);
    EXPECT_EQ(panel_->GetPops().count(88), 0u);
    EXPECT_TRUE(SpriteGraphics(CFleetPanel::ID_POP).empty());
    EXPECT_EQ(RowIcons(), (std::vector<DWORD>{memberFlag}));
}

TEST_F(FleetPanelTest, APopForSomeoneOutsideThePartyIsNeverDrawnAndExpires)
{
    Pop(99);
    for (int frame = 0; frame < 3; ++frame) {
        Step(1.0f);
        EXPECT_TRUE(SpriteGraphics(CFleetPanel::ID_POP).empty());
    }
    // After three seconds the pop is still recorded although nothing was drawn for it. The next
    // 0.6 seconds take it past 3.5, so it expires like that of a member.
    EXPECT_EQ(panel_->GetPops().count(99), 1u);
    Step(0.6f);
    EXPECT_EQ(panel_->GetPops().count(99), 0u);
}

TEST_F(FleetPanelTest, TheDayCounterStartsFurtherLeftForMoreDigits)
{
    hud_.SendPartCommand(PARTS_FLEET, 2, CFleetPanel::VIEW_SEA);
    const struct {
        LONG days;
        LONG x;
    } cases[] = {{999, 12}, {5, 20}, {42, 16}};
    // Each further digit moves the start 4 pixels to the left: 5 starts at 20, 42 at 16 and 999 at
    // 12.
    for (const auto& c : cases) {
        own_->m_values.hud.daysAtSea = c.days;
        hud_.SendPartCommand(PARTS_FLEET, 0, 0);
        Step();
        const std::vector<CNumPoly8*> numbers = OfType<CNumPoly8>(panel_->GetDrawLink());
        ASSERT_EQ(numbers.size(), 1u) << c.days;
        EXPECT_EQ(numbers[0]->GetId(), CFleetPanel::ID_DAYS);
        EXPECT_EQ(numbers[0]->GetRect().left, c.x) << c.days;
        EXPECT_EQ(numbers[0]->GetRect().top, 16);
    }
}

TEST_F(FleetPanelTest, TheFortuneMarkFollowsKindAndId)
{
    const struct {
        LONG kind, id;
        int marks;
        DWORD graphic, user;
    } cases[] = {
        {0, 5, 0, 0, 0},
        {23, 5, 0, 0, 0},
        {2, 7, 1, 131303, 2u << 16 | 7},
        {2, 8, 1, 131303, 2u << 16 | 8},
        {22, 0x12345, 1, 131323, 22u << 16 | 0x2345},
    };
    // Kinds 0 and 23 give no mark, and for the others the graphic is 131301 plus the kind. The
    // user value holds the kind in its upper 16 bits and the low 16 bits of the id, so 0x12345 is
    // kept as 0x2345. From 2/7 to 2/8 only the id changes, which must be enough to rebuild the
    // panel.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.id);
        own_->m_values.nFortune[0] = c.kind;
        own_->m_values.nFortune[1] = c.id;
        // The change alone rebuilds the panel.
        Step();
        const std::vector<CDrawPrimitive*> marks = WithId(panel_->GetDrawLink(), CFleetPanel::ID_FORTUNE);
        ASSERT_EQ(int(marks.size()), c.marks);
        // Without a mark the list is empty, so its first element must not be read.
        if (c.marks == 0) continue;
        EXPECT_EQ(dynamic_cast<CSprite*>(marks[0])->GetGraphicId(), c.graphic);
        EXPECT_EQ(marks[0]->GetUserValue(), c.user);
    }
}

TEST_F(FleetPanelTest, TheBarsTipsFollowTheCursor)
{
    // The bars must have been drawn once before the cursor can hit them.
    Step();
    CDrawPrimitive* durability = WithId(panel_->GetDrawLink(), CFleetPanel::ID_DURABILITY).at(0);
    CDrawPrimitive* sailors = WithId(panel_->GetDrawLink(), CFleetPanel::ID_SAILORS).at(0);
    MoveCursor(Centre(durability));
    Step();
    const CDetailInfoBase* first = tips_.GetTip();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetAnchor().left, durability->GetScreenRect().left);
    EXPECT_EQ(first->GetAnchor().top, durability->GetScreenRect().top);
    Step();
    EXPECT_EQ(tips_.GetTip(), first) << "staying on the bar keeps its tip";
    MoveCursor(Centre(sailors));
    Step();
    ASSERT_NE(tips_.GetTip(), nullptr);
    EXPECT_EQ(tips_.GetTip()->GetAnchor().top, sailors->GetScreenRect().top);
    // This point lies away from the bars, so the open tip has to close.
    MoveCursor(POINT{700, 500});
    Step();
    EXPECT_EQ(tips_.GetTip(), nullptr);
    // A member who left the party: its bar opens no tip.
    CDrawPrimitive* member = WithId(panel_->GetDrawLink(), CFleetPanel::ID_MEMBER_DURABILITY).at(0);
    // The bar carries the member's id as its user value, which ties it to the party entry removed
    // next.
    EXPECT_EQ(member->GetUserValue(), 88u);
    party_.RemoveMember(88);
    MoveCursor(Centre(member));
    Step();
    EXPECT_EQ(tips_.GetTip(), nullptr);
}

TEST(FleetPanelRules, FatigueAndProvisionDays)
{
    const struct {
        LONG fatigue, sailors, percent;
    } fatigue[] = {{0, 5, 0}, {1, 5, 1}, {10, 5, 1}, {11, 5, 2}, {155, 5, 16}, {1000, 5, 100}, {50, 0, 0}};
    // The results fit a tenth of the fatigue rounded up, so 11 gives 2 and 155 gives 16. With no
    // sailors the answer is 0.
    for (const auto& c : fatigue)
        EXPECT_EQ(CFleetPanel::FatiguePercent(c.fatigue, c.sailors), c.percent) << c.fatigue << "/" << c.sailors;
    const struct {
        LONG amount, sailors;
        DWORD days;
    } provisions[] = {{0, 10, 0}, {1, 100, 1}, {50, 10, 50}, {50, 0, 500}, {100000, 1, 65535}};
    // The results fit ten times the amount divided by the sailors, rounded up: 1 for 100 sailors
    // still gives one day. No sailors count as one, so 50 gives 500, and the result is held at
    // 65535.
    for (const auto& c : provisions)
        EXPECT_EQ(CFleetPanel::ProvisionDays(c.amount, c.sailors), c.days) << c.amount << "/" << c.sailors;
}

}  // namespace
