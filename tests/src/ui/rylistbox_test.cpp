// The text list box: clicks on rows and in the gaps, the selection that
// never notifies from code, Ctrl and Shift clicks of the multiple selection,
// the selection that stays with its row when a row above goes, the
// horizontal bar of a wide text, and the drawn list.
#include <memory>

#include "ui/rylistbox.h"
#include "grid_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CAnswerOwner;
using Answer = CAnswerOwner::SAnswer;

class ListBoxTest : public uitest::ControlTest<CRyListBox> {
protected:
    // Rows "Row 0" ... with spacing 4: row i from 4 + 20 i, 16 high.
    CRyListBox& Make(DWORD style, int rows)
    {
        control_ = std::make_unique<CRyListBox>();
        EXPECT_TRUE(control_->Create(RECT{10, 10, 210, 210}, style, 700, &owner_, 4));
        control_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        for (int i = 0; i < rows; ++i) {
            const std::u16string text = u"Row " + std::u16string(1, char16_t(u'0' + i));
            control_->AddString(text.c_str(), DWORD(40 + i));
        }
        control_->OnUpdate(0);
        Answers();
        TakeQueuedSoundIds();
        return *control_;
    }
    static POINT RowPoint(int index) { return POINT{30, 4 + 20 * index + 8}; }
};

TEST_F(ListBoxTest, ClicksKeysAndTheGapBetweenRows)
{
    CRyListBox& box = Make(0, 5);
    ASSERT_NE(box.GetVScrollBar(), nullptr);  // even when every row fits
    // The gap between rows 1 and 2 hits nothing.
    EXPECT_EQ(box.RowFromPoint(POINT{30, 4 + 20 + 17}), -1);
    box.OnLButtonDown(0, POINT{30, 4 + 20 + 17});
    EXPECT_EQ(box.GetCurSel(), -1);
    box.OnLButtonDown(0, RowPoint(2));
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{700, CRyListBox::CODE_SELECT, 2}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    // The selected row again: no notice, no sound.
    box.OnLButtonDown(0, RowPoint(2));
    EXPECT_TRUE(Answers().empty());
    EXPECT_TRUE(TakeSounds().empty());
    // From code: never a notice.
    box.SetCurSel(4);
    EXPECT_EQ(box.GetCurSel(), 4);
    EXPECT_TRUE(Answers().empty());
    // Keys: Up notifies; Enter posts code 2, a double click code 1.
    box.OnKeyDown(VK_UP, 1, 0);
    box.OnKeyDown(VK_RETURN, 1, 0);
    box.OnLButtonDblClk(0, RowPoint(0));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{700, CRyListBox::CODE_SELECT, 3},
                                              {700, CRyListBox::CODE_ENTER, 0},
                                              {700, CRyListBox::CODE_SELECT, 0},
                                              {700, CRyListBox::CODE_DOUBLE_CLICK, 0}}));
    EXPECT_EQ(box.GetItemData(0), 40u);
    EXPECT_EQ(box.SelectByData(43), 1);
    EXPECT_EQ(box.GetCurSel(), 3);
}

TEST_F(ListBoxTest, CtrlAndShiftClicksOfTheMultipleSelection)
{
    CRyListBox& box = Make(CRyListBox::STYLE_MULTIPLE, 6);
    box.OnLButtonDown(0, RowPoint(1));
    box.OnLButtonDown(MK_CONTROL, RowPoint(3));
    EXPECT_TRUE(box.IsSelected(1));
    EXPECT_TRUE(box.IsSelected(3));
    EXPECT_EQ(box.GetSelCount(), 2);
    Answers();
    // Ctrl on a selected row: deselected without a notice, the new anchor.
    box.OnLButtonDown(MK_CONTROL, RowPoint(3));
    EXPECT_FALSE(box.IsSelected(3));
    EXPECT_EQ(box.GetAnchor(), 3);
    EXPECT_TRUE(Answers().empty());
    // Shift from the anchor: rows 3 to 5 alone, code 0 for each row that
    // becomes the selection (3 still is: the deselection kept its number).
    box.OnLButtonDown(MK_SHIFT, RowPoint(5));
    EXPECT_EQ(box.GetSelCount(), 3);
    EXPECT_FALSE(box.IsSelected(1));
    for (int i = 3; i <= 5; ++i) EXPECT_TRUE(box.IsSelected(i)) << i;
    EXPECT_EQ(Answers(), (std::vector<Answer>{{700, CRyListBox::CODE_SELECT, 4}, {700, CRyListBox::CODE_SELECT, 5}}));
    EXPECT_EQ(box.GetAnchor(), 3);
    // Upward from the anchor too.
    box.OnLButtonDown(MK_SHIFT, RowPoint(0));
    EXPECT_EQ(box.GetSelCount(), 4);
    EXPECT_EQ(box.GetCurSel(), 0);
    // Every selected row is drawn with its band.
    box.OnUpdate(0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box.GetRow(i)->brush != nullptr, i <= 3) << i;
}

TEST_F(ListBoxTest, TheSelectionStaysWithItsRowWhenRowsGo)
{
    CRyListBox& box = Make(0, 5);
    box.SetCurSel(3);
    // A row above goes: the same row (data 43) stays selected.
    EXPECT_EQ(box.DeleteString(1), 4);
    EXPECT_EQ(box.GetCurSel(), 2);
    EXPECT_EQ(box.GetItemData(box.GetCurSel()), 43u);
    // A row below: nothing moves.
    EXPECT_EQ(box.DeleteString(3), 3);
    EXPECT_EQ(box.GetCurSel(), 2);
    // The selected row: no selection.
    EXPECT_EQ(box.DeleteString(2), 2);
    EXPECT_EQ(box.GetCurSel(), -1);
    // Out of range: nothing.
    EXPECT_EQ(box.DeleteString(-1), 2);
    EXPECT_EQ(box.DeleteString(2), 2);
    box.ResetContent();
    EXPECT_EQ(box.GetCount(), 0);
}

TEST_F(ListBoxTest, AWideTextBringsTheHorizontalBarAndTakesItAway)
{
    CRyListBox& box = Make(0, 3);
    EXPECT_EQ(box.GetHScrollBar(), nullptr);
    // 30 characters of 8 pixels: wider than the 184-pixel view.
    box.AddString(u"A text wider than the list box");
    ASSERT_NE(box.GetHScrollBar(), nullptr);
    EXPECT_EQ(box.GetHScrollBar()->GetRange(), 240 + 8);
    EXPECT_EQ(box.GetHScrollBar()->GetPos(), 0);
    EXPECT_EQ(box.GetVScrollBar()->GetRect().bottom, 200 - 16);
    box.DeleteString(3);
    EXPECT_EQ(box.GetHScrollBar(), nullptr);
    EXPECT_EQ(box.GetVScrollBar()->GetRect().bottom, 200);
}

TEST_F(ListBoxTest, TheListBoxIsDrawn)
{
    CRyListBox& box = Make(0, 14);
    box.SetCurSel(2);
    box.OnUpdate(0);
    // Rows below the view hold nothing.
    EXPECT_NE(box.GetRow(0)->textPrimitive, nullptr);
    EXPECT_EQ(box.GetRow(13)->textPrimitive, nullptr);
    const d3d9test::Pixels p = DrawWindowFrames(2, "ui_list_box");
    const UINT selected = UINT(10 + 4 + 20 * 2 + 8), plain = UINT(10 + 4 + 20 * 3 + 8);
    EXPECT_NE(p.at(150, selected), p.at(150, plain));
}

}  // namespace
