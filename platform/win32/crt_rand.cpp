/*
 * Keeps one generator state for the process; each draw steps it and answers bits 16 to 30.
 */
#include "win32/crt_rand.h"

#include <atomic>

namespace {
std::atomic<unsigned int> g_holdrand{1};
}

void crt_srand(unsigned int seed) { g_holdrand.store(seed); }

int crt_rand()
{
    unsigned int next = g_holdrand.load() * 214013u + 2531011u;
    g_holdrand.store(next);
    return static_cast<int>((next >> 16) & 0x7fff);
}
