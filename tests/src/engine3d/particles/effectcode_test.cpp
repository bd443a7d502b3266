// The effect expression byte-code: what operations compute, where the stream
// goes on, the shared registers, and the validator and guards against bad
// streams.
#include "engine3d/particles/effectcode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "effect_data.h"
#include "engine3d/core/random.h"

namespace {

using datagen::FloatWord;
using Words = std::vector<DWORD>;

DWORD K(float f) { return FloatWord(f); }

// A stream as a block of its own.
struct Stream {
    Words words;
    SEffectCode Code() const
    {
        return SEffectCode{reinterpret_cast<const BYTE*>(words.data()), static_cast<DWORD>(4 * words.size())};
    }
};

float Eval(const Words& w, const SEffectContext& context = {}, DWORD* endOut = nullptr, bool* failed = nullptr)
{
    Stream s{w};
    DWORD pc = 0;
    const float r = EvaluateEffectFloat(s.Code(), &pc, context, failed);
    if (endOut) *endOut = pc;
    return r;
}

TEST(EffectCode, FloatOperationsTable)
{
    const float pi = 3.14159265f;
    const struct {
        const char* name;
        Words code;
        float want;
    } cases[] = {
        {"constant", {0, K(2.5f)}, 2.5f},
        {"random with no spread", {2, K(3.25f), K(0.0f)}, 3.25f},
        {"wrap -0.5 into 2", {8, 0, K(-0.5f), 0, K(2.0f)}, 1.5f},
        {"wrap 4 into |-3|", {8, 0, K(4.0f), 0, K(-3.0f)}, 1.0f},
        {"wrap by a constant", {9, 0, K(7.5f), K(2.0f)}, 1.5f},
        {"sum with n 0 reads one term", {16, 0, 0, K(4.0f)}, 4.0f},
        {"product", {17, 3, 0, K(2.0f), 0, K(3.0f), 0, K(4.0f)}, 24.0f},
        {"polynomial 1 + 2x + 3x^2 at 2", {20, 3, 0, K(2.0f), K(1.0f), K(2.0f), K(3.0f)}, 17.0f},
        {"gate open at 0", {27, 0, K(0.0f), 2, 0, K(9.0f)}, 9.0f},
        {"gate closed below 0", {27, 0, K(-1.0f), 2, 0, K(9.0f)}, 0.0f},
        {"threshold choice", {28, 0, K(0.5f), 2, 10, K(0.2f), 2, 0, K(1.0f), K(0.8f), 2, 0, K(2.0f), 0, K(3.0f)}, 2.0f},
        {"threshold default", {28, 0, K(0.9f), 1, 6, K(0.2f), 2, 0, K(1.0f), 0, K(3.0f)}, 3.0f},
        {"evaluated thresholds", {29, 0, K(0.5f), 1, 7, 0, K(0.7f), 2, 0, K(5.0f), 0, K(6.0f)}, 5.0f},
        {"piecewise at x0", {30, 0, K(1.0f), 3, K(1.0f), K(10.0f), K(2.0f), K(20.0f), K(4.0f), K(0.0f)}, 10.0f},
        {"piecewise between", {30, 0, K(3.0f), 3, K(1.0f), K(10.0f), K(2.0f), K(20.0f), K(4.0f), K(0.0f)}, 10.0f},
        {"piecewise beyond", {30, 0, K(9.0f), 3, K(1.0f), K(10.0f), K(2.0f), K(20.0f), K(4.0f), K(0.0f)}, 0.0f},
        {"piecewise before", {30, 0, K(-9.0f), 3, K(1.0f), K(10.0f), K(2.0f), K(20.0f), K(4.0f), K(0.0f)}, 10.0f},
        {"cubic inside", {31, 0, K(1.5f), 1, K(1.0f), K(2.0f), K(1.0f), K(2.0f), K(0.0f), K(0.0f), K(7.0f)}, 2.0f},
        {"cubic after", {31, 0, K(3.0f), 1, K(1.0f), K(2.0f), K(1.0f), K(2.0f), K(0.0f), K(0.0f), K(7.0f)}, 7.0f},
        {"harmonic n 1",
         {46, 0, K(0.5f), K(2.0f), 1, K(0.75f), K(0.25f)},
         0.25f * std::cos(1.0f) + 0.75f * std::sin(1.0f)},
        {"harmonic n 2", {46, 0, K(pi / 4), K(1.0f), 2, K(1.0f), K(0.0f)}, std::sin(pi / 4) + 0.5f * std::sin(pi / 2)},
        {"max and min", {37, 35, 0, K(1.0f), 0, K(4.0f), 0, K(3.0f)}, 3.0f},
        {"distance",
         {42, 19, 0, K(1.0f), 0, K(2.0f), 0, K(3.0f), K(0.0f), 19, 0, K(4.0f), 0, K(6.0f), 0, K(3.0f), K(7.0f)},
         5.0f},
    };
    for (const auto& c : cases) {
        DWORD end = 0;
        bool failed = true;
        EXPECT_NEAR(Eval(c.code, {}, &end, &failed), c.want, 1e-5f) << c.name;
        EXPECT_FALSE(failed) << c.name;
        EXPECT_EQ(end, 4 * c.code.size()) << c.name << ": the stream goes on after the whole operation";
        Stream s{c.code};
        EXPECT_TRUE(ValidateEffectExpression(s.Code(), 0, EEffectCodeKind::Float)) << c.name;
    }
}

TEST(EffectCode, ContextsAndTheirReplacement)
{
    float vars[3] = {10.0f, 20.0f, 30.0f};
    SEffectContext outer{reinterpret_cast<BYTE*>(vars), sizeof vars, nullptr};
    // F 5, F 6 and F 45 run their body in another context; the outer
    // expression then reads its own again.
    float innerVars[1] = {7.0f};
    SEffectContext inner{reinterpret_cast<BYTE*>(innerVars), sizeof innerVars, nullptr};
    struct {
        float a[3];
        const SEffectContext* pointer;
    } withPointer{{1, 2, 3}, &inner};
    SEffectContext pointing{reinterpret_cast<BYTE*>(&withPointer), sizeof withPointer, nullptr};
    const DWORD pointerAt = offsetof(decltype(withPointer), pointer);
    EXPECT_EQ(Eval({10, 5, 0, K(2.0f), 1, 0, 1, 4}, outer), 2.0f + 20.0f);
    EXPECT_EQ(Eval({10, 6, 2, 0, K(5.0f), 0, K(6.0f), 1, 4, 1, 8}, outer), 6.0f + 30.0f);
    EXPECT_EQ(Eval({10, 45, pointerAt, 1, 0, 1, 4}, pointing), 7.0f + 2.0f);
    // Variables: F 32 to 34 over offsets.
    EXPECT_EQ(Eval({32, 0, 4, 8}, outer), 10.0f * (20.0f / 30.0f));
    // Outside the context: 0 and a failed evaluation, never a read beyond.
    bool failed = false;
    EXPECT_EQ(Eval({1, 12}, outer, nullptr, &failed), 0.0f);
    EXPECT_TRUE(failed);
}

TEST(EffectCode, RegistersAndConstantsWhereverTheBlockLies)
{
    CEffectRegisterFile registers;  // zero registers of this test
    // F 44: S 0 stores (3, 4, 0, 1), then V 24 reads it back in the same
    // expression.
    EXPECT_EQ(Eval({44, 0, 19, 0, K(3.0f), 0, K(4.0f), 0, K(0.0f), K(1.0f), 39, 24}), 5.0f);
    EXPECT_EQ(GetEffectRegisters().vectors[0].w, 1.0f);
    // S 4 with M 8 then row 1 of matrix register 0 (V 29).
    EXPECT_EQ(Eval({44, 4, 8, 19, 0, K(2.0f), 0, K(3.0f), 0, K(4.0f), K(0.0f), 39, 29}), 3.0f);

    // The sample stream, copied to two places of a larger block: V 1 finds
    // its constant relative to its own operand word.
    const datagen::Words sample = datagen::SampleEffectCode();
    for (std::size_t pad : {0u, 3u, 17u}) {
        Words block(pad, 0xDEADBEEF);
        block.insert(block.end(), sample.begin(), sample.end());
        Stream s{block};
        DWORD pc = static_cast<DWORD>(4 * pad), end = 0;
        ASSERT_TRUE(ValidateEffectExpression(s.Code(), pc, EEffectCodeKind::Float, &end)) << pad;
        bool failed = true;
        EXPECT_FLOAT_EQ(EvaluateEffectFloat(s.Code(), &pc, {}, &failed), datagen::SampleEffectCodeValue()) << pad;
        EXPECT_FALSE(failed);
        EXPECT_EQ(pc, end);
    }
    // M 1 as well: the same identity-shaped constant at two places.
    for (std::size_t pad : {0u, 5u}) {
        Words block(pad, 0);
        block.insert(block.end(), {1, 4});
        for (int i = 0; i < 16; ++i) block.push_back(K(i % 5 == 0 ? 2.0f : 0.0f));
        Stream s{block};
        DWORD pc = static_cast<DWORD>(4 * pad);
        D3DXMATRIX m;
        bool failed = true;
        EvaluateEffectMatrix(s.Code(), &pc, {}, &m, &failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(m.m[0][0], 2.0f);
        EXPECT_EQ(m.m[3][3], 2.0f);
        EXPECT_EQ(m.m[0][1], 0.0f);
    }
}

TEST(EffectCode, VectorAndMatrixOperations)
{
    const auto vec = [](float x, float y, float z, float w) { return Words{19, 0, K(x), 0, K(y), 0, K(z), K(w)}; };
    auto join = [](std::initializer_list<Words> parts) {
        Words out;
        for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    auto evalV = [](const Words& w) {
        Stream s{w};
        DWORD pc = 0;
        D3DXVECTOR4 out;
        bool failed = true;
        EvaluateEffectVector(s.Code(), &pc, {}, &out, &failed);
        EXPECT_FALSE(failed);
        EXPECT_EQ(pc, 4 * w.size());
        return out;
    };
    // Rotation about z by a quarter turn (A 0 with cos 0, sin 1).
    D3DXVECTOR4 r = evalV(join({{17}, vec(1, 0, 0, 5), vec(0, 0, 1, 0), {0, K(0.0f), K(1.0f)}}));
    EXPECT_NEAR(r.x, 0.0f, 1e-6f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    EXPECT_EQ(r.w, 5.0f);
    // Projection onto a plane through o with normal y.
    r = evalV(join({{15}, vec(3, 4, 5, 1), vec(0, 1, 0, 0), vec(0, 2, 0, 1)}));
    EXPECT_FLOAT_EQ(r.x, 3.0f);
    EXPECT_FLOAT_EQ(r.y, 2.0f);
    EXPECT_FLOAT_EQ(r.z, 5.0f);
    // Transform by a translation matrix (M 7 of M 3).
    r = evalV(join({{11}, vec(1, 1, 1, 1), {7, 3}, vec(10, 20, 30, 0)}));
    EXPECT_FLOAT_EQ(r.x, 11.0f);
    EXPECT_FLOAT_EQ(r.z, 31.0f);
    // Weighted sum: w0 p0 on four components, later weights on xyz.
    r = evalV(join({{6, 2}, vec(1, 2, 3, 4), {K(2.0f)}, vec(1, 1, 1, 1), {K(3.0f)}}));
    EXPECT_FLOAT_EQ(r.x, 5.0f);
    EXPECT_FLOAT_EQ(r.w, 8.0f);
    // Spherical: theta 0, phi pi/2 (A 0 pairs), r 2.
    r = evalV(join({{20, 0, K(1.0f), K(0.0f), 0, K(0.0f), K(1.0f), 0, K(2.0f), K(1.0f)}}));
    EXPECT_FLOAT_EQ(r.z, 2.0f);
    EXPECT_FLOAT_EQ(r.w, 1.0f);
}

TEST(EffectCode, TheValidatorRefusesBadStreams)
{
    const struct {
        const char* name;
        Words code;
        EEffectCodeKind kind;
    } bad[] = {
        {"unknown float operation", {47}, EEffectCodeKind::Float},
        {"unknown vector operation", {39, 39}, EEffectCodeKind::Float},
        {"unknown matrix operation", {11, 19, 0, 0, 0, 0, 0, 0, 0, 0, 19}, EEffectCodeKind::Vector},
        {"unknown angle operation", {17, 24, 24, 4}, EEffectCodeKind::Vector},
        {"unknown statement", {44, 6, 0, K(1.0f)}, EEffectCodeKind::Float},
        {"unknown object reference", {38, 3, 0}, EEffectCodeKind::Vector},
        {"nine selected values",
         {6, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         EEffectCodeKind::Float},
        {"constant modulus 0", {9, 0, K(1.0f), K(0.0f)}, EEffectCodeKind::Float},
        {"modulus expression constant 0", {8, 0, K(1.0f), 0, K(0.0f)}, EEffectCodeKind::Float},
        {"polynomial without terms", {20, 0, 0, K(1.0f)}, EEffectCodeKind::Float},
        {"piecewise without points", {30, 0, K(1.0f), 0}, EEffectCodeKind::Float},
        {"harmonic without terms", {46, 0, K(1.0f), K(1.0f), 0, K(0.0f), K(0.0f)}, EEffectCodeKind::Float},
        {"gate body longer than its length", {27, 0, K(1.0f), 1, 0, K(2.0f)}, EEffectCodeKind::Float},
        {"length past the end", {27, 0, K(1.0f), 1000, 0, K(2.0f)}, EEffectCodeKind::Float},
        {"constant outside the block", {39, 1, 0x1000}, EEffectCodeKind::Float},
        {"constant before the block", {39, 1, static_cast<DWORD>(-64)}, EEffectCodeKind::Float},
        {"cut", {10, 0}, EEffectCodeKind::Float},
    };
    for (const auto& c : bad) {
        Stream s{c.code};
        EXPECT_FALSE(ValidateEffectExpression(s.Code(), 0, c.kind)) << c.name;
        // Evaluation of the same stream stays inside it and ends.
        DWORD pc = 0;
        bool failed = false;
        D3DXVECTOR4 v;
        if (c.kind == EEffectCodeKind::Float)
            EvaluateEffectFloat(s.Code(), &pc, {}, &failed);
        else
            EvaluateEffectVector(s.Code(), &pc, {}, &v, &failed);
        EXPECT_LE(pc, 4 * c.code.size()) << c.name;
    }
}

TEST(EffectCode, EvaluationIsBoundedOnHostileStreams)
{
    // Nesting beyond the limit fails instead of recursing without end.
    Words deep(1000, 7);
    deep.insert(deep.end(), {0, K(1.0f)});
    bool failed = false;
    EXPECT_EQ(Eval(deep, {}, nullptr, &failed), 0.0f);
    EXPECT_TRUE(failed);
    Stream s{deep};
    EXPECT_FALSE(ValidateEffectExpression(s.Code(), 0, EEffectCodeKind::Float));
    // Moduli of 0 and values far from the range answer at once.
    EXPECT_EQ(Eval({9, 0, K(5.0f), K(0.0f)}), 0.0f);
    EXPECT_EQ(Eval({9, 0, K(1e30f), K(1.0f)}), 0.0f);
    const float wrapped = Eval({8, 0, K(-1e30f), 0, K(3.0f)});
    EXPECT_GE(wrapped, 0.0f);
    EXPECT_LT(wrapped, 3.0f);
    // Counts far beyond the stream stop at its end.
    failed = false;
    Eval({16, 0xFFFFFFFF, 0, K(1.0f)}, {}, nullptr, &failed);
    EXPECT_TRUE(failed);
    failed = false;
    Eval({46, 0, K(1.0f), K(1.0f), 0xFFFFFFFF, K(1.0f), K(1.0f)}, {}, nullptr, &failed);
    EXPECT_FALSE(failed);
    // Every prefix of the sample is evaluated without reading beyond it.
    const datagen::Words sample = datagen::SampleEffectCode();
    for (std::size_t n = 0; n < sample.size(); ++n) {
        Words cut(sample.begin(), sample.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<DWORD> exact(cut);  // its own allocation, so ASan sees its end
        Stream t{exact};
        DWORD pc = 0;
        EvaluateEffectFloat(t.Code(), &pc, {}, nullptr);
        EXPECT_LE(pc, 4 * n);
    }
}

}  // namespace
