// The party windows opened through the command controller's openers: the
// recruitment notice and its request, the join conditions, the leader and
// layoff member lists, and the requests the test game server receives.
#include "windows/social/partywindows.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "../../ui/command_window_fixture.h"
#include "tavern_messages.h"
#include "windows/social/socialwindows.h"

namespace {

using uitest::Drawn;

// Builds one list row. Only the id, the selectable value and the name vary, while the member byte
// 2 and the values 10, 20 and 30 are fixed filler that no test here checks. The leader window
// enables OK by the selectable value, while the layoff window accepts a row that has it at 0.
CPartyMemberItem Member(LONG id, BOOL selectable, const char16_t* name)
{
    CPartyMemberItem m;
    m.SetCharacterId(id);
    m.SetValue(selectable ? 1 : 0);
    m.SetMemberByte(2);
    m.SetName(CString(name));
    m.SetValues(10, 20, 30);
    return m;
}

// The elements of an initializer_list are const, so the loop takes each one as a copy of its own
// and adds that copy. An empty list gives an empty array, which the leader test uses.
CPartyMemberItemArray Members(std::initializer_list<CPartyMemberItem> members)
{
    CPartyMemberItemArray out;
    for (CPartyMemberItem m : members) out.Add(m);
    return out;
}

class PartyWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before its objects are used.
        if (HasFatalFailure()) return;
        CDataContext::Current().SetGameMessageMap(0, tavernmessages::TavernMessages());
        // The recruit window's range buttons are faces of the still cache.
        ASSERT_TRUE(OpenBaseStillCaches());
        // The windows get the address of core_, so a test can change the character through core_
        // before it opens a window and the window works with the changed values.
        Factory([&](CCommandWindowFactory& f) { RegisterSocialWindows(f, {}, &core_); });
    }
    void TearDown() override
    {
        // The windows and the caches go before the device.
        controller_.EndCommand();
        windows_.DestroyAll();
        CloseAllStillCaches();
        CommandWindowTest::TearDown();
    }
    // A control that does not exist counts as disabled. An expected false therefore does not show
    // that the control is there, and a test that needs to know asks GetDlgItem as well.
    static bool Enabled(CDxWindow* window, int id)
    {
        CDxWindow* control = window->GetDlgItem(id);
        return control && control->IsWindowEnabled();
    }
    // Puts the serial of the sent request, its bytes 2 and 3, in place of "SS SS", so that the
    // comparison covers everything but the serial. With bytes 0C 02 00 07 the text "0C 02 SS SS"
    // becomes "0C 02 00 07". The text must contain the placeholder, because replace throws when
    // find returns npos. A request of fewer than four bytes gives "00 00".
    static std::string WithSerial(std::string hex, const testsupport::Bytes& sent)
    {
        char serial[8];
        std::snprintf(serial, sizeof serial, "%02X %02X", sent.size() > 3 ? sent[2] : 0, sent.size() > 3 ? sent[3] : 0);
        return hex.replace(hex.find("SS SS"), 5, serial);
    }
    // Opens either member window, since both use the id 30025 and differ only in the opener and
    // the class W. The std::any holds its own copy of the array, so a temporary list can be
    // passed. The lookup follows an Update, and callers check the result for null.
    template <class W>
    W* OpenMembers(int (CCommandController::*opener)(std::any, CCommandController::WindowValues),
                   const CPartyMemberItemArray& members)
    {
        EXPECT_EQ((controller_.*opener)(std::any(members), {}), 1);
        windows_.Update();
        return Window<W>(30025);
    }
    CPartyRecruitWindow* OpenRecruit(const CPartyRecruit& notice, BOOL recruiting)
    {
        // The recruiting state is read from the character and not from the notice, so the flag is
        // set before the opener runs. It is written on each call, so an earlier opening cannot
        // leave it behind.
        core_.GetMyCharacter()->m_byMenuFlag = recruiting ? CPartyRecruitWindow::FLAG_RECRUITING : 0;
        // The window gets a shared copy of the notice. A test can go on changing its own notice
        // and open the window again without touching the one already open.
        EXPECT_EQ(controller_.OpenPartyRecruitWindow(std::any(std::make_shared<CPartyRecruit>(notice)), {}), 1);
        windows_.Update();
        return Window<CPartyRecruitWindow>(30038);
    }
    // Posts the command and lets it run through Settle, so the effects can be checked as soon as
    // this returns. A command for a disabled button is posted too, which is how the tests show
    // that such a click does nothing.
    void Click(CDxWindow* window, int id)
    {
        window->PostCommand(id, 0, 0);
        Settle();
    }
};

// Checks how a notice is packed for the wire, without opening a window. Bit 0 of the flags is the
// condition mode, and a category c below 4 sets bit c + 1, while category 4 sets none. Category 2
// with the mode on gives 0x08 + 0x01 = 0x09. The condition at index i becomes bit i, so indexes 0
// and 5 give 0x01 + 0x20 = 0x21.
TEST(PartyRecruit, RequestFieldsOfTheNotice)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<int> nations;
        int category;
        WORD minimum, maximum;
        BYTE flags, nationBits;
    };
    const Case cases[] = {
        {"no conditions", 0, {}, 4, 0, 50, 0x00, 0x00},
        {"nations 1 and 6", 1, {0, 5}, 4, 0, 50, 0x01, 0x21},
        {"category 0", 0, {}, 0, 3, 9, 0x02, 0x00},
        {"category 2 with nation 3", 1, {2}, 2, 10, 40, 0x09, 0x04},
        {"category 3", 0, {}, 3, 100, 150, 0x10, 0x00},
        // Flags set while the mode is off are not sent.
        {"nations without the mode", 0, {1, 2}, 1, 0, 50, 0x04, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPartyRecruit notice;
        notice.SetConditionMode(c.mode);
        // The conditions of a new notice are not relied on to be off: all six are cleared first,
        // so that only the nations of the case remain.
        for (int i = 0; i < 6; ++i) notice.SetCondition(i, 0);
        for (int i : c.nations) notice.SetCondition(i, 1);
        notice.SetCategory(c.category);
        notice.SetRangeMin(c.minimum);
        notice.SetRangeMax(c.maximum);
        const SPartyRecruitRecord record = MakeRecruitRecord(notice);
        EXPECT_EQ(record.byOptionFlags, c.flags);
        EXPECT_EQ(record.byConditionBits[0], c.nationBits);
        EXPECT_EQ(record.byConditionBits[1], 0);
        EXPECT_EQ(record.wValue1, c.minimum);
        EXPECT_EQ(record.wValue2, c.maximum);
    }
}

// Categories 0 to 2 test the level with that index, 3 tests the sum of all three and 4 tests no
// level. Both bounds belong to the range: 20 passes for 10 to 20 and 21 does not. Nation n is
// looked up at index n - 1, so nation 3 passes with index 2 allowed, while 0 and 7 have no index
// and fail even when all six are allowed.
TEST(PartyJoin, ConditionTable)
{
    struct Case {
        const char* name;
        int mode;
        std::vector<int> nations;
        int category;
        WORD minimum, maximum;
        BYTE playerNation;
        LONG levels[3];
        bool meets;
    };
    const Case cases[] = {
        {"no conditions", 0, {}, 4, 0, 50, 0, {1, 1, 1}, true},
        {"allowed nation", 1, {2}, 4, 0, 50, 3, {1, 1, 1}, true},
        {"other nation", 1, {2}, 4, 0, 50, 4, {1, 1, 1}, false},
        {"nation 0", 1, {0, 1, 2, 3, 4, 5}, 4, 0, 50, 0, {1, 1, 1}, false},
        {"nation 7", 1, {0, 1, 2, 3, 4, 5}, 4, 0, 50, 7, {1, 1, 1}, false},
        {"level 1 in range", 0, {}, 1, 10, 20, 0, {0, 20, 0}, true},
        {"level 1 above", 0, {}, 1, 10, 20, 0, {0, 21, 0}, false},
        {"level 0 below", 0, {}, 0, 10, 20, 0, {9, 15, 15}, false},
        {"total in range", 0, {}, 3, 100, 150, 0, {50, 50, 50}, true},
        // Each level counts with its low 16 bits: 0x10032 adds 50.
        {"total of low halves", 0, {}, 3, 100, 150, 0, {0x10032, 50, 50}, true},
        {"total above", 0, {}, 3, 100, 150, 0, {50, 50, 51}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPartyRecruit notice;
        notice.SetConditionMode(c.mode);
        for (int i = 0; i < 6; ++i) notice.SetCondition(i, 0);
        for (int i : c.nations) notice.SetCondition(i, 1);
        notice.SetCategory(c.category);
        notice.SetRangeMin(c.minimum);
        notice.SetRangeMax(c.maximum);
        // The result is turned into a bool first, so any nonzero value counts as meeting the
        // conditions.
        EXPECT_EQ(MeetsConditions(notice, c.playerNation, c.levels) != 0, c.meets);
    }
}

TEST_F(PartyWindowTest, JoinSendsTheTargetWhenTheConditionsHold)
{
    CPartyRecruitData data;
    data.recruit.SetName(CString(u"Crew"));
    data.recruit.SetCategory(0);
    data.recruit.SetRangeMin(5);
    data.recruit.SetRangeMax(9);
    data.members = Members({Member(7, TRUE, u"Ann")});
    // Level 4 is one below the minimum of 5. The second half of the test raises it to exactly 5,
    // which shows that the lower bound itself is accepted.
    core_.GetMyCharacter()->m_values.nLevel[0] = 4;
    ASSERT_EQ(Open(&CCommandController::OpenPartyJoinWindow, 59, data), 1);
    auto* window = Window<CPartyJoinWindow>(30039);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CPartyJoinWindow::ID_OK));
    // The range is drawn short for a level below it.
    bool shortRange = false;
    for (const auto& part : Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CPartyJoinWindow::ID_LEVEL, 0))
        shortRange = shortRange || part.colour == 0xFFFF8080u;
    EXPECT_TRUE(shortRange);
    window->Close(0);
    // Closing the window without joining leaves no request behind, so the single request taken
    // later belongs to the second opening.
    EXPECT_EQ(PendingRequestCount(), 0u);

    core_.GetMyCharacter()->m_values.nLevel[0] = 5;
    ASSERT_EQ(Open(&CCommandController::OpenPartyJoinWindow, 59, data), 1);
    window = Window<CPartyJoinWindow>(30039);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(Enabled(window, CPartyJoinWindow::ID_OK));
    Click(window, CPartyJoinWindow::ID_OK);
    EXPECT_EQ(Window<CPartyJoinWindow>(30039), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The member's id 7 does not appear in the request; the member list is only there to be shown.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("0C 06 SS SS 01 00 00 02", sent[0]));
}

TEST_F(PartyWindowTest, LeaderOkFollowsTheSelectedMember)
{
    // An empty array: OK stays disabled, nothing is selected.
    auto* window = OpenMembers<CSelectLeaderWindow>(&CCommandController::OpenSelectLeaderWindow, Members({}));
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsOkEnabled());
    EXPECT_EQ(window->GetList().GetCurSel(), -1);
    Click(window, CPartyMemberWindowBase::ID_OK);
    ASSERT_NE(Window<CSelectLeaderWindow>(30025), nullptr);
    window->Close(0);
    EXPECT_EQ(PendingRequestCount(), 0u);

    window = OpenMembers<CSelectLeaderWindow>(&CCommandController::OpenSelectLeaderWindow,
                                              Members({Member(0x11, TRUE, u"Ann"), Member(0x22, FALSE, u"Bob")}));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsOkEnabled());
    // Two steps are needed: SetCurSel moves the selection, and the posted select code tells the
    // window about it. OK is read after Settle, when the window has handled the code.
    window->GetList().SetCurSel(1);
    window->PostCommand(CPartyMemberWindowBase::ID_LIST, CListBaseChild::CODE_SELECT, 1);
    Settle();
    EXPECT_FALSE(window->IsOkEnabled());
    // Bob is not selectable, so the click on the disabled OK must send nothing. The window stays
    // open and is used again for Ann.
    Click(window, CPartyMemberWindowBase::ID_OK);
    EXPECT_EQ(PendingRequestCount(), 0u);
    window->GetList().SetCurSel(0);
    window->PostCommand(CPartyMemberWindowBase::ID_LIST, CListBaseChild::CODE_SELECT, 0);
    Settle();
    ASSERT_TRUE(window->IsOkEnabled());
    Click(window, CPartyMemberWindowBase::ID_OK);
    EXPECT_EQ(Window<CSelectLeaderWindow>(30025), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // The id follows the serial as four bytes with the highest first, so 0x11 is sent as 00 00 00
    // 11.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("0C 0E SS SS 00 00 00 11", sent[0]));
}

TEST_F(PartyWindowTest, LayoffAsksWithTheNameAndNoKeepsTheSelection)
{
    auto* window = OpenMembers<CSelectLayoffWindow>(&CCommandController::OpenSelectLayoffWindow,
                                                    Members({Member(0x11, TRUE, u"Ann"), Member(0x22, FALSE, u"Bob")}));
    ASSERT_NE(window, nullptr);
    window->GetList().SetCurSel(1);
    window->PostCommand(CPartyMemberWindowBase::ID_LIST, CListBaseChild::CODE_SELECT, 1);
    Settle();
    // Bob has the selectable value 0 here as well, but the layoff window enables OK for him,
    // unlike the leader window.
    EXPECT_TRUE(window->IsOkEnabled());
    Click(window, CPartyMemberWindowBase::ID_OK);
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    // While the question is open the member window is disabled, and it must be enabled again once
    // the question is answered.
    EXPECT_FALSE(window->IsWindowEnabled());
    bool named = false;
    // The text is drawn in parts, so all of them are searched for one that starts with the message
    // id 2806.
    for (const auto& part : uitest::ReadDrawList(window->GetQuestion().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
        named = named || part.text.find(u"2806:") == 0;
    EXPECT_TRUE(named);
    // The answer arrives as the value of ID_QUESTION: 1 is no and 0 is yes. No only closes the
    // question, so the same row can be confirmed again below without a new selection.
    window->PostCommand(CPartyMemberWindowBase::ID_QUESTION, 1, 0);
    Settle();
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(window->GetList().GetCurSel(), 1);
    EXPECT_EQ(PendingRequestCount(), 0u);
    Click(window, CPartyMemberWindowBase::ID_OK);
    window->PostCommand(CPartyMemberWindowBase::ID_QUESTION, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectLayoffWindow>(30025), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("0C 0C SS SS 00 00 00 22", sent[0]));
}

TEST_F(PartyWindowTest, RecruitRangeCategoryAndPosting)
{
    CPartyRecruit notice;
    notice.SetCategory(3);
    notice.SetRangeMin(100);
    notice.SetRangeMax(150);
    auto* window = OpenRecruit(notice, FALSE);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Enabled(window, CPartyRecruitWindow::ID_POST));
    // 151 is beyond the total's cap: drawn short, posting blocked.
    ASSERT_NE(window->GetDlgItem(CPartyRecruitWindow::ID_MAXIMUM), nullptr);
    window->PostCommand(CPartyRecruitWindow::ID_MAXIMUM, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetCalc().HasParentOrChild());
    // The calculator's limit comes from the category: it is 150 for category 3, the total of the
    // three levels.
    EXPECT_EQ(window->GetCalc().GetParam().maximum, 150u);
    window->GetCalc().AppendDigit(1);
    window->GetCalc().AppendDigit(5);
    window->GetCalc().AppendDigit(0);
    // The last value names the bound the calculator was opened for, so the window knows where to
    // store the number.
    window->PostCommand(CPartyRecruitWindow::ID_CALC, CRyCalcWin::CODE_OK, CPartyRecruitWindow::ID_MAXIMUM);
    Settle();
    EXPECT_EQ(window->GetNotice().GetRangeMax(), 150);
    EXPECT_TRUE(Enabled(window, CPartyRecruitWindow::ID_POST));
    // The calculator holds its maximum; a notice beyond it comes from the
    // record.
    window->Close(0);
    // This changes only the test's notice, and the next opening takes a copy of it. The number 151
    // thus reaches the window without passing through the calculator.
    notice.SetRangeMax(151);
    window = OpenRecruit(notice, FALSE);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CPartyRecruitWindow::ID_POST));
    bool shortMaximum = false;
    for (const auto& part : Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CPartyRecruitWindow::ID_RANGE))
        shortMaximum = shortMaximum || (part.colour == 0xFFFF8080u && part.text.find(u"151") != std::u16string::npos);
    EXPECT_TRUE(shortMaximum);
    Click(window, CPartyRecruitWindow::ID_POST);
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Switching the category off and on restores the one chosen before.
    Click(window, CPartyRecruitWindow::ID_CATEGORY + 1);
    // The notice came with category 3 and the click replaces it with 1. Switching off stores 4,
    // the value for no category, and switching on again brings back 1 and not 3.
    EXPECT_EQ(window->GetNotice().GetCategory(), 1);
    Click(window, CPartyRecruitWindow::ID_CATEGORY_ON);
    EXPECT_EQ(window->GetNotice().GetCategory(), 4);
    Click(window, CPartyRecruitWindow::ID_CATEGORY_ON);
    EXPECT_EQ(window->GetNotice().GetCategory(), 1);
    window->Close(0);
}

TEST_F(PartyWindowTest, RecruitRefusesLongTitlesAndPostsTheNotice)
{
    struct Case {
        const char* name;
        std::u16string title;
    };
    // Both titles have 21 characters, one narrow and one wide, so the limit must count characters
    // and not bytes or drawn width.
    const Case refused[] = {
        {"21 characters", std::u16string(21, u'a')},
        {"21 wide characters", std::u16string(21, u'\u3042')},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        auto* window = OpenRecruit(CPartyRecruit(), FALSE);
        ASSERT_NE(window, nullptr);
        window->GetTitleEdit().SetText(c.title.c_str());
        // Sounds played while the window opened are taken away first, because the check below
        // expects 1539 and nothing else.
        TakeSounds();
        Click(window, CPartyRecruitWindow::ID_POST);
        ASSERT_TRUE(window->GetMessage().HasParentOrChild());
        EXPECT_FALSE(window->IsWindowEnabled());
        EXPECT_EQ(TakeSounds(), std::vector<int>{1539});
        bool tooLong = false;
        for (const auto& part : uitest::ReadDrawList(window->GetMessage().GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            tooLong = tooLong || part.message == 861;
        EXPECT_TRUE(tooLong);
        Click(window, CPartyRecruitWindow::ID_MESSAGE);
        EXPECT_FALSE(window->GetMessage().HasParentOrChild());
        EXPECT_TRUE(window->IsWindowEnabled());
        // A refusal leaves the recruit window open, so it is closed here before the next case
        // opens its own.
        window->Close(0);
    }
    EXPECT_EQ(PendingRequestCount(), 0u);

    auto* window = OpenRecruit(CPartyRecruit(), FALSE);
    ASSERT_NE(window, nullptr);
    window->GetTitleEdit().SetText(u"N");
    window->GetCommentEdit().SetText(u"C");
    // Every nation starts allowed: four switched off leave nations 1 and 6.
    Click(window, CPartyRecruitWindow::ID_MODE);
    // All six nations are 0x3F, and switching off indexes 1 to 4 removes 0x1E, which leaves the
    // 0x21 seen in the request.
    for (int i = 1; i <= 4; ++i) Click(window, CPartyRecruitWindow::ID_NATION + i);
    Click(window, CPartyRecruitWindow::ID_CATEGORY_ON);
    Click(window, CPartyRecruitWindow::ID_CATEGORY + 2);
    ASSERT_TRUE(Enabled(window, CPartyRecruitWindow::ID_POST));
    Click(window, CPartyRecruitWindow::ID_POST);
    EXPECT_EQ(Window<CPartyRecruitWindow>(30038), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Flags: mode and category 2 (bit 3); nations 1 and 6; range 0 to 50.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("0C 01 SS SS 01 4E 01 43 09 21 00 00 00 00 32", sent[0]));
}

TEST_F(PartyWindowTest, WhileRecruitingAnUnchangedNoticeCannotBePostedAndWithdrawSends)
{
    CPartyRecruit notice;
    notice.SetName(CString(u"N"));
    auto* window = OpenRecruit(notice, TRUE);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(Enabled(window, CPartyRecruitWindow::ID_POST));
    Click(window, CPartyRecruitWindow::ID_CATEGORY_ON);
    EXPECT_TRUE(Enabled(window, CPartyRecruitWindow::ID_POST));
    // The second click brings the category back to where it was, and posting is blocked again. The
    // window therefore compares the notice with the one it opened with and does not merely
    // remember that something was clicked.
    Click(window, CPartyRecruitWindow::ID_CATEGORY_ON);
    EXPECT_FALSE(Enabled(window, CPartyRecruitWindow::ID_POST));
    Click(window, CPartyRecruitWindow::ID_WITHDRAW);
    EXPECT_EQ(Window<CPartyRecruitWindow>(30038), nullptr);
    const auto sent = TakeRequests(1);
    ASSERT_EQ(sent.size(), 1u);
    // Withdrawing needs no data: the request ends after the serial.
    EXPECT_EQ(testsupport::ToHex(sent[0]), WithSerial("0C 02 SS SS", sent[0]));
}

}  // namespace
