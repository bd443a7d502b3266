/*
 * Builds the two block files the HUD's maps are read from, and damaged variants of them as seeds.
 * Pixel functions give a colour for a coordinate, the pixel builders run them over a block row by
 * row, and the result is compressed: bare zlib for the compass, MakePackedFile for the town.
 * MakeMapBlockFile then puts the index in front of the stored blocks. An entry carries no
 * coordinates, so its place in the list is what identifies the cell or image.
 */
#include "map_files.h"

#include <zlib.h>

#include "data/datapath.h"
#include "data/mapblocks.h"
#include "port_town.h"

namespace datagen {

namespace {

void AppendPixel(Bytes& out, std::uint32_t argb) { AppendU32(out, argb); }

Bytes Deflate(const Bytes& in)
{
    // compressBound gives the worst-case size, so the buffer can't be too small; compress2 then
    // replaces length with the real size, to which the buffer is cut. A failure gives an empty
    // result.
    uLongf length = compressBound(static_cast<uLong>(in.size()));
    Bytes out(length);
    if (compress2(out.data(), &length, in.data(), static_cast<uLong>(in.size()), 6) != Z_OK) return {};
    out.resize(length);
    return out;
}

}  // namespace

Bytes MakeMapBlockFile(const std::vector<MapBlockEntry>& blocks, std::optional<std::uint32_t> countOverride)
{
    Bytes out;
    AppendU32(out, countOverride.value_or(static_cast<std::uint32_t>(blocks.size())));
    // Block data starts after the 4-byte count and 8 bytes per entry: with two blocks the first
    // lies at 20, and if it holds 100 bytes the second lies at 120.
    std::uint32_t at = static_cast<std::uint32_t>(4 + 8 * blocks.size());
    for (const MapBlockEntry& b : blocks) {
        AppendU32(out, b.offset.value_or(at));
        AppendU32(out, b.size.value_or(static_cast<std::uint32_t>(b.stored.size())));
        // Advances by the bytes really stored, even where an entry's offset or size is overridden,
        // so one false entry doesn't shift the others.
        at += static_cast<std::uint32_t>(b.stored.size());
    }
    for (const MapBlockEntry& b : blocks) out.insert(out.end(), b.stored.begin(), b.stored.end());
    return out;
}

std::uint32_t CompassPixel(int x, int y, int px, int py)
{
    // Every channel varies (in the low bits too), some pixels are fully
    // transparent, and the rows repeat every eight so the blocks stay small.
    const int u = px % 8, w = py % 8;
    // The diagonal of each 8 x 8 tile is transparent; elsewhere alpha falls by 17 per row, from
    // 255 in row 0 to 136 in row 7.
    const std::uint32_t a = u == w ? 0u : static_cast<std::uint32_t>(0xFF - 17 * w);
    const std::uint32_t r = static_cast<std::uint32_t>((x * 4 + u) & 0xFF);
    const std::uint32_t g = static_cast<std::uint32_t>((y * 8 + w) & 0xFF);
    const std::uint32_t b = static_cast<std::uint32_t>((u * 33 + w * 3) & 0xFF);
    return a << 24 | r << 16 | g << 8 | b;
}

Bytes CompassBlockPixels(int x, int y)
{
    Bytes out;
    out.reserve(COMPASS_BLOCK_BYTES);
    for (int py = 0; py < COMPASS_BLOCK_SIDE; ++py)
        for (int px = 0; px < COMPASS_BLOCK_SIDE; ++px) AppendPixel(out, CompassPixel(x, y, px, py));
    return out;
}

Bytes CompassBlockStream(int x, int y) { return Deflate(CompassBlockPixels(x, y)); }

// Leaves out about one cell in 29, for example (11, 0) and (8, 1), since 8 + 3 = 11.
bool IsCompassCellAbsent(int x, int y) { return (x + 3 * y) % 29 == 11; }

Bytes MakeCompassMapFile()
{
    std::vector<MapBlockEntry> blocks;
    // Cells must go in row by row, giving cell (x, y) the index position y * 64 + x; an absent
    // cell still takes its entry.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            if (IsCompassCellAbsent(x, y))
                blocks.push_back({{}, std::nullopt, 0u});
            else
                blocks.push_back({CompassBlockStream(x, y)});
        }
    return MakeMapBlockFile(blocks);
}

std::uint32_t TownMapPixel(int k, int x, int y)
{
    if (k == kPortTownMapImage) return PortTownMapPixel(x, y);
    // A frame of transparent pixels around opaque bands of the image's hue.
    if (x < 2 || y < 2) return 0x00000000u;
    const std::uint32_t r = static_cast<std::uint32_t>(k * 60 & 0xFF);
    const std::uint32_t g = static_cast<std::uint32_t>(x & 0xFF);
    // The blue value steps by 16 every ten rows: row 25 gives 32, and the last row, 139, gives
    // 208.
    const std::uint32_t b = static_cast<std::uint32_t>((y / 10) * 16 & 0xFF);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

Bytes TownMapImagePixels(int k)
{
    Bytes out;
    out.reserve(TOWN_MAP_BYTES);
    for (int y = 0; y < TOWN_MAP_HEIGHT; ++y)
        for (int x = 0; x < TOWN_MAP_WIDTH; ++x) AppendPixel(out, TownMapPixel(k, x, y));
    return out;
}

Bytes MakeTownMapFile()
{
    return MakeMapBlockFile({{{}, std::nullopt, 0u},
                             {MakePackedFile(TownMapImagePixels(2))},
                             {{}, std::nullopt, 0u},
                             {MakePackedFile(TownMapImagePixels(4))}});
}

bool WriteMapFileSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes image = MakePackedFile(TownMapImagePixels(1));
    Bytes shortImage = TownMapImagePixels(1);
    // One pixel too few, while longBlock below is one byte too many: both decompress well but miss
    // the expected size.
    shortImage.resize(TOWN_MAP_BYTES - 4);
    Bytes longBlock = CompassBlockPixels(1, 1);
    longBlock.push_back(7);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"compassmap/two_blocks.bin", MakeMapBlockFile({{CompassBlockStream(0, 0)}, {CompassBlockStream(1, 0)}})},
        {"compassmap/absent_and_short.bin",
         MakeMapBlockFile({{{}, std::nullopt, 0u}, {Deflate(Bytes(100, 1))}, {Deflate(longBlock)}})},
        {"compassmap/outside.bin", MakeMapBlockFile({{CompassBlockStream(0, 0), 0xFFFFFF00u, std::nullopt}})},
        {"compassmap/too_large.bin", MakeMapBlockFile({{Bytes(COMPASS_STORED_LIMIT + 1, 0)}})},
        {"compassmap/count_only.bin", MakeMapBlockFile({}, 5u)},
        {"townmap/one_image.bin", MakeMapBlockFile({{image}})},
        {"townmap/short_image.bin", MakeMapBlockFile({{MakePackedFile(shortImage)}, {image}})},
        {"townmap/too_large.bin", MakeMapBlockFile({{{}, 4u, TOWN_MAP_STORED_LIMIT + 1}})},
        {"townmap/not_packed.bin", MakeMapBlockFile({{Deflate(TownMapImagePixels(1))}})},
    };
    return WriteSeedFiles(folder, seeds, error);
}

namespace {

bool WriteMapFiles(const std::filesystem::path& folder, std::string& error)
{
    // Both files are built in memory before the first is written.
    for (const auto& [index, bytes] : {std::pair{32, MakeCompassMapFile()}, std::pair{33, MakeTownMapFile()}}) {
        const char* rel = GetDataFileRelativePath(index);
        if (!WriteFileBytes(ClientPath(folder, rel), bytes)) {
            error = std::string("cannot write ") + rel;
            return false;
        }
    }
    return true;
}

const TreeWriterRegistration kMapFileWriter("hud map files", WriteMapFiles);

}  // namespace

}  // namespace datagen
