// The bank's insurance window opened through the command controller's
// opener: the current plan greyed and selected, the details of the
// selection, the question before cancelling and the plan byte the test game
// server receives.
#include "windows/service/insurancewindow.h"

#include <gtest/gtest.h>

#include "../../ui/command_window_fixture.h"
#include "windows/service/servicewindows.h"

namespace {

using uitest::Drawn;
using uitest::ReadDrawList;

// Builds the table that the opener takes. Row i gets 1000 * (i + 1) and 50 * (i + 1), so row 2
// holds 3000 and 150 and no two rows are alike. The current plan is passed on unchecked, which
// lets a test name one that the list does not have.
CSelectInsuranceData Plans(DWORD current)
{
    DWORD amounts[INSURANCE_PLANS][2];
    for (int i = 0; i < INSURANCE_PLANS; ++i) {
        amounts[i][0] = DWORD(1000 * (i + 1));
        amounts[i][1] = DWORD(50 * (i + 1));
    }
    CSelectInsuranceData data;
    data.Fill(current, amounts);
    return data;
}

class InsuranceWindowTest : public uitest::CommandWindowTest {
protected:
    void SetUp() override
    {
        CommandWindowTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this
        // check the lines below would run on a half-built fixture.
        if (HasFatalFailure()) return;
        Factory([&](CCommandWindowFactory& f) { RegisterServiceWindows(f, &core_, nullptr); });
    }
    // Opens the window under command code 38, which comes back as 0x26 in the request. ASSERT
    // macros need a void function, so a failed open is recorded with EXPECT and the callers check
    // the returned pointer for null.
    CSelectInsuranceWindow* OpenPlans(DWORD current)
    {
        EXPECT_EQ(Open(&CCommandController::OpenSelectInsuranceWindow, 38, Plans(current)), 1);
        Settle();
        return Window<CSelectInsuranceWindow>(30032);
    }
    // Moves the selection and then posts the list's select code to the window by hand. Settle has
    // to follow, because the details and the OK button are checked straight afterwards.
    void Select(CSelectInsuranceWindow* window, int index)
    {
        window->GetList().SetCurSel(index);
        window->PostCommand(CSelectInsuranceWindow::ID_LIST, CListBaseChild::CODE_SELECT, 0);
        Settle();
    }
    static bool OkEnabled(CDxWindow& window)
    {
        CDxWindow* ok = window.GetDlgItem(12000);
        // A missing button counts as disabled, so a false result alone does not prove that the
        // button exists.
        return ok && ok->IsWindowEnabled();
    }
    // The colours of the plan names drawn in the list, by the plan number
    // their message carries ("798:<plan>/0"; 800 for no insurance).
    static std::map<int, D3DCOLOR> NameColours(CSelectInsuranceWindow* window)
    {
        std::map<int, D3DCOLOR> out;
        for (const auto& d : ReadDrawList(window->GetList().GetItemList())) {
            if (d.message == 800) out[0] = d.colour;
            // Skipping four characters drops "798:", and stoi stops at the slash: "798:7/0" leaves
            // "7/0" and gives 7.
            if (d.message == 798) out[std::stoi(std::string(d.text.begin() + 4, d.text.end()))] = d.colour;
        }
        return out;
    }
    std::string Sent()
    {
        const auto sent = TakeRequests(1);
        // The size check keeps the replace below in range. The word "none" can equal no expected
        // hex string, so a missing request or a surplus one fails the comparison.
        if (sent.size() != 1 || sent[0].size() < 6) return "none";
        // Each byte takes three characters in the hex text, so offset 12 with length 5 covers
        // bytes 4 and 5. They hold the serial, which the tests do not fix, and are masked.
        return testsupport::ToHex(sent[0]).replace(12, 5, "SS SS");
    }
};

TEST_F(InsuranceWindowTest, CurrentPlanIsSelectedGreyAndNotChoosable)
{
    CSelectInsuranceWindow* window = OpenPlans(3);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCount(), 21);
    // Row and plan number agree in this list: plan 3 stands at row 3, and row 0 is no insurance.
    EXPECT_EQ(window->GetList().GetCurSel(), 3);
    EXPECT_FALSE(OkEnabled(*window));
    const auto colours = NameColours(window);
    // The map's at() throws on a missing key, so the presence of the plan is asserted first.
    ASSERT_TRUE(colours.count(3));
    EXPECT_EQ(colours.at(3), CListInsuranceItem::kGrey);
    ASSERT_TRUE(colours.count(2));
    EXPECT_EQ(colours.at(2), 0xFFFFFFFFu);
    // The details show the current plan's two amounts under 799 and 797.
    const auto details = Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSelectInsuranceWindow::ID_DETAILS);
    std::vector<int> captions;
    for (const auto& d : details)
        if (d.message >= 0) captions.push_back(d.message);
    EXPECT_EQ(captions, (std::vector<int>{798, 799, 797}));
    // A double click on the current plan does nothing.
    window->PostCommand(CSelectInsuranceWindow::ID_LIST, CListBaseChild::CODE_DOUBLE_CLICK, 0);
    Settle();
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_NE(Window<CSelectInsuranceWindow>(30032), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(InsuranceWindowTest, AnotherPlanIsSentAtOnce)
{
    CSelectInsuranceWindow* window = OpenPlans(3);
    ASSERT_NE(window, nullptr);
    // Row 7 differs from the current plan 3, so OK becomes available and no question comes between
    // the button and the request.
    Select(window, 7);
    ASSERT_TRUE(OkEnabled(*window));
    window->PostCommand(12000, 0, 0);
    Settle();
    EXPECT_EQ(Window<CSelectInsuranceWindow>(30032), nullptr);
    // The fourth byte is command code 38 (0x26) and the last byte is the chosen plan, 7.
    EXPECT_EQ(Sent(), "11 04 00 26 SS SS 00 01 00 00 02 07");
}

TEST_F(InsuranceWindowTest, CancellingAsksFirstAndSendsPlanZero)
{
    CSelectInsuranceWindow* window = OpenPlans(3);
    ASSERT_NE(window, nullptr);
    Select(window, 0);
    // Row 0 gives up the insurance, so OK opens the question here and the window stays until it is
    // answered.
    window->PostCommand(12000, 0, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    // No: everything stays as it was.
    window->PostCommand(10036, 1, 0);
    Settle();
    EXPECT_FALSE(window->GetQuestion().HasParentOrChild());
    EXPECT_TRUE(window->IsWindowEnabled());
    EXPECT_EQ(window->GetList().GetCurSel(), 0);
    EXPECT_EQ(PendingRequestCount(), 0u);
    // Enter on the list takes the same path as the OK button and must raise the question again
    // after a No.
    window->PostCommand(CSelectInsuranceWindow::ID_LIST, CListBaseChild::CODE_ENTER, 0);
    Settle();
    ASSERT_TRUE(window->GetQuestion().HasParentOrChild());
    // The question answers through id 10036 with the code as its result: 0 is Yes and sends the
    // request, 1 above was No.
    window->PostCommand(10036, 0, 0);
    Settle();
    EXPECT_EQ(Sent(), "11 04 00 26 SS SS 00 01 00 00 02 00");
}

TEST_F(InsuranceWindowTest, PlanOutsideTheTableMatchesNothing)
{
    // The list has 21 rows, so 25 matches none of them: nothing is selected, greyed or described.
    CSelectInsuranceWindow* window = OpenPlans(25);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetList().GetCurSel(), -1);
    EXPECT_FALSE(OkEnabled(*window));
    EXPECT_TRUE(Drawn(window->GetDrawLink(CRyBaseWindow::LIST_CLIENT), CSelectInsuranceWindow::ID_DETAILS).empty());
    for (const auto& [plan, colour] : NameColours(window)) EXPECT_EQ(colour, 0xFFFFFFFFu) << plan;
    // Posting the command goes past the disabled button, so this checks that the handler itself
    // refuses when there is no selection.
    window->PostCommand(12000, 0, 0);
    Settle();
    EXPECT_NE(Window<CSelectInsuranceWindow>(30032), nullptr);
    EXPECT_EQ(PendingRequestCount(), 0u);
}

TEST_F(InsuranceWindowTest, EscapeClosesWithSoundAndSendsNothing)
{
    ASSERT_NE(OpenPlans(3), nullptr);
    // Drops the sounds made while opening, so that the later comparison sees just the one from
    // closing.
    TakeSounds();
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    Settle();
    EXPECT_EQ(controller_.FindWindow(30032), nullptr);
    EXPECT_EQ(TakeSounds(), std::vector<int>{1537});
    EXPECT_EQ(PendingRequestCount(), 0u);
}

}  // namespace
