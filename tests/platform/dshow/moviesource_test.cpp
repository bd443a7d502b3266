// The movie source read from memory, on generated movies (data file 70:
// 50 pictures of 320 x 240 numbered in their bottom band, and a tone): every
// picture in order and the whole tone, a cut movie up to its cut, bytes that
// are no movie and the movie in a transport stream refused, and a movie whose sound turns from stereo to mono
// on the way heard to its end in stereo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include "dshow/moviesource.h"
#include "movies.h"

namespace {

// The frame number shown in a YUY2 picture's band: 8 blocks of 40 pixels,
// bit 7 first, white for 1.
int BandNumber(const std::vector<std::uint8_t>& yuy2)
{
    const std::size_t row = static_cast<std::size_t>(datagen::kMovieBandTop + 8) * datagen::kMovieWidth * 2;
    int number = 0;
    for (int block = 0; block < 8; ++block) {
        const std::size_t x = static_cast<std::size_t>(block) * 40 + 20;
        number = number << 1 | (yuy2[row + 2 * x] > 128 ? 1 : 0);
    }
    return number;
}

struct SPlayed {
    std::vector<int> pictures;       // band numbers in order
    std::vector<double> soundStart;  // each sound unit's time
    std::size_t soundBytes = 0;
    bool soundInStereo = true;  // every unit whole 16-bit stereo frames
    // The sound from 1.2 s on: left and right alike, and its loudest sample.
    bool lateChannelsAlike = true;
    int latePeak = 0;
    dshow::SMovieUnit::Kind last = dshow::SMovieUnit::None;
};

SPlayed PlayToTheEnd(dshow::CMovieSource& source)
{
    SPlayed played;
    for (int step = 0; step < 10000; ++step) {
        dshow::SMovieUnit unit = source.Next();
        played.last = unit.kind;
        if (unit.kind == dshow::SMovieUnit::Picture) {
            EXPECT_EQ(unit.bytes.size(), std::size_t{datagen::kMovieWidth} * datagen::kMovieHeight * 2);
            if (unit.bytes.size() == std::size_t{datagen::kMovieWidth} * datagen::kMovieHeight * 2)
                played.pictures.push_back(BandNumber(unit.bytes));
        } else if (unit.kind == dshow::SMovieUnit::Sound) {
            played.soundStart.push_back(unit.seconds);
            played.soundBytes += unit.bytes.size();
            played.soundInStereo = played.soundInStereo && unit.bytes.size() % 4 == 0;
            if (unit.seconds < 1.2) continue;
            for (std::size_t at = 0; at + 4 <= unit.bytes.size(); at += 4) {
                const auto left = static_cast<std::int16_t>(unit.bytes[at] | unit.bytes[at + 1] << 8);
                const auto right = static_cast<std::int16_t>(unit.bytes[at + 2] | unit.bytes[at + 3] << 8);
                played.lateChannelsAlike = played.lateChannelsAlike && std::abs(left - right) <= 1;
                played.latePeak = std::max(played.latePeak, std::abs(static_cast<int>(left)));
            }
        } else {
            break;
        }
    }
    return played;
}

TEST(MovieSourceTest, MoviesInMemoryPlayInOrderToTheirEnd)
{
    const datagen::Bytes movie = datagen::MakeGeneratedMovie(70);
    ASSERT_GT(movie.size(), 10000u);
    const datagen::Bytes cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(movie.size() / 3));
    const datagen::Bytes junk = {'R', 'Y', 'O', 0, 1, 2, 3};
    const datagen::Bytes transport =
        datagen::MakeGeneratedMovie(70, datagen::MovieSound::Stereo, datagen::MovieContainer::Transport);
    ASSERT_GT(transport.size(), 10000u);
    struct Case {
        const char* name;
        const datagen::Bytes* bytes;
        bool opens;
        int fewestPictures, mostPictures;
    };
    const Case cases[] = {
        {"whole", &movie, true, datagen::kMovieFrames, datagen::kMovieFrames},
        {"cut at a third", &cut, true, 1, datagen::kMovieFrames - 1},
        {"no movie", &junk, false, 0, 0},
        // The movies are system streams: the same streams in another
        // container are no movie of the client's.
        {"transport stream", &transport, false, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        dshow::CMovieSource source;
        ASSERT_EQ(source.Open(t.bytes->data(), t.bytes->size()), t.opens);
        if (!t.opens) {
            EXPECT_EQ(source.Next().kind, dshow::SMovieUnit::Error);
            continue;
        }
        EXPECT_EQ(source.GetWidth(), datagen::kMovieWidth);
        EXPECT_EQ(source.GetHeight(), datagen::kMovieHeight);
        ASSERT_TRUE(source.SetPictureSubtype(MEDIASUBTYPE_YUY2));
        const SPlayed played = PlayToTheEnd(source);
        EXPECT_EQ(played.last, dshow::SMovieUnit::End);
        const int count = static_cast<int>(played.pictures.size());
        EXPECT_GE(count, t.fewestPictures);
        EXPECT_LE(count, t.mostPictures);
        // In order; a picture cut short is concealed with the one before.
        for (int k = 0; k + 1 < count; ++k) ASSERT_EQ(played.pictures[static_cast<std::size_t>(k)], k);
        if (count > 1) {
            EXPECT_GE(played.pictures.back(), count - 2);
        }
        EXPECT_TRUE(played.soundInStereo);
        if (count == datagen::kMovieFrames) {
            // The whole tone: two seconds of 16-bit stereo at 44100 Hz (the
            // coder pads a frame at most).
            const double seconds = static_cast<double>(played.soundBytes) / (44100.0 * 4);
            EXPECT_NEAR(seconds, 2.0, 0.1);
        }
        // Back to the start: the first picture again.
        ASSERT_TRUE(source.Rewind());
        const SPlayed again = PlayToTheEnd(source);
        ASSERT_FALSE(again.pictures.empty());
        EXPECT_EQ(again.pictures.front(), 0);
    }
}

TEST(MovieSourceTest, SoundThatTurnsMonoIsHeardToItsEndInStereo)
{
    const datagen::Bytes movie = datagen::MakeGeneratedMovie(70, datagen::MovieSound::StereoThenMono);
    ASSERT_GT(movie.size(), 10000u);
    dshow::CMovieSource source;
    ASSERT_TRUE(source.Open(movie.data(), movie.size()));
    ASSERT_TRUE(source.HasSound());
    const SPlayed played = PlayToTheEnd(source);
    EXPECT_EQ(played.last, dshow::SMovieUnit::End);
    EXPECT_EQ(played.pictures.size(), std::size_t{datagen::kMovieFrames});
    EXPECT_TRUE(played.soundInStereo);
    ASSERT_FALSE(played.soundStart.empty());
    EXPECT_GT(played.soundStart.back(), 1.8);
    // The mono half is the tone on both sides, each 3 dB down (the power
    // of one channel shared by two).
    EXPECT_TRUE(played.lateChannelsAlike);
    EXPECT_NEAR(played.latePeak, datagen::kMovieToneAmplitude * M_SQRT1_2, datagen::kMovieToneAmplitude * 0.1);
    EXPECT_NEAR(static_cast<double>(played.soundBytes) / (44100.0 * 4), 2.0, 0.1);
}

}  // namespace
