// The command run: which request each command id sends with which target,
// whether the controller then waits, and the yes/no questions.
#include "command_fixture.h"
#include "user/winuser.h"

namespace {

using namespace commandtest;

// Runs each test on a connected controller. A test picks a target, fixes the serial, executes a
// command and compares the hex text of what was sent with the expected bytes. TakeSent empties its
// record as it returns it, so a check sees only the requests made since the last one.
class CommandExecTest : public CommandControllerTest {
protected:
    void SetUp() override
    {
        CommandControllerTest::SetUp();
        ConnectToServer();
        // Drops whatever connecting may have sent, to keep it out of the first comparison.
        TakeSent();
    }
    // The next request carries serial 0x1234.
    void NextSerial() { sock.SetRequestSerial(0x1233); }
};

TEST_F(CommandExecTest, EachCommandSendsItsRequest)
{
    struct Case {
        const char* name;
        SCommandTarget target;
        int command;
        // Tells whether the command was handled, not whether a request went out: 41 without a
        // character returns 1 and sends nothing, while 53 without a target returns 0.
        int result;
        std::vector<std::string> sent;
        // Sending and waiting are separate: 25, 41 on a character and 130 send a request without
        // making the controller wait.
        bool waits;
    };
    const SCommandTarget none;
    const SCommandTarget sailor = {0, kSailor};
    const SCommandTarget door = {1, kDoor};
    // The generic request reads as 11 01, the command in two bytes, the serial, the target's kind
    // in one byte and its id in four. Command 43 on the door gives 00 2B, 12 34, 01 and 00 00 00
    // 4D. Shorter requests, such as 16 01 for command 41, carry neither command nor kind.
    const Case cases[] = {
        // Own-menu commands: the own character is the target.
        {"22 ends in the generic request", none, 22, 1, {"11 01 00 16 12 34 00 01 00 00 01"}, true},
        {"10", sailor, 10, 1, {"11 01 00 0A 12 34 00 01 00 00 01"}, true},
        {"23", none, 23, 1, {"11 01 00 17 12 34 00 01 00 00 01"}, true},
        {"35 asks the quick slots", none, 35, 1, {"0A 31 12 34"}, true},
        {"25 notices the menu, then opens its window", none, 25, 1, {"0A 63 12 34"}, false},
        // Key commands.
        {"53 on a character", sailor, 53, 1, {"11 02 00 35 12 34 00 01 00 00 02"}, true},
        {"53 without a target", none, 53, 0, {}, false},
        // Character commands.
        {"41", sailor, 41, 1, {"16 01 12 34 01 00 00 02"}, false},
        {"41 without a character", none, 41, 1, {}, false},
        {"42", sailor, 42, 1, {"0D 01 12 34 01 00 00 02"}, true},
        {"131", sailor, 131, 1, {"0D 04 12 34 01 00 00 02"}, true},
        {"46", sailor, 46, 1, {"11 01 00 2E 12 34 00 01 00 00 02"}, true},
        {"49", sailor, 49, 1, {"0C 03 12 34 01 00 00 02"}, true},
        {"50", sailor, 50, 1, {"10 01 12 34 01 00 00 02"}, true},
        {"52", sailor, 52, 1, {"13 03 12 34 01 00 00 02"}, true},
        {"130", sailor, 130, 1, {"12 01 12 34 01 00 00 02"}, false},
        // A character command on a field object reaches the generic request.
        {"43 on an object", door, 43, 1, {"11 01 00 2B 12 34 01 00 00 00 4D"}, true},
        {"generic", door, 99, 1, {"11 01 00 63 12 34 01 00 00 00 4D"}, true},
        {"generic without a target", none, 99, 0, {}, false},
    };
    // The windows asked for add up in host over all rows, so the check after the loop also shows
    // that command 25 alone asked for one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wait left over from the row before would spoil the check of waits.
        controller.ClearPending();
        controller.SetTarget(c.target);
        // Set anew for each row, because a sent request moves the serial on and the expected bytes
        // hold 12 34.
        NextSerial();
        EXPECT_EQ(controller.ExecuteCommand(c.command), c.result);
        EXPECT_EQ(TakeSent(), c.sent);
        EXPECT_EQ(bool(controller.IsWaiting()), c.waits);
        if (c.waits) {
            EXPECT_EQ(controller.GetRequestSerial(), 0x1234);
        }
        controller.EndCommand();
    }
    // The diary's window was asked for.
    EXPECT_EQ(host.windows, (std::vector<std::string>{"CDiaryWindow"}));
}

TEST_F(CommandExecTest, AButtonPressIsIgnoredWhileWaiting)
{
    controller.SetTarget({1, kDoor});
    const SCommandListNotice list = List(1, kDoor, {99});
    controller.SetRequestList(&list);
    ASSERT_FALSE(controller.GetRequestButtons().IsEmpty());
    controller.OnCommandButton(99);
    EXPECT_EQ(TakeSent().size(), 1u);
    EXPECT_TRUE(controller.IsWaiting());
    // The awaited request takes the request row away.
    EXPECT_TRUE(controller.GetRequestButtons().IsEmpty());
    controller.OnCommandButton(99);
    // 37 would open the quit question if the controller were not waiting, so the wait holds back
    // questions as well as requests.
    controller.OnCommandButton(37);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(controller.IsYesNoOpen());
}

TEST_F(CommandExecTest, QuitAnsweredYesPostsTheExitCommandOnce)
{
    controller.SetTarget({0, kSailor});
    EXPECT_EQ(controller.ExecuteCommand(37), 1);
    EXPECT_TRUE(host.Called("stop"));
    ASSERT_TRUE(controller.IsYesNoOpen());
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].dwTargetId, 0u);
    EXPECT_TRUE(controller.IsCommandActive());
    EXPECT_TRUE(controller.GetMenuButtons().IsEmpty());
    EXPECT_EQ(controller.OnYesNoAnswer(TRUE), 1);
    ASSERT_EQ(host.posted.size(), 1u);
    // The exit goes to the application as a posted window message; the server is sent nothing, as
    // the end of the test confirms.
    EXPECT_EQ(host.posted[0].message, UINT(WM_COMMAND));
    EXPECT_EQ(host.posted[0].wParam, WPARAM(57665));
    EXPECT_FALSE(controller.IsYesNoOpen());
    EXPECT_FALSE(controller.GetMenuButtons().IsEmpty());
    // The callback ran; a second answer finds none.
    EXPECT_EQ(controller.OnYesNoAnswer(TRUE), 0);
    EXPECT_EQ(host.posted.size(), 1u);
    // "No" posts nothing.
    controller.ExecuteCommand(37);
    controller.OnYesNoAnswer(FALSE);
    EXPECT_EQ(host.posted.size(), 1u);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(CommandExecTest, ConfirmedRequestsSendOnYesOnly)
{
    struct Case {
        int command;
        BOOL yes;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {7, TRUE, {"0A 66 12 34"}},  {7, FALSE, {}},  {12, TRUE, {"0C 0B 12 34"}},
        {13, TRUE, {"0C 0D 12 34"}}, {13, FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        controller.ClearPending();
        EXPECT_EQ(controller.ExecuteCommand(c.command), 1);
        ASSERT_TRUE(controller.IsYesNoOpen());
        // The serial is set after the question is asked, since the request is built only when the
        // answer comes.
        NextSerial();
        controller.OnYesNoAnswer(c.yes);
        EXPECT_EQ(TakeSent(), c.sent);
        EXPECT_EQ(bool(controller.IsWaiting()), !c.sent.empty());
        controller.EndCommand();
    }
    // The skill request names the skill and sends its id.
    controller.ClearPending();
    EXPECT_EQ(controller.AskSkillRequest(0), 0);
    // 0x0102 shows the byte order: the request ends in 01 02, high byte first.
    EXPECT_EQ(controller.AskSkillRequest(0x0102), 1);
    EXPECT_EQ(host.questions.back().dwValue, 0x0102u);
    NextSerial();
    controller.OnYesNoAnswer(TRUE);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0A 41 12 34 01 02"}));
    EXPECT_TRUE(controller.IsWaiting());
}

TEST_F(CommandExecTest, TheDefaultAnswerSendsTheChosenCodeToTheQuestionsTarget)
{
    // The second argument is the code sent on Yes and the third the code for No. No callback is
    // passed, so the answer itself sends the generic request: 46 becomes 00 2E, and the sailor,
    // given as the fourth argument, becomes the target.
    controller.AskYesNo(CString(u"?"), 46, 0, kSailor, 0);
    EXPECT_EQ(controller.GetCommandCode(), 46);
    NextSerial();
    EXPECT_EQ(controller.OnYesNoAnswer(TRUE), 1);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"11 01 00 2E 12 34 00 01 00 00 02"}));
    EXPECT_TRUE(controller.IsWaiting());
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kSailor}));
    // A zero code for the answer sends nothing and closes the question.
    controller.ClearPending();
    controller.AskYesNo(CString(u"?"), 46, 0, kSailor, 0);
    EXPECT_EQ(controller.OnYesNoAnswer(FALSE), 0);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(controller.IsYesNoOpen());
    // An answer after the windows were closed does nothing.
    controller.AskYesNo(CString(u"?"), 46, 0, kSailor, 0);
    // Closing the windows also discards the question, so the late Yes has nothing to act on.
    controller.CloseCommandWindows();
    EXPECT_TRUE(host.Called("yesno off"));
    EXPECT_EQ(controller.OnYesNoAnswer(TRUE), 0);
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(CommandExecTest, SkillPanelRequests)
{
    NextSerial();
    EXPECT_EQ(controller.SendSkillPanelRequest(), 1);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0A 30 12 34"}));
    controller.ClearPending();
    NextSerial();
    EXPECT_EQ(controller.SendSelfRequest73(), 1);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0A 49 12 34"}));
    EXPECT_EQ(controller.GetTarget(), (SCommandTarget{0, kOwn}));
    controller.ClearPending();
    NextSerial();
    // The skill id goes out as one byte, while the item id below takes two.
    controller.UseSkill(0x21, TRUE);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0A 43 12 34 21"}));
    EXPECT_TRUE(controller.IsWaiting());
    controller.ClearPending();
    NextSerial();
    // UseItem hands back the serial of its request and starts no wait, unlike UseSkill.
    EXPECT_EQ(controller.UseItem(0x0506), 0x1234);
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"0A 40 12 34 05 06"}));
    EXPECT_FALSE(controller.IsWaiting());
}

}  // namespace
