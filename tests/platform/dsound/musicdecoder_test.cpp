// The music opener on generated Ogg Vorbis music: a header page whose
// checksum fails is refused before the library's decoder sees it (the
// decoder leaks on a header it cannot find), a damaged sound page is not.
#include "dsound/musicdecoder.h"

#include <gtest/gtest.h>

#include <cstddef>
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
        EXPECT_EQ(platform::dsound::CMusicDecoder::OggHeadersComplete(damaged.data(), damaged.size()), c.opens)
            << c.page;
        platform::dsound::CMusicDecoder decoder;
        EXPECT_EQ(decoder.OpenMemory(damaged.data(), damaged.size()), c.opens) << c.page;
    }
}

}  // namespace
