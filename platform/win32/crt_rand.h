// The C run-time's random numbers as the original client had them: a 15-bit
// linear-congruential generator (0 .. 32767). Game code uses these, never the
// C library's own rand, whose range differs.
#pragma once

#define CRT_RAND_MAX 32767

// Seeds the generator of the calling process (the original kept one per thread;
// the game draws only on the main thread).
void crt_srand(unsigned int seed);
// Next value in 0 .. CRT_RAND_MAX.
int crt_rand();
