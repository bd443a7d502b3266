// Colliders, the scratch stack and the cloth simulation: their limits,
// edge cases and closed formulas (evaluated here in double precision).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cloth_data.h"
#include "engine3d/cloth/clothcollider.h"
#include "engine3d/cloth/clothsim.h"
#include "engine3d/core/math3d.h"
#include "cloth_skeleton.h"
#include "../core/shared_bytes.h"

namespace {

using enginetest::SharedBytes;

using enginetest::Skeleton;

// A loaded (fixed-up) file that outlives the simulation over it.
struct Loaded {
    // Copies the bytes into a shared buffer and fixes them up there, in place. The result is kept
    // in ok, not asserted, because a constructor cannot use ASSERT; the caller checks for 1 before
    // using Image().
    explicit Loaded(const datagen::Bytes& bytes, bool cloth = true) : shared(bytes)
    {
        auto* image = static_cast<BYTE*>(shared.buffer);
        ok = cloth ? FixUpClothFile(image, shared.size) : FixUpPonytailFile(image, shared.size);
    }
    const BYTE* Image() const { return static_cast<const BYTE*>(shared.buffer); }
    SharedBytes shared;
    int ok = 0;
};

// Builds a ready collider definition: the same radius on all three axes and a local matrix that
// only shifts. The matrices work on row vectors, so the shift goes in row 3. PrepareColliderDef
// comes last because it has to see the finished shape, radii and matrix.
SColliderDef Def(DWORD shape, float radius, float x, float y, float z, int key = -1, DWORD bone = 0)
{
    SColliderDef d{};
    d.bone = bone;
    d.shape = shape;
    d.key = key;
    d.radius[0] = d.radius[1] = d.radius[2] = radius;
    SetMatrixIdentity(&d.local);
    d.local.m[3][0] = x;
    d.local.m[3][1] = y;
    d.local.m[3][2] = z;
    PrepareColliderDef(&d);
    return d;
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    SetMatrixIdentity(&m);
    return m;
}

// ---------------------------------------------------------------------------
// Scratch stack and connectors

TEST(ClothScratchTest, PushesPopInReverseAndTheBufferGoesWithItsLastUser)
{
    // The stack is static and shared by the whole process, so the sizes below hold only if no
    // earlier test left a user behind.
    ASSERT_EQ(CClothScratchStack::GetUserCount(), 0);
    CClothScratchStack::AddUser(100);
    // A request of 100 bytes is below the minimum, so the buffer gets the minimum size instead.
    EXPECT_EQ(CClothScratchStack::GetSize(), CClothScratchStack::kMinimumSize);
    EXPECT_EQ(CClothScratchStack::PushSize(1), 16u);
    // Rounding 13 up to a multiple of 16 would give 16. The answer 32 shows that a push adds some
    // bytes of its own before it rounds. In the same way the 40 byte push below takes 48, which is
    // the distance from a to b.
    EXPECT_EQ(CClothScratchStack::PushSize(13), 32u);
    void* a = CClothScratchStack::Push(40);
    void* b = CClothScratchStack::Push(8);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(static_cast<BYTE*>(b) - static_cast<BYTE*>(a), 48);
    // Growing waits for an empty stack; a push that does not fit fails.
    EXPECT_FALSE(CClothScratchStack::Reserve(1 << 20));
    // The failed push must leave nothing on the stack. The next Pop therefore removes b and not a
    // phantom entry, and the 48 bytes still in use are those of a.
    EXPECT_EQ(CClothScratchStack::Push(1 << 20), nullptr);
    CClothScratchStack::Pop();
    EXPECT_EQ(CClothScratchStack::GetUsed(), 48u);
    CClothScratchStack::Pop();
    EXPECT_EQ(CClothScratchStack::GetUsed(), 0u);
    EXPECT_TRUE(CClothScratchStack::Reserve(1 << 20));
    EXPECT_GE(CClothScratchStack::GetSize(), static_cast<std::size_t>(1 << 20));
    // A second user joins, so the first RemoveUser has to keep the buffer and the second has to
    // free it.
    CClothScratchStack::AddUser(0);
    CClothScratchStack::RemoveUser();
    EXPECT_GT(CClothScratchStack::GetSize(), 0u);
    CClothScratchStack::RemoveUser();
    EXPECT_EQ(CClothScratchStack::GetSize(), 0u);
}

TEST(ClothConnectorTest, ProductsAndInversesOfTheFrameMatrices)
{
    Skeleton skeleton(2);
    // Cosine 0 and sine 1 make a quarter turn about z. The shift is put in afterwards, so the
    // frame has both a rotation and a translation to invert.
    MatrixRotationAxisCosSin(&skeleton.frames[1], D3DXVECTOR4(0, 0, 1, 0), 0.0f, 1.0f);
    skeleton.Move(1, 5, 6, 7);
    enginetest::CCallbackBoneConnector connector = skeleton.Connector();
    D3DXMATRIX inverse, product, other;
    connector.GetInverseBoneMatrix(1, &inverse);
    // A matrix commutes with its inverse, so this check holds for either order of the factors. The
    // order is pinned down by the MultiplyByRest check below, where a turn about x meets a turn
    // about z and swapping them would change the result.
    connector.BoneTimes(1, &product, inverse);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6);
    MatrixRotationAxisCosSin(&other, D3DXVECTOR4(1, 0, 0, 0), 0.0f, 1.0f);
    connector.MultiplyByRest(1, &product, other);
    D3DXMATRIX expected;
    D3DXMatrixMultiply(&expected, &other, &skeleton.frames[1]);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(product.m[r][c], expected.m[r][c]);
    enginetest::CIdentityBoneConnector null;
    // The identity connector has no skeleton, so bone 3 is as good as any. The product still holds
    // the previous result, so equality with other proves that the call wrote it.
    null.MultiplyByBone(3, &product, other);
    EXPECT_TRUE(product == other);
}

// ---------------------------------------------------------------------------
// Colliders

TEST(ClothColliderTest, ShapeTwoIsPlacedAndMovedButNeverCollides)
{
    Skeleton skeleton(2);
    enginetest::CCallbackBoneConnector connector = skeleton.Connector();
    const SColliderDef def = Def(COLLIDER_NONE, 10.0f, 0, 0, 0, -1, 1);
    CClothCollider collider(&def, &connector);
    // A collider is driven in a fixed order: PlaceCurrent sets the starting pose, BeginStep takes
    // up the moved bone, PrepareSubSteps divides the motion, and one AdvanceSubStep per sub-step
    // carries it out. Here two advances bring the placement to the bone's new x of 3.
    collider.PlaceCurrent(Identity());
    skeleton.Move(1, 3, 0, 0);
    collider.BeginStep();
    collider.PrepareSubSteps(2, 0.1f, Identity());
    collider.AdvanceSubStep();
    collider.AdvanceSubStep();
    EXPECT_FLOAT_EQ(collider.GetCurrent().placement.m[3][0], 3.0f);
    // The particle sits exactly at the moved centre, 10 units deep if the shape had a surface, so
    // a refusal can only come from the shape type.
    D3DXVECTOR4 d(0, 0, 0, 0), p(3, 0, 0, 1);
    SClothContact contact{};
    EXPECT_FALSE(collider.ParticleContact(p, &d, &contact, 1.0f));
    EXPECT_FALSE(collider.PushOutAlong(&p, D3DXVECTOR4(0, 1, 0, 0)));
}

TEST(ClothColliderTest, SubStepsCutTheMotionIntoEqualTurnsAndShifts)
{
    Skeleton skeleton(1);
    enginetest::CCallbackBoneConnector connector = skeleton.Connector();
    const SColliderDef def = Def(COLLIDER_ELLIPSOID, 1.0f, 0, 0, 0);
    for (int n : {1, 2, 3, 4}) {
        // The frame goes back to identity before PlaceCurrent, otherwise the second and later
        // values of n would start from the already turned bone and see no motion.
        SetMatrixIdentity(&skeleton.frames[0]);
        CClothCollider collider(&def, &connector);
        collider.PlaceCurrent(Identity());
        // The bone turns 90 degrees about z and moves 8 along x.
        MatrixRotationAxisCosSin(&skeleton.frames[0], D3DXVECTOR4(0, 0, 1, 0), 0.0f, 1.0f);
        skeleton.Move(0, 8, 0, 0);
        collider.BeginStep();
        collider.PrepareSubSteps(n, 1.0f, Identity());
        for (int k = 1; k <= n; ++k) {
            collider.AdvanceSubStep();
            const D3DXMATRIX& m = collider.GetCurrent().placement;
            // Row 0 is the image of the x axis, (cos, sin, 0) for a turn about z, so atan2 gives
            // the angle so far. With n = 4 and k = 1 that is 22.5 degrees and a shift of 2; at k =
            // n the collider must stand on the bone itself.
            const double angle = std::atan2(m.m[0][1], m.m[0][0]);
            EXPECT_NEAR(angle, (3.14159265358979 / 2) * k / n, 1e-4) << n << " " << k;
            EXPECT_NEAR(m.m[3][0], 8.0 * k / n, 1e-4) << n << " " << k;
        }
    }
}

// Checks that ReduceRotation turns a rotation by an angle into one by angle / n about the same
// axis, for example 2.5 radians with n = 5 into 0.5. The angle 2.5 is included because its cosine
// is negative. Only the 3x3 part is compared.
TEST(ClothColliderTest, ReducedRotationMatchesTheClosedForm)
{
    for (double angle : {0.3, 1.0, 2.5}) {
        for (int n : {2, 3, 5}) {
            D3DXMATRIX m;
            SetMatrixIdentity(&m);
            // The axis (1, 2, 3) has length sqrt(14) and is divided by it, since the closed form
            // needs a unit axis.
            const double len = std::sqrt(14.0);
            const D3DXVECTOR4 axis(static_cast<float>(1 / len), static_cast<float>(2 / len),
                                   static_cast<float>(3 / len), 0.0f);
            MatrixFromAxisCosSin(&m, axis, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
            ReduceRotation(&m, n);
            D3DXMATRIX expected;
            SetMatrixIdentity(&expected);
            MatrixFromAxisCosSin(&expected, axis, static_cast<float>(std::cos(angle / n)),
                                 static_cast<float>(std::sin(angle / n)));
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], expected.m[r][c], 2e-4) << angle << "/" << n;
        }
    }
}

TEST(ClothColliderTest, ParticleInsideASphereEndsOnItsSurface)
{
    Skeleton skeleton(1);
    enginetest::CCallbackBoneConnector connector = skeleton.Connector();
    const SColliderDef def = Def(COLLIDER_ELLIPSOID, 10.0f, 0, 0, 0);
    CClothCollider collider(&def, &connector);
    collider.PlaceCurrent(Identity());
    // Moving into a resting sphere: stopped where the path enters it.
    collider.BeginStep();
    collider.PrepareSubSteps(1, 0.1f, Identity());
    collider.AdvanceSubStep();
    const D3DXVECTOR4 p(0, 15, 0, 1);
    // The displacement is both input and output: ParticleContact shortens it so that p + d lies on
    // the surface. Uncut, the particle would end at (2, 5), about 5.4 from the centre and so well
    // inside radius 10.
    D3DXVECTOR4 d(2, -10, 0, 0);
    SClothContact contact{};
    ASSERT_TRUE(collider.ParticleContact(p, &d, &contact, 0.0f));
    const double x = p.x + d.x, y = p.y + d.y, z = p.z + d.z;
    EXPECT_NEAR(std::sqrt(x * x + y * y + z * z), 10.0, 1e-4);
    // It stops where the path enters: |p + t d| = 10 for the smaller t.
    const double t = (150.0 - std::sqrt(150.0 * 150.0 - 104.0 * 125.0)) / 104.0;
    // Squaring |p + t d| = 10 gives 104 t^2 - 300 t + 125 = 0. The smaller root is about 0.505, so
    // the particle stops near (1.01, 9.95).
    EXPECT_NEAR(x, 2.0 * t, 1e-4);
    EXPECT_NEAR(y, 15.0 - 10.0 * t, 1e-4);
    // The path lies in the xy plane through the centre, so the normal has no z part and x and y
    // alone must make a unit vector.
    EXPECT_NEAR(contact.normal.x * contact.normal.x + contact.normal.y * contact.normal.y, 1.0, 1e-5);
    // A sphere moving into a resting particle: without sliding the particle
    // only follows the surface.
    skeleton.Move(0, 0, 4, 0);
    collider.BeginStep();
    collider.PrepareSubSteps(1, 0.1f, Identity());
    collider.AdvanceSubStep();
    // The point at y = 12 is outside the old surface, whose top is at 10, but inside the new one,
    // whose top is at 14. The zero displacement must therefore come back as 2 upward.
    const D3DXVECTOR4 q(0, 12, 0, 1);
    D3DXVECTOR4 still(0, 0, 0, 0);
    ASSERT_TRUE(collider.ParticleContact(q, &still, &contact, 0.0f));
    EXPECT_NEAR(q.y + still.y, 14.0, 1e-4);
    EXPECT_NEAR(still.x, 0.0, 1e-5);
    // With sliding the particle keeps moving along the surface, outside it.
    D3DXVECTOR4 fixedTo(3, 0, 0, 0), slide(3, 0, 0, 0);
    // Both calls start from the same wish to move 3 along x. That would end at (3, 8) relative to
    // the moved centre, about 8.5 from it and inside, so both must report a contact. They differ
    // only in the last argument, 0 for no sliding and 1 for full sliding.
    ASSERT_TRUE(collider.ParticleContact(q, &fixedTo, &contact, 0.0f));
    ASSERT_TRUE(collider.ParticleContact(q, &slide, &contact, 1.0f));
    EXPECT_GT(slide.x, fixedTo.x + 1.0f);
    // Distances are measured from the sphere's new centre at y = 4.
    const double sy = q.y + slide.y - 4.0;
    EXPECT_GE(std::sqrt(slide.x * slide.x + sy * sy), 10.0 - 1e-4);
}

// The half space fills z below 0 of the collider's own space. PushOutAlong moves a point inside it
// to the plane along the given direction, and a direction too close to the plane is steepened so
// that the point cannot be thrown far sideways.
TEST(ClothColliderTest, HalfSpacePushOutBendsShallowDirectionsToFortyFiveDegrees)
{
    Skeleton skeleton(1);
    enginetest::CCallbackBoneConnector connector = skeleton.Connector();
    const SColliderDef def = Def(COLLIDER_HALF_SPACE, 1.0f, 0, 0, 0);
    CClothCollider collider(&def, &connector);
    collider.PlaceCurrent(Identity());
    struct Case {
        D3DXVECTOR4 dir;
        // The first case starts at depth 1 and rises at 45 degrees, so it lands at x = 1. The
        // second first moves 0.3 times its direction, to (0.3, 0, -1.09), and then rises 1.09 at
        // 45 degrees, landing at x = 1.39. The vertical directions, up or down, leave x at 0.
        double x;  // where the point lands along x
    };
    // Within 45 degrees of the plane: bent to 45 (a small z below the plane
    // first moves the point along the direction).
    const Case cases[] = {{D3DXVECTOR4(1, 0, 0.3f, 0), 1.0},
                          {D3DXVECTOR4(1, 0, -0.3f, 0), 0.3 + 1.09},
                          {D3DXVECTOR4(0, 0, 1, 0), 0.0},
                          {D3DXVECTOR4(0, 0, -1, 0), 0.0}};
    for (const Case& c : cases) {
        D3DXVECTOR4 p(0, 0, -1, 1);
        ASSERT_TRUE(collider.PushOutAlong(&p, c.dir));
        EXPECT_NEAR(p.z, 0.0, 1e-5);
        EXPECT_NEAR(p.x, c.x, 1e-3);
    }
    // A point already above the plane is left alone and reported as no contact.
    D3DXVECTOR4 above(0, 0, 1, 1);
    EXPECT_FALSE(collider.PushOutAlong(&above, D3DXVECTOR4(1, 0, 0, 0)));
}

TEST(ClothColliderTest, SegmentEndBelowAPlaneTurnsOntoItKeepingHeadingAndLength)
{
    Skeleton skeleton(1);
    enginetest::CCallbackBoneConnector connector = skeleton.Connector();
    const SColliderDef plane = Def(COLLIDER_HALF_SPACE, 1.0f, 0, 0, 0);
    CClothCollider collider(&plane, &connector);
    collider.PlaceCurrent(Identity());
    D3DXMATRIX segment = Identity();
    // Row 0 of the segment matrix is its axis, so the end lies at origin + length * row 0. It
    // starts at z = 1 - 5 * 0.8 = -3, below the plane.
    const D3DXVECTOR4 origin(0, 0, 1, 1);
    // Axis (0.48, 0.36, -0.8): heading 0.8 : 0.6 in the plane.
    segment.m[0][0] = 0.48f, segment.m[0][1] = 0.36f, segment.m[0][2] = -0.8f;
    D3DXVECTOR4 v(0, 0, -5, 0), n(0, 0, 0, 0);
    ASSERT_TRUE(collider.SegmentContact(origin, &segment, 5.0f, &v, &n, 0.0f, 60.0f));
    const double ax = segment.m[0][0], ay = segment.m[0][1], az = segment.m[0][2];
    EXPECT_NEAR(ax * ax + ay * ay + az * az, 1.0, 1e-5);
    // The end must rise to z = 0, which needs az = -0.2. The rest of the unit axis, about 0.98,
    // keeps the 0.8 : 0.6 heading, giving about (0.784, 0.588, -0.2).
    EXPECT_NEAR(1.0 + 5.0 * az, 0.0, 1e-5);
    EXPECT_NEAR(ax / ay, 0.48 / 0.36, 1e-4);
    EXPECT_NEAR(n.z, 1.0, 1e-6);
    // The plane rests: the end velocity loses what is not sliding.
    EXPECT_NEAR(v.z, 0.0, 1e-5);
    // Pointing away from an ellipsoid's centre never touches it.
    const SColliderDef ball = Def(COLLIDER_ELLIPSOID, 1.0f, 0, 0, 0);
    CClothCollider sphere(&ball, &connector);
    sphere.PlaceCurrent(Identity());
    D3DXMATRIX away = Identity();
    // The x entry has to be cleared because the identity matrix points the axis along x. The
    // segment then runs from z = 0.5 to 0.8, wholly inside the unit ball, and still counts as no
    // contact.
    away.m[0][0] = 0, away.m[0][2] = 1;
    EXPECT_FALSE(sphere.SegmentContact(D3DXVECTOR4(0, 0, 0.5f, 1), &away, 0.3f, &v, &n, 0.0f, 60.0f));
}

// ---------------------------------------------------------------------------
// Cloth

class ClothSimTest : public ::testing::Test {
protected:
    // Loads the spec and sets up a simulation over it. The simulation reads the image held by
    // file_, so both are kept as members. Null params means that the file's own parameter block is
    // used. A failed ASSERT leaves only this function, not the test that called it.
    void Build(const datagen::ClothFileSpec& spec, const SClothSimParam* params = nullptr)
    {
        file_ = std::make_unique<Loaded>(datagen::MakeClothFile(spec));
        ASSERT_EQ(file_->ok, 1);
        sim_ = std::make_unique<CClothSimulation>();
        ASSERT_TRUE(sim_->SetUp(file_->Image(), file_->shared.size, &connector_, params));
    }
    // The file's parameters with changes.
    SClothSimParam Params(const datagen::ClothFileSpec& spec)
    {
        Loaded copy(datagen::MakeClothFile(spec));
        SClothLayout layout;
        ReadClothLayout(copy.Image(), copy.shared.size, &layout);
        // Returned by value, because the image that the layout was read from goes away with copy.
        return *layout.params;
    }
    // By now the test body's own simulations are gone. Once sim_ is destroyed too, no user of the
    // scratch stack may remain.
    void TearDown() override
    {
        sim_.reset();
        EXPECT_EQ(CClothScratchStack::GetUserCount(), 0);
    }
    // The order of these members matters. The connector is made from the skeleton and so follows
    // it, and destruction runs backwards, so the simulation goes before the file and the connector
    // it uses.
    Skeleton skeleton_{4};
    enginetest::CCallbackBoneConnector connector_ = skeleton_.Connector();
    std::unique_ptr<Loaded> file_;
    std::unique_ptr<CClothSimulation> sim_;
};

// The sample cloth is a grid of five rows of four vertices, 10 units apart, with row 0 (vertices 0
// to 3) fixed. Direction A runs down the rows, so vertex 5 has 1 above it and 9 below.
TEST_F(ClothSimTest, SpringsSkipFixedPairsAndMissingEndsWithTheirConstants)
{
    Build(datagen::SampleClothSpec());
    const auto& springs = sim_->GetSprings();
    ASSERT_FALSE(springs.empty());
    bool across = false;
    for (const auto& s : springs) {
        EXPECT_FALSE(sim_->IsFixed(s.a) && sim_->IsFixed(s.b)) << s.a << "-" << s.b;
        if ((s.a == 1 && s.b == 9) || (s.a == 9 && s.b == 1)) {
            across = true;
            // Vertex 5's prevA-nextA spring: rest 20, k = 4900 / 20.
            EXPECT_NEAR(s.rest, 20.0, 1e-5);
            EXPECT_NEAR(s.k, 4900.0 / 20.0, 1e-3);
            // The damping follows from the stiffness as sqrt(2 k): k = 245 gives about 22.1.
            EXPECT_NEAR(s.c, std::sqrt(2.0 * 4900.0 / 20.0), 1e-3);
        }
    }
    // Without this flag the test would pass even if the spring between 1 and 9 had never been
    // made.
    EXPECT_TRUE(across);
    EXPECT_TRUE(sim_->GetBends().empty());
}

TEST_F(ClothSimTest, ByteThirtyNineMakesBendsAtFixedVertices)
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    spec.params.bytes[3] = 1;
    Build(spec);
    // One bend per fixed vertex toward the row below (the bend along the
    // fixed row has a fixed target and is not made).
    const auto& bends = sim_->GetBends();
    ASSERT_EQ(bends.size(), 4u);
    for (const auto& b : bends) {
        EXPECT_LT(b.b, 4u);
        // End b is the fixed vertex and end a the free one a row below, four indices on.
        EXPECT_EQ(b.a, b.b + 4);
        EXPECT_NEAR(b.k, 4900.0 / 10.0, 1e-3);
        // A bend is damped by sqrt(4 k), unlike the sqrt(2 k) of a spring. The rest length of 10
        // gives k = 490 and a damping of about 44.3.
        EXPECT_NEAR(b.c, std::sqrt(4.0 * 490.0), 1e-3);
    }
    // No spring runs between the fixed vertex's own neighbour pairs.
    for (const auto& s : sim_->GetSprings()) EXPECT_FALSE(s.a == 0 && s.b == 2);
}

TEST_F(ClothSimTest, ShortEdgesFailTheStretchCheck)
{
    Build(datagen::SampleClothSpec());
    sim_->Step();
    // A huge stretch limit rules out edges that are too long, so only a too short edge can still
    // fail. UpdateEdges returns -1 when no edge fails, otherwise the index of the vertex that owns
    // the failing edge.
    sim_->GetHead().stretch = 1e9f;
    EXPECT_EQ(sim_->UpdateEdges(), -1);
    // Vertex 6 is put on top of vertex 5, its neighbour in the row, so the edge owned by 5 has
    // length zero.
    sim_->MutablePositions()[6] = sim_->GetPositions()[5];
    EXPECT_EQ(sim_->UpdateEdges(), 5);
}

TEST_F(ClothSimTest, FixedVerticesFollowTheirSkinGroups)
{
    // Without skin groups the fixed vertices keep their rest positions in
    // the anchor's space, however the skeleton moves.
    datagen::ClothFileSpec bare = datagen::SampleClothSpec();
    // With no skin groups, the motion of frame 1 below has nothing to act through.
    bare.skin.clear();
    Build(bare);
    for (int i = 0; i < 4; ++i) {
        skeleton_.Move(0, 1.0f, 0.5f, 0.0f);
        skeleton_.Move(1, 0.0f, 3.0f, 0.0f);
        sim_->Step();
        for (DWORD v = 0; v < 4; ++v) {
            EXPECT_NEAR(sim_->GetPositions()[v].x, 10.0f * v, 1e-4);
            EXPECT_NEAR(sim_->GetPositions()[v].y, 0.0f, 1e-4);
        }
    }
    // Two half-weight groups on frames 1 and 2: a bone 1 offset by 6 moves
    // the fixed row by 3.
    for (D3DXMATRIX& m : skeleton_.frames) SetMatrixIdentity(&m);
    Build(datagen::SampleClothSpec());
    skeleton_.Move(1, 0.0f, 6.0f, 0.0f);
    // There are 20 grid vertices and two patch particles after them, hence 22 normals. Only the
    // four fixed entries are checked.
    std::vector<D3DXVECTOR4> targets(20), normals(22);
    sim_->SkinFixed(targets.data(), normals.data());
    for (DWORD v = 0; v < 4; ++v) {
        EXPECT_NEAR(targets[v].x, 10.0f * v, 1e-4);
        EXPECT_NEAR(targets[v].y, 3.0f, 1e-4);
        EXPECT_NEAR(normals[v].z, 1.0f, 1e-6);
    }
}

TEST_F(ClothSimTest, PatchParticlesOfBothFormsAgreeWithTheSplineSum)
{
    // These are the uniform cubic B-spline weights at the middle of a span, and they add up to 1.
    // Over columns at 0, 10, 20, 30 and rows at -10 to -40 they place the particle at x = 15, y =
    // -25.
    const double spline[4] = {1.0 / 48, 23.0 / 48, 23.0 / 48, 1.0 / 48};
    double x = 0, y = 0;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            x += spline[i] * spline[j] * 10.0 * i;
            y += spline[i] * spline[j] * -10.0 * (1 + j);
        }
    for (std::uint16_t form : {0, 1}) {
        Build(datagen::SampleClothSpec(form));
        sim_->PlaceAtRest();
        // Particle 21 is the second of the two that follow the 20 grid vertices.
        const D3DXVECTOR4& p = sim_->GetPositions()[21];
        EXPECT_NEAR(p.x, x, 1e-4) << form;
        EXPECT_NEAR(p.y, y, 1e-4) << form;
        EXPECT_NEAR(p.z, 0.5, 1e-5) << form;  // the normal offset
        EXPECT_NEAR(sim_->GetNormals()[21].z, 1.0, 1e-5) << form;
    }
}

TEST_F(ClothSimTest, HangingClothSwingsDownWithinItsStretchLimit)
{
    Build(datagen::SampleClothSpec());
    for (int i = 0; i < 60; ++i) sim_->Update(1.0f / 60.0f);
    for (DWORD v = 0; v < 20; ++v) {
        const D3DXVECTOR4& p = sim_->GetPositions()[v];
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << v;
    }
    // Every thread edge stays within the stretch ratio after a step.
    for (const auto& rec : sim_->GetVertexRecords()) {
        // A negative index means that there is no neighbour on that side, as at the cloth's edge,
        // so there is no length to check.
        if (rec.neighbour->nextA >= 0) {
            // For a rest length of 10 the limit is 11, with a small allowance for rounding.
            EXPECT_LE(rec.lenA, rec.neighbour->restA * 1.1f + 1e-3f) << rec.index;
        }
        if (rec.neighbour->nextB >= 0) {
            EXPECT_LE(rec.lenB, rec.neighbour->restB * 1.1f + 1e-3f) << rec.index;
        }
    }
}

TEST_F(ClothSimTest, AnAnchorJumpOfMoreThanHundredUnitsResets)
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    // Without a warm-up a reset leaves the cloth at its start, so the two simulations can be
    // compared directly.
    spec.params.warmUp = 0.0f;
    Build(spec);
    CClothSimulation fresh;
    Loaded copy(datagen::MakeClothFile(spec));
    ASSERT_TRUE(fresh.SetUp(copy.Image(), copy.shared.size, &connector_, nullptr));
    for (int i = 0; i < 10; ++i) sim_->Step();
    skeleton_.Move(0, 101.0f, 0.0f, 0.0f);
    sim_->Step();
    fresh.Step();  // a reset from the same anchor
    for (DWORD v = 0; v < 22; ++v) {
        EXPECT_NEAR(sim_->GetPositions()[v].x, fresh.GetPositions()[v].x, 1e-4) << v;
        EXPECT_NEAR(sim_->GetPositions()[v].y, fresh.GetPositions()[v].y, 1e-4) << v;
    }
    // 99 units: carried on (no reset).
    skeleton_.Move(0, 99.0f, 0.0f, 0.0f);
    for (int i = 0; i < 5; ++i) sim_->Step();
    fresh.RequestReset();
    fresh.Step();
    double differ = 0;
    // Only the free vertices count, since the fixed row is placed by the skeleton in both
    // simulations. A difference shows that sim_ kept its swing while fresh started over.
    for (DWORD v = 4; v < 20; ++v) differ += std::fabs(sim_->GetPositions()[v].y - fresh.GetPositions()[v].y);
    EXPECT_GT(differ, 1e-3);
}

TEST_F(ClothSimTest, StrongAccelerationCarriesTheClothRigidly)
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    spec.params.warmUp = 0.0f;
    // Drag is switched off so that the comparison with the unmoved reference depends on inertia
    // alone.
    spec.params.normalDrag = spec.params.drag = 0.0f;
    // 20000 units/s^2 lies between the carry and the reset limits; 10000
    // swings the cloth.
    for (double accel : {20000.0, 10000.0}) {
        for (D3DXMATRIX& m : skeleton_.frames) SetMatrixIdentity(&m);
        Build(spec);
        Skeleton still(4);
        enginetest::CCallbackBoneConnector stillConnector = still.Connector();
        CClothSimulation reference;
        Loaded copy(datagen::MakeClothFile(spec));
        ASSERT_TRUE(reference.SetUp(copy.Image(), copy.shared.size, &stillConnector, nullptr));
        // The first step is the reset; the others let both cloths run alike before the jolt.
        for (int i = 0; i < 3; ++i) {
            sim_->Step();
            reference.Step();
        }
        // From rest, moving d in one step of n sub-steps is an acceleration
        // of 2 d / (h^2 n (n + 1)).
        const double dt = 1.0 / 60.0, n = 4.0, h = dt / n;
        // Under constant acceleration the sub-steps cover h^2 a times 1, 2, ... n, which adds up
        // to h^2 a n (n + 1) / 2. For 20000 with h = 1/240 that is about 3.47 units, far below the
        // 100 unit jump that causes a reset.
        const double d = accel * h * h * n * (n + 1) / 2.0;
        // Every frame moves by the same amount, so the skinned row does not shift against the
        // anchor. Positions are in the anchor's space, so a cloth carried rigidly must match the
        // reference.
        for (DWORD frame = 0; frame < 4; ++frame) skeleton_.Move(frame, static_cast<float>(d), 0.0f, 0.0f);
        sim_->Step();
        reference.Step();
        double differ = 0;
        for (DWORD v = 0; v < 20; ++v)
            differ = std::max<double>(differ, std::fabs(sim_->GetPositions()[v].x - reference.GetPositions()[v].x) +
                                                  std::fabs(sim_->GetPositions()[v].y - reference.GetPositions()[v].y));
        if (accel > 15680.0) {
            EXPECT_LT(differ, 1e-3);
            // A carried cloth reports the average velocity of the step, d / dt, about 208.3. Below
            // the limit the velocity builds up over the sub-steps instead and ends at accel * dt,
            // about 166.7.
            EXPECT_NEAR(sim_->GetAnchorVelocity().x, accel * (n + 1) * h / 2.0, 0.5);
        } else {
            EXPECT_GT(differ, 1e-2);
            EXPECT_NEAR(sim_->GetAnchorVelocity().x, accel * dt, 0.5);
        }
    }
}

TEST_F(ClothSimTest, DisabledCollidersStopTesting)
{
    // A sphere of key 7 sits under the free vertex 17's fall.
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    spec.colliders.clear();
    spec.params.warmUp = 0.0f;
    // Vertex 17 rests at (10, -40), only 5 from this centre and so already 1 inside the radius of
    // 6. An enabled collider has to push it out, and a disabled one leaves it there.
    datagen::ColliderDefSpec ball{
        0, 0, 7, {6, 6, 6, 0}, datagen::RowsMat4({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, -45, 0, 1})};
    spec.colliders = {ball};
    for (bool enabled : {true, false}) {
        Build(spec);
        sim_->AddColliders(&connector_, 7);
        // Adding the same key again must not create a second entry.
        sim_->AddColliders(&connector_, 7);
        ASSERT_EQ(sim_->GetColliderList().size(), 1u);
        sim_->EnableColliders(7, enabled ? TRUE : FALSE);
        EXPECT_EQ(sim_->AnyColliderEnabled(), enabled);
        double inside = 0;
        for (int i = 0; i < 90; ++i) {
            sim_->Step();
            const D3DXVECTOR4& p = sim_->GetPositions()[17];
            const double dx = p.x - 10.0, dy = p.y + 45.0, dz = p.z;
            // Keeps the deepest penetration seen, radius minus distance; it stays 0 while the
            // vertex is outside.
            inside = std::max(inside, 6.0 - std::sqrt(dx * dx + dy * dy + dz * dz));
        }
        if (enabled)
            EXPECT_LT(inside, 0.5);
        else
            EXPECT_GT(inside, 0.5);
    }
}

TEST_F(ClothSimTest, FrameTimeSetsTheSubStepsForOneStep)
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    // A full step of 1/30 second has 3 sub-steps, so one lasts 1/90. A frame of 1/60 spans 1.5 of
    // them and takes 2, and 1/1000 spans 0.09 and takes 1. Zero and 1e-7 are too short to use and
    // fall back to the full 3.
    spec.params.rate = 30.0f;
    spec.params.bytes[0] = 3;
    Build(spec);
    sim_->Step();  // the reset
    struct Case {
        float dt;
        int subSteps;
    };
    for (const Case& c :
         {Case{1.0f / 30, 3}, Case{1.0f / 60, 2}, Case{1.0f / 1000, 1}, Case{0.0f, 3}, Case{1e-7f, 3}}) {
        sim_->Update(c.dt);
        EXPECT_EQ(sim_->GetLastStepSubSteps(), c.subSteps) << c.dt;
        // The frame time applies to a single step: the stored sub-step count and time step must
        // read as before.
        EXPECT_EQ(sim_->GetHead().subSteps, 3);
        EXPECT_FLOAT_EQ(sim_->GetHead().timeStep, 1.0f / 30);
    }
}

TEST_F(ClothSimTest, ParameterLimitsAtSetUp)
{
    // No parameter block in the file and none given: no simulation.
    datagen::ClothFileSpec bare = datagen::SampleClothSpec();
    bare.hasParams = false;
    Loaded file(datagen::MakeClothFile(bare));
    ASSERT_EQ(file.ok, 1);
    CClothSimulation sim;
    EXPECT_FALSE(sim.SetUp(file.Image(), file.shared.size, &connector_, nullptr));
    SClothSimParam params = Params(datagen::SampleClothSpec());
    // The same object can be set up after a failed attempt, and the caller's parameters stand in
    // for the block that the file lacks.
    EXPECT_TRUE(sim.SetUp(file.Image(), file.shared.size, &connector_, &params));
    // A frame beyond the skeleton: skin group 2 of 2 frames.
    Skeleton small(2);
    enginetest::CCallbackBoneConnector smallConnector = small.Connector();
    EXPECT_FALSE(sim.SetUp(file.Image(), file.shared.size, &smallConnector, &params));
    // A warm-up of step 0 and duration 1 second returns at once.
    params.warmUp = 1.0f;
    // Time that advances by 0 would never reach the 1 second of warm-up, so a plain loop over it
    // would hang.
    params.warmUpStep = 0.0f;
    ASSERT_TRUE(sim.SetUp(file.Image(), file.shared.size, &connector_, &params));
    sim.Step();
    // The pending reset was carried out by the step, so the warm-up did come to an end.
    EXPECT_EQ(sim.GetHead().resetPending, 0u);
    sim.Destroy();
}

}  // namespace
