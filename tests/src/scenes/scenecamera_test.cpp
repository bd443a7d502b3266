/*
 * Checks the behaviour that scene cameras share, through two small subclasses: one brings distance
 * limits of its own, the other keeps those of the base class. Input goes in through Rotate, Zoom
 * and OnMouseWheel, and the results are read back from the angles and the distance. Angles must
 * come out within minus pi to pi, distances within the virtual limits. The last test looks at the
 * link to the game core, which the camera reaches through the data context.
 */
#include "scenes/scenecamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "user/winuser.h"

namespace {

// A camera with limits of its own, as the field cameras have them.
class LimitedCamera : public CSceneCamera {
public:
    LimitedCamera(float minimum, float maximum) : CSceneCamera(nullptr), m_min(minimum), m_max(maximum) {}
    void Update(float) override {}
    float GetMinDistance() const override { return m_min; }
    float GetMaxDistance() const override { return m_max; }
    int setAnglesCalls = 0;
    BOOL lastKeepFollow = FALSE;
    // Counts the calls and then forwards to the base, so the angles really change and the tests
    // can see that Rotate goes through this virtual method.
    void SetAngles(const D3DXVECTOR4& angles, BOOL keepFollow) override
    {
        ++setAnglesCalls;
        lastKeepFollow = keepFollow;
        CSceneCamera::SetAngles(angles, keepFollow);
    }

private:
    float m_min, m_max;
};

// As a vector, the four components are compared exactly and a failed check prints them all.
std::vector<float> Values(const D3DXVECTOR4& v) { return {v.x, v.y, v.z, v.w}; }

// Keeps the base limits. Both are 1000, so zooming cannot move this camera.
class BaseCamera : public CSceneCamera {
public:
    BaseCamera() : CSceneCamera(nullptr) {}
    void Update(float) override {}
};

TEST(SceneCameraTest, StartsAtTheFieldView)
{
    BaseCamera camera;
    EXPECT_FLOAT_EQ(camera.GetDistance(), 1000.0f);
    EXPECT_EQ(Values(camera.GetAngles()), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Values(camera.GetEye()), (std::vector<float>{0, 0, 0, 1}));
    EXPECT_EQ(Values(camera.GetTarget()), (std::vector<float>{0, 0, -1, 1}));
    EXPECT_EQ(Values(camera.GetUp()), (std::vector<float>{0, 1, 0, 0}));
    // 2 tan(20 degrees), within the engine's fast sine and cosine.
    EXPECT_NEAR(camera.GetProjectionScale(), 0.7279404f, 1e-3f);
    EXPECT_FLOAT_EQ(camera.GetAspect(), 1.0f);
    EXPECT_FLOAT_EQ(camera.GetNear(), 50.0f);
    EXPECT_FLOAT_EQ(camera.GetFar(), 100000.0f);
    EXPECT_EQ(camera.ResetView(), 0);
    EXPECT_FALSE(camera.IsInTransition());
}

TEST(SceneCameraTest, ACopyTakesTheViewAndTheProjection)
{
    // The mirrored cameras of the ocean and the sky start as copies.
    BaseCamera camera;
    camera.SetEyeTargetUp(D3DXVECTOR4(100, 200, 300, 1), D3DXVECTOR4(0, 0, 0, 1), D3DXVECTOR4(0, 1, 0, 0));
    camera.SetAspect(1.5f);
    const CCamera copy(camera);
    EXPECT_EQ(Values(copy.GetEye()), Values(camera.GetEye()));
    EXPECT_EQ(Values(copy.GetTarget()), Values(camera.GetTarget()));
    EXPECT_EQ(Values(copy.GetUp()), Values(camera.GetUp()));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(copy.GetView().m[r][c], camera.GetView().m[r][c]);
    EXPECT_EQ(copy.GetProjectionScale(), camera.GetProjectionScale());
    EXPECT_EQ(copy.GetAspect(), 1.5f);
    EXPECT_EQ(copy.GetNear(), 50.0f);
    EXPECT_EQ(copy.GetFar(), 100000.0f);
}

TEST(SceneCameraTest, RotateWrapsIntoMinusPiToPi)
{
    const float pi = D3DX_PI;
    struct Case {
        const char* name;
        // The range is open below and closed above: pi is kept, while minus pi comes out as plus
        // pi. For example 3.0 + 0.5 = 3.5 lies past pi and becomes 3.5 - 2 pi, about -2.78.
        float start, delta, expect;
    } cases[] = {
        {"inside", 0.5f, 0.25f, 0.75f},
        {"past pi to the negative side", 3.0f, 0.5f, 3.5f - 2 * pi},
        {"pi itself stays", pi - 0.5f, 0.5f, pi},
        {"minus pi becomes plus pi", -pi + 0.5f, -0.5f, pi},
        {"below minus pi", -3.0f, -0.5f, -3.5f + 2 * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedCamera camera(1000, 1000);
        camera.SetAngles(D3DXVECTOR4(c.start, c.start, c.start, c.start), FALSE);
        camera.Rotate(D3DXVECTOR4(c.delta, c.delta, c.delta, c.delta), TRUE);
        // One call is the direct SetAngles above, the other comes from Rotate, which also passes
        // its keepFollow value on.
        EXPECT_EQ(camera.setAnglesCalls, 2);
        EXPECT_TRUE(camera.lastKeepFollow);
        const D3DXVECTOR4& a = camera.GetAngles();
        for (float v : {a.x, a.y, a.z, a.w}) EXPECT_NEAR(v, c.expect, 1e-5f);
    }
    // Each angle takes its own delta.
    LimitedCamera camera(1000, 1000);
    camera.Rotate(D3DXVECTOR4(0.1f, -0.2f, 0.0f, 0.0f), FALSE);
    EXPECT_NEAR(camera.GetAngles().x, 0.1f, 1e-6f);
    EXPECT_NEAR(camera.GetAngles().y, -0.2f, 1e-6f);
}

TEST(SceneCameraTest, CtrlWheelZoomsWithinTheLimits)
{
    struct Case {
        const char* name;
        float minimum, maximum;
        UINT flags;
        int delta;
        int handled;
        // From the starting distance of 1000 a notch of 120 changes 4 %. Two notches in one
        // message add up without compounding: 1000 x 1.08 = 1080, not 1081.6.
        float expect;
    } cases[] = {
        {"forward notch: 4 % nearer", 500, 2000, MK_CONTROL, 120, 1, 960},
        {"backward two notches: 8 % farther", 500, 2000, MK_CONTROL, -240, 1, 1080},
        {"without Ctrl: not handled", 500, 2000, MK_RBUTTON, 120, 0, 1000},
        {"held at the minimum", 990, 2000, MK_CONTROL, 120, 1, 990},
        {"held at the maximum", 500, 1010, MK_CONTROL | MK_SHIFT, -120, 1, 1010},
        {"base limits: always 1000", 1000, 1000, MK_CONTROL, 600, 1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LimitedCamera camera(c.minimum, c.maximum);
        // With Ctrl held the message counts as handled even when a limit keeps the distance where
        // it was.
        EXPECT_EQ(camera.OnMouseWheel(c.flags, c.delta, 10, 10), c.handled);
        EXPECT_NEAR(camera.GetDistance(), c.expect, 1e-3f);
    }
    BaseCamera base;
    base.Zoom(-400.0f);
    EXPECT_FLOAT_EQ(base.GetDistance(), 1000.0f);
    base.Zoom(5000.0f);
    EXPECT_FLOAT_EQ(base.GetDistance(), 1000.0f);
}

TEST(SceneCameraTest, HasCharacterWhenTheOwnCharacterIsHeld)
{
    CDataContext context;
    BaseCamera camera;
    EXPECT_FALSE(camera.HasCharacter());
    CGameCore core;
    context.SetGameCore(&core);
    core.GetMyCharacter()->SetId(77);
    // An id alone is not enough: the core must also hold a character with that id.
    EXPECT_FALSE(camera.HasCharacter());
    core.AddCharacter(77);
    EXPECT_TRUE(camera.HasCharacter());
    core.ClearCharacters();
    EXPECT_FALSE(camera.HasCharacter());
    // The core is declared after the context and so destroyed before it; the context must not be
    // left pointing to it.
    context.SetGameCore(nullptr);
}

}  // namespace
