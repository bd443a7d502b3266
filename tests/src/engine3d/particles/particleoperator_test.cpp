// Particle operators over generated groups and the real particle buffer:
// key sums, periodic windows, wrapped angles, byte outputs, what an operator
// leaves alone when its period or life is 0, and the operators a program is
// refused for.
#include <limits>

#include "particle_fixture.h"

namespace {

using datagen::Bytes;
using datagen::SampleGroup;
using namespace particle_layout;

// Record offsets of the class-0 sample attributes used here.
constexpr DWORD kIn = 228, kOut = 232, kScaleAt = 236, kAlphaAt = 248, kVelocityAt = 176, kPositionAt = 64;

class ParticleOperatorTest : public ParticleGroupFixture {
protected:
    int Load(const std::vector<Bytes>& operators)
    {
        SampleGroup g = Plain();
        g.ownOperators = operators;
        return ParticleGroupFixture::Load(g);
    }
    // The program offset of the group's first operator.
    DWORD FirstOperator()
    {
        const SParticleProgramView& v = program_.GetView();
        const DWORD g = Group().GetRecord();
        return g + v.Get<DWORD>(v.Ref(g, kOperators));
    }
};

TEST_F(ParticleOperatorTest, KeySumsFireEachKeyInTheUpdateWhoseWindowHoldsIt)
{
    struct Case {
        DWORD type;
        float period, input, seconds, before, expected;
    } const cases[] = {
        {5, 0.0f, 0.25f, 0.75f, 9.0f, 1.0f},                                       // the key at 1.0 is not below 1.0
        {5, 0.0f, 0.75f, 0.125f, 9.0f, 0.0f},                                      // no key in the window
        {5, 0.0f, 1.0f, 0.5f, 9.0f, 2.0f},    {14, 0.0f, 1.0f, 0.5f, 9.0f, 5.0f},  // times the scale 2.5
        {15, 1.0f, 2.875f, 0.5f, 9.0f, 3.0f},  // wraps past the period's end: (0.125, 3)
        {16, 1.0f, 2.875f, 0.5f, 9.0f, 7.5f}, {15, 1.0f, 2.25f, 0.5f, 9.0f, 1.0f},  // (0.5, 1) only
        {15, 0.0f, 2.875f, 0.5f, 9.0f, 9.0f},                                       // a period of 0 leaves the output
    };
    for (const Case& c : cases) {
        const std::vector<std::pair<float, float>> keys =
            c.type >= 15 ? std::vector<std::pair<float, float>>{{0.125f, 3.0f}, {0.5f, 1.0f}}
                         : std::vector<std::pair<float, float>>{{0.5f, 1.0f}, {1.0f, 2.0f}};
        ASSERT_EQ(Load({datagen::KeyOperator(c.type, kOut, kIn, kScaleAt, c.period, keys)}), 1) << c.type;
        BYTE* record = Spawn();
        ASSERT_NE(record, nullptr);
        F(record, kIn) = c.input;
        F(record, kOut) = c.before;
        F(record, kScaleAt) = 2.5f;
        Group().UpdateParticle(record, c.seconds);
        EXPECT_FLOAT_EQ(F(record, kOut), c.expected) << c.type << " from " << c.input << " for " << c.seconds;
    }
}

TEST_F(ParticleOperatorTest, AKeyListIsActiveUntilItsInputPassesTheLastKey)
{
    ASSERT_EQ(Load({datagen::KeyOperator(5, kOut, kIn, 0, 0.0f, {{0.5f, 1.0f}, {1.0f, 2.0f}})}), 1);
    BYTE* record = Spawn();
    ASSERT_NE(record, nullptr);
    const DWORD op = FirstOperator();
    for (const auto& [input, active] : {std::pair{0.0f, 1}, {1.0f, 1}, {1.001f, 0}}) {
        F(record, kIn) = input;
        EXPECT_EQ(IsParticleOperatorActive(program_.GetView(), op, record), active) << input;
    }
}

TEST_F(ParticleOperatorTest, AnglesWrapIntoTheHalfOpenRangeAndBytesTruncate)
{
    // Type 13 around an inner rate of 0: only the wrap acts.
    const Bytes wrap = datagen::InnerOperator(13, kOut, datagen::ExpressionOperator(6, kOut, {0, 0}));
    ASSERT_EQ(Load({wrap}), 1);
    BYTE* record = Spawn();
    ASSERT_NE(record, nullptr);
    for (const auto& [x, expected] : {std::pair{4.0f, 4.0f - 2.0f * 3.1415927f},
                                      {3.0f, 3.0f},
                                      {-4.0f, -4.0f + 2.0f * 3.1415927f},
                                      {3.1415927f, -3.1415927f}}) {
        F(record, kOut) = x;
        Group().UpdateParticle(record, 0.1f);
        EXPECT_FLOAT_EQ(F(record, kOut), expected) << x;
    }
    // Type 27: the alpha float times the fade factor (1 here) times 255,
    // truncated into the item's alpha byte; past 255 it wraps within the
    // byte, and past what an integer holds (or not a number) it is 0.
    ASSERT_EQ(Load({datagen::OperatorHead(27, kItemColour + 3)}), 1);
    record = Spawn();
    ASSERT_NE(record, nullptr);
    for (const auto& [alpha, byte] : {std::pair{1.0f, 255},
                                      {0.5f, 127},
                                      {0.0f, 0},
                                      {2.0f, 254},
                                      {-1.0f, 1},
                                      {4.3e9f, 0},
                                      {std::numeric_limits<float>::quiet_NaN(), 0}}) {
        F(record, kAlphaAt) = alpha;
        Group().UpdateParticle(record, 0.1f);
        EXPECT_EQ(record[kItemColour + 3], byte) << alpha;
    }
    // Halfway through the program's linear fade of 1 s the factor is 0.5:
    // alpha 1.0 gives 127.5, truncated.
    program_.StartFade();
    program_.Update(0.5f);
    ASSERT_FLOAT_EQ(program_.GetFadeFactor(), 0.5f);
    F(record, kAlphaAt) = 1.0f;
    Group().UpdateParticle(record, 0.1f);
    EXPECT_EQ(record[kItemColour + 3], 127);
}

TEST_F(ParticleOperatorTest, CurvesNormaliseByTheLifeAndSkipALifeOfZero)
{
    // A linear envelope from 0 to 1 over normalised times 0 to 1; the life
    // lies in the scale slot here.
    ASSERT_EQ(Load({datagen::CurveOperator(1, kOut, kIn, kScaleAt, 0, 0.0f, 0, {0.0f, 1.0f, 0.0f, 1.0f})}), 1);
    BYTE* record = Spawn();
    ASSERT_NE(record, nullptr);
    F(record, kIn) = 1.0f;
    F(record, kScaleAt) = 4.0f;
    Group().UpdateParticle(record, 0.1f);
    EXPECT_FLOAT_EQ(F(record, kOut), 0.25f);
    F(record, kScaleAt) = 0.0f;
    F(record, kOut) = 9.0f;
    Group().UpdateParticle(record, 0.1f);
    EXPECT_FLOAT_EQ(F(record, kOut), 9.0f);
}

TEST_F(ParticleOperatorTest, VectorOperatorsMoveThePositionAlongTheVelocity)
{
    ASSERT_EQ(Load({datagen::ExpressionOperator(18, kPositionAt, {2, kVelocityAt})}), 1);
    BYTE* record = Spawn();
    ASSERT_NE(record, nullptr);
    const D3DXVECTOR4 start(1, 1, 1, 1), velocity(2, -4, 6, 0);
    std::memcpy(record + kPositionAt, &start, 16);
    std::memcpy(record + kVelocityAt, &velocity, 16);
    Group().UpdateParticle(record, 0.5f);
    const float* p = &F(record, kPositionAt);
    EXPECT_FLOAT_EQ(p[0], 2.0f);
    EXPECT_FLOAT_EQ(p[1], -1.0f);
    EXPECT_FLOAT_EQ(p[2], 4.0f);
    EXPECT_FLOAT_EQ(p[3], 1.0f);
}

TEST_F(ParticleOperatorTest, OperatorsThatReachOutsideTheRecordOrTheBlockAreRefused)
{
    const DWORD r = datagen::kSampleRecord;
    struct Case {
        const char* name;
        Bytes op;
    } const cases[] = {
        {"vector output past the record", datagen::ExpressionOperator(17, r - 8, {2, kVelocityAt})},
        {"float output in the header", datagen::KeyOperator(5, 8, kIn, 0, 0.0f, {})},
        {"key input past the record", datagen::KeyOperator(5, kOut, r, 0, 0.0f, {})},
        {"float output between floats", datagen::KeyOperator(5, kOut + 1, kIn, 0, 0.0f, {})},
        {"curve input between floats", datagen::CurveOperator(0, kOut, kIn + 2, 0, 0, 0.0f, 0, {})},
        {"curve without its envelope", datagen::OperatorHead(0, kOut)},
        {"envelope kind 12", datagen::CurveOperator(0, kOut, kIn, 0, 0, 0.0f, 12, {})},
        {"scale past the record", datagen::CurveOperator(2, kOut, kIn, 0, r, 0.0f, 0, {})},
        {"unknown expression operation", datagen::ExpressionOperator(4, kOut, {0xFFFF})},
        {"objects through addresses", datagen::InnerOperator(24, kOut, datagen::ExpressionOperator(4, kOut, {0, 0}))},
        {"inner operator of type 28", datagen::InnerOperator(7, kOut, datagen::OperatorHead(28, kOut))},
    };
    for (const Case& c : cases) EXPECT_EQ(Load({c.op}), 0) << c.name;
    // More keys than the block holds.
    Bytes keys = datagen::KeyOperator(5, kOut, kIn, 0, 0.0f, {{0.5f, 1.0f}});
    keys[28] = 0xFF;
    keys[29] = 0xFF;
    EXPECT_EQ(Load({keys}), 0);
    EXPECT_EQ(Load({datagen::KeyOperator(5, kOut, kIn, 0, 0.0f, {{0.5f, 1.0f}})}), 1);
}

}  // namespace
