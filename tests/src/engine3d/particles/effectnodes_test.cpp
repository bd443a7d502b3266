// The nodes of particle images: shapes sampled with the engine's seeded
// generator, envelopes, falloffs and weights, frames following connectors
// of a real effect part, force fields, emitters and spawners feeding a real
// particle group of a generated image.
#include "engine3d/particles/effectnodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "effect_data.h"
#include "engine3d/effects/effectpart.h"
#include "engine3d/particles/effectprogram.h"
#include "engine3d/core/math3d.h"
#include "engine3d/particles/particlememory.h"
#include "engine3d/core/random.h"
#include "test_support.h"

namespace {

using datagen::Bytes;

constexpr float kPi = 3.1415927f;

// A shape node of the kind with its parameters, prepared and bound.
struct ShapeBytes {
    explicit ShapeBytes(DWORD kind, std::vector<float> params)
    {
        const Bytes b = datagen::ShapeNode(kind, params);
        std::memcpy(bytes, b.data(), b.size());
        Shape().Bind();
    }
    CEffectShape& Shape() { return *reinterpret_cast<CEffectShape*>(bytes); }
    alignas(16) BYTE bytes[160] = {};
};

D3DXMATRIX Translation(float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixTranslation(&m, x, y, z);
    return m;
}

void ExpectVector(const D3DXVECTOR4& v, float x, float y, float z, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
    EXPECT_NEAR(v.w, w, tolerance);
}

D3DXVECTOR4 Row(const D3DXMATRIX& m, int r) { return MatrixRow(m, r); }

TEST(EffectShape, AFullShellWithoutInnerRadiusFillsTheBallUniformly)
{
    engine::SeedRandom(7);
    ShapeBytes ball(0, {0.0f, 1.0f, -kPi, kPi, 0.0f, kPi});
    EXPECT_EQ(ball.Shape().GetDimension(), 3);
    EXPECT_NEAR(ball.Shape().GetSize(), 4.0f / 3.0f * kPi, 1e-4f);
    const int n = 20000;
    int innerHalf = 0, upper = 0, front = 0;
    D3DXVECTOR4 mean(0, 0, 0, 0);
    for (int i = 0; i < n; ++i) {
        D3DXVECTOR4 p;
        ball.Shape().SamplePoint(&p);
        const float r = Length3(p);
        ASSERT_LE(r, 1.0005f);
        EXPECT_EQ(p.w, 1.0f);
        innerHalf += r < 0.5f;
        upper += p.y > 0.0f;
        front += p.z > 0.0f;
        mean.x += p.x / n;
        mean.y += p.y / n;
        mean.z += p.z / n;
    }
    // Uniform in volume: an eighth inside half the radius, half above and
    // half in front; the centre of mass at the centre.
    EXPECT_NEAR(innerHalf / static_cast<float>(n), 0.125f, 0.01f);
    EXPECT_NEAR(upper / static_cast<float>(n), 0.5f, 0.015f);
    EXPECT_NEAR(front / static_cast<float>(n), 0.5f, 0.015f);
    ExpectVector(D3DXVECTOR4(mean.x, mean.y, mean.z, 0), 0, 0, 0, 0, 0.02f);
}

TEST(EffectShape, ACylinderWithEqualRadiiSamplesOnlyItsWall)
{
    engine::SeedRandom(1);
    ShapeBytes wall(2, {1.0f, 1.0f, -kPi, kPi, 2.0f});
    EXPECT_EQ(wall.Shape().GetSize(), 0.0f);
    for (int i = 0; i < 200; ++i) {
        D3DXVECTOR4 p;
        wall.Shape().SamplePoint(&p);
        EXPECT_NEAR(p.x * p.x + p.z * p.z, 1.0f, 1e-5f);
        EXPECT_LE(std::fabs(p.y), 1.0f);
    }
}

TEST(EffectShape, ContainmentIsStrictAndFollowsTheAzimuthSector)
{
    ShapeBytes box(1, {2.0f, 2.0f, 2.0f}), ring(4, {0.0f, 2.0f, 0.0f, kPi / 4}), segment(9, {2.0f}),
        sphereSurface(3, {1.0f, -kPi, kPi, 0.0f, kPi});
    struct Case {
        CEffectShape* shape;
        D3DXVECTOR4 point;
        int inside;
    } cases[] = {
        {&box.Shape(), D3DXVECTOR4(1.0f, 0, 0, 1), 0},  // exactly on a face
        {&box.Shape(), D3DXVECTOR4(0.99f, -0.99f, 0.5f, 1), 1}, {&ring.Shape(), D3DXVECTOR4(0.5f, 0, 1, 1), 1},
        {&ring.Shape(), D3DXVECTOR4(-0.5f, 0, 1, 1), 0},        {&ring.Shape(), D3DXVECTOR4(0.5f, 0, -1, 1), 0},
        {&ring.Shape(), D3DXVECTOR4(0.5f, 7, 1, 1), 1},  // y is ignored
        {&segment.Shape(), D3DXVECTOR4(5, 0.99f, 5, 1), 1},     {&segment.Shape(), D3DXVECTOR4(0, 1.0f, 0, 1), 0},
        {&sphereSurface.Shape(), D3DXVECTOR4(0, 0, 0, 1), 0},  // surfaces never contain
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shape->Contains(c.point), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;
}

TEST(EffectShape, ThePointKindReturnsItsTranslationWithoutADraw)
{
    ShapeBytes point(10, {});
    point.Shape().matrix = Translation(1, 2, 3);
    engine::SeedRandom(99);
    const DWORD first = engine::RandomUInt32();
    engine::SeedRandom(99);
    D3DXVECTOR4 p;
    point.Shape().SamplePoint(&p);
    ExpectVector(p, 1, 2, 3, 1);
    EXPECT_EQ(engine::RandomUInt32(), first);
    EXPECT_EQ(point.Shape().GetSize(), 1.0f);
    EXPECT_EQ(point.Shape().GetDimension(), 0);
}

TEST(EffectShape, SamplesArePlacedByTheMatrix)
{
    engine::SeedRandom(3);
    ShapeBytes segment(9, {2.0f});
    D3DXMATRIX m;
    D3DXMatrixScaling(&m, 1, 3, 1);
    m.m[3][0] = 10;
    segment.Shape().matrix = m;
    EXPECT_NEAR(segment.Shape().GetSize(), 6.0f, 1e-5f);
    D3DXVECTOR4 points[8];
    segment.Shape().SamplePoints(8, points);
    for (const D3DXVECTOR4& p : points) {
        EXPECT_EQ(p.x, 10.0f);
        EXPECT_LE(std::fabs(p.y), 3.0f);
    }
}

// Envelopes

CEffectEnvelope Envelope(DWORD kind, std::vector<float> data)
{
    CEffectEnvelope e{};
    e.size = kEffectEnvelopeSize;
    e.kind = kind;
    for (size_t k = 0; k < data.size(); ++k) e.data[k] = data[k];
    e.Bind();
    return e;
}

TEST(EffectEnvelope, RampsGiveTheirValuesAndSettle)
{
    struct Case {
        DWORD kind;
        float t, expected;
    } cases[] = {{0, 1.0f, 0.0f},  {0, 2.0f, 5.0f}, {0, 3.0f, 10.0f},
                 {0, 9.0f, 10.0f}, {2, 2.0f, 5.0f}, {2, 1.5f, 1.5625f}};
    for (const Case& c : cases) {
        const CEffectEnvelope e = Envelope(c.kind, {1, 3, 0, 10});
        float v = -1.0f;
        e.Evaluate(&v, c.t, 0.1f);
        EXPECT_FLOAT_EQ(v, c.expected) << c.kind << " at " << c.t;
    }
    const CEffectEnvelope linear = Envelope(0, {1, 3, 0, 10});
    EXPECT_TRUE(linear.IsActive(2.9f));
    EXPECT_FALSE(linear.IsActive(3.0f));
    // Kind 4 holds y1 between t1 and t2, then lags toward y2.
    const CEffectEnvelope held = Envelope(4, {0, 1, 2, 1, 0, 5, 10});
    float v = 0.0f;
    held.Evaluate(&v, 1.5f, 0.1f);
    EXPECT_EQ(v, 5.0f);
    held.Evaluate(&v, 2.5f, 1.0f);
    EXPECT_FLOAT_EQ(v, 7.5f);
}

TEST(EffectEnvelope, LagsStepTowardTheirTargetAndSettleAfterEightTimeConstants)
{
    const CEffectEnvelope lag = Envelope(1, {0, 1, 0, 10});
    float v = 99.0f;
    lag.Evaluate(&v, 0.5f, 0.5f);
    EXPECT_NEAR(v, 3.333333f, 1e-5f);
    EXPECT_TRUE(lag.IsActive(7.99f));
    EXPECT_FALSE(lag.IsActive(8.0f));
    // Rate 0: the step divides by 1 and the lag never moves or settles.
    const CEffectEnvelope still = Envelope(1, {0, 0, 0, 10});
    v = 99.0f;
    for (float t : {0.5f, 1.0f, 1.5f}) still.Evaluate(&v, t, 0.5f);
    EXPECT_EQ(v, 0.0f);
    EXPECT_TRUE(still.IsActive(1e30f));
    // Binding twice keeps the row; unbinding an unbound envelope does nothing.
    CEffectEnvelope e = Envelope(3, {0, 1, 2, 3, 0, 1, 2});
    e.kind = 0;
    e.Bind();
    EXPECT_EQ(e.row, 4u);
    e.Unbind();
    e.Unbind();
    EXPECT_EQ(e.row, 0u);
}

// Falloffs and weights, in a small block of nodes.

struct Nodes {
    alignas(16) BYTE bytes[1024] = {};
    DWORD used = 0;
    SParticleProgramView View() { return SParticleProgramView{bytes, sizeof bytes}; }
    DWORD Add(const std::vector<DWORD>& words)
    {
        const DWORD at = used;
        std::memcpy(bytes + at, words.data(), 4 * words.size());
        used += static_cast<DWORD>(4 * words.size());
        return at;
    }
};

DWORD F(float f)
{
    DWORD w;
    std::memcpy(&w, &f, 4);
    return w;
}

DWORD Falloff(Nodes& n, DWORD kind, float t0, float w) { return n.Add({24, kind, 0, 0, F(t0), F(w)}); }

TEST(EffectFalloff, CurvesFromTheirStart)
{
    Nodes n;
    const SParticleProgramView v = n.View();
    struct Case {
        DWORD kind;
        float t0, w, x, expected;
    } cases[] = {
        {1, 2, 4, 1, 1.0f},    {1, 2, 4, 4, 0.5f}, {1, 2, 4, 6, 0.0f},    {1, 2, 4, 60, 0.0f},   {3, 0, 2, 1, 0.5f},
        {2, 1, 2, 3, 0.3679f}, {4, 1, 2, 3, 0.5f}, {0, 1, 2, 0.5f, 1.0f}, {0, 1, 2, 1.0f, 0.0f}, {3, 0, 2, 2, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EvaluateFalloff(v, Falloff(n, c.kind, c.t0, c.w), c.x), c.expected, 1e-4f)
            << c.kind << " at " << c.x;
}

// An age weight holding value (its falloff never evaluated until an update).
DWORD AgeWeight(Nodes& n, float value) { return n.Add({44, 7, 1, 8, F(value), 24, 0, 0, 0, F(0), F(1)}); }

DWORD Combining(Nodes& n, DWORD kind, const std::vector<DWORD>& members)
{
    std::vector<DWORD> words = {static_cast<DWORD>(20 + 4 * members.size()), kind, 0, 0,
                                static_cast<DWORD>(members.size())};
    const DWORD at = n.used;
    for (size_t k = 0; k < members.size(); ++k) words.push_back(members[k] - at);
    return n.Add(words);
}

TEST(EffectWeight, CombiningWeightsOverTheirMembers)
{
    Nodes n;
    const DWORD zero = AgeWeight(n, 0), two = AgeWeight(n, 2), three = AgeWeight(n, 3), minusOne = AgeWeight(n, -1),
                minusThree = AgeWeight(n, -3);
    const D3DXVECTOR4 p(0, 0, 0, 1);
    struct Case {
        DWORD kind;
        std::vector<DWORD> members;
        float expected;
    } cases[] = {{0, {zero, three}, 0.0f},
                 {0, {two, three}, 6.0f},
                 {1, {minusThree, two}, -3.0f},
                 {1, {two, minusThree}, -3.0f},
                 {2, {two, minusOne}, -1.0f},
                 {2, {zero, minusOne}, 0.0f},
                 {3, {two, three, minusOne}, 4.0f / 3.0f}};
    for (const Case& c : cases) {
        const DWORD w = Combining(n, c.kind, c.members);
        EXPECT_FLOAT_EQ(EvaluateWeight(n.View(), w, p), c.expected) << c.kind;
    }
}

TEST(EffectWeight, APointWeightFollowsItsOwnersCentreFromTheNextUpdate)
{
    Nodes n;
    // The owner: a node of 64 bytes with a vector at 32.
    const DWORD owner = n.Add({64, 2, 1, 3, 0, 0, 0, 0, F(0), F(0), F(0), F(1), 0, 0, 0, 0});
    // Point weight: centre, base centre (1, 0, 0), attribute offset 32, a
    // linear falloff from 0 over 4.
    const DWORD w = n.Add({76, 4, 0, 0, 0, 0, 0, 0, F(1), 0, 0, 0, 32, 24, 1, 0, 0, F(0), F(4)});
    SParticleProgramView v = n.View();
    BindWeight(v, w, owner);
    EXPECT_FLOAT_EQ(EvaluateWeight(v, w, D3DXVECTOR4(3, 0, 0, 1)), 0.5f);
    // The owner's vector moves to (2, 0, 0): the centre is base + it.
    v.Set<float>(owner + 32, 2.0f);
    EXPECT_FLOAT_EQ(EvaluateWeight(v, w, D3DXVECTOR4(3, 0, 0, 1)), 0.5f);
    UpdateWeight(v, w, owner);
    EXPECT_FLOAT_EQ(EvaluateWeight(v, w, D3DXVECTOR4(3, 0, 0, 1)), 1.0f);
    UnbindWeight(v, w);
    EXPECT_FLOAT_EQ(EvaluateWeight(v, w, D3DXVECTOR4(3, 0, 0, 1)), 0.5f);
    EXPECT_EQ(v.Get<DWORD>(w + 8), 0u);
}

// Frames, following connectors of a real effect part.

class FixedConnector : public vsg::IConnector {
public:
    D3DXMATRIX matrices[2];
    FixedConnector()
    {
        D3DXMatrixIdentity(&matrices[0]);
        D3DXMatrixIdentity(&matrices[1]);
    }
    D3DXMATRIX* GetConnectorMatrix(D3DXMATRIX* out, int index) override
    {
        *out = matrices[index & 1];
        return out;
    }
    D3DXMATRIX* GetConnectorInverse(D3DXMATRIX* out, int) override { return D3DXMatrixIdentity(out); }
    D3DXVECTOR4* TransformConnectorVector(D3DXVECTOR4* out, const D3DXVECTOR4& v, int) override
    {
        *out = v;
        return out;
    }
    D3DXMATRIX* TransformConnectorMatrix(D3DXMATRIX* out, const D3DXMATRIX& m, int) override
    {
        *out = m;
        return out;
    }
};

CEffectFrame Frame(DWORD kind, SHORT slotA, SHORT connectorA, SHORT slotB, SHORT connectorB)
{
    CEffectFrame f{};
    f.size = kEffectFrameSize;
    f.kind = kind;
    f.slotA = slotA;
    f.connectorA = connectorA;
    f.slotB = slotB;
    f.connectorB = connectorB;
    return f;
}

class EffectFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        part_.SetContextSlot(2, &a_);
        part_.SetContextSlot(3, &b_);
    }
    D3DXMATRIX Computed(CEffectFrame f)
    {
        f.BindTargets(&part_);
        return f.current;
    }
    CEffectPart part_;
    FixedConnector a_, b_;
};

TEST_F(EffectFrameTest, WithoutTargetsTheFrameStaysAtTheIdentityAndAtRest)
{
    for (DWORD kind : {0u, 1u, 2u, 3u}) {
        CEffectFrame f = Frame(kind, -1, 0, -1, 0);
        f.BindTargets(&part_);
        f.Update(&part_, 0.1f);
        f.Update(&part_, 0.1f);
        D3DXMATRIX identity, zero{};
        D3DXMatrixIdentity(&identity);
        EXPECT_TRUE(f.current == identity) << kind;
        EXPECT_TRUE(f.velocity == zero) << kind;
        EXPECT_TRUE(f.IsValid());
    }
}

TEST_F(EffectFrameTest, PlaceAimAndFaceCombineTheirTargets)
{
    a_.matrices[0] = Translation(1, 2, 3);
    b_.matrices[0] = Translation(1, 2, -7);  // straight behind A
    // Place without A takes all of B; with A the translation is A's.
    const D3DXMATRIX placeB = Computed(Frame(FRAME_PLACE, -1, 0, 3, 0));
    EXPECT_TRUE(placeB == b_.matrices[0]);
    ExpectVector(Row(Computed(Frame(FRAME_PLACE, 2, 0, 3, 0)), 3), 1, 2, 3, 1);
    // Aim with B straight behind: half a turn about y.
    const D3DXMATRIX aimed = Computed(Frame(FRAME_AIM, 2, 0, 3, 0));
    ExpectVector(Row(aimed, 0), -1, 0, 0, 0);
    ExpectVector(Row(aimed, 1), 0, 1, 0, 0);
    ExpectVector(Row(aimed, 2), 0, 0, -1, 0);
    ExpectVector(Row(aimed, 3), 1, 2, 3, 1);
    // Aim at a point off the axis: the z axis points at it.
    b_.matrices[0] = Translation(6, 2, 3);
    ExpectVector(Row(Computed(Frame(FRAME_AIM, 2, 0, 3, 0)), 2), 1, 0, 0, 0);
    // Aim and face with the same target and connector leave A's matrix; the
    // same target with another connector aims one at the other.
    D3DXMatrixRotationX(&a_.matrices[0], 0.4f);
    a_.matrices[1] = Translation(0, 0, -5);
    for (DWORD kind : {FRAME_AIM, FRAME_FACE}) EXPECT_TRUE(Computed(Frame(kind, 2, 0, 2, 0)) == a_.matrices[0]) << kind;
    EXPECT_FALSE(Computed(Frame(FRAME_AIM, 2, 0, 2, 1)) == a_.matrices[0]);
    // Face turns about A's own y axis and keeps each axis's length.
    D3DXMatrixScaling(&a_.matrices[0], 1, 2, 3);
    b_.matrices[0] = Translation(5, 0, 0);
    const D3DXMATRIX faced = Computed(Frame(FRAME_FACE, 2, 0, 3, 0));
    EXPECT_NEAR(Length3(Row(faced, 0)), 1.0f, 1e-5f);
    EXPECT_NEAR(Length3(Row(faced, 1)), 2.0f, 1e-5f);
    EXPECT_NEAR(Length3(Row(faced, 2)), 3.0f, 1e-5f);
    ExpectVector(Row(faced, 2), 3, 0, 0, 0);
}

TEST_F(EffectFrameTest, AConstantTranslationGivesItsVelocityAndSingularTargetsDoNotTrap)
{
    CEffectFrame f = Frame(FRAME_FOLLOW, 2, 0, -1, 0);
    EXPECT_TRUE(f.BindTargets(&part_));
    EXPECT_FALSE(f.Rebind(&part_));
    for (int step = 1; step <= 3; ++step) {
        a_.matrices[0] = Translation(1.0f * step, 2.0f * step, 3.0f * step);
        f.Update(&part_, 0.5f);
    }
    D3DXMATRIX expected{};
    expected.m[3][0] = 2;
    expected.m[3][1] = 4;
    expected.m[3][2] = 6;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(f.velocity.m[i][j], expected.m[i][j], 1e-4f) << i << j;
    // A new target: the frame updates at once with dt 0 (velocity zero).
    part_.SetContextSlot(2, &b_);
    EXPECT_TRUE(f.Rebind(&part_));
    EXPECT_TRUE(f.velocity == D3DXMATRIX{});
    // A singular target matrix computes something, without trapping.
    std::memset(&b_.matrices[0], 0, sizeof(D3DXMATRIX));
    f.Update(&part_, 0.5f);
    f.Update(&part_, 0.5f);
    EXPECT_TRUE(f.IsValid());
}

TEST(EffectFrame, ACopyingFrameFollowsItsSourceWhileItHasOne)
{
    struct Record {
        D3DXMATRIX matrix;
        CEffectFrame frame;
    } r{};
    r.frame.kind = FRAME_COPY;
    r.matrix = Translation(4, 0, 0);
    r.frame.BindSource(&r.matrix);
    EXPECT_TRUE(r.frame.IsValid());
    EXPECT_EQ(r.frame.GetSource(), &r.matrix);
    EXPECT_EQ(r.frame.current.m[3][0], 4.0f);
    r.matrix.m[3][0] = 5.0f;
    r.frame.Update(nullptr, 0.5f);
    EXPECT_FLOAT_EQ(r.frame.velocity.m[3][0], 2.0f);
    r.frame.SetSource(nullptr);
    EXPECT_FALSE(r.frame.IsValid());
    EXPECT_EQ(r.frame.current.m[3][0], 5.0f);
}

// Fields, emitters and spawners in generated images.

class EffectImageTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(CreateParticleBuffer(this, kParticleBufferSize), nullptr); }
    void TearDown() override
    {
        program_.Shutdown();
        DestroyParticleBuffer();
    }
    int Load(const Bytes& image)
    {
        image_ = image;
        return program_.LoadImage(image_.data(), static_cast<DWORD>(image_.size()));
    }
    // One group of long-lived quads fed by an emitter of the shape kind at
    // rate (mode, spread as given).
    int LoadEmitter(float rate, BYTE mode, BYTE spread, DWORD shapeKind = 1)
    {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        lists[2].push_back(datagen::AddGroup(
            w, datagen::SampleGroup{0, 0, datagen::SampleTemplate(0, 0xFF808080, 1.0f, 100.0f),
                                    datagen::SampleSelector(0, 0, 1), datagen::InitProgram({{0, 0}, {1, 8}})}));
        const std::uint32_t e = datagen::AddEmitter(w, lists, lists[2][0], rate, shapeKind);
        Bytes b = w.Finish(lists);
        b[e + emitter_layout::kRateMode] = mode;
        b[e + emitter_layout::kSpread] = spread;
        return Load(b);
    }
    // The same (mode 1, spread) with controllers on the emitter.
    int LoadControlledEmitter(float rate, const std::vector<Bytes>& controllers)
    {
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        lists[2].push_back(datagen::AddGroup(
            w, datagen::SampleGroup{0, 0, datagen::SampleTemplate(0, 0xFF808080, 1.0f, 100.0f),
                                    datagen::SampleSelector(0, 0, 1), datagen::InitProgram({{0, 0}, {1, 8}})}));
        const std::uint32_t e = datagen::AddEmitter(w, lists, lists[2][0], rate, 1);
        std::vector<std::uint32_t> added;
        for (const Bytes& c : controllers) added.push_back(w.Add(c));
        w.LinkArray(e, emitter_layout::kControllerCount, emitter_layout::kControllers, added);
        return Load(w.Finish(lists));
    }
    CEffectEmitter& Emitter(DWORD k = 0) { return *program_.GetEmitter(k); }
    CEffectSpawner& Spawner(DWORD k = 0) { return *program_.GetSpawner(k); }
    CParticleGroup& Group() { return *program_.GetGroup(0); }
    // The ages of the live particles (class 0 records: age at byte 92).
    std::multiset<float> Ages()
    {
        std::multiset<float> ages;
        for (SParticlePage* page = Group().firstPage; page; page = CParticlePage::Next(page))
            for (SParticleRecord* r = CParticlePage::FirstLive(page); r; r = CParticlePage::NextRecord(page, r)) {
                float age;
                std::memcpy(&age, reinterpret_cast<BYTE*>(r) + particle_layout::kAge, 4);
                ages.insert(age);
            }
        return ages;
    }
    BYTE* Node(DWORD at) { return program_.GetView().At(at); }

    Bytes image_;
    CEffectProgram program_;
};

TEST_F(EffectImageTest, AnEmitterCarriesTheFractionOfItsRate)
{
    ASSERT_EQ(LoadEmitter(10.0f, 1, 1), 1);
    Emitter().Update(0.05f);
    EXPECT_EQ(Group().CountLive(), 0u);
    EXPECT_FLOAT_EQ(Emitter().GetCarry(), 0.5f);
    Emitter().Update(0.05f);
    EXPECT_EQ(Group().CountLive(), 1u);
    EXPECT_FLOAT_EQ(Emitter().GetTime(), 0.1f);
    // A count of 2.7 per update: 2, 3, 3, 2 with 0.7, 0.4, 0.1 and 0.8
    // carried.
    ASSERT_EQ(LoadEmitter(2.7f, 0, 0), 1);
    DWORD before = 0;
    const std::pair<DWORD, float> steps[] = {{2, 0.7f}, {3, 0.4f}, {3, 0.1f}, {2, 0.8f}};
    for (const auto& [count, carry] : steps) {
        Emitter().Update(0.1f);
        EXPECT_EQ(Group().CountLive() - before, count);
        EXPECT_NEAR(Emitter().GetCarry(), carry, 1e-5f);
        before = Group().CountLive();
    }
}

// Once the buffer is full, an emission takes no points: the update draws
// nothing and places nothing, and a record given back is filled again by the
// next one.
TEST_F(EffectImageTest, AnEmissionIntoAFullGroupTakesNoPointsUntilARecordIsGivenBack)
{
    DestroyParticleBuffer();
    ASSERT_NE(CreateParticleBuffer(this, 1 << 16), nullptr);
    ASSERT_EQ(LoadEmitter(500.0f, 0, 0), 1);  // 500 a step from a box
    Emitter().Update(0.1f);
    const DWORD full = Group().CountLive();
    ASSERT_GT(full, 0u);
    ASSERT_LT(full, 500u);
    engine::SeedRandom(5);
    const DWORD first = engine::RandomUInt32();
    engine::SeedRandom(5);
    Emitter().Update(0.1f);
    EXPECT_EQ(engine::RandomUInt32(), first);
    EXPECT_EQ(Group().CountLive(), full);
    SParticlePage* page = Group().firstPage;
    CParticlePage::Release(page, CParticlePage::FirstLive(page));
    ASSERT_EQ(Group().CountLive(), full - 1);
    engine::SeedRandom(5);
    Emitter().Update(0.1f);
    EXPECT_NE(engine::RandomUInt32(), first);
    EXPECT_EQ(Group().CountLive(), full);
}

// A linear curve over the node's time at byte `input`: y0 at t0, y1 from t1.
Bytes TimeRamp(DWORD output, DWORD input, float t0, float t1, float y0, float y1)
{
    return datagen::CurveOperator(0, output, input, 0, 0, 0.0f, 0, {t0, t1, y0, y1});
}

TEST_F(EffectImageTest, ARateControllerRampsTheRateOverTheEmittersTime)
{
    // 0 to 40 a second over the first second; each update applies the curve
    // at the time before the step, then emits rate x dt with the carry.
    ASSERT_EQ(LoadControlledEmitter(5.0f, {TimeRamp(emitter_layout::kRate, emitter_layout::kTime, 0, 1, 0, 40)}), 1);
    const struct {
        float rate;
        DWORD born;
    } steps[] = {{0, 0}, {10, 2}, {20, 5}, {30, 8}, {40, 10}, {40, 10}};
    DWORD before = 0;
    for (const auto& step : steps) {
        Emitter().Update(0.25f);
        EXPECT_FLOAT_EQ(Emitter().GetRate(), step.rate);
        EXPECT_EQ(Group().CountLive() - before, step.born) << "rate " << step.rate;
        before = Group().CountLive();
    }
    // A reset takes the stored rate back; the controller drives it again
    // from the next update on.
    Emitter().Bind();
    EXPECT_FLOAT_EQ(Emitter().GetRate(), 5.0f);
    Emitter().Update(0.25f);
    EXPECT_FLOAT_EQ(Emitter().GetRate(), 0.0f);
}

TEST_F(EffectImageTest, AnEmitterWithoutRateLivesWhileItsRateControllerCanStillRaiseIt)
{
    // The rate stays 0 until 1 s and rises to 10 by 2 s.
    ASSERT_EQ(LoadControlledEmitter(0.0f, {TimeRamp(emitter_layout::kRate, emitter_layout::kTime, 1, 2, 0, 10)}), 1);
    Emitter().Update(0.5f);
    EXPECT_EQ(Emitter().GetRate(), 0.0f);
    EXPECT_TRUE(Emitter().IsAlive());
    // The same curve on P1 keeps nothing alive.
    ASSERT_EQ(LoadControlledEmitter(0.0f, {TimeRamp(emitter_layout::kParams, emitter_layout::kTime, 1, 2, 0, 10)}), 1);
    Emitter().Update(0.5f);
    EXPECT_FALSE(Emitter().IsAlive());
    // A rate falling to 0 by 1 s: alive until the curve has settled there.
    ASSERT_EQ(LoadControlledEmitter(8.0f, {TimeRamp(emitter_layout::kRate, emitter_layout::kTime, 0, 1, 8, 0)}), 1);
    for (int k = 0; k < 4; ++k) Emitter().Update(0.25f);
    EXPECT_TRUE(Emitter().IsAlive()) << "rate " << Emitter().GetRate();
    Emitter().Update(0.25f);
    EXPECT_EQ(Emitter().GetRate(), 0.0f);
    EXPECT_FALSE(Emitter().IsAlive());
}

TEST_F(EffectImageTest, ControllersThatWouldWriteAReferenceOrReadOutsideTheirNodeAreRefused)
{
    using namespace emitter_layout;
    const struct {
        Bytes controller;
        int loaded;
        const char* what;
    } cases[] = {
        {TimeRamp(kParams + 36, kTime, 0, 1, 0, 1), 1, "P10"},
        {TimeRamp(kCarry, kRate, 0, 1, 0, 1), 1, "the carry from the rate"},
        {datagen::InnerOperator(7, kRateMode, TimeRamp(kParams, kTime, 0, 1, 0, 1)), 1, "a byte flag"},
        {TimeRamp(kSpawnerCount, kTime, 0, 1, 0, 1), 0, "the spawner count"},
        {TimeRamp(kShape, kTime, 0, 1, 0, 1), 0, "the shape reference"},
        {TimeRamp(kFrame + 4, kTime, 0, 1, 0, 1), 0, "the frame's kind"},
        {datagen::InnerOperator(7, kParams, TimeRamp(kRoot, kTime, 0, 1, 0, 1)), 0, "the root, inside"},
        {TimeRamp(kRate, kEffectEmitterSize, 0, 1, 0, 1), 0, "reading past the node"},
        {TimeRamp(kRate, kTime + 1, 0, 1, 0, 1), 0, "reading off the word boundary"},
        {datagen::OperatorHead(27, kRate), 0, "a fade of particles' alpha"},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadControlledEmitter(1.0f, {c.controller}), c.loaded) << c.what;
}

TEST_F(EffectImageTest, SpreadParticlesAreAgedBySharesOfTheStep)
{
    ASSERT_EQ(LoadEmitter(4.0f, 0, 1), 1);
    Emitter().Update(0.1f);
    const std::multiset<float> ages = Ages();
    ASSERT_EQ(ages.size(), 4u);
    const float expected[4] = {0.0f, 0.025f, 0.05f, 0.075f};
    int k = 0;
    for (float age : ages) EXPECT_NEAR(age, expected[k++], 1e-6f);
}

TEST_F(EffectImageTest, DisabledEmittersNeitherEmitNorAgeAndEmptyBurstsDoNothing)
{
    ASSERT_EQ(LoadEmitter(100.0f, 1, 1), 1);
    Emitter().OnMessage(0, nullptr);
    Emitter().Update(0.5f);
    EXPECT_EQ(Group().CountLive(), 0u);
    EXPECT_EQ(Emitter().GetTime(), 0.0f);
    EXPECT_TRUE(Emitter().IsAlive());
    D3DXMATRIX at = Translation(1, 2, 3);
    SEffectParam none = SEffectParam::Emit(0, EMIT_WITH_MATRIX, &at, nullptr);
    Emitter().OnMessage(5, &none);
    EXPECT_EQ(Group().CountLive(), 0u);
    // A burst without flags emits as message 4.
    SEffectParam plain = SEffectParam::Emit(2, 0, nullptr, nullptr);
    Emitter().OnMessage(5, &plain);
    EXPECT_EQ(Group().CountLive(), 2u);
    // Launched toward a direction from the frame's origin: 3 more.
    D3DXVECTOR4 up(0, 1, 0, 0);
    SEffectParam toward = SEffectParam::Emit(3, EMIT_TO_TARGET_POSITION, nullptr, &up);
    Emitter().OnMessage(5, &toward);
    EXPECT_EQ(Group().CountLive(), 5u);
}

TEST_F(EffectImageTest, ParameterNumbersWithoutAFieldChangeNothing)
{
    ASSERT_EQ(LoadEmitter(5.0f, 1, 1), 1);
    const Bytes before(Node(0), Node(0) + program_.GetSize());
    for (DWORD number : {13u, 14u, 15u, 31u, 200u}) {
        SEffectParam p = SEffectParam::Float(number, 42.0f);
        Emitter().SetParameter(number, &p);
    }
    EXPECT_EQ(Bytes(Node(0), Node(0) + program_.GetSize()), before);
    // Those with a field set it: 5 is P1, 26 the initial P6.
    SEffectParam p1 = SEffectParam::Float(5, 3.0f), p6 = SEffectParam::Float(26, 4.0f);
    Emitter().SetParameter(5, &p1);
    Emitter().SetParameter(26, &p6);
    EXPECT_EQ(Emitter().GetParameter(1), 3.0f);
    EXPECT_EQ(program_.GetView().Get<float>(Emitter().GetOffset() + emitter_layout::kInitialParams + 20), 4.0f);
}

TEST_F(EffectImageTest, ASpawnerCountOfTwoPointThreeGivesThreeAboutThreeTimesInTen)
{
    ASSERT_EQ(LoadEmitter(0.0f, 1, 1), 1);
    // The count expression is F 0 (a constant): 2.3.
    const DWORD count = program_.GetView().Ref(Spawner().GetOffset(), spawner_layout::kCount);
    program_.GetView().Set<float>(count + 4, 2.3f);
    engine::SeedRandom(11);
    D3DXMATRIX M;
    D3DXMatrixIdentity(&M);
    int threes = 0;
    for (int i = 0; i < 1000; ++i) {
        const DWORD before = Group().CountLive();
        Spawner().SpawnAt(D3DXVECTOR4(0, 0, 0, 1), Emitter(), M, 0.0f);
        const DWORD made = Group().CountLive() - before;
        ASSERT_TRUE(made == 2 || made == 3) << made;
        threes += made == 3;
        if (Group().CountLive() > 100) CParticleGroup::ReleasePages(&Group());
    }
    EXPECT_NEAR(threes / 1000.0f, 0.3f, 0.05f);
}

TEST_F(EffectImageTest, RadialOrientationPointsAwayFromTheCentreOrKeepsThePlacement)
{
    ASSERT_EQ(LoadEmitter(0.0f, 1, 1), 1);
    // Placement mode 8 without spin: the particle's world matrix is the
    // orientation with the point as its translation.
    const DWORD angle = program_.GetView().Ref(Spawner().GetOffset(), spawner_layout::kSpinAngle);
    program_.GetView().Set<float>(angle + 4, 0.0f);
    const int world = Group().Attribute(ATTR_WORLD_MATRIX);
    ASSERT_NE(world, -1);
    D3DXMATRIX M;
    D3DXMatrixRotationZ(&M, 0.5f);
    auto spawn = [&](const D3DXVECTOR4& p) {
        CParticleGroup::ReleasePages(&Group());
        Spawner().SpawnAt(p, Emitter(), M, 0.0f);
        SParticleRecord* r = CParticlePage::FirstLive(Group().firstPage);
        D3DXMATRIX out;
        std::memcpy(&out, reinterpret_cast<BYTE*>(r) + world, 64);
        return out;
    };
    const D3DXMATRIX atCentre = spawn(D3DXVECTOR4(0, 0, 0, 1));
    for (int r = 0; r < 3; ++r) ExpectVector(Row(atCentre, r), M.m[r][0], M.m[r][1], M.m[r][2], M.m[r][3]);
    const D3DXMATRIX away = spawn(D3DXVECTOR4(3, 0, 4, 1));
    ExpectVector(Row(away, 2), 0.6f, 0, 0.8f, 0);
    ExpectVector(Row(away, 3), 3, 0, 4, 1);
    EXPECT_NEAR(Length3(Row(away, 0)), 1.0f, 1e-5f);
}

TEST_F(EffectImageTest, IntegersColoursAndBursts)
{
    ASSERT_EQ(LoadEmitter(0.0f, 1, 1), 1);
    BYTE* spawner = Node(Spawner().GetOffset());
    const int base = 5;
    const DWORD range = 3;
    std::memcpy(spawner + spawner_layout::kIntegers + 8, &base, 4);
    std::memcpy(spawner + spawner_layout::kIntegers + 12, &range, 4);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(Spawner().GetIntegerB());
    EXPECT_EQ(seen, (std::set<int>{5, 6, 7}));
    SEffectParam fixed = SEffectParam::Int(15, 9);
    Spawner().OnMessage(6, &fixed);
    EXPECT_EQ(Spawner().GetIntegerB(), 9);
    BYTE colour[4];
    PackColour(colour, 300.0f, -5.0f, 127.9f, 255.0f);
    EXPECT_EQ(colour[0], 0x7F);
    EXPECT_EQ(colour[1], 0x00);
    EXPECT_EQ(colour[2], 0xFF);
    EXPECT_EQ(colour[3], 0xFF);
    // A spawner's burst needs a point or a matrix.
    D3DXMATRIX at = Translation(1, 2, 3);
    D3DXVECTOR4 toward(0, 1, 0, 0);
    SEffectBurst directed{4, 4 | 8, &at, &toward};
    Spawner().Burst(directed);
    EXPECT_EQ(Group().CountLive(), 0u);
    SEffectBurst placed{4, 2 | 4, &at, &toward};
    Spawner().Burst(placed);
    EXPECT_EQ(Group().CountLive(), 4u);
}

TEST_F(EffectImageTest, FadesRunLinearlyOrExponentiallyAndStartOnlyOnce)
{
    ASSERT_EQ(LoadEmitter(0.0f, 1, 1), 1);
    SParticleProgramView& v = program_.GetView();
    // Fade mode 0: no fade-out.
    v.Set<WORD>(46, 0);
    program_.StartFade();
    EXPECT_FALSE(program_.IsFading());
    // Linear over 2 s.
    v.Set<WORD>(46, 1);
    v.Set<float>(48, 2.0f);
    program_.StartFade();
    program_.Update(0.5f);
    EXPECT_FLOAT_EQ(program_.GetFadeFactor(), 0.75f);
    program_.StartFade();  // running: not restarted
    EXPECT_FLOAT_EQ(program_.GetFadeElapsed(), 0.5f);
    program_.Update(1.5f);
    EXPECT_EQ(program_.GetFadeFactor(), 0.0f);
    program_.Update(0.5f);
    EXPECT_EQ(program_.GetFadeFactor(), 0.0f);
    // Exponential over 1 s: 0.7 of the intensity is left after each 0.1 s.
    ASSERT_TRUE(program_.Prepare());
    EXPECT_EQ(program_.GetFadeFactor(), 1.0f);
    v.Set<WORD>(46, 2);
    v.Set<float>(48, 1.0f);
    program_.StartFade();
    float expected = 1.0f;
    for (int frame = 0; frame < 5; ++frame) {
        program_.Update(0.1f);
        expected *= 0.7f;
        EXPECT_NEAR(program_.GetFadeFactor(), expected, 1e-5f) << frame;
    }
}

TEST_F(EffectImageTest, MessagesReachTheNodeTheyNameAndEmitSamplesWholePoints)
{
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    lists[2].push_back(datagen::AddGroup(
        w, datagen::SampleGroup{0, 0, datagen::SampleTemplate(0, 0xFF808080, 1.0f, 100.0f),
                                datagen::SampleSelector(0, 0, 1), datagen::InitProgram({{0, 0}, {1, 0}})}));
    for (DWORD k = 0; k < 3; ++k) datagen::AddEmitter(w, lists, lists[2][0], 0.0f, k);
    ASSERT_EQ(Load(w.Finish(lists)), 1);
    const Bytes before(Node(0), Node(0) + program_.GetSize());
    SEffectParam rate = SEffectParam::Float(2, 9.0f);
    program_.Route(0x05009106, &rate);  // emitter 5 of three
    EXPECT_EQ(Bytes(Node(0), Node(0) + program_.GetSize()), before);
    program_.Route(0x01009106, &rate);
    EXPECT_EQ(Emitter(0).GetRate(), 0.0f);
    EXPECT_EQ(Emitter(1).GetRate(), 9.0f);
    // 2.9: every emitter samples two points, each spawned once.
    program_.Emit(2.9f);
    EXPECT_EQ(Group().CountLive(), 6u);
    program_.Emit(0.0f);
    program_.Emit(-3.0f);
    EXPECT_EQ(Group().CountLive(), 6u);
    // An image whose intensity is below 0.001 is finished once its groups
    // are empty, even while an emitter has a rate.
    CParticleGroup::ReleasePages(&Group());
    EXPECT_TRUE(program_.IsAlive());
    program_.GetView().Set<float>(56, 0.0005f);
    EXPECT_FALSE(program_.IsAlive());
}

TEST_F(EffectImageTest, TheLoadRefusesDamagedImagesAndTakesTheGeneratedOnes)
{
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(datagen::WriteParticleImageSeeds(dir.path(), error)) << error;
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // Exactly the bytes of the file: ASan sees any read past them.
        const Bytes bytes = testsupport::ReadFileBytes(entry.path());
        CEffectProgram program;
        const int loaded = program.LoadImage(bytes.data(), static_cast<DWORD>(bytes.size()));
        // Wrapping integers, ring indices outside the ring and sub-emitter
        // slots a record lacks are data the engine takes (and guards where
        // it uses them).
        const bool good = name.rfind("generated", 0) == 0 || name == "spawner_integers_wrap" ||
                          name == "trail_ring_outside" || name == "sub_emitter_slot_outside" ||
                          name == "sub_emitter_rate_mode_2";
        EXPECT_EQ(loaded, good ? 1 : 0) << name;
        if (loaded) {
            program.Update(0.25f);
            EXPECT_TRUE(program.HasLiveParticles()) << name;
        }
        ++seen;
    }
    EXPECT_EQ(seen, 48);
}

TEST_F(EffectImageTest, SubEmittersSpawnFromTheirParticlesFrame)
{
    ASSERT_EQ(LoadEmitter(0.0f, 1, 1), 1);
    // Mode 2 keeps the placement's y axis; a point on the axis takes its z.
    program_.GetView().Set<DWORD>(Spawner().GetOffset() + spawner_layout::kOrientation, 2);
    const DWORD angle = program_.GetView().Ref(Spawner().GetOffset(), spawner_layout::kSpinAngle);
    program_.GetView().Set<float>(angle + 4, 0.0f);
    CEffectFrame frame{};
    frame.kind = FRAME_COPY;
    frame.BindSource(nullptr);
    D3DXMATRIX M;
    D3DXMatrixRotationX(&M, 0.3f);
    BYTE context[16] = {};
    const D3DXVECTOR4 onAxis(5 * M.m[1][0], 5 * M.m[1][1], 5 * M.m[1][2], 1);
    Spawner().EmitFromSubEmitter(onAxis, D3DXVECTOR4(0, 0, 0, 1), M, 0.25f, &frame, context, sizeof context);
    ASSERT_EQ(Group().CountLive(), 1u);
    const std::multiset<float> ages = Ages();
    EXPECT_FLOAT_EQ(*ages.begin(), 0.25f);
    SParticleRecord* r = CParticlePage::FirstLive(Group().firstPage);
    D3DXMATRIX world;
    std::memcpy(&world, reinterpret_cast<BYTE*>(r) + Group().Attribute(ATTR_WORLD_MATRIX), 64);
    for (int row = 0; row < 3; ++row) ExpectVector(Row(world, row), M.m[row][0], M.m[row][1], M.m[row][2], M.m[row][3]);
}

TEST_F(EffectImageTest, AFieldsControllersDriveItsCurrentValuesUntilItIsBoundAgain)
{
    // A constant push (0, 0, 0, 0) whose y follows 0 to 2 over the field's
    // first second.
    datagen::ProgramWriter w;
    std::vector<std::uint32_t> lists[4];
    const DWORD push = w.Add(datagen::FieldNode(1, {0, 0, 0, 0}));
    w.LinkArray(push, kEffectFieldControllers, kEffectFieldControllers + 4,
                {w.Add(TimeRamp(kEffectFieldData + 4, kEffectFieldTime, 0, 1, 0, 2))});
    lists[3].push_back(push);
    ASSERT_EQ(Load(w.Finish(lists)), 1);
    CEffectField& field = *program_.GetField(0);
    const float expected[] = {0.0f, 1.0f, 2.0f, 2.0f};
    for (float y : expected) {
        field.Update(0.5f);
        D3DXVECTOR4 f;
        field.Evaluate(&f, D3DXVECTOR4(3, 4, 5, 1));
        ExpectVector(f, 0, y, 0, 0);
    }
    SEffectParam none;
    program_.Route(0x00009401, &none);
    D3DXVECTOR4 f;
    field.Evaluate(&f, D3DXVECTOR4(3, 4, 5, 1));
    ExpectVector(f, 0, 0, 0, 0);
    // Writing a group's member count or the weight reference of a point
    // attractor is refused; its strength is a value.
    const struct {
        DWORD kind, output;
        int loaded;
    } cases[] = {{0, 44, 0}, {2, kEffectFieldWeight, 0}, {2, 68, 1}};
    for (const auto& [kind, output, loaded] : cases) {
        datagen::ProgramWriter g;
        std::vector<std::uint32_t> glists[4];
        const DWORD node = g.Add(datagen::FieldNode(kind, std::vector<float>(12, 0.0f)));
        g.LinkArray(node, kEffectFieldControllers, kEffectFieldControllers + 4,
                    {g.Add(TimeRamp(output, kEffectFieldTime, 0, 1, 0, 2))});
        glists[3].push_back(node);
        EXPECT_EQ(Load(g.Finish(glists)), loaded) << kind << " at " << output;
    }
}

TEST(ParticleResets, PointAndStreakParticlesStartFromTheirRecords)
{
    alignas(16) BYTE p[224];
    for (int k = 0; k < 224; ++k) p[k] = static_cast<BYTE>(k);
    auto word = [&](int at) {
        DWORD w;
        std::memcpy(&w, p + at, 4);
        return w;
    };
    auto put = [&](int at, float f) { std::memcpy(p + at, &f, 4); };
    alignas(16) BYTE before[224];
    std::memcpy(before, p, sizeof p);
    auto was = [&](int at) {
        DWORD w;
        std::memcpy(&w, before + at, 4);
        return w;
    };
    ResetPointParticle(p);
    EXPECT_EQ(word(44), 0u);  // both 16-bit fields at 44 and 46
    EXPECT_EQ(word(128), 0u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(word(112 + 4 * k), was(48 + 4 * k));
    EXPECT_EQ(word(124), was(40));
    EXPECT_EQ(word(136), was(64));
    EXPECT_EQ(word(132), was(68));
    // A streak from (1, 2, 3, 1) along (0, 0, 1) of length 4.
    for (int k = 0; k < 4; ++k) put(96 + 4 * k, k == 3 ? 1.0f : static_cast<float>(k + 1));
    put(64, 0.0f);
    put(68, 0.0f);
    put(72, 1.0f);
    put(40, 4.0f);
    std::memcpy(before, p, sizeof p);
    ResetStreakParticle(p);
    EXPECT_EQ(word(44), 0u);
    EXPECT_EQ(word(208), 0u);
    EXPECT_EQ(word(212), was(116));
    EXPECT_EQ(word(216), was(112));
    float far[8];
    std::memcpy(far, p + 176, sizeof far);
    const float expected[8] = {1, 2, 3, 1, 1, 2, 7, 1};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(far[k], expected[k]) << k;
}

// Fields of a generated image: an attractor, a weighted attractor whose
// weight is 0, and a group turned by a frame around a constant push.
class EffectFieldTest : public EffectImageTest {
protected:
    void SetUp() override
    {
        EffectImageTest::SetUp();
        datagen::ProgramWriter w;
        std::vector<std::uint32_t> lists[4];
        auto field = [&](DWORD kind, std::vector<float> data) {
            Bytes b(32, 0);
            const DWORD size = static_cast<DWORD>(32 + 4 * data.size());
            std::memcpy(b.data(), &size, 4);
            std::memcpy(b.data() + 4, &kind, 4);
            for (float f : data) {
                const DWORD word = F(f);
                b.insert(b.end(), reinterpret_cast<const BYTE*>(&word), reinterpret_cast<const BYTE*>(&word) + 4);
            }
            return w.Add(b);
        };
        // Point attractor at the origin, softening 1, strength 1.
        const std::vector<float> point = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1, 1};
        lists[3].push_back(field(2, point));
        // The same weighted by an age weight with a step at 0: weight 0.
        const DWORD weighted = field(12, point);
        Bytes age(44, 0);
        const DWORD ageWords[] = {44, 7, 0, 0, 0, 24, 0, 0, 0, 0, 0};
        std::memcpy(age.data(), ageWords, sizeof ageWords);
        w.Link(weighted, kEffectFieldWeight, w.Add(age));
        lists[3].push_back(weighted);
        // A group whose frame follows context slot 2, around a push (1, 0, 0, 0).
        const DWORD push = field(1, {1, 0, 0, 0, 1, 0, 0, 0});
        Bytes frame(224, 0);
        const DWORD frameHead[] = {224, 0};
        std::memcpy(frame.data(), frameHead, sizeof frameHead);
        frame[216] = 2;
        frame[220] = frame[221] = 0xFF;
        const DWORD f = w.Add(frame);
        const DWORD group = field(0, {0, 0, 0, 0, 0});
        w.Link(group, 32, f);
        w.SetU32(group + 40, 0u - group);
        w.SetU32(group + 44, 1);
        w.Link(group, 48, push);
        lists[3].push_back(group);
        D3DXMatrixRotationY(&turn_.matrices[0], kPi / 2);
        part_.SetContextSlot(2, &turn_);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        program_.SetOwner(identity, &part_);
        ASSERT_EQ(Load(w.Finish(lists)), 1);
    }
    CEffectField& Field(DWORD k) { return *program_.GetField(k); }
    D3DXVECTOR4 Force(DWORD k, const D3DXVECTOR4& p)
    {
        D3DXVECTOR4 out;
        Field(k).Evaluate(&out, p);
        return out;
    }
    CEffectPart part_;
    FixedConnector turn_;
};

TEST_F(EffectFieldTest, ThePointAttractorIsSoftenedInsideItsRadius)
{
    ExpectVector(Force(0, D3DXVECTOR4(0.5f, 0, 0, 1)), 0.5f, 0, 0, 0);
    ExpectVector(Force(0, D3DXVECTOR4(0, 0.6f, 0.8f, 1)), 0, 0.6f, 0.8f, 0);
    ExpectVector(Force(0, D3DXVECTOR4(2, 0, 0, 1)), 0.25f, 0, 0, 0);
    ExpectVector(Force(0, D3DXVECTOR4(0, 3, 4, 1)), 0, 3.0f / 125, 4.0f / 125, 0);
}

TEST_F(EffectFieldTest, AZeroWeightGivesExactlyNoForce)
{
    const D3DXVECTOR4 f = Force(1, D3DXVECTOR4(0.5f, 0, 0, 1));
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 0.0f);
    EXPECT_EQ(f.w, 0.0f);
    EXPECT_FALSE(std::signbit(f.x));
}

TEST_F(EffectFieldTest, AGroupTurnsItsMembersForcesByItsFrame)
{
    ExpectVector(Force(2, D3DXVECTOR4(5, 6, 7, 1)), 0, 0, -1, 0);
}

TEST_F(EffectFieldTest, AGroupChangedAfterItsCheckStaysWithinItselfAndItsFrame)
{
    // Words of a checked group changed later (as nodes laid over it may do):
    // a member count beyond the node's size reads the one member it holds;
    // a frame reference off a 4-byte boundary is no frame, so the push
    // comes through unturned.
    const DWORD group = program_.GetObjects(PROGRAM_FIELDS)[2];
    program_.GetView().Set<DWORD>(group + 44, 0x40000000);
    ExpectVector(Force(2, D3DXVECTOR4(5, 6, 7, 1)), 0, 0, -1, 0);
    program_.GetView().Set<DWORD>(group + 32, program_.GetView().Get<DWORD>(group + 32) + 1);
    ExpectVector(Force(2, D3DXVECTOR4(5, 6, 7, 1)), 1, 0, 0, 0);
}

TEST_F(EffectFieldTest, BindingAgainResetsValuesAndTimeWithoutRelocating)
{
    const DWORD at = Field(0).GetOffset();
    const DWORD stored = program_.GetView().Get<DWORD>(program_.GetObjects(PROGRAM_FIELDS)[2] + 48);
    program_.Update(0.25f);
    EXPECT_FLOAT_EQ(Field(0).GetTime(), 0.25f);
    program_.GetView().Set<float>(at + 68, 5.0f);  // current strength
    ExpectVector(Force(0, D3DXVECTOR4(0.5f, 0, 0, 1)), 2.5f, 0, 0, 0);
    SEffectParam none;
    program_.Route(0xFF009401, &none);
    EXPECT_EQ(Field(0).GetTime(), 0.0f);
    ExpectVector(Force(0, D3DXVECTOR4(0.5f, 0, 0, 1)), 0.5f, 0, 0, 0);
    EXPECT_EQ(program_.GetView().Get<DWORD>(at + 8), 1u);
    // The group's member reference is still the stored offset.
    EXPECT_EQ(program_.GetView().Get<DWORD>(program_.GetObjects(PROGRAM_FIELDS)[2] + 48), stored);
}

}  // namespace
