/*
 * Turns music bytes into interleaved 16-bit samples through libsndfile. Open loads a whole file
 * into owned_ and passes it to OpenMemory, which checks the headers, opens the library on
 * callbacks that read the bytes, and lets Accept take over the rate and channel count. The
 * callbacks get this object's address and keep their place in memoryAt_, so the object and the
 * bytes must stay where they are while a file is open. Read and Rewind need a successful open
 * first. There is no locking, so calls on one decoder must not overlap.
 */
#include "dsound/musicdecoder.h"

#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace platform::dsound {

CMusicDecoder::~CMusicDecoder() { Close(); }

// Can be called repeatedly. The bytes in owned_ are kept; only the library handle and the format
// are reset.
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
    // The format is checked after the library has opened the data, so a refusal must also close
    // the handle; otherwise IsOpen would report true after a failed open.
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
    // The old handle reads from owned_, so it has to be closed before that vector is replaced.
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
    // Passing the vector's own pointer tells OpenMemory to keep owned_. An empty file ends here
    // too, since its size fails the header check.
    return OpenMemory(owned_.data(), owned_.size());
}

bool CMusicDecoder::MusicHeadersRead(const std::uint8_t* data, std::size_t size)
{
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) return true;
    if (size < 4 || std::memcmp(data, "OggS", 4) != 0) return false;
    // The first logical stream's pages in order (libogg skips a page whose
    // checksum fails, and the pages of other streams are passed over) until
    // its three Vorbis header packets have been read as libvorbis reads them.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream{};
    bool streamOpen = false;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    bool sound = true;
    int headers = 0;
    if (size > static_cast<std::size_t>(std::numeric_limits<long>::max())) {
        sound = false;
    } else {
        // All the data goes in at once, which is why a later page request that returns 0 means the
        // end of the data and not a need for more.
        char* buffer = ogg_sync_buffer(&sync, static_cast<long>(size));
        if (!buffer) {
            sound = false;
        } else {
            std::memcpy(buffer, data, size);
            ogg_sync_wrote(&sync, static_cast<long>(size));
        }
    }
    while (sound && headers < 3) {
        ogg_page page;
        const int found = ogg_sync_pageout(&sync, &page);
        if (found < 0) continue;  // bytes skipped up to the next page
        if (found == 0) {
            sound = false;  // the data ends before the headers do
            break;
        }
        if (!streamOpen) {
            // The stream's first page opens it.
            if (!ogg_page_bos(&page) || ogg_stream_init(&stream, ogg_page_serialno(&page)) != 0) {
                sound = false;
                break;
            }
            streamOpen = true;
        }
        if (ogg_page_serialno(&page) != stream.serialno) continue;
        if (ogg_stream_pagein(&stream, &page) != 0) {
            sound = false;
            break;
        }
        ogg_packet packet;
        // One page can complete several packets or none. A result of 0 means the next packet
        // continues on a later page, so the outer loop fetches another.
        while (sound && headers < 3) {
            const int got = ogg_stream_packetout(&stream, &packet);
            if (got == 0) break;
            if (got < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) != 0)
                sound = false;
            else
                ++headers;
        }
    }
    // Each way out of the loop passes through this cleanup; the stream is cleared only if it was
    // initialised.
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    if (streamOpen) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return sound && headers == 3;
}

bool CMusicDecoder::OpenMemory(const std::uint8_t* data, std::size_t size)
{
    // Foreign bytes make the owned copy useless, so it is dropped; the decoder's own bytes must
    // survive this step because they are about to be read.
    if (data != owned_.data()) {
        Close();
        owned_.clear();
    } else if (file_) {
        sf_close(static_cast<SNDFILE*>(file_));
        file_ = nullptr;
    }
    if (!data || !MusicHeadersRead(data, size)) return false;
    memory_ = data;
    memorySize_ = size;
    memoryAt_ = 0;
    // One table serves all decoders, since it holds no state and each callback finds its decoder
    // through the user pointer.
    static SF_VIRTUAL_IO io = {
        [](void* self) -> sf_count_t {
            return static_cast<sf_count_t>(static_cast<CMusicDecoder*>(self)->memorySize_);
        },
        [](sf_count_t offset, int whence, void* self) -> sf_count_t {
            auto* d = static_cast<CMusicDecoder*>(self);
            const auto size = static_cast<sf_count_t>(d->memorySize_);
            sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? d->memoryAt_ + offset : size + offset;
            // A refused seek leaves the position as it was. With 1000 bytes, an offset of -100
            // from the end gives 900, while +1 from the end gives -1.
            if (to < 0 || to > size) return -1;
            d->memoryAt_ = to;
            return to;
        },
        [](void* out, sf_count_t count, void* self) -> sf_count_t {
            auto* d = static_cast<CMusicDecoder*>(self);
            const sf_count_t left = static_cast<sf_count_t>(d->memorySize_) - d->memoryAt_;
            // The count is cut to what is left: at byte 900 of 1000, a request for 4096 yields
            // 100, and the next one yields 0.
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
    // A failed open leaves file_ null, which Accept turns into false.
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
