// The warp in the field as the running client plays it: the main scene
// follows the warp's phases every frame and drains the affair queue only
// until the screen is dark.
#include <gtest/gtest.h>

#include "app_fixture.h"
#include "game/affairs/affairstack.h"
#include "scenes/fieldscenes.h"
#include "scenes/warpwindow.h"

namespace {

TEST_F(AppTest, TheAffairQueueWaitsWhileTheWarpIsDark)
{
    Start();
    CMainScene* scene = EnterField(11);
    ASSERT_NE(scene, nullptr);
    CAffairStack& affairs = GetAffairStack();
    CWarpHolder& warp = CWarpHolder::Current();

    StartWarp(nullptr);
    ASSERT_TRUE(warp.GetWindow().HasParentOrChild());
    // Waiting and darkening: the queue drains each frame.
    int frames = 0;
    while (warp.GetLastPhase() < CWarpInFieldWindow::PHASE_DARK && frames++ < 200) {
        affairs.PushTextNotice(CString(u"early"), -1);
        Frame(100);
        if (warp.GetLastPhase() < CWarpInFieldWindow::PHASE_DARK) {
            ASSERT_EQ(affairs.GetCount(), 0) << frames;
        }
    }
    ASSERT_EQ(warp.GetLastPhase(), CWarpInFieldWindow::PHASE_DARK);
    EXPECT_GE(warp.GetWindow().GetElapsed(), DWORD(CWarpInFieldWindow::DARK_AT));

    // Dark and brightening: it waits.
    const int held = affairs.GetCount();
    affairs.PushTextNotice(CString(u"late"), -1);
    Frame(100);
    EXPECT_EQ(affairs.GetCount(), held + 1);
    EXPECT_TRUE(IsWarpActive());

    // Once the window is gone the warp ends and the queue drains again.
    for (frames = 0; IsWarpActive() && frames < 100; ++frames) Frame(100);
    EXPECT_FALSE(IsWarpActive());
    EXPECT_FALSE(warp.GetWindow().HasParentOrChild());
    Frame(100);
    EXPECT_EQ(affairs.GetCount(), 0);

    // A scene that ends takes the warp with it.
    StartWarp(nullptr);
    ASSERT_TRUE(IsWarpActive());
    GetMainFrame()->RequestScene(17, 0);
    Frame();
    EXPECT_EQ(GetMainFrame()->GetMainScene(), nullptr);
    EXPECT_FALSE(IsWarpActive());
    EXPECT_FALSE(warp.GetWindow().HasParentOrChild());
}

}  // namespace
