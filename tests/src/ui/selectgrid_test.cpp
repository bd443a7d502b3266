// The grid control: arrow-key moves in both fill orders, selection on
// release, presses dragged off and back, disabled items, the hover on
// removal, the selection frame, the primitives of the visible cells alone,
// and the drawn grid in real pixels.
#include <memory>

#include "../game/model/item_test_util.h"
#include "grid_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CAnswerOwner;
using uitest::CTileItem;

// 40 x 40 cells with 40 x 40 frames, spacing 6, margins 8: a 200 x 200 view
// holds 4 columns and 4 rows.
class CTestGrid : public CSelectGridChild {
public:
    explicit CTestGrid(BOOL columnFirst = FALSE) : CSelectGridChild(40, 40, 40, 40), m_bColumnFirst(columnFirst) {}
    int IsColumnFirst() override { return m_bColumnFirst; }
    void OnHoverItem(CSelectGridItem* item) override { hovered.push_back(item ? item->GetUserData() : 0); }
    std::vector<DWORD> hovered;

private:
    BOOL m_bColumnFirst;
};

class GridTest : public uitest::ControlTest<CTestGrid> {
protected:
    CTestGrid& Make(DWORD style, int items, BOOL columnFirst = FALSE, RECT rect = RECT{10, 10, 210, 210},
                    int disabledItem = -1)
    {
        control_ = std::make_unique<CTestGrid>(columnFirst);
        EXPECT_TRUE(control_->Create(rect, style, 500, &owner_));
        control_->ShowWindow(CDxWindow::SHOW_NOACTIVATE);
        control_->SetLayout(8, 6, 8, 6, 6, 6, 4);
        for (int i = 0; i < items; ++i) control_->AddItem(new CTileItem(DWORD(100 + i), i == disabledItem));
        control_->OnUpdate(0);
        MouseAt(POINT{700, 500});
        Answers();
        TakeQueuedSoundIds();
        return *control_;
    }
    // The middle of item i's cell in the grid's client area (rows first).
    static POINT Middle(CTestGrid& grid, int index)
    {
        const RECT& cell = grid.GetItemAt(index)->GetCell();
        return POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    }
    void Point(int index) { MouseAt(ScreenOf(*control_, Middle(*control_, index))); }
    void PointOff() { MouseAt(ScreenOf(*control_, POINT{196, 196})); }
};

using Answer = CAnswerOwner::SAnswer;

TEST_F(GridTest, ArrowKeysMoveInRowsFirstAndColumnsFirstGrids)
{
    struct Case {
        BOOL columnFirst;
        UINT key;
        int from, to;
    };
    const Case cases[] = {
        {FALSE, VK_UP, 1, 9},    {FALSE, VK_DOWN, 9, 1}, {FALSE, VK_LEFT, 4, 7},  {FALSE, VK_LEFT, 8, 9},
        {FALSE, VK_RIGHT, 9, 8}, {FALSE, VK_DOWN, 2, 6}, {FALSE, VK_RIGHT, 3, 0}, {TRUE, VK_UP, 4, 7},
        {TRUE, VK_RIGHT, 9, 1},  {TRUE, VK_LEFT, 1, 9},  {TRUE, VK_LEFT, 3, 7},   {TRUE, VK_DOWN, 9, 8},
    };
    for (const Case& c : cases) {
        CTestGrid& grid = Make(CSelectGridChild::STYLE_SELECTABLE, 10, c.columnFirst);
        ASSERT_EQ(grid.GetColumnCount(), 4);
        ASSERT_EQ(grid.GetRowCount(), 4);
        grid.SetCurSel(c.from);
        grid.OnKeyDown(c.key, 1, 0);
        EXPECT_EQ(grid.GetCurSel(), c.to) << c.columnFirst << " key " << c.key << " from " << c.from;
        // The move is told with the new item and shows it selected.
        EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_SELECT, 100 + c.to}}));
        EXPECT_TRUE(grid.GetItemAt(c.to)->IsShownSelected());
    }
    // A grid with no more items than rows does not move right (columns
    // first); Enter posts code 3 with the selected item.
    CTestGrid& small = Make(CSelectGridChild::STYLE_SELECTABLE, 3, TRUE);
    small.SetCurSel(1);
    small.OnKeyDown(VK_RIGHT, 1, 0);
    EXPECT_EQ(small.GetCurSel(), 1);
    small.OnKeyDown(VK_RETURN, 1, 0x4000);  // an auto-repeat
    small.OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_ENTER, 101}}));
}

TEST_F(GridTest, ASelectableGridSelectsOnReleaseAndDragsOffAndBack)
{
    CTestGrid& grid = Make(CSelectGridChild::STYLE_SELECTABLE, 10);
    Point(5);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_HOVER, 105}}));
    const POINT five = Middle(grid, 5);
    grid.OnLButtonDown(0, five);
    // Pressed: shown selected, the click sound, nothing posted, no selection.
    EXPECT_TRUE(grid.GetItemAt(5)->IsShownSelected());
    EXPECT_TRUE(grid.GetPressFrame().IsVisible());
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    EXPECT_EQ(grid.GetCurSel(), -1);
    EXPECT_TRUE(Answers().empty());
    grid.OnLButtonUp(0, five);
    EXPECT_EQ(grid.GetCurSel(), 5);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_SELECT, 105}}));
    EXPECT_FALSE(grid.GetPressFrame().IsVisible());
    EXPECT_TRUE(grid.GetSelectionFrame().IsVisible());
    // A click on the selected item does nothing.
    grid.OnLButtonDown(0, five);
    EXPECT_EQ(grid.GetPressedItem(), nullptr);
    // A double click on it posts the selection again, then code 4.
    grid.OnLButtonDblClk(0, five);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_SELECT, 105},
                                              {500, CSelectGridChild::CODE_DOUBLE_CLICK, 105}}));

    // Another item pressed, dragged off and released: nothing.
    Point(6);
    Answers();
    const POINT six = Middle(grid, 6);
    grid.OnLButtonDown(0, six);
    grid.OnMouseMove(0, POINT{196, 196});
    EXPECT_FALSE(grid.GetItemAt(6)->IsShownSelected());
    grid.OnLButtonUp(0, POINT{196, 196});
    EXPECT_EQ(grid.GetCurSel(), 5);
    EXPECT_TRUE(Answers().empty());
    // Dragged off and back before the release: the click.
    grid.OnLButtonDown(0, six);
    grid.OnMouseMove(0, POINT{196, 196});
    grid.OnMouseMove(0, six);
    EXPECT_TRUE(grid.GetItemAt(6)->IsShownSelected());
    grid.OnLButtonUp(0, six);
    EXPECT_EQ(grid.GetCurSel(), 6);
    EXPECT_FALSE(grid.GetItemAt(5)->IsShownSelected());
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_SELECT, 106}}));
}

TEST_F(GridTest, DisabledItemsAndTheClickOfAGridThatIsNotSelectable)
{
    // Not selectable: a disabled item is ignored; another posts code 0 on
    // release with the sound of the style.
    CTestGrid& plain = Make(CSelectGridChild::STYLE_SOUND_1556, 10, FALSE, RECT{10, 10, 210, 210}, 2);
    Point(2);
    Answers();
    plain.OnLButtonDown(0, Middle(plain, 2));
    EXPECT_EQ(plain.GetPressedItem(), nullptr);
    Point(3);
    Answers();
    plain.OnLButtonDown(0, Middle(plain, 3));
    plain.OnLButtonUp(0, Middle(plain, 3));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1556}));
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_CLICK, 103}}));
    EXPECT_FALSE(plain.GetItemAt(3)->IsShownSelected());
    EXPECT_EQ(plain.GetCurSel(), -1);

    // Selectable: the disabled item can be selected.
    CTestGrid& selectable = Make(CSelectGridChild::STYLE_SELECTABLE, 10, FALSE, RECT{10, 10, 210, 210}, 2);
    Point(2);
    Answers();
    selectable.OnLButtonDown(0, Middle(selectable, 2));
    selectable.OnLButtonUp(0, Middle(selectable, 2));
    EXPECT_EQ(selectable.GetCurSel(), 2);

    // Read-only: no press at all.
    CTestGrid& readOnly = Make(CSelectGridChild::STYLE_READ_ONLY, 10);
    Point(1);
    Answers();
    readOnly.OnLButtonDown(0, Middle(readOnly, 1));
    EXPECT_EQ(readOnly.GetPressedItem(), nullptr);
}

TEST_F(GridTest, LayoutMarksAndRemovals)
{
    // Narrower than its margin plus a cell: still one column.
    CTestGrid& narrow = Make(0, 3, FALSE, RECT{10, 10, 40, 200});
    EXPECT_EQ(narrow.GetColumnCount(), 1);
    EXPECT_EQ(narrow.GetItemAt(2)->GetCell().top, 8 + 2 * 46);

    // The selection frame: hidden for -1 and for an index past the count.
    CTestGrid& grid = Make(CSelectGridChild::STYLE_SELECTABLE, 10);
    EXPECT_FALSE(grid.GetSelectionFrame().IsVisible());
    grid.SetCurSel(5);
    EXPECT_TRUE(grid.GetSelectionFrame().IsVisible());
    // Column 1, row 1: (8 + 46, 8 + 46) grown by 4 and moved by 2.
    EXPECT_EQ(grid.GetSelectionFrame().GetRect().left, 8 + 46 - 4 + 2);
    EXPECT_EQ(grid.GetSelectionFrame().GetRect().bottom, 8 + 46 + 40 + 4 + 2);
    grid.SetCurSel(20);  // limited to the last item
    EXPECT_EQ(grid.GetCurSel(), 9);

    // Removing the hovered item: code 2 with 0 first, and its queued
    // notifications are gone.
    Point(4);
    EXPECT_EQ(Answers(), (std::vector<Answer>{{500, CSelectGridChild::CODE_HOVER, 104}}));
    owner_.PostCommand(500, CSelectGridChild::CODE_CLICK, 104);
    owner_.PostCommand(500, CSelectGridChild::CODE_CLICK, 103);
    EXPECT_EQ(grid.RemoveItemByData(104), 1);
    EXPECT_EQ(grid.RemoveItemByData(104), 0);
    EXPECT_EQ(grid.GetHoveredItem(), nullptr);
    EXPECT_EQ(grid.hovered.back(), 0u);
    const std::vector<Answer> answers = Answers();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.front(), (Answer{500, CSelectGridChild::CODE_CLICK, 103}));
    for (const Answer& a : answers) EXPECT_NE(a.value, 104);
    EXPECT_EQ(grid.GetCount(), 9);

    // After removing everything the selection keeps its number, and the
    // selected item is none.
    grid.RemoveAllItems();
    EXPECT_EQ(grid.GetCurSel(), 9);
    EXPECT_EQ(grid.GetSelectedItem(), nullptr);
    grid.OnUpdate(0);
    EXPECT_FALSE(grid.GetSelectionFrame().IsVisible());

    // A part index outside the table raises the invalid-argument error.
    CTileItem item(1);
    POINT at;
    EXPECT_EQ(RaisesInvalidArg([&] { item.GetPrimPos(&at, 1); }), 1);
    EXPECT_EQ(RaisesInvalidArg([&] { item.GetPrim(-1); }), 1);
    EXPECT_EQ(RaisesInvalidArg([&] { item.GetPrimPos(&at, 0); }), 0);
}

TEST_F(GridTest, OnlyVisibleCellsHoldPrimitivesBeforeAndAfterScrolling)
{
    CTestGrid& grid = Make(CSelectGridChild::STYLE_SCROLL, 500, FALSE, RECT{10, 10, 226, 210});
    ASSERT_NE(grid.GetScrollBar(), nullptr);
    EXPECT_EQ(grid.GetColumnCount(), 4);
    const auto built = [&] {
        int n = 0;
        for (int i = 0; i < grid.GetCount(); ++i) n += grid.GetItemAt(i)->GetBuiltPartCount();
        return n;
    };
    // 200 pixels high from the top margin: rows 0 to 4 meet the view.
    EXPECT_EQ(built(), 5 * 4);
    EXPECT_EQ(grid.GetItemAt(0)->GetBuiltPartCount(), 1);
    EXPECT_EQ(grid.GetItemAt(20)->GetBuiltPartCount(), 0);
    // Content: 125 rows.
    EXPECT_EQ(grid.GetScrollBar()->GetRange(), 125 * 40 + 124 * 6 + 8 + 6);
    grid.GetScrollBar()->SetScrollPos(8 + 46 * 60);  // row 60 at the top
    grid.OnVScroll(CSelectGridChild::SCROLL_ID);
    grid.OnUpdate(0);
    EXPECT_EQ(built(), 5 * 4);
    EXPECT_EQ(grid.GetItemAt(0)->GetBuiltPartCount(), 0);
    EXPECT_EQ(grid.GetItemAt(4 * 60)->GetBuiltPartCount(), 1);
    // Keys keep the selection in view.
    CTestGrid& keys =
        Make(CSelectGridChild::STYLE_SCROLL | CSelectGridChild::STYLE_SELECTABLE, 100, FALSE, RECT{10, 10, 226, 210});
    keys.SetCurSel(0);
    for (int i = 0; i < 10; ++i) keys.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(keys.GetCurSel(), 40);
    const RECT view = keys.GetItemList()->GetOriginRect();
    EXPECT_GE(keys.GetItemAt(40)->GetCell().top, view.top);
    EXPECT_LE(keys.GetItemAt(40)->GetCell().bottom, view.bottom);
    SChildViewState state;
    keys.GetViewState(&state);
    EXPECT_GT(state.vertical, 0);
    EXPECT_EQ(state.selection, 40);
}

TEST_F(GridTest, TheGridIsDrawn)
{
    CTestGrid& grid =
        Make(CSelectGridChild::STYLE_SELECTABLE | CSelectGridChild::STYLE_SCROLL, 30, FALSE, RECT{40, 40, 256, 240}, 3);
    grid.SetCurSel(5);
    grid.OnUpdate(0);
    const d3d9test::Pixels p = DrawWindowFrames(2, "ui_select_grid");
    // A tile of an item (blue), the grey disabled one.
    const RECT tile = grid.GetItemAt(1)->GetCell();
    EXPECT_EQ(p.at(40 + tile.left + 20, 40 + tile.top + 20) & 0xFFFFFF, 0x3060C0u);
    const RECT grey = grid.GetItemAt(3)->GetCell();
    EXPECT_EQ(p.at(40 + grey.left + 20, 40 + grey.top + 20) & 0xFFFFFF, 0x909090u);
}

}  // namespace

TEST_F(GridTest, ItemsAddedInAFillShowWhatItemsAddedOneByOneShow)
{
    // 216 wide less the bar: 4 columns of 46; a row is 46 high from the
    // top margin of 8, and the content ends with the bottom margin of 6.
    const auto range = [](int rows) { return rows * 40 + (rows - 1) * 6 + 8 + 6; };
    for (const bool inFill : {false, true}) {
        SCOPED_TRACE(inFill ? "fill" : "one by one");
        CTestGrid& grid =
            Make(CSelectGridChild::STYLE_SCROLL | CSelectGridChild::STYLE_SELECTABLE, 0, FALSE, RECT{10, 10, 226, 210});
        const auto add = [&](int count, DWORD first) {
            for (int i = 0; i < count; ++i) {
                grid.AddItem(new CTileItem(first + DWORD(i)));
                if (!inFill) grid.OnUpdate(0);
            }
        };
        {
            std::unique_ptr<CSelectGridChild::CFill> fill;
            if (inFill) fill = std::make_unique<CSelectGridChild::CFill>(grid);
            add(100, 100);
            // Read during the fill: the bar as 25 rows make it.
            ASSERT_NE(grid.GetScrollBar(), nullptr);
            EXPECT_EQ(grid.GetScrollBar()->GetRange(), range(25));
            add(4, 200);
        }
        EXPECT_EQ(grid.GetScrollBar()->GetRange(), range(26));
        // Row 10 at the top, then a window's refill of 60 items.
        grid.SetViewState(SChildViewState{8 + 46 * 10, 0, -1});
        {
            std::unique_ptr<CSelectGridChild::CFill> fill;
            if (inFill) fill = std::make_unique<CSelectGridChild::CFill>(grid);
            SChildViewState view;
            grid.GetViewState(&view);
            EXPECT_EQ(view.vertical, 468);
            grid.RemoveAllItems();
            add(60, 300);
            grid.SetViewState(view);
        }
        grid.OnUpdate(0);
        EXPECT_EQ(grid.GetScrollBar()->GetRange(), range(15));
        EXPECT_EQ(grid.GetScrollBar()->GetPos(), 468);
        EXPECT_EQ(grid.GetItemList()->GetOrigin().y, 468);
        // The view 468 to 668 meets rows 10 (468 to 508) to 14 (652 to 692).
        for (int i = 0; i < grid.GetCount(); ++i)
            EXPECT_EQ(grid.GetItemAt(i)->GetBuiltPartCount() > 0, i >= 40) << "item " << i;
        EXPECT_EQ(grid.GetItemAt(59)->GetCell().top, 8 + 14 * 46);
    }
}
