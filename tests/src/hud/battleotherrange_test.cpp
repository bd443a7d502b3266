// The ring of the battle the player watches on the overlay fixture: it
// takes each new record of the scene (a new stamp or target) once, builds
// its disk and band around the record's centre, drops everything when the
// record goes, and on the OpenGL backend lights the sea only inside radius
// A, fading to nothing at the centre.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../../platform/d3d9/gl_fixture.h"
#include "hud/overlays/battleotherrange.h"
#include "overlays_fixture.h"
#include "settings/options.h"

namespace {

template <class Base>
class OtherRingFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (this->HasFatalFailure() || this->IsSkipped()) return;
        this->scene_.seaScene = TRUE;
        options_.SetShootRange(2);
        this->Attach(1u << ACCESSORY_BATTLE_OTHER_RANGE);
        ASSERT_NE(Ring(), nullptr);
    }
    CBattleOtherRange* Ring() const
    {
        return dynamic_cast<CBattleOtherRange*>(this->manager_.GetAccessory(ACCESSORY_BATTLE_OTHER_RANGE));
    }
    void Watch(DWORD target, DWORD stamp, float x, float z, float a, float b)
    {
        SBattleTargetRecord& r = this->scene_.watched;
        r.targetId = target;
        r.stamp = stamp;
        r.centre[0] = x;
        r.centre[2] = z;
        r.radiusA = a;
        r.radiusB = b;
    }

    CGameOptions options_;
};

using BattleOtherRangeTest = OtherRingFixture<overlaytest::OverlayTest>;

TEST_F(BattleOtherRangeTest, EachNewRecordIsBuiltOnceAtItsCentreAndAGoneRecordClearsTheRing)
{
    Step();
    EXPECT_EQ(Ring()->GetBuildCount(), 0) << "no record, no shape";
    struct Case {
        DWORD target, stamp;
        float x;
        int builds;
    } cases[] = {
        {500, 1, 100.0f, 1},  // a record
        {500, 1, 100.0f, 1},  // the same one again: kept
        {500, 2, 250.0f, 2},  // a new record of the same target
        {600, 2, 400.0f, 3},  // another target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        Watch(c.target, c.stamp, c.x, -50.0f, 3000.0f, 2000.0f);
        Step();
        EXPECT_EQ(Ring()->GetTarget(), c.target);
        EXPECT_EQ(Ring()->GetBuildCount(), c.builds);
        EXPECT_EQ(Ring()->GetCentre()[0], c.x);
        EXPECT_EQ(Ring()->GetCentre()[2], -50.0f);
    }
    // The record gone: no target, and nothing is built for it.
    Watch(0, 3, 0.0f, 0.0f, 0.0f, 0.0f);
    Step();
    EXPECT_EQ(Ring()->GetTarget(), 0u);
    EXPECT_EQ(Ring()->GetBuildCount(), 3);
}

TEST_F(BattleOtherRangeTest, TheDiskFadesInToRadiusBAndTheBandOnToRadiusA)
{
    CBattleOtherRange::SVertex v[2 * CBattleOtherRange::kStripVertices];
    CBattleOtherRange::BuildShape(3000.0f, 2000.0f, 0x0FFFFFFF, v);
    const int n = CBattleOtherRange::kStripVertices;
    for (int i = 0; i < n; i += 2) {
        SCOPED_TRACE(i);
        const float angle = float(i / 2) * 10.0f * 3.14159265f / 180.0f;
        // Disk: the clear centre, then the lit rim at B.
        EXPECT_EQ(v[i].x, 0.0f);
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].colour, 0u);
        EXPECT_NEAR(v[i + 1].x, 2000.0f * std::sin(angle), 0.05f);
        EXPECT_NEAR(v[i + 1].z, 2000.0f * std::cos(angle), 0.05f);
        EXPECT_EQ(v[i + 1].colour, 0x0FFFFFFFu);
        // Band: clear at B, lit at A.
        EXPECT_NEAR(std::hypot(v[n + i].x, v[n + i].z), 2000.0f, 0.05f);
        EXPECT_EQ(v[n + i].colour, 0u);
        EXPECT_NEAR(std::hypot(v[n + i + 1].x, v[n + i + 1].z), 3000.0f, 0.05f);
        EXPECT_EQ(v[n + i + 1].colour, 0x0FFFFFFFu);
        for (int k : {i, i + 1, n + i, n + i + 1}) EXPECT_EQ(v[k].y, 300.0f);
    }
}

using BattleOtherRangePixelsTest = OtherRingFixture<draw2dtest::OnOpenGL<overlaytest::OverlayTest>>;

// Seen from above: the sea far outside radius A keeps its colour, the
// centre gains (almost) nothing, and the rim at B gains the option's 15.
TEST_F(BattleOtherRangePixelsTest, TheSeaIsLitInsideRadiusAOnlyFadingToTheCentre)
{
    constexpr D3DCOLOR kSea = 0xFF406080u;
    camera_.SetEyeAndTarget(D3DXVECTOR4(0.0f, 9000.0f, 1.0f, 1.0f), D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    device_.SetCamera(&camera_);
    Watch(500, 1, 0.0f, 0.0f, 3000.0f, 2000.0f);
    Step();
    ASSERT_EQ(device_.BeginFrame(), 1);
    device_.ClearWithFlags(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kSea, 1.0f, 0);
    ASSERT_EQ(BeginDeviceScene(&device_), 1);
    manager_.DrawGroundPass2(&device_);
    Device()->EndScene();
    const d3d9test::Pixels frame = d3d9test::ReadBackBuffer(Device());
    device_.Present();
    d3d9test::KeepPng(frame, "battle_other_range");
    const UINT cx = frame.width / 2, cy = frame.height / 2;
    auto blue = [&](UINT x, UINT y) { return int(frame.at(x, y) & 0xFF); };
    // The projected radius B: 2000 at a depth of 8700 (the ring lies 300
    // above the sea) under a 45-degree field of view.
    const float pixelsPerUnit = float(frame.height) / 2.0f / std::tan(0.7853982f / 2.0f) / 8700.0f;
    const UINT rimB = UINT(2000.0f * pixelsPerUnit);
    EXPECT_LE(blue(cx, cy), 0x80 + 1) << "the centre";
    EXPECT_GE(blue(cx + rimB - 2, cy), 0x80 + 13) << "just inside radius B";
    EXPECT_EQ(blue(2, 2), 0x80) << "outside radius A";
}

}  // namespace
