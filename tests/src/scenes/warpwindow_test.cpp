/*
 * Follows a warp inside a field from its start to its end. StartWarp opens a modal window over the
 * whole screen, whose timer runs through waiting, darkening, dark and brightening; UpdateWarp,
 * called after each timer step, acts on the phase reached and ends the warp once the window is
 * gone. In the dark phase the own character is requested again, which the tests see through a
 * recording requester. Other tests start a second warp during the first, leave out the main scene
 * and look at the drawn pixels.
 */
#include "scenes/warpwindow.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "../ui/window_fixture.h"
#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/gamecore.h"
#include "scene_core_host.h"
#include "world/characters/rycharacter.h"

namespace {

std::vector<CDrawPrimitive*> Primitives(const CDrawPrimitiveLink* list)
{
    std::vector<CDrawPrimitive*> out;
    for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) out.push_back(p);
    return out;
}

// The rectangle starts out empty at zero, so its right edge is the width of the text.
LONG TextWidth(const WCHAR* text)
{
    RECT r{};
    GetFontManager().MeasureText(text, &r, 0, 0, 0);
    return r.right;
}

// The socket's side: the detail requests in order as "id/subtype".
class RecordingRequester : public IDetailRequester {
public:
    BOOL SendCharaDetailRequest(int kind, int id) override
    {
        // The subtype is 40 plus the kind, so a request of kind 2 for character 501 is recorded as
        // "501/42".
        sent.push_back(std::to_string(id) + "/" + std::to_string(40 + kind));
        return TRUE;
    }
    BOOL SendFieldObjectDetailRequest(int id) override
    {
        sent.push_back("14/2:" + std::to_string(id));
        return TRUE;
    }
    std::vector<std::string> sent;
};

// Gives the core an own character that is active and fully loaded, so that a request seen later
// comes from the warp.
class WarpTest : public uitest::RyBaseWindowTest {
protected:
    static constexpr int kOwn = 501;

    void SetUp() override
    {
        RyBaseWindowTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        core_.SetHost(&host_);
        core_.SetDetailRequester(&requester_);
        context_.SetGameCore(&core_);
        own_ = dynamic_cast<CRyCharacter*>(core_.GetMyCharacter());
        ASSERT_NE(own_, nullptr);
        own_->SetId(kOwn);
        core_.AddCharacter(kOwn);
        own_->AddStateFlags(CHARA_STATE_ACTIVE | CHARA_STATE_LOADED);
        // Takes back the needed and requested marks of every kind; the line after the loop also
        // drops what was sent during the setup.
        for (int kind = 1; kind <= CHARA_DETAIL_KINDS; ++kind)
            own_->ClearStateFlagPair(CharaDetailNeededBit(kind), CharaDetailRequestedBit(kind));
        requester_.sent.clear();
    }
    void TearDown() override
    {
        // The warp is ended while the core and the window system are still there.
        warp_.End();
        context_.SetGameCore(nullptr);
        RyBaseWindowTest::TearDown();
    }
    // Steps the window by ms as the window manager does each frame, then
    // the main scene's update. A step draws the time reached before it.
    void Step(DWORD ms)
    {
        warp_.GetWindow().OnTimer(ms);
        UpdateWarp();
    }

    CDataContext context_;
    testsupport::SceneCoreHost host_;
    RecordingRequester requester_;
    // Declared after the host and the requester it points to, so it is destroyed before them. The
    // factory makes its characters CRyCharacter objects, which the cast in SetUp relies on.
    CGameCore core_{nullptr, CRyCharacter::Create};
    CRyCharacter* own_ = nullptr;
    CWarpHolder warp_;
};

TEST_F(WarpTest, ThePhasesAndTheirAlphas)
{
    struct Case {
        DWORD t;
        int phase, tile, text;
    };
    // The phases change at 2000, 3500, 6500 and 8000 ms. The tile takes 1500 ms to darken: at 2750
    // it is 255 x 750 / 1500 = 127.5, cut to 127. Brightening subtracts the same value from 255,
    // hence 128 at 7250. The text is at 0 at both ends of the dark phase and at 255 in its middle.
    for (const Case& c : {Case{0, 0, 0, 0},
                          {1999, 0, 0, 0},
                          {2000, 1, 0, 0},
                          {2750, 1, 127, 0},
                          {3499, 1, 254, 0},
                          {3500, 2, 255, 0},
                          {3600, 2, 255, 41},
                          {5000, 2, 255, 255},
                          {6499, 2, 255, 0},
                          {6500, 3, 255, 0},
                          {7250, 3, 128, 0},
                          {7999, 3, 1, 0},
                          {8000, 4, 0, 0}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(CWarpInFieldWindow::PhaseAt(c.t), c.phase);
        EXPECT_EQ(CWarpInFieldWindow::TileAlphaAt(c.t), c.tile);
        EXPECT_EQ(CWarpInFieldWindow::TextAlphaAt(c.t), c.text);
    }
}

TEST_F(WarpTest, AWarpDarkensRefreshesTheOwnCharacterAndEnds)
{
    const LONGLONG before = std::time(nullptr);
    own_->StartMove();
    ASSERT_TRUE(own_->IsMoving());
    StartWarp(nullptr);
    EXPECT_TRUE(IsWarpActive());
    EXPECT_TRUE(IsWarpEarly());
    EXPECT_GE(own_->GetActivityTime(), before);
    CWarpInFieldWindow& w = warp_.GetWindow();
    ASSERT_TRUE(w.HasParentOrChild());
    EXPECT_EQ(w.GetId(), 30122);
    EXPECT_EQ(w.GetStyle(), DWORD(CDxWindow::STYLE_MODAL | CDxWindow::STYLE_TOPMOST));
    EXPECT_EQ(w.GetRect().right, 800);
    EXPECT_EQ(w.GetRect().bottom, 600);
    EXPECT_TRUE(w.IsWindowVisible());
    // The character was moving before the start; the warp has stopped it.
    EXPECT_FALSE(own_->IsMoving());

    // Waiting, then darkening: the tile over the whole window.
    Step(1000);
    Step(1000);
    Step(750);
    const CRyDrawLink* list = w.GetDrawLink(CRyBaseWindow::LIST_CLIENT);
    ASSERT_EQ(list->GetPrimitiveCount(), 1);
    // 2750 ms have passed, but the step drew the time before it, 2000 ms, where the tile is still
    // fully transparent. The next step draws 2750 and shows 0x7F.
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0x00000000u);
    EXPECT_EQ(warp_.GetLastPhase(), CWarpInFieldWindow::PHASE_DARKENING);
    EXPECT_TRUE(IsWarpEarly());
    EXPECT_TRUE(requester_.sent.empty());
    Step(750);
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0x7F000000u);
    const RECT tile = Primitives(list)[0]->GetRect();
    EXPECT_EQ(tile.right - tile.left, 800);
    EXPECT_EQ(tile.bottom - tile.top, 600);

    // Dark: the own character is asked for again, once.
    Step(100);
    EXPECT_EQ(warp_.GetLastPhase(), CWarpInFieldWindow::PHASE_DARK);
    EXPECT_FALSE(IsWarpEarly());
    EXPECT_EQ(Primitives(list)[0]->GetColour(), 0xFF000000u);
    EXPECT_FALSE(own_->HasStateFlag(CHARA_STATE_LOADED));
    // Entering the dark phase clears the loaded flag and sends one request. The thirty steps that
    // follow run through the rest of the phase without sending another.
    EXPECT_EQ(requester_.sent, (std::vector<std::string>{"501/42"}));
    EXPECT_TRUE(own_->IsDetailRequested(2));
    for (int i = 0; i < 30; ++i) Step(100);
    EXPECT_EQ(requester_.sent.size(), 1u);
    EXPECT_EQ(warp_.GetLastPhase(), CWarpInFieldWindow::PHASE_BRIGHTENING);

    // Finished: the window goes, and the warp ends with it.
    Step(1399);
    // The time is now 7999 ms, one short of the end; the next step goes past 8000 and closes the
    // window.
    EXPECT_TRUE(w.HasParentOrChild());
    Step(10);
    EXPECT_FALSE(w.HasParentOrChild());
    EXPECT_FALSE(IsWarpActive());
    // With no warp running the answer is again TRUE, so it has to be read together with
    // IsWarpActive.
    EXPECT_TRUE(IsWarpEarly());
}

TEST_F(WarpTest, AStartDuringAWarpOnlyStampsAndEndStopsAtOnce)
{
    StartWarp(u"Moving on");
    CWarpInFieldWindow& w = warp_.GetWindow();
    ASSERT_TRUE(w.HasParentOrChild());
    EXPECT_EQ(w.GetMessagePosition().x, (800 - TextWidth(u"Moving on")) / 2);
    Step(3000);
    Step(1000);
    Step(100);  // dark, at 4000 ms
    EXPECT_EQ(warp_.GetLastPhase(), CWarpInFieldWindow::PHASE_DARK);
    StartWarp(nullptr);
    // A restart would have put the elapsed time back to 0.
    EXPECT_EQ(w.GetElapsed(), 4100u);  // the same window goes on
    Step(100);                         // text and tile
    EXPECT_EQ(w.GetDrawLink(CRyBaseWindow::LIST_CLIENT)->GetPrimitiveCount(), 2);

    EndWarp();
    EXPECT_FALSE(w.HasParentOrChild());
    EXPECT_FALSE(IsWarpActive());
    EXPECT_EQ(warp_.GetLastPhase(), CWarpInFieldWindow::PHASE_WAITING);
}

TEST_F(WarpTest, WithoutTheMainSceneOnlyTheFlagForAFrame)
{
    host_.mainScene = FALSE;
    StartWarp(nullptr);
    EXPECT_TRUE(IsWarpActive());
    EXPECT_FALSE(warp_.GetWindow().HasParentOrChild());
    // With no window to wait for, the first update already ends the warp.
    UpdateWarp();
    EXPECT_FALSE(IsWarpActive());
}

TEST_F(WarpTest, TheDarkScreenIsDrawnBlack)
{
    StartWarp(u"Warp");
    for (int i = 0; i < 5; ++i) Step(1000);  // dark, at 4000 ms
    const d3d9test::Pixels frame = DrawWindowFrames(2, "warp_dark");
    ASSERT_FALSE(frame.argb.empty());
    // The mask leaves out alpha, so only the colour has to be black.
    EXPECT_EQ(frame.at(10, 10) & 0xFFFFFF, 0u);
    EXPECT_EQ(frame.at(790, 590) & 0xFFFFFF, 0u);
    // The text shows white over the black at two fifths of the height.
    const POINT at = warp_.GetWindow().GetMessagePosition();
    bool lit = false;
    for (int y = at.y; y < at.y + 16; ++y)
        for (int x = at.x; x < at.x + TextWidth(u"Warp"); ++x) lit |= (frame.at(x, y) & 0xFF) > 0x80;
    // One bright pixel within the text's area is enough, so the check does not depend on the
    // shapes of the letters.
    EXPECT_TRUE(lit);
}

}  // namespace
