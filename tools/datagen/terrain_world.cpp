/*
 * Builds a small synthetic terrain world in memory as byte vectors and writes it out as client
 * data files, together with seed inputs for the readers of those formats. Tile data starts as a
 * TerrainTileSpec, which SampleTerrainTile fills and callers may rescale, repaint or punch holes
 * in before MakeTerrainTile serialises it. WriteTerrainWorld writes the world index, then four
 * indexed pack sets and a wave texture, stopping at the first failure. The seed functions reuse
 * the same builders and then damage chosen bytes, so their fixed offsets depend on the exact field
 * order the builders emit.
 */
#include "terrain_world.h"

#include <cmath>
#include <cstring>

#include "data/datapath.h"
#include "models.h"
#include "sky_data.h"
#include "textures.h"

namespace datagen {

namespace {

// Copies the bit pattern rather than converting the value, so 1.0f is appended as 0x3F800000.
void AppendF32(Bytes& out, float f)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    AppendU32(out, bits);
}

bool WriteRelative(const std::filesystem::path& folder, const std::string& relative, const Bytes& bytes,
                   std::string& error)
{
    if (!WriteFileBytes(ClientPath(folder, relative), bytes)) {
        error = "cannot write " + relative;
        return false;
    }
    return true;
}

// The pack of number k of an index's relative path.
std::string PackPath(const std::string& index, std::uint32_t k)
{
    // Sixteen bytes hold even the largest 32-bit number: ten digits, ".bin" and the terminator
    // make fifteen.
    char number[16];
    std::snprintf(number, sizeof number, "%04u.bin", static_cast<unsigned>(k));
    // Drops the last eight characters of the index path, the length of "0001.bin", and puts the
    // pack's own number there. The index name must therefore end in a part of exactly that length.
    return index.substr(0, index.size() - 8) + number;
}

// An index and its packs (entries split among the packs as given).
bool WriteSet(const std::filesystem::path& folder, unsigned dataFile, const std::vector<std::vector<Bytes>>& packs,
              const std::vector<std::uint32_t>* values, std::string& error)
{
    // The index is written first and its pack count comes from packs.size(). Pack files are
    // numbered from 1, so packs[0] goes to "0001.bin". A failure leaves the files already written
    // in place.
    const std::string index = GetDataFileRelativePath(dataFile);
    if (!WriteRelative(folder, index, MakePackIndex(static_cast<std::uint32_t>(packs.size()), values), error))
        return false;
    for (std::size_t k = 0; k < packs.size(); ++k)
        if (!WriteRelative(folder, PackPath(index, static_cast<std::uint32_t>(k + 1)), MakeResourcePack(packs[k]),
                           error))
            return false;
    return true;
}

// A sample image whose name alone depends on k; WriteTerrainWorld uses k from 10 up for the
// landmark textures.
Bytes GridTexture(std::uint32_t k)
{
    XftxImage image = SampleArgbImage(16, 16, 1);
    image.name = "grid" + std::to_string(k);
    return MakeXftx({image});
}

// The world's ground pictures: sand, grass, rock and woodland, each its
// colour with a fine grain so that the level of detail shows.
Bytes CoastTexture(std::uint32_t k)
{
    static const std::uint32_t kColours[kTerrainGridTextures] = {0xD8C890, 0x5E9A3E, 0x8C857A, 0x3E6E2E};
    XftxImage image = SampleArgbImage(16, 16, 1);
    image.name = "coast" + std::to_string(k);
    Bytes& pixels = image.levelData[0];
    // The sample's own pixels must go first, since the loop appends; without this the level would
    // hold more than 16 x 16 pixels.
    pixels.clear();
    for (std::uint32_t i = 0; i < 16u * 16u; ++i) {
        // The product wraps at 32 bits and its upper bits give 0 to 15, so grain runs from -8 to 7
        // and shifts each channel by -16 to 14. Pixel 0 of the sand picture has grain -8 and turns
        // 0xD8C890 into 0xC8B880. The same grain on all three channels changes brightness more
        // than hue.
        const int grain = static_cast<int>(((i * 2654435761u) >> 27) & 15) - 8;
        std::uint32_t argb = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const int c = static_cast<int>((kColours[k % kTerrainGridTextures] >> shift) & 0xFF) + grain * 2;
            argb |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
        }
        AppendU32(pixels, argb);
    }
    return MakeXftx({image});
}

// The cells of a world tile by their height: sand at the water's edge and
// below it, grass and woodland above, rock at the top (texture entries 1
// to 4 name grid pictures 0 to 3).
void PaintCoast(TerrainTileSpec& spec)
{
    // Expects (cells + 1) squared heights and cells squared cell records, both row by row. The
    // heights must already carry the world's scale, because the limits 60 and 220 below are
    // compared with them directly.
    const std::uint32_t n = spec.cells;
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c = 0; c < n; ++c) {
            const auto h = [&](std::uint32_t cc, std::uint32_t rr) { return spec.heights[rr * (n + 1) + cc]; };
            // The mean of the cell's four corners. A mean of 100 falls between the limits, so cell
            // (1, 2) gets woodland, entry 4, as 3 % 3 is 0, while cell (1, 1) gets grass, entry 2.
            const float mean = 0.25f * (h(c, r) + h(c + 1, r) + h(c, r + 1) + h(c + 1, r + 1));
            TerrainCellSpec& cell = spec.cellRecords[r * n + c];
            cell.texture = mean < 60.0f ? 1 : mean > 220.0f ? 3 : (c + r) % 3 == 0 ? 4 : 2;
        }
    // Layers get the grass entry too, but keep their corner masks.
    for (auto& layer : spec.layers) layer.first = 2;
}

}  // namespace

// One id per grid place, row by row, with -1 where no tile is set. Row 0 has tiles only at its two
// ends; each later row fills columns 60 to 63, 0 and 1. The width must be at least 64, or the last
// row's writes would run past the vector.
std::vector<std::int32_t> TerrainWorldIds()
{
    std::vector<std::int32_t> ids(std::size_t{kTerrainWorldWidth} * kTerrainWorldHeight, -1);
    ids[0] = 0;
    ids[kTerrainWorldWidth - 1] = 1;
    for (std::uint32_t z = 1; z < kTerrainWorldHeight; ++z)
        for (std::uint32_t x : {60u, 61u, 62u, 63u, 0u, 1u})
            ids[x + z * kTerrainWorldWidth] = static_cast<std::int32_t>((x + z) % kTerrainTileCount);
    return ids;
}

// Writes a 32-byte header, then the ids from byte 32 on. Width lies at byte 8 and height at 12,
// which TerrainWorldIndexSeeds relies on. The ids are not checked against width times height, so
// the caller must pass a matching list; -1 is stored as 0xFFFFFFFF.
Bytes TerrainWorldIndex(std::uint32_t width, std::uint32_t height, std::uint32_t cellsX, std::uint32_t cellsZ,
                        float cellSize, const std::vector<std::int32_t>& ids)
{
    Bytes out = {'L', 'G', 'B', 0};
    AppendU32(out, 0);
    AppendU32(out, width);
    AppendU32(out, height);
    AppendU32(out, cellsX);
    AppendU32(out, cellsZ);
    AppendF32(out, cellSize);
    AppendF32(out, cellSize);
    for (std::int32_t id : ids) AppendU32(out, static_cast<std::uint32_t>(id));
    return out;
}

Bytes TerrainWorldIndex()
{
    return TerrainWorldIndex(kTerrainWorldWidth, kTerrainWorldHeight, kTerrainTileCells, kTerrainTileCells,
                             kTerrainWorldCellSize, TerrainWorldIds());
}

// Everything is derived from mapId and cells, so equal arguments give equal tiles. Heights are
// unscaled here; WriteTerrainWorld multiplies them afterwards.
TerrainTileSpec SampleTerrainTile(std::uint32_t mapId, std::uint32_t cells)
{
    TerrainTileSpec spec;
    spec.cells = cells;
    const std::uint32_t n = spec.cells;
    // Eight textures with every case and repeats 1, 2 and 4, and one
    // without texture coordinates.
    for (std::uint32_t j = 0; j < kTerrainTextureEntries; ++j) {
        const std::uint32_t repeat = j == 8 ? 0 : (1u << (j % 3));
        spec.textures.push_back({j + 1, j % kTerrainGridTextures, j % 8, repeat});
    }
    // An island: above the water in the middle, below at the rim.
    const float half = static_cast<float>(n) * 0.5f;
    // Moves the island's peak by up to two columns and one row, so that neighbouring ids differ in
    // shape.
    const float cx = half + static_cast<float>(mapId % 3), cz = half - static_cast<float>(mapId % 2);
    for (std::uint32_t r = 0; r <= n; ++r)
        for (std::uint32_t c = 0; c <= n; ++c) {
            const float d = std::sqrt((static_cast<float>(c) - cx) * (static_cast<float>(c) - cx) +
                                      (static_cast<float>(r) - cz) * (static_cast<float>(r) - cz));
            // The ground falls by 5 per cell of distance, plus a ripple of 0 to 4. With 16 cells
            // and mapId 0 the peak is at (8, 8); vertex (10, 8) has d = 2 and gets 30 - 10 + 94 %
            // 5 = 24.
            spec.heights.push_back(30.0f - 5.0f * d + static_cast<float>((c * 7 + r * 3) % 5));
        }
    static const std::uint8_t kFlags[] = {0, 1, 3, 4, 5, 8, 16, 24, 32, 40, 64, 88, 17, 21, 97, 127};
    for (std::uint32_t r = 0; r < n; ++r)
        for (std::uint32_t c = 0; c < n; ++c) {
            TerrainCellSpec cell;
            // Cell texture numbers count from 1, with 0 for none, hence the modulus of one more
            // than the number of entries.
            cell.texture = static_cast<std::uint8_t>((c + 2 * r) % (kTerrainTextureEntries + 1));
            cell.split = (c + r) % 2 == 0 ? 2 : static_cast<std::uint8_t>(c % 3);
            cell.flags = kFlags[(c + r * 3) % 16];
            // Missing cells: the corner cell, and a ring around vertex
            // (13, 13) so that it belongs to no cell.
            if ((c == 0 && r == 0) || ((c == 12 || c == 13) && (r == 12 || r == 13))) cell.exists = false;
            spec.cellRecords.push_back(cell);
        }
    // Layered cells: two layers on every fourth cell, one record naming the
    // missing corner cell (it takes no layer records).
    spec.layered.push_back({0, 0, 2});
    std::uint8_t mask = 0;
    for (std::uint16_t r = 1; r < n; r += 4)
        for (std::uint16_t c = 1; c < n; c += 4) {
            spec.layered.push_back({c, r, 2});
            for (int k = 0; k < 2; ++k) {
                // Layer textures also count from 1, but never become 0 here. The corner mask goes
                // through 0 to 15 and wraps, carrying on from one layered cell to the next.
                spec.layers.push_back({static_cast<std::uint8_t>(1 + (c + r + k) % kTerrainTextureEntries), mask});
                mask = static_cast<std::uint8_t>((mask + 1) % 16);
            }
        }
    spec.landmarks = mapId == 0 ? 2 : 0;
    return spec;
}

// Sections follow each other without padding or stored offsets: a 16-byte header, a 20-byte
// terrain header, then textures of 12 bytes, vertices of 20, cells of 8, layered records of 6,
// layers of 8 and the landmark chunk. TerrainTileSeeds repeats these sizes to find section starts,
// so a change here must be made there too.
Bytes MakeTerrainTile(const TerrainTileSpec& spec)
{
    Bytes out = {'S', 'L', 'A', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    out.insert(out.end(), {'L', 'O', 'D', 'G'});
    AppendU32(out, 0);
    // The three counts sit at bytes 24, 28 and 32. Vertices and cells have no count of their own
    // in the tile; their number has to follow from the cells per side.
    AppendU32(out, static_cast<std::uint32_t>(spec.textures.size()));
    AppendU32(out, static_cast<std::uint32_t>(spec.layered.size()));
    AppendU32(out, static_cast<std::uint32_t>(spec.layers.size()));
    for (const auto& t : spec.textures) {
        AppendU32(out, t[0]);
        AppendU32(out, t[1]);
        out.push_back(static_cast<std::uint8_t>(t[2]));
        out.push_back(static_cast<std::uint8_t>(t[3]));
        AppendU16(out, 0);
    }
    for (std::size_t g = 0; g < spec.heights.size(); ++g) {
        AppendF32(out, spec.heights[g]);
        AppendF32(out, 0.0f);
        AppendF32(out, 1.0f);
        AppendF32(out, 0.0f);
        out.insert(out.end(), {static_cast<std::uint8_t>(60 + g % 100), static_cast<std::uint8_t>(120 + g % 50),
                               static_cast<std::uint8_t>(40 + g % 30), 0});
    }
    for (const TerrainCellSpec& c : spec.cellRecords) {
        if (!c.exists) {
            // A missing cell still takes its full eight bytes, all zero, so that later cells keep
            // their positions.
            out.insert(out.end(), 8, std::uint8_t{0});
            continue;
        }
        // Byte 3 keeps a record non-zero even without a texture.
        out.insert(out.end(), {c.texture, 0, 0, 1, c.split, c.flags, 0, 0});
    }
    for (const TerrainLayeredSpec& l : spec.layered) {
        AppendU16(out, l.column);
        AppendU16(out, l.row);
        out.insert(out.end(), {l.count, 0});
    }
    for (const auto& [texture, corners] : spec.layers) out.insert(out.end(), {texture, 0, 0, 0, corners, 0, 0, 0});
    // The landmark chunk.
    out.insert(out.end(), 8, std::uint8_t{0});
    AppendU32(out, spec.landmarks);
    for (std::uint32_t k = 0; k < spec.landmarks; ++k) {
        // Both numbers wrap at kTerrainLandmarkModels, the number of models and of landmark
        // textures that WriteTerrainWorld writes.
        AppendU32(out, k % kTerrainLandmarkModels);
        AppendU32(out, k % kTerrainLandmarkModels);
        AppendF32(out, 1000.0f + 500.0f * static_cast<float>(k));
        AppendF32(out, 20.0f);
        AppendF32(out, 2000.0f);
        AppendF32(out, 0.0f);
        AppendF32(out, 0.5f * static_cast<float>(k));
        AppendF32(out, 0.0f);
    }
    return out;
}

// The second field is the index's whole size in bytes: 12 without values, 16 + 4 per value with
// them, so two values give 24. A null pointer leaves the value table out, while an empty vector
// still writes a count of 0.
Bytes MakePackIndex(std::uint32_t packCount, const std::vector<std::uint32_t>* values)
{
    Bytes out = {'L', 'P', 'R', 'B'};
    AppendU32(out, values ? 16 + 4 * static_cast<std::uint32_t>(values->size()) : 12);
    AppendU32(out, packCount);
    if (values) {
        AppendU32(out, static_cast<std::uint32_t>(values->size()));
        for (std::uint32_t v : *values) AppendU32(out, v);
    }
    return out;
}

bool WriteTerrainWorld(const std::filesystem::path& folder, std::string& error)
{
    if (!WriteRelative(folder, GetDataFileRelativePath(57), TerrainWorldIndex(), error)) return false;
    // Tiles 0 to 2 in the first pack, 3 and 4 in the second.
    std::vector<std::vector<Bytes>> tiles(2);
    for (std::uint32_t id = 0; id < kTerrainTileCount; ++id) {
        TerrainTileSpec spec = SampleTerrainTile(id);
        // Scaling has to come before PaintCoast, whose limits are meant for world heights.
        for (float& h : spec.heights) h *= kTerrainWorldHeightScale;
        // Every cell of the world's tiles has a ground texture, by its
        // height.
        PaintCoast(spec);
        // The split is fixed at id 3 and matches the two packs made above; a higher tile count
        // would only lengthen the second pack.
        tiles[id < 3 ? 0 : 1].push_back(MakeTerrainTile(spec));
    }
    if (!WriteSet(folder, 58, tiles, nullptr, error)) return false;
    std::vector<Bytes> grid;
    for (std::uint32_t k = 0; k < kTerrainGridTextures; ++k) grid.push_back(CoastTexture(k));
    if (!WriteSet(folder, 59, {grid}, nullptr, error)) return false;
    std::vector<Bytes> models;
    for (std::uint32_t k = 0; k < kTerrainLandmarkModels; ++k)
        models.push_back(MakeXkmd(SampleQuadModel("LANDMARK" + std::to_string(k))));
    const std::vector<std::uint32_t> values = {1, 2};
    if (!WriteSet(folder, 60, {models}, &values, error)) return false;
    std::vector<Bytes> landmarkTextures;
    for (std::uint32_t k = 0; k < kTerrainLandmarkModels; ++k) landmarkTextures.push_back(GridTexture(10 + k));
    if (!WriteSet(folder, 61, {landmarkTextures}, nullptr, error)) return false;
    return WriteRelative(folder, GetDataFileRelativePath(62), BeachWaveTexture(), error);
}

// Opaque white in every pixel, replacing the sample image's pattern.
Bytes BeachWaveTexture()
{
    XftxImage image = SampleArgbImage(kBeachWaveTextureSize, kBeachWaveTextureSize, 1);
    image.levelData[0].clear();
    for (std::uint32_t p = 0; p < std::uint32_t{kBeachWaveTextureSize} * kBeachWaveTextureSize; ++p)
        AppendU32(image.levelData[0], 0xFFFFFFFFu);
    image.name = "surf";
    return MakeXftx({image});
}

namespace {

// Constructing this object registers WriteTerrainWorld under the given name, so nothing in this
// file calls the function directly.
const TreeWriterRegistration kTerrainWriter("sea world terrain", WriteTerrainWorld);

// Overwrites four bytes in place, in the host's byte order, and never grows the buffer. A write
// that would not fit is silently dropped, leaving the seed unchanged.
void PutU32(Bytes& b, std::size_t at, std::uint32_t v)
{
    if (b.size() >= at + 4) std::memcpy(b.data() + at, &v, 4);
}

// Returns the first size bytes, or the whole buffer when it is shorter.
Bytes Cut(const Bytes& b, std::size_t size)
{
    return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(size, b.size())));
}

}  // namespace

std::vector<std::pair<std::string, Bytes>> TerrainWorldIndexSeeds()
{
    const Bytes good = TerrainWorldIndex();
    std::vector<std::pair<std::string, Bytes>> seeds = {{"world", good}};
    // One id short of what the header's grid calls for.
    seeds.push_back({"short_ids", Cut(good, good.size() - 4)});
    // Ends after the X cell count, before the Z count and the cell sizes.
    seeds.push_back({"short_header", Cut(good, 20)});
    seeds.push_back({"unequal_cells",
                     TerrainWorldIndex(kTerrainWorldWidth, kTerrainWorldHeight, 16, 8, 256.0f, TerrainWorldIds())});
    seeds.push_back({"cells_not_power",
                     TerrainWorldIndex(kTerrainWorldWidth, kTerrainWorldHeight, 12, 12, 256.0f, TerrainWorldIds())});
    Bytes huge = good;
    // Width and height together: their product is 2^62 - 2^32 + 1, which a 32-bit multiplication
    // would reduce to 1.
    PutU32(huge, 8, 0x7FFFFFFF);
    PutU32(huge, 12, 0x7FFFFFFF);
    seeds.push_back({"huge_grid", huge});
    Bytes magic = good;
    magic[3] = 'X';
    seeds.push_back({"bad_magic", magic});
    return seeds;
}

TerrainTileSpec SeedTerrainTile()
{
    TerrainTileSpec spec = SampleTerrainTile(0, kTerrainSeedTileCells);
    // The smaller island sinks so that its rim lies under the water, and the
    // cells around vertex (3, 3) are missing, so that it belongs to no cell.
    for (float& h : spec.heights) h -= 15.0f;
    // These four cells are all that touch vertex (3, 3). The tile needs at least four cells a side
    // for the indexes to stay in range.
    for (std::uint32_t r = 2; r <= 3; ++r)
        for (std::uint32_t c = 2; c <= 3; ++c) spec.cellRecords[r * spec.cells + c].exists = false;
    return spec;
}

std::vector<std::pair<std::string, Bytes>> TerrainTileSeeds()
{
    const TerrainTileSpec spec = SeedTerrainTile();
    const Bytes good = MakeTerrainTile(spec);
    std::vector<std::pair<std::string, Bytes>> seeds = {{"tile", good}};
    // Section boundaries of the sample tile.
    const std::size_t textures = 36, vertices = textures + 12 * spec.textures.size();
    const std::size_t cells = vertices + 20 * spec.heights.size();
    const std::size_t layered = cells + 8 * spec.cellRecords.size();
    const std::size_t layers = layered + 6 * spec.layered.size();
    const std::size_t landmarks = layers + 8 * spec.layers.size();
    // Most cuts fall inside a record or header; the vertex and cell cuts fall exactly after five
    // whole records, 5 x 20 and 5 x 8 bytes.
    const std::pair<const char*, std::size_t> cuts[] = {
        {"cut_tile_header", 10},          {"cut_terrain_header", 30},      {"cut_textures", textures + 20},
        {"cut_vertices", vertices + 100}, {"cut_cells", cells + 40},       {"cut_layered", layered + 9},
        {"cut_layers", layers + 12},      {"cut_landmarks", landmarks + 4}};
    for (const auto& [name, size] : cuts) seeds.push_back({name, Cut(good, size)});
    Bytes hugeCounts = good;
    PutU32(hugeCounts, 24, 0xFFFFFFF0u);
    seeds.push_back({"huge_texture_count", hugeCounts});
    Bytes hugeLayers = good;
    // At 8 bytes a layer this count needs 2^33 bytes, which is 0 in 32-bit arithmetic.
    PutU32(hugeLayers, 32, 0x40000000u);
    seeds.push_back({"huge_layer_count", hugeLayers});
    Bytes column = good;
    column[layered + 6] = 200;  // the second layered record's column
    seeds.push_back({"layered_column_past_tile", column});
    Bytes layerCount = good;
    layerCount[layered + 6 + 4] = 250;  // more layers than records
    seeds.push_back({"layer_count_past_records", layerCount});
    Bytes texture = good;
    // The second cell is used because the first is the missing corner, whose record is all zero.
    texture[cells + 8] = 200;  // a cell texture number past the table
    seeds.push_back({"cell_texture_past_table", texture});
    Bytes layerTexture = good;
    layerTexture[layers] = 99;
    seeds.push_back({"layer_texture_past_table", layerTexture});
    Bytes magic = good;
    // Byte 16 starts the inner "LODG" mark, so the outer header stays intact.
    magic[16] = 'X';
    seeds.push_back({"bad_terrain_magic", magic});
    return seeds;
}

std::vector<std::pair<std::string, Bytes>> TerrainPackSetSeeds()
{
    // Joins index and pack into one input, with the index's length in front so that a reader can
    // tell where the pack begins.
    auto seed = [](const Bytes& index, const Bytes& pack) {
        Bytes out;
        AppendU32(out, static_cast<std::uint32_t>(index.size()));
        out.insert(out.end(), index.begin(), index.end());
        out.insert(out.end(), pack.begin(), pack.end());
        return out;
    };
    const std::vector<Bytes> entries = {GridTexture(0), MakeTerrainTile(SampleTerrainTile(1))};
    const Bytes pack = MakeResourcePack(entries);
    const std::vector<std::uint32_t> values = {7, 9};
    const std::vector<std::uint32_t> short1 = {7};
    std::vector<std::pair<std::string, Bytes>> seeds = {
        {"texture_set", seed(MakePackIndex(1, nullptr), pack)},
        {"empty_set", seed(MakePackIndex(0, nullptr), {})},
        {"model_set", seed(MakePackIndex(1, &values), pack)},
        {"model_set_short", seed(MakePackIndex(1, &short1), pack)},
    };
    Bytes descending = pack;
    // The first entry's offset now lies beyond the second's, so their difference is negative.
    PutU32(descending, 12, 0x40);
    PutU32(descending, 16, 0x20);
    seeds.push_back({"descending_offsets", seed(MakePackIndex(1, nullptr), descending)});
    Bytes past = pack;
    PutU32(past, 16, 0x7FFFFFF0u);
    seeds.push_back({"offset_past_file", seed(MakePackIndex(1, nullptr), past)});
    Bytes hugeCount = pack;
    PutU32(hugeCount, 8, 0x40000000u);
    seeds.push_back({"huge_entry_count", seed(MakePackIndex(1, nullptr), hugeCount)});
    Bytes hugeValues = MakePackIndex(1, &values);
    // Only the count at byte 12 changes; the index's size field still says 24. Four bytes per
    // value would make 2^32, which wraps to 0 in 32 bits.
    PutU32(hugeValues, 12, 0x40000000u);
    seeds.push_back({"huge_value_count", seed(hugeValues, pack)});
    // Fourteen bytes end in the middle of the first entry offset, which starts at byte 12.
    seeds.push_back({"cut_pack", seed(MakePackIndex(1, nullptr), Cut(pack, 14))});
    return seeds;
}

bool WriteTerrainSeeds(const std::filesystem::path& folder, std::string& error)
{
    // One folder per format, written in this order; the first failure skips the remaining folders.
    return WriteSeedFiles(folder / "lodworldindex", TerrainWorldIndexSeeds(), error) &&
           WriteSeedFiles(folder / "lodtile", TerrainTileSeeds(), error) &&
           WriteSeedFiles(folder / "lodpackset", TerrainPackSetSeeds(), error);
}

}  // namespace datagen
