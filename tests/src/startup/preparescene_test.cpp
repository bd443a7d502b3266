// The start-up scene base: the tiled background by screen size and kind, the
// wait text, the wait timer with its retry question (a yes waits another
// full time-out, a no leaves for the start menu once the connection is
// closed), and a queued warning taking over any start-up state.
#include "draw2d/drawprimitive.h"
#include "draw2d/graphicset.h"
#include "draw2d/rydrawlink.h"
#include "draw2d/stillsprite.h"
#include "graphics.h"
#include "scenes/warningqueue.h"
#include "startup/preparescene.h"
#include "startup_fixture.h"

namespace {

using startuptest::CRecordingFrame;

// A login step on the base's pattern: state 4 waits for an answer that never
// comes, state 5 is idle while the question is open.
class CWaitingScene : public CPrepareScene {
public:
    // The time-out is checked before the base runs, so a wait that has run out moves to state 5
    // within the same Update. The two numbers are the state a yes resumes and the state held while
    // the question is open.
    int Update(float elapsed) override
    {
        if (m_nState == 4) CheckWaitTimeout(4, 5, u"Retry?");
        return CPrepareScene::Update(elapsed);
    }
    void BeginWaiting()
    {
        // The wait is measured from this stamp, so entering state 4 without it would count time
        // from an older stamp.
        m_nState = 4;
        StampTime();
    }
};

class PrepareSceneTest : public startuptest::StartupFixture<uitest::OwnedWindowTest> {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested here before its results are used.
        if (HasFatalFailure()) return;
        dir_.Write("0010/local/gm000001.bin", datagen::MakeGeneratedGraphicSet(1));
        MakeOwner(RECT{0, 0, 400, 300});
    }
    // Creates and starts a scene on the shared device and frame. The caller finishes it with End
    // and then Destroy; nothing here deletes it.
    template <class Scene>
    Scene* Make()
    {
        auto* scene = new Scene;
        EXPECT_TRUE(scene->Create(&device_, &frame_, 0));
        scene->Start(0);
        return scene;
    }
    struct SPlaced {
        bool tile;
        int stills;
        RECT first;
        RECT last;
        D3DCOLOR colour;
        DWORD firstNumber;
        int sprites;
    };
    // Walks the draw list in order, keeping the rectangles of the first and last still but the
    // number and colour of the first only. The still test comes first so that a primitive matching
    // both casts is not counted as a sprite. A flat tile must be opaque black in whichever test
    // reads the list.
    static SPlaced Read(const CPrepareScene& scene)
    {
        SPlaced out{false, 0, {}, {}, 0, 0, 0};
        CRyDrawLink* list = const_cast<CPrepareScene&>(scene).GetSceneDrawList();
        for (CDrawPrimitive* p = list->First(); p; p = list->Next(p)) {
            if (auto* still = dynamic_cast<CStillSprite*>(p)) {
                if (out.stills == 0) {
                    out.first = p->GetRect();
                    out.firstNumber = still->GetNumber();
                    out.colour = p->GetColour();
                }
                out.last = p->GetRect();
                ++out.stills;
            } else if (dynamic_cast<CSprite*>(p)) {
                ++out.sprites;
            } else if (dynamic_cast<CFlatTile*>(p)) {
                out.tile = true;
                EXPECT_EQ(p->GetColour(), 0xFF000000u);
            }
        }
        return out;
    }

    CRecordingFrame frame_;
};

TEST_F(PrepareSceneTest, TheBackgroundTilesTwelveStillsOverTheFourThirdsArea)
{
    struct Case {
        int width, height;
        bool tile;
        RECT first, last;
    };
    // The twelve stills form four columns by three rows, and the last one shows the step. In the
    // first case it starts at 128 + 3 x 256 = 896 and 2 x 200 = 400. In the fourth the area is
    // 1368 wide, so it starts at (1280 - 1368) / 2 = -44, and three rows of 342 reach 1026, two
    // pixels below the screen.
    const Case table[] = {
        // 600 -> 768 x 4 / 3 = 1024: 128 each side, tiles of 256 x 200.
        {1280, 600, true, {128, 0, 384, 200}, {896, 400, 1152, 600}},
        // 768 -> 1024: as wide as the screen, no black tile.
        {1024, 768, false, {0, 0, 256, 256}, {768, 512, 1024, 768}},
        // 1024 -> 1365 -> 1368, the screen exactly as wide.
        {1368, 1024, false, {0, 0, 342, 342}, {1026, 684, 1368, 1026}},
        // Narrower than the area: centred, never offset vertically.
        {1280, 1024, true, {-44, 0, 298, 342}, {982, 684, 1324, 1026}},
    };
    for (const Case& c : table) {
        // The size goes in before the scene is made, so the layout cannot pick up the previous
        // case's size.
        SetScreen(c.width, c.height);
        CPrepareScene* scene = Make<CPrepareScene>();
        EXPECT_EQ(scene->GetBackground(), CPrepareScene::BACKGROUND_NONE);
        scene->SetBackground(CPrepareScene::BACKGROUND_PLAIN);
        const SPlaced placed = Read(*scene);
        EXPECT_EQ(placed.tile, c.tile) << c.width << " x " << c.height;
        EXPECT_EQ(placed.stills, 12);
        EXPECT_EQ(placed.sprites, 0);
        EXPECT_EQ(placed.firstNumber, 20u);
        EXPECT_EQ(placed.colour, 0xFFFFFFFFu);
        EXPECT_TRUE(EqualRect(&placed.first, &c.first))
            << c.width << " x " << c.height << ": " << placed.first.left << "," << placed.first.top << ","
            << placed.first.right << "," << placed.first.bottom;
        EXPECT_TRUE(EqualRect(&placed.last, &c.last))
            << c.width << " x " << c.height << ": " << placed.last.left << "," << placed.last.top << ","
            << placed.last.right << "," << placed.last.bottom;
        scene->End();
        scene->Destroy();
    }
}

TEST_F(PrepareSceneTest, KindsChooseStillsColourAndTitleAndOnlyAChangeOrAResizeRebuilds)
{
    CPrepareScene* scene = Make<CPrepareScene>();
    scene->SetBackground(CPrepareScene::BACKGROUND_TITLE);
    SPlaced placed = Read(*scene);
    EXPECT_EQ(placed.firstNumber, 0u);
    EXPECT_EQ(placed.sprites, 3);  // the two halves of the logo and the bottom line
    // Later counts are compared with this one, so the test does not depend on how many builds came
    // before.
    const int builds = scene->GetBackgroundBuilds();
    scene->SetBackground(CPrepareScene::BACKGROUND_TITLE);
    EXPECT_EQ(scene->GetBackgroundBuilds(), builds);
    scene->SetBackground(CPrepareScene::BACKGROUND_DIMMED);
    placed = Read(*scene);
    EXPECT_EQ(placed.firstNumber, 20u);
    // 0x99 is 153 of 255, so the stills are drawn at 60 percent brightness with full alpha.
    EXPECT_EQ(placed.colour, 0xFF999999u);
    EXPECT_EQ(placed.sprites, 0);
    EXPECT_EQ(scene->GetBackgroundBuilds(), builds + 1);
    // This is the size the fixture already set, so the notice alone causes the rebuild, even with
    // no change in size.
    scene->OnScreenSizeChange(1280, 600);
    EXPECT_EQ(scene->GetBackgroundBuilds(), builds + 2);
    scene->SetBackground(CPrepareScene::BACKGROUND_NONE);
    EXPECT_EQ(scene->GetSceneDrawList()->GetPrimitiveCount(), 0);
    scene->End();
    scene->Destroy();
}

TEST_F(PrepareSceneTest, TheWaitTextShowsAnIdAndHidesOnMinusOne)
{
    CPrepareScene* scene = Make<CPrepareScene>();
    CCommunicateDialog& box = scene->GetWaitBox();
    EXPECT_TRUE(box.HasParentOrChild());
    EXPECT_FALSE(box.IsWindowVisible());
    scene->SetWaitText(-1);
    EXPECT_FALSE(box.IsWindowVisible());
    scene->SetWaitText(2027);
    EXPECT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(box.GetMessageId(), 2027);
    // A new id replaces the shown one directly, without hiding the box in between.
    scene->SetWaitText(2028);
    EXPECT_TRUE(box.IsWindowVisible());
    EXPECT_EQ(box.GetMessageId(), 2028);
    scene->SetWaitText(-1);
    EXPECT_FALSE(box.IsWindowVisible());
    scene->End();
    scene->Destroy();
}

TEST_F(PrepareSceneTest, EachYesWaitsAFullTimeOutAndNoLeavesForTheStartMenuOnceClosed)
{
    // From here time moves only through Advance; the elapsed value given to Update does not bring
    // the time-out closer.
    UseManualClock();
    auto* scene = Make<CWaitingScene>();
    scene->BeginWaiting();
    for (int round = 0; round < 3; ++round) {
        // Exactly 60000 ms is still waiting, and one more millisecond opens the question. Rounds
        // two and three pass this check only if the yes renewed the stamp, since time since the
        // first stamp is then far beyond 60000.
        clock_.Advance(60000);
        scene->Update(0.016f);
        EXPECT_EQ(scene->GetState(), 4) << round;
        EXPECT_FALSE(scene->GetRetryBox().HasParentOrChild());
        clock_.Advance(1);
        scene->Update(0.016f);
        EXPECT_EQ(scene->GetState(), 5);
        EXPECT_EQ(scene->GetResumeState(), 4);
        ASSERT_TRUE(scene->GetRetryBox().IsWindowVisible());
        // The third question stays open for the no below.
        if (round < 2) scene->GetRetryBox().OnCommand(CMessageWindow::ID_YES, 0, 0);
    }
    // No: the connection is closed, then the start menu.
    scene->GetRetryBox().OnCommand(CMessageWindow::ID_NO, 0, 0);
    // The target is known at once, but the frame gets no request while the connection is still
    // closing.
    EXPECT_EQ(scene->GetTargetScene(), 4);
    scene->Update(0.016f);
    EXPECT_EQ(app_->disconnects, 1);
    scene->Update(0.016f);
    scene->Update(0.016f);
    EXPECT_TRUE(frame_.requests.empty());
    app_->closed = TRUE;
    // The second Update shows that the request is sent once and not repeated.
    scene->Update(0.016f);
    scene->Update(0.016f);
    EXPECT_EQ(frame_.requests, std::vector<int>{4});
    scene->End();
    scene->Destroy();
}

TEST_F(PrepareSceneTest, AQueuedWarningTakesOverAnyStartupStateThroughTheBaseBox)
{
    for (int state : {0, 4, static_cast<int>(CPrepareScene::STATE_LEAVE_WAIT)}) {
        auto* scene = Make<CWaitingScene>();
        if (state == 4) scene->BeginWaiting();
        // One Update carries the leave into its wait, where it stays because the application's
        // closed flag is still FALSE.
        if (state == CPrepareScene::STATE_LEAVE_WAIT) {
            scene->LeaveTo(4);
            scene->Update(0.016f);
        }
        GetWarningQueue().PostFatalWarning(CString(u"Lost"));
        scene->Update(0.016f);
        scene->Update(0.016f);
        EXPECT_EQ(scene->GetState(), CBaseScene::STATE_WARNING_SHOWN) << state;
        EXPECT_TRUE(scene->GetWarningBox().IsWindowVisible());
        scene->End();
        scene->Destroy();
        // The queue is not owned by the scene, so a warning left in it could reach the next
        // round's scene.
        GetWarningQueue().ClearWarnings();
    }
}

}  // namespace
