// The shoot range on the overlay fixture: the fans of the cannon groups,
// their spans, reaches and colours, the cap of fourteen and the side each
// faces, and a draw that takes the sectors the last prepare built.
#include <gtest/gtest.h>

#include <cmath>

#include "hud/overlays/shootrange.h"
#include "overlays_fixture.h"
#include "settings/options.h"

namespace {

constexpr float kDegrees = 180.0f / 3.14159265f;

class ShootRangeTest : public overlaytest::OverlayTest {
protected:
    void SetUp() override
    {
        OverlayTest::SetUp();
        if (HasFatalFailure()) return;
        Attach(1u << ACCESSORY_SHOOT_RANGE);
        ASSERT_NE(Range(), nullptr);
    }
    CShootRange* Range() const { return dynamic_cast<CShootRange*>(manager_.GetAccessory(ACCESSORY_SHOOT_RANGE)); }
    static float Degrees(const CShootRange::SVertex& v) { return std::atan2(v.x, v.z) * kDegrees; }
    static float Reach(const CShootRange::SVertex& v) { return std::sqrt(v.x * v.x + v.z * v.z); }
    CGameOptions options_;
};

TEST_F(ShootRangeTest, NarrowAndWideFansSpanTheirAnglesFromTheNearToTheFarReachInTheOptionsColours)
{
    struct Case {
        int sector, ready, option;
        float span;
        D3DCOLOR inner, outer;
    };
    const Case cases[] = {
        {0, 99, 0, 40.0f, 0x040040FF, 0x0630E000}, {1, 100, 0, 40.0f, 0x040040FF, 0x050040FF},
        {2, 0, 1, 50.0f, 0x080040FF, 0x0B30E000},  {3, 250, 4, 50.0f, 0x080040FF, 0x110040FF},
        {3, 99, 2, 50.0f, 0x100040FF, 0x2430E000}, {0, 100, 5, 40.0f, 0x100040FF, 0x200040FF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sector << " " << c.ready << " " << c.option);
        options_.SetShootRange(c.option);
        CRangeParam param;
        param.sector = c.sector;
        param.minimum = 1000.0f;
        param.maximum = 5000.0f;
        param.ready = c.ready;
        CShootRange::SVertex v[CShootRange::kSectorVertices];
        CShootRange::BuildSector(param, c.option % 3, v);
        // First strip: near reach in the inner colour, the middle clear.
        EXPECT_NEAR(Degrees(v[0]), -c.span, 1e-3f);
        EXPECT_NEAR(Degrees(v[32]), c.span, 1e-3f);
        EXPECT_NEAR(Reach(v[0]), 1000.0f, 0.05f);
        EXPECT_NEAR(Reach(v[1]), 3000.0f, 0.05f);
        EXPECT_EQ(v[0].colour, c.inner);
        EXPECT_EQ(v[1].colour, 0u);
        // Second strip: the middle clear, the far reach in the outer colour.
        EXPECT_NEAR(Degrees(v[34]), -c.span, 1e-3f);
        EXPECT_NEAR(Degrees(v[67]), c.span, 1e-3f);
        EXPECT_NEAR(Reach(v[34]), 3000.0f, 0.05f);
        EXPECT_NEAR(Reach(v[67]), 5000.0f, 0.05f);
        EXPECT_EQ(v[34].colour, 0u);
        EXPECT_EQ(v[67].colour, c.outer);
        for (const auto& vertex : v) EXPECT_EQ(vertex.y, 0.0f);
    }
}

TEST_F(ShootRangeTest, FifteenGroupsBuildFourteenSectorsFacingTheirSidesAboveTheMuzzle)
{
    CRangeParamList list;
    for (int i = 0; i < 15; ++i) {
        CRangeParam p;
        p.sector = i % 4;
        p.minimum = 100.0f;
        p.maximum = 900.0f;
        p.muzzle = D3DXVECTOR4(float(i), 50.0f, -float(i), 1.0f);
        list.push_back(p);
    }
    ShowShootRange(list);
    EXPECT_EQ(Range()->GetParams().size(), 15u);
    Step();
    const std::vector<D3DXMATRIX>& m = Range()->GetMatrices();
    ASSERT_EQ(m.size(), 14u);
    // The heading is +z: the sector's middle (0, 0, 1) turns to the bow,
    // the stern, port (-x) and starboard (+x).
    const D3DXVECTOR4 sides[4] = {{0, 0, 1, 0}, {0, 0, -1, 0}, {-1, 0, 0, 0}, {1, 0, 0, 0}};
    for (size_t i = 0; i < m.size(); ++i) {
        SCOPED_TRACE(i);
        D3DXVECTOR4 middle;
        const D3DXVECTOR4 ahead(0, 0, 1, 0);
        D3DXVec4Transform(&middle, &ahead, &m[i]);
        EXPECT_NEAR(middle.x, sides[i % 4].x, 1e-5f);
        EXPECT_NEAR(middle.z, sides[i % 4].z, 1e-5f);
        EXPECT_FLOAT_EQ(m[i]._41, float(i));
        EXPECT_FLOAT_EQ(m[i]._42, 350.0f);
        EXPECT_FLOAT_EQ(m[i]._43, -float(i));
    }
    // Outside the sea scene, or while the sea camera moves, nothing is
    // drawn and the sectors wait; a draw at sea takes them.
    scene_.seaScene = FALSE;
    manager_.DrawGroundPass2(&device_);
    EXPECT_EQ(Range()->GetMatrices().size(), 14u);
    scene_.seaScene = TRUE;
    scene_.cameraAnimating = TRUE;
    manager_.DrawGroundPass2(&device_);
    EXPECT_EQ(Range()->GetMatrices().size(), 14u);
    scene_.cameraAnimating = FALSE;
    manager_.DrawGroundPass2(&device_);
    EXPECT_TRUE(Range()->GetMatrices().empty());
    // Hidden: nothing is built.
    HideShootRange();
    Step();
    EXPECT_TRUE(Range()->GetParams().empty());
    EXPECT_TRUE(Range()->GetMatrices().empty());
}

}  // namespace
