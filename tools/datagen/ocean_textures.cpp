/*
 * Builds two texture files in memory and registers them during static initialisation. The ocean
 * set is written by a tree writer to the path of data file 55, while the cap set is registered as
 * a function under its graphic id.
 */
#include "ocean_textures.h"

#include "data/datapath.h"
#include "textures.h"

namespace datagen {

Bytes OceanTextureFile()
{
    // A palette image: one index plane, one palette a frame.
    XftxImage image;
    image.width = 32;
    image.height = 32;
    image.format = kFormatP8;
    image.paletteCode = 0;
    image.levels = 1;
    image.frames = kOceanTextureFrames;
    Bytes indices(std::size_t{32} * 32);
    // Indices run from 0 to 250 and start again. Frames still look plain, because all 256 entries
    // of a palette are equal.
    for (std::size_t p = 0; p < indices.size(); ++p) indices[p] = static_cast<std::uint8_t>(p % 251);
    image.levelData.push_back(indices);
    for (std::uint32_t f = 0; f < kOceanTextureFrames; ++f) {
        const std::uint32_t c = OceanTextureFrameColour(f);
        Bytes palette;
        // Each entry is stored as red, green, blue, alpha: frame 1 has 0xFF205080, giving the
        // bytes 20 50 80 FF.
        for (std::uint32_t i = 0; i < 256; ++i)
            palette.insert(palette.end(), {static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                                           static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 24)});
        image.palettes.push_back(palette);
    }
    image.name = "ocean";
    return MakeXftx({image});
}

Bytes CapTextureSet()
{
    XftxImage image = SampleArgbImage(16, 16, 1);
    image.name = "cap";
    return MakeXftx({image});
}

namespace {

bool WriteOceanTexture(const std::filesystem::path& folder, std::string& error)
{
    const char* rel = GetDataFileRelativePath(55);
    if (!WriteFileBytes(ClientPath(folder, rel), OceanTextureFile())) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

const TreeWriterRegistration kOceanTextureWriter("ocean texture", WriteOceanTexture);
// The id is 0x2010000 | 3 = 0x2010003.
const TreeEntryRegistration kCapTexture(0x2010000 | kCapTextureSet, CapTextureSet);

}  // namespace

}  // namespace datagen
