#include "ocean_textures.h"

#include "data/datapath.h"
#include "textures.h"

namespace datagen {

Bytes OceanTextureFile()
{
    XftxImage image;
    image.width = 32;
    image.height = 32;
    image.format = kFormatA8R8G8B8;
    image.levels = 1;
    image.frames = kOceanTextureFrames;
    for (std::uint32_t f = 0; f < kOceanTextureFrames; ++f) {
        Bytes level;
        for (std::uint32_t p = 0; p < 32u * 32u; ++p) AppendU32(level, OceanTextureFrameColour(f));
        image.levelData.push_back(level);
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
const TreeEntryRegistration kCapTexture(0x2010000 | kCapTextureSet, CapTextureSet);

}  // namespace

}  // namespace datagen
