// The start-up dialogs' shared window operations: one quit box however often
// it is asked, its answers giving the window back, the button row from the
// bottom-right corner without gaps, and the size of a message box made of a
// text and a row.
#include "../ui/window_fixture.h"
#include "draw2d/buttonfaces.h"
#include "startup/startupwindow.h"
#include "draw2d/fontmanager.h"
#include "ui/rybutton.h"

namespace {

class StartupWindowTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MakeOwner(RECT{100, 100, 400, 300}, true);
    }
    int QuitBoxes()
    {
        int n = 0;
        for (CDxWindow* w = owner_.GetFirstChild(); w; w = w->GetNextSibling())
            if (w->GetId() == CStartupWindow::ID_QUIT_BOX) ++n;
        return n;
    }
    CYesNoWindow box_;
};

TEST_F(StartupWindowTest, TheQuitQuestionAskedTwiceIsOneBoxAndItsAnswersGiveTheWindowBack)
{
    CStartupWindow::ShowQuitQuestion(owner_, box_);
    CStartupWindow::ShowQuitQuestion(owner_, box_);
    EXPECT_EQ(QuitBoxes(), 1);
    ASSERT_TRUE(box_.IsWindowVisible());
    EXPECT_FALSE(owner_.IsWindowEnabled());
    // Centred on the 800 x 600 screen, its own size kept.
    RECT r;
    box_.GetWindowRect(&r);
    EXPECT_EQ(r.left + r.right, 800);
    EXPECT_EQ(r.top + r.bottom, 600);

    // Another code changes nothing; no gives the window back, enabled and
    // active; yes does too and answers TRUE.
    EXPECT_FALSE(CStartupWindow::OnQuitAnswer(owner_, box_, 7));
    EXPECT_TRUE(box_.HasParentOrChild());
    EXPECT_FALSE(CStartupWindow::OnQuitAnswer(owner_, box_, 1));
    EXPECT_FALSE(box_.HasParentOrChild());
    EXPECT_TRUE(owner_.IsWindowEnabled());
    EXPECT_TRUE(owner_.IsActive());
    CStartupWindow::ShowQuitQuestion(owner_, box_);
    EXPECT_TRUE(CStartupWindow::OnQuitAnswer(owner_, box_, 0));
    EXPECT_EQ(QuitBoxes(), 0);
    EXPECT_TRUE(owner_.IsWindowEnabled());
}

TEST_F(StartupWindowTest, TheButtonRowRunsFromTheBottomRightCornerWithoutGaps)
{
    // Face 1000 is 32 pixels wide (its first image), faces 13 and 4 are 24.
    const DWORD faces[3] = {1000, 13, 4};
    CStartupWindow::CreateButtonRow(owner_, faces, 3);
    const LONG w = owner_.GetClientRect().right - owner_.GetClientRect().left;
    const LONG h = owner_.GetClientRect().bottom - owner_.GetClientRect().top;
    const LONG widths[3] = {32, 24, 24};
    LONG right = w - 16;
    for (int i = 0; i < 3; ++i) {
        CDxWindow* button = owner_.GetDlgItem(12000 + i);
        ASSERT_NE(button, nullptr) << i;
        RECT r;
        button->GetWindowRect(&r);
        POINT topLeft{r.left, r.top};
        owner_.ScreenToClient(&topLeft);
        EXPECT_EQ(topLeft.x + (r.right - r.left), right) << i;
        EXPECT_EQ(r.right - r.left, widths[i]) << i;
        EXPECT_EQ(topLeft.y, h - 40) << i;
        right -= widths[i];
    }
    // One at a point, its left edge there.
    CTextureCacheButton* at = CStartupWindow::AddButtonAt(owner_, 13, 12010, POINT{5, 6});
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->GetRect().right - at->GetRect().left, 24);
}

TEST_F(StartupWindowTest, AMessageBoxIsAsWideAsItsTextOrItsButtonsAndRoomForBoth)
{
    const DWORD two[2] = {13, 4};
    const RECT narrow = CStartupWindow::MeasureMessageBox(u"a", two, 2);
    EXPECT_EQ(narrow.right, 32 + 24 + 24);
    RECT text{};
    GetFontManager().MeasureText(u"a", &text, 0, -1, 0);
    EXPECT_EQ(narrow.bottom, (text.bottom - text.top) + 48 + 24);
    const std::u16string wide(40, u'W');
    const RECT measured = CStartupWindow::MeasureMessageBox(wide.c_str(), two, 2);
    GetFontManager().MeasureText(wide.c_str(), &text, 0, -1, 0);
    ASSERT_GT(text.right - text.left, 48);
    EXPECT_EQ(measured.right, (text.right - text.left) + 32);
}

}  // namespace
