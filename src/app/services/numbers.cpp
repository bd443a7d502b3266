/*
 * Rounds up to a power of two by doubling: 5 gives 8.
 */
#include "app/services/numbers.h"

int NextPowerOfTwo(int n)
{
    if (n == 0) return 0;
    for (int p = 1; p <= 32768; p <<= 1)
        if (p >= n) return p;
    return -1;
}

bool IsPowerOfTwo(int n) { return n == NextPowerOfTwo(n); }
