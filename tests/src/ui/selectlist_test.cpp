// The row list: its notification codes, the keys without a selection, the
// selection past the count, rows hit and marked across the content width,
// the bars the content needs and the kept vertical bar, and the drawn list.
#include <memory>

#include "grid_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CAnswerOwner;
using uitest::CTextRow;
using Answer = CAnswerOwner::SAnswer;

class ListTest : public uitest::ControlTest<CListBaseChild> {
protected:
    CListBaseChild& Make(DWORD style, int rows, int width, int rowHeight = 20, int disabledRow = -1)
    {
        control_ = std::make_unique<CListBaseChild>(rowHeight);
        EXPECT_TRUE(control_->Create(RECT{10, 10, 210, 210}, style, 600, &owner_));
        control_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        for (int i = 0; i < rows; ++i) control_->AddItem(new CTextRow(DWORD(200 + i), u"Row", i == disabledRow), width);
        control_->OnUpdate(0);
        MouseAt(POINT{700, 500});
        Answers();
        TakeQueuedSoundIds();
        return *control_;
    }
    // A point of row i at x in the list's client area.
    POINT RowPoint(int index, LONG x) const { return POINT{x, control_->GetItemAt(index)->GetRect().top + 10}; }
    void Point(int index, LONG x = 20) { MouseAt(ScreenOf(*control_, RowPoint(index, x))); }
};

TEST_F(ListTest, CodesKeysAndTheSelectionPastTheCount)
{
    CListBaseChild& list = Make(CListBaseChild::STYLE_SELECTABLE, 5, 100);
    // Up without a selection does nothing; Down selects row 0.
    list.OnKeyDown(VK_UP, 1, 0);
    EXPECT_EQ(list.GetCurSel(), -1);
    list.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(list.GetCurSel(), 0);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_SELECT, 200}}));
    list.OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_ENTER, 200}}));
    // Hover 3, selection on release 2, double click 2 then 1.
    Point(2);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_HOVER, 202}}));
    list.OnLButtonDown(0, RowPoint(2, 20));
    EXPECT_TRUE(list.GetPressBrush().IsVisible());
    EXPECT_TRUE(Answers().empty());
    list.OnLButtonUp(0, RowPoint(2, 20));
    EXPECT_EQ(list.GetCurSel(), 2);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_SELECT, 202}}));
    list.OnLButtonDblClk(0, RowPoint(2, 20));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_SELECT, 202},
                                              {600, CListBaseChild::CODE_DOUBLE_CLICK, 202}}));
    // Enter, the press and the double click each play the click.
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536, 1536, 1536}));
    // Past the count: no selection (not the last row).
    list.SetCurSel(5);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_FALSE(list.GetSelectionBrush().IsVisible());

    // Not selectable: the release posts code 0; a disabled row cannot be
    // pressed but is hovered.
    CListBaseChild& plain = Make(0, 4, 100, 20, 1);
    Point(1);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_HOVER, 201}}));
    plain.OnLButtonDown(0, RowPoint(1, 20));
    EXPECT_EQ(plain.GetPressedItem(), nullptr);
    Point(3);
    Answers();
    plain.OnLButtonDown(0, RowPoint(3, 20));
    plain.OnLButtonUp(0, RowPoint(3, 20));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{600, CListBaseChild::CODE_CLICK, 203}}));
    EXPECT_EQ(plain.GetCurSel(), -1);
}

TEST_F(ListTest, NarrowRowsAreHitAndMarkedAcrossTheContentWidth)
{
    CListBaseChild& list = Make(CListBaseChild::STYLE_SELECTABLE, 3, 60);
    list.AddItem(new CTextRow(299, u"A wide row"), 150);
    list.OnUpdate(0);
    // Content: the widest row and two margins.
    EXPECT_EQ(list.GetContentRect().right, 150 + 16);
    // Row 0 is 60 wide (8 to 68) and still hit at x = 150.
    EXPECT_EQ(list.ItemFromPoint(RowPoint(0, 150)), list.GetItemAt(0));
    EXPECT_EQ(list.ItemFromPoint(RowPoint(0, 8 + 166)), nullptr);
    list.SetCurSel(0);
    const RECT mark = list.GetSelectionBrush().GetRect();
    EXPECT_EQ(mark.left, 4);
    EXPECT_EQ(mark.right, 166 - 4);
    EXPECT_EQ(mark.top, 8 - 4);
    EXPECT_EQ(mark.bottom, 8 + 20 + 4);
}

TEST_F(ListTest, TheHorizontalBarCanBringTheVerticalOneAndBothStopShortOfTheCorner)
{
    // Six rows of 24 fill the 200 pixels exactly; rows wider than the view
    // take 16 of them for the horizontal bar, and the vertical bar follows.
    CListBaseChild& list = Make(0, 6, 300, 24);
    CRyScrollH* h = list.GetHScrollBar();
    CRyScrollV* v = list.GetVScrollBar();
    ASSERT_NE(h, nullptr);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->GetRect().left, 184);
    EXPECT_EQ(v->GetRect().bottom, 184);
    EXPECT_EQ(h->GetRect().right, 184);
    EXPECT_EQ(h->GetRect().top, 184);
    EXPECT_EQ(v->GetRange(), 200);
    EXPECT_EQ(v->GetPage(), 184);
    EXPECT_EQ(h->GetRange(), 316);
    EXPECT_EQ(h->GetPage(), 184);
    // Rows that fit: no bar.
    CListBaseChild& fits = Make(0, 6, 100, 24);
    EXPECT_EQ(fits.GetVScrollBar(), nullptr);
    EXPECT_EQ(fits.GetHScrollBar(), nullptr);
    EXPECT_EQ(fits.GetItemList()->GetScreenRect().right, 210);
    // Style 0x40000: the vertical bar from creation, rows 16 narrower.
    CListBaseChild& kept = Make(CListBaseChild::STYLE_KEEP_VSCROLL, 0, 100);
    ASSERT_NE(kept.GetVScrollBar(), nullptr);
    kept.AddItem(new CTextRow(1, u"Row"), 100);
    EXPECT_NE(kept.GetVScrollBar(), nullptr);
    EXPECT_EQ(kept.GetItemList()->GetScreenRect().right, 210 - 16);
}

TEST_F(ListTest, TheListIsDrawn)
{
    CListBaseChild& list = Make(CListBaseChild::STYLE_SELECTABLE, 12, 150);
    list.SetCurSel(1);
    list.OnUpdate(0);
    const d3d9test::Pixels p = DrawWindowFrames(2, "ui_select_list");
    // The selection band under row 1 differs from the frame under row 2.
    const LONG y1 = 10 + list.GetItemAt(1)->GetRect().top + 10, y2 = 10 + list.GetItemAt(2)->GetRect().top + 10;
    EXPECT_NE(p.at(120, UINT(y1)), p.at(120, UINT(y2)));
    EXPECT_EQ(p.at(120, UINT(y2)), p.at(120, UINT(10 + list.GetItemAt(3)->GetRect().top + 10)));
    // Rows below the view hold no primitives.
    EXPECT_GT(list.GetItemAt(0)->GetBuiltPartCount(), 0);
    EXPECT_EQ(list.GetItemAt(11)->GetBuiltPartCount(), 0);
}

}  // namespace
