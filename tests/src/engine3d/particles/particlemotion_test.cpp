// Motion modules over generated groups: the translation integrator and its
// forces, the stable drag, the velocity taken from the displacement, world
// positions of local ones, and the modules a program is refused for.
#include <cmath>
#include <cstring>

#include "engine3d/particles/particlehooks.h"
#include "particle_fixture.h"

namespace {

using datagen::Bytes;
using datagen::Force;
using datagen::Integrator;
using datagen::SampleGroup;
using datagen::WrappedMotion;

// Record offsets of the class-0 sample attributes.
constexpr DWORD kWorld = 64, kLocal = 96, kTransform = 112, kVelocity = 176, kMass = 212, kDrag = 216;

class ParticleMotionTest : public ParticleGroupFixture {
protected:
    // The group with the module; a particle of mass m and drag d moving at
    // velocity from the origin.
    BYTE* Start(const Bytes& module, float m, float d, const D3DXVECTOR4& velocity)
    {
        SampleGroup g = Plain();
        g.ownMotion = module;
        if (Load(g) != 1) return nullptr;
        BYTE* record = Spawn();
        if (!record) return nullptr;
        F(record, kMass) = m;
        F(record, kDrag) = d;
        PutVector(record, kVelocity, velocity);
        PutVector(record, kLocal, D3DXVECTOR4(0, 0, 0, 1));
        return record;
    }
};

TEST_F(ParticleMotionTest, TheIntegratorAddsTheForcesAndIgnoresAStepOfZero)
{
    BYTE* record = Start(Integrator({Force(0, {0.0f, -10.0f, 0.0f, 0.0f})}), 2.0f, 0.0f, D3DXVECTOR4(1, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    Group().UpdateParticle(record, 0.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), 0.0f);
    EXPECT_FLOAT_EQ(F(record, kLocal), 0.0f);
    // F = m g = -20; v.y += dt / m x F = -5; the position moves by the new
    // velocity.
    Group().UpdateParticle(record, 0.5f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), -5.0f);
    EXPECT_FLOAT_EQ(F(record, kLocal), 0.5f);
    EXPECT_FLOAT_EQ(F(record, kLocal + 4), -2.5f);
}

TEST_F(ParticleMotionTest, TheStableDragHalvesWhereThePlainDragStops)
{
    struct Case {
        std::uint32_t type;
        float after1, after2;
    } const cases[] = {{10, 2.0f, 1.0f}, {2, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        BYTE* record = Start(Integrator({Force(c.type, {})}), 1.0f, 1.0f, D3DXVECTOR4(4, 0, 0, 0));
        ASSERT_NE(record, nullptr);
        Group().UpdateParticle(record, 1.0f);
        EXPECT_FLOAT_EQ(F(record, kVelocity), c.after1) << c.type;
        Group().UpdateParticle(record, 1.0f);
        EXPECT_FLOAT_EQ(F(record, kVelocity), c.after2) << c.type;
    }
}

TEST_F(ParticleMotionTest, VelocityFromTheDisplacementOnlyForARealStep)
{
    const Bytes module = WrappedMotion(8, Integrator({Force(1, {0.0f, 4.0f, 0.0f, 0.0f})}));
    BYTE* record = Start(module, 1.0f, 0.0f, D3DXVECTOR4(5, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    Group().UpdateParticle(record, 0.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 5.0f);
    // The integrator moves by (5, 2) x 0.5; the velocity becomes that
    // displacement over the step.
    Group().UpdateParticle(record, 0.5f);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 5.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), 2.0f);
    EXPECT_FLOAT_EQ(F(record, kLocal + 4), 1.0f);
}

TEST_F(ParticleMotionTest, WorldPositionsFollowTheTransformMatrix)
{
    BYTE* record = Start(WrappedMotion(5, Integrator({})), 1.0f, 0.0f, D3DXVECTOR4(2, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    D3DXMATRIX T;
    D3DXMatrixTranslation(&T, 10, 20, 30);
    std::memcpy(record + kTransform, &T, 64);
    Group().UpdateParticle(record, 0.5f);
    EXPECT_FLOAT_EQ(F(record, kWorld), 11.0f);
    EXPECT_FLOAT_EQ(F(record, kWorld + 4), 20.0f);
    EXPECT_FLOAT_EQ(F(record, kWorld + 8), 30.0f);
}

TEST_F(ParticleMotionTest, ModulesOutsideTheirTablesOrTheBlockAreRefused)
{
    Bytes farForce = Integrator({Force(0, {0, 0, 0, 0})});
    farForce[20] = 0xF0;
    farForce[22] = 0x10;
    const Bytes cases[] = {
        Integrator({Force(17, {})}),
        farForce,
        WrappedMotion(5, Bytes(8, 0)),
        WrappedMotion(8, WrappedMotion(8, WrappedMotion(8, WrappedMotion(8, WrappedMotion(8, Integrator({})))))),
    };
    for (const Bytes& module : cases) {
        SampleGroup g = Plain();
        g.ownMotion = module;
        EXPECT_EQ(Load(g), 0);
    }
    SampleGroup g = Plain();
    g.ownMotion = Integrator({Force(0, {0, 0, 0, 0})});
    EXPECT_EQ(Load(g), 1);
}

}  // namespace

namespace {

void PushHook(D3DXVECTOR4* out, const D3DXVECTOR4* position) { *out = D3DXVECTOR4(1.0f, 2.0f, position->z, 0.0f); }

TEST_F(ParticleMotionTest, AHookSourceReadsZeroUntilASceneInstallsItsFunction)
{
    BYTE* record = Start(Integrator({datagen::SourcedForce(8, 13, 0)}), 1.0f, 0.0f, D3DXVECTOR4(0, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    PutVector(record, kWorld, D3DXVECTOR4(0, 0, 3, 1));
    Group().UpdateParticle(record, 1.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 0.0f);
    CParticleVectorHooks& hooks = CParticleVectorHooks::Current();
    hooks.Set(0, PushHook);
    Group().UpdateParticle(record, 1.0f);
    hooks.Set(0, nullptr);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 1.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), 2.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 8), 3.0f);
    Group().UpdateParticle(record, 1.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 1.0f);
}

}  // namespace

namespace {

using datagen::FieldNode;
using datagen::FloatWord;
using datagen::Module;
using datagen::ModuleList;
using datagen::WithRigidMotion;
using datagen::Words;

// More record offsets of the class-0 sample attributes.
constexpr DWORD kK3 = 220, kSecondTransform = 512, kOrientation = 384, kInverseOrientation = 592;

void PutMatrix(BYTE* record, DWORD at, const D3DXMATRIX& m) { std::memcpy(record + at, &m, 64); }
D3DXMATRIX GetMatrix(const BYTE* record, DWORD at)
{
    D3DXMATRIX m;
    std::memcpy(&m, record + at, 64);
    return m;
}

TEST(RotateOrientation, LeavesAStillBodyAndTurnsByTheArcTangentOfTheStep)
{
    const float h = std::sqrt(0.5f), r3 = std::sqrt(3.0f);
    struct Case {
        D3DXVECTOR4 w;
        float dt;
        float row0[3], row1[3];
    } const cases[] = {
        {{0, 0, 0, 0}, 1.0f, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 2, 0}, 0.5f, {h, h, 0}, {-h, h, 0}},                   // |w| dt = 1: 45 degrees
        {{0, 0, -4, 0}, 0.25f, {h, -h, 0}, {h, h, 0}},                 // the other way
        {{0, 0, r3, 0}, 1.0f, {0.5f, r3 / 2, 0}, {-r3 / 2, 0.5f, 0}},  // atan(sqrt 3): 60 degrees
    };
    for (const Case& c : cases) {
        D3DXMATRIX M;
        D3DXMatrixTranslation(&M, 5, 6, 7);
        RotateOrientation(&M, c.w, c.dt);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(M.m[0][k], c.row0[k], 1e-6f) << c.w.z << " " << k;
            EXPECT_NEAR(M.m[1][k], c.row1[k], 1e-6f) << c.w.z << " " << k;
        }
        EXPECT_FLOAT_EQ(M.m[2][2], 1.0f);
        EXPECT_FLOAT_EQ(M.m[3][0], 5.0f);
        EXPECT_FLOAT_EQ(M.m[3][1], 6.0f);
        EXPECT_FLOAT_EQ(M.m[3][2], 7.0f);
    }
}

TEST_F(ParticleMotionTest, RigidRowsTurnTheOrientationTowardTheVelocity)
{
    // Row 6 turns row 0 (flipping rows 0 and 2 when it points backwards);
    // row 7 builds rows 2, 1, 0 from the velocity and up.
    const Bytes turn = WithRigidMotion(Integrator({}), Module(6, {0x00020000}));
    const Bytes build = WithRigidMotion(Integrator({}), Module(7, {0x00000102}));
    struct Case {
        const Bytes* module;
        D3DXVECTOR4 velocity;
        float rows[3][3];
    } const cases[] = {
        {&turn, {2, 0.001f, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},  // within 1 - c < 0.001
        {&turn, {-3, 0, 0, 0}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}}},
        {&turn, {0, 2, 0, 0}, {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}},
        {&build, {3, 0, 0, 0}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        {&build, {0, 0.0f, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},  // no velocity: as it was
    };
    for (const Case& c : cases) {
        BYTE* record = Start(*c.module, 1.0f, 0.0f, c.velocity);
        ASSERT_NE(record, nullptr);
        D3DXMATRIX M;
        D3DXMatrixTranslation(&M, 1, 2, 3);
        PutMatrix(record, kOrientation, M);
        Group().UpdateParticle(record, 0.1f);
        const D3DXMATRIX after = GetMatrix(record, kOrientation);
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(after.m[i][k], c.rows[i][k], 1e-6f) << c.velocity.x << " row " << i << " " << k;
        EXPECT_FLOAT_EQ(after.m[3][1], 2.0f);
    }
}

TEST_F(ParticleMotionTest, TheRigidIntegratorsTurnByTheTorqueOverTheInertia)
{
    // A torque of (0, 0, 1) on moments of 0.5 from rest, for 0.5 s: w
    // becomes (0, 0, 1) (the gyroscopic term vanishes for equal moments),
    // then the orientation turns by atan(0.5); the world matrix follows it
    // into the transform, a move of 10 along x.
    constexpr DWORD kAngular = 192, kWorldMatrix = 320, kInertia = 304;
    const Words torque = {0, 0, FloatWord(1.0f), 0};
    const float c = 2.0f / std::sqrt(5.0f), s = 1.0f / std::sqrt(5.0f);
    for (std::uint32_t type : {1u, 13u}) {
        const Bytes rigid = Module(8, {}, ModuleList(type, 16, {Module(0, torque)}));
        BYTE* record = Start(WithRigidMotion(Integrator({}), rigid), 1.0f, 0.0f, D3DXVECTOR4(0, 0, 0, 0));
        ASSERT_NE(record, nullptr);
        D3DXMATRIX I, T;
        D3DXMatrixIdentity(&I);
        D3DXMatrixTranslation(&T, 10, 0, 0);
        PutMatrix(record, kOrientation, I);
        PutMatrix(record, kInverseOrientation, I);
        PutMatrix(record, kTransform, T);
        PutVector(record, kInertia, D3DXVECTOR4(0.5f, 0.5f, 0.5f, 0.0f));
        Group().UpdateParticle(record, 0.5f);
        EXPECT_FLOAT_EQ(F(record, kAngular + 8), 1.0f) << type;
        const D3DXMATRIX M = GetMatrix(record, kOrientation), back = GetMatrix(record, kInverseOrientation),
                         world = GetMatrix(record, kWorldMatrix);
        const float expected[2][2] = {{c, s}, {-s, c}};
        for (int i = 0; i < 2; ++i)
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(M.m[i][k], expected[i][k], 1e-6f) << type;
                EXPECT_NEAR(back.m[k][i], expected[i][k], 1e-6f) << type;
                EXPECT_NEAR(world.m[i][k], expected[i][k], 1e-6f) << type;
            }
        EXPECT_FLOAT_EQ(world.m[3][0], 10.0f) << type;
        EXPECT_FLOAT_EQ(world.m[3][3], 1.0f) << type;
    }
}

TEST_F(ParticleMotionTest, TheExactTurnKeepsTheSpeedAndTheAxisDragDampsOneAxis)
{
    // Force 7 about a field that is (0, 0, 1) everywhere, k3 = 1: the
    // velocity (1, 0, 0) across it turns toward v x s = (0, -1, 0) by 45
    // degrees in one step of 1 s.
    fields_ = {FieldNode(1, {0, 0, 1, 0})};
    links_ = {{24 + 16, 16, 0}};  // the force at 24 of the integrator, its source at 16
    BYTE* record = Start(Integrator({Module(7, {}, Module(0, {0}))}), 1.0f, 0.0f, D3DXVECTOR4(1, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    F(record, kK3) = 1.0f;
    Group().UpdateParticle(record, 1.0f);
    const float h = std::sqrt(0.5f);
    EXPECT_NEAR(F(record, kVelocity), h, 1e-6f);
    EXPECT_NEAR(F(record, kVelocity + 4), -h, 1e-6f);
    EXPECT_NEAR(F(record, kVelocity + 8), 0.0f, 1e-6f);
    fields_.clear();
    links_.clear();
    // Force 14 with weights (1, 0, 0) on a particle turned a quarter about
    // z: its own x axis is the world's y, halved by m = d = dt = 1; the
    // world's x is its own y, not damped.
    record = Start(Integrator({Force(14, {1, 0, 0, 0})}), 1.0f, 1.0f, D3DXVECTOR4(4, 4, 0, 0));
    ASSERT_NE(record, nullptr);
    const D3DXMATRIX quarter(0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const D3DXMATRIX back(0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    PutMatrix(record, kOrientation, quarter);
    PutMatrix(record, kInverseOrientation, back);
    Group().UpdateParticle(record, 1.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 4.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), 2.0f);
}

TEST_F(ParticleMotionTest, FieldSourcesReadTheLocalOrTheTurnedWorldPosition)
{
    // Field 0 gives 8 d / |d|^3 around the origin: the point itself at
    // distance 2. Field 1 is (1, 1, 1) everywhere. The second transform
    // scales by 3; motion row 1 adds the source over 1 s to the local
    // position.
    fields_ = {FieldNode(2, {0, 0, 0, 1}, {0.0f, 8.0f, 0.0f, 8.0f}), FieldNode(1, {1, 1, 1, 0})};
    struct Case {
        Bytes source;
        std::vector<FieldLink> links;
        D3DXVECTOR4 local, expected;
    } const cases[] = {
        {Module(0, {0}), {{16, 16, 0}}, {2, 0, 0, 1}, {4, 0, 0, 1}},                           // field(L)
        {Module(2, {0}), {{16, 16, 0}}, {0, 0, 0, 1}, {0, 6, 0, 1}},                           // field(W) T2
        {Module(5, {1, 0, 2, 0, 0}), {{16, 28, 1}, {16, 32, 0}}, {0, 0, 0, 1}, {1, 7, 1, 1}},  // list
        {Module(17, {0}, Module(0, {0}), 32), {{48, 16, 0}}, {2, 0, 0, 1}, {4, 0, 0, 1}},      // hook + field
    };
    for (const Case& c : cases) {
        links_ = c.links;
        BYTE* record = Start(Module(1, {}, c.source), 1.0f, 0.0f, D3DXVECTOR4(0, 0, 0, 0));
        ASSERT_NE(record, nullptr);
        PutVector(record, kLocal, c.local);
        PutVector(record, kWorld, D3DXVECTOR4(0, 2, 0, 1));
        D3DXMATRIX T2;
        D3DXMatrixScaling(&T2, 3, 3, 3);
        PutMatrix(record, kSecondTransform, T2);
        Group().UpdateParticle(record, 1.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(F(record, kLocal + 4 * k), (&c.expected.x)[k]) << c.source[4] << " " << k;
    }
}

TEST_F(ParticleMotionTest, RowsMissingTheirInputsOrReferencesAreRefused)
{
    const Words noise = {2, FloatWord(1.0f), FloatWord(1.0f)};
    const Bytes hook = Module(13, {0});
    struct Case {
        const char* what;
        Bytes module;
        bool dropNoiseInput;
        int expected;
    } const cases[] = {
        {"noise force", Integrator({Module(9, noise)}), false, 1},
        {"noise force without a time input", Integrator({Module(9, noise)}), true, 0},
        {"rigid noise without a time input", WithRigidMotion(Integrator({}), ModuleList(1, 16, {Module(7, noise)})),
         true, 0},
        {"field source without a field", Module(1, {}, Module(0, {0})), false, 0},
        {"field source at a module", Module(1, {}, Module(0, {0xFFFFFFF0u})), false, 0},
        {"more local fields than fields", Module(1, {}, Module(5, {2, 0, 1, 0})), false, 0},
        {"vector source 21", Module(1, {}, Module(21, {0})), false, 0},
        {"rigid row index 3", WithRigidMotion(Integrator({}), Module(6, {3})), false, 0},
        {"rigid motion 16", WithRigidMotion(Integrator({}), Module(16, {})), false, 0},
        {"rigid force 12", WithRigidMotion(Integrator({}), ModuleList(1, 16, {Module(12, {})})), false, 0},
        {"rigid scale outside the record", WithRigidMotion(Integrator({}), Module(14, {5000}, hook, 32)), false, 0},
        {"rigid turn by a hook", WithRigidMotion(Integrator({}), Module(14, {0xFFFFFFFFu}, hook, 32)), false, 1},
    };
    for (const Case& c : cases) {
        dropped_ = c.dropNoiseInput ? std::vector<int>{3} : std::vector<int>{};
        SampleGroup g = Plain();
        g.ownMotion = c.module;
        EXPECT_EQ(Load(g), c.expected) << c.what;
    }
}

}  // namespace
