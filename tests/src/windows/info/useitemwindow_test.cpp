// The use-item window opened through the command controller's opener with
// the server's usable items: their order, the greyed items that cannot be
// used, the count numbers, and the use sent to the test game server.
#include "windows/info/useitemwindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../ui/command_window_fixture.h"
#include "draw2d/numbersprite.h"
#include "game/model/battlestate.h"
#include "windows/info/infowindows.h"

namespace {

constexpr int kUseItemWindow = CUseItemWindow::WINDOW_ID;

// The fixed 0x11 and 0x22 beside the key let a test find all three key values in the sent bytes.
// The defaults give a usable item with a count of 1, so a test names only what it is about.
SUseItem Item(LONG itemId, DWORD grade = 0, DWORD unusable = 0, DWORD count = 1, DWORD key = 0)
{
    SUseItem item;
    item.dwValue[0] = key;
    item.dwValue[1] = 0x11;
    item.dwValue[2] = 0x22;
    item.dwValue[3] = DWORD(itemId);
    item.dwValue6 = unusable;
    item.dwValue7 = grade;
    item.dwValue8 = count;
    return item;
}

std::vector<LONG> Ids(const std::vector<SUseItem>& items)
{
    std::vector<LONG> out;
    for (const SUseItem& item : items) out.push_back(useitem::ItemId(item));
    return out;
}

TEST(UseItemOrder, OtherKindsFirstThenEquipmentThenTheFiveKindsByIdAndHigherGradeFirst)
{
    // The kind is the id divided by 100000, so 1300001 is kind 13. Kind 13 comes first, then kinds
    // 1 and 3 by id, then 19, 18, 15, 20 and 21 in that fixed order, with 1500001 before 1500002
    // although it is given later.
    std::vector<SUseItem> items = {Item(2100001), Item(1500002), Item(2000001), Item(1800001), Item(1900001),
                                   Item(300001),  Item(1500001), Item(1300001), Item(100002),  Item(100001)};
    useitem::Sort(items);
    EXPECT_EQ(Ids(items), (std::vector<LONG>{1300001, 100001, 100002, 300001, 1900001, 1800001, 1500001, 1500002,
                                             2000001, 2100001}));
    // With one id for all three items only the grade can order them, and the key tells them apart
    // afterwards: grades 1, 7 and 3 carry keys 1, 2 and 3, so the order 7, 3, 1 reads back as keys
    // 2, 3, 1.
    std::vector<SUseItem> grades = {Item(1500001, 1, 0, 1, 1), Item(1500001, 7, 0, 1, 2), Item(1500001, 3, 0, 1, 3)};
    useitem::Sort(grades);
    std::vector<DWORD> keys;
    for (const SUseItem& item : grades) keys.push_back(item.dwValue[0]);
    EXPECT_EQ(keys, (std::vector<DWORD>{2, 3, 1}));
}

class UseItemWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked here before the rest of the setup runs.
        if (HasFatalFailure()) return;
        static const CFormatMessageMap* const messages = testsupport::MakeNumberedMessages({415});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) { RegisterInfoWindows(f, &core_, nullptr, nullptr, nullptr, {}); });
    }
    // Returns null when the opener makes no window, which the empty-list test relies on.
    CUseItemWindow* Open(const std::vector<SUseItem>& items)
    {
        controller_.OpenUseItemWindow(int(items.size()), items);
        windows_.Update();
        return Window<CUseItemWindow>(kUseItemWindow);
    }
    // The count numbers drawn in the grid.
    int Numbers(CUseItemWindow& window)
    {
        int n = 0;
        const CRyDrawLink* list = window.GetGrid().GetItemList();
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
            if (dynamic_cast<CNumPoly8*>(p)) ++n;
        return n;
    }
};

TEST_F(UseItemWindowTest, OnlyUnusableItemsLeaveTheFirstSelectedAndUseDisabled)
{
    CUseItemWindow* window = Open({Item(1500001, 0, 1, 1), Item(1800001, 0, 1, 3)});
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetGrid().GetCurSel(), 0);
    EXPECT_FALSE(window->IsUseEnabled());
    EXPECT_FALSE(window->GetDlgItem(CUseItemWindow::ID_USE)->IsWindowEnabled());
    // A count of 1 shows no number; 3 does.
    window->GetGrid().OnUpdate(0);
    EXPECT_EQ(Numbers(*window), 1);
    // The greyed cells are drawn grey and cannot be chosen.
    EXPECT_TRUE(window->GetGrid().GetItemAt(0)->IsDisabled());
    int grey = 0;
    for (const auto& d : uitest::ReadDrawList(window->GetGrid().GetItemList()))
        if (d.colour == CGridUseItem::kGrey) ++grey;
    EXPECT_GE(grey, 2);
    // Use does nothing that is sent: the button is off; closing ends the
    // command without a request.
    window->OnCommand(CUseItemWindow::ID_CLOSE, 0, 0);
    Settle();
    EXPECT_EQ(Window<CUseItemWindow>(kUseItemWindow), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(UseItemWindowTest, AnEmptyListOpensNothing)
{
    EXPECT_EQ(Open({}), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(UseItemWindowTest, UseSendsTheChosenItemsKeyAndTheWindowCloses)
{
    // The unusable item is given first but sorts behind kind 13, so the usable one with key 0x0B
    // ends up in cell 0 and the greyed one in cell 1.
    CUseItemWindow* window = Open({Item(1500001, 0, 1, 1, 0x0A), Item(1300001, 0, 0, 2, 0x0B)});
    ASSERT_NE(window, nullptr);
    // Sorted: kind 13 first.
    EXPECT_EQ(useitem::ItemId(window->GetItems()[0]), 1300001);
    EXPECT_TRUE(window->IsUseEnabled());
    // The selection is set first and the grid's select notice is then passed in by hand, so the
    // window judges the button by the new cell.
    window->GetGrid().SetCurSel(1);
    window->OnCommand(CUseItemWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 1);
    EXPECT_FALSE(window->GetDlgItem(CUseItemWindow::ID_USE)->IsWindowEnabled());
    window->GetGrid().SetCurSel(0);
    window->OnCommand(CUseItemWindow::ID_GRID, CSelectGridChild::CODE_SELECT, 0);
    EXPECT_TRUE(window->GetDlgItem(CUseItemWindow::ID_USE)->IsWindowEnabled());
    window->OnCommand(CUseItemWindow::ID_USE, 0, 0);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Request 10/66: its serial, then the three key values.
    const std::string hex = testsupport::ToHex(sent[0]);
    EXPECT_EQ(hex.substr(0, 5), "0A 42");
    // The text searched for is the chosen item's key 0x0B followed by 0x11 and 0x22, each as four
    // bytes with the high byte first; the greyed item's key would show as 0A instead.
    EXPECT_NE(hex.find("00 00 00 0B 00 00 00 11 00 00 00 22"), std::string::npos) << hex;
    Settle();
    EXPECT_EQ(Window<CUseItemWindow>(kUseItemWindow), nullptr);
}

TEST_F(UseItemWindowTest, AUseWaitsForItsAnswerOnlyOutsideABattleAndTheTargetComesBack)
{
    const SCommandTarget before{SCommandTarget::KIND_CHARACTER, uitest::kFacilityCharacter};
    // The battle pass has to be last, since nothing in the loop ends the battle it starts.
    for (const bool battle : {false, true}) {
        SCOPED_TRACE(battle);
        // The test never answers the use, so the first pass leaves the waiting flag TRUE; it is
        // cleared here so that the second pass starts without it.
        controller_.ClearPending();
        controller_.SetTarget(before);
        if (battle) seaBattle_.Start(7, 1);
        CUseItemWindow* window = Open({Item(1300001, 0, 0, 1, 0x0B)});
        ASSERT_NE(window, nullptr);
        window->OnCommand(CUseItemWindow::ID_USE, 0, 0);
        EXPECT_EQ(TakeRequests(1).size(), 1u);
        // In a battle the answer is not awaited (the battle goes on).
        EXPECT_EQ(controller_.GetWaitingFlag(), battle ? FALSE : TRUE);
        EXPECT_EQ(controller_.GetTarget(), before);
        Settle();
        EXPECT_EQ(Window<CUseItemWindow>(kUseItemWindow), nullptr);
    }
}

}  // namespace
