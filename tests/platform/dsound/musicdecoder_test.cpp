// The music opener on generated Ogg Vorbis music: a stream whose Vorbis
// headers libvorbis cannot read (a header page whose checksum fails, a header
// out of place, another codec) is refused before the library's Ogg reader
// sees it (that reader leaks on some of them, which the leak check at the
// end of the program reports), a damaged sound page is not.
#include "dsound/musicdecoder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "music.h"

namespace {

// Where each page of the stream starts.
std::vector<std::size_t> PageStarts(const datagen::Bytes& ogg)
{
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at + 27 <= ogg.size();) {
        const std::size_t segments = ogg[at + 26];
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments && at + 27 + i < ogg.size(); ++i) body += ogg[at + 27 + i];
        starts.push_back(at);
        at += 27 + segments + body;
    }
    return starts;
}

// The Ogg page checksum (CRC-32, polynomial 0x04C11DB7, most significant bit
// first, from 0, over the page with its checksum field as zero), written into
// the page that starts at at.
void SealPage(datagen::Bytes& ogg, std::size_t at)
{
    const std::size_t segments = ogg[at + 26];
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) length += ogg[at + 27 + i];
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint32_t>(i >= 22 && i < 26 ? 0 : ogg[at + i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) ogg[at + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
}

TEST(MusicDecoder, AStreamWhoseVorbisHeadersDoNotReadIsRefused)
{
    const datagen::Bytes music = datagen::MakeGeneratedMusic(12);
    const std::vector<std::size_t> pages = PageStarts(music);
    ASSERT_GE(pages.size(), 3u);
    // The first page holds the identification header alone.
    const datagen::Bytes first(music.begin(), music.begin() + static_cast<std::ptrdiff_t>(pages[1]));
    const datagen::Bytes rest(music.begin() + static_cast<std::ptrdiff_t>(pages[1]), music.end());
    const std::size_t comment = pages[1] + 27 + music[pages[1] + 26];
    ASSERT_EQ(music[comment], 3);

    std::vector<std::pair<const char*, datagen::Bytes>> cases;
    {
        datagen::Bytes twice = first;  // a second first page of the stream
        twice.insert(twice.end(), first.begin(), first.end());
        twice.insert(twice.end(), rest.begin(), rest.end());
        cases.emplace_back("identification page twice", twice);
    }
    {
        datagen::Bytes again = first;  // the identification again, on page 1
        again.insert(again.end(), first.begin(), first.end());
        again[first.size() + 5] = 0;
        SealPage(again, first.size());
        again.insert(again.end(), rest.begin(), rest.end());
        cases.emplace_back("identification header again", again);
    }
    {
        datagen::Bytes other = first;  // a stream of one page before it
        other[14] ^= 1;
        SealPage(other, 0);
        other.insert(other.end(), music.begin(), music.end());
        cases.emplace_back("other stream first", other);
    }
    {
        datagen::Bytes type = music;  // the comment header's type
        type[comment] = 7;
        SealPage(type, pages[1]);
        cases.emplace_back("comment header type", type);
    }
    {
        datagen::Bytes codec = music;  // not Vorbis
        codec[27 + music[26] + 6] = 'z';
        SealPage(codec, 0);
        cases.emplace_back("other codec", codec);
    }
    for (const auto& [what, bytes] : cases) {
        EXPECT_FALSE(platform::dsound::CMusicDecoder::MusicHeadersRead(bytes.data(), bytes.size())) << what;
        platform::dsound::CMusicDecoder decoder;
        EXPECT_FALSE(decoder.OpenMemory(bytes.data(), bytes.size())) << what;
        EXPECT_FALSE(decoder.IsOpen()) << what;
    }
    // A second stream after the music's headers is passed over.
    datagen::Bytes later = music;
    datagen::Bytes second = first;
    second[14] ^= 1;
    SealPage(second, 0);
    later.insert(later.begin() + static_cast<std::ptrdiff_t>(first.size()), second.begin(), second.end());
    platform::dsound::CMusicDecoder decoder;
    EXPECT_TRUE(platform::dsound::CMusicDecoder::MusicHeadersRead(later.data(), later.size()));
    EXPECT_TRUE(decoder.OpenMemory(later.data(), later.size()));
}

// A tenth of a second of a tone in a format libsndfile writes (at a rate
// Opus takes too).
datagen::Bytes Tone(int format)
{
    return datagen::EncodeSound(
        format, 24000, 2400, [](int i) { return static_cast<float>(0.25 * std::sin(i * 0.1)); }, "tone");
}

TEST(MusicDecoder, OnlyWavAndOggVorbisOpen)
{
    const struct {
        const char* what;
        int format;
        bool opens;
    } cases[] = {
        {"WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, true},       {"Ogg Vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true},
        {"FLAC", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false},    {"AIFF", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, false},
        {"Sun audio", SF_FORMAT_AU | SF_FORMAT_PCM_16, false}, {"Ogg Opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false},
    };
    for (const auto& c : cases) {
        const datagen::Bytes bytes = Tone(c.format);
        ASSERT_FALSE(bytes.empty()) << c.what;
        platform::dsound::CMusicDecoder decoder;
        EXPECT_EQ(decoder.OpenMemory(bytes.data(), bytes.size()), c.opens) << c.what;
        EXPECT_EQ(decoder.Channels(), c.opens ? 2u : 0u) << c.what;
    }
}

TEST(MusicDecoder, AHeaderPageWhoseChecksumFailsIsRefusedAndASoundPageIsNot)
{
    const datagen::Bytes music = datagen::MakeGeneratedMusic(12);
    ASSERT_FALSE(music.empty());
    const std::vector<std::size_t> pages = PageStarts(music);
    // The identification header alone, the comment and setup headers, sound.
    ASSERT_GE(pages.size(), 3u);
    {
        platform::dsound::CMusicDecoder decoder;
        EXPECT_TRUE(decoder.OpenMemory(music.data(), music.size()));
        EXPECT_EQ(decoder.Channels(), 2u);
    }
    const struct {
        std::size_t page;
        bool opens;
    } cases[] = {{0, false}, {1, false}, {pages.size() - 1, true}};
    for (const auto& c : cases) {
        datagen::Bytes damaged = music;
        // The last byte of the page's body.
        const std::size_t end = c.page + 1 < pages.size() ? pages[c.page + 1] : damaged.size();
        damaged[end - 1] ^= 0x5A;
        EXPECT_EQ(platform::dsound::CMusicDecoder::MusicHeadersRead(damaged.data(), damaged.size()), c.opens) << c.page;
        platform::dsound::CMusicDecoder decoder;
        EXPECT_EQ(decoder.OpenMemory(damaged.data(), damaged.size()), c.opens) << c.page;
    }
}

}  // namespace
