// The timed cubic path: the spans it builds, its lookup and the refused
// builds that keep the old path.
#include "engine3d/core/pathspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Compares the four components one at a time, so a failure shows which one is off, with what as
// its label. The tolerance is absolute, and passing 0 demands equal values.
void ExpectNear(const D3DXVECTOR4& got, const D3DXVECTOR4& want, float tolerance, const char* what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
    EXPECT_NEAR(got.w, want.w, tolerance) << what;
}

const D3DXVECTOR4 kZero(0, 0, 0, 0);

TEST(PathSpline, TwoValuesGiveAFreeEndSpanAndAStraightContinuation)
{
    CPathSpline path;
    const float times[2] = {1.0f, 3.0f};
    const D3DXVECTOR4 values[2] = {D3DXVECTOR4(0, 0, 0, 0), D3DXVECTOR4(8, 4, 0, 2)};
    const D3DXVECTOR4 start(2, 0, 0, 0);
    ASSERT_TRUE(path.Build(2, times, values, start));
    EXPECT_EQ(path.GetCount(), 2);
    // a = P0, b = the start rate, c = (P1 - P0 - b T) / T^2 = ((8,4,0,2) - (4,0,0,0)) / 4, d = 0.
    ExpectNear(path.ValueAt(0, 1.0f), values[0], 1e-6f, "starts at P0");
    ExpectNear(path.RateAt(0, 1.0f), start, 1e-6f, "with the start rate");
    ExpectNear(path.ValueAt(0, 3.0f), values[1], 1e-5f, "reaches P1");
    // With T = 2, c is (1, 1, 0, 0.5). Without a cubic term the acceleration is 2c over the whole
    // span, so the middle, t = 2, stands for every time in it.
    ExpectNear(path.AccelerationAt(0, 2.0f), D3DXVECTOR4(2, 2, 0, 1), 1e-6f, "constant acceleration 2c");
    // The continuation starts at P1 with the span's end rate b + 2cT and
    // goes straight on.
    const D3DXVECTOR4 endRate(2 + 2 * 1.0f * 2, 0 + 2 * 1.0f * 2, 0, 0 + 2 * 0.5f * 2);
    ExpectNear(path.RateAt(1, 3.0f), endRate, 1e-5f, "continuation rate");
    // The end rate is (6, 4, 0, 2). One second of it added to P1 = (8, 4, 0, 2) gives (14, 8, 0,
    // 4).
    ExpectNear(path.ValueAt(1, 4.0f), D3DXVECTOR4(8 + 6, 4 + 4, 0, 2 + 2), 1e-5f, "one second later");
    ExpectNear(path.AccelerationAt(1, 10.0f), kZero, 0.0f, "no acceleration");
}

// Both chords have the slope (4, 2) / 2 = (2, 1), which is also the start rate, so any bend would
// show as a departure from (2t, t). The probes cover both spans, the inner time 2, the last time 4
// and the continuation at 6.
TEST(PathSpline, CollinearEvenlyTimedPointsGiveAConstantRate)
{
    CPathSpline path;
    const float times[3] = {0.0f, 2.0f, 4.0f};
    const D3DXVECTOR4 values[3] = {D3DXVECTOR4(0, 0, 0, 0), D3DXVECTOR4(4, 2, 0, 0), D3DXVECTOR4(8, 4, 0, 0)};
    const D3DXVECTOR4 rate(2, 1, 0, 0);
    ASSERT_TRUE(path.Build(3, times, values, rate));
    for (float t : {0.0f, 0.5f, 1.9f, 2.0f, 3.3f, 4.0f, 6.0f}) {
        const int s = path.FindSegment(t);
        ExpectNear(path.RateAt(s, t), rate, 1e-5f, "rate");
        ExpectNear(path.ValueAt(s, t), D3DXVECTOR4(2 * t, t, 0, 0), 1e-5f, "value");
    }
}

TEST(PathSpline, TwoEqualConsecutivePointsStopAtTheInnerPoint)
{
    CPathSpline path;
    const float times[3] = {0.0f, 1.0f, 2.0f};
    const D3DXVECTOR4 p(3, 3, 3, 0);
    // The last z rounds to 3.0f, because floats just above 3 lie about 2.4e-7 apart. All three
    // points therefore coincide, and the second span has no length either.
    const D3DXVECTOR4 values[3] = {p, p, D3DXVECTOR4(3, 3, 3.0000001f, 0)};
    ASSERT_TRUE(path.Build(3, times, values, D3DXVECTOR4(5, 0, 0, 0)));
    ExpectNear(path.RateAt(1, 1.0f), kZero, 0.0f, "zero rate at the inner point");
    ExpectNear(path.RateAt(0, 1.0f), kZero, 1e-6f, "the first span arrives at rest");
    // The start rate was rescaled to the (zero) length of the first span.
    ExpectNear(path.RateAt(0, 0.0f), kZero, 1e-6f, "start rate rescaled");
    ExpectNear(path.ValueAt(0, 0.5f), p, 1e-6f, "the first span stays put");
}

TEST(PathSpline, LookupClampsToTheFirstAndLastSegment)
{
    for (int n : {3, 12}) {
        CPathSpline path;
        std::vector<float> times(n);
        std::vector<D3DXVECTOR4> values(n);
        for (int i = 0; i < n; ++i) {
            times[i] = 10.0f + i;
            values[i] = D3DXVECTOR4(static_cast<float>(i), 0, 0, 0);
        }
        ASSERT_TRUE(path.Build(n, times.data(), values.data(), kZero));
        EXPECT_EQ(path.FindSegment(-100.0f), 0) << n;
        EXPECT_EQ(path.FindSegment(10.0f), 0) << n;
        // A time that starts a segment belongs to that segment, so the last time already selects
        // the continuation, number n - 1, and later times stay there.
        EXPECT_EQ(path.FindSegment(times[n - 1]), n - 1) << n;
        EXPECT_EQ(path.FindSegment(1e6f), n - 1) << n;
    }
}

TEST(PathSpline, BisectionAnswersWhatALinearSearchAnswers)
{
    std::mt19937 generator(56);
    std::uniform_real_distribution<float> step(0.01f, 3.0f), anywhere(-5.0f, 80.0f);
    for (int n : {8, 9, 16, 31}) {
        CPathSpline path;
        std::vector<float> times(n);
        std::vector<D3DXVECTOR4> values(n, kZero);
        float t = 0.0f;
        // Steps of at least 0.01 keep the times strictly increasing, which Build requires.
        for (int i = 0; i < n; ++i) times[i] = t += step(generator);
        ASSERT_TRUE(path.Build(n, times.data(), values.data(), kZero));
        // The probes start with the times themselves, where a search is most easily off by one.
        // The random ones reach from before the first time to beyond the last.
        std::vector<float> probes(times);
        for (int i = 0; i < 200; ++i) probes.push_back(anywhere(generator));
        for (float probe : probes) {
            // The reference answer is the first segment whose successor starts after the probe, or
            // the last segment if there is none. The strict comparison gives a probe equal to
            // times[k] to segment k, not k - 1.
            int linear = n - 1;
            for (int i = 0; i + 1 < n; ++i)
                if (probe < times[i + 1]) {
                    linear = i;
                    break;
                }
            EXPECT_EQ(path.FindSegment(probe), linear) << "n " << n << " t " << probe;
        }
    }
}

TEST(PathSpline, TimesThatDoNotIncreaseAreRefusedAndKeepTheOldPath)
{
    CPathSpline path;
    const float good[2] = {0.0f, 1.0f};
    const D3DXVECTOR4 values[3] = {D3DXVECTOR4(0, 0, 0, 0), D3DXVECTOR4(1, 0, 0, 0), D3DXVECTOR4(2, 0, 0, 0)};
    ASSERT_TRUE(path.Build(2, good, values, kZero));
    const D3DXVECTOR4 before = path.ValueAt(0, 0.5f);
    const float equal[3] = {0.0f, 1.0f, 1.0f};
    const float backwards[3] = {0.0f, 2.0f, 1.0f};
    // Every ordered comparison with NaN is false, so a check that only looks for next <= previous
    // would accept this array. The times have to be proven increasing.
    const float notANumber[3] = {0.0f, std::nanf(""), 2.0f};
    for (const float* times : {equal, backwards, notANumber}) {
        EXPECT_FALSE(path.Build(3, times, values, kZero));
        EXPECT_EQ(path.GetCount(), 2);
        // Tolerance 0: a refused build may not alter the stored coefficients at all, so the times
        // must be judged before anything is overwritten.
        ExpectNear(path.ValueAt(0, 0.5f), before, 0.0f, "old path");
    }
    // One value makes no span, so Build refuses a count of 1 even though its only time is valid.
    EXPECT_FALSE(path.Build(1, good, values, kZero));
    EXPECT_EQ(path.GetCount(), 2);
}

TEST(PathSpline, AllocationLinearSegmentsAndAlignment)
{
    CPathSpline path;
    EXPECT_EQ(path.GetCapacity(), 0);
    path.SetLinear(2.0f, D3DXVECTOR4(1, 1, 1, 1), D3DXVECTOR4(1, 0, -1, 0));
    EXPECT_EQ(path.GetCount(), 1);
    // Three seconds after the start time 2 the line is at (1, 1, 1, 1) + 3 * (1, 0, -1, 0) = (4,
    // 1, -2, 1).
    ExpectNear(path.ValueAt(path.FindSegment(5.0f), 5.0f), D3DXVECTOR4(4, 1, -2, 1), 1e-6f, "straight line");
    ASSERT_TRUE(path.AllocateWithUnitW(5));
    EXPECT_EQ(path.GetCapacity(), 5);
    for (int i = 0; i < 5; ++i) {
        const SPathSegment* s = path.GetSegment(i);
        // Each segment must start on a 16 byte boundary, so both the block and the size of one
        // segment have to keep to that step.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(s) % 16, 0u);
        EXPECT_EQ(s->coefficients.m[3][3], 1.0f);
        EXPECT_EQ(s->coefficients.m[3][0], 0.0f);
    }
    // A shorter build reuses the capacity.
    const float times[2] = {0.0f, 1.0f};
    const D3DXVECTOR4 values[2] = {kZero, kZero};
    ASSERT_TRUE(path.Build(2, times, values, kZero));
    // Capacity and count are separate: the count follows the latest build, while the block for
    // five segments stays until Free.
    EXPECT_EQ(path.GetCapacity(), 5);
    EXPECT_EQ(path.GetCount(), 2);
    path.Free();
    EXPECT_EQ(path.GetCount(), 0);
    EXPECT_EQ(path.GetSegment(0), nullptr);
    // With no segments left, evaluating gives zero instead of reading released memory.
    ExpectNear(path.ValueAt(0, 1.0f), kZero, 0.0f, "nothing to evaluate");
}

}  // namespace
