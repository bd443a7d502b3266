// The company directory in the running client against the test game
// server: the player talks to the company clerk and presses the company
// command, the server's record opens the directory through the
// application's factory, the list and the names come from the server,
// keys sent to the main frame choose a company, a click on the detail
// button opens its detail (asked of the server), a click on apply opens the
// comment, characters typed into it are sent with the application by a
// click on OK, and the server's acceptance ends the command.
#include <string>

#include "facility_fixture.h"
#include "windows/social/companywindows.h"

namespace {

constexpr DWORD kClerk = 0x01000002;

// The clerk offers the company command (103); its request (17/1) answers
// with the record (109/3, type 41, which becomes the command's code) of a
// player in no company. The list holds companies 5
// ("Alpha", recruiting) and 7 ("Beta", with a trading house, not
// recruiting); each detail names "Lead"; the application to 5 is accepted.
constexpr const char* kScript =
    "on 10/62 : 6D 01 00 01 00 00 02 01 00 67 00 ; 0A 3E {serial} 00 01 01 00 00 03\n"
    "on 17/1@103 : 6D 03 {serial} 00 01 00 00 02 00 29 00 00 00 00 00 00\n"
    "on 20/1 : 14 01 {serial} 00 01 02 00 00 00 05 00 00 00 07\n"
    "on 20/2 : 14 02 {serial} 00 01 02 00 05 0A 1E 01 {str:Alpha} 00 00 00 00 07 14 1E 00 {str:Beta} 00 03 00\n"
    "on 20/16 : 14 10 {serial} 00 01 00 05 00 00 00 00 00 {str:Lead} {str:We sail}\n"
    "on 20/10 : 14 0A {serial} 00 01 00 00 00 05\n";

class CompanyWindowsAppTest : public FacilityAppTest {
protected:
    void Type(const char* text)
    {
        for (const char* c = text; *c; ++c) GetMainFrame()->SendMessage(WM_CHAR, WPARAM(*c), 0);
        Frame();
    }
};

TEST_F(CompanyWindowsAppTest, AnApplicationIsSentThroughTheRunningClient)
{
    ConnectTo(kScript, kClerk);
    if (HasFatalFailure()) return;
    PressCommand(kClerk, 103);
    if (HasFatalFailure()) return;

    CCompanyWindow* window = nullptr;
    ASSERT_TRUE(PollUntil([&] {
        window = dynamic_cast<CCompanyWindow*>(Controller().FindWindow(CCompanyWindow::WINDOW_ID));
        return window != nullptr;
    }));
    ASSERT_TRUE(PollUntil([&] { return LastOf(20, 2) != nullptr; }));
    ASSERT_TRUE(PollUntil([&] { return window->GetList().GetCount() == 2; }));
    // Beta keeps a trading house: it comes first.
    ASSERT_EQ(window->GetList().GetElements()[0].name, CString(u"Beta"));
    // The list has the focus: the arrow key moves to Alpha; the detail
    // button opens its detail.
    EXPECT_EQ(CDxWindowManager::GetInstance().GetFocusWindow(), &window->GetList());
    Key(VK_DOWN);
    for (int i = 0; i < 50 && window->GetSelectedId() != 5u; ++i) Frame();
    ASSERT_EQ(window->GetSelectedId(), 5u);
    Click(window->GetDlgItem(CCompanyWindow::ID_DETAIL));
    CCompanyDetailWindow& detail = window->GetDetailWindow();
    ASSERT_TRUE(detail.HasParentOrChild());
    ASSERT_TRUE(PollUntil([&] {
        CDxWindow* apply = detail.GetDlgItem(CCompanyDetailWindow::ID_APPLY);
        return detail.HasParentOrChild() && apply && apply->IsWindowEnabled();
    }));
    Click(detail.GetDlgItem(CCompanyDetailWindow::ID_APPLY));
    CApplyCommentWindow& comment = detail.GetCommentWindow();
    ASSERT_TRUE(comment.HasParentOrChild());
    Type("Hi crew");
    ASSERT_EQ(comment.GetEdit().GetText(), u"Hi crew");
    Click(comment.GetDlgItem(CApplyCommentWindow::ID_OK));

    // 20/10: the clerk, company 5, the comment; the acceptance closes.
    ASSERT_TRUE(PollUntil([&] { return LastOf(20, 10) != nullptr; }));
    testserver::Bytes expected;
    facilitytest::Put32(expected, kClerk);
    facilitytest::Put32(expected, 5);
    const testserver::Bytes& sent = *LastOf(20, 10);
    ASSERT_GE(sent.size(), 4 + expected.size());
    EXPECT_EQ(testserver::Bytes(sent.begin() + 4, sent.begin() + 12), expected);
    const std::string text(sent.begin() + 12, sent.end());
    EXPECT_NE(text.find("Hi crew"), std::string::npos);
    ASSERT_TRUE(PollUntil([&] { return Controller().FindWindow(CCompanyWindow::WINDOW_ID) == nullptr; }));
    EXPECT_FALSE(Controller().IsCommandActive());
}

}  // namespace
