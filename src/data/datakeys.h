// Fixed constants of our data-file formats, shared by the client's readers
// and by the data-tree generator (tools/datagen), so that both sides always
// agree. Changing any of these makes every existing data tree unreadable.
#pragma once

#include <cstddef>
#include <cstdint>

namespace datakeys {

// First four bytes of a packed data file (4D 57 43 1A on disk).
inline constexpr std::uint32_t kPackedMagic = 0x1A43574D;
// Header of a packed data file: magic, unpacked size, packed size.
inline constexpr std::size_t kPackedHeaderSize = 12;

// A localized data file starts with five (offset, size) pairs, one per region.
inline constexpr int kRegionCount = 5;
inline constexpr std::size_t kLocalizedTableSize = 8 * kRegionCount;

// Running XOR key stream of the pack index files: byte k of the file is
// XORed with kIndexKey[k % kIndexKeyLength].
inline constexpr char kIndexKey[] = "Wind fills the topsails, and harbour lights fade astern..";
inline constexpr std::size_t kIndexKeyLength = 57;
static_assert(sizeof(kIndexKey) - 1 == kIndexKeyLength);

// Scrambling of names and blocks inside data files: byte i of a scrambled
// piece is XORed with kScrambleKey[i % kScrambleKeyLength].
inline constexpr char kScrambleKey[] = "Charts, compass & a fair tide!!!";
inline constexpr std::size_t kScrambleKeyLength = 32;
static_assert(sizeof(kScrambleKey) - 1 == kScrambleKeyLength);

inline std::uint8_t IndexKeyByte(std::size_t k) { return static_cast<std::uint8_t>(kIndexKey[k % kIndexKeyLength]); }

inline std::uint8_t ScrambleKeyByte(std::size_t i)
{
    return static_cast<std::uint8_t>(kScrambleKey[i % kScrambleKeyLength]);
}

// XORs a scrambled piece with the scrambling key, byte 0 of the piece taking
// key byte 0. Scrambling and restoring are the same operation.
inline void ScrambleBytes(std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) data[i] ^= ScrambleKeyByte(i);
}

}  // namespace datakeys
