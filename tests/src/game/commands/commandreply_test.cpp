// The pending invitations: the cap of eight, the expiry, texts and requests
// by type, removals while a question is open, the key counter, the reply
// button and the reply menu.
#include "command_fixture.h"
#include "net/protocol/notify_base.h"

namespace {

using namespace commandtest;

// Feeds invitations in through AddReplyElement and reads back both outcomes: the requests sent to
// the server and the elements still pending.
class ReplyTest : public CommandControllerTest {
protected:
    void SetUp() override
    {
        CommandControllerTest::SetUp();
        ConnectToServer();
        TakeSent();
    }
    void Invite(LONG type, LONG id, LONG value, const char16_t* name = u"Ann")
    {
        CReplyNotifyObj notice;
        notice.m_nKind = type;
        notice.m_nID = id;
        notice.m_nID2 = value;
        notice.m_strName = CString(name);
        controller.AddReplyElement(notice);
    }
    // Category and subtype bytes of the requests sent since the last call,
    // with the last byte (the low byte of the value).
    std::vector<std::string> Requests()
    {
        // Keeps the first two bytes and the last one, as in 13 05 .. 01. The middle, which holds
        // the serial, is left out, so these tests need not fix the serial.
        std::vector<std::string> heads;
        for (const std::string& hex : TakeSent())
            heads.push_back(hex.substr(0, 5) + " .. " + hex.substr(hex.size() - 2));
        return heads;
    }
    std::vector<DWORD> Values() const
    {
        // GetNext moves pos on and makes it null after the tail, which ends the loop; the values
        // come out oldest first.
        std::vector<DWORD> values;
        for (POSITION pos = controller.GetReplyElements().GetHeadPosition(); pos;)
            values.push_back(controller.GetReplyElements().GetNext(pos).GetValue());
        return values;
    }
};

TEST_F(ReplyTest, NinthDeclinesTheTwoOldest)
{
    for (LONG i = 1; i <= 8; ++i) Invite(5, 100 + i, i);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(controller.GetReplyElements().GetCount(), 8);
    // Eight is the most that can be pending. The ninth declines two, not one, so seven remain,
    // with the values 3 to 9.
    Invite(5, 109, 9);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"13 05 .. 01", "13 05 .. 02"}));
    EXPECT_EQ(Values(), (std::vector<DWORD>{3, 4, 5, 6, 7, 8, 9}));
    // The first arrival rang the bell once.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "sound 1558"), 1);
}

TEST_F(ReplyTest, ElementsExpireAfter180Seconds)
{
    Invite(2, 200, 0x21);
    controller.OnFrame(100.0f);
    Invite(3, 201, 0x22);
    // The first invitation is now 179.5 seconds old and the second 79.5, so nothing has expired.
    // The next half second brings the first to exactly 180, which is enough; the second gets there
    // 100 seconds later.
    controller.OnFrame(79.5f);
    EXPECT_TRUE(Requests().empty());
    controller.OnFrame(0.5f);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"0C 07 .. 21"}));
    EXPECT_EQ(Values(), (std::vector<DWORD>{0x22}));
    controller.OnFrame(100.0f);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"0C 04 .. 22"}));
    EXPECT_TRUE(controller.GetReplyButtons().IsEmpty());
}

TEST_F(ReplyTest, AnswersSendTheRequestOfTheType)
{
    // The requests end in the low byte of the invitation's value, except for type 4: both of its
    // answers use 0B 14, and the last byte is the answer, 01 or 00. Type 0 is asked with empty
    // texts and sends nothing on Yes.
    struct Case {
        LONG type;
        BOOL yes;
        std::vector<std::string> sent;
    } cases[] = {
        {1, TRUE, {"10 03 .. 41"}}, {1, FALSE, {"10 05 .. 41"}}, {2, TRUE, {"0C 0A .. 41"}},
        {3, TRUE, {"0C 09 .. 41"}}, {4, TRUE, {"0B 14 .. 01"}},  {4, FALSE, {"0B 14 .. 00"}},
        {5, TRUE, {"13 04 .. 41"}}, {9, FALSE, {"13 05 .. 41"}}, {0, TRUE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Invite(c.type, 300, 0x41);
        // A reference into the list: the answer below removes the element, so it must not be read
        // after that.
        const CReplyElement& element = controller.GetReplyElements().GetTail();
        if (c.type == 0) {
            EXPECT_TRUE(element.m_strMenuText.IsEmpty());
            EXPECT_TRUE(element.m_strQuestionText.IsEmpty());
        }
        // With a single invitation the reply command asks at once; with two it opens a menu, as
        // ButtonAndMenu shows.
        EXPECT_EQ(controller.ExecuteCommand(CCommandController::COMMAND_REPLY), 1);
        ASSERT_TRUE(controller.IsYesNoOpen());
        EXPECT_TRUE(controller.IsReplyAnswerAsked());
        controller.OnYesNoAnswer(c.yes);
        EXPECT_EQ(Requests(), c.sent);
        EXPECT_FALSE(controller.IsReplyAnswerAsked());
        EXPECT_TRUE(controller.GetReplyElements().IsEmpty());
        EXPECT_EQ(bool(controller.IsWaiting()), !c.sent.empty());
        controller.ClearPending();
    }
}

TEST_F(ReplyTest, RemovedWhileAskedSendsNothing)
{
    Invite(4, 500, 77);
    controller.ExecuteCommand(CCommandController::COMMAND_REPLY);
    ASSERT_TRUE(controller.IsYesNoOpen());
    // Type 4 matches on the invitation value, not the inviter.
    EXPECT_EQ(controller.RemoveReplyElements(500, 4), 0);
    EXPECT_EQ(controller.RemoveReplyElements(77, 4), 1);
    // The element of the question is gone from the list, so even a Yes has nothing to send.
    controller.OnYesNoAnswer(TRUE);
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(controller.IsReplyAnswerAsked());
    EXPECT_FALSE(controller.IsWaiting());
}

TEST_F(ReplyTest, KeyCounterWrapsToOne)
{
    CReplyElementList list;
    DWORD last = 0;
    // The step after 65535 goes to 1, passing over 0.
    for (int i = 0; i < 65535; ++i) last = list.NextKey();
    EXPECT_EQ(last, 65535u);
    EXPECT_EQ(list.NextKey(), 1u);
}

TEST_F(ReplyTest, ButtonAndMenu)
{
    Invite(5, 600, 1);
    ASSERT_EQ(controller.GetReplyButtons().GetCount(), 1);
    const CCommandButton* button = controller.GetReplyButtons().GetAt(0);
    EXPECT_EQ(button->GetInfo().nCommandId, CCommandController::COMMAND_REPLY);
    EXPECT_EQ(button->GetInfo().nMode, 0);
    Invite(1, 601, 2);
    // One button serves both invitations; its mode changes from 0 to MODE_PUSH now that there is a
    // choice to make.
    button = controller.GetReplyButtons().GetAt(0);
    EXPECT_EQ(button->GetInfo().nMode, CCommandButtonInfo::MODE_PUSH);
    EXPECT_EQ(controller.ExecuteCommand(CCommandController::COMMAND_REPLY), 1);
    ASSERT_EQ(host.menus.size(), 1u);
    const CMenuItemExList& items = controller.GetCommandMenu().GetItems();
    ASSERT_EQ(items.size(), 2u);
    // The menu's command id is the element's key with the bit 0x40000000 set, so key 2 would give
    // 0x40000002. Executing that id finds the element by its key, whatever its place in the list.
    EXPECT_EQ(items[1].nCommandId, int(controller.GetReplyElements().GetTail().m_dwKey) | 0x40000000);
    // Choosing the second asks about it.
    controller.ExecuteCommand(items[1].nCommandId);
    ASSERT_TRUE(controller.IsYesNoOpen());
    EXPECT_EQ(controller.GetYesNoQuestion().dwValue, controller.GetReplyElements().GetTail().m_dwKey);
    controller.OnYesNoAnswer(FALSE);
    EXPECT_EQ(Requests(), (std::vector<std::string>{"10 05 .. 02"}));
    EXPECT_EQ(Values(), (std::vector<DWORD>{1}));
}

}  // namespace
