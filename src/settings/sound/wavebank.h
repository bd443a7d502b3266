// The wave bank files of data folder "0006": "001000.bin", the directory with
// every bank's header and sound entries, and "002000.bin", the sample blocks
// of all banks. Both begin with the same header (a declared total size, the
// bank count 35 and 35 entries of offset and size). A bank header names its
// sounds by index; a sound has one or more layers, each one voice of 8-bit or
// 16-bit PCM or 4-bit IMA ADPCM.
//
// Nothing in the files is trusted: every offset, count and length is checked
// against the bytes that hold it before it is read, and a sound whose layers
// do not fit its bank's sample block is refused.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "win32/windef.h"

namespace wavebank {

constexpr std::size_t kBanks = 35;
constexpr std::size_t kFileHeaderBytes = 16 + 8 * kBanks;  // 296
constexpr std::size_t kMaxDirectoryBytes = 65536;
constexpr std::size_t kMaxSampleFileBytes = 50331648;
constexpr std::size_t kLayerBytes = 36;
// Bits of a layer's format word.
constexpr std::uint32_t kRateMask = 0x07FFFFFF;
constexpr std::uint32_t kStereoShift = 27;
constexpr std::uint32_t k16Bit = 0x40000000;
constexpr std::uint32_t kAdpcm = 0x80000000;
// Entries of the next-step-index table: 89 step indexes x 8 magnitudes.
constexpr std::size_t kNextStepEntries = 89 * 8;

// A span of bytes the caller keeps alive.
struct SBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

// The checked header of either file: declared total size and the 35 entries.
struct SFileHeader {
    std::uint32_t totalSize = 0;
    std::array<std::uint32_t, kBanks> offset{};
    std::array<std::uint32_t, kBanks> size{};
};
// The header of a file of fileSize bytes whose first bytes are head: the
// count must be 35 and the file at least its declared size.
bool ReadFileHeader(SBytes head, std::size_t fileSize, SFileHeader& out);

// One layer of a sound, checked against its bank's sample block.
struct SLayer {
    std::uint32_t format = 0;
    DWORD rate = 0;
    WORD channels = 0;
    WORD bits = 0;  // of the decoded PCM: 16 for ADPCM
    bool adpcm = false;
    WORD samplesPerBlock = 0;
    std::uint32_t frames = 0;
    bool loop = false;
    int levelOffset = 0;
    int panOffset = 0;
    const std::uint8_t* data = nullptr;  // inside the sample block
    std::size_t dataBytes = 0;           // what decoding or copying reads
    DWORD bufferBytes = 0;               // of the PCM buffer
};

// A sound of a bank: its priority and its layers.
struct SSound {
    int priority = 0;
    std::vector<SLayer> layers;
};

// The bank's flags (bit 0: 3D) and base priority; false when the header
// does not fit.
bool ReadBankHeader(SBytes header, BYTE& flags, BYTE& basePriority);
// The sound at index of a bank (its header inside the directory, the rest of
// the directory after it, and its sample block): false when the index has no
// sound or any part of it lies outside its bytes. A sound without layers is
// read with none. The layers' room of out is kept.
bool ReadSound(SBytes header, SBytes samples, int index, SSound& out);

// The bytes IMA ADPCM data of frames frames takes in whole 4-byte groups
// (the last block may be short); 0 for arguments the decoder refuses.
std::size_t ImaAdpcmBytes(int channels, std::uint32_t frames, int samplesPerBlock);
// The 712-byte table of next step indexes, index x 8 + code magnitude.
const std::array<BYTE, kNextStepEntries>& ImaNextStepTable();
// Decodes frames frames of IMA ADPCM (channels interleaved in 4-byte groups)
// into 16-bit PCM: 1, or 0 for no frames, an even samples-per-block value,
// null pointers or source bytes that end before the frames do.
int DecodeImaAdpcm(const std::array<BYTE, kNextStepEntries>& stepIndexTable, int channels, std::uint32_t frames,
                   int samplesPerBlock, const std::uint8_t* source, std::size_t sourceBytes, std::int16_t* dest);

}  // namespace wavebank
