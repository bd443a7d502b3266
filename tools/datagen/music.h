// The generated music, files 0006\000002.bin to 000034.bin: one second of
// a sine tone in Ogg Vorbis (the same on both channels, 44100 Hz), each number its own frequency,
// so that what a capture heard tells which music played.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "datagen.h"

namespace datagen {

constexpr int kFirstMusic = 2;
constexpr int kLastMusic = 34;
constexpr int kMusicRate = 44100;
constexpr int kMusicFrames = kMusicRate;
constexpr double kMusicAmplitude = 0.5;  // of full scale
// Number n's tone: 200 + 20 n Hz (music 12: 440 Hz), whole cycles a second
// so that the loop joins without a click.
inline double MusicToneHz(int number) { return 200.0 + 20.0 * number; }
// The music file's path relative to the program folder.
std::string MusicPath(int number);
// Music n in Ogg Vorbis; empty when it cannot be encoded. A WAV (PCM) file
// of the same tone when wav is set.
Bytes MakeGeneratedMusic(int number, bool wav = false);
// Two channels of `frames` frames at `rate`, both given by sample(frame), in
// a libsndfile format (SF_FORMAT_...); empty when it cannot be encoded. name
// tells the temporary file apart and, for Ogg, makes the stream's serial.
Bytes EncodeSound(int format, int rate, int frames, const std::function<float(int)>& sample, const std::string& name);
// Seeds of the music opener's fuzz target: two music files, a WAV file, a
// cut file and bytes that are no music.
bool WriteMusicSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
