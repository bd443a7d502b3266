// The mail window opened through the command controller on a socket
// connected to the test game server: it waits for the address book, then
// asks for the lists; the newest hundred messages newest first; bodies
// asked once; an unread saved message read and its file saved; the reply
// subject; the mark question and closing, which drops the marks; the row
// icons; the tips of the new and reply buttons; the blue line's colour
// while the window is disabled; and the edit window with its address window.
#include "windows/social/mailwindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>

#include "company_fixture.h"
#include "data/formatmsg.h"
#include "data/wordcheck.h"
#include "net/protocol/notify_company.h"
#include "text_tables.h"
#include "ui/rybutton.h"
#include "win32/crt_time.h"
#include "events/flowmanager.h"

namespace {

constexpr LONG kTime = 1700000000;  // 2023-11-14 22:13:20 UTC

// No friends; empty mail lists.
constexpr const char* kScript =
    "on 19/1 : 13 01 {serial} 00 01 00\n"
    "on 15/2 : 0F 02 {serial} 00 01 00 00 00 00\n"
    "on 15/7 : 0F 07 {serial} 00 01 00 00 00 00\n";

// Builds a message for or from Ann without a server id; a test sets that itself where a request
// should name the message. Status 0 is read, 1 unread and 2 unsent.
CMailMessage Message(LONG time, int status, const char16_t* subject, const char16_t* body = u"")
{
    CMailMessage m;
    m.m_nTime = time;
    m.m_nStatus = status;
    m.m_addressees.push_back(CString(u"Ann"));
    m.m_strSubject = subject;
    m.m_strBody = body;
    return m;
}

// Runs the mail window on a real mail manager, which talks to the scripted server and keeps its
// saved boxes in a temporary folder. A derived fixture changes the server's answers by overriding
// Script.
class MailWindowTest : public companytest::CompanyWindowTest {
protected:
    void SetUp() override
    {
        // The box files and the rows show local time, so the zone is fixed to UTC; otherwise kTime
        // would not read 2023/11/14 22:13:20 on each machine. tzset makes the C library take up
        // the new value.
        setenv("TZ", "UTC", 1);
        tzset();
        CompanyWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The world and character names become part of the saved box's path,
        // Sea/Kit_ReceiveBox.txt below the mail folder.
        core_.m_strWorldName = u"Sea";
        core_.m_strCharacterName = u"Kit";
        SMailSources sources;
        sources.socket = &sock_;
        sources.core = &core_;
        sources.friends = &lists_.friends;
        sources.members = &lists_.members;
        // Points the manager at the test's own folder, so no box file is read from or written to
        // anywhere else.
        sources.mailFolder = [this](CStringA& folder) {
            folder = CStringA(mailDir_.path().string().c_str());
            return TRUE;
        };
        // The sources are moved in, so the local must not be used after this line. What they point
        // to belongs to the fixture.
        mail_.Attach(std::move(sources));
        static const CFormatMessageMap* const messages = tavernmessages::Make(
            {734, 760, 809, 810, 811, 813, 814, 819, 821, 823, 831, 1139, 3210, 3211, 3212, 3231, 3233, 4852});
        CDataContext::Current().SetGameMessageMap(0, messages);
        Factory([&](CCommandWindowFactory& f) {
            RegisterMailWindows(f, SMailWindowServices{&mail_, &lists_, &core_});
        });
        ASSERT_TRUE(server_.LoadScript(Script()));
    }
    // Called from SetUp, when the object is fully built, so the override of a derived fixture is
    // the one that is loaded.
    virtual std::string Script() const { return kScript; }
    void TearDown() override
    {
        // The base is torn down first, while the fixed zone still holds; only then is TZ removed
        // for the tests that follow.
        CompanyWindowTest::TearDown();
        unsetenv("TZ");
        tzset();
    }
    // Opens the window and lets the address book report ready.
    CMailWindow* OpenReady()
    {
        if (!controller_.OpenMailWindow()) return nullptr;
        windows_.Update();
        CMailWindow* window = Window<CMailWindow>(CMailWindow::WINDOW_ID);
        if (!window) return nullptr;
        // The address book needs answers from the server, so the window is ticked until it has
        // laid itself out. The bound of 20 makes a missing answer a null result instead of an
        // endless wait.
        for (int i = 0; i < 20 && !window->IsLaidOut(); ++i) Tick(window);
        return window->IsLaidOut() ? window : nullptr;
    }
    // Tab 0 is the received box, 2 the saved received box and 3 the saved sent box; row 0 is the
    // newest message. The select notice is sent by hand after the row is set, and the window
    // reacts to that notice.
    void Select(CMailWindow* window, int tab, int row)
    {
        window->GetList(tab).SetCurSel(row);
        Click(window, CMailWindow::ID_LIST, CListBaseChild::CODE_SELECT);
    }
    // Collects the graphic numbers in drawing order. Entries with a negative number carry no
    // graphic and are left out, so a row without an icon adds nothing.
    static std::vector<int> Graphics(CMailListCtrl& list)
    {
        std::vector<int> out;
        for (const auto& d : uitest::ReadDrawList(list.GetItemList()))
            if (d.graphic >= 0) out.push_back(d.graphic);
        return out;
    }

    // The event flows the window manager steps each update.
    CFlowManager flows_;
    testsupport::TempDir mailDir_;
    // Declared after mailDir_ and therefore destroyed before it, while its folder still exists.
    CMailManager mail_;
};

// Stops once between opening and the address book's answer, and again after it, to show what the
// window holds in each state.
TEST_F(MailWindowTest, TheListsAreAskedForOnceTheAddressBookIsReady)
{
    ASSERT_TRUE(controller_.OpenMailWindow());
    windows_.Update();
    CMailWindow* window = Window<CMailWindow>(CMailWindow::WINDOW_ID);
    ASSERT_NE(window, nullptr);
    // Only the tabs and the command row before that; the lists not asked.
    EXPECT_FALSE(Enabled(window, CMailWindow::ID_TAB_FIRST));
    // The button does not exist yet at this stage, which is more than being disabled.
    EXPECT_EQ(window->GetDlgItem(CMailWindow::ID_NEW), nullptr);
    for (int i = 0; i < 20 && !window->IsLaidOut(); ++i) Tick(window);
    ASSERT_TRUE(window->IsLaidOut());
    EXPECT_TRUE(Enabled(window, CMailWindow::ID_TAB_FIRST));
    // Request gives the payload as spaced hex, so this request for a list carries two zero bytes.
    EXPECT_EQ(Request(15, 2), "00 00");
    EXPECT_EQ(Request(15, 7), "");
}

TEST_F(MailWindowTest, ABoxOfOneHundredFiftyShowsItsNewestHundredNewestFirst)
{
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    CMailBox& saved = mail_.GetSavedReceivedBox();
    // The times rise with the index, so message 149 is the newest. The box is filled before its
    // tab is clicked, and the list is then built from all 150.
    for (int i = 0; i < 150; ++i) saved.Add(Message(kTime + i, 0, u"s", u"b"));
    Click(window, CMailWindow::ID_TAB_FIRST + 2);
    ASSERT_EQ(window->GetCurrentTab(), 2);
    CMailListCtrl& list = window->GetList(2);
    ASSERT_EQ(list.GetCount(), 100);
    // A row carries its message's local id as user data. The newest hundred of 0 to 149 are 149
    // down to 50, so row 0 holds 149 and row 99 holds 50.
    EXPECT_EQ(LONG(list.GetItemAt(0)->GetUserData()), saved.GetLocalIdAt(149));
    EXPECT_EQ(LONG(list.GetItemAt(99)->GetUserData()), saved.GetLocalIdAt(50));
    // The saved tabs show no count line and no keep button.
    EXPECT_FALSE(window->GetDlgItem(CMailWindow::ID_KEEP)->IsWindowVisible());
}

TEST_F(MailWindowTest, ABodyIsAskedForOnceAndAnUnreadSavedMessageIsSavedAsRead)
{
    // The saved box file holds an unread message with its body.
    const auto file = mailDir_.Write("Sea/Kit_ReceiveBox.txt", "2023/11/14 22:13:20 R\r\nAnn\r\nHi\r\nBody\r\n\r\n");
    // The file is in place before the window opens. Its R after the time marks the message as
    // unread; the addressee, the subject and the body follow on lines of their own.
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // Neither of these two messages has a body yet. The first is marked as already asked for and
    // the second is not, so only the second may lead to a request.
    CMailMessage pending = Message(kTime, 1, u"p");
    pending.m_dwServerId = 5;
    pending.m_nPending = CMailMessage::PENDING_BODY;
    CMailMessage fresh = Message(kTime + 1, 1, u"f");
    fresh.m_dwServerId = 6;
    mail_.GetReceivedBox().Add(pending);
    mail_.GetReceivedBox().Add(fresh);
    Click(window, CMailWindow::ID_TAB_FIRST);
    // The lists asked for at the opening are taken first.
    ASSERT_EQ(Request(15, 2), "00 00");
    Request(15, 7);
    // Newest first: row 1 is the one whose body is already asked for.
    Select(window, 0, 1);
    // This one is a second later than the other, so it is row 0, and it is the one that has to be
    // asked for.
    Select(window, 0, 0);
    // Server id 6 in four bytes, high byte first. Id 5 was selected before it and must not be
    // asked for again.
    EXPECT_EQ(Request(15, 6), "00 00 00 06");
    // The message is marked as pending once it is asked for, which is what keeps a later selection
    // from asking again.
    EXPECT_EQ(mail_.GetReceivedBox().FindByServerId(6)->m_nPending, int(CMailMessage::PENDING_BODY));

    Click(window, CMailWindow::ID_TAB_FIRST + 2);
    Select(window, 2, 0);
    // Selecting the row is what reads the message; no further step is needed for the new status or
    // for the file.
    EXPECT_EQ(mail_.GetSavedReceivedBox().GetAt(0)->m_nStatus, int(CMailMessage::STATUS_READ));
    const testsupport::Bytes bytes = testsupport::ReadFileBytes(file);
    // The file differs from the one written above only in the R after the time, which is gone.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "2023/11/14 22:13:20\r\nAnn\r\nHi\r\nBody\r\n\r\n");
    EXPECT_EQ(window->GetSelectedMessage()->m_strBody, CString(u"Body"));
}

// A saved box whose file cannot be replaced (a folder stands where its
// temporary file goes): reading an unread message shows the failure, and
// the file keeps the old box.
TEST_F(MailWindowTest, ASavedBoxThatCannotBeWrittenShowsTheFailure)
{
    const std::string old = "2023/11/14 22:13:20 R\r\nAnn\r\nHi\r\nBody\r\n\r\n";
    const auto file = mailDir_.Write("Sea/Kit_ReceiveBox.txt", old);
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // Opening a folder for writing fails even for root, so the save fails whatever user runs the
    // test. A read-only file would not ensure that.
    ASSERT_TRUE(std::filesystem::create_directory(file.string() + ".tmp"));
    Click(window, CMailWindow::ID_TAB_FIRST + 2);
    Select(window, 2, 0);
    // The message counts as read in memory although the file could not be written.
    EXPECT_EQ(mail_.GetSavedReceivedBox().GetAt(0)->m_nStatus, int(CMailMessage::STATUS_READ));
    ASSERT_TRUE(window->IsErrorShown());
    EXPECT_TRUE(Shows(window->GetErrorBox(), 1139));
    const testsupport::Bytes bytes = testsupport::ReadFileBytes(file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), old);
}

TEST(MailWindowReplyTest, ReplySubjects)
{
    // The reply holds twelve characters at most. Nine fit whole behind "Re:", while the ten of
    // "abcdefghij" are cut to six and three dots, again 3 + 6 + 3 = 12. A subject that already
    // starts with "Re:" gets no second one.
    const struct {
        const char16_t* subject;
        const char16_t* reply;
    } cases[] = {
        {u"Cargo", u"Re:Cargo"},         {u"Re:Cargo", u"Re:Cargo"},       {u"abcdefghijkl", u"Re:abcdef..."},
        {u"abcdefghi", u"Re:abcdefghi"}, {u"abcdefghij", u"Re:abcdef..."},
    };
    for (const auto& c : cases) EXPECT_EQ(CMailWindow::ReplySubject(CString(c.subject)), CString(c.reply));
}

TEST_F(MailWindowTest, MarksAskTheirQuestionAndClosingDropsThem)
{
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // Without marks the execute button closes at once.
    Click(window, CMailWindow::ID_EXECUTE);
    // The first window is gone from here on, so its pointer is replaced by a new window below
    // before anything else is done.
    EXPECT_EQ(Window<CMailWindow>(CMailWindow::WINDOW_ID), nullptr);
    EXPECT_FALSE(controller_.IsCommandActive());

    window = OpenReady();
    ASSERT_NE(window, nullptr);
    CMailMessage kept = Message(kTime, 0, u"k", u"body");
    kept.m_dwServerId = 8;
    mail_.GetReceivedBox().Add(kept);
    // The second message lies in another box, so the question has to take account of marks beyond
    // the tab on show.
    mail_.GetSavedSentBox().Add(Message(kTime, 0, u"s", u"b"));
    Click(window, CMailWindow::ID_TAB_FIRST);
    Select(window, 0, 0);
    EXPECT_TRUE(Enabled(window, CMailWindow::ID_KEEP));
    Click(window, CMailWindow::ID_KEEP);
    // The question depends on the marks set: 3211 for a kept message alone, 3210 for a saved
    // deletion alone and 3212 for both together.
    EXPECT_EQ(window->MarkQuestion(), 3211);
    EXPECT_TRUE(Enabled(window, CMailWindow::ID_EXECUTE));
    Click(window, CMailWindow::ID_EXECUTE);
    EXPECT_TRUE(window->GetQuestion().HasParentOrChild());
    EXPECT_FALSE(window->IsWindowEnabled());
    // No: the window takes input again, the marks stay.
    Click(window, CMailWindow::ID_QUESTION, 1);
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    // The keep mark set in tab 0 has to outlast both the refused question and this change of tab,
    // or the question below would be 3210.
    Click(window, CMailWindow::ID_TAB_FIRST + 3);
    Select(window, 3, 0);
    Click(window, CMailWindow::ID_DELETE);
    EXPECT_EQ(window->MarkQuestion(), 3212);
    // The keep mark toggles off: a saved deletion alone.
    Click(window, CMailWindow::ID_TAB_FIRST);
    Select(window, 0, 0);
    Click(window, CMailWindow::ID_KEEP);
    EXPECT_EQ(window->MarkQuestion(), 3210);
    // The deletion is still marked here, yet closing asks nothing and carries nothing out.
    Click(window, CMailWindow::ID_CLOSE);
    EXPECT_EQ(Window<CMailWindow>(CMailWindow::WINDOW_ID), nullptr);
    // The boxes belong to the manager and outlive the window, so marks left on them would turn up
    // again at the next opening.
    EXPECT_FALSE(mail_.GetReceivedBox().HasMarks());
    EXPECT_FALSE(mail_.GetSavedSentBox().HasMarks());
}

TEST_F(MailWindowTest, AnUnreadMarkedRowShowsTheMarkWithTheUnreadTip)
{
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    CMailMessage unread = Message(kTime, 1, u"u");
    CMailMessage unsent = Message(kTime + 1, 2, u"x");
    CMailMessage plain = Message(kTime + 2, 0, u"p");
    // Unread and marked at once: the case in which the row's icon and its tip come from different
    // states.
    unread.m_nListMark = CMailMessage::MARK_DELETE;
    CMailBox& saved = mail_.GetSavedReceivedBox();
    saved.Add(plain);
    saved.Add(unsent);
    saved.Add(unread);
    Click(window, CMailWindow::ID_TAB_FIRST + 2);
    // Rows newest first: the marked one (delete mark icon), the unsent one
    // and no icon for the plain read one.
    EXPECT_EQ(Graphics(window->GetList(2)), (std::vector<int>{246, 245}));
    // The unread state decides this tip although a delete mark is set, while the read message with
    // a keep mark further down gets the mark's own tip, 818.
    EXPECT_EQ(CMailListItem::TipOf(unread), 815u);
    EXPECT_EQ(CMailListItem::TipOf(unsent), 817u);
    CMailMessage kept = plain;
    kept.m_nListMark = CMailMessage::MARK_KEEP;
    EXPECT_EQ(CMailListItem::IconOf(kept), 272u);
    EXPECT_EQ(CMailListItem::TipOf(kept), 818u);
    EXPECT_EQ(CMailListItem::DateOf(kTime), CString(u"2023/11/14"));
    // Minus one, the value the C time functions return on failure, is written as dashes in the
    // same ten-character layout.
    EXPECT_EQ(CMailListItem::DateOf(-1), CString(u"----/--/--"));
}

TEST_F(MailWindowTest, TheNewAndReplyButtonsCarryTheirTips)
{
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    for (const auto& [id, head] :
         {std::pair{int(CMailWindow::ID_NEW), u"811:"}, {int(CMailWindow::ID_REPLY), u"813:"}}) {
        // The cast gives null both for a missing control and for one of another type, so the one
        // check below covers both.
        const auto* button = dynamic_cast<CRyButton*>(window->GetDlgItem(id));
        ASSERT_NE(button, nullptr) << id;
        // Searching backwards from position 0 can only match at the very start, so a result of 0
        // means that the tip begins with its message id.
        EXPECT_EQ(button->GetToolTipText().rfind(head, 0), 0u) << id;
    }
}

TEST_F(MailWindowTest, TheBlueLineTurnsGreyWhileTheWindowIsDisabled)
{
    CMailWindow* window = OpenReady();
    ASSERT_NE(window, nullptr);
    // Reads the draw list anew at each call, because the line's colour changes with the window's
    // state.
    const auto line = [&] {
        return uitest::Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CMailWindow::PRIM_BLUE_LINE);
    };
    ASSERT_EQ(line().size(), 1u);
    // White leaves the graphic's own colours as they are. The grey below scales each channel to
    // about 65 percent, 0xA6 of 255.
    EXPECT_EQ(line()[0].colour, 0xFFFFFFFFu);
    window->EnableWindow(0);
    ASSERT_EQ(line().size(), 1u);
    EXPECT_EQ(line()[0].colour, 0xFFA6A6A6u);
    window->EnableWindow(1);
    EXPECT_EQ(line()[0].colour, 0xFFFFFFFFu);
}

}  // namespace

namespace {

// The edit window over the open mail window, as the new-mail button opens
// it, with friends 7 "Ann" and 8 "Bob" and company members 9 "Ann" and 10
// "Cy" loaded.
class MailEditTest : public MailWindowTest {
protected:
    // Adds the company members once the window is open. Their replies are handed to the list
    // directly, while the friends come from the server script.
    void SetUp() override
    {
        MailWindowTest::SetUp();
        if (HasFatalFailure()) return;
        mail_window_ = OpenReady();
        ASSERT_NE(mail_window_, nullptr);
        // Members, one of them named as a friend.
        ASSERT_EQ(lists_.members.Poll(0), 0);
        // The members come in two steps, first the ids and then the names. Each reply has to carry
        // the serial pending at that moment, so it is read anew after the second Poll.
        CCompanyMemberIDNotifyObj ids;
        ids.SetSerial(static_cast<SHORT>(lists_.members.GetPending()));
        ids.SetResult(1);
        for (LONG id : {9, 10}) ids.m_listID.AddTail(id);
        lists_.members.OnListReply(ids);
        ASSERT_EQ(lists_.members.Poll(0), 1);
        CCompanyMemberNameNotifyObj names;
        names.SetSerial(static_cast<SHORT>(lists_.members.GetPending()));
        names.SetResult(1);
        // Member 9 has the name of friend 7. The tests below rely on this to see how a name that
        // occurs twice is treated.
        names.m_list.AddTail({9, CString(u"Ann"), 0});
        names.m_list.AddTail({10, CString(u"Cy"), 0});
        lists_.members.OnInfoReply(names);
    }
    // Friends 7 "Ann" and 8 "Bob"; empty mail lists.
    std::string Script() const override
    {
        // The ids 7 and 8 run through the first three answers: the list itself, the names, and one
        // further byte for each friend. Changing a friend means changing all three lines.
        return "on 19/1 : 13 01 {serial} 00 01 02 00 00 00 07 00 00 00 08\n"
               "on 19/2 : 13 02 {serial} 00 01 02 00 00 00 07 {str:Ann} 00 00 00 08 {str:Bob}\n"
               "on 19/8 : 13 08 {serial} 00 01 02 00 00 00 07 FF 00 00 00 08 FF\n"
               "on 15/2 : 0F 02 {serial} 00 01 00 00 00 00\n"
               "on 15/7 : 0F 07 {serial} 00 01 00 00 00 00\n";
    }
    // Opens the edit window with a message, laid out.
    CMailEditWindow* Edit(const CMailMessage& message, BOOL readOnly)
    {
        // The mail window keeps one edit window and opens it again each time, so the pointer from
        // an earlier call is the same object. The result is null if it did not open or was not
        // laid out within 20 ticks.
        CMailEditWindow& edit = mail_window_->GetEditWindow();
        mail_window_->OpenEdit(message, readOnly);
        if (!edit.HasParentOrChild()) return nullptr;
        for (int i = 0; i < 20 && !edit.IsLaidOut(); ++i) Tick(&edit);
        return edit.IsLaidOut() ? &edit : nullptr;
    }
    // Carries addressees by name only; the ids are looked up when the mail is sent.
    static CMailMessage Draft(std::vector<const char16_t*> names, const char16_t* subject = u"Hi",
                              const char16_t* body = u"Ahoy")
    {
        CMailMessage m;
        for (const char16_t* n : names) m.m_addressees.push_back(CString(n));
        m.m_strSubject = subject;
        m.m_strBody = body;
        return m;
    }

    // Null until SetUp has opened the window. A fatal failure in SetUp keeps the test body from
    // running, so the tests use it unchecked.
    CMailWindow* mail_window_ = nullptr;
};

TEST_F(MailEditTest, ChosenNamesAreAddedOnceAndSendNeedsOneTo178Addressees)
{
    CMailEditWindow* edit = Edit(Draft({u"Ann"}), FALSE);
    ASSERT_NE(edit, nullptr);
    // The mail window takes no input for as long as the edit window is open over it.
    EXPECT_FALSE(mail_window_->IsWindowEnabled());
    CMailAddressList chosen;
    chosen.push_back(CString(u"Bob"));
    chosen.push_back(CString(u"Ann"));
    edit->AddNames(chosen);
    // Bob is new and goes to the end; Ann is there already and is dropped, so the addressees keep
    // the order in which they first came.
    EXPECT_EQ(edit->GetMessage().m_addressees, (CMailAddressList{{CString(u"Ann"), CString(u"Bob")}}));
    EXPECT_EQ(edit->GetNames().GetCount(), 2);
    EXPECT_TRUE(Enabled(edit, CMailEditWindow::ID_SEND));
    // Removing the selected row.
    edit->GetNames().SetCurSel(0);
    Click(edit, CMailEditWindow::ID_REMOVE);
    EXPECT_EQ(edit->GetMessage().m_addressees, (CMailAddressList{{CString(u"Bob")}}));
    // Without a body nothing can be sent.
    edit->GetBodyEdit().SetText(u"");
    // The body's notice is sent by hand after the text is set; on it the window decides anew
    // whether Send can be pressed.
    Click(edit, CMailEditWindow::ID_BODY);
    EXPECT_FALSE(Enabled(edit, CMailEditWindow::ID_SEND));
    Click(edit, CMailEditWindow::ID_CLOSE);
    Settle();
    EXPECT_FALSE(edit->HasParentOrChild());
    EXPECT_TRUE(mail_window_->IsWindowEnabled());

    CMailMessage many = Draft({});
    // One more than the limit of 178. Send is off, and removing a single row turns it on again
    // with nothing else changed.
    for (int i = 0; i < 179; ++i) many.m_addressees.push_back(CString(std::to_string(i).c_str()));
    edit = Edit(many, FALSE);
    ASSERT_NE(edit, nullptr);
    EXPECT_FALSE(Enabled(edit, CMailEditWindow::ID_SEND));
    edit->GetNames().SetCurSel(0);
    Click(edit, CMailEditWindow::ID_REMOVE);
    EXPECT_TRUE(Enabled(edit, CMailEditWindow::ID_SEND));
}

TEST_F(MailEditTest, TheAddressWindowAddsTheChosenNamesOnceAndReopensEmpty)
{
    CMailEditWindow* edit = Edit(Draft({u"Ann"}), FALSE);
    ASSERT_NE(edit, nullptr);
    CMailAddressWindow& address = edit->GetAddressWindow();
    Click(edit, CMailEditWindow::ID_ADDRESS);
    ASSERT_TRUE(address.HasParentOrChild());
    EXPECT_FALSE(edit->IsWindowEnabled());
    RECT at{}, beside{};
    edit->GetWindowRect(&at);
    address.GetWindowRect(&beside);
    // The offset of 214 counts from the edit window's left edge, not from its right one.
    EXPECT_EQ(beside.left, at.left + 214);
    EXPECT_EQ(beside.top, at.top);
    // Friends first in white, then the members in light blue.
    const struct {
        const char16_t* name;
        DWORD id;
        D3DCOLOR colour;
    } rows[] = {{u"Ann", 7, 0xFFFFFFFF}, {u"Bob", 8, 0xFFFFFFFF}, {u"Ann", 9, 0xFF80FFFF}, {u"Cy", 10, 0xFF80FFFF}};
    // Ann is listed twice, as friend 7 and as member 9: the list keeps both rows, and doubles are
    // dropped only when the names reach the message.
    CRyListBox& list = address.GetList();
    ASSERT_EQ(list.GetCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(std::u16string(list.GetText(i)), rows[i].name) << i;
        EXPECT_EQ(list.GetItemData(i), rows[i].id) << i;
        EXPECT_EQ(list.GetRow(i)->colour, rows[i].colour) << i;
    }
    EXPECT_FALSE(Enabled(&address, CMailAddressWindow::ID_OK));
    // Cy, Bob and the member Ann chosen: Ann is an addressee already.
    for (int row : {3, 1, 2}) list.SetSelState(row, TRUE);
    // The rows were selected by code, so the list's notice is sent by hand; after it OK can be
    // pressed.
    Click(&address, CMailAddressWindow::ID_LIST);
    EXPECT_TRUE(Enabled(&address, CMailAddressWindow::ID_OK));
    Click(&address, CMailAddressWindow::ID_OK);
    Settle();
    EXPECT_FALSE(address.HasParentOrChild());
    EXPECT_TRUE(edit->IsWindowEnabled());
    // The rows were selected in the order 3, 1, 2, but Bob of row 1 comes before Cy of row 3: the
    // names are added in list order. Ann of row 2 is an addressee already and is not added again.
    EXPECT_EQ(edit->GetMessage().m_addressees, (CMailAddressList{{CString(u"Ann"), CString(u"Bob"), CString(u"Cy")}}));
    EXPECT_EQ(edit->GetNames().GetCount(), 3);

    // Again: nothing chosen yet, and closing adds nothing.
    Click(edit, CMailEditWindow::ID_ADDRESS);
    ASSERT_TRUE(address.HasParentOrChild());
    // The same address window is opened a second time, so the choice of the first time has to be
    // cleared by then.
    EXPECT_TRUE(address.GetChosen().empty());
    EXPECT_EQ(address.GetList().GetSelCount(), 0);
    address.GetList().SetSelState(0, TRUE);
    Click(&address, CMailAddressWindow::ID_CLOSE);
    Settle();
    EXPECT_FALSE(address.HasParentOrChild());
    EXPECT_EQ(edit->GetMessage().m_addressees.size(), 3u);
}

TEST_F(MailEditTest, ANameOfAFriendAndAMemberGoesToTheFriend)
{
    CMailEditWindow* edit = Edit(Draft({u"Ann", u"Cy"}), FALSE);
    ASSERT_NE(edit, nullptr);
    // Takes the opening's list request out of the way before the send is looked for.
    Request(15, 7);
    Click(edit, CMailEditWindow::ID_SEND);
    Settle();
    // Count, then the counted ids: Ann the friend (7), Cy the member (10).
    const std::string sent = Request(15, 1);
    // Ten bytes make 29 characters of spaced hex: two digits each and nine spaces. Member 9, also
    // called Ann, does not appear, and whatever follows the ids is not compared.
    EXPECT_EQ(sent.substr(0, 29), "02 02 00 00 00 07 00 00 00 0A");
    // The window closes without waiting for the server. The script has no answer to 15/1, so the
    // copy in the sent box is still unsent.
    EXPECT_FALSE(edit->HasParentOrChild());
    ASSERT_EQ(mail_.GetSentBox().GetCount(), 1);
    EXPECT_EQ(mail_.GetSentBox().GetAt(0)->m_nStatus, int(CMailMessage::STATUS_UNSENT));
}

TEST_F(MailEditTest, RefusedMailStaysUnsentWithItsError)
{
    // The word checker gets a generated list with a single word, so a mail is refused for that
    // word and for no other.
    const auto [offsets, words] = datagen::MakeWordList({u"SHARK"}, 8, 3);
    ASSERT_TRUE(dataContext_.GetBadWordChecker().LoadFromMemory(offsets.data(), DWORD(offsets.size()), words.data(),
                                                                DWORD(words.size())));
    // One reason for each refusal: the word in the subject, the word in the body, and a name that
    // is neither friend nor member. In the last case Ann is known, yet the whole mail is refused.
    const struct {
        CMailMessage message;
        int error;
    } cases[] = {
        {Draft({u"Ann"}, u"SHARK"), CMailEditWindow::MSG_LISTED_WORD},
        {Draft({u"Ann"}, u"Hi", u"a SHARK"), CMailEditWindow::MSG_LISTED_WORD},
        {Draft({u"Ann", u"Nobody"}), CMailEditWindow::MSG_NO_ADDRESSEE},
    };
    for (const auto& c : cases) {
        CMailEditWindow* edit = Edit(c.message, FALSE);
        ASSERT_NE(edit, nullptr);
        Click(edit, CMailEditWindow::ID_SEND);
        EXPECT_TRUE(edit->IsErrorShown()) << c.error;
        EXPECT_TRUE(Shows(edit->GetErrorBox(), c.error)) << c.error;
        // The copy in the sent box keeps the local id of the draft it was made from, which is how
        // it is found here.
        const CMailMessage* copy = mail_.GetSentBox().FindByLocalId(c.message.m_nLocalId);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->m_nStatus, int(CMailMessage::STATUS_UNSENT));
        // A refused mail leaves the edit window open with its error, so it is taken down before
        // the next case opens it again.
        edit->Destroy();
    }
    // The refused mails stay in the sent box only; none of them was queued for sending.
    EXPECT_TRUE(mail_.GetOutgoing().empty());
}

TEST_F(MailEditTest, AReadOnlyMessageShowsOnlyTheCloseButtonAndTakesNoTyping)
{
    CMailEditWindow* edit = Edit(Draft({u"Ann"}), TRUE);
    ASSERT_NE(edit, nullptr);
    EXPECT_NE(edit->GetDlgItem(CMailEditWindow::ID_CLOSE), nullptr);
    // In a read-only window these buttons are not created at all, so they are looked for as null
    // and not as disabled.
    for (int id : {CMailEditWindow::ID_SEND, CMailEditWindow::ID_ADDRESS, CMailEditWindow::ID_REMOVE})
        EXPECT_EQ(edit->GetDlgItem(id), nullptr) << id;
    EXPECT_EQ(edit->GetSubjectEdit().GetText(), u"Hi");
    edit->GetSubjectEdit().SetFocus();
    // The character goes straight to the edit after it has the focus, so the edit itself has to
    // turn it away.
    edit->GetSubjectEdit().OnChar(u'x', 1, 0);
    EXPECT_EQ(edit->GetSubjectEdit().GetText(), u"Hi");
}

TEST_F(MailEditTest, CompanyMailGoesToTheCompanyUnderItsOwnName)
{
    // Created by hand with the same services as the factory's windows, since this test does not
    // open it through the controller.
    CMailCompanyWindow company(SMailWindowServices{&mail_, &lists_, &core_});
    ASSERT_TRUE(company.CreateOver(mail_window_));
    EXPECT_FALSE(Enabled(&company, CMailCompanyWindow::ID_SEND));
    company.GetSubjectEdit().SetText(u"Meet");
    company.GetBodyEdit().SetText(u"At noon");
    Click(&company, CMailCompanyWindow::ID_BODY);
    EXPECT_TRUE(Enabled(&company, CMailCompanyWindow::ID_SEND));
    Request(15, 7);
    Click(&company, CMailCompanyWindow::ID_SEND);
    // Company mail goes out under 20/15, not under the 15/1 that mail to named addressees uses.
    EXPECT_NE(Request(20, 15), "");
    ASSERT_EQ(mail_.GetSentBox().GetCount(), 1);
    const CMailMessage& copy = *mail_.GetSentBox().GetAt(0);
    // The copy names the text of message 734 as its one addressee; the members are not listed.
    EXPECT_EQ(copy.m_addressees, (CMailAddressList{{CString(FormatGameMessage(734))}}));
    EXPECT_EQ(copy.m_strSubject, CString(u"Meet"));
    // The window is a local of this test, so it is taken down while the mail window it was created
    // over still exists.
    company.Destroy();
}

}  // namespace

namespace {

// Real pixels on the OpenGL backend: the blue line under the tabs in its
// graphic's own colour while the mail window takes input, and greyed
// (0xFFA6A6A6 over that colour) while the edit window is open over it. The
// line is read near its left end, where the edit window does not cover it.
// RYO_PIXEL_DIR keeps the frames as PNGs.
using MailEditPixelsTest = draw2dtest::OnOpenGL<MailEditTest>;

// Draws one frame before the edit window opens and one after, and reads the same spot of the blue
// line in both.
TEST_F(MailEditPixelsTest, TheBlueLineReadsGreyWhileTheEditWindowIsOpen)
{
    // Finds the line on screen from the draw list, then reads one pixel of the frame: 24 to the
    // right of the line's left end and halfway down its height. The draw list has to be the one
    // the frame was drawn from, so the frame is drawn just before each call.
    const auto lineStart = [&](const d3d9test::Pixels& frame, const CDxWindow* over) {
        RECT client{};
        mail_window_->GetClientScreenRect(&client);
        const auto line =
            uitest::Drawn(mail_window_->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CMailWindow::PRIM_BLUE_LINE);
        EXPECT_EQ(line.size(), 1u);
        // The failure is already recorded by the line above; this return only keeps line[0] from
        // being read in an empty list.
        if (line.empty()) return 0u;
        const RECT& r = line[0].rect;
        const POINT at{client.left + r.left + 24, client.top + (r.top + r.bottom) / 2};
        if (over) {
            RECT cover{};
            over->GetWindowRect(&cover);
            // Guards the reading itself: a covered point would give the edit window's colour and
            // say nothing about the line.
            EXPECT_FALSE(at.x >= cover.left && at.x < cover.right && at.y >= cover.top && at.y < cover.bottom)
                << "the edit window covers the point read";
        }
        return frame.at(UINT(at.x), UINT(at.y));
    };
    // The middle graphic of the line, as generated, and greyed.
    const std::uint32_t own = datagen::SpriteColour(0, 88);
    std::uint32_t grey = 0xFF000000u;
    // Scales each colour channel by 0xA6 / 255 and drops the fraction: a channel of 200 becomes
    // 200 * 166 / 255 = 130. The alpha byte stays at FF from the line above.
    for (int shift : {0, 8, 16}) grey |= (((own >> shift) & 0xFF) * 0xA6 / 255) << shift;
    // Allows a difference of 2 in each channel for rounding during drawing, and leaves alpha out.
    // The channels become int before the subtraction, as an unsigned difference would wrap round
    // when b is the larger.
    auto near = [](std::uint32_t a, std::uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    // Nothing lies over the mail window yet, so there is no cover to check and the second argument
    // is null.
    const std::uint32_t enabled = lineStart(DrawWindowFrames(2, "mail_blue_line_enabled", 0xFF000000), nullptr);
    EXPECT_TRUE(near(enabled, own)) << std::hex << enabled << " " << own;
    CMailEditWindow* edit = Edit(Draft({u"Ann"}), FALSE);
    ASSERT_NE(edit, nullptr);
    // The edit window is passed along this time, so the point is first shown to lie outside it.
    const std::uint32_t editing = lineStart(DrawWindowFrames(2, "mail_blue_line_editing", 0xFF000000), edit);
    EXPECT_TRUE(near(editing, grey)) << std::hex << editing << " " << grey;
}

}  // namespace
