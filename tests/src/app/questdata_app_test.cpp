// The started application holds the item data table of the generated tree
// and the quest record; the game core's reset and unload reach both, and
// the quest information the test game server sends fills the record and opens
// the quest information window. From the own menu the quest is given up
// through the window's button and its question; the server's contest push
// opens the ranking board, whose button ends the command.
#include "app_fixture.h"
#include "facility_fixture.h"
#include "game/commands/commandcontroller.h"
#include "game_server_fixture.h"
#include "windows/info/gnbinfowindow.h"
#include "item_data.h"
#include "test_support.h"
#include "windows/info/questinfowindow.h"

TEST_F(AppTest, StartUpLoadsTheItemDataTableAndUnloadFreesIt)
{
    Start();
    const CItemDataTable& table = app->GetItemDataTable();
    for (const datagen::ItemDataEntry& e : datagen::SampleItemData()) EXPECT_NE(table.FindIdData(e.key), nullptr);
    ASSERT_NE(table.FindIdData(100001), nullptr);
    EXPECT_EQ(table.FindIdData(100001)->m_wValue1, 21);
    Exit();
    EXPECT_EQ(app->GetItemDataTable().GetCount(), 0);
}

TEST_F(AppTest, GameCoreResetClearsTheQuestRecord)
{
    Start();
    CQuestRecord& quest = app->GetQuestRecord();
    quest.m_dwId = 12;
    quest.m_strName = u"Spices";
    quest.GetProgress().m_dwState = 1;
    quest.GetProgress().m_dwValue1 = 4;
    EXPECT_TRUE(app->GetGameCore().Reset());
    EXPECT_EQ(quest.m_dwId, 0u);
    EXPECT_EQ(quest.GetProgress().m_dwState, 3u);
    EXPECT_EQ(quest.GetProgress().m_dwValue1, 0u);
}

namespace {

class QuestInfoAppTest : public GameServerAppTest {};

// A window record (109/3) of type 64: one party entry (13, mark 1, "Bo",
// 9), flag 1, the detail block with the text "Go", a member 13 (type 2,
// mark 1, "Bo"), no leader, block id 13 with the text "Now", the name
// "Cape" with 5, mode 3 with 0x0102.
constexpr const char* kQuestInfoRecord =
    "6D 03 00 00 00 00 00 00 00 00 40 01 00 00 00 0D 01 02 42 6F 00 00 00 09 01"
    " 02 47 6F 01 02 03 04 00 00 00 05 00 00 00 06 00 07 00 08 00 09"
    " 00 0A 0B 0C 00 0D 0E 0F 00 10 11 12 13 14 15"
    " 01 00 00 00 0D 02 01 02 42 6F 00 00 00 00"
    " 00 00 00 0D 03 4E 6F 77 04 43 61 70 65 00 00 00 05 03 01 02";
// A data list (109/5) of kind 64 for entry 13 with the text "Up".
constexpr const char* kQuestEntryText = "6D 05 40 01 00 00 00 01 00 00 00 0D 02 55 70";

}  // namespace

TEST_F(QuestInfoAppTest, QuestInformationFillsTheQuestRecordAndOpensTheWindow)
{
    Connect();
    ASSERT_NE(EnterField(11), nullptr);
    CCommandController& controller = *GetCommandController();
    ASSERT_TRUE(server.Push({testsupport::Hex(kQuestInfoRecord)}));
    ASSERT_TRUE(TickUntil([&] { return controller.FindWindow(30083) != nullptr; }));
    // The factory builds the real window, not a least one.
    EXPECT_NE(dynamic_cast<CQuestInfoWindow*>(controller.FindWindow(30083)), nullptr);
    const CQuestRecord& quest = app->GetQuestRecord();
    EXPECT_TRUE(std::u16string(quest.GetOutline().m_strName.GetString()) == u"Go");
    EXPECT_EQ(quest.GetOutline().m_wValue1, 0x0102);
    const CQuestProgress& progress = quest.GetProgress();
    ASSERT_EQ(progress.m_steps.GetCount(), 1);
    EXPECT_EQ(progress.m_steps.GetHead().m_dwId, 13u);
    EXPECT_TRUE(std::u16string(progress.m_steps.GetHead().m_strText2.GetString()) == u"Now");
    EXPECT_TRUE(std::u16string(progress.m_strText.GetString()) == u"Cape");
    EXPECT_EQ(progress.m_dwState, 3u);
    ASSERT_EQ(progress.m_counters.m_values.GetSize(), 1);
    EXPECT_EQ(progress.m_counters.m_values[0], 0x0102u);

    ASSERT_TRUE(server.Push({testsupport::Hex(kQuestEntryText)}));
    ASSERT_TRUE(TickUntil([&] { return progress.m_steps.GetHead().m_strText2 == CString(u"Up"); }));
}

namespace {

// The own menu's quest command (17/1 code 18) answered with the quest
// information record (109/3 type 64) of the own character: one entry
// (own id, not finished, "Bo", 9), flag 1 with the detail block of the test
// above, one reached step 13 with its text; the give-up (17/21) answered.
constexpr const char* kQuestScript =
    "on 17/1@18 : 6D 03 {serial} 00 01 00 00 01 00 40 01 01 00 00 01 00 02 42 6F 00 00 00 09 01"
    " 02 47 6F 01 02 03 04 00 00 00 05 00 00 00 06 00 07 00 08 00 09"
    " 00 0A 0B 0C 00 0D 0E 0F 00 10 11 12 13 14 15"
    " 01 00 00 00 0D 02 01 02 42 6F 00 00 00 00"
    " 00 00 00 0D 03 4E 6F 77 04 43 61 70 65 00 00 00 05 00\n"
    "on 17/21 : 11 15 {serial} 00 01\n";

// A contest push (109/50): town 7, nations 1 and 2 without allies, nothing
// begun, share 50.
constexpr const char* kContestPush = "6D 32 00 07 01 00 02 00 01 2C 04 05 00 00 00 00 32 03 E8 07 D0 0B B8 0F A0";

class QuestInfoRoadAppTest : public FacilityAppTest {};

}  // namespace

TEST_F(QuestInfoRoadAppTest, TheOwnMenusQuestIsGivenUpThroughItsQuestion)
{
    ConnectTo(kQuestScript, 0);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Controller().ExecuteShortcut(18, FALSE), 1);
    CQuestInfoWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CQuestInfoWindow*>(Controller().FindWindow(CQuestInfoWindow::WINDOW_ID));
        return window != nullptr;
    }));
    // The own view's pane with its step, whose text came with the answer.
    ASSERT_NE(window->GetStepPane(), nullptr);
    EXPECT_EQ(window->GetStepPlaces(), 1);
    EXPECT_TRUE(std::u16string(window->GetStepPane()->GetText().GetText().GetString()) == u"Now");
    ASSERT_TRUE(PollUntil([&] { return !Controller().IsWaiting(); }));

    Click(window->GetDlgItem(CQuestInfoWindow::ID_GIVE_UP));
    ASSERT_TRUE(PollUntil(
        [&] { return Controller().FindWindow(CQuestInfoWindow::WINDOW_ID) != window || window->IsQuestionOpen(); }));
    ASSERT_EQ(Controller().FindWindow(CQuestInfoWindow::WINDOW_ID), window);
    ASSERT_TRUE(window->GetQuestion().IsWindowVisible());
    Click(window->GetQuestion().GetDlgItem(CMessageWindow::ID_YES));
    std::vector<const testserver::Bytes*> sent;
    ASSERT_TRUE(PollUntil([&] { return !(sent = AllOf(17, 21)).empty(); }));
    // After the serial: the own character.
    EXPECT_EQ(testserver::Bytes(sent[0]->begin() + 4, sent[0]->end()), (testserver::Bytes{1, 0, 0, 1}));
    EXPECT_EQ(Controller().FindWindow(CQuestInfoWindow::WINDOW_ID), nullptr);
    EXPECT_EQ(app->GetQuestRecord().GetProgress().m_dwState, 3u);
}

TEST_F(QuestInfoRoadAppTest, TheContestPushOpensTheRankingBoardWhoseButtonEndsIt)
{
    ConnectTo("", 0);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(server.Push({testsupport::Hex(kContestPush)}));
    CGNBInfoWindow* board = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        board = dynamic_cast<CGNBInfoWindow*>(Controller().FindWindow(CGNBInfoWindow::WINDOW_ID));
        return board != nullptr;
    }));
    EXPECT_EQ(board->GetData().m_dwContest, 7u);
    EXPECT_TRUE(Controller().IsCommandActive());
    Click(board->GetDlgItem(CGNBInfoWindow::ID_CLOSE));
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CGNBInfoWindow::WINDOW_ID) == nullptr; }));
    EXPECT_FALSE(Controller().IsCommandActive());
}
