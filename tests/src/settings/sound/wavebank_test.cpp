// IMA ADPCM of the wave banks: block sizes, the header's step index, a block
// decoded by hand (the difference is one product, not the sum of shifted
// steps), the arguments the decoder refuses and the generated tones; sound
// entries read one after the other into the same sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "settings/sound/wavebank.h"
#include "wave_banks.h"

namespace {

using wavebank::DecodeImaAdpcm;
using wavebank::ImaAdpcmBytes;
using wavebank::ImaNextStepTable;

TEST(ImaAdpcm, BlocksOf1017SamplesAre512BytesAChannel)
{
    EXPECT_EQ(ImaAdpcmBytes(1, 1017, 1017), 512u);
    EXPECT_EQ(ImaAdpcmBytes(2, 1017, 1017), 1024u);
    EXPECT_EQ(ImaAdpcmBytes(1, 2 * 1017, 1017), 1024u);
    // A short last block: its header and the groups its frames reach.
    EXPECT_EQ(ImaAdpcmBytes(1, 1017 + 1, 1017), 512u + 4u);
    EXPECT_EQ(ImaAdpcmBytes(2, 1017 + 9, 1017), 1024u + 8u + 8u);
    EXPECT_EQ(ImaAdpcmBytes(1, 100, 1016), 0u);  // even: refused
}

// Header sample 0, step index 0, codes 7, 15, 1, 4. By hand:
//   step 7:  (7 x 15) >> 3 = 13              -> 13, index 0 + 8 = 8
//   step 16: (16 x 15) >> 3 = 30, negative   -> -17, index 16
//   step 34: (34 x 3) >> 3 = 12              -> -5, index 15
//   step 31: (31 x 9) >> 3 = 34              -> 29
// (the sum of shifted steps would give 11 for the first code).
TEST(ImaAdpcm, AHandMadeBlockDecodesToItsGoldenSamples)
{
    const std::vector<std::uint8_t> block = {0, 0, 0, 0, 0xF7, 0x41, 0, 0};
    std::int16_t out[5] = {};
    ASSERT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 5, 5, block.data(), block.size(), out), 1);
    const std::int16_t golden[5] = {0, 13, -17, -5, 29};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out[i], golden[i]) << i;
}

TEST(ImaAdpcm, AStepIndexAbove88StartsAtTheFirstStep)
{
    for (std::uint8_t index : {89, 200, 255}) {
        const std::vector<std::uint8_t> block = {100, 0, index, 0, 0x07, 0, 0, 0};
        std::int16_t out[2] = {};
        ASSERT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 2, 3, block.data(), block.size(), out), 1);
        EXPECT_EQ(out[1], 100 + 13) << int(index);
    }
}

TEST(ImaAdpcm, StereoGroupsInterleaveByChannel)
{
    // Left: header 0, code 1 (+0 at step 7: (7 x 3) >> 3 = 2); right:
    // header 1000, code 9 (-2).
    const std::vector<std::uint8_t> block = {0, 0, 0, 0, 0xE8, 0x03, 0, 0, 0x01, 0, 0, 0, 0x09, 0, 0, 0};
    std::int16_t out[4] = {};
    ASSERT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 2, 2, 3, block.data(), block.size(), out), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 1000);
    EXPECT_EQ(out[2], 2);
    EXPECT_EQ(out[3], 998);
}

TEST(ImaAdpcm, RefusedArguments)
{
    const std::vector<std::uint8_t> block(8, 0);
    std::int16_t out[8] = {};
    EXPECT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 0, 5, block.data(), block.size(), out), 0);
    EXPECT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 5, 4, block.data(), block.size(), out), 0);
    EXPECT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 5, 5, nullptr, block.size(), out), 0);
    EXPECT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 5, 5, block.data(), block.size(), nullptr), 0);
    // Data that ends before the frames do.
    EXPECT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 5, 5, block.data(), 7, out), 0);
}

TEST(ImaAdpcm, TheGeneratorsToneComesBackWithinAFewSteps)
{
    std::vector<std::int16_t> tone(3000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<std::int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 440.0 * i / 22050.0)));
    const std::vector<std::uint8_t> coded = datagen::EncodeImaAdpcm(tone, 1, 1017);
    ASSERT_EQ(coded.size(), ImaAdpcmBytes(1, 3000, 1017));
    std::vector<std::int16_t> back(tone.size());
    ASSERT_EQ(DecodeImaAdpcm(ImaNextStepTable(), 1, 3000, 1017, coded.data(), coded.size(), back.data()), 1);
    // Past the first steps, where the step size grows from its smallest.
    double error = 0.0;
    for (std::size_t i = 32; i < tone.size(); ++i) error = std::max(error, std::fabs(double(back[i]) - tone[i]));
    EXPECT_LT(error, 1500.0);
    EXPECT_EQ(back[1017], tone[1017]);  // each block starts on its exact sample
}

// The engine reads the played sound into one kept object: what a sound
// read before left there must not show in the next.
TEST(WaveBankSounds, ASoundReadIntoAnotherHoldsOnlyItsOwnLayers)
{
    // Two sounds: the first of two layers (priority 7), the second of one
    // (priority 3); index 2 is past the count.
    std::vector<std::uint8_t> header(132, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&header[at], &v, 4); };
    header[2] = 2;
    put32(8, 16);
    put32(12, 92);
    header[16 + 2] = 7;
    header[16 + 3] = 2;
    header[92 + 2] = 3;
    header[92 + 3] = 1;
    auto layer = [&](std::size_t at, std::uint32_t format, std::uint32_t frames, std::uint32_t dataOffset) {
        put32(at, format);
        put32(at + 12, frames);
        put32(at + 16, dataOffset);
    };
    layer(20, 22050u | 1u << 27, 100, 0);                      // mono, 8 bits: 100 bytes
    layer(56, 11025u | 2u << 27 | wavebank::k16Bit, 10, 100);  // stereo, 16 bits: 40 bytes
    layer(96, 8000u | 1u << 27, 50, 140);                      // mono, 8 bits: 50 bytes
    const std::vector<std::uint8_t> samples(190, 0x80);

    struct Read {
        int index;
        bool found;
        int priority;
        std::vector<DWORD> rates;
        std::vector<std::size_t> dataAt;
    };
    const Read reads[] = {
        {0, true, 7, {22050, 11025}, {0, 100}},
        {1, true, 3, {8000}, {140}},
        {0, true, 7, {22050, 11025}, {0, 100}},
        {2, false, 0, {}, {}},
    };
    wavebank::SSound sound;
    for (const Read& r : reads) {
        EXPECT_EQ(wavebank::ReadSound({header.data(), header.size()}, {samples.data(), samples.size()}, r.index, sound),
                  r.found)
            << r.index;
        EXPECT_EQ(sound.priority, r.priority) << r.index;
        ASSERT_EQ(sound.layers.size(), r.rates.size()) << r.index;
        for (std::size_t l = 0; l < r.rates.size(); ++l) {
            EXPECT_EQ(sound.layers[l].rate, r.rates[l]) << r.index;
            EXPECT_EQ(sound.layers[l].data, samples.data() + r.dataAt[l]) << r.index;
        }
    }
}

}  // namespace
