// The row list: its notification codes, the keys without a selection, the
// selection past the count, rows hit and marked across the content width,
// the bars the content needs and the kept vertical bar, the drawn list, and
// rows added in a fill against the same rows added one by one.
#include <memory>
#include <vector>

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

// ---- Fills -------------------------------------------------------------------------------------

// What a list shows: the rows' rectangles and which rows hold parts, the
// content, the bars and the view's rectangle on the screen and origin.
struct SShown {
    std::vector<RECT> rows;
    std::vector<bool> built;
    RECT content{};
    bool vbar = false, hbar = false;
    int vrange = 0, vpage = 0, vpos = 0, hrange = 0, hpage = 0;
    RECT view{};
    POINT origin{};
};

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void ExpectSame(const SShown& got, const SShown& want, const char* how)
{
    SCOPED_TRACE(how);
    ASSERT_EQ(got.rows.size(), want.rows.size());
    for (std::size_t i = 0; i < want.rows.size(); ++i) {
        EXPECT_TRUE(SameRect(got.rows[i], want.rows[i])) << "row " << i << " top " << got.rows[i].top;
        EXPECT_EQ(got.built[i], want.built[i]) << "row " << i;
    }
    EXPECT_TRUE(SameRect(got.content, want.content)) << got.content.right << " x " << got.content.bottom;
    EXPECT_EQ(got.vbar, want.vbar);
    EXPECT_EQ(got.hbar, want.hbar);
    EXPECT_EQ(got.vrange, want.vrange);
    EXPECT_EQ(got.vpage, want.vpage);
    EXPECT_EQ(got.vpos, want.vpos);
    EXPECT_EQ(got.hrange, want.hrange);
    EXPECT_EQ(got.hpage, want.hpage);
    EXPECT_TRUE(SameRect(got.view, want.view)) << got.view.right << " x " << got.view.bottom;
    EXPECT_EQ(got.origin.x, want.origin.x);
    EXPECT_EQ(got.origin.y, want.origin.y);
}

class ListFillTest : public ListTest {
protected:
    enum class EHow { OneByOne, Fill, Refill };

    CListBaseChild& Create(DWORD style, int rowHeight)
    {
        control_ = std::make_unique<CListBaseChild>(rowHeight);
        EXPECT_TRUE(control_->Create(RECT{10, 10, 210, 210}, style, 600, &owner_));
        control_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        return *control_;
    }
    // Rows added one by one with a frame's update after each, or in one
    // fill (after a fill of 30 other rows for a refill), then an update.
    CListBaseChild& Build(EHow how, DWORD style, int rows, int width, int rowHeight)
    {
        CListBaseChild& list = Create(style, rowHeight);
        if (how == EHow::Refill) {
            const CListBaseChild::CFill fill(list);
            for (int i = 0; i < 30; ++i) list.AddItem(new CTextRow(DWORD(900 + i), u"Old"), 400);
        }
        if (how == EHow::OneByOne) {
            for (int i = 0; i < rows; ++i) {
                list.AddItem(new CTextRow(DWORD(200 + i), u"Row"), width);
                list.OnUpdate(0);
            }
        } else {
            const CListBaseChild::CFill fill(list);
            list.RemoveAllItems();
            for (int i = 0; i < rows; ++i) list.AddItem(new CTextRow(DWORD(200 + i), u"Row"), width);
        }
        list.OnUpdate(0);
        return list;
    }
    static SShown Shown(CListBaseChild& list)
    {
        SShown s;
        for (int i = 0; i < list.GetCount(); ++i) {
            s.rows.push_back(list.GetItemAt(i)->GetRect());
            s.built.push_back(list.GetItemAt(i)->GetBuiltPartCount() > 0);
        }
        s.content = list.GetContentRect();
        if (CRyScrollV* v = list.GetVScrollBar()) {
            s.vbar = true;
            s.vrange = v->GetRange();
            s.vpage = v->GetPage();
            s.vpos = v->GetPos();
        }
        if (CRyScrollH* h = list.GetHScrollBar()) {
            s.hbar = true;
            s.hrange = h->GetRange();
            s.hpage = h->GetPage();
        }
        s.view = list.GetItemList()->GetScreenRect();
        s.origin = list.GetItemList()->GetOrigin();
        return s;
    }
};

// The list's geometry: margins of 8 around the rows, 8 between rows, the
// view 200 x 200 at (10, 10) less 16 for each bar.
TEST_F(ListFillTest, RowsAddedInAFillShowWhatRowsAddedOneByOneShow)
{
    struct SCase {
        int rows, width, rowHeight;
        bool vbar, hbar;
    };
    const SCase cases[] = {
        {5, 100, 20, false, false},  // 148 high: fits
        {12, 150, 20, true, false},  // 344 high
        {6, 300, 24, true, true},    // 200 high and 316 wide: the horizontal bar brings the vertical
        {7, 176, 20, true, true},    // 204 high: the vertical bar leaves 184 for rows 192 wide
        {1, 100, 20, false, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows of " << c.width << " x " << c.rowHeight);
        SShown want;
        const LONG height = 8 * (c.rows - 1) + c.rowHeight * c.rows + 16;
        const LONG viewWidth = c.vbar ? 184 : 200, viewHeight = c.hbar ? 184 : 200;
        for (int i = 0; i < c.rows; ++i) {
            const LONG top = 8 + i * (c.rowHeight + 8);
            want.rows.push_back(RECT{8, top, 8 + c.width, top + c.rowHeight});
            want.built.push_back(top < viewHeight);
        }
        want.content = RECT{0, 0, c.width + 16, height};
        want.vbar = c.vbar;
        want.hbar = c.hbar;
        if (c.vbar) {
            want.vrange = int(height);
            want.vpage = int(viewHeight);
        }
        if (c.hbar) {
            want.hrange = c.width + 16;
            want.hpage = int(viewWidth);
        }
        want.view = RECT{10, 10, 10 + viewWidth, 10 + viewHeight};
        ExpectSame(Shown(Build(EHow::OneByOne, 0, c.rows, c.width, c.rowHeight)), want, "one by one");
        ExpectSame(Shown(Build(EHow::Fill, 0, c.rows, c.width, c.rowHeight)), want, "fill");
        ExpectSame(Shown(Build(EHow::Refill, 0, c.rows, c.width, c.rowHeight)), want, "refill");
    }
}

TEST_F(ListFillTest, WhatIsReadDuringAFillAndTheViewKeptThroughARefill)
{
    CListBaseChild& list = Create(CListBaseChild::STYLE_SELECTABLE, 20);
    {
        const CListBaseChild::CFill fill(list);
        for (int i = 0; i < 12; ++i) list.AddItem(new CTextRow(DWORD(200 + i), u"Row"), 150);
        // The bar, the view and the rows under the mouse as twelve rows of
        // 28 make them: 344 high in a view of 200.
        CRyScrollV* v = list.GetVScrollBar();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->GetRange(), 344);
        EXPECT_EQ(v->GetPage(), 200);
        EXPECT_EQ(list.GetItemList()->GetScreenRect().right, 194);
        EXPECT_EQ(list.ItemFromPoint(POINT{20, 8 + 3 * 28 + 10}), list.GetItemAt(3));
        list.AddItem(new CTextRow(212, u"Row"), 150);
        // Row 12 at the bottom: 8 + 12 * 28 = 344 to 364, then the margin.
        list.SetCurSel(12);
        list.EnsureVisible();
        EXPECT_EQ(list.GetVScrollBar()->GetRange(), 372);
        EXPECT_EQ(list.GetVScrollBar()->GetPos(), 172);
        EXPECT_EQ(list.GetItemList()->GetOrigin().y, 172);
    }
    list.OnUpdate(0);
    EXPECT_EQ(list.GetItemAt(5)->GetBuiltPartCount(), 0);  // 148 to 168, above the view at 172
    EXPECT_GT(list.GetItemAt(6)->GetBuiltPartCount(), 0);  // 176 to 196
    EXPECT_GT(list.GetItemAt(12)->GetBuiltPartCount(), 0);

    // A window's refill: the view kept, the rows taken again, the view set.
    CListBaseChild& kept = Create(0, 20);
    for (int i = 0; i < 20; ++i) kept.AddItem(new CTextRow(DWORD(200 + i), u"Row"), 150);
    kept.SetViewState(SChildViewState{100, 0, -1});
    kept.OnUpdate(0);
    SChildViewState view;
    kept.GetViewState(&view);
    EXPECT_EQ(view.vertical, 100);
    {
        const CListBaseChild::CFill fill(kept);
        kept.RemoveAllItems();
        EXPECT_EQ(kept.GetVScrollBar(), nullptr);
        for (int i = 0; i < 20; ++i) kept.AddItem(new CTextRow(DWORD(300 + i), u"Row"), 150);
        kept.SetViewState(view);
    }
    kept.OnUpdate(0);
    ASSERT_NE(kept.GetVScrollBar(), nullptr);
    EXPECT_EQ(kept.GetVScrollBar()->GetPos(), 100);
    EXPECT_EQ(kept.GetItemList()->GetOrigin().y, 100);
    // The view 100 to 300 meets rows 3 (92 to 112) to 10 (288 to 308).
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(kept.GetItemAt(i)->GetBuiltPartCount() > 0, i >= 3 && i <= 10) << "row " << i;
}
