/*
 * Produces pseudo-random numbers with the Mersenne Twister: Next regenerates all 624 state words
 * when they are used up, then hands them out one by one, tempered. The free functions share one
 * generator, so a draw by one caller shifts the sequence for the others.
 */
#include "engine3d/core/random.h"

namespace engine {

namespace {
constexpr int kShift = 397;
constexpr DWORD kMatrixA[2] = {0, 0x9908B0DFu};
constexpr DWORD kUpperMask = 0x80000000u;
constexpr DWORD kLowerMask = 0x7FFFFFFFu;

CMersenneTwister& Generator()
{
    static CMersenneTwister generator;
    return generator;
}
}  // namespace

void CMersenneTwister::Seed(DWORD seed)
{
    for (DWORD& word : m_state) {
        word = seed & 0xFFFF0000u;
        seed = 69069u * seed + 1u;
        word |= seed >> 16;
        seed = 69069u * seed + 1u;
    }
    m_index = STATE_WORDS;
}

DWORD CMersenneTwister::Next()
{
    if (m_index >= STATE_WORDS) {
        if (m_index == UNSEEDED) Seed(DEFAULT_SEED);
        // Working upward in place matters: from i = 227 on, the word read at i + 397 wraps round
        // to one already renewed.
        for (int i = 0; i < STATE_WORDS; ++i) {
            const DWORD y = (m_state[i] & kUpperMask) | (m_state[(i + 1) % STATE_WORDS] & kLowerMask);
            m_state[i] = m_state[(i + kShift) % STATE_WORDS] ^ (y >> 1) ^ kMatrixA[y & 1];
        }
        m_index = 0;
    }
    DWORD y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

void SeedRandom(DWORD seed) { Generator().Seed(seed); }

DWORD RandomUInt32() { return Generator().Next(); }

// A float holds 24 bits exactly, so nothing rounds up to 1.
float UnitFloatFromDraw(DWORD draw) { return static_cast<float>(draw >> 8) * (1.0f / 16777216.0f); }

float RandomUnitFloat() { return UnitFloatFromDraw(RandomUInt32()); }

}  // namespace engine
