// Talk, rooms, invitations and the party in the running client: messages
// pushed by the test game server reach the application's handlers, the
// main scene's frame shows their lines, the rooms fill the chat room
// manager the chat window's modes offer, and the game core's reset empties
// the party and the ignore list.
#include "community/chatservices.h"

#include "chat_test_util.h"
#include "game/commands/commandcontroller.h"
#include "game_server_fixture.h"
#include "test_support.h"

namespace {

using testsupport::Hex;

class CommunityAppTest : public GameServerAppTest {
protected:
    void OnLand()
    {
        Connect();
        ASSERT_NE(EnterField(11), nullptr);
        ASSERT_TRUE(GetCommandController()->IsAttached());
    }
    // Pushes a message and ticks until the affair queue or a test holds.
    template <class F>
    bool PushUntil(const char* hex, F done)
    {
        if (!server.Push({Hex(hex)})) return false;
        return TickUntil(done);
    }
};

TEST_F(CommunityAppTest, APushedChatLineReachesTheStoreAfterOneFrame)
{
    OnLand();
    ASSERT_TRUE(GetChatLineStore().ResetBuffer());
    // A say line of character 7 "A": "hi".
    ASSERT_TRUE(PushUntil("68 01 00 00 00 00 00 00 00 00 07 00 00 00 00 01 41 00 00 02 68 69",
                          [] { return GetAffairStack().GetCount() > 0; }));
    EXPECT_TRUE(GetChatLineStore().GetLines().empty());
    Frame();
    ASSERT_FALSE(GetChatLineStore().GetLines().empty());
    const CChatLineInfo& line = GetChatLineStore().GetLines().back();
    EXPECT_EQ(line.m_byKind, 0);
    EXPECT_EQ(chattest::LineText(line), CString(u"hi"));
    // The speaker went into the recent names of the say channels.
    EXPECT_EQ(GetChatRoomManager().GetRecentNameList(2)->GetAt(0), CString(u"A"));
}

TEST_F(CommunityAppTest, APushedRoomFillsTheManagerAndTheChatModes)
{
    OnLand();
    // Room 3 "R" made with owner 9 "N"; then 10 "M" joins.
    ASSERT_TRUE(PushUntil("68 1A 00 00 00 03 01 52 00 00 00 09 01 4E",
                          [] { return GetChatRoomManager().GetSlotOfRoom(3) == 0; }));
    CString target;
    EXPECT_FALSE(frame->IsChatModeAvailable(2, &target));
    ASSERT_TRUE(PushUntil("68 14 00 00 00 03 00 00 00 0A 01 4D", [] {
        CChatRoom* room = nullptr;
        return GetChatRoomManager().FindRoomById(3, &room) && room->GetMemberCount() == 2;
    }));
    EXPECT_TRUE(frame->IsChatModeAvailable(2, &target));
    EXPECT_EQ(target, CString(u"R"));
    CChatRoom* room = nullptr;
    CChatRoomMember* owner = nullptr;
    ASSERT_TRUE(GetChatRoomManager().FindRoomById(3, &room) && room->FindMember(9, &owner));
    EXPECT_EQ(owner->GetState(), 1);
    // The slash commands see the owner from the roles.
    EXPECT_TRUE(app->GetChatCommandHost().IsRoomOwner(3, CString(u"N")));
    EXPECT_FALSE(app->GetChatCommandHost().IsRoomOwner(3, CString(u"M")));
    EXPECT_EQ(app->GetChatCommandHost().GetRoomMemberState(3, CString(u"M")), CChatRoomMember::STATE_MEMBER);
}

TEST_F(CommunityAppTest, APushedInvitationShowsTheReplyButton)
{
    OnLand();
    ASSERT_TRUE(GetCommandController()->GetReplyButtons().IsEmpty());
    // A friend request from 7 "NM".
    ASSERT_TRUE(
        PushUntil("71 01 00 00 00 07 02 4E 4D", [] { return !GetCommandController()->GetReplyElements().IsEmpty(); }));
    ASSERT_EQ(GetCommandController()->GetReplyButtons().GetCount(), 1);
    EXPECT_EQ(GetCommandController()->GetReplyButtons().GetAt(0)->GetInfo().nCommandId,
              int(CCommandController::COMMAND_REPLY));
    EXPECT_EQ(GetCommandController()->GetReplyElements().GetHead().m_strName, CString(u"NM"));
}

TEST_F(CommunityAppTest, TheCoreResetEmptiesThePartyAndTheIgnoreList)
{
    OnLand();
    // A party of two from the server, an ignored character and new mail.
    ASSERT_TRUE(
        PushUntil("69 01 02 00 00 00 01 01 41 05 00 01 00 02 00 03 00 04 00 00 00 09 00 00 00 02 01 42 06 00 "
                  "00 00 00 00 00 00 00 00 00 00 00",
                  [&] { return app->GetParty().GetCount() == 2; }));
    ASSERT_TRUE(PushUntil("73 01", [&] { return app->GetMailManager().HasNewMail() != FALSE; }));
    app->GetIgnoreList().OnAdded(5, CString(u"x"));
    ASSERT_EQ(app->GetIgnoreList().Poll(0), CIgnoreData::POLL_IDS);
    app->GetIgnoreList().OnDeleted(5);
    EXPECT_TRUE(GetCommandController()->GetStateFlags() & CCommandController::STATE_NEW_MAIL);
    app->GetGameCore().Reset();
    EXPECT_TRUE(app->GetParty().IsEmpty());
    EXPECT_EQ(app->GetIgnoreList().GetPending(), -1);
    EXPECT_FALSE(app->GetIgnoreList().IsLoaded());
    EXPECT_FALSE(app->GetMailManager().HasNewMail());
}

TEST_F(CommunityAppTest, GmModeBeginsAndEnds)
{
    OnLand();
    CChatWindow* chat = frame->GetChatWindow();
    ASSERT_NE(chat, nullptr);
    GetAffairStack().Clear();
    // GM 5 "G" opens the mode.
    ASSERT_TRUE(PushUntil("6B 01 00 00 00 05 01 47 00", [&] { return app->IsGmChat() != 0; }));
    EXPECT_EQ(chat->GetChatMode(), int(CChatWindow::MODE_GM));
    EXPECT_EQ(app->GetGmPartnerName(), CString(u"G"));
    ASSERT_TRUE(PushUntil("6B 02 00", [&] { return app->IsGmChat() == 0; }));
    EXPECT_EQ(chat->GetChatMode(), 0);
    // Each queued its chat line.
    int lines = 0;
    for (int i = 0; i < GetAffairStack().GetCount(); ++i)
        lines += GetAffairStack().GetAt(i)->m_wCode == AFFAIR_CHAT_LINE;
    EXPECT_EQ(lines, 2);
    // The chat window offers the GM mode only while the conversation lasts.
    EXPECT_FALSE(chat->IsModeOffered(CChatWindow::MODE_GM));
}

TEST_F(CommunityAppTest, TheGmCallCommandAndThePrivateMessageFollowTheChat)
{
    OnLand();
    CChatWindow* chat = frame->GetChatWindow();
    ASSERT_NE(chat, nullptr);
    ASSERT_TRUE(chat->IsWindowVisible());
    CCommandController& commands = *GetCommandController();
    constexpr int kGmCallWindow = 30118;
    // While a GM holds a chat the GM call command only says so.
    ASSERT_TRUE(PushUntil("6B 01 00 00 00 05 01 47 00", [&] { return app->IsGmChat() != 0; }));
    EXPECT_TRUE(chat->IsModeOffered(CChatWindow::MODE_GM));
    EXPECT_EQ(commands.ExecuteCommand(33), 1);
    EXPECT_EQ(commands.FindWindow(kGmCallWindow), nullptr);
    // Afterwards it opens the call window.
    ASSERT_TRUE(PushUntil("6B 02 00", [&] { return app->IsGmChat() == 0; }));
    EXPECT_EQ(commands.ExecuteCommand(33), 1);
    EXPECT_NE(commands.FindWindow(kGmCallWindow), nullptr);
    commands.EndCommand();

    // The private message to a character in sight starts a whisper to its
    // name in the chat window.
    constexpr DWORD kMary = 0x01000044;
    CCoreCharacter* mary = app->GetGameCore().FindOrCreateCharacter(int(kMary));
    ASSERT_NE(mary, nullptr);
    mary->SetName(CString(u"Mary"));
    commands.SetTarget({SCommandTarget::KIND_CHARACTER, kMary});
    EXPECT_EQ(commands.ExecuteCommand(51), 1);
    EXPECT_EQ(chat->GetChatMode(), int(CChatWindow::MODE_WHISPER));
    EXPECT_EQ(chat->GetTargetName(), CString(u"Mary"));
}

}  // namespace
