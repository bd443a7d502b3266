/*
 * Makes sine-tone sound files through libsndfile and hands them out as bytes. WriteMusic and
 * WriteMusicSeeds both ask MakeGeneratedMusic, which keeps each encoded file for the life of the
 * process and calls EncodeMusic for a new one. EncodeMusic describes the tone as a function of the
 * frame, and EncodeSound writes that to a temporary file and reads it back. Ogg output then passes
 * through FixOggSerial, without which two runs would give different bytes.
 */
#include "music.h"

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace datagen {

std::string MusicPath(int number)
{
    char name[32];
    // Six digits with leading zeros and a backslash between folder and file: 12 gives
    // 0006\000012.bin. WriteMusic passes this through ClientPath before it opens anything.
    std::snprintf(name, sizeof name, "0006\\%06d.bin", number);
    return name;
}

namespace {

// The CRC-32 of an Ogg page (polynomial 0x04c11db7, not reflected, no final
// inversion).
std::uint32_t OggPageCrc(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint32_t>(data[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000U) != 0 ? (crc << 1) ^ 0x04c11db7U : crc << 1;
    }
    return crc;
}

void PutU32(Bytes& out, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The encoder picks the stream's serial at random; every page gets one made
// from the sound's name instead, so that the generator writes the same bytes
// on every run. Bytes that are no whole Ogg stream are left as they are.
void FixOggSerial(Bytes& ogg, const std::string& name)
{
    std::uint32_t serial = 2166136261U;  // FNV-1a
    for (const char c : name) serial = (serial ^ static_cast<std::uint8_t>(c)) * 16777619U;
    std::vector<std::pair<std::size_t, std::size_t>> pages;  // offset, size
    std::size_t at = 0;
    // The whole stream is walked before a byte changes, so a bad page at the end leaves the
    // earlier ones untouched too. A page is a 27-byte header whose last byte counts the segments,
    // a table of that many lengths, then the body. Two segments of 255 and 10 make 27 + 2 + 265 =
    // 294 bytes.
    while (at < ogg.size()) {
        if (ogg.size() - at < 27 || std::memcmp(&ogg[at], "OggS", 4) != 0) return;
        const std::size_t segments = ogg[at + 26];
        if (ogg.size() - at - 27 < segments) return;
        std::size_t size = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) size += ogg[at + 27 + i];
        if (ogg.size() - at < size) return;
        pages.emplace_back(at, size);
        at += size;
    }
    for (const auto& [page, size] : pages) {
        // The order matters: the checksum covers the new serial, and it is computed with its own
        // four bytes at offset 22 set to zero.
        PutU32(ogg, page + 14, serial);
        PutU32(ogg, page + 22, 0);
        PutU32(ogg, page + 22, OggPageCrc(&ogg[page], size));
    }
}

}  // namespace

Bytes EncodeSound(int format, int rate, int frames, const std::function<float(int)>& sample, const std::string& name)
{
    // The process id keeps parallel runs apart, the name keeps the sounds of one process apart.
    // Two calls running at once in a process therefore need different names.
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path() / ("ryo_music_" + std::to_string(getpid()) + "_" + name);
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = format;
    Bytes out;
    if (SNDFILE* file = sf_open(temp.c_str(), SFM_WRITE, &info)) {
        // The same sample on both channels.
        std::vector<float> samples(2 * static_cast<std::size_t>(frames));
        for (int i = 0; i < frames; ++i)
            samples[2 * static_cast<std::size_t>(i)] = samples[2 * static_cast<std::size_t>(i) + 1] = sample(i);
        // A short write counts as a failure and leaves the result empty. The file must be closed
        // before it is read back, since closing completes the header and the data.
        const bool written = sf_writef_float(file, samples.data(), frames) == frames;
        sf_close(file);
        if (written) {
            std::ifstream in(temp, std::ios::binary);
            out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Runs after a failure as well, and the error_code form does not throw when there is no file
    // to remove.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    if ((format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG) FixOggSerial(out, name);
    return out;
}

namespace {

Bytes EncodeMusic(int number, bool wav)
{
    return EncodeSound(
        wav ? (SF_FORMAT_WAV | SF_FORMAT_PCM_16) : (SF_FORMAT_OGG | SF_FORMAT_VORBIS), kMusicRate, kMusicFrames,
        [number](int i) {
            return static_cast<float>(kMusicAmplitude *
                                      std::sin(2.0 * M_PI * MusicToneHz(number) * i / static_cast<double>(kMusicRate)));
        },
        std::to_string(number) + (wav ? ".wav" : ".ogg"));
}

}  // namespace

Bytes MakeGeneratedMusic(int number, bool wav)
{
    // Encoded once per process: tests write the tree many times.
    static std::mutex lock;
    static std::map<std::pair<int, bool>, Bytes> made;
    // Held while encoding too, so a second thread asking for the same music waits for the first
    // result. A failed encoding is kept as empty bytes and not tried again. Callers get a copy,
    // which they may change.
    std::lock_guard<std::mutex> g(lock);
    auto it = made.find({number, wav});
    if (it == made.end()) it = made.emplace(std::make_pair(number, wav), EncodeMusic(number, wav)).first;
    return it->second;
}

bool WriteMusicSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes first = MakeGeneratedMusic(kFirstMusic);
    const Bytes twelve = MakeGeneratedMusic(12);
    const Bytes wav = MakeGeneratedMusic(20, true);
    if (first.empty() || twelve.empty() || wav.empty()) {
        error = "cannot encode the music seeds";
        return false;
    }
    const Bytes cut(twelve.begin(), twelve.begin() + static_cast<std::ptrdiff_t>(twelve.size() / 3));
    // 44 bytes are taken as the header. A frame is two channels of 16 bits, 4 bytes, so the longer
    // piece below has 44 + 16384 bytes.
    const Bytes wavHeaderOnly(wav.begin(), wav.begin() + 44);
    // The WAV file's first 4096 frames (its header still claims them all).
    const Bytes wavStart(wav.begin(), wav.begin() + 44 + std::ptrdiff_t{4096} * 4);
    // The last seed starts with the Ogg page mark but ends after 8 bytes, well short of a 27-byte
    // page header.
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"music/000002.bin", first},
        {"music/000012.bin", twelve},
        {"music/wav20.bin", wavStart},
        {"music/cut.bin", cut},
        {"music/wav_header.bin", wavHeaderOnly},
        {"music/not_music.bin", Bytes{'O', 'g', 'g', 'S', 0, 1, 2, 3}},
    };
    return WriteSeedFiles(folder, seeds, error);
}

namespace {

bool WriteMusic(const std::filesystem::path& programFolder, std::string& error)
{
    for (int n = kFirstMusic; n <= kLastMusic; ++n) {
        const Bytes music = MakeGeneratedMusic(n);
        // Empty bytes mean the encoding failed, so both failures give the same message. Files
        // written before the failing number stay in the folder.
        if (music.empty() || !WriteFileBytes(ClientPath(programFolder, MusicPath(n)), music)) {
            error = "cannot write music " + std::to_string(n);
            return false;
        }
    }
    return true;
}

const TreeWriterRegistration kMusic("music", WriteMusic);

}  // namespace

}  // namespace datagen
