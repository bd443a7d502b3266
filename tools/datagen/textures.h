// Generator of texture containers: "XFTX" image files and "MFTF" directories
// of XFTX files, as the engine's texture readers take them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

// Pixel format values of the samples (Direct3D's numbers).
constexpr std::uint32_t kFormatA8R8G8B8 = 21;
constexpr std::uint32_t kFormatA1R5G5B5 = 25;
constexpr std::uint32_t kFormatA4R4G4B4 = 26;
constexpr std::uint32_t kFormatP8 = 41;
constexpr std::uint32_t kFormatDXT1 = 0x31545844;
constexpr std::uint32_t kFormatDXT3 = 0x33545844;

// One image of an XFTX file. levelData holds every level slot the offset
// table points at, in table order (for a palette image the L levels; for
// another image L levels per frame, frame by frame); palettes one block of
// 4-byte entries per frame of a palette image.
struct XftxImage {
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::uint32_t format = kFormatA8R8G8B8;
    std::uint8_t paletteCode = 0xFF;  // 0..3: 256, 128, 64, 32 entries
    std::uint8_t levels = 1;
    std::uint8_t frames = 0;
    std::vector<Bytes> levelData;
    std::vector<Bytes> palettes;
    std::string name;
};

// Bits per pixel of a sample format (0 for others).
std::uint32_t SampleFormatBits(std::uint32_t format);
// Bytes of level l of a w x h image in the format.
std::size_t XftxLevelBytes(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t level);

// An XFTX file: header, offset table, image headers with their tables and
// names, then levels (each followed by one zero byte) and palettes.
Bytes MakeXftx(const std::vector<XftxImage>& images, std::uint32_t codeSet = 0, const char* version = "0200");

// An MFTF file holding the files with their formats.
struct MftfEntry {
    std::uint32_t format;
    Bytes file;
};
Bytes MakeMftf(const std::vector<MftfEntry>& entries, std::uint32_t reserved = 0, const char* version = "0100");

// Samples: A8R8G8B8 with all levels of a w x h image (level l filled with
// SampleLevelColour(l)), a palette image of several frames (palette f maps
// index i to (f, i, 255 - i) with alpha 255) and 8 x 8 DXT3 with 2 levels.
std::uint32_t SampleLevelColour(std::uint32_t level);
XftxImage SampleArgbImage(std::uint16_t width, std::uint16_t height, std::uint8_t levels);
XftxImage SamplePaletteImage(std::uint16_t width, std::uint16_t height, std::uint8_t levels, std::uint8_t frames);
XftxImage SampleDxt3Image();
// An MFTF with DXT3, P8 (3 frames) and A8R8G8B8 entries of one 16 x 16 texture.
Bytes SampleMftf();

// Texture ids of the generated tree.
constexpr std::uint32_t kTextureIdMftf = 0x05000065;
constexpr std::uint32_t kTextureIdArgb = 0x05000066;
constexpr std::uint32_t kTextureIdPalette = 0x05000067;
constexpr std::uint32_t kTextureIdDxt3 = 0x05000068;

// Seeds of the texture container fuzz target: folder/<name>.
bool WriteTextureSeeds(const std::filesystem::path& folder, std::string& error);

}  // namespace datagen
