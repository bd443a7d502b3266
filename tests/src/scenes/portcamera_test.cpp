// The harbour camera keeps its fixed view whatever the input.
#include <gtest/gtest.h>

#include "scenes/portcamera.h"
#include "user/winuser.h"

namespace {

TEST(PortSceneCamera, KeepsItsFixedViewWhateverTheInput)
{
    CPortSceneCamera camera(nullptr);
    EXPECT_EQ(camera.GetDistance(), 10000.0f);
    EXPECT_EQ(camera.GetNear(), 10000.0f);
    EXPECT_EQ(camera.GetFar(), 2000000.0f);
    // Taken by value, so the comparison after the input is against the view as it stood before it.
    const D3DXMATRIX view = camera.GetView();
    const D3DXVECTOR4 eye = camera.GetEye();
    EXPECT_EQ(eye.x, 51500.0f);
    EXPECT_EQ(eye.y, 9900.0f);
    EXPECT_EQ(camera.GetTarget().z, 57900.0f);

    camera.Rotate(D3DXVECTOR4(0.3f, -1.0f, 0.0f, 0.0f), FALSE);
    camera.OnMouseWheel(MK_CONTROL, 240, 10, 10);
    camera.OnMouseWheel(0, -120, 10, 10);
    camera.ResetView();
    camera.StartTransition(0.2f, 1200.0f, 500);
    camera.Update(0.5f);
    // All sixteen matrix elements are compared exactly. A turn, either kind of wheel step, a reset
    // or a timed transition that reached the view would show here, and so would a view rebuilt
    // with slightly different rounding.
    EXPECT_TRUE(camera.GetView() == view);
    EXPECT_EQ(camera.GetEye().z, eye.z);
    EXPECT_FALSE(camera.IsInTransition());
}

}  // namespace
