/*
 * Checks the power-of-two helpers over a table of small values and limits.
 */
#include "app/services/numbers.h"

#include <gtest/gtest.h>

namespace {

TEST(Numbers, PowersOfTwo)
{
    // 0 counts as a power and stays 0; 32768 is the largest result, so 32769 gives -1.
    struct {
        int n, next;
        bool power;
    } cases[] = {
        {0, 0, true},         {1, 1, true},       {2, 2, true},        {3, 4, false},
        {5, 8, false},        {1024, 1024, true}, {1025, 2048, false}, {32767, 32768, false},
        {32768, 32768, true}, {32769, -1, false}, {65536, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(NextPowerOfTwo(c.n), c.next);
        EXPECT_EQ(IsPowerOfTwo(c.n), c.power);
    }
}

}  // namespace
