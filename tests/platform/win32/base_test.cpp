/*
 * Checks the small run-time and Windows base functions against fixed values: the random generator,
 * the millisecond clock, MulDiv and the rectangle helpers. The random and clock tests depend on
 * state behind those functions, so each sets its seed or clock first where exact values matter.
 */
#include <gtest/gtest.h>

#include "test_support.h"
#include "win32/crt_rand.h"
#include "win32/timeapi.h"
#include "win32/windef.h"

using testsupport::FakeClock;

TEST(CrtRand, KnownSequenceForSeeds)
{
    // The run-time's generator: holdrand = holdrand * 214013 + 2531011; value = (holdrand >> 16) & 0x7fff.
    struct Case {
        unsigned seed;
        int first[5];
    };
    const Case cases[] = {
        {1, {41, 18467, 6334, 26500, 19169}},
        {0, {38, 7719, 21238, 2437, 8855}},
    };
    for (const auto& c : cases) {
        // Seed 0 gives holdrand = 2531011 on the first call, and 2531011 >> 16 = 38.
        crt_srand(c.seed);
        for (int expected : c.first) EXPECT_EQ(crt_rand(), expected) << "seed " << c.seed;
    }
}

TEST(CrtRand, StaysInFifteenBits)
{
    crt_srand(12345);
    int maxSeen = 0;
    for (int i = 0; i < 100000; ++i) {
        int v = crt_rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CRT_RAND_MAX);
        maxSeen = std::max(maxSeen, v);
    }
    // Rules out a generator that stays in range merely because its values are small.
    EXPECT_GT(maxSeen, 32000);
}

TEST(Clock, FakeClockWrapsPast32Bits)
{
    FakeClock clock(0xFFFFFFF0u);
    EXPECT_EQ(timeGetTime(), 0xFFFFFFF0u);
    // 0xFFFFFFF0 + 0x20 exceeds 32 bits, leaving 0x10.
    clock.Advance(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(GetTickCount(), 0x10u);
    Sleep(5);  // a manual clock advances instead of waiting
    EXPECT_EQ(timeGetTime(), 0x15u);
}

TEST(Clock, SystemClockMoves)
{
    DWORD a = timeGetTime();
    Sleep(20);
    DWORD b = timeGetTime();
    // Unsigned subtraction stays right across a wrap; 15 rather than 20 allows for coarse timers.
    EXPECT_GE(b - a, 15u);
}

TEST(MulDivTest, RoundsHalfAwayFromZero)
{
    struct Case {
        int a, b, c, expected;
    };
    // 0x7fffffff * 2 / 2 needs a product wider than 32 bits.
    const Case cases[] = {
        {10, 3, 4, 8},    // 7.5 -> 8
        {-10, 3, 4, -8},  // -7.5 -> -8
        {10, 1, 3, 3},    // 3.33 -> 3
        {5, 1, 0, -1},    // division by zero
        {0x7fffffff, 2, 2, 0x7fffffff},
        {0x7fffffff, 3, 1, -1},  // overflow
    };
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Rects, IntersectAndPoint)
{
    RECT a{0, 0, 10, 10}, b{5, 5, 20, 20}, out{};
    EXPECT_TRUE(IntersectRect(&out, &a, &b));
    const RECT expected{5, 5, 10, 10};
    EXPECT_TRUE(EqualRect(&out, &expected));
    EXPECT_EQ(out.left, 5);
    EXPECT_EQ(out.right, 10);
    EXPECT_TRUE(PtInRect(&a, POINT{0, 0}));
    EXPECT_FALSE(PtInRect(&a, POINT{10, 5}));  // right edge is outside
    RECT c{20, 20, 30, 30};
    // out still holds the earlier overlap, so this shows it is emptied on failure.
    EXPECT_FALSE(IntersectRect(&out, &a, &c));
    EXPECT_TRUE(IsRectEmpty(&out));
}
