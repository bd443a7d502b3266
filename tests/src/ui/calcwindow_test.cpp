// The calculator: the value rules of every form, the notifications with the
// owner's user word, the red display out of range, the keyboard keys; the
// colour chart's cells and borders.
#include "ui/calcwindow.h"
#include "window_fixture.h"

namespace {

using COwner = uitest::CAnswerOwner;

class CalcWindowTest : public uitest::OwnedWindowTest {
protected:
    void SetUp() override
    {
        OwnedWindowTest::SetUp();
        if (HasFatalFailure()) return;
        MakeOwner(RECT{100, 100, 700, 500}, true);
        if (HasFatalFailure()) return;
    }
    // Presses keys by window id, one after the other.
    static void Press(CRyCalcWin& calc, std::initializer_list<int> ids)
    {
        for (int id : ids) calc.OnCommand(id, 0, 0);
    }
    static int Digit(int d) { return d == 0 ? CRyCalcWin::ID_0 : CRyCalcWin::ID_1 + d - 1; }
    // The displayed amount (tagged primitive of the client list).
    static CGold8Poly* Shown(const CRyCalcWin& calc)
    {
        CRyDrawLink* list = calc.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        CGold8Poly* found = nullptr;
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p))
            if (p->GetId() == CRyCalcWin::kDisplayId)
                if (auto* gold = dynamic_cast<CGold8Poly*>(p)) found = gold;
        return found;
    }
    static int TaggedCount(const CRyCalcWin& calc)
    {
        CRyDrawLink* list = calc.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
        int n = 0;
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) n += p->GetId() == CRyCalcWin::kDisplayId;
        return n;
    }
};

TEST_F(CalcWindowTest, DigitsFollowTheFormsCountAndLargestValue)
{
    struct SCase {
        const char* name;
        DWORD style;  // 0: pop-up
        DWORD start;
        std::vector<int> keys;
        DWORD expected;
    };
    const std::vector<SCase> cases = {
        {"0 keeps 0, then 5 gives 5", 0, 0, {Digit(0), Digit(5)}, 5},
        {"pop-up takes nine digits", 0, 12345678, {Digit(9)}, 123456789},
        {"pop-up refuses a tenth digit", 0, 123456789, {Digit(1)}, 123456789},
        {"compact refuses 9,999,999", CRyCalcWin::STYLE_COMPACT, 999999, {Digit(9)}, 999999},
        {"compact takes 1,000,000", CRyCalcWin::STYLE_COMPACT, 100000, {Digit(0)}, 1000000},
        {"00 appends two zeros", CRyCalcWin::STYLE_PLAIN, 12, {CRyCalcWin::ID_00}, 1200},
        {"00 on D-1 digits appends one", CRyCalcWin::STYLE_PLAIN, 12345678, {CRyCalcWin::ID_00}, 123456780},
        {"00 on a full value does nothing", CRyCalcWin::STYLE_PLAIN, 123456789, {CRyCalcWin::ID_00}, 123456789},
        {"compact 00 above the largest", CRyCalcWin::STYLE_COMPACT, 20000, {CRyCalcWin::ID_00}, 20000},
        {"delete last digit on 7", CRyCalcWin::STYLE_COIN, 7, {CRyCalcWin::ID_BACK}, 0},
        {"delete last digit on 75", CRyCalcWin::STYLE_COIN, 75, {CRyCalcWin::ID_BACK}, 7},
        {"maximum key", CRyCalcWin::STYLE_PLAIN, 3, {CRyCalcWin::ID_MAXIMUM}, 5000},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CRyCalcWin calc;
        const SCalcParam param(c.start, 5000, 0, 0);
        if (c.style == 0)
            ASSERT_TRUE(calc.CreatePopup(POINT{10, 10}, 30, param, &owner_));
        else
            ASSERT_TRUE(calc.Create(POINT{10, 10}, c.style, 30, param, &owner_));
        for (int key : c.keys) calc.OnCommand(key, 0, 0);
        EXPECT_EQ(calc.GetValue(), c.expected);
        ASSERT_NE(Shown(calc), nullptr);
        EXPECT_EQ(static_cast<DWORD>(Shown(calc)->GetValue()), c.expected);
    }
}

TEST_F(CalcWindowTest, EveryKeyPostsAChangeWithTheUserWordButDoubleZeroOnZero)
{
    CRyCalcWin calc;
    ASSERT_TRUE(calc.CreatePopup(POINT{50, 60}, 31, SCalcParam(900, 10, 77), &owner_));
    EXPECT_TRUE(calc.IsChild() == FALSE);
    EXPECT_EQ(calc.GetRect().right - calc.GetRect().left, 160);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{31, 2, 77}}));  // after creation
    // Each key posts code 2 (the manager merges equal posts, so one key at a time).
    const std::vector<COwner::SAnswer> changed{{31, 2, 77}};
    for (int key :
         std::initializer_list<int>{Digit(0), CRyCalcWin::ID_BACK, CRyCalcWin::ID_MAXIMUM, CRyCalcWin::ID_MAXIMUM}) {
        calc.OnCommand(key, 0, 0);
        EXPECT_EQ(Answers(), changed) << key;
    }
    EXPECT_EQ(calc.GetValue(), 900u);
    struct SKey {
        UINT key;
        DWORD value;
    };
    // Delete clears, keyboard and numeric-pad digits, Insert, numeric-pad
    // minus and plus, Backspace.
    for (SKey k : {SKey{0x2E, 0}, SKey{'4', 4}, SKey{0x62, 42}, SKey{0x2D, 900}, SKey{0x6D, 0}, SKey{0x6B, 900},
                   SKey{0x08, 90}}) {
        EXPECT_EQ(calc.OnKeyDown(k.key, 1, 0), 1);
        EXPECT_EQ(calc.GetValue(), k.value) << k.key;
        EXPECT_EQ(Answers(), changed) << k.key;
    }
    calc.OnKeyDown(0x2E, 1, 0);
    Answers();
    Press(calc, {CRyCalcWin::ID_00});
    EXPECT_TRUE(Answers().empty());
    // Typed characters do nothing.
    EXPECT_EQ(calc.OnChar('7', 1, 0), 1);
    EXPECT_EQ(calc.GetValue(), 0u);
}

TEST_F(CalcWindowTest, OutOfRangeIsRedAndCannotBeAccepted)
{
    // Pop-up: OK does nothing while out of range; in range it posts 0 and hides.
    CRyCalcWin popup;
    ASSERT_TRUE(popup.CreatePopup(POINT{50, 60}, 32, SCalcParam(600, 500, 100, 9), &owner_));
    popup.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    ASSERT_NE(Shown(popup), nullptr);
    EXPECT_EQ(Shown(popup)->GetColour(), 0xFFFF8080u);
    EXPECT_FALSE(popup.GetKey(0).IsWindowEnabled());
    Answers();
    popup.OnKeyDown(0x0D, 1, 0);
    EXPECT_TRUE(Answers().empty());
    EXPECT_TRUE(popup.IsWindowVisible());
    popup.OnKeyDown(0x2E, 1, 0);  // 0: below the minimum
    EXPECT_EQ(Shown(popup)->GetColour(), 0xFFFF8080u);
    Press(popup, {Digit(3), Digit(0), Digit(0)});  // 300: in range
    EXPECT_EQ(popup.GetValue(), 300u);
    EXPECT_EQ(Shown(popup)->GetColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(popup.GetKey(0).IsWindowEnabled());
    Answers();
    popup.OnCommand(CRyCalcWin::ID_OK, 0, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{32, 0, 9}}));
    EXPECT_FALSE(popup.IsWindowVisible());
    EXPECT_TRUE(popup.HasParentOrChild());  // hidden, not destroyed

    // Child: OK out of range posts 3 and the calculator stays.
    CRyCalcWin child;
    ASSERT_TRUE(child.Create(POINT{10, 10}, CRyCalcWin::STYLE_COIN, 33, SCalcParam(9000, 500, 0, 4), &owner_));
    EXPECT_TRUE(child.IsChild());
    EXPECT_EQ(TaggedCount(child), 2);  // the coin and the amount
    Answers();
    child.OnCommand(CRyCalcWin::ID_OK, 0, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{33, 3, 4}}));
    child.OnCommand(CRyCalcWin::ID_MAXIMUM, 0, 0);
    EXPECT_EQ(TaggedCount(child), 2);  // the old display was removed
    Answers();
    child.OnCommand(CRyCalcWin::ID_OK, 0, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{33, 0, 4}}));
}

TEST_F(CalcWindowTest, CancelPostsOneAndEscPlaysTheCloseSound)
{
    CRyCalcWin popup;
    ASSERT_TRUE(popup.CreatePopup(POINT{50, 60}, 34, SCalcParam(10, 0, 5), &owner_));
    popup.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    Answers();
    TakeSounds();
    popup.OnCommand(CRyCalcWin::ID_CANCEL, 0, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{34, 1, 5}}));
    EXPECT_TRUE(TakeSounds().empty());
    EXPECT_FALSE(popup.IsWindowVisible());
    popup.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    windows_.OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{34, 1, 5}}));
    EXPECT_EQ(TakeSounds(), (std::vector<int>{1537}));
    EXPECT_TRUE(popup.HasParentOrChild());

    // Disabled keys: every key child of the window.
    popup.DisableKeys();
    for (int i = 0; i < CRyCalcWin::KEY_COUNT; ++i) EXPECT_FALSE(popup.GetKey(i).IsWindowEnabled()) << i;
    // Created again (a dialog that keeps its pad between items), the keys
    // take input once more; OK follows the value's range.
    popup.Destroy();
    ASSERT_TRUE(popup.CreatePopup(POINT{50, 60}, 34, SCalcParam(10, 20, 5, 0), &owner_));
    for (int i = 0; i < CRyCalcWin::KEY_COUNT; ++i) EXPECT_TRUE(popup.GetKey(i).IsWindowEnabled()) << i;
    popup.Destroy();
    ASSERT_TRUE(popup.CreatePopup(POINT{50, 60}, 34, SCalcParam(30, 20, 5, 0), &owner_));
    EXPECT_FALSE(popup.GetKey(0).IsWindowEnabled());
    EXPECT_TRUE(popup.GetKey(1).IsWindowEnabled());
}

TEST_F(CalcWindowTest, ColourChartPicksCellsAndIgnoresBorders)
{
    CColorChartWindow chart;
    ASSERT_TRUE(chart.Create(20, 30, 40, &owner_));
    EXPECT_EQ(chart.GetRect().right - chart.GetRect().left, 121);
    ASSERT_NE(chart.GetDrawLink(CRyBaseWindow::LIST_CLIENT)->First(), nullptr);  // the chart image
    Answers();
    TakeSounds();
    struct SCase {
        POINT at;
        bool picks;
        D3DCOLOR colour;
    };
    const SCase cases[] = {
        {{5, 5}, true, 0xFF080808},
        {{5, 15}, true, 0xFFFFFFFF},
        {{15, 5}, true, 0xFF0000CD},
        {{115, 115}, true, 0xFFFFFFFF},
        {{115, 105}, true, 0xFFF0FFFF},
        {{65, 65}, true, 0xFFA52A2A},
        {{105, 115}, true, 0xFF080808},
        {{0, 5}, false, 0},
        {{5, 0}, false, 0},
        {{120, 5}, false, 0},
        {{50, 55}, false, 0},
        {{55, 120}, false, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(PointText(c.at));
        EXPECT_EQ(chart.OnLButtonDown(0, c.at), 1);
        if (c.picks) {
            EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{40, 0, static_cast<int>(c.colour)}}));
            EXPECT_EQ(TakeSounds(), (std::vector<int>{1536}));
        } else {
            EXPECT_TRUE(Answers().empty());
            EXPECT_TRUE(TakeSounds().empty());
        }
    }
    // A double click picks the same way.
    chart.OnLButtonDblClk(0, POINT{95, 35});
    EXPECT_EQ((Answers()), (std::vector<COwner::SAnswer>{{40, 0, static_cast<int>(0xFFFFC0CBu)}}));
}

// Real pixels: a pop-up calculator with a value out of range. RYO_PIXEL_DIR
// keeps the frame as a PNG.
using CalcWindowPixelsTest = draw2dtest::OnOpenGL<CalcWindowTest>;

TEST_F(CalcWindowPixelsTest, PopupShowsItsKeysAndTheValue)
{
    CRyCalcWin popup;
    ASSERT_TRUE(popup.CreatePopup(POINT{300, 200}, 35, SCalcParam(12345, 500, 0, 0), &owner_));
    popup.ShowWindow(CDxWindow::SHOW_ACTIVATE);
    const d3d9test::Pixels frame = DrawWindowFrames(2, "ui_calculator_popup");
    // Every key draws its picture inside its rectangle: not the colour of
    // the owner's empty back buffer around the calculator.
    const std::uint32_t outside = frame.at(290, 190);
    for (int i = 0; i < CRyCalcWin::KEY_COUNT; ++i) {
        RECT r;
        popup.GetKey(i).GetWindowRect(&r);
        EXPECT_NE(frame.at(static_cast<UINT>(r.left + 6), static_cast<UINT>(r.top + 6)), outside) << i;
    }
    popup.Destroy();
}

}  // namespace
