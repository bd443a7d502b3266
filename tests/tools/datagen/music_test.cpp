#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datagen.h"
#include "music.h"

namespace {

using datagen::Bytes;

// A tenth of a second of a 440 Hz tone in Ogg Vorbis, as the generator
// encodes its music.
Bytes EncodeTone(const std::string& name)
{
    constexpr int kRate = 44100;
    return datagen::EncodeSound(
        SF_FORMAT_OGG | SF_FORMAT_VORBIS, kRate, kRate / 10,
        [](int i) { return static_cast<float>(0.5 * std::sin(2.0 * M_PI * 440.0 * i / kRate)); }, name);
}

std::uint32_t PageSerial(const Bytes& ogg, std::size_t at)
{
    return static_cast<std::uint32_t>(ogg[at + 14]) | static_cast<std::uint32_t>(ogg[at + 15]) << 8 |
           static_cast<std::uint32_t>(ogg[at + 16]) << 16 | static_cast<std::uint32_t>(ogg[at + 17]) << 24;
}

// The offsets of the file's Ogg pages, walked by their headers.
std::vector<std::size_t> Pages(const Bytes& ogg)
{
    std::vector<std::size_t> pages;
    std::size_t at = 0;
    while (at + 27 <= ogg.size() && ogg[at] == 'O' && ogg[at + 1] == 'g' && ogg[at + 2] == 'g' && ogg[at + 3] == 'S') {
        const std::size_t segments = ogg[at + 26];
        if (at + 27 + segments > ogg.size()) break;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) body += ogg[at + 27 + i];
        pages.push_back(at);
        at += 27 + segments + body;
    }
    return at == ogg.size() ? pages : std::vector<std::size_t>{};
}

// Two encodings of the same sound are the same bytes, so that two runs of
// the generator write the same tree; every page of the stream carries its
// one serial, and the file still decodes (the pages' checksums hold).
TEST(GeneratedMusic, TheSameSoundEncodesToTheSameBytes)
{
    const Bytes first = EncodeTone("same.ogg");
    const Bytes second = EncodeTone("same.ogg");
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second) << "two encodings of one sound differ";

    const std::vector<std::size_t> pages = Pages(first);
    ASSERT_GE(pages.size(), 2U);
    for (const std::size_t page : pages) EXPECT_EQ(PageSerial(first, page), PageSerial(first, pages[0]));

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("ryo_music_test_" + std::to_string(getpid()) + ".ogg");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(first.data()), static_cast<std::streamsize>(first.size()));
    }
    SF_INFO info{};
    SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    std::vector<float> samples(2 * 44100 / 10);
    EXPECT_EQ(sf_readf_float(sound, samples.data(), 44100 / 10), 44100 / 10);
    sf_close(sound);
    std::filesystem::remove(file);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.frames, 44100 / 10);
}

}  // namespace
