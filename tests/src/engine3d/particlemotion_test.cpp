// Motion modules over generated groups: the translation integrator and its
// forces, the stable drag, the velocity taken from the displacement, world
// positions of local ones, and the modules a program is refused for.
#include <cstring>

#include "engine3d/particlehooks.h"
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
        // Each call loads a new group with the given module and spawns one particle into it. A
        // refused module or a failed spawn gives null, so the tests assert the record before they
        // touch it.
        SampleGroup g = Plain();
        g.ownMotion = module;
        if (Load(g) != 1) return nullptr;
        BYTE* record = Spawn();
        if (!record) return nullptr;
        F(record, kMass) = m;
        F(record, kDrag) = d;
        // Velocity and local position are written after the spawn, so they replace whatever the
        // spawn put there. The other attributes keep their spawned values, and a test that needs
        // them sets them itself.
        PutVector(record, kVelocity, velocity);
        PutVector(record, kLocal, D3DXVECTOR4(0, 0, 0, 1));
        return record;
    }
};

TEST_F(ParticleMotionTest, TheIntegratorAddsTheForcesAndIgnoresAStepOfZero)
{
    BYTE* record = Start(Integrator({Force(0, {0.0f, -10.0f, 0.0f, 0.0f})}), 2.0f, 0.0f, D3DXVECTOR4(1, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    // The step of zero comes first and has to leave the record as it was, because the numbers
    // below start from velocity (1, 0, 0) at the origin.
    Group().UpdateParticle(record, 0.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), 0.0f);
    EXPECT_FLOAT_EQ(F(record, kLocal), 0.0f);
    // F = m g = -20; v.y += dt / m x F = -5; the position moves by the new
    // velocity.
    Group().UpdateParticle(record, 0.5f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), -5.0f);
    EXPECT_FLOAT_EQ(F(record, kLocal), 0.5f);
    // The order matters here: -5 x 0.5 = -2.5 uses the velocity after the force. Moving by the old
    // velocity would leave y at 0.
    EXPECT_FLOAT_EQ(F(record, kLocal + 4), -2.5f);
}

TEST_F(ParticleMotionTest, TheStableDragHalvesWhereThePlainDragStops)
{
    // With drag, mass and step all 1, the plain drag (type 2) removes 1 x 4 from a velocity of 4
    // and stops the particle at once. The stable one (type 10) fits a division by 1 + dt d / m =
    // 2, which gives 4, 2, 1 and cannot turn the velocity round.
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
    // A displacement of 0 over a step of 0 has no quotient, so the stored velocity must survive
    // this call.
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
    // With no forces the local x becomes 2 x 0.5 = 1, and the translation makes it 11. A result of
    // 10 would mean that the world position was taken before the integrator moved the particle.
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
    // Bytes 20 and 22 belong to one little-endian word, which becomes at least 0x1000F0, far more
    // than the size of this small block.
    farForce[20] = 0xF0;
    farForce[22] = 0x10;
    // In order: a force type past the table, the patched word, an inner module of eight zero
    // bytes, and five nested wrappers. A single wrapper of kind 8 loads in the displacement test,
    // so it is the depth that is refused here.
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
    // The same module without the patched bytes loads, which ties the refusal of farForce to those
    // two bytes.
    SampleGroup g = Plain();
    g.ownMotion = Integrator({Force(0, {0, 0, 0, 0})});
    EXPECT_EQ(Load(g), 1);
}

}  // namespace

namespace {

// Passing z through shows which position the hook receives: the test puts 3 in the world position
// while the local one stays at 0.
void PushHook(D3DXVECTOR4* out, const D3DXVECTOR4* position) { *out = D3DXVECTOR4(1.0f, 2.0f, position->z, 0.0f); }

TEST_F(ParticleMotionTest, AHookSourceReadsZeroUntilASceneInstallsItsFunction)
{
    BYTE* record = Start(Integrator({datagen::SourcedForce(8, 13, 0)}), 1.0f, 0.0f, D3DXVECTOR4(0, 0, 0, 0));
    ASSERT_NE(record, nullptr);
    PutVector(record, kWorld, D3DXVECTOR4(0, 0, 3, 1));
    Group().UpdateParticle(record, 1.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 0.0f);
    SetParticleVectorHook(0, PushHook);
    Group().UpdateParticle(record, 1.0f);
    // The hook outlives the group and the test, so it is removed before the checks, and later
    // tests start without it.
    SetParticleVectorHook(0, nullptr);
    EXPECT_FLOAT_EQ(F(record, kVelocity), 1.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 4), 2.0f);
    EXPECT_FLOAT_EQ(F(record, kVelocity + 8), 3.0f);
    Group().UpdateParticle(record, 1.0f);
    // With the hook gone the source reads zero again, so the velocity keeps the 1 from the single
    // push.
    EXPECT_FLOAT_EQ(F(record, kVelocity), 1.0f);
}

}  // namespace
