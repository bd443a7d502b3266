// The server answers that drive the command controller, as the routing
// hands them on.
#include "../commands/command_fixture.h"
#include "game/routing/commandrouting.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_ui.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// Hands hand-built answers straight to the command routing and checks what the controller does
// with them: its wait, its open command, its request lists and its windows. Most answers carry the
// serial given to BeginWaiting before them. The fixture's routing has no game core; the goods test
// makes its own with one.
class CommandRoutingTest : public CommandControllerTest {
protected:
    CCommandRouting routing{controller};

    // Each entry is a command and its hidden flag, and the third field stays 0. The list owns its
    // entries, and an empty initializer gives a count of 0.
    static CCharaDoActionNotifyObj Commands(DWORD kind, DWORD id, std::initializer_list<std::pair<int, int>> entries)
    {
        CCharaDoActionNotifyObj list;
        list.m_dwState = kind;
        list.m_dwCharaID = id;
        list.m_dwCount = DWORD(entries.size());
        list.m_pEntries = std::make_unique<CCharaDoActionNotifyObj::SEntry[]>(entries.size());
        int i = 0;
        for (const auto& [command, hidden] : entries) list.m_pEntries[i++] = {DWORD(command), hidden, 0};
        return list;
    }
    // The notice merely points at the list, so the list has to live until the routing returns.
    void ActionNotify(int subtype, CCharaDoActionNotifyObj& list)
    {
        CUINotifyObj notice;
        notice.m_pRecord = &list;
        routing.OnGameNotify(4, 109, subtype, 0, &notice);
    }
};

TEST_F(CommandRoutingTest, CommandListsFillTheRequestRowOnlyWhileWaiting)
{
    controller.SetTarget({0, kSailor});
    ASSERT_TRUE(controller.BeginWaiting(7));
    CCharaDoActionNotifyObj list = Commands(0, kSailor, {{44, 0}, {45, 1}});
    ActionNotify(1, list);
    // 44 comes from the list and 45 is left out because its hidden flag is 1. 126 is not in the
    // list: the main request row adds it.
    EXPECT_EQ(Buttons(), (std::vector<int>{44, 126}));
    // The talk answer ends the wait and names the secondary target.
    CActionResultNotifyObj talk;
    // The serial matches BeginWaiting(7) above; the value becomes the id of the secondary target.
    talk.SetSerial(7);
    talk.SetResult(1);
    talk.m_dwValue = kMerchant;
    routing.OnGameNotify(4, 10, 62, 1, &talk);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_EQ(controller.GetSecondaryTarget(), (SCommandTarget{0, kMerchant}));
    // A list that arrives without a wait closes the request instead.
    ActionNotify(1, list);
    EXPECT_TRUE(Buttons().empty());
    // An empty sub list does too; a sub list while waiting is kept.
    ASSERT_TRUE(controller.BeginWaiting(8));
    CCharaDoActionNotifyObj empty = Commands(0, kSailor, {});
    ActionNotify(2, empty);
    EXPECT_TRUE(Buttons().empty());
    controller.SetTarget({0, kSailor});
    ASSERT_TRUE(controller.BeginWaiting(9));
    ActionNotify(2, list);
    // The same list as before, but without the 126 that the main row ends with.
    EXPECT_EQ(Buttons(), (std::vector<int>{44}));
    EXPECT_EQ(controller.GetRequestList().nMode, CCommandRequest::MODE_SUB);
}

TEST_F(CommandRoutingTest, FacilityAnswersEndTheWaitAndFailuresTheCommand)
{
    // A command has to be open here, or the check below that the failure ended it would prove
    // nothing.
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 16, -1, -1), 1);
    ASSERT_TRUE(controller.BeginWaiting(5));
    CUIRecvObj answer;
    answer.m_nSerial = 5;
    answer.m_nResult = -3;
    // A failure arrives as event 5 and a success as event 4; the result stands both in the call
    // and in the answer object.
    routing.OnGameNotify(5, 17, 31, -3, &answer);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_FALSE(controller.IsCommandActive());
    ASSERT_TRUE(controller.BeginWaiting(6));
    answer.m_nSerial = 6;
    answer.m_nResult = 1;
    routing.OnGameNotify(4, 17, 4, 1, &answer);
    EXPECT_FALSE(controller.IsWaiting());
    // The extra list of 10/63.
    CCharaDoActionNotifyObj extra = Commands(0, kMerchant, {{9, 0}});
    extra.SetResult(1);
    routing.OnGameNotify(4, 10, 63, 1, &extra);
    // The list's character id becomes the target of the extra list, apart from the main request
    // list.
    EXPECT_EQ(controller.GetExtraRequestList().target, (SCommandTarget{0, kMerchant}));
    EXPECT_FALSE(controller.GetRequestButtons().IsEmpty());
}

TEST_F(CommandRoutingTest, GoodsListsEndTheWaitSetTheGaugeAndReachTheWindow)
{
    // The gauge belongs to the player's character, which the routing reaches through the game
    // core, so the fixture's routing would not do here.
    CCommandRouting withCore{controller, &core};
    host.windowsCreated = TRUE;
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 16, 34, 3601), 1);
    CLeastCommandWindow* window = OpenLeastWindow(controller, "CSelectTradeGoodsBuyWindow", 30006);
    ASSERT_TRUE(controller.BeginWaiting(21));
    SUIFlagRecord record{};
    // This record carries the serial itself: 21 is the number the wait was begun with.
    record.m_w1 = 21;
    record.m_by2[0] = 9;  // not used
    record.m_by2[1] = 2;
    record.m_w3 = 300;
    record.m_by4[0] = 3;
    record.m_by4[1] = 4;
    // As a 16-bit word 0xFFFE is 65534; read as signed it is -2, the value the gauge must show.
    record.m_w6[0] = 0xFFFE;  // sign-extended
    record.m_w6[1] = 50;
    CUINotifyObj notice;
    notice.m_pRecord = &record;
    withCore.OnGameNotify(4, 109, 31, 0, &notice);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_EQ(core.GetMyCharacter()->m_gauge[0].nCurrent, -2);
    EXPECT_EQ(core.GetMyCharacter()->m_gauge[0].nMaximum, 50);
    ASSERT_EQ(window->GetAnswers().size(), 1u);
    EXPECT_EQ(window->GetAnswers()[0].operation, "DeliverGoodsBuyList");
    // The order is not that of the record: m_w3 comes first (300), then m_by2[1] (2), then the two
    // bytes of m_by4 (3 and 4). The 9 in m_by2[0] does not appear.
    EXPECT_EQ(window->GetAnswers()[0].values, (std::vector<LONG>{300, 2, 3, 4}));
    // The sell list goes to the sell window only.
    withCore.OnGameNotify(4, 109, 32, 0, &notice);
    EXPECT_EQ(window->GetAnswers().size(), 1u);
}

TEST_F(CommandRoutingTest, UseItemAndQuickSlotAnswersOpenTheirWindows)
{
    host.windowsCreated = TRUE;
    // No item to use: the no-item affair, no window, the command ends.
    ASSERT_EQ(controller.BeginOwnCommand(0, 0), 1);
    ASSERT_TRUE(controller.BeginWaiting(7));
    CCharaItemNotifyObj none;
    none.SetSerial(7);
    // The result is a success, so it is the empty item list, not an error, that leads to affair
    // 271.
    none.SetResult(1);
    routing.OnGameNotify(4, 10, 48, 1, &none);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_EQ(host.affairs, (std::vector<int>{271}));
    EXPECT_TRUE(host.windows.empty());
    // Two items open the use-item window with them.
    ASSERT_EQ(controller.BeginOwnCommand(0, 0), 1);
    ASSERT_TRUE(controller.BeginWaiting(8));
    CCharaItemNotifyObj two;
    two.SetSerial(8);
    two.SetResult(1);
    const CCharaItemNotifyObj::SItem item;
    // The same default item twice: the check below looks at the opened window and not at the
    // items.
    two.m_items.AddTail(item);
    two.m_items.AddTail(item);
    routing.OnGameNotify(4, 10, 48, 1, &two);
    EXPECT_FALSE(controller.IsWaiting());
    EXPECT_EQ(host.windows, (std::vector<std::string>{"CUseItemWindow"}));
    // The quick-slot answer opens the quick-slot window.
    CQuickSlotNotifyObj slots;
    // No wait was begun with serial 9; the window opens all the same.
    slots.SetSerial(9);
    slots.SetResult(1);
    routing.OnGameNotify(4, 10, 49, 1, &slots);
    ASSERT_EQ(host.windows.size(), 2u);
    EXPECT_EQ(host.windows[1], "CMakeQuickSlotWindow");
}

}  // namespace
