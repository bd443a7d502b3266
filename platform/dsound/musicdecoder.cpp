#include "dsound/musicdecoder.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace platform::dsound {

CMusicDecoder::~CMusicDecoder() { Close(); }

void CMusicDecoder::Close()
{
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
    rate_ = channels_ = 0;
}

bool CMusicDecoder::Accept()
{
    if (!file_) return false;
    SF_INFO info{};
    sf_command(static_cast<SNDFILE*>(file_), SFC_GET_CURRENT_SF_INFO, &info, sizeof info);
    if (info.channels < 1 || info.channels > 2 || info.samplerate < 1000 || info.samplerate > 192000) {
        Close();
        return false;
    }
    rate_ = static_cast<unsigned>(info.samplerate);
    channels_ = static_cast<unsigned>(info.channels);
    return true;
}

bool CMusicDecoder::Open(const std::string& path)
{
    Close();
    std::vector<std::uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::uint8_t chunk[65536];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, f)) bytes.insert(bytes.end(), chunk, chunk + n);
        std::fclose(f);
    } else {
        return false;
    }
    owned_ = std::move(bytes);
    return OpenMemory(owned_.data(), owned_.size());
}

namespace {

// The Ogg page checksum: CRC-32 with the polynomial 0x04C11DB7, most
// significant bit first, starting from 0, over the page with its checksum
// field (bytes 22 to 25) taken as zero.
std::uint32_t OggPageChecksum(const std::uint8_t* page, std::size_t size)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

}  // namespace

bool CMusicDecoder::OggHeadersComplete(const std::uint8_t* data, std::size_t size)
{
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return true;
    // Walks the pages of the first stream, counting the packets that end.
    std::size_t at = 0;
    int packets = 0;
    while (packets < 3) {
        if (size - at < 27 || std::memcmp(data + at, "OggS", 4) != 0) return false;
        const std::size_t segments = data[at + 26];
        if (size - at - 27 < segments) return false;
        const std::uint8_t* lacing = data + at + 27;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i) {
            body += lacing[i];
            if (lacing[i] < 255) ++packets;
        }
        if (size - at - 27 - segments < body) return false;
        // A page whose checksum fails is skipped by the stream reader, which
        // then misses a header.
        const std::size_t length = 27 + segments + body;
        const std::uint32_t stored = data[at + 22] | (data[at + 23] << 8) | (data[at + 24] << 16) |
                                     (static_cast<std::uint32_t>(data[at + 25]) << 24);
        if (OggPageChecksum(data + at, length) != stored) return false;
        at += length;
    }
    return true;
}

bool CMusicDecoder::OpenMemory(const std::uint8_t* data, std::size_t size)
{
    if (data != owned_.data()) {
        Close();
        owned_.clear();
    } else if (file_) {
        sf_close(static_cast<SNDFILE*>(file_));
        file_ = nullptr;
    }
    if (!data || !OggHeadersComplete(data, size)) return false;
    memory_ = data;
    memorySize_ = size;
    memoryAt_ = 0;
    static SF_VIRTUAL_IO io = {
        [](void* self) -> sf_count_t {
            return static_cast<sf_count_t>(static_cast<CMusicDecoder*>(self)->memorySize_);
        },
        [](sf_count_t offset, int whence, void* self) -> sf_count_t {
            auto* d = static_cast<CMusicDecoder*>(self);
            const auto size = static_cast<sf_count_t>(d->memorySize_);
            sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? d->memoryAt_ + offset : size + offset;
            if (to < 0 || to > size) return -1;
            d->memoryAt_ = to;
            return to;
        },
        [](void* out, sf_count_t count, void* self) -> sf_count_t {
            auto* d = static_cast<CMusicDecoder*>(self);
            const sf_count_t left = static_cast<sf_count_t>(d->memorySize_) - d->memoryAt_;
            const sf_count_t n = std::max<sf_count_t>(0, std::min(count, left));
            if (n > 0) std::copy_n(d->memory_ + d->memoryAt_, n, static_cast<std::uint8_t*>(out));
            d->memoryAt_ += n;
            return n;
        },
        [](const void*, sf_count_t, void*) -> sf_count_t { return 0; },
        [](void* self) -> sf_count_t { return static_cast<CMusicDecoder*>(self)->memoryAt_; },
    };
    SF_INFO info{};
    file_ = sf_open_virtual(&io, SFM_READ, &info, this);
    return Accept();
}

std::size_t CMusicDecoder::Read(std::int16_t* samples, std::size_t frames)
{
    if (!file_ || !samples) return 0;
    const sf_count_t n = sf_readf_short(static_cast<SNDFILE*>(file_), samples, static_cast<sf_count_t>(frames));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool CMusicDecoder::Rewind() { return file_ && sf_seek(static_cast<SNDFILE*>(file_), 0, SEEK_SET) == 0; }

}  // namespace platform::dsound
