// The data-list dispatch: every record type and list kind reaches its
// window, the failure answers show their messages and cancel, the fixed
// reactions, and the equipment shop's offer end to end.
#include <cstring>

#include "dispatch_fixture.h"
#include "game/model/equipshopdata.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_datalist.h"
#include "net/protocol/notify_ui.h"
#include "user/winuser.h"
#include "least_command_window.h"

namespace {

using namespace commandtest;

// The fixture builds notices and answers by hand, pushes them through the dispatch, and reads the
// outcome from three places: the calls, windows and posts recorded by the host, the controller's
// command and wait state, and the answers kept by the opened windows. Record() hands out one
// shared buffer, so a record stays in place until a test clears or overwrites it. Serials must be
// matched by hand between BeginWaiting and the answer.
class DataListDispatchTest : public DispatchTest {
protected:
    void* Record() { return buffer.data(); }
    // The record type travels in m_wListKind and kSailor in m_nValueB as the character concerned.
    // The record is passed by pointer, so it has to stay valid until the dispatch returns.
    CUINotifyObj WindowRecord(int type, void* record)
    {
        CUINotifyObj notice;
        notice.m_nSerial = 0;
        notice.m_wListKind = WORD(type);
        notice.m_nValueA = 0;
        notice.m_nValueB = LONG(kSailor);
        notice.m_pRecord = record;
        return notice;
    }
    // The code goes into m_nValue, not into m_nResult, which holds success or the negative failure
    // code. Serial and result are narrowed to SHORT; the codes used here, down to -2273, fit. The
    // default serial 4 pairs with BeginWaiting(4). The element count is not set, so a test that
    // sends an array sets m_nCount itself.
    static CUIRecvObj Answer(int code, int result, const void* data = nullptr, int serial = 4)
    {
        CUIRecvObj answer;
        answer.m_nSerial = SHORT(serial);
        answer.m_nResult = SHORT(result);
        answer.m_nValue = code;
        answer.m_pData = static_cast<const BYTE*>(data);
        return answer;
    }
    CLeastCommandWindow* Open(const char* windowClass, int id) { return OpenLeastWindow(controller, windowClass, id); }
    // Picks the message calls out of the host's log in the order they were made. The log keeps
    // growing until a test clears it, so a test that compares the whole list clears host.calls
    // first.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start of the string, which
        // makes this a prefix test.
        for (const auto& c : host.calls)
            if (c.rfind("message ", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(DataListDispatchTest, EveryRecordTypeOpensItsWindow)
{
    // A null windowClass marks a record that is delivered to a window already open instead of
    // opening one; type 74 is the one such row.
    struct Case {
        int type;
        const char* windowClass;
    };
    const Case cases[] = {
        {1, "CSelectDrinkWindow"},
        {2, "CDrinkOrderWindow"},
        {3, "CSelectPresentWindow"},
        {4, "CSelectDiscoveryTalkGenreWindow"},
        {5, "CNewShipWindow"},
        {6, "CBuyShipWindow"},
        {7, "CSellShipWindow"},
        {8, "CSelectShipPartBuyWindow"},
        {9, "CSelectShipPartSellWindow"},
        {11, "CShipRepairWindow"},
        {12, "CShipRemodelWindow"},
        {13, "CDepartureWindow"},
        {14, "CSelectSupplyWindow"},
        {15, "CSelectCurrentShipWindow"},
        {16, "CSelectTradeGoodsBuyWindow"},
        {17, "CSelectTradeGoodsSellWindow"},
        {18, "CMarketWindow"},
        {19, "CSelectEquipItemBuyWindow"},
        {20, "CSelectEquipItemSellWindow"},
        {21, "CSelectQuestWindow"},
        {22, "CSelectSkillLearnWindow"},
        {23, "CSelectSkillForgetWindow"},
        {24, "CSelectFortuneWindow"},
        {25, "CSelectJobWindow"},
        {26, "CQuestMessageWindow"},
        {27, "CQuestGiveItemWindow"},
        {28, "CSelectEmploySailorWindow"},
        {29, "CSelectFireSailorWindow"},
        {30, "CSelectInvestmentWindow"},
        {31, "CSelectInvestmentRankWindow"},
        {32, "CSelectReportGenreWindow"},
        {33, "CSelectAdviceWindow"},
        {34, "CSelectAdviceUnionWindow"},
        {36, "CSelectDepositGoldWindow"},
        {37, "CSelectWithdrawGoldWindow"},
        {38, "CSelectInsuranceWindow"},
        {39, "CSDBoxWindow"},
        {40, "CSelectPeruseWindow"},
        {41, "CCompanyWindow"},
        {43, "CCompanyCreateWindow"},
        {44, "CCompanyMemberWindow"},
        {45, "CCompanyCareWindow"},
        {46, "CCompanyBuyHongWindow"},
        {53, "CHongShopBuyWindow"},
        {54, "CHongShopExhibitWindow"},
        {57, "CSelectLeaderWindow"},
        {58, "CSelectLayoffWindow"},
        {59, "CPartyJoinWindow"},
        {60, "CShipRaceInfoWindow"},
        {62, "CDiscoveryGenreWindow"},
        {64, "CQuestInfoWindow"},
        {65, "CCharaInfoWindow"},
        {66, "CSkillInfoWindow"},
        {67, "CChangeEquipWindow"},
        {68, "CBelongingsWindow"},
        {69, "CMapInfoWindow"},
        {70, "CShipInfoWindow"},
        {71, "CShipEquipWindow"},
        {72, "CShipCargoWindow"},
        {74, nullptr},
        {75, "CBazaarInfoWindow"},
        {76, "CBazaarWatchWindow"},
        {77, "CSelectRecipeWindow"},
        {78, "CTailorWindow"},
        {79, "CSailDesignWindow"},
        {80, "CShipPaintWindow"},
        {81, "CHairColorWindow"},
        {83, "CAutoCruisingLisenceInfoWindow"},
        {85, "CAssistantRecruitWindow"},
        {86, "CAssistantInfoWindow"},
        {87, "CAssistantChangePositionWindow"},
        {89, "CAssistantAutosailWindow"},
        {98, "CSelectHairTypeWindow"},
    };
    // Pins the size of the table, so a row that is dropped or added by mistake fails here; change
    // the number together with the table.
    ASSERT_EQ(std::size(cases), 73u);
    for (const Case& c : cases) {
        // The previous row's command is ended and the window log emptied, because the checks below
        // expect an active command and exactly one window from this row alone.
        controller.EndCommand();
        host.windows.clear();
        // The same bytes are read as a different record type on each pass. Without the clearing,
        // an id or count written for one type would show up as some unrelated field of the next.
        std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t));
        if (c.type == 8) {
            // The part list needs an entry with a part id, not just a count, so one part, 600001,
            // is put on offer.
            auto* parts = static_cast<SDataList8*>(Record());
            parts->m_array3.m_dwCount = 1;
            parts->m_array3.m_dwValue[0] = 600001;
        }
        // The equipment change needs a character the game core holds; the end of this test sends
        // an unknown id and gets 0 back.
        if (c.type == 67) static_cast<SDataList67*>(Record())->m_dw1 = kSailor;
        // The shipyard's lists open their windows with at least one ship
        // or part, the ship windows for a character in sight.
        if (c.type == 5) {
            // ... and a material on offer.
            static_cast<SDataList5*>(Record())->m_array3.m_dwCount = 1;
            static_cast<SDataList5*>(Record())->m_list5.m_byCount = 1;
        }
        if (c.type == 6) static_cast<SDataList6*>(Record())->m_array3.m_dwCount = 1;
        if (c.type == 7) static_cast<SDataList7*>(Record())->m_list3.m_byCount = 1;
        if (c.type == 9) static_cast<SDataList9*>(Record())->m_list4.m_byCount = 1;
        if (c.type == 15) static_cast<SDataList15*>(Record())->m_list3.m_byCount = 1;
        if (c.type == 70) static_cast<SDataList70*>(Record())->m_dw1 = kSailor;
        if (c.type == 65) static_cast<SDataList65*>(Record())->m_dw1 = kSailor;
        if (c.type == 71) static_cast<SDataList71*>(Record())->m_dw1[0] = kSailor;
        if (c.type == 69) {
            // The map information opens with a known area (here with a
            // town).
            auto* map = static_cast<SDataList69*>(Record());
            // Areas and towns are marked by bits: bit 0 of the first byte stands for area 1 in
            // m_by2 and for town 1 in m_by3. The marked town also gets one entry in the byte list.
            map->m_by2[0] = 1;
            map->m_by3[0] = 1;
            map->m_list4.m_nCount = 1;
        }
        // The party lists open with at least one member.
        if (c.type == 57 || c.type == 58) static_cast<SDataList57*>(Record())->m_list1.m_byCount = 1;
        // Stays null except for type 74, whose checks below are the only ones that use it.
        CLeastCommandWindow* sellShip = nullptr;
        if (c.type == 74) {
            // The ship selection needs its receiver in place before the dispatch, so command 7 is
            // begun and the selling window opened under 30004, the id it also has in the list
            // kinds' table.
            ASSERT_EQ(controller.BeginCommand({0, kSailor}, 7, 40, 3717), 1);
            sellShip = Open("CSellShipWindow", 30004);
        }
        // Type 44 opens its window without a record, so its row passes null to show that the
        // pointer is not needed.
        const CUINotifyObj notice = WindowRecord(c.type, c.type == 44 ? nullptr : Record());
        EXPECT_EQ(dispatch.DispatchWindowRecord(notice), 1) << c.type;
        if (c.windowClass) {
            // Comparing the whole vector also catches a second window opened by the same record,
            // which a search for the class name would miss.
            EXPECT_EQ(host.windows, (std::vector<std::string>{c.windowClass})) << c.type;
            EXPECT_TRUE(controller.IsCommandActive()) << c.type;
        } else {
            // The ship selection goes to the open ship window.
            ASSERT_EQ(sellShip->GetAnswers().size(), 1u);
            // The size check above stops the test before this index could run past an empty list.
            EXPECT_EQ(sellShip->GetAnswers()[0].operation, "DeliverShipListValues");
        }
    }
    // Types without a builder do nothing.
    for (int type : {10, 35, 42, 47, 51, 55, 61, 73, 82, 84, 88, 90, 97}) {
        // Emptied on each pass so that a window opened by one type is not blamed on the next.
        host.windows.clear();
        EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(type, Record())), 0) << type;
        EXPECT_TRUE(host.windows.empty()) << type;
    }
    // A character the game core does not hold opens no equipment change.
    static_cast<SDataList67*>(Record())->m_dw1 = 0x01000099;
    // Same type as the row that succeeded with kSailor; only the character id differs, so the 0
    // comes from the lookup of the character.
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(67, Record())), 0);
}

TEST_F(DataListDispatchTest, EveryListKindReachesItsWindow)
{
    // A row with a null windowClass has no window to check; for it the test looks only at the
    // builder's presence and the dispatch's return value.
    struct Case {
        int kind;
        const char* windowClass;
        int windowId;
    };
    const Case cases[] = {
        {3, "CSelectPresentWindow", 30033},
        {4, nullptr, 0},
        {5, "CNewShipWindow", 30044},
        {6, "CBuyShipWindow", 30003},
        {7, "CSellShipWindow", 30004},
        {8, "CSelectShipPartBuyWindow", 30010},
        {9, "CSelectShipPartSellWindow", 30011},
        {15, "CSelectCurrentShipWindow", 30005},
        {16, "CSelectTradeGoodsBuyWindow", 30006},
        {17, "CSelectTradeGoodsSellWindow", 30007},
        {19, "CSelectEquipItemBuyWindow", 30023},
        {20, "CSelectEquipItemSellWindow", 30024},
        {21, "CSelectQuestWindow", 30009},
        {27, "CQuestGiveItemWindow", 30042},
        {32, nullptr, 0},
        {39, "CSDBoxWindow", 30060},
        {53, "CHongShopBuyWindow", 30080},
        {54, "CHongShopExhibitWindow", 30078},
        {62, nullptr, 0},
        {63, "CDiscoveryGenreWindow", 30099},
        {64, nullptr, 0},
        {66, "CSkillInfoWindow", 30096},
        {67, "CChangeEquipWindow", 30085},
        {68, "CBelongingsWindow", 30093},
        {71, "CShipEquipWindow", 30087},
        {72, "CShipCargoWindow", 30088},
        {75, "CBazaarInfoWindow", 30111},
        {76, "CBazaarWatchWindow", 30114},
        {77, "CSelectRecipeWindow", 30054},
        {78, "CTailorWindow", 30056},
        {88, "CAssistantInfoWindow", 30116},
    };
    ASSERT_EQ(std::size(cases), 31u);  // 29 kinds; 4, 32 and 62 share one reaction
    for (const Case& c : cases) {
        // Closes the window of the row before, so that this row's answer can land only in the
        // window opened below.
        controller.CloseCommandWindows();
        // The list kind doubles as the command code, so the answer arrives while its own command
        // is running.
        ASSERT_EQ(controller.BeginCommand({0, kSailor}, c.kind, 1, 1), 1);
        // The pointer is good for this pass only, since the next one closes the windows.
        CLeastCommandWindow* window = c.windowClass ? Open(c.windowClass, c.windowId) : nullptr;
        // The bazaar's watch list delivers only a list that is not empty.
        std::memset(buffer.data(), 0, buffer.size() * sizeof(std::max_align_t));
        if (c.kind == 76) static_cast<SUIList76*>(Record())->m_list2.m_byCount = 1;
        EXPECT_TRUE(dispatch.HasListBuilder(c.kind)) << c.kind;
        // Serial 12 differs from the helper's default 4, so the check below shows that the window
        // got the serial of this very answer.
        EXPECT_EQ(dispatch.DispatchListAnswer(Answer(c.kind, 1, Record(), 12)), 1) << c.kind;
        if (!window) continue;
        // Exactly one answer: a kind delivered twice would fail here as well as one that was not
        // delivered.
        ASSERT_EQ(window->GetAnswers().size(), 1u) << c.kind;
        EXPECT_EQ(window->GetAnswers()[0].serial, 12) << c.kind;
        EXPECT_EQ(window->GetAnswers()[0].result, 1) << c.kind;
    }
    // A kind without a builder returns 0, the value that tells it from a handled answer.
    EXPECT_EQ(dispatch.DispatchListAnswer(Answer(10, 1, Record())), 0);
}

TEST_F(DataListDispatchTest, FailedListsShowTheirMessageAndCancel)
{
    // Both failures cancel, but only -2120 shows a message; -1 is silent. The vector is the range
    // expression itself, so it lives through the whole loop and the bindings may refer into it.
    for (const auto& [result, messages] :
         std::vector<std::pair<int, std::vector<std::string>>>{{-2120, {"message 461"}}, {-1, {}}}) {
        host.calls.clear();
        ASSERT_EQ(controller.BeginCommand({0, kSailor}, 19, 44, 3801), 1);
        // The wait uses serial 4, the helper's default, so the failed answer below belongs to it
        // and can end it.
        ASSERT_TRUE(controller.BeginWaiting(4));
        EXPECT_EQ(dispatch.DispatchListAnswer(Answer(19, result)), 1);
        EXPECT_EQ(Messages(), messages) << result;
        // Checked for the silent code too: a failure without a message must still release the
        // player from the command and the wait.
        EXPECT_FALSE(controller.IsCommandActive());
        EXPECT_FALSE(controller.IsWaiting());
    }
}

TEST_F(DataListDispatchTest, FailureTablesAndTheirMessages)
{
    // The three tables share one signature, so a row can hold a pointer to the function it tests.
    struct Case {
        int (*table)(int);
        int code;
        int message;
    };
    // The same code can differ from table to table: -2205 gives 461 in AnswerErrorMessageA, 0 in
    // AnswerErrorMessageB and 24000 in RecipeErrorMessage. An expected 0 means that the table has
    // no message for the code, as for -2245 in the first one.
    const Case cases[] = {
        {CDataListDispatch::AnswerErrorMessageA, -2246, 3433}, {CDataListDispatch::AnswerErrorMessageA, -2244, 3432},
        {CDataListDispatch::AnswerErrorMessageA, -2243, 3431}, {CDataListDispatch::AnswerErrorMessageA, -2242, 3429},
        {CDataListDispatch::AnswerErrorMessageA, -2241, 3428}, {CDataListDispatch::AnswerErrorMessageA, -2240, 3430},
        {CDataListDispatch::AnswerErrorMessageA, -2205, 461},  {CDataListDispatch::AnswerErrorMessageA, -2107, 3434},
        {CDataListDispatch::AnswerErrorMessageA, -2102, 3434}, {CDataListDispatch::AnswerErrorMessageA, -1011, 3434},
        {CDataListDispatch::AnswerErrorMessageA, -2245, 0},    {CDataListDispatch::AnswerErrorMessageB, -2273, 4231},
        {CDataListDispatch::AnswerErrorMessageB, -2250, 4231}, {CDataListDispatch::AnswerErrorMessageB, -2272, 4228},
        {CDataListDispatch::AnswerErrorMessageB, -2271, 4227}, {CDataListDispatch::AnswerErrorMessageB, -2270, 4226},
        {CDataListDispatch::AnswerErrorMessageB, -2206, 461},  {CDataListDispatch::AnswerErrorMessageB, -2205, 0},
        {CDataListDispatch::RecipeErrorMessage, -2223, 3427},  {CDataListDispatch::RecipeErrorMessage, -2206, 461},
        {CDataListDispatch::RecipeErrorMessage, -2205, 24000}, {CDataListDispatch::RecipeErrorMessage, -2224, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table(c.code), c.message) << c.code;

    // Value answers: the code's table, then the wait ends and the command
    // is cancelled.
    struct ValueCase {
        int code;
        int result;
        std::vector<std::string> messages;
    };
    // These rows show which table a code's answer goes by. Code 56 with -2272 gives 4228 as in
    // AnswerErrorMessageB, 75 with -2244 gives 3432 as in AnswerErrorMessageA, and 77 with -2223
    // gives 3427 as in RecipeErrorMessage. An empty list stands for a failure that cancels in
    // silence.
    const ValueCase values[] = {
        {43, -2256, {"message 4230"}}, {43, -2205, {}},
        {56, -2272, {"message 4228"}}, {75, -2244, {"message 3432"}},
        {77, -2223, {"message 3427"}}, {9, -2206, {"message 461"}},
        {9, -1011, {"message 3434"}},  {9, -3, {}},
    };
    for (const ValueCase& v : values) {
        // Drops the messages of the row before, because the whole list is compared below.
        host.calls.clear();
        ASSERT_EQ(controller.BeginCommand({0, kSailor}, v.code, 1, 1), 1);
        // The return value says that the answer was handled, so it is 1 for a failure as well.
        EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(v.code, v.result)), 1);
        EXPECT_EQ(Messages(), v.messages) << v.code << " " << v.result;
        EXPECT_FALSE(controller.IsCommandActive()) << v.code;
    }
    // A failed recipe record answer reports and cancels.
    host.calls.clear();
    ASSERT_EQ(controller.BeginCommand({0, kSailor}, 77, 1, 1), 1);
    // The same recipe failure by the record route: -2206 gives 461 here, as it does in
    // RecipeErrorMessage.
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(77, -2206)), 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"message 461"}));
    EXPECT_FALSE(controller.IsCommandActive());
}

TEST_F(DataListDispatchTest, ResultAnswersAndFixedReactions)
{
    // Success: no message, the request stays.
    controller.SetTarget({0, kSailor});
    // One command is enough to make the request non-empty, which is what tells a kept request from
    // a cleared one below.
    SCommandListNotice list = List(0, kSailor, {44});
    ASSERT_TRUE(controller.BeginWaiting(4));
    controller.SetRequestList(&list);
    EXPECT_EQ(dispatch.HandleResultAnswer(Answer(19, 1)), 1);
    EXPECT_TRUE(Messages().empty());
    // This must hold before the next answer, or the empty request after -2224 would prove nothing.
    EXPECT_FALSE(controller.GetRequestList().IsEmpty());
    // -2224: message 419 and the request cleared.
    EXPECT_EQ(dispatch.HandleResultAnswer(Answer(19, -2224)), 1);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"message 419"}));
    EXPECT_TRUE(controller.GetRequestList().IsEmpty());
    // Removes message 419, so the comparison below sees just the next three answers.
    host.calls.clear();
    // The code chooses the table. Code 26 with -2241 gives 3428 as in AnswerErrorMessageA, 101
    // with -2270 gives 4226 as in AnswerErrorMessageB, and code 5 with -7 falls to the general
    // message 24000.
    dispatch.HandleResultAnswer(Answer(26, -2241));
    dispatch.HandleResultAnswer(Answer(101, -2270));
    dispatch.HandleResultAnswer(Answer(5, -7));
    EXPECT_EQ(Messages(), (std::vector<std::string>{"message 3428", "message 4226", "message 24000"}));

    // Value 97 closes the application through the main frame.
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(97, 1)), 1);
    // The request to close is a posted message, so it is read from the host's record of posts, not
    // from its calls.
    ASSERT_EQ(host.posted.size(), 1u);
    EXPECT_EQ(host.posted[0].message, UINT(WM_COMMAND));
    EXPECT_EQ(host.posted[0].wParam, WPARAM(57665));
    // Any other code ends the wait.
    ASSERT_TRUE(controller.BeginWaiting(6));
    // The serial is given explicitly to match the wait begun with 6; the default 4 would belong to
    // another request.
    EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(19, 1, nullptr, 6)), 1);
    EXPECT_FALSE(controller.IsWaiting());
}

TEST_F(DataListDispatchTest, TheEquipmentShopOfferOpensItsWindowWithTheMoney)
{
    auto* offer = static_cast<SDataList19*>(Record());
    // This amount ends up as the player's money, not in the window's data.
    offer->m_dw1 = 123456;
    // 0x04 is bit 2, which marks slot 2 as filled. The item put there must come out as m_equip[2],
    // while slot 0, left unmarked, comes out with id 0.
    offer->m_block4.m_byPresence = 0x04;
    offer->m_block4.m_slot[2].m_dw1 = 120001;
    offer->m_by5 = 3;
    // The count decides how many ids are read: two here, giving m_nEntryCount 2 and two entries in
    // m_list1 in the order sent.
    offer->m_array6.m_dwCount = 2;
    offer->m_array6.m_dwValue[0] = 100001;
    offer->m_array6.m_dwValue[1] = 200002;
    offer->m_list7.m_byCount = 1;
    // The three numbers form one item key and come back as CItemID(7, 8, 9).
    offer->m_list7.m_items[0] = {{7, 8, 9}};
    // This byte becomes the window's single opening value: 1 here, 0 when the test clears it at
    // the end.
    offer->m_by9 = 1;
    // The request is answered before its record is dispatched, so the window opens after the wait
    // has had its reply.
    ASSERT_TRUE(controller.BeginWaiting(3));
    controller.OnReply(3, FALSE);
    EXPECT_EQ(dispatch.DispatchWindowRecord(WindowRecord(19, Record())), 1);
    EXPECT_EQ(core.GetMyCharacter()->GetMoney(), 123456);
    // The pair 44 and 3801 is also what the failed-list test passes to BeginCommand for code 19.
    EXPECT_TRUE(host.Called("title 44,3801"));
    EXPECT_EQ(controller.GetCommandCode(), 19);
    // FindWindow hands back a general window type. The cast gives null if the window is missing or
    // of another class, and the assertion stops the test before it is used.
    auto* window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(30023));
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetWindowClassName(), "CSelectEquipItemBuyWindow");
    EXPECT_EQ(window->GetInit().values, (std::vector<LONG>{1}));
    // The pointer form of any_cast returns null when the stored type is not exactly this one,
    // instead of throwing.
    const auto* data = std::any_cast<CSelectEquipItemBuyData>(&window->GetInit().record);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_nFirstValue, 3);
    EXPECT_EQ(data->m_nEntryCount, 2);
    ASSERT_EQ(data->m_list1.GetSize(), 2);
    EXPECT_EQ(data->m_list1.GetAt(1).m_nItemId, 200002);
    ASSERT_EQ(data->m_list2.GetSize(), 1);
    EXPECT_EQ(data->m_list2.GetAt(0).m_key, CItemID(7, 8, 9));
    EXPECT_EQ(data->m_equip[2].m_nItemId, 120001);
    // Equipment already worn has no price in the offer, which is shown as -1 and not as 0.
    EXPECT_EQ(data->m_equip[2].m_llUnitPrice, -1);
    EXPECT_EQ(data->m_equip[0].m_nItemId, 0);

    // Both closing bytes 0: flag 0.
    offer->m_by9 = 0;
    dispatch.DispatchWindowRecord(WindowRecord(19, Record()));
    // The window is looked up again, because the pointer from the first offer may no longer be the
    // open window.
    window = dynamic_cast<CLeastCommandWindow*>(controller.FindWindow(30023));
    EXPECT_EQ(window->GetInit().values, (std::vector<LONG>{0}));
}

TEST_F(DataListDispatchTest, EquipmentListsReachTheirWindows)
{
    // Kind 78: a flag byte of 5 stores available 1.
    ASSERT_EQ(controller.OpenTailorWindow(78), 1);
    // The delivery hands over a pointer to its array. This window copies the array inside the
    // call, so the test can look at the entries after the dispatch has returned.
    struct Sink : CLeastCommandWindow {
        using CLeastCommandWindow::CLeastCommandWindow;
        CEquipDataArray kept;
        BOOL OnWindowAnswer(const SCommandWindowAnswer& answer) override
        {
            // The value form of any_cast throws if the record holds another pointer type, so a
            // wrong delivery fails loudly. An answer without records leaves the earlier copy
            // untouched.
            if (!answer.records.empty()) kept = *std::any_cast<CEquipDataArray*>(answer.records[0]);
            // The base class still has to see the answer, since GetAnswers() is read at the end of
            // the test.
            return CLeastCommandWindow::OnWindowAnswer(answer);
        }
    };
    SCommandWindowInit init;
    init.windowClass = "CTailorWindow";
    init.windowId = 30056;
    auto sink = std::make_unique<Sink>(init);
    // The raw pointer is taken before the move below, after which sink itself is empty.
    Sink* tailor = sink.get();
    controller.RegisterWindow(std::move(sink));
    // Zeroed so that the second item, given nothing but an id, is expected to come out with
    // available 0.
    SKeyedItem items[2] = {};
    items[0].m_item.m_nItemID = 300001;
    items[0].m_item.m_byAvailable = 5;
    items[0].m_item.m_nValue = 1;
    items[0].m_item.m_bySlot = 2;
    items[1].m_item.m_nItemID = 300002;
    CUIRecvObj answer = Answer(78, 1, items);
    // The helper does not set the count, and the builder needs it to know that two items follow.
    answer.m_nCount = 2;
    EXPECT_EQ(dispatch.DispatchListAnswer(answer), 1);
    ASSERT_EQ(tailor->kept.GetSize(), 2);
    EXPECT_EQ(tailor->kept.GetAt(0).m_nAvailable, 1);
    EXPECT_EQ(tailor->kept.GetAt(0).m_dwWorn, 1u);
    EXPECT_EQ(tailor->kept.GetAt(0).m_bySlot, 2);
    EXPECT_EQ(tailor->kept.GetAt(1).m_nAvailable, 0);
    // Three skill entries are expected although the test sets no skill on the item.
    EXPECT_EQ(tailor->kept.GetAt(0).m_skills.GetSize(), 3);
    // The tailoring answer's failure delivers an empty list.
    EXPECT_EQ(dispatch.DispatchRecordAnswer(Answer(78, -5)), 1);
    // The copy held two entries before. As an answer without records would have left them there,
    // size 0 proves that an empty list was really handed over.
    EXPECT_EQ(tailor->kept.GetSize(), 0);
    EXPECT_EQ(tailor->GetAnswers().back().result, -5);
}

}  // namespace

// The value answers whose builders end a command: the trading house's
// purchase (55) ends it when its shop window is open, offering Talk again
// and Close when its byte is set; the production without items (96) ends
// it when the recipe window is open.
TEST_F(DataListDispatchTest, TheValueAnswersThatEndACommandEndItWhereTheirWindowIsOpen)
{
    struct Case {
        int code;
        BYTE value;
        const char* windowClass;
        int windowId;
        bool open;
        std::vector<int> buttons;
    };
    // The first and third rows differ only in whether the window is open: the buttons 133 and 126
    // are offered in both, but the command ends only in the first. With the byte at 0 no buttons
    // are offered.
    const Case cases[] = {
        {55, 1, "CHongShopBuyWindow", 30080, true, {133, 126}},  {55, 0, "CHongShopBuyWindow", 30080, true, {}},
        {55, 1, "CHongShopBuyWindow", 30080, false, {133, 126}}, {96, 0, "CSelectRecipeWindow", 30054, true, {}},
        {96, 0, "CSelectRecipeWindow", 30054, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " value " << int(c.value) << " open " << c.open);
        // Windows, command and request are all reset, since the first row leaves two buttons
        // behind and the second expects none.
        controller.CloseCommandWindows();
        controller.EndCommand();
        controller.ClearRequest(TRUE);
        // The answer's code is not the command's: 55 arrives during command 53, and 96 during
        // command 77.
        ASSERT_EQ(controller.BeginCommand({0, kSailor}, c.code == 55 ? 53 : 77, 1, 1), 1);
        if (c.open) Open(c.windowClass, c.windowId);
        ASSERT_TRUE(controller.BeginWaiting(7));
        EXPECT_EQ(dispatch.DispatchValueAnswer(Answer(c.code, 1, &c.value, 7)), 1);
        // The command must survive exactly when the window is closed. The comparison with FALSE
        // turns the BOOL into a bool before the two are compared.
        EXPECT_EQ(controller.IsCommandActive() != FALSE, !c.open);
        std::vector<int> buttons;
        // Collected in list order, so the comparison also fixes the order of the buttons.
        for (const CCommandButtonInfo& b : controller.GetRequestList().buttons) buttons.push_back(b.nCommandId);
        EXPECT_EQ(buttons, c.buttons);
    }
}
