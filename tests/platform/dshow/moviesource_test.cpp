// The movie source read from memory, on generated movies (data file 70:
// 50 pictures of 320 x 240 numbered in their bottom band, and a tone): every
// picture in order and the whole tone, a cut movie up to its cut, bytes that
// are no movie and the movie in a transport stream refused, a movie whose sound turns from stereo to mono
// on the way heard to its end in stereo, pictures narrower than the
// picture converter's blocks in every subtype, and pictures made in the
// blocks of pictures given back. Read from a file as well: the length of a
// movie and its first pictures once the streams were analysed.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "dshow/moviesource.h"
#include "movies.h"
#include "test_support.h"

// Lets a test put each block the code under test takes with new at the end
// of pages of its own, an inaccessible page after it: a write past the end
// of a block stops the program at once (the uninstrumented libraries'
// writes go unseen by the sanitizers). The guarded blocks come from one
// reserved range, are never reused and become inaccessible when deleted.
namespace {
bool g_guardBlocks = false;
std::uint8_t* g_guardBase = nullptr;
std::size_t g_guardUsed = 0;
constexpr std::size_t kGuardRange = std::size_t{256} << 20;

std::size_t PageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

void* GuardedBlock(std::size_t size)
{
    const std::size_t page = PageBytes();
    if (!g_guardBase) {
        void* range = mmap(nullptr, kGuardRange, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (range == MAP_FAILED) return nullptr;
        g_guardBase = static_cast<std::uint8_t*>(range);
    }
    const std::size_t rounded = (std::max<std::size_t>(size, 1) + 15) / 16 * 16;
    const std::size_t pages = (rounded + page - 1) / page * page;
    if (g_guardUsed + pages + page > kGuardRange) return nullptr;
    std::uint8_t* start = g_guardBase + g_guardUsed;
    g_guardUsed += pages + page;
    if (mprotect(start, pages, PROT_READ | PROT_WRITE) != 0) return nullptr;
    return start + pages - rounded;
}

bool IsGuarded(const void* p)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    return g_guardBase && b >= g_guardBase && b < g_guardBase + kGuardRange;
}
}  // namespace

void* operator new(std::size_t size)
{
    void* p = g_guardBlocks ? GuardedBlock(size) : std::malloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept
{
    if (!IsGuarded(p)) {
        std::free(p);
        return;
    }
    const std::size_t page = PageBytes();
    auto* start = reinterpret_cast<std::uint8_t*>(reinterpret_cast<std::uintptr_t>(p) / page * page);
    mprotect(start, page, PROT_NONE);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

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

// A movie with the width of its sequence headers (the 12 bits after the
// start code 00 00 01 B3) set to `width`.
datagen::Bytes WithWidth(datagen::Bytes movie, int width)
{
    for (std::size_t at = 0; at + 7 <= movie.size(); ++at) {
        if (movie[at] != 0 || movie[at + 1] != 0 || movie[at + 2] != 1 || movie[at + 3] != 0xB3) continue;
        movie[at + 4] = static_cast<std::uint8_t>(width >> 4);
        movie[at + 5] = static_cast<std::uint8_t>((width & 0x0F) << 4 | (movie[at + 5] & 0x0F));
    }
    return movie;
}

struct SSubtype {
    const char* name;
    const GUID* subtype;
    std::size_t bytesPerPixel;
    std::size_t luma;  // the offset of the first pixel's luma (RGB32: none)
};
const SSubtype kSubtypes[] = {
    {"YUY2", &MEDIASUBTYPE_YUY2, 2, 0},
    {"UYVY", &MEDIASUBTYPE_UYVY, 2, 1},
    {"RGB32", &MEDIASUBTYPE_RGB32, 4, 0},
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

// The analysis of a movie's streams reads on to its last time stamps for its
// length; the movie is then read again from its start. From a file (as the
// filter graph opens it) and from memory, whole and cut: the length of the
// pictures it holds (25 a second), and its pictures from the first one in
// order with the tone from its start.
TEST(MovieSourceTest, MoviesFromAFileOrMemoryTellTheirLengthAndPlayFromTheirStart)
{
    const datagen::Bytes movie = datagen::MakeGeneratedMovie(70);
    ASSERT_GT(movie.size(), 10000u);
    const datagen::Bytes cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(movie.size() / 2));
    testsupport::TempDir dir;
    const std::filesystem::path wholeFile = dir.Write("whole.mpg", movie);
    const std::filesystem::path cutFile = dir.Write("cut.mpg", cut);
    struct Case {
        const char* name;
        const datagen::Bytes* bytes;
        const std::filesystem::path* file;  // null: read from memory
    };
    const Case cases[] = {
        {"whole, in memory", &movie, nullptr},
        {"whole, from a file", &movie, &wholeFile},
        {"cut in half, in memory", &cut, nullptr},
        {"cut in half, from a file", &cut, &cutFile},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        dshow::CMovieSource source;
        ASSERT_TRUE(t.file ? source.Open(t.file->string()) : source.Open(t.bytes->data(), t.bytes->size()));
        ASSERT_TRUE(source.HasSound());
        ASSERT_TRUE(source.SetPictureSubtype(MEDIASUBTYPE_YUY2));
        const double length = source.GetDuration();
        const SPlayed played = PlayToTheEnd(source);
        EXPECT_EQ(played.last, dshow::SMovieUnit::End);
        const int count = static_cast<int>(played.pictures.size());
        ASSERT_GT(count, 1);
        for (int k = 0; k + 1 < count; ++k) ASSERT_EQ(played.pictures[static_cast<std::size_t>(k)], k);
        // The tone from its start as well.
        ASSERT_FALSE(played.soundStart.empty());
        EXPECT_NEAR(played.soundStart.front(), 0.0, 0.03);
        // The length reaches the last picture played, within a few frames (a
        // cut movie ends in a picture cut short).
        EXPECT_NEAR(length, static_cast<double>(count - 1) / datagen::kMovieFramesPerSecond, 0.1);
        if (t.bytes == &movie) {
            // Two seconds of pictures and of tone.
            EXPECT_EQ(count, datagen::kMovieFrames);
            EXPECT_NEAR(length, 2.0, 0.06);
        }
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

// Pictures two and one pixels wide: the picture converter writes whole
// blocks of 16 pixels, most of them past the end of a row (and of the last
// row). Every picture comes whole in each subtype, of the colour of its half
// second, and the writes past its end stay inside the unit's own block
// (guarded while the source takes the next unit).
TEST(MovieSourceTest, PicturesNarrowerThanTheConverterComeWholeInEverySubtype)
{
    constexpr int kHeight = 32, kFrames = 25;
    const datagen::Bytes movie = datagen::MakeGeneratedMovie(
        70, datagen::MovieSound::Stereo, datagen::MovieContainer::System, datagen::MovieShape{2, kHeight, kFrames});
    ASSERT_FALSE(movie.empty());
    const datagen::Bytes onePixel = WithWidth(movie, 1);
    const std::pair<const datagen::Bytes*, int> movies[] = {{&movie, 2}, {&onePixel, 1}};
    for (const auto& [bytes, width] : movies) {
        for (const SSubtype& t : kSubtypes) {
            SCOPED_TRACE(std::string(t.name) + ", " + std::to_string(width) + " pixels wide");
            dshow::CMovieSource source;
            ASSERT_TRUE(source.Open(bytes->data(), bytes->size()));
            ASSERT_EQ(source.GetWidth(), width);
            ASSERT_TRUE(source.SetPictureSubtype(*t.subtype));
            int pictures = 0;
            for (int step = 0; step < 1000; ++step) {
                g_guardBlocks = true;
                const dshow::SMovieUnit unit = source.Next();
                g_guardBlocks = false;
                if (unit.kind == dshow::SMovieUnit::Sound) continue;
                if (unit.kind != dshow::SMovieUnit::Picture) break;
                ASSERT_EQ(unit.bytes.size(), static_cast<std::size_t>(width) * kHeight * t.bytesPerPixel);
                const std::uint32_t colour = datagen::MovieColour(70, datagen::MovieHalfSecond(pictures));
                const double r = colour >> 16 & 0xFF, g = colour >> 8 & 0xFF, b = colour & 0xFF;
                if (t.bytesPerPixel == 4) {
                    EXPECT_NEAR(unit.bytes[0], b, 40) << "picture " << pictures;
                    EXPECT_NEAR(unit.bytes[1], g, 40) << "picture " << pictures;
                    EXPECT_NEAR(unit.bytes[2], r, 40) << "picture " << pictures;
                } else {
                    EXPECT_NEAR(unit.bytes[t.luma], 16 + 0.257 * r + 0.504 * g + 0.098 * b, 24)
                        << "picture " << pictures;
                }
                ++pictures;
            }
            EXPECT_EQ(pictures, kFrames);
        }
    }
}

// Pictures made in the blocks of pictures given back: byte for byte the
// pictures made in new blocks, in every subtype and at widths the converter
// writes past (a block given back full of another picture's bytes keeps none
// of them), the block given back taken by the next picture, and a block of
// another size left alone (the converter's writes past a picture must meet
// the end of its block).
TEST(MovieSourceTest, PicturesMadeInBlocksGivenBackAreThePicturesOfNewBlocks)
{
    const datagen::Bytes large = datagen::MakeGeneratedMovie(70);
    const datagen::Bytes narrow = datagen::MakeGeneratedMovie(
        70, datagen::MovieSound::Stereo, datagen::MovieContainer::System, datagen::MovieShape{2, 32, 25});
    ASSERT_FALSE(large.empty());
    ASSERT_FALSE(narrow.empty());
    const datagen::Bytes odd = WithWidth(narrow, 1);
    const std::pair<const char*, const datagen::Bytes*> movies[] = {
        {"320 pixels wide", &large}, {"2 pixels wide", &narrow}, {"1 pixel wide", &odd}};
    for (const auto& [name, bytes] : movies) {
        for (const SSubtype& t : kSubtypes) {
            SCOPED_TRACE(std::string(t.name) + ", " + name);
            std::vector<std::vector<std::uint8_t>> fresh;
            {
                dshow::CMovieSource source;
                ASSERT_TRUE(source.Open(bytes->data(), bytes->size()));
                ASSERT_TRUE(source.SetPictureSubtype(*t.subtype));
                for (dshow::SMovieUnit unit = source.Next();
                     unit.kind == dshow::SMovieUnit::Picture || unit.kind == dshow::SMovieUnit::Sound;
                     unit = source.Next()) {
                    if (unit.kind == dshow::SMovieUnit::Picture) fresh.push_back(std::move(unit.bytes));
                }
            }
            ASSERT_GT(fresh.size(), 20u);
            dshow::CMovieSource source;
            ASSERT_TRUE(source.Open(bytes->data(), bytes->size()));
            ASSERT_TRUE(source.SetPictureSubtype(*t.subtype));
            std::vector<std::uint8_t> larger(fresh[0].size() + 256, 0xA5);
            const std::uint8_t* largerBlock = larger.data();
            source.Recycle(std::move(larger));
            const std::uint8_t* givenBack = nullptr;
            std::size_t pictures = 0, inBlocksGivenBack = 0;
            for (int step = 0; step < 1000; ++step) {
                dshow::SMovieUnit unit = source.Next();
                if (unit.kind == dshow::SMovieUnit::Sound) continue;
                if (unit.kind != dshow::SMovieUnit::Picture) break;
                ASSERT_LT(pictures, fresh.size());
                ASSERT_TRUE(unit.bytes == fresh[pictures]) << "picture " << pictures;
                if (pictures == 0) {
                    EXPECT_NE(unit.bytes.data(), largerBlock);
                }
                if (unit.bytes.data() == givenBack) ++inBlocksGivenBack;
                ++pictures;
                std::fill(unit.bytes.begin(), unit.bytes.end(), std::uint8_t{0xA5});
                givenBack = unit.bytes.data();
                source.Recycle(std::move(unit.bytes));
            }
            EXPECT_EQ(pictures, fresh.size());
            EXPECT_EQ(inBlocksGivenBack, pictures - 1);
        }
    }
}

}  // namespace

// A subtype set between two pictures holds from the next picture on: each
// picture after the change is the one a source converting to that subtype
// from the start makes, in that subtype's size.
TEST(MovieSourceTest, ASubtypeChangedBetweenPicturesHoldsFromTheNextPicture)
{
    const datagen::Bytes movie = datagen::MakeGeneratedMovie(70);
    ASSERT_FALSE(movie.empty());
    const auto pictures = [&movie](const std::vector<const GUID*>& subtypes) {
        std::vector<std::vector<std::uint8_t>> taken;
        dshow::CMovieSource source;
        EXPECT_TRUE(source.Open(movie.data(), movie.size()));
        for (int step = 0; step < 1000 && taken.size() < subtypes.size(); ++step) {
            EXPECT_TRUE(source.SetPictureSubtype(*subtypes[taken.size()]));
            dshow::SMovieUnit unit = source.Next();
            if (unit.kind == dshow::SMovieUnit::Sound) continue;
            if (unit.kind != dshow::SMovieUnit::Picture) break;
            taken.push_back(std::move(unit.bytes));
        }
        return taken;
    };
    const std::vector<const GUID*> changing = {&MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_YUY2, &MEDIASUBTYPE_RGB32,
                                               &MEDIASUBTYPE_UYVY, &MEDIASUBTYPE_YUY2};
    const std::vector<std::vector<std::uint8_t>> changed = pictures(changing);
    ASSERT_EQ(changed.size(), changing.size());
    for (const SSubtype& t : kSubtypes) {
        SCOPED_TRACE(t.name);
        const std::vector<std::vector<std::uint8_t>> whole =
            pictures(std::vector<const GUID*>(changing.size(), t.subtype));
        ASSERT_EQ(whole.size(), changing.size());
        for (std::size_t i = 0; i < changing.size(); ++i) {
            if (changing[i] != t.subtype) continue;
            EXPECT_EQ(changed[i].size(), std::size_t{320} * 240 * t.bytesPerPixel) << "picture " << i;
            EXPECT_TRUE(changed[i] == whole[i]) << "picture " << i;
        }
    }
}
