// The ponytail simulation: set-up from the definition head and the
// parameters, pins, single-segment chains, the twist limit, over-stretch,
// keep-out springs and the mesh skinning, against their closed formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cloth_data.h"
#include "engine3d/core/math3d.h"
#include "engine3d/cloth/ponytailsim.h"
#include "cloth_skeleton.h"
#include "../core/shared_bytes.h"

namespace {

using enginetest::SharedBytes;

using enginetest::Skeleton;

// Most checks here recompute a quantity from the closed formula and compare it with what the
// simulation stored; the rest step it and measure where the segments went. The fixture's Build
// turns a generated spec into a fixed-up file image and a fresh simulation. Tests then drive that
// simulation by writing skeleton_.frames, which it reaches through the connector, and calling Step
// or Update. Segments 0 to 2 form the free chain and 3 and 4 the pinned one, which is why many
// loops stop at 3.
constexpr double kPi = 3.14159265358979;

class PonytailSimTest : public ::testing::Test {
protected:
    // Drops the old simulation before the buffer it was set up from is replaced. The fix-up works
    // on the writable buffer and has to succeed before SetUp reads it. A null connector selects
    // the fixture's own. False means either stage refused the data, so tests that go on to use
    // sim_ assert the result first.
    bool Build(const datagen::PonytailFileSpec& spec, const SClothSimParam* params = nullptr,
               const CBoneConnector* connector = nullptr)
    {
        sim_.reset();
        file_ = std::make_unique<SharedBytes>(datagen::MakePonytailFile(spec));
        if (!FixUpPonytailFile(static_cast<BYTE*>(file_->buffer), file_->size)) return false;
        sim_ = std::make_unique<CPonytailSimulation>();
        return sim_->SetUp(static_cast<const BYTE*>(file_->buffer), file_->size, connector ? connector : &connector_,
                           params);
    }
    // The user count is static, shared by all simulations, and members are destroyed only after
    // TearDown. Without the explicit reset the simulation would still be alive when the count is
    // read.
    void TearDown() override
    {
        sim_.reset();
        EXPECT_EQ(CClothScratchStack::GetUserCount(), 0);
    }
    // Declared before connector_, whose initialiser calls into it; members are initialised in
    // declaration order. The four frames have indices 0 to 3.
    Skeleton skeleton_{4};
    enginetest::CCallbackBoneConnector connector_ = skeleton_.Connector();
    std::unique_ptr<SharedBytes> file_;
    std::unique_ptr<CPonytailSimulation> sim_;
};

TEST_F(PonytailSimTest, DefinitionHeadDecidesSubStepsRelativeMatricesAndWarmUp)
{
    struct Case {
        const char* head;
        WORD subSteps;
        bool relative;
        float warmUp, warmUpStep;
    };
    // For "0100" the expected sub-step word is 258: low byte 2, high byte the 1 written to
    // bytes[1] below. For "0120" that byte must not leak into the count. The older head also
    // ignores the 1 / 50 set below and keeps a warm-up step of 1 / 60.
    const Case cases[] = {{"0100", 2 + 256, false, 0.0f, 1.0f / 60}, {"0120", 2, true, 0.25f, 1.0f / 50}};
    for (const Case& c : cases) {
        datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec(c.head);
        spec.params.bytes[1] = 1;
        spec.params.warmUpStep = 1.0f / 50;
        ASSERT_TRUE(Build(spec)) << c.head;
        EXPECT_EQ(sim_->GetHead().subSteps, c.subSteps) << c.head;
        EXPECT_EQ(sim_->HasRelativeMatrices(), c.relative) << c.head;
        EXPECT_FLOAT_EQ(sim_->GetHead().warmUp, c.warmUp) << c.head;
        EXPECT_FLOAT_EQ(sim_->GetHead().warmUpStep, c.warmUpStep) << c.head;
    }
}

TEST_F(PonytailSimTest, NarrowSegmentsAreWidenedBeforeTheirMass)
{
    ASSERT_TRUE(Build(datagen::SamplePonytailSpec()));
    // Half-widths 3, 0, 3, 3, 3 and half-heights 2: each clamped to at least
    // 5 for the means, so every size is raised to at least 2.5.
    const double L = 10.0, drag = 0.01 * 30.0;
    struct Expect {
        double w, h;
    };
    const Expect sizes[5] = {{3, 2.5}, {2.5, 2.5}, {3, 2.5}, {3, 2.5}, {3, 2.5}};
    for (DWORD i = 0; i < 5; ++i) {
        const auto& seg = sim_->GetSegment(i);
        EXPECT_FLOAT_EQ(seg.halfWidth, static_cast<float>(sizes[i].w)) << i;
        EXPECT_FLOAT_EQ(seg.halfHeight, static_cast<float>(sizes[i].h)) << i;
        // A segment is an elliptic cylinder of density one. Segment 0 gives pi * 10 * 3 * 2.5 =
        // 235.6 for the mass, and the inertia about its long axis is mass / 4 * (9 + 6.25) =
        // 898.3.
        const double mass = kPi * L * sizes[i].w * sizes[i].h;
        const double inertia =
            kPi / 4 * L * sizes[i].w * sizes[i].h * (sizes[i].w * sizes[i].w + sizes[i].h * sizes[i].h);
        EXPECT_NEAR(seg.mass, mass, mass * 1e-6) << i;
        EXPECT_NEAR(seg.inertia, inertia, inertia * 1e-6) << i;
    }
    EXPECT_NEAR(sim_->GetDrag(), drag, 1e-6);
    // Segment 2's joint takes the smaller mass of segments 1 and 2.
    const double m1 = kPi * L * 2.5 * 2.5;
    // Segment 1 is the lighter, 196.35 against 235.6, so k = 196.35 * 49 = 9621. The damping is
    // the critical value 2 * sqrt(m * k), here 14 * m1 = 2749.
    const double k = m1 * 0.5 * 98.0;
    EXPECT_NEAR(sim_->GetSegment(2).stiffness[1], k, k * 1e-6);
    EXPECT_NEAR(sim_->GetSegment(2).damping[1], std::sqrt(4.0 * m1 * k), 1e-2);
    EXPECT_EQ(sim_->GetSegment(2).stiffness[3], 0.0f);
}

TEST_F(PonytailSimTest, FourKeepOutSpringsSurroundTheRootAndOnlyPush)
{
    ASSERT_TRUE(Build(datagen::SamplePonytailSpec()));
    const auto& springs = sim_->GetKeepOuts();
    ASSERT_EQ(springs.size(), 4u);
    // The root's mass is 235.6, so k is about 57727 and the damping sqrt(k * m0 / 4) about 1844.
    // The rest length 10 * sqrt(2) is the distance from a point 10 out from the root to the end of
    // a segment hanging 10 straight down.
    const double m0 = kPi * 10.0 * 3.0 * 2.5;
    const double k = m0 / 10.0 * 0.5 * 4900.0;
    // Root rows: axis (0, -1, 0), row 1 (1, 0, 0), row 2 (0, 0, 1).
    const float points[4][3] = {{10, 0, 0}, {-10, 0, 0}, {0, 0, -10}, {0, 0, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(springs[i].point.x, points[i][0]) << i;
        EXPECT_FLOAT_EQ(springs[i].point.z, points[i][2]) << i;
        EXPECT_NEAR(springs[i].k, k, k * 1e-6);
        EXPECT_NEAR(springs[i].c, std::sqrt(k * m0 * 0.25), 1e-2);
        EXPECT_NEAR(springs[i].rest, 10.0 * 1.4142135, 1e-4);
    }
    std::vector<CPonytailSimulation::SRecord> records(5);
    for (auto& r : records) r = CPonytailSimulation::SRecord{};
    // The end of segment 0 (segment 1's origin) 12 from spring 0's point.
    D3DXMATRIX& next = sim_->MutableSegmentMatrix(1);
    // Row 3 of a matrix holds its translation. The spring's point is (10, 0, 0), so the end lies
    // straight below it and the force has no x part. The spring is 14.142 - 12 = 2.142 short of
    // its rest length and pushes the end further down with about 123659.
    next.m[3][0] = 10.0f, next.m[3][1] = -12.0f, next.m[3][2] = 0.0f;
    sim_->ApplyKeepOutSpring(springs[0], records.data());
    EXPECT_NEAR(records[0].force.y, -(10.0 * std::sqrt(2.0) - 12.0) * k, 1e-1);
    EXPECT_NEAR(records[0].force.x, 0.0, 1e-3);
    // Farther than the rest length: nothing.
    records[0] = CPonytailSimulation::SRecord{};
    // Now 15 away, beyond 14.142. A two-sided spring would pull the end back up here. The record
    // was cleared first, so a force found in it could only come from this call.
    next.m[3][1] = -15.0f;
    sim_->ApplyKeepOutSpring(springs[0], records.data());
    EXPECT_EQ(records[0].force.y, 0.0f);
}

TEST_F(PonytailSimTest, PinnedTipFollowsFrameB)
{
    ASSERT_TRUE(Build(datagen::SamplePonytailSpec()));
    for (int step = 0; step < 20; ++step) {
        // Frame 2 turns about z and drifts a little more each time, reaching 0.38 radians and
        // (9.5, 3.8) at the last step. It is moved before Step and the target is read after it, so
        // the tip and its target belong to the same pose.
        MatrixRotationAxisCosSin(&skeleton_.frames[2], D3DXVECTOR4(0, 0, 1, 0), std::cos(0.02f * step),
                                 std::sin(0.02f * step));
        skeleton_.frames[2].m[3][0] = 0.5f * step;
        skeleton_.frames[2].m[3][1] = 0.2f * step;
        sim_->Step();
        const D3DXMATRIX target = sim_->TipTarget(1);
        const D3DXVECTOR4 tip = sim_->GetEndPoint(4);
        EXPECT_NEAR(tip.x, target.m[3][0], 2e-3) << step;
        EXPECT_NEAR(tip.y, target.m[3][1], 2e-3) << step;
        EXPECT_NEAR(tip.z, target.m[3][2], 2e-3) << step;
    }
}

TEST_F(PonytailSimTest, SingleSegmentKeepsItsLengthAndStopsWhenTooFast)
{
    datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
    // The first chain shrinks to segment 0 alone, while the second keeps segments 3 and 4. A lone
    // segment has no following joint to hold its length, so the length is checked after every
    // step.
    spec.chains = {{0, 1, 0, 0, 0}, {3, 2, 1, 0, 2}};
    spec.params.bytes[0] = 1;  // one sub-step: h = 1 / 60
    ASSERT_TRUE(Build(spec));
    for (int i = 0; i < 10; ++i) {
        sim_->Step();
        EXPECT_FLOAT_EQ(sim_->GetSegment(0).length, 10.0f) << i;
    }
    // |v|^2 h^2 > l^2: stopped outright.
    sim_->GetSegment(0).velocity = D3DXVECTOR4(5000, 0, 0, 0);
    sim_->Step();
    const D3DXVECTOR4 v = sim_->GetSegment(0).velocity;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // Slower: damped by 1 / (1 + s / 2), not stopped, without an axial part.
    sim_->GetSegment(0).velocity = D3DXVECTOR4(100, 0, 0, 0);
    sim_->Step();
    const D3DXVECTOR4 w = sim_->GetSegment(0).velocity;
    EXPECT_GT(std::fabs(w.x), 10.0f);
    const D3DXMATRIX& m = sim_->GetSegmentMatrix(0);
    // Row 0 of the segment's matrix is its axis. A zero dot product means the remaining velocity
    // only swings the segment and neither stretches nor shortens it.
    EXPECT_NEAR(w.x * m.m[0][0] + w.y * m.m[0][1] + w.z * m.m[0][2], 0.0, 1e-3);
}

TEST_F(PonytailSimTest, FastLastSegmentLosesItsTwistRate)
{
    ASSERT_TRUE(Build(datagen::SamplePonytailSpec()));
    // Gets any pending reset out of the way, so that the rates written next are not wiped by it.
    sim_->Step();
    // Two sub-steps: h = 1 / 120, so 200 turns more than a quarter.
    sim_->GetSegment(1).twist = 200.0f;
    sim_->GetSegment(2).twist = 200.0f;
    sim_->Step();
    EXPECT_LT(std::fabs(sim_->GetSegment(2).twist), 50.0f);
    EXPECT_GT(sim_->GetSegment(1).twist, 100.0f);
}

TEST_F(PonytailSimTest, OverStretchProjectsUnpinnedChainsToRestLength)
{
    datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
    spec.params.bytes[0] = 1;
    ASSERT_TRUE(Build(spec));
    sim_->Step();
    // Segment 1's origin pulled 5 further: segment 0 is 15 long (> 12).
    sim_->MutableSegmentMatrix(1).m[3][1] -= 5.0f;
    sim_->Step();
    EXPECT_TRUE(sim_->WasOverStretched());
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_NEAR(sim_->GetSegment(i).length, 10.0f, 1e-5) << i;
        // The stored inverse belongs to the rebuilt frame.
        D3DXMATRIX product;
        // A frame times its inverse is the identity. A stale inverse from before the projection
        // would show up here even where the lengths are right.
        D3DXMatrixMultiply(&product, &sim_->GetSegmentMatrix(i), &sim_->GetSegment(i).inverse);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-4) << i;
        const D3DXVECTOR4 end = sim_->GetEndPoint(i);
        // Each segment has to end where the next one begins. Segment 2 is the free tip and has no
        // follower to compare with.
        if (i < 2) {
            const D3DXMATRIX& next = sim_->GetSegmentMatrix(i + 1);
            EXPECT_NEAR(end.x, next.m[3][0], 1e-4);
            EXPECT_NEAR(end.y, next.m[3][1], 1e-4);
        }
    }
}

TEST_F(PonytailSimTest, SkinnedMeshAtRestIsTheRestMesh)
{
    ASSERT_TRUE(Build(datagen::SamplePonytailSpec()));
    // Placed without a step, so gravity and springs have not moved anything and the skinning alone
    // decides the result.
    sim_->PlaceAtRest();
    std::vector<SClothSkinnedVertex> out(12);
    sim_->SkinMesh(out.data());
    const datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
    for (DWORD v = 0; v < 12; ++v) {
        EXPECT_NEAR(out[v].position.x, spec.vertices[v].position[0], 1e-4) << v;
        EXPECT_NEAR(out[v].position.y, spec.vertices[v].position[1], 1e-4) << v;
        EXPECT_NEAR(out[v].normal.z, 1.0, 1e-5) << v;
    }
}

TEST_F(PonytailSimTest, SetUpLimits)
{
    // Frame 2 of the pinned chain outside a two-frame skeleton.
    Skeleton small(2);
    // Only frames 0 and 1 exist here, so SetUp has to refuse the chain instead of asking for frame
    // 2 later.
    enginetest::CCallbackBoneConnector connector = small.Connector();
    EXPECT_FALSE(Build(datagen::SamplePonytailSpec(), nullptr, &connector));
    // A warm-up of step 0 and duration 1 second returns at once.
    datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
    spec.params.warmUp = 1.0f;
    // A loop that counted the warm-up down by this step would never finish the second.
    spec.params.warmUpStep = 0.0f;
    ASSERT_TRUE(Build(spec));
    sim_->Step();
    EXPECT_EQ(sim_->GetHead().resetPending, 0u);
    // Inactive ponytails keep their shape.
    sim_->SetActive(FALSE);
    // Taken before the anchor frame jumps to x = 30. The comparison is exact because an inactive
    // Step should not integrate at all.
    const D3DXVECTOR4 before = sim_->GetEndPoint(2);
    skeleton_.frames[0].m[3][0] = 30.0f;
    sim_->Step();
    EXPECT_EQ(sim_->GetEndPoint(2).x, before.x);
}

}  // namespace

namespace {

TEST_F(PonytailSimTest, ChainsSwingBehindAMovingCharacterAndKeepTheirLengths)
{
    ASSERT_TRUE(Build(datagen::SamplePonytailSpec()));
    sim_->Step();
    const D3DXVECTOR4 rest = sim_->GetEndPoint(2);
    float swing = 0.0f;
    for (int step = 0; step < 30; ++step) {
        // The shift per step grows by 0.05, a constant acceleration of 0.05 * 60 * 60 = 180 along
        // +x. After 30 steps the frames have moved 21.75 in total.
        for (D3DXMATRIX& frame : skeleton_.frames) frame.m[3][0] += 0.05f * step;
        sim_->Update(1.0f / 60);
        for (DWORD i = 0; i < 5; ++i) {
            const auto& seg = sim_->GetSegment(i);
            ASSERT_TRUE(std::isfinite(seg.length) && std::isfinite(seg.velocity.x)) << i;
            EXPECT_NEAR(seg.length, 10.0f, 10.0f * 0.2f) << step << " " << i;
        }
        // Keeps the largest lag over the run, since the chain may already be swinging back at the
        // last step.
        swing = std::max(swing, rest.x - sim_->GetEndPoint(2).x);
    }
    // The character accelerates along +x: the free tip trails toward -x in
    // the anchor's space.
    EXPECT_GT(swing, 0.5f);
}

}  // namespace

namespace {

// The character accelerates along +x so that the free chain trails toward
// -x; a half-space x < -0.5 (its local z along world x) stops it in the
// joint-point and segment modes, and nothing stops it without collisions.
TEST_F(PonytailSimTest, TrailingChainStopsAtAHalfSpaceInTheContactModes)
{
    for (BYTE mode : {0, 1, 2}) {
        datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
        spec.params.bytes[2] = mode;
        spec.params.warmUp = 0.0f;
        // The third row puts local z on world x and the fourth puts the boundary at x = -0.5.
        spec.colliders = {datagen::ColliderDefSpec{
            0, 3, -1, {1, 1, 1, 0}, datagen::RowsMat4({0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {-0.5f, 0, 0, 1})}};
        // The previous mode left the frames 39 further along x. Resetting them before Build gives
        // each mode the same start.
        for (D3DXMATRIX& frame : skeleton_.frames) SetMatrixIdentity(&frame);
        ASSERT_TRUE(Build(spec)) << int(mode);
        sim_->Step();
        float lowest = 0.0f;
        for (int step = 0; step < 40; ++step) {
            for (D3DXMATRIX& frame : skeleton_.frames) frame.m[3][0] += 0.05f * step;
            sim_->Update(1.0f / 60);
            for (DWORD i = 0; i < 3; ++i) lowest = std::min(lowest, sim_->GetEndPoint(i).x);
        }
        // Mode 0 proves that the chain would pass the plane by a clear margin. The contact modes
        // may sink in by at most 0.1.
        if (mode == 0)
            EXPECT_LT(lowest, -1.0f);
        else
            EXPECT_GT(lowest, -0.6f) << int(mode);
    }
}

}  // namespace

namespace {

// The segment boxes of mode 3 meet ellipsoids: a ball in the trailing
// chain's way keeps its end points out, which it does not without
// collisions.
TEST_F(PonytailSimTest, SegmentBoxesMeetAnEllipsoidInTheirWay)
{
    float depth[2] = {0.0f, 0.0f};
    for (BYTE mode : {0, 3}) {
        datagen::PonytailFileSpec spec = datagen::SamplePonytailSpec();
        spec.params.bytes[2] = mode;
        spec.params.warmUp = 0.0f;
        spec.colliders = {datagen::ColliderDefSpec{
            0, 0, -1, {4, 4, 4, 0}, datagen::RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-5.0f, -20, 0, 1})}};
        for (D3DXMATRIX& frame : skeleton_.frames) SetMatrixIdentity(&frame);
        ASSERT_TRUE(Build(spec)) << int(mode);
        sim_->Step();
        // Index 0 holds the run without collisions, index 1 the one with boxes.
        float& deepest = depth[mode == 3];
        for (int step = 0; step < 40; ++step) {
            for (D3DXMATRIX& frame : skeleton_.frames) frame.m[3][0] += 0.05f * step;
            sim_->Update(1.0f / 60);
            for (DWORD i = 0; i < 3; ++i) {
                const D3DXVECTOR4 e = sim_->GetEndPoint(i);
                const float dx = e.x + 5.0f, dy = e.y + 20.0f;
                // Radius 4 minus the distance to the ball's centre at (-5, -20, 0): positive
                // inside, negative outside. Starting from 0, the maximum ignores end points that
                // stay clear.
                deepest = std::max(deepest, 4.0f - std::sqrt(dx * dx + dy * dy + e.z * e.z));
            }
        }
    }
    // The free run must really enter the ball, or the comparison below would prove nothing. The
    // boxes are what collides, not the end points, so a smaller depth is accepted in mode 3 rather
    // than none.
    EXPECT_GT(depth[0], 1.0f);
    EXPECT_LT(depth[1], depth[0] / 2);
}

}  // namespace
