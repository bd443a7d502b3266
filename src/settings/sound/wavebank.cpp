/*
 * Turns the raw bytes of a bank into checked sound descriptions and decodes IMA ADPCM into PCM.
 * ReadSound follows an index through the bank header to its layer records and accepts a layer only
 * when its sample bytes lie inside the sample block. The size it demands of ADPCM data comes from
 * ImaAdpcmBytes, the same function DecodeImaAdpcm checks its source against, so a layer that
 * passes here also passes there. The two must change together. Nothing is copied: the layers point
 * into the caller's sample block.
 */
#include "settings/sound/wavebank.h"

#include <algorithm>

namespace wavebank {

namespace {

// Built from single bytes, so the value is little-endian on every host and the pointer needs no
// alignment; sound entries may start at any offset.
std::uint32_t U32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }

constexpr std::array<int, 89> kStepTable = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// A row per step index and a column per 3-bit magnitude; the sign bit of a code does not move the
// index. The clamp keeps every entry within 0 to 88, so row 0 with magnitude 2 stays 0 and row 88
// with magnitude 7 stays 88. DecodeImaAdpcm relies on this when it uses the result as its next
// index without a check.
std::array<BYTE, kNextStepEntries> MakeNextStepTable()
{
    constexpr int adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    std::array<BYTE, kNextStepEntries> table{};
    for (int i = 0; i < 89; ++i)
        for (int m = 0; m < 8; ++m)
            table[static_cast<std::size_t>(i) * 8 + static_cast<std::size_t>(m)] =
                static_cast<BYTE>(std::clamp(i + adjust[m], 0, 88));
    return table;
}

}  // namespace

bool ReadFileHeader(SBytes head, std::size_t fileSize, SFileHeader& out)
{
    if (!head.data || head.size < kFileHeaderBytes) return false;
    if (U32(head.data + 8) != kBanks) return false;
    out.totalSize = U32(head.data + 4);
    // A file longer than its declared size passes. The offsets and sizes below are copied as they
    // stand, not compared with the total, and out counts only when the result is true.
    if (fileSize < out.totalSize) return false;
    for (std::size_t i = 0; i < kBanks; ++i) {
        out.offset[i] = U32(head.data + 16 + 8 * i);
        out.size[i] = U32(head.data + 20 + 8 * i);
    }
    return true;
}

bool ReadBankHeader(SBytes header, BYTE& flags, BYTE& basePriority)
{
    if (!header.data || header.size < 8) return false;
    flags = header.data[0];
    basePriority = header.data[1];
    return true;
}

// Mono with 9 samples per block takes 8 bytes a block: a 4-byte header, which holds the first
// sample, and 8 codes of 4 bits. For 20 frames that makes 3 blocks, the last with 2 frames, so 2 *
// 8 + 8 = 24 bytes; the single code of the last block still counts as a whole 4-byte group.
std::size_t ImaAdpcmBytes(int channels, std::uint32_t frames, int samplesPerBlock)
{
    if (channels < 1 || frames == 0 || samplesPerBlock < 1 || samplesPerBlock % 2 == 0) return 0;
    const auto ch = static_cast<std::size_t>(channels);
    const auto spb = static_cast<std::size_t>(samplesPerBlock);
    const std::size_t blockBytes = ch * (4 + (spb - 1) / 2);
    // What decoding a block of n frames reads from its start: the headers
    // and every channel's 4-byte groups up to the last code.
    auto reach = [&](std::size_t n) { return ch * 4 + (n - 1 + 7) / 8 * 4 * ch; };
    const std::size_t blocks = (frames + spb - 1) / spb;
    const std::size_t last = frames - (blocks - 1) * spb;
    std::size_t bytes = (blocks - 1) * blockBytes + reach(last);
    // A block size that is not whole groups reads past its own block.
    if (blocks >= 2) bytes = std::max(bytes, (blocks - 2) * blockBytes + reach(spb));
    return bytes;
}

const std::array<BYTE, kNextStepEntries>& ImaNextStepTable()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::array<BYTE, kNextStepEntries> table = MakeNextStepTable();
    return table;
}

bool ReadSound(SBytes header, SBytes samples, int index, SSound& out)
{
    // Emptied, keeping the room of its layers: a sound is read on every play.
    out.priority = 0;
    out.layers.clear();
    if (!header.data || header.size < 8 || index < 0) return false;
    const std::size_t count = U16(header.data + 2);
    if (static_cast<std::size_t>(index) >= count) return false;
    const std::size_t at = 8 + 4 * static_cast<std::size_t>(index);
    if (at + 4 > header.size) return false;
    const std::uint32_t offset = U32(header.data + at);
    // Offsets count from the start of the bank header, and 0 marks an index without a sound. The
    // size is compared by subtraction after the range test, so a huge offset cannot wrap around.
    if (offset == 0 || offset > header.size || header.size - offset < 4) return false;
    const std::uint8_t* entry = header.data + offset;
    out.priority = entry[2];
    const std::size_t layers = entry[3];
    if (header.size - offset - 4 < layers * kLayerBytes) return false;
    out.layers.reserve(layers);
    for (std::size_t l = 0; l < layers; ++l) {
        const std::uint8_t* r = entry + 4 + l * kLayerBytes;
        SLayer layer;
        layer.format = U32(r);
        // The low 27 bits are the rate, the next 3 the channel count, then one bit each for 16-bit
        // and ADPCM. 0x5000AC44 reads as 44100 Hz, 2 channels, 16-bit PCM.
        layer.rate = layer.format & kRateMask;
        layer.channels = static_cast<WORD>((layer.format >> kStereoShift) & 7);
        layer.adpcm = (layer.format & kAdpcm) != 0;
        layer.bits = (layer.format & (k16Bit | kAdpcm)) ? 16 : 8;
        layer.samplesPerBlock = U16(r + 6);
        layer.frames = U32(r + 12);
        const std::uint32_t dataOffset = U32(r + 16);
        layer.loop = (r[28] & 1) != 0;
        layer.levelOffset = S16(r + 30);
        layer.panOffset = S16(r + 34);
        // One bad layer refuses the whole sound. Layers read before it stay in out, so the caller
        // must not use out after false.
        if (layer.channels < 1 || layer.channels > 2 || layer.rate == 0 || layer.frames == 0) return false;
        // Computed in 64 bits, because 4 bytes a frame times a 32-bit frame count can exceed 32
        // bits; the upper limit then makes the cast to DWORD lossless.
        const std::uint64_t pcmBytes = static_cast<std::uint64_t>(layer.channels) * layer.bits / 8 * layer.frames;
        if (pcmBytes < 4 || pcmBytes > 0x0FFFFFFF) return false;
        layer.bufferBytes = static_cast<DWORD>(pcmBytes);
        layer.dataBytes = layer.adpcm ? ImaAdpcmBytes(layer.channels, layer.frames, layer.samplesPerBlock)
                                      : static_cast<std::size_t>(pcmBytes);
        // ImaAdpcmBytes gives 0 for an even samples-per-block value, so this test also refuses
        // ADPCM layers the decoder would not take.
        if (layer.dataBytes == 0 || !samples.data || dataOffset > samples.size ||
            samples.size - dataOffset < layer.dataBytes)
            return false;
        // Points into the bank's sample block, which must outlive the layer.
        layer.data = samples.data + dataOffset;
        out.layers.push_back(layer);
    }
    return true;
}

int DecodeImaAdpcm(const std::array<BYTE, kNextStepEntries>& stepIndexTable, int channels, std::uint32_t frames,
                   int samplesPerBlock, const std::uint8_t* source, std::size_t sourceBytes, std::int16_t* dest)
{
    if (frames == 0 || samplesPerBlock < 1 || samplesPerBlock % 2 == 0 || !source || !dest || channels < 1 ||
        channels > 8)
        return 0;
    // The only check on the source length; the loops below read without one. The caller must
    // provide room for frames * channels samples in dest.
    if (sourceBytes < ImaAdpcmBytes(channels, frames, samplesPerBlock)) return 0;
    const auto ch = static_cast<std::size_t>(channels);
    const auto spb = static_cast<std::uint32_t>(samplesPerBlock);
    const std::size_t blockBytes = ch * (4 + (spb - 1) / 2);
    std::uint32_t left = frames;
    const std::uint8_t* block = source;
    std::int16_t* out = dest;
    while (left > 0) {
        const std::uint32_t n = std::min(spb, left);
        // Each channel is decoded through the whole block on its own, writing every ch-th sample
        // of the output.
        for (std::size_t c = 0; c < ch; ++c) {
            const std::uint8_t* h = block + 4 * c;
            int sample = S16(h);
            // The header byte is file data, so an index past the 89 steps starts at 0 instead of
            // reading outside kStepTable.
            int index = h[2] > 88 ? 0 : h[2];
            out[c] = static_cast<std::int16_t>(sample);
            const std::uint8_t* p = block + 4 * ch + 4 * c;
            for (std::uint32_t j = 1; j < n; ++j) {
                // The low half of a byte comes first, and the pointer moves on after the high
                // half. After 8 codes a channel has used its 4-byte group and skips those of the
                // other channels, 4 bytes for stereo.
                const int code = (j & 1) ? (*p & 0x0F) : (*p >> 4);
                if (!(j & 1)) ++p;
                if (j % 8 == 0) p += 4 * ch - 4;
                const int step = kStepTable[static_cast<std::size_t>(index)];
                // With step 7, code 7 gives 7 * 15 >> 3 = 13 and moves the index from 0 to 8; code
                // 15 subtracts the same 13.
                const int diff = (step * (2 * (code & 7) + 1)) >> 3;
                sample = (code & 8) ? sample - diff : sample + diff;
                sample = std::clamp(sample, -32768, 32767);
                index = stepIndexTable[static_cast<std::size_t>(index) * 8 + static_cast<std::size_t>(code & 7)];
                out[j * ch + c] = static_cast<std::int16_t>(sample);
            }
        }
        out += static_cast<std::size_t>(n) * ch;
        left -= n;
        block += blockBytes;
    }
    return 1;
}

}  // namespace wavebank
