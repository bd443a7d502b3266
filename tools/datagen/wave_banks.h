// The generated wave banks, files 0006\001000.bin (the directory) and
// 0006\002000.bin (the sample blocks): 35 banks of sine tones, each sound its
// own frequency so that what a capture heard tells which sound played. By
// index: 16-bit PCM, 8-bit PCM, mono IMA ADPCM, stereo IMA ADPCM (mono in 3D
// banks). The banks the sets put in slots 0 to 5 and 14 are 3D banks; the
// sounds of the loop channels loop; index 20 of banks 0 and 18 has two
// layers (its own tone and one 5 Hz above).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

constexpr int kWaveBanks = 35;
constexpr int kWaveBankRate = 22050;
constexpr double kWaveAmplitude = 0.5;  // of full scale
constexpr int kAdpcmSamplesPerBlock = 1017;

struct WaveBankShape {
    int frames = kWaveBankRate / 5;  // 0.2 s: whole cycles of every tone
    int sounds = 12;                 // 24 in banks 0, 1, 14 and 18
    bool full = true;                // false: every bank has `sounds` sounds
    int soundBanks = kWaveBanks;     // banks from 0 that hold sounds; the others none
};

// Sound index of bank b: 300 + 10 (24 b + index) Hz.
inline double WaveToneHz(int bank, int index) { return 300.0 + 10.0 * (24 * bank + index); }
int WaveBankSounds(int bank, const WaveBankShape& shape = {});
bool IsWaveBank3D(int bank);
bool IsWaveSoundLooped(int bank, int index);
// The format of a sound's layers: 0 16-bit PCM, 1 8-bit PCM, 2 mono ADPCM,
// 3 stereo ADPCM.
int WaveSoundFormat(int bank, int index);
inline int WaveSoundPriority(int index) { return index; }

// The two files.
struct WaveBankFiles {
    Bytes directory;
    Bytes samples;
};
WaveBankFiles MakeWaveBankFiles(const WaveBankShape& shape = {});

// IMA ADPCM of 16-bit samples (channels interleaved) in blocks of
// samplesPerBlock frames, predicting as the client's decoder does.
Bytes EncodeImaAdpcm(const std::vector<std::int16_t>& samples, int channels, int samplesPerBlock);

// Seeds of the wave bank and ring fuzz targets: folder/wavebank and
// folder/effectring.
bool WriteWaveBankSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
