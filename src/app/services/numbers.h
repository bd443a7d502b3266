// Small number services of the framework.
#pragma once

// 0 for 0, else the smallest power of two from 1 to 32768 that is at least
// n; -1 above 32768.
int NextPowerOfTwo(int n);
// n equals NextPowerOfTwo(n) (0 counts as one).
bool IsPowerOfTwo(int n);
