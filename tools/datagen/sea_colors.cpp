/*
 * Builds sea colour files in memory: a 20-byte header, a grid of 32-bit cells, then one record of
 * water, atmosphere and light colours per set. The sample file combines a 64-wide grid with three
 * sets, and a registered writer puts it into the generated client tree. The fuzz seeds start from
 * that sample or a tiny variant and damage chosen header fields or the length.
 */
#include "sea_colors.h"

#include <cstring>

#include "data/datapath.h"

namespace datagen {

// The grid is written as given, so cells should hold width times height values. recordSize goes
// into the header alone and does not change how many bytes a set takes.
Bytes MakeSeaColorFile(std::uint32_t width, std::uint32_t height, const std::vector<std::uint32_t>& cells,
                       const std::vector<SeaColorSet>& sets, std::uint32_t recordSize)
{
    Bytes out = {'P', 'S', 'C', 'D'};
    AppendU32(out, width);
    AppendU32(out, height);
    AppendU32(out, static_cast<std::uint32_t>(sets.size()));
    AppendU32(out, recordSize);
    for (std::uint32_t cell : cells) AppendU32(out, cell);
    for (const SeaColorSet& set : sets) {
        for (const auto& c : set.water) out.insert(out.end(), c.begin(), c.end());
        // Sixteen filler bytes keep the atmosphere at its offset behind the water colours; the
        // non-zero value makes a misplaced read show up.
        out.insert(out.end(), 16, 0xEE);
        out.insert(out.end(), set.atmosphere.begin(), set.atmosphere.end());
        for (const auto& c : set.lights) out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

// Fills 8 bytes at out: three colour bytes, the strength, then the float. memcpy is used because
// out need not be aligned for a float.
void PutSkyColour(std::uint8_t* out, std::array<std::uint8_t, 3> rgb, std::uint8_t strength, float distance)
{
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = strength;
    std::memcpy(out + 4, &distance, 4);
}

// Fills 16 bytes at out: four single bytes, then three floats at offsets 4, 8 and 12.
void PutSkyLight(std::uint8_t* out, std::array<std::uint8_t, 3> rgb, std::uint8_t intensity, float g, float glow,
                 float cosineWeight)
{
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = intensity;
    std::memcpy(out + 4, &g, 4);
    std::memcpy(out + 8, &glow, 4);
    std::memcpy(out + 12, &cosineWeight, 4);
}

// The pieces fill the 76 bytes without gaps: a light at 0, colours at 16, 24 and 32, four plain
// bytes at 40, a light at 44, colours at 60 and 68. Only the red at offset 16 depends on s: 60, 80
// and 100 for sets 0 to 2.
std::array<std::uint8_t, 76> SampleSkyColourSet(std::uint32_t s)
{
    std::array<std::uint8_t, 76> p{};
    PutSkyLight(p.data(), {255, 240, 200}, 100, 0.6f, 0.5f, 0.3f);
    PutSkyColour(p.data() + 16, {static_cast<std::uint8_t>(60 + 20 * s), 110, 200}, 50, 0.3f);
    PutSkyColour(p.data() + 24, {200, 150, 100}, 50, 0.1f);
    PutSkyColour(p.data() + 32, {180, 190, 200}, 30, 0.05f);
    p[40] = 10;
    p[41] = 10;
    p[42] = 20;
    p[43] = 255;
    PutSkyLight(p.data() + 44, {200, 200, 255}, 30, 0.6f, 0.0f, 0.0f);
    PutSkyColour(p.data() + 60, {10, 15, 60}, 30, 0.2f);
    PutSkyColour(p.data() + 68, {255, 204, 102}, 50, 0.1f);
    return p;
}

std::vector<SeaColorSet> SampleSeaColorSets()
{
    std::vector<SeaColorSet> sets(3);
    for (std::size_t s = 0; s < sets.size(); ++s) {
        // The formulas below fit a byte for k up to 2; at k = 4 the first red, 20 + 60 * k, would
        // be 260 and wrap to 4.
        const auto k = static_cast<std::uint8_t>(s);
        SeaColorSet& set = sets[s];
        // Set 0 deep blue, set 1 green, set 2 grey water.
        set.water = {{{static_cast<std::uint8_t>(20 + 60 * k), static_cast<std::uint8_t>(60 + 40 * k),
                       static_cast<std::uint8_t>(160 - 30 * k), 255},
                      {static_cast<std::uint8_t>(10 + 50 * k), 40, 120, 255},
                      {0, static_cast<std::uint8_t>(80 + 20 * k), 200, 128}}};
        set.atmosphere = SampleSkyColourSet(static_cast<std::uint32_t>(s));
        for (std::size_t i = 0; i < set.lights.size(); ++i)
            set.lights[i] = {static_cast<std::uint8_t>(255 - 10 * i), static_cast<std::uint8_t>(200 + 10 * k),
                             static_cast<std::uint8_t>(100 + 50 * k), 255};
    }
    return sets;
}

std::vector<std::uint32_t> SampleSeaColorCells()
{
    // Cells are stored row by row, 64 to a row, and start at 0. The loop below needs at least four
    // rows.
    std::vector<std::uint32_t> cells(std::size_t{64} * kSampleColorRows, 0);
    for (std::size_t z = 2; z <= 3; ++z) {
        // Columns 63 and 0 are the opposite ends of a row and share value 1; in row 2 they are
        // cells 191 and 128.
        cells[z * 64 + 63] = 1;
        cells[z * 64 + 0] = 1;
        cells[z * 64 + 1] = 2;
        cells[z * 64 + 2] = 2;
    }
    return cells;
}

Bytes SampleSeaColorFile()
{
    return MakeSeaColorFile(64, kSampleColorRows, SampleSeaColorCells(), SampleSeaColorSets());
}

namespace {

// Takes the bytes by value, so the caller's copy stays intact. A patch that would run past the end
// is skipped.
Bytes Patched(Bytes b, std::size_t at, std::uint32_t v)
{
    if (b.size() >= at + 4) std::memcpy(b.data() + at, &v, 4);
    return b;
}

bool WriteSeaColors(const std::filesystem::path& folder, std::string& error)
{
    const char* rel = GetDataFileRelativePath(56);
    if (!WriteFileBytes(ClientPath(folder, rel), SampleSeaColorFile())) {
        error = std::string("cannot write ") + rel;
        return false;
    }
    return true;
}

// Its construction at program start hands WriteSeaColors over; nothing else here calls that
// function.
const TreeWriterRegistration kSeaColorWriter("sea colours", WriteSeaColors);

}  // namespace

std::vector<std::pair<std::string, Bytes>> SeaColorSeeds()
{
    const Bytes sample = SampleSeaColorFile();
    Bytes cut = sample;
    cut.resize(cut.size() - 1);
    // The second cell holds 7 although the file has just two sets.
    const Bytes small = MakeSeaColorFile(2, 1, {1, 7}, {SampleSeaColorSets()[0], SampleSeaColorSets()[2]});
    // Patch offsets follow the header: 0 magic, 4 width, 12 set count, 16 record size. On a
    // little-endian machine 0x44435351 is stored as "QSCD", one letter off the real magic. The
    // header-only seed keeps the first 20 bytes, which still announce a grid and three sets.
    return {
        {"seacolors/sample", sample},
        {"seacolors/small", small},
        {"seacolors/cut_record", cut},
        {"seacolors/huge_grid", Patched(small, 4, 0x7FFFFFFF)},
        {"seacolors/huge_count", Patched(small, 12, 0xFFFFFFFF)},
        {"seacolors/negative_width", Patched(small, 4, 0x80000000)},
        {"seacolors/record_size", Patched(small, 16, 151)},
        {"seacolors/bad_magic", Patched(small, 0, 0x44435351)},
        {"seacolors/header_only", Bytes(sample.begin(), sample.begin() + 20)},
    };
}

}  // namespace datagen
