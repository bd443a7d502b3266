// The skill strip and its lists, opened by the part manager on an 800-pixel
// screen: the layout of every mode, the entries of the quick-slot and skill
// lists, the right click, the act bar, the requests' failures, events and
// the command mode; and the row of set-skill buttons.
#include <gtest/gtest.h>

#include <vector>

#include "draw2d/quickslot.h"
#include "draw2d/stillcache.h"
#include "hud/parts/skillpanel.h"
#include "hud_fixture.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/rysocket.h"

namespace {

// Tests CSkillPanel through the part manager, with the answers put straight into the holders
// instead of coming over the network. A test fills holders_.skills or holders_.slots, then sets a
// mode, and reads the result from the panel's button list and draw link. The fill has to come
// first, because the entries are checked right after SetMode without a Step. Changes outside the
// panel, such as an answer while waiting, a running event or the gauge, are checked after the next
// Step.
class SkillPanelTest : public hudtest::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the check is repeated
        // here to avoid going on with a half-built fixture.
        if (HasFatalFailure()) return;
        UseGeneratedStillCaches();
        ASSERT_TRUE(OpenBaseStillCaches());
        // An unconnected game socket: every request fails to go out.
        stack_ = std::make_unique<CAffairStack>(&core_, &socket_);
        stack_->SetParty(&party_);
        hud_.OpenParts(1u << PARTS_SKILL);
        panel_ = Part<CSkillPanel>(PARTS_SKILL);
        ASSERT_NE(panel_, nullptr);
    }
    // Closes the parts first, while the still caches and the base fixture still exist. gtest also
    // runs this after a SetUp that stopped early, so nothing here may rely on panel_.
    void TearDown() override
    {
        hud_.CloseAll(&scene_);
        CloseAllStillCaches();
        HudTest::TearDown();
    }
    // Usable skills 1, 2, ... with cost 10 x n (stills 1 to 3 exist).
    void FillSkills(int count)
    {
        // A count of 0 still fills the holder: that is an empty answer, not a missing one, and a
        // waiting panel reacts to it. The count must fit m_entries; the largest used here is 21.
        auto notice = std::make_unique<CCharaSkillNotifyObj>();
        notice->m_nCount = count;
        for (int i = 0; i < count; ++i) {
            notice->m_entries[i].nSkill = 1 + i;
            notice->m_entries[i].dwValue2 = DWORD(10 * (i + 1));
        }
        holders_.skills.Fill(*notice);
    }
    // Quick slots: ids in order (0 empty); the first an item, the others
    // skills of cost 5 x index.
    void FillSlots(const std::vector<DWORD>& ids)
    {
        CQuickSlotUseNotifyObj notice;
        notice.m_uses.SetSize(INT_PTR(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) {
            notice.m_uses[INT_PTR(i)].a = ids[i];
            // The kind goes by position, not by id: {0, 12, 13} marks slot 0 as the item though
            // its id is 0, and an empty slot further back gets the skill kind.
            notice.m_uses[INT_PTR(i)].kind = i == 0 ? 1 : 0;
            notice.m_uses[INT_PTR(i)].c = 3;
            notice.m_uses[INT_PTR(i)].f = DWORD(5 * i);
        }
        holders_.slots.Fill(notice);
    }
    // The pointers stay the panel's and come in list order. Ask again after a mode change instead
    // of keeping an old result.
    std::vector<const COperationButton*> Buttons() const
    {
        std::vector<const COperationButton*> out;
        const COperationButtonList& list = panel_->GetButtons();
        // GetNext moves pos on as it returns the element, so the loop has no step of its own.
        for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
        return out;
    }
    // Leaves out the panel's other buttons by their command ids. Quick-slot entries carry
    // 0x800000, so slot 8 is 0x800008 and still passes the limit.
    std::vector<const COperationButton*> Entries() const
    {
        std::vector<const COperationButton*> out;
        for (const COperationButton* b : Buttons())
            if (b->GetCommandId() < 0x1000000) out.push_back(b);
        return out;
    }
    // A screen point on a button's normal image.
    POINT On(const COperationButton* b) const
    {
        // Button rectangles are relative to the draw link, while the cursor and mouse calls take
        // screen points, hence the conversion. Three pixels in keeps the point off the border.
        const RECT r = panel_->GetDrawLink()->LocalToScreenRect(b->GetImage(COperationButton::IMAGE_NORMAL)->GetRect());
        return POINT{r.left + 3, r.top + 3};
    }

    CRySocket socket_;
    CSkillPanel* panel_ = nullptr;
};

TEST_F(SkillPanelTest, ThePanelsEdgeFollowsTheModeAndTheSkillCount)
{
    // The right edge and the top stay fixed and only left and bottom move. The skill list grows by
    // 32 pixels a column: 15 skills take 142, the 16th opens a new column (174) and the 21st
    // another (206). Hidden means zero width, with left at 800.
    const struct {
        int mode;
        int skills;
        LONG left, bottom;
    } cases[] = {
        {CSkillPanel::MODE_STRIP, 0, 800 - 34, 36 + 166},    {CSkillPanel::MODE_SLOTS_WAITING, 0, 800 - 34, 36 + 166},
        {CSkillPanel::MODE_SLOTS, 0, 800 - 160, 36 + 232},   {CSkillPanel::MODE_SKILLS, 15, 800 - 142, 36 + 166},
        {CSkillPanel::MODE_SKILLS, 16, 800 - 174, 36 + 166}, {CSkillPanel::MODE_SKILLS, 21, 800 - 206, 36 + 166},
        {CSkillPanel::MODE_HIDDEN, 0, 800, 36 + 166},
    };
    // One panel runs through all rows, so each mode also has to replace the layout of the one
    // before.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " skills " << c.skills);
        FillSkills(c.skills);
        panel_->SetMode(c.mode);
        const RECT r = panel_->GetPanelRect();
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.top, 36);
        EXPECT_EQ(r.right, 800);
        EXPECT_EQ(r.bottom, c.bottom);
        // The draw link has to move with the panel, or the buttons placed relative to it would be
        // drawn and hit in the wrong place.
        EXPECT_EQ(panel_->GetDrawLink()->GetScreenRect().left, c.left);
        if (c.mode == CSkillPanel::MODE_SKILLS) {
            EXPECT_EQ(int(Entries().size()), c.skills);
        }
    }
    // Relies on MODE_HIDDEN being the last row of the table.
    EXPECT_TRUE(Buttons().empty()) << "the hidden panel has no buttons";
}

TEST_F(SkillPanelTest, NineQuickSlotsFillColumnsOfFour)
{
    FillSlots({5000001, 11, 12, 13, 14, 15, 16, 17, 0});
    panel_->SetMode(CSkillPanel::MODE_SLOTS);
    const std::vector<const COperationButton*> entries = Entries();
    ASSERT_EQ(entries.size(), 9u);
    // Filled downwards, then to the right: x = 44 + 58 * (k / 4), y = 12 + 54 * (k % 4). Slot 6 is
    // column 1, row 2, so (102, 120).
    const POINT places[9] = {{44, 12},  {44, 66},   {44, 120},  {44, 174}, {102, 12},
                             {102, 66}, {102, 120}, {102, 174}, {160, 12}};
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        // The command id holds the slot's index, not the skill or item id: slot 3 gives 0x800003.
        EXPECT_EQ(entries[k]->GetCommandId(), DWORD(k) | 0x800000u);
        const RECT r = entries[k]->GetImage(COperationButton::IMAGE_NORMAL)->GetRect();
        EXPECT_EQ(r.left, places[k].x);
        EXPECT_EQ(r.top, places[k].y);
        EXPECT_EQ(entries[k]->IsDisabled(), k == 8);
    }
    // The empty slot: an item picture without a count, disabled.
    const auto* empty = dynamic_cast<const CQuickSlotItemSprite*>(entries[8]->GetImage(COperationButton::IMAGE_NORMAL));
    // FillSlots gave slot 8 the skill kind, so the item picture here shows that id 0 outweighs the
    // kind.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetCount(), 0u);
    EXPECT_NE(dynamic_cast<const CQuickSlotSkillSprite*>(entries[1]->GetImage(COperationButton::IMAGE_NORMAL)),
              nullptr);
    // Decorations behind each entry.
    EXPECT_EQ(WithId(panel_->GetDrawLink(), CSkillPanel::ID_LIST_DECORATION).size(), 9u);
}

TEST_F(SkillPanelTest, ARightClickClosesAnOpenListOnly)
{
    // (780, 56) lies on the strip and also on the open list, as both share the right edge and the
    // top.
    const POINT onStrip{800 - 20, 36 + 20};
    // Drops sounds from the set-up, so that the later check sees only those of this test.
    TakeSounds();
    EXPECT_EQ(hud_.OnRButtonDown(0, onStrip.x, onStrip.y), 0) << "no list: not consumed";
    FillSlots({11, 12});
    panel_->SetMode(CSkillPanel::MODE_SLOTS);
    EXPECT_EQ(hud_.OnRButtonDown(0, 10, 10), 0) << "off the panel";
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_SLOTS);
    EXPECT_EQ(hud_.OnRButtonDown(0, onStrip.x, onStrip.y), 1);
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_STRIP);
    // Exactly one sound for all three clicks: the two that were not consumed stayed silent.
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    // The cursor over the panel is the plain one.
    EXPECT_EQ(hud_.GetCursorKindAt(onStrip), 0);
    EXPECT_EQ(hud_.GetCursorKindAt(POINT{10, 10}), 12);
}

TEST_F(SkillPanelTest, TheActBarShowsInTheListsWithTheHoveredCost)
{
    own_->m_gauge[0].nCurrent = 40;
    own_->m_gauge[0].nMaximum = 90;
    Step();
    EXPECT_TRUE(WithId(panel_->GetDrawLink(), CSkillPanel::ID_ACT_BAR).empty()) << "strip only";
    FillSkills(3);
    panel_->SetMode(CSkillPanel::MODE_SKILLS);
    // The hover takes effect in the next Step, which hands the entry's cost to the bar.
    MoveCursor(On(Entries()[2]));
    Step();
    std::vector<CDrawPrimitive*> bars = WithId(panel_->GetDrawLink(), CSkillPanel::ID_ACT_BAR);
    // Exactly one: repeated Steps must not pile up bars in the draw link.
    ASSERT_EQ(bars.size(), 1u);
    const SRyActBarParam& param = dynamic_cast<CRyActBar*>(bars[0])->GetParam();
    EXPECT_EQ(param.maximum, 90u);
    EXPECT_EQ(param.current, 40u);
    EXPECT_EQ(param.cost, 30u) << "the third skill's cost";
    EXPECT_EQ(param.x, 38);
    EXPECT_EQ(param.width, 100);
    // Quick slots: a skill slot gives its cost, the empty slot none.
    FillSlots({0, 12, 13});
    panel_->SetMode(CSkillPanel::MODE_SLOTS);
    // FillSlots sets the cost to 5 x index, so slot 2 costs 10.
    for (const auto& [index, cost] : {std::pair{2, 10u}, std::pair{0, 0u}}) {
        MoveCursor(On(Entries()[size_t(index)]));
        Step();
        bars = WithId(panel_->GetDrawLink(), CSkillPanel::ID_ACT_BAR);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_EQ(dynamic_cast<CRyActBar*>(bars[0])->GetParam().cost, cost) << index;
    }
}

TEST_F(SkillPanelTest, AFailedRequestOrAnEmptyAnswerReturnsToTheStrip)
{
    // The quick-slot key: the request cannot go out (no connection).
    const int before = stack_->GetCount();
    // The command counts as handled even though the send fails; the failure only shows in the next
    // Step.
    EXPECT_EQ(hud_.SendPartCommand(PARTS_SKILL, 0, 0), 1);
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_SLOTS_WAITING);
    // Waiting while the holder is idle means no answer can come. The next Step leaves the waiting
    // mode and adds the line.
    EXPECT_EQ(holders_.slots.GetState(), CSkillRequestState::IDLE);
    Step();
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_STRIP);
    // Indices count from before, since the stack may already hold lines.
    ASSERT_EQ(stack_->GetCount(), before + 1);
    EXPECT_EQ(stack_->GetAt(before)->m_wCode, 289) << "a system line";
    EXPECT_EQ(stack_->GetAt(before)->m_dwCharaId, 0u);
    // The skill list answered with nothing: affair 270 for the own character.
    panel_->SetMode(CSkillPanel::MODE_SKILLS_WAITING);
    FillSkills(0);
    Step();
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_STRIP);
    ASSERT_EQ(stack_->GetCount(), before + 2);
    EXPECT_EQ(stack_->GetAt(before + 1)->m_nKind, CAffairStack::KIND_AFFAIR);
    EXPECT_EQ(stack_->GetAt(before + 1)->m_wCode, 270);
    EXPECT_EQ(stack_->GetAt(before + 1)->m_dwCharaId, 77u);
    // An answer with skills shows the list.
    panel_->SetMode(CSkillPanel::MODE_SKILLS_WAITING);
    FillSkills(2);
    Step();
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_SKILLS);
}

TEST_F(SkillPanelTest, AnEventDisablesTheStripAndClosesTheList)
{
    // Starts from an open list, so that the event has something to close.
    FillSlots({11, 12});
    panel_->SetMode(CSkillPanel::MODE_SLOTS);
    scene_.eventRunning = TRUE;
    Step();
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_STRIP);
    ASSERT_EQ(Buttons().size(), 3u);
    for (const COperationButton* b : Buttons()) EXPECT_TRUE(b->IsDisabled()) << std::hex << b->GetCommandId();
    // Commands sent past the buttons must be refused as well, not only clicks.
    for (unsigned command : {0u, 1u, 2u}) EXPECT_EQ(hud_.SendPartCommand(PARTS_SKILL, command, 0), 0) << command;
    scene_.eventRunning = FALSE;
    Step();
    for (const COperationButton* b : Buttons()) EXPECT_FALSE(b->IsDisabled()) << std::hex << b->GetCommandId();
}

TEST_F(SkillPanelTest, TheLatencyDialAndHandStayTheSameTwoSpritesAsTheHandTurns)
{
    // Collects in draw order, the dial first and the hand on top. A primitive with this id that is
    // not a sprite comes out as null, which the asserts below catch.
    auto latencySprites = [this] {
        std::vector<CSprite*> out;
        CRyDrawLink* link = panel_->GetDrawLink();
        for (CDrawPrimitive* p = link->First(); p; p = link->Next(p))
            if (p->GetId() == CSkillPanel::ID_LATENCY) out.push_back(dynamic_cast<CSprite*>(p));
        return out;
    };
    Step();
    const std::vector<CSprite*> first = latencySprites();
    ASSERT_EQ(first.size(), 2u);
    ASSERT_NE(first[0], nullptr);
    ASSERT_NE(first[1], nullptr);
    // The hand's picture is read, not fixed, because only its change by one step matters.
    const DWORD hand = first[1]->GetGraphicId();
    EXPECT_EQ(first[0]->GetGraphicId(), 633u);
    // A fifteenth of a second turns the hand one step.
    for (int i = 0; i < 5; ++i) Step();
    // Compares pointers: new sprites with the right pictures would fail here.
    EXPECT_EQ(latencySprites(), first);
    EXPECT_EQ(first[0]->GetGraphicId(), 633u);
    EXPECT_EQ(first[1]->GetGraphicId(), hand + 1);
    // Lost from the list, they are made again.
    panel_->GetDrawLink()->RemoveById(CSkillPanel::ID_LATENCY, TRUE);
    Step();
    // The pointers in first are not used from here on, as their sprites have left the list.
    const std::vector<CSprite*> again = latencySprites();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0]->GetGraphicId(), 633u);
    // The new hand takes up the current step instead of starting over.
    EXPECT_EQ(again[1]->GetGraphicId(), hand + 1);
}

TEST_F(SkillPanelTest, CommandModeHidesAndRestoresThePanel)
{
    hud_.EnterCommandMode();
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_HIDDEN);
    EXPECT_TRUE(Buttons().empty());
    // This point is on the strip while the panel shows (766 to 800 across), so kind 12 means the
    // hidden panel no longer catches the cursor.
    EXPECT_EQ(hud_.GetCursorKindAt(POINT{790, 50}), 12) << "nothing to point at";
    hud_.LeaveCommandMode();
    EXPECT_EQ(panel_->GetMode(), CSkillPanel::MODE_STRIP);
    EXPECT_EQ(Buttons().size(), 3u);
    // The extra-action flag adds the fourth button.
    own_->m_values.hud.extraAction = TRUE;
    // No Step since the flag was set: the command itself has to see it.
    EXPECT_EQ(hud_.SendPartCommand(PARTS_SKILL, 3, 0), 1);
    EXPECT_EQ(Buttons().size(), 4u);
}

// ---- Set skills ---------------------------------------------------------------------------

class UseSkillTest : public hudtest::HudTest {
protected:
    void SetUp() override
    {
        HudTest::SetUp();
        if (HasFatalFailure()) return;
        hud_.OpenParts(1u << PARTS_USE_SKILL);
        row_ = Part<CUseSkill>(PARTS_USE_SKILL);
        ASSERT_NE(row_, nullptr);
    }
    // Copies ids and top-left corners, so a result stays valid after a later Step changes the
    // buttons.
    std::vector<std::pair<DWORD, POINT>> Placed() const
    {
        std::vector<std::pair<DWORD, POINT>> out;
        const COperationButtonList& list = row_->GetButtons();
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const COperationButton* b = list.GetNext(pos);
            const RECT r = b->GetImage(COperationButton::IMAGE_NORMAL)->GetRect();
            out.push_back({b->GetCommandId(), POINT{r.left, r.top}});
        }
        return out;
    }
    CUseSkill* row_ = nullptr;
};

TEST_F(UseSkillTest, SetSkillsMakeButtonsFromTheRightEdge)
{
    // The first value is the skill id, which becomes the button's command id; 0 leaves the slot
    // empty.
    own_->m_values.skillSlot[0] = {12, 0};
    own_->m_values.skillSlot[1] = {34, 1};
    Step();
    auto placed = Placed();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].first, 12u);
    EXPECT_EQ(placed[0].second.x, 800 - 32);
    EXPECT_EQ(placed[0].second.y, 272);
    EXPECT_EQ(placed[1].first, 34u);
    // Each further button sits 28 pixels to the left: 768, then 740.
    EXPECT_EQ(placed[1].second.x, 800 - 60);
    EXPECT_EQ(placed[1].second.y, 272);
    own_->m_values.skillSlot[1] = {0, 0};
    Step();
    placed = Placed();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].first, 12u);
}

TEST_F(UseSkillTest, PressingASetSkillAsksForConfirmation)
{
    own_->m_values.skillSlot[0] = {12, 0};
    own_->m_values.skillSlot[1] = {34, 0};
    Step();
    // The controller's question carries the skill id.
    row_->UseSkill(34);
    EXPECT_EQ(controller_->GetYesNoQuestion().dwValue, 34u);
    // All three set skills carry the id: nothing is asked.
    for (SCharaSkillSlot& slot : own_->m_values.skillSlot) slot = {12, 0};
    row_->UseSkill(12);
    // The old 34 still standing is the proof, since a new question would have put 12 here.
    EXPECT_EQ(controller_->GetYesNoQuestion().dwValue, 34u);
    // With one slot cleared only two of the three carry 12, and the same call asks again.
    own_->m_values.skillSlot[2] = {0, 0};
    row_->UseSkill(12);
    EXPECT_EQ(controller_->GetYesNoQuestion().dwValue, 12u);
}

}  // namespace
