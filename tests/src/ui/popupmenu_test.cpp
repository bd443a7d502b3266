// The popup menu: its size, the check column, keys, choosing items and
// closing by a click outside, with the reports its parent gets at once.
#include "draw2d/imagefont.h"
#include "settings/options.h"
#include "ui/popupmenu.h"
#include "window_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::CFramedWindow;

// Keeps code and value of each report in order of arrival. The codes seen in these tests are 0 for
// a click outside, 1 for a chosen item, 2 for a toggled one, 3 for a moved selection and 4 for the
// menu being hidden.
class CMenuOwner : public CFramedWindow {
public:
    void OnCommand(int, int code, int value) override { reports.push_back({code, value}); }
    std::vector<std::pair<int, int>> reports;
};

class PopupMenuTest : public uitest::RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(owner_.Create(RECT{0, 0, 800, 600}, CDxWindow::MODE_TOP, 0, 7, nullptr));
        owner_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        RECT r;
        CPopupMenu::CalcMenuSize(&r, kRows, 3);
        // The calculated rectangle is moved to 100, 100, which leaves room around the menu for
        // clicks outside it.
        OffsetRect(&r, 100, 100);
        ASSERT_TRUE(menu_.Create(r, 11000, &owner_));
        menu_.AddItems(kRows, 3);
        menu_.ShowWindow(CDxWindow::SHOW_ACTIVATE);
        // Captions are laid out on the timer, so one tick is needed before positions can be
        // checked.
        menu_.OnTimer(16);
        // Reports and sounds caused by opening the menu are dropped, so each test sees only its
        // own.
        owner_.reports.clear();
        TakeQueuedSoundIds();
    }
    void TearDown() override
    {
        // The menu goes first, while the owner it was created with still exists.
        menu_.Destroy();
        owner_.Destroy();
        RyBaseWindowTest::TearDown();
    }
    // Rows are 18 pixels high, and 8 pixels down is near a row's middle: index 1 gives y 26 in the
    // client area. The window manager expects screen coordinates.
    POINT ItemPoint(int index) const
    {
        POINT p{10, index * 18 + 8};
        menu_.ClientToScreen(&p);
        return p;
    }
    using Reports = std::vector<std::pair<int, int>>;

    // Colour, caption, id and type. The type 2 of the last row is what brings in the check column.
    static constexpr SMenuRow kRows[3] = {
        {0xFFFFFFFF, u"Talk", 101, 0}, {0xFFFFFFFF, u"Trade", 102, 0}, {0xFFFFFFFF, u"Follow", 103, 2}};
    CMenuOwner owner_;
    CPopupMenu menu_;
};

TEST_F(PopupMenuTest, ThreeRowsMakeA68PixelMenuAndACheckItemMovesTheCaptions)
{
    // Three rows of 18 pixels make 54; the other 14 are the menu's own edges.
    EXPECT_EQ(menu_.GetRect().bottom - menu_.GetRect().top, 68);
    // Built without a check item, then one added: every caption moves 16.
    CPopupMenu plain;
    ASSERT_TRUE(plain.Create(RECT{300, 100, 400, 200}, 1, &owner_));
    plain.AddItem(0xFFFFFFFF, u"Talk", 1, 0);
    plain.OnTimer(16);
    const LONG before = plain.GetItem(0).textPrimitive->GetRect().left;
    EXPECT_EQ(before, 4);
    plain.AddItem(0xFFFFFFFF, u"Watch", 2, CMenuItem::TYPE_CHECK);
    plain.OnTimer(16);
    EXPECT_EQ(plain.GetItem(0).textPrimitive->GetRect().left, before + 16);
    EXPECT_EQ(plain.GetItem(1).textPrimitive->GetRect().left, before + 16);
    // An item that becomes disabled gets a new text in the grey colour.
    const CImageFont* old = plain.GetItem(0).textPrimitive;
    // Takes the item's id, whereas GetItem below takes its index: id 2 is the item at index 1.
    plain.EnableItem(2, FALSE);
    plain.OnTimer(16);
    // The same object as before: only the item whose state changed has its text replaced.
    EXPECT_EQ(plain.GetItem(0).textPrimitive, old);
    EXPECT_EQ(plain.GetItem(1).textPrimitive->GetColour(), 0xFFA0A0A0u);
    plain.Destroy();
    // The command controller's items make the same menu: no icon is -1,
    // the flags give the row's type (the check column).
    const CMenuItemExList items = {
        {-1, CString(u"Talk"), 101, 0}, {-1, CString(u"Trade"), 102, 0}, {-1, CString(u"Follow"), 103, 2}};
    RECT fromList{}, fromRows{};
    CPopupMenu::CalcMenuSizeFromList(&fromList, items);
    CPopupMenu::CalcMenuSize(&fromRows, kRows, 3);
    EXPECT_TRUE(EqualRect(&fromList, &fromRows));
    CPopupMenu listed;
    ASSERT_TRUE(listed.Create(fromList, 2, &owner_));
    // Answers the number of items added.
    EXPECT_EQ(listed.AddItemsFromList(items), 3);
    listed.OnTimer(16);
    EXPECT_EQ(listed.GetItem(0).textPrimitive->GetRect().left, before + 16);
    listed.Destroy();
}

TEST_F(PopupMenuTest, KeysWrapAndChoicesReportAtOnce)
{
    windows_.OnKeyDown(VK_UP, 1, 0);
    // Going up with nothing chosen yet lands on the last row, and going down from there wraps to
    // the first.
    EXPECT_EQ(menu_.GetSelection(), 2);
    windows_.OnKeyDown(VK_DOWN, 1, 0);
    EXPECT_EQ(menu_.GetSelection(), 0);
    // Moves carry the item's id, not its row, and arrive without the window queue being updated.
    EXPECT_EQ(owner_.reports, (Reports{{3, 103}, {3, 101}}));
    owner_.reports.clear();
    // A toggle item reports 2 and the menu stays.
    windows_.OnKeyDown(VK_UP, 1, 0);
    windows_.OnKeyDown(VK_RETURN, 1, 0);
    EXPECT_EQ(owner_.reports, (Reports{{3, 103}, {2, 103}}));
    EXPECT_TRUE(menu_.IsItemChecked(103));
    EXPECT_TRUE(menu_.IsWindowVisible());
    // One sound for the toggle; the three selection moves before it were silent.
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
    owner_.reports.clear();
    // A disabled item: nothing.
    menu_.EnableItem(102, FALSE);
    windows_.OnMouseMove(0, ItemPoint(1));
    // Moving the pointer can report a selection by itself, so the list is emptied to leave only
    // what the click causes.
    owner_.reports.clear();
    windows_.OnLButtonDown(MK_LBUTTON, ItemPoint(1));
    windows_.OnLButtonUp(0, ItemPoint(1));
    EXPECT_TRUE(owner_.reports.empty());
    EXPECT_TRUE(TakeSounds().empty());
    // A plain item: 1, then hidden with 4.
    windows_.OnMouseMove(0, ItemPoint(0));
    owner_.reports.clear();
    windows_.OnLButtonDown(MK_LBUTTON, ItemPoint(0));
    windows_.OnLButtonUp(0, ItemPoint(0));
    // The choice is reported before the hiding, so the owner knows the item by the time the menu
    // goes away.
    EXPECT_EQ(owner_.reports, (Reports{{1, 101}, {4, 0}}));
    EXPECT_FALSE(menu_.IsWindowVisible());
}

TEST_F(PopupMenuTest, AClickOnTheBorderKeepsTheMenuAndOneOutsideClosesIt)
{
    RECT r;
    menu_.GetWindowRect(&r);
    // Three pixels in from the corner is inside the window but not on an item.
    windows_.OnLButtonDown(MK_LBUTTON, POINT{r.left + 3, r.top + 3});
    EXPECT_TRUE(menu_.IsWindowVisible());
    EXPECT_TRUE(owner_.reports.empty());
    windows_.OnLButtonDown(MK_LBUTTON, POINT{r.right + 40, r.bottom + 40});
    EXPECT_FALSE(menu_.IsWindowVisible());
    // Code 0 and no id tell the owner that nothing was chosen; the hiding follows as usual.
    EXPECT_EQ(owner_.reports, (Reports{{0, 0}, {4, 0}}));
    // The only sound of both clicks, and not the 1536 of a toggled item: the click on the border
    // was silent.
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
}

}  // namespace
