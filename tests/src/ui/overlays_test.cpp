// The screen-wide overlays and the windows of the 2D drawing: the tooltip
// and its placement, the input-method indicator, the blackout's timeline,
// start and stop, and the style and colour selectors under the mouse; the
// tooltip and the blackout also in real pixels.
#include <array>

#include "../../platform/d3d9/gl_fixture.h"
#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "draw2d/brushes.h"
#include "game/affairs/affairstack.h"
#include "settings/options.h"
#include "ui/blackout.h"
#include "ui/imemanager.h"
#include "ui/popupmenu.h"
#include "ui/imemanager.h"
#include "ui/screenoverlays.h"
#include "ui/selectors.h"
#include "imm/imedescription.h"
#include "imm/imm.h"
#include "scene_core_host.h"
#include "window_fixture.h"
#include "queued_sounds.h"

namespace {

using uitest::RyBaseWindowTest;

// Measures with the same font manager as the drawn text, so expected sizes follow the font instead
// of being written in as numbers. The rectangle starts at zero, which makes its right edge the
// width. The gap has to match the one used for drawing: 2 in the tooltip, 0 in the indicator and
// the blackout.
LONG TextWidth(const WCHAR* text, int gap)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, gap);
    return r.right;
}

// Copies the list's pointers in drawing order, box or tile first and text second. The primitives
// still belong to the list, so the copy has to be taken again once the list is emptied or filled
// anew.
std::vector<CDrawPrimitive*> Primitives(const CDrawPrimitiveLink* list)
{
    std::vector<CDrawPrimitive*> out;
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) out.push_back(p);
    return out;
}

// The tooltip lives behind free functions, not in the fixture, so each test resets it first and
// destroys it before the base class takes the environment down.
class TooltipTest : public RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // overlay would be set up on a half-made environment.
        if (HasFatalFailure()) return;
        ResetTooltipOverlay();
    }
    void TearDown() override
    {
        DestroyTooltipOverlay();
        RyBaseWindowTest::TearDown();
    }
    // With no tooltip shown this gives an empty rectangle, so a missing box fails the comparisons
    // instead of reading past the vector.
    RECT Box() const
    {
        const std::vector<CDrawPrimitive*> all = Primitives(GetTooltipOverlay());
        return all.empty() ? RECT{} : all[0]->GetRect();
    }
};

TEST_F(TooltipTest, ABoxBelowTheAnchorOrAboveItNearTheBottomAndInsideTheRightEdge)
{
    CRyDrawLink* list = GetTooltipOverlay();
    ASSERT_NE(list, nullptr);
    // The reset registers exactly one list for restoring; destroying the overlay takes it out
    // again.
    EXPECT_EQ(restore_.GetListCount(), 1);
    EXPECT_EQ(list->GetScreenRect().right, 800);
    // Two lines: 2 x (16 + 2) + 8 pixels high, 4 below the anchor.
    EXPECT_EQ(ShowTooltip(RECT{100, 100, 140, 120}, u"ab\ncd"), 1);
    const std::vector<CDrawPrimitive*> all = Primitives(list);
    ASSERT_EQ(all.size(), 2u);
    auto* brush = dynamic_cast<CWindowBrush*>(all[0]);
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->GetStyle(), 6);
    EXPECT_FALSE(brush->IsFollowSize());
    EXPECT_EQ(Box().left, 100);
    // The anchor's bottom 120 plus the 4 pixel distance.
    EXPECT_EQ(Box().top, 124);
    EXPECT_EQ(Box().bottom - Box().top, 44);
    // The 8 extra pixels are a margin of 4 on either side, which is why the text below starts at
    // 104, 128 in a box at 100, 124.
    EXPECT_EQ(Box().right - Box().left, TextWidth(u"ab\ncd", 2) + 8);
    EXPECT_EQ(all[1]->GetRect().left, 104);
    EXPECT_EQ(all[1]->GetRect().top, 128);
    // Near the bottom: above, its bottom 4 pixels above the anchor's top.
    ASSERT_EQ(ShowTooltip(RECT{100, 560, 140, 580}, u"ab\ncd"), 1);
    // Still one box and one text: a new tooltip replaces the earlier one.
    EXPECT_EQ(list->GetPrimitiveCount(), 2);
    // Below the anchor the box would run from 584 to 628, past the 600 pixel screen, so it flips
    // and ends at 560 - 4.
    EXPECT_EQ(Box().bottom, 556);
    // Near the right edge: 4 pixels inside; near the left edge: not moved.
    ASSERT_EQ(ShowTooltip(RECT{790, 100, 800, 110}, u"tip"), 1);
    EXPECT_EQ(Box().right, 796);
    ASSERT_EQ(ShowTooltip(RECT{-30, 100, 0, 110}, u"tip"), 1);
    EXPECT_EQ(Box().left, -30);
    // The refitted list keeps the box where it is.
    StepTooltipOverlay();
    // The step empties the list, so a tooltip has to be shown again after each step to stay on
    // screen.
    EXPECT_EQ(list->GetPrimitiveCount(), 0);
}

// Each refused text follows a tooltip that was really shown; otherwise the count of 0 would not
// prove that the old one was removed.
TEST_F(TooltipTest, NullOrEmptyTextsRemoveTheEarlierTooltipAndAnswerZero)
{
    ASSERT_EQ(ShowTooltip(RECT{10, 10, 20, 20}, u"tip"), 1);
    EXPECT_EQ(ShowTooltip(RECT{10, 10, 20, 20}, nullptr), 0);
    EXPECT_EQ(GetTooltipOverlay()->GetPrimitiveCount(), 0);
    ASSERT_EQ(ShowTooltip(RECT{10, 10, 20, 20}, u"tip"), 1);
    EXPECT_EQ(ShowTooltip(RECT{10, 10, 20, 20}, u""), 0);
    EXPECT_EQ(GetTooltipOverlay()->GetPrimitiveCount(), 0);
    // Once destroyed, there is no list to fill and showing a tooltip answers 0. TearDown then
    // destroys the overlay a second time, so that call has to tolerate an overlay already gone.
    DestroyTooltipOverlay();
    EXPECT_EQ(restore_.GetListCount(), 0);
    EXPECT_EQ(ShowTooltip(RECT{10, 10, 20, 20}, u"tip"), 0);
}

// Three things must hold before the indicator shows anything: an open input method, a description
// that is not empty, and the overlay flag. SetUp switches the flag on, and SetInputMethod supplies
// the other two.
class ImeIndicatorTest : public RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        CImeManager::GetInstance().Create(window_);
        InitImeIndicator();
        context_.GetClientFlags().Set(CLIENTFLAG_OVERLAYS, TRUE);
        himc_ = CImeManager::GetInstance().GetContext().GetOwnContext();
    }
    void TearDown() override
    {
        DestroyImeIndicator();
        CImeManager::GetInstance().Destroy();
        // The description is set through a platform function and would otherwise carry over into
        // later tests.
        platform::SetImeDescription(u"");
        RyBaseWindowTest::TearDown();
    }
    // The main frame's input-method context: open or closed, in conversion
    // mode 9, with its name.
    void SetInputMethod(BOOL open, const std::u16string& name)
    {
        ImmSetOpenStatus(himc_, open);
        ImmSetConversionStatus(himc_, 9, 0);
        platform::SetImeDescription(name);
    }
    CDataContext context_;
    // Borrowed from the input-method manager, which has to be created before it is fetched; the
    // fixture does not release it.
    HIMC himc_ = nullptr;
};

TEST_F(ImeIndicatorTest, AnOpenNamedInputMethodShowsItsNameInTheBottomRightCorner)
{
    SetInputMethod(TRUE, u"Hiragana");
    // While the method is open, the mode comes back just as SetInputMethod stored it.
    EXPECT_EQ(GetImeConversionMode(), 9);
    UpdateImeIndicator();
    const std::vector<CDrawPrimitive*> all = Primitives(GetImeIndicator());
    ASSERT_EQ(all.size(), 2u);
    const RECT box = all[0]->GetRect();
    EXPECT_EQ(box.right, 800);
    EXPECT_EQ(box.bottom, 600);
    // A margin of 8 pixels on both sides; the text's offset of 8, 8 inside the box below is the
    // same margin.
    EXPECT_EQ(box.right - box.left, TextWidth(u"Hiragana", 0) + 16);
    EXPECT_EQ(all[1]->GetRect().left, box.left + 8);
    EXPECT_EQ(all[1]->GetRect().top, box.top + 8);
    EXPECT_FALSE(all[0]->IsFollowSize());
    // The end of the frame step empties it.
    CreateImeIndicator();
    EXPECT_EQ(GetImeIndicator()->GetPrimitiveCount(), 0);
}

// Takes away one condition at a time while the other two hold, so each is shown to be enough to
// hide the indicator.
TEST_F(ImeIndicatorTest, ClosedUnnamedOrSwitchedOffItShowsNothing)
{
    SetInputMethod(FALSE, u"Hiragana");
    // Mode 9 is still stored in the context, but a closed method answers -1 instead.
    EXPECT_EQ(GetImeConversionMode(), -1);
    UpdateImeIndicator();
    EXPECT_EQ(GetImeIndicator()->GetPrimitiveCount(), 0);
    SetInputMethod(TRUE, u"");
    UpdateImeIndicator();
    EXPECT_EQ(GetImeIndicator()->GetPrimitiveCount(), 0);
    // Name and open state are put back first, so that only the cleared flag can keep the list
    // empty.
    SetInputMethod(TRUE, u"Hiragana");
    context_.GetClientFlags().Set(CLIENTFLAG_OVERLAYS, FALSE);
    UpdateImeIndicator();
    EXPECT_EQ(GetImeIndicator()->GetPrimitiveCount(), 0);
    EXPECT_EQ(DrawImeIndicator(device_), 0);
}

using SceneHost = testsupport::SceneCoreHost;

// The core needs its host and an area before a blackout starts, since both bear on whether the
// window appears. The control is reached through a global function and is stopped after each test.
class BlackoutTest : public RyBaseWindowTest {
protected:
    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        if (HasFatalFailure()) return;
        core_.SetHost(&host_);
        core_.SetCurrentAreaKind(1);
    }
    void TearDown() override
    {
        // Must come before the base TearDown, while the window system and the sound that a running
        // blackout uses still exist.
        GetBlackoutControl().Stop();
        RyBaseWindowTest::TearDown();
    }
    // Members are destroyed in reverse order, so the affair stack goes before the core it points
    // to, and the core before its host.
    SceneHost host_;
    CGameCore core_;
    CAffairStack affairs_{&core_, nullptr};
};

TEST_F(BlackoutTest, TheTimelineOfTileAndMessage)
{
    struct Case {
        DWORD t;
        int tile, message;
    };
    // The tile darkens for 3000 ms, stays full until 6000 and clears by 8000. Fractions are cut:
    // at 1500 the rise gives 127.5, so 127. The fall fits 255 minus a cut share: at 7000 that is
    // 255 - 127 = 128, and at 7999 it is 255 - 254 = 1.
    for (const Case& c : {Case{0, 0, 0},
                          {1500, 127, 0},
                          {3000, 255, 0},
                          {3100, 255, 41},
                          {4500, 255, 255},
                          {5999, 255, 0},
                          {7000, 128, 0},
                          {7999, 1, 0},
                          {8000, 0, 0}})
        EXPECT_EQ(CBlackoutWindow::TileAlphaAt(c.t), c.tile) << c.t;
    EXPECT_EQ(CBlackoutWindow::MessageAlphaAt(3100), 41);
    // Halfway between 3000 and 6000 the message is at full strength; it is gone again when the
    // tile starts to clear.
    EXPECT_EQ(CBlackoutWindow::MessageAlphaAt(4500), 255);
    EXPECT_EQ(CBlackoutWindow::MessageAlphaAt(6000), 0);
}

// Each OnTimer call draws for the time gathered so far and only then adds its own step. The six
// calls below therefore draw for 0, 1500, 3000, 4500, 6000 and 7500 ms, and the last one leaves
// the clock at 8500, past the end at 8000.
TEST_F(BlackoutTest, AKnockOutOnLandShowsTheWindowFadesTheSoundAndEndsAFrameAfterTheWindow)
{
    CBlackoutControl& control = GetBlackoutControl();
    control.Start(u"Knocked out");
    EXPECT_TRUE(control.IsActive());
    CCoreCharacter* own = core_.GetMyCharacter();
    EXPECT_EQ(own->GetActionCode(), 24);
    EXPECT_NE(own->GetActivityTime(), 0);
    CBlackoutWindow& w = control.GetWindow();
    ASSERT_TRUE(w.HasParentOrChild());
    EXPECT_EQ(w.GetId(), 30122);
    EXPECT_EQ(w.GetStyle(), static_cast<DWORD>(CDxWindow::STYLE_MODAL | CDxWindow::STYLE_TOPMOST));
    EXPECT_EQ(w.GetRect().right, 800);
    // Centred across the 800 pixel screen, using the measured width of the text.
    EXPECT_EQ(w.GetMessagePosition().x, (800 - TextWidth(u"Knocked out", 0)) / 2);
    // The first call fades the sound out; the tile darkens with the time.
    w.OnTimer(1500);
    EXPECT_FLOAT_EQ(sound_.GetMasterFade().to, 0.0f);
    EXPECT_EQ(sound_.GetMasterFade().duration, 2000u);
    // Taken after the first call, so sounds queued by the start are not held against the later
    // ticks.
    const std::size_t sounds = QueuedSounds(sound_).size();
    w.OnTimer(1500);
    const CRyDrawLink* list = w.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    // The second call draws for 1500 ms: alpha 127 is 0x7F over black.
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0x7F000000u);
    EXPECT_EQ(list->GetPrimitiveCount(), 1);
    // The message phase: black, with the text.
    w.OnTimer(1500);
    w.OnTimer(1500);
    EXPECT_EQ(list->GetPrimitiveCount(), 2);
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0xFF000000u);
    // The three ticks since the count was taken have queued no further sound.
    EXPECT_EQ(QueuedSounds(sound_).size(), sounds);
    // The fade back in brings the sound back.
    w.OnTimer(1500);
    EXPECT_FLOAT_EQ(sound_.GetMasterFade().to, 1.0f);
    EXPECT_EQ(sound_.GetMasterFade().duration, 2000u);
    EXPECT_EQ(list->GetPrimitiveCount(), 1);
    // The window is at 7500 of 8000 ms here, so the update must leave it open.
    control.Update();
    EXPECT_TRUE(w.HasParentOrChild());
    w.OnTimer(1000);
    EXPECT_TRUE(w.IsFinished());
    // The first update after the end only closes the window; the active flag falls one update
    // later.
    control.Update();
    EXPECT_FALSE(w.HasParentOrChild());
    EXPECT_TRUE(control.IsActive());
    control.Update();
    EXPECT_FALSE(control.IsActive());
}

// Two separate runs: one without the scene, which leaves just the flag and a sound, and one cut
// short while the screen is black.
TEST_F(BlackoutTest, WithoutTheMainSceneOnlyTheFlagAndAStopRestoresTheSoundAtOnce)
{
    CBlackoutControl& control = GetBlackoutControl();
    host_.mainScene = FALSE;
    core_.SetCurrentAreaKind(3);
    control.Start(u"x");
    EXPECT_TRUE(control.IsActive());
    EXPECT_FALSE(control.GetWindow().HasParentOrChild());
    bool played = false;
    // Other sounds may be queued as well, so the loop looks for this one anywhere in the queue and
    // accepts it only without a position.
    for (const SQueuedSound& s : QueuedSounds(sound_)) played |= !s.positioned && s.id == 2313;
    EXPECT_TRUE(played);
    // With no window to wait for, a single update ends the blackout.
    control.Update();
    EXPECT_FALSE(control.IsActive());
    // Stopped in the black phase.
    host_.mainScene = TRUE;
    control.Start(u"x");
    // This call still draws for time 0 and starts the sound's fade-out; the next one draws for
    // 3500 ms, inside the black phase.
    control.GetWindow().OnTimer(3500);
    control.GetWindow().OnTimer(10);
    control.Stop();
    EXPECT_FALSE(control.IsActive());
    EXPECT_FALSE(control.GetWindow().HasParentOrChild());
    // The current volume, not just the target, is back at 1 and the duration is 0, so stopping
    // does not go through the usual 2000 ms fade.
    EXPECT_FLOAT_EQ(sound_.GetMasterFade().current, 1.0f);
    EXPECT_EQ(sound_.GetMasterFade().duration, 0u);
}

class SelectorTest : public RyBaseWindowTest {
protected:
    // Each inner list becomes one row, and rows may differ in length, which the size test relies
    // on.
    static CStyleParamLink Rows(std::initializer_list<std::initializer_list<DWORD>> values)
    {
        CStyleParamLink rows;
        for (const auto& r : values) {
            CStyleParamArray row;
            for (DWORD v : r) {
                CStyleParam p(v);
                row.Add(p);
            }
            rows.Add(row);
        }
        return rows;
    }
    // The client list holds more than cells, so they are picked out by their id. A cell that is
    // not a sprite would come back as null.
    static std::vector<CSprite*> Cells(const CStyleSelectChild& selector)
    {
        std::vector<CSprite*> out;
        for (CDrawPrimitive* p : Primitives(selector.GetDrawLink(CRyBaseWindow::LIST_CLIENT)))
            if (p->GetId() == CStyleSelectChild::CELL_ID) out.push_back(dynamic_cast<CSprite*>(p));
        return out;
    }
    // Cells lie 24 pixels apart and their pictures start 5 pixels in, so an offset of 10 falls on
    // the picture: column 2, row 0 gives 58, 10.
    static POINT CellPoint(int column, int row) { return POINT{24 * column + 10, 24 * row + 10}; }
    int Presses() const
    {
        int n = 0;
        for (const SQueuedSound& s : QueuedSounds(sound_)) n += !s.positioned && s.id == 1536;
        return n;
    }
};

TEST_F(SelectorTest, CellsFrameAndSizeFollowTheRows)
{
    CDxWindow* parent = Make(RECT{10, 10, 400, 300});
    CStyleSelectChild selector;
    ASSERT_TRUE(selector.CreateFromParams(POINT{5, 6}, Rows({{7, 8, 9}, {4, 8}}), 40, parent));
    // The longest row sets the width: three cells of 24 pixels and 8 more.
    EXPECT_EQ(selector.GetRect().right - selector.GetRect().left, 24 * 3 + 8);
    EXPECT_EQ(selector.GetRect().bottom - selector.GetRect().top, 64);
    const std::vector<CSprite*> cells = Cells(selector);
    // Three cells and two: the shorter row gets no sprite for its missing third place.
    ASSERT_EQ(cells.size(), 5u);
    // Row and column share one number, one in each 16-bit half; both are 1 for this cell.
    EXPECT_EQ(cells[4]->GetUserValue(), 0x10001u);
    EXPECT_EQ(cells[4]->GetRect().left, 29);
    EXPECT_EQ(cells[4]->GetRect().top, 29);
    // Pictures are numbered on through the rows: this is the fifth cell, so 415 + 4.
    EXPECT_EQ(cells[4]->GetGraphicId(), 419u);
    EXPECT_EQ(cells[0]->GetColour(), 0xFFFFFFFFu);
    // No selection: the frame lies outside the window.
    EXPECT_EQ(selector.GetSelectionFrame().GetRect().left, -24);
    // Both offsets are -24, one cell before the first, as a cell position of -1 gives.
    EXPECT_EQ(selector.GetSelectionFrame().GetRect().top, -24);
    EXPECT_FALSE(selector.GetHoverFrame().IsVisible());
    // The first of two equal values; a value nowhere.
    EXPECT_TRUE(selector.SelectParam(8));
    // The value 8 stands at column 1 of both rows; the search goes row by row and stops at the
    // upper one.
    EXPECT_EQ(selector.GetSelectedCell().x, 1);
    EXPECT_EQ(selector.GetSelectedCell().y, 0);
    EXPECT_EQ(selector.GetSelectionFrame().GetRect().left, 24);
    EXPECT_FALSE(selector.SelectParam(5));
    EXPECT_EQ(selector.GetParam(1, 1), 8u);
    // The second row has no third cell, and reading there answers 0 instead of failing. A stored 0
    // looks the same to the caller.
    EXPECT_EQ(selector.GetParam(2, 1), 0u);
    // Disabled: grey cells and the dark frame.
    selector.EnableWindow(0);
    EXPECT_EQ(Cells(selector)[0]->GetColour(), 0xFF909090u);
    EXPECT_EQ(selector.GetSelectionFrame().GetColour(), 0xFF067660u);
    // Twenty cells: 415 to 429, then 430.
    CStyleSelectChild many;
    CStyleParamArray row;
    FillSequence(row, 20);
    CStyleParamLink rows;
    rows.Add(row);
    ASSERT_TRUE(many.CreateFromParams(POINT{0, 100}, rows, 41, parent));
    const std::vector<CSprite*> twenty = Cells(many);
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_EQ(twenty[14]->GetGraphicId(), 429u);
    EXPECT_EQ(twenty[15]->GetGraphicId(), 430u);
    EXPECT_EQ(twenty[19]->GetGraphicId(), 430u);
}

// A parent that keeps the commands it is given.
class CCommandParent : public CRyBaseWindow {
public:
    // Kept in the order id, code, value, which the click test compares as one array.
    void OnCommand(int id, int code, int value) override { commands.push_back({id, code, value}); }
    std::vector<std::array<int, 3>> commands;
};

// A press only remembers the cell and takes the capture. The selection changes on release, and
// only if the pointer is over that same cell; the parent then hears of it through the window
// queue.
TEST_F(SelectorTest, AClickSelectsOnlyWhenReleasedOnThePressedCell)
{
    CCommandParent parentWindow;
    ASSERT_TRUE(parentWindow.Create(RECT{10, 10, 400, 300}, CDxWindow::MODE_TOP, 0, 9, nullptr));
    CDxWindow* parent = &parentWindow;
    CStyleSelectChild selector;
    ASSERT_TRUE(selector.CreateFromParams(POINT{0, 0}, Rows({{1, 2, 3}}), 40, parent));
    selector.SetSelection(0, 0);
    // Setting the selection may have queued something itself, so the checks below count from here.
    const int queued = windows_.GetQueuedCount();
    // The selected cell: nothing.
    selector.OnLButtonDown(0, CellPoint(0, 0));
    // A column of -1 means that no cell is pressed.
    EXPECT_EQ(selector.GetPressedCell().x, -1);
    EXPECT_EQ(Presses(), 0);
    // Press, leave, release outside: nothing selected, nothing posted.
    selector.OnLButtonDown(0, CellPoint(2, 0));
    EXPECT_EQ(Presses(), 1);
    // The capture keeps mouse moves and the release coming to the selector even when the pointer
    // has left it.
    EXPECT_TRUE(selector.HasCapture());
    EXPECT_TRUE(selector.GetHoverFrame().IsVisible());
    selector.OnMouseMove(0, CellPoint(1, 0));
    EXPECT_FALSE(selector.GetHoverFrame().IsVisible());
    selector.OnLButtonUp(0, CellPoint(1, 0));
    EXPECT_EQ(selector.GetSelectedCell().x, 0);
    EXPECT_FALSE(selector.HasCapture());
    EXPECT_EQ(windows_.GetQueuedCount(), queued);
    // Back on the cell before the release: selected and posted.
    selector.OnLButtonDown(0, CellPoint(2, 0));
    // Leaving does not cancel the press; it only hides the hover frame until the pointer returns.
    selector.OnMouseMove(0, POINT{500, 500});
    selector.OnMouseMove(0, CellPoint(2, 0));
    EXPECT_TRUE(selector.GetHoverFrame().IsVisible());
    selector.OnLButtonUp(0, CellPoint(2, 0));
    EXPECT_EQ(selector.GetSelectedCell().x, 2);
    EXPECT_EQ(selector.GetSelectionFrame().GetRect().left, 48);
    EXPECT_EQ(windows_.GetQueuedCount(), queued + 1);
    // The command is posted, not sent, so the parent receives it only when the queue is worked
    // off.
    windows_.Update();
    ASSERT_EQ(parentWindow.commands.size(), 1u);
    // The selector's id from its creation, code 0, and 2 for the third cell of the only row.
    EXPECT_EQ(parentWindow.commands[0], (std::array<int, 3>{40, 0, 2}));
    // Deactivation drops a press.
    selector.OnLButtonDown(0, CellPoint(1, 0));
    selector.OnActivateApp(0);
    EXPECT_EQ(selector.GetPressedCell().x, -1);
    EXPECT_FALSE(selector.HasCapture());
}

TEST_F(SelectorTest, ColourCellsShowTheirColourOrTheNoColourPicture)
{
    CDxWindow* parent = Make(RECT{10, 10, 400, 300});
    CColorSelectChild selector;
    ASSERT_TRUE(selector.CreateFromParams(POINT{0, 0}, Rows({{0xFFFFC080, 0}}), 42, parent));
    std::vector<CSprite*> cells = Cells(selector);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0]->GetGraphicId(), 430u);
    EXPECT_EQ(cells[0]->GetColour(), 0xFFFFC080u);
    // The value 0 stands for no colour and gets its own picture instead of a tinted one.
    EXPECT_EQ(cells[1]->GetGraphicId(), 431u);
    selector.EnableWindow(0);
    // The sprites are fetched again, since the earlier pointers may not outlive the change of
    // state.
    cells = Cells(selector);
    // Each channel is scaled by 0x90 of 0xFF: 0xFF becomes 0x90, 0xC0 becomes 0x6C and 0x80
    // becomes 0x48. Alpha stays full.
    EXPECT_EQ(cells[0]->GetColour(), 0xFF906C48u);
    EXPECT_EQ(cells[1]->GetColour(), 0xFF909090u);
}

// Real pixels of the tooltip and of the blackout's message phase.
class OverlayPixelsTest : public draw2dtest::OnOpenGL<BlackoutTest> {
protected:
    // Draws one frame over a known clear colour, so a test can tell touched pixels from untouched
    // ones, and keeps the picture under the given name.
    d3d9test::Pixels Frame(const char* name, const std::function<void()>& draw)
    {
        EXPECT_EQ(device_.BeginFrame(), 1);
        device_.ClearWithFlags(D3DCLEAR_TARGET, 0xFF3050A0, 1.0f, 0);
        restore_.UpdateAll(&device_);
        StepFontCache();
        // Updated a second time so that the drawing uses the lists as they stand after the font
        // cache's step.
        restore_.UpdateAll(&device_);
        draw();
        // Read before Present, after which the back buffer's content can no longer be relied on.
        d3d9test::Pixels p = d3d9test::ReadBackBuffer(Device());
        d3d9test::KeepPng(p, name);
        device_.Present();
        return p;
    }
};

TEST_F(OverlayPixelsTest, TheTooltipBoxAndTheBlackoutCoverWhatLiesUnder)
{
    // This fixture builds on the blackout's, so the tooltip has to be reset and destroyed by hand
    // here.
    ResetTooltipOverlay();
    ASSERT_EQ(ShowTooltip(RECT{100, 100, 140, 120}, u"Harbour\nmaster"), 1);
    // Copied by value, because the pixel checks still need it after the overlay is destroyed.
    const RECT box = Primitives(GetTooltipOverlay())[0]->GetRect();
    const d3d9test::Pixels tip = Frame("ui_tooltip", [&] { DrawTooltipOverlay(device_); });
    DestroyTooltipOverlay();
    // Outside the box the clear colour; inside the brush's pixels.
    EXPECT_EQ(tip.at(99, 130), 0xFF3050A0u);
    // The right edge is exclusive, so this column is already the first one outside the box.
    EXPECT_EQ(tip.at(static_cast<UINT>(box.right), 130), 0xFF3050A0u);
    int changed = 0;
    for (LONG y = box.top; y < box.bottom; ++y)
        for (LONG x = box.left; x < box.right; ++x)
            changed += tip.at(static_cast<UINT>(x), static_cast<UINT>(y)) != 0xFF3050A0u;
    // More than half is enough: the exact picture of the brush is not pinned down, and parts of it
    // may let the background through.
    EXPECT_GT(changed, (box.right - box.left) * (box.bottom - box.top) / 2);

    // The blackout at 4.5 seconds: black everywhere but the white message.
    CBlackoutControl& control = GetBlackoutControl();
    control.Start(u"Knocked out");
    CBlackoutWindow& w = control.GetWindow();
    w.OnTimer(4500);
    // A step of 0 redraws for the 4500 ms just added without moving the clock on.
    w.OnTimer(0);
    const d3d9test::Pixels black = Frame("ui_blackout", [&] { windows_.Draw(); });
    EXPECT_EQ(black.at(5, 5), 0xFF000000u);
    EXPECT_EQ(black.at(black.width - 1, black.height - 1), 0xFF000000u);
    const POINT text = w.GetMessagePosition();
    // Only pure white counts, which needs the message at full alpha, so smoothed edges are left
    // out. The limit of 20 just shows that there is text.
    int white = 0;
    for (LONG y = text.y; y < text.y + 16; ++y)
        for (LONG x = text.x; x < text.x + TextWidth(u"Knocked out", 0); ++x)
            white += black.at(static_cast<UINT>(x), static_cast<UINT>(y)) == 0xFFFFFFFFu;
    EXPECT_GT(white, 20);
}

}  // namespace

namespace {

// Every setter returns the whole flag word, so each line also proves that the other bits were left
// alone. Bit 0x8000 asks for a redraw, 0x0002 is the check mark and 0x0001 means disabled, so
// enabling clears it.
TEST(MenuItemTest, EachSetterOwnsItsBit)
{
    CMenuItem item;
    // A new item waits only for its first drawing.
    EXPECT_EQ(item.GetFlags(), 0x8000);
    EXPECT_EQ(item.SetRedraw(FALSE), 0x0000);
    EXPECT_EQ(item.SetEnabled(FALSE), 0x0001);
    // Repeated on purpose: the setter sets the state and does not toggle it.
    EXPECT_EQ(item.SetEnabled(FALSE), 0x0001);
    EXPECT_EQ(item.SetChecked(TRUE), 0x0003);
    EXPECT_EQ(item.SetRedraw(TRUE), 0x8003);
    EXPECT_EQ(item.SetEnabled(TRUE), 0x8002);
    EXPECT_EQ(item.SetChecked(FALSE), 0x8000);
    EXPECT_EQ(item.SetRedraw(FALSE), 0x0000);
}

}  // namespace
