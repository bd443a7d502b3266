// Music files (Ogg Vorbis or WAV) read with libsndfile as 16-bit PCM of one
// or two channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::dsound {

class CMusicDecoder {
public:
    CMusicDecoder() = default;
    ~CMusicDecoder();
    CMusicDecoder(const CMusicDecoder&) = delete;
    CMusicDecoder& operator=(const CMusicDecoder&) = delete;

    // A file by its Linux path (read whole); false (and closed) when it is no
    // music file of one or two channels.
    bool Open(const std::string& path);
    // The same for bytes in memory, which must outlive the decoder.
    bool OpenMemory(const std::uint8_t* data, std::size_t size);
    // True when the bytes begin as a WAV file (RIFF, WAVE) or as an Ogg
    // stream whose first logical stream begins with three Vorbis header
    // packets that libvorbis reads (an identification, a comment and a setup
    // header, on pages with sound checksums). Nothing else reaches the
    // library: its Ogg reader leaks on some damaged Vorbis headers, and the
    // readers of its other formats are no use to music in these two.
    static bool MusicHeadersRead(const std::uint8_t* data, std::size_t size);
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    unsigned Rate() const { return rate_; }
    unsigned Channels() const { return channels_; }
    // Reads at most frames frames into samples (frames x channels values);
    // 0 at the end or on an error.
    std::size_t Read(std::int16_t* samples, std::size_t frames);
    // Back to the first frame; false when the file cannot seek.
    bool Rewind();

private:
    bool Accept();

    void* file_ = nullptr;  // SNDFILE
    unsigned rate_ = 0;
    unsigned channels_ = 0;
    std::vector<std::uint8_t> owned_;
    const std::uint8_t* memory_ = nullptr;
    std::size_t memorySize_ = 0;
    std::int64_t memoryAt_ = 0;
};

}  // namespace platform::dsound
