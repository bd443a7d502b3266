// The friend list and the status setting window in the running client
// against the test game server: own command 28 opens the friend list
// through the application's factory and fills it from the scripted
// answers; private chat puts the chat window into tell mode with the
// friend's name; own command 32 loads the ignore list, then the status, and
// OK sends the new status; own command 30's room window asks for a room
// and shows it once the server made it.
#include <string>

#include "community/chatwindow.h"
#include "facility_fixture.h"
#include "windows/social/circlewindows.h"

namespace {

constexpr DWORD kFriend = 0x01000020;
constexpr DWORD kPest = 0x01000021;

// Friend 0x01000020 "Anne", on line; ignored 0x01000021 "Pest"; the stored
// status bits B 0x01, bits A 0x00, comment "Old"; a room asked for is made
// (room 3, owner the player) and answered.
constexpr const char* kScript =
    "on 19/1 : 13 01 {serial} 00 01 01 01 00 00 20\n"
    "on 19/2 : 13 02 {serial} 00 01 01 01 00 00 20 {str:Anne}\n"
    "on 19/8 : 13 08 {serial} 00 01 01 01 00 00 20 01 02 00 00 00 07 0B 0C 0D 00 01 00 05 06 {str:hi}\n"
    "on 19/11 : 13 0B {serial} 00 01 01 01 00 00 21\n"
    "on 19/12 : 13 0C {serial} 00 01 01 01 00 00 21 {str:Pest}\n"
    "on 19/21 : 13 15 {serial} 00 01 01 00 {str:Old}\n"
    "on 11/26 : 68 1A 00 00 00 03 {str:Me} 01 00 00 01 {str:Me} ; 0B 1A {serial} 00 01\n";

class CircleWindowsAppTest : public FacilityAppTest {};

TEST_F(CircleWindowsAppTest, FriendsAndStatusThroughTheRunningClient)
{
    ConnectTo(kScript, 0);
    if (HasFatalFailure()) return;
    CChatWindow* chat = GetMainFrame()->GetChatWindow();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->IsWindowVisible());

    ASSERT_EQ(Controller().ExecuteCommand(28), 1);
    CFriendListWindow* friends = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        friends = dynamic_cast<CFriendListWindow*>(Controller().FindWindow(CFriendListWindow::WINDOW_ID));
        return friends && friends->GetList().GetCount() == 1 && friends->IsButtonEnabled(CFriendListWindow::ID_TELL);
    }));
    EXPECT_EQ(friends->GetSelectedId(), kFriend);
    friends->PostCommand(CFriendListWindow::ID_TELL, 0, 0);
    Frame();
    EXPECT_EQ(chat->GetChatMode(), CChatWindow::MODE_WHISPER);
    EXPECT_EQ(chat->GetTargetEdit().GetText(), u"Anne");
    friends->PostCommand(CFriendListWindow::ID_CLOSE, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CFriendListWindow::WINDOW_ID) == nullptr; }));

    ASSERT_EQ(Controller().ExecuteCommand(32), 1);
    CStatusSettingWindow* status = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        status = dynamic_cast<CStatusSettingWindow*>(Controller().FindWindow(CStatusSettingWindow::WINDOW_ID));
        return status && status->GetState() == CStatusSettingWindow::STATE_SHOWN;
    }));
    std::vector<int> order;
    for (const auto& m : server.Messages())
        if (m[0] == 19 && m[1] >= 11) order.push_back(m[1]);
    EXPECT_EQ(order, (std::vector<int>{11, 12, 21}));
    ASSERT_EQ(status->GetIgnoreList().GetCount(), 1);
    EXPECT_EQ(status->GetIgnoreList().GetItemData(0), kPest);
    EXPECT_TRUE(status->IsChecked(12040));
    EXPECT_EQ(status->GetComment().GetText(), u"Old");
    // Bits A 0x02 and the second choice; a new comment.
    status->PostCommand(CStatusSettingWindow::ID_CHOICE + 1, 0, 0);
    Frame();
    status->GetComment().SetText(u"Fair winds");
    if (auto* box = dynamic_cast<CDxButton*>(status->GetDlgItem(12050))) box->SetCheck(1);
    status->PostCommand(CStatusSettingWindow::ID_OK, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return LastOf(19, 22) != nullptr; }));
    const testserver::Bytes& sent = *LastOf(19, 22);
    ASSERT_GE(sent.size(), 6u);
    EXPECT_EQ(sent[4], 0x41);
    EXPECT_EQ(sent[5], 0x02);
    const std::string text(sent.begin() + 6, sent.end());
    EXPECT_NE(text.find("Fair winds"), std::string::npos);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CStatusSettingWindow::WINDOW_ID) == nullptr; }));

    // Own command 30: the room window. Create asks with the player's name;
    // the server makes room 3 "Me" and answers, which refreshes the window.
    app->GetGameCore().GetMyCharacter()->SetName(u"Me");
    ASSERT_EQ(Controller().ExecuteCommand(30), 1);
    CChatRoomWindow* rooms = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        rooms = dynamic_cast<CChatRoomWindow*>(Controller().FindWindow(CChatRoomWindow::WINDOW_ID));
        return rooms != nullptr;
    }));
    EXPECT_EQ(rooms->GetRoomList().GetCount(), 0);
    ASSERT_TRUE(rooms->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
    rooms->PostCommand(CChatRoomWindow::ID_CREATE, 0, 0);
    ASSERT_TRUE(PollUntil([&] { return rooms->GetRoomList().GetCount() == 1; }));
    ASSERT_NE(LastOf(11, 26), nullptr);
    const std::string asked(LastOf(11, 26)->begin() + 4, LastOf(11, 26)->end());
    EXPECT_NE(asked.find("Me"), std::string::npos);
    EXPECT_FALSE(rooms->IsButtonEnabled(CChatRoomWindow::ID_CREATE));
}

}  // namespace
