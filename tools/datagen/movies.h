// The generated movies, data files 70 to 72: MPEG-1 system streams of about
// 2 s, 320 x 240 at 25 frames a second with an MP2 tone. Each half second
// shows one solid colour of a known table; the bottom 16 rows hold the frame
// number as a band of 8 blocks of 40 pixels (bit 7 first, white for 1, black
// for 0), so a test knows what every frame shows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "datagen.h"

namespace datagen {

constexpr int kMovieWidth = 320;
constexpr int kMovieHeight = 240;
constexpr int kMovieFramesPerSecond = 25;
constexpr int kMovieFrames = 50;
constexpr int kMovieBandTop = 224;
// The sound: a sine tone on both channels.
constexpr double kMovieToneHz = 440.0;
constexpr double kMovieToneAmplitude = 8000.0;

// The colour (0xFFRRGGBB) of a movie's half second (data file 70, 71 or 72).
std::uint32_t MovieColour(int dataFile, int halfSecond);
// The half second a frame belongs to.
inline int MovieHalfSecond(int frame) { return frame * 2 / kMovieFramesPerSecond; }
// The sound of a movie: stereo throughout, or mono from the second second
// on (a stream whose sound changes its channels on the way).
enum class MovieSound { Stereo, StereoThenMono };
// The container: an MPEG system stream as the data files hold, or the same
// streams in an MPEG transport stream (a movie the client does not play).
enum class MovieContainer { System, Transport };
// The picture size (even) and length of a movie: the data files' by default.
// The band keeps the bottom 16 rows and 8 blocks of a width's eighth.
struct MovieShape {
    int width = kMovieWidth;
    int height = kMovieHeight;
    int frames = kMovieFrames;
};
// Encodes the movie of a data file; false with the reason.
bool WriteGeneratedMovie(int dataFile, const std::filesystem::path& path, std::string& error,
                         MovieSound sound = MovieSound::Stereo, MovieContainer container = MovieContainer::System,
                         MovieShape shape = {});
// The bytes of that movie (empty when it cannot be encoded).
Bytes MakeGeneratedMovie(int dataFile, MovieSound sound = MovieSound::Stereo,
                         MovieContainer container = MovieContainer::System, MovieShape shape = {});
// Seeds of the movie source's fuzz target: tiny movies of the same streams
// (a picture a unit is the cost of an input), a cut one and a broken one.
bool WriteMovieSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
