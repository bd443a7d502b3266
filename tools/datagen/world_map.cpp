/*
 * Serializes world map data into the client's binary layouts: fields, paths and sounds, town maps,
 * sea areas, passability records, shoal models and shoal masks. The Make functions turn given
 * structures into bytes, and the Sample functions supply one small world whose field ids and cells
 * agree across the files. WriteWorldMap joins the two, adds the localized or packed wrapping where
 * a file has one, and is registered as a tree writer during static initialization.
 * WriteWorldMapSeeds takes the unwrapped content and damages chosen words or lengths, so its byte
 * positions depend on the layouts written here.
 */
#include "world_map.h"

#include "models.h"
#include "port_town.h"
#include "sea_colors.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "data/datapath.h"
#include "text_tables.h"

namespace datagen {

namespace {

// The zero is the only end mark, as no length is written; a zero inside the text would end it
// early for a reader.
void NarrowZ(FieldWriter& w, const std::string& text)
{
    w.bytes.insert(w.bytes.end(), text.begin(), text.end());
    w.U8(0);
}

void I32(FieldWriter& w, std::int32_t v) { w.U32(static_cast<std::uint32_t>(v)); }

// 4 bytes of mode, a 512-byte bit map (64 x 64 squares), a second map of 512 bytes and a coarse
// one of 32.
constexpr std::size_t kPassRecordSize = 1060;

}  // namespace

// The write order is the format: there are no tags, and the strings vary in length, so a field
// added, dropped or moved shifts all that follows. countOverride changes only the leading number;
// the fields themselves are still written in full.
Bytes MakeFieldContent(const std::vector<MapField>& fields, std::optional<std::uint32_t> countOverride)
{
    FieldWriter w;
    w.U32(countOverride.value_or(static_cast<std::uint32_t>(fields.size())));
    for (const MapField& f : fields) {
        w.Scrambled(f.name);
        I32(w, f.kind);
        I32(w, f.id);
        w.U32(f.keptA);
        I32(w, f.townId);
        for (const std::string& t : f.texts) NarrowZ(w, t);
        I32(w, f.groundSet);
        w.U32(f.keptC);
        w.U32(f.townMapImage);
        I32(w, f.townMapRotated);
        I32(w, f.townMapOriginX);
        I32(w, f.townMapOriginZ);
        I32(w, f.townMapUnitsPerPixel);
        for (std::uint32_t v : {f.music, f.volume, f.bankIndex, f.bankGroup, f.bankGroupIndex, f.mapArea, f.keptB})
            w.U32(v);
    }
    return w.bytes;
}

// Neither list has a count of its records; zero words stand before, between and after the two
// lists. A record starts with its field id, so an id of 0 would look just like such a word.
Bytes MakePathsAndSoundsContent(const std::vector<FieldPaths>& paths, const std::vector<FieldSounds>& sounds)
{
    FieldWriter w;
    w.U32(0);
    for (const FieldPaths& f : paths) {
        I32(w, f.fieldId);
        I32(w, static_cast<std::int32_t>(f.paths.size()));
        for (const auto& path : f.paths) {
            I32(w, static_cast<std::int32_t>(path.size()));
            for (const Point3& p : path) {
                w.F32(p.x);
                w.F32(p.y);
                w.F32(p.z);
            }
        }
    }
    w.U32(0);
    for (const FieldSounds& f : sounds) {
        I32(w, f.fieldId);
        I32(w, static_cast<std::int32_t>(f.sounds.size()));
        for (const LifeSoundEntry& s : f.sounds) {
            w.F32(s.x);
            w.F32(s.y);
            w.F32(s.z);
            I32(w, s.kind);
        }
    }
    w.U32(0);
    return w.bytes;
}

Bytes MakeTownMapContent(const std::vector<TownMapEntry>& towns, std::optional<std::int32_t> countOverride)
{
    FieldWriter w;
    I32(w, countOverride.value_or(static_cast<std::int32_t>(towns.size())));
    for (const TownMapEntry& t : towns) {
        I32(w, t.townId);
        I32(w, static_cast<std::int32_t>(t.elements.size()));
        for (const TownMapElementIn& e : t.elements)
            for (std::int32_t v : {e.func, e.x, e.y, e.r}) I32(w, v);
    }
    return w.bytes;
}

// 24 bytes of header and 20 bytes per cell: 3 x 2 cells take 144. cellFlags is written as it
// comes, so the caller must give width * height values.
Bytes MakeSeaAreaBlock(const SeaArea& a)
{
    FieldWriter w;
    // The origin in grid units (kept to 32 bits for extreme test cells).
    auto grid = [](std::int32_t cell) { return static_cast<std::uint32_t>(cell) * 25600u; };
    I32(w, a.originCellX);
    I32(w, a.originCellZ);
    w.U32(grid(a.originCellX));
    w.U32(grid(a.originCellZ));
    I32(w, a.width);
    I32(w, a.height);
    for (std::int32_t flags : a.cellFlags) {
        I32(w, flags);
        // Link value and offsets (unused by the client), then four bytes the
        // client leaves as they are.
        for (std::uint32_t v : {0u, 0u, 0u, 0xA5A5A5A5u}) w.U32(v);
    }
    return w.bytes;
}

Bytes MakeSeaAreaFile(const std::vector<SeaArea>& areas)
{
    const auto n = static_cast<std::uint32_t>(areas.size());
    std::vector<Bytes> blocks;
    for (const SeaArea& a : areas) blocks.push_back(MakeSeaAreaBlock(a));
    FieldWriter w;
    w.U32(n);
    for (const SeaArea& a : areas) I32(w, a.fieldId);
    // The count, then n field ids, then n pairs of offset and size come before the blocks. Two
    // areas make this 28, and with a first block of 144 bytes the second starts at 172.
    std::uint32_t offset = 4 + 12 * n;
    for (const Bytes& b : blocks) {
        w.U32(offset);
        w.U32(static_cast<std::uint32_t>(b.size()));
        offset += static_cast<std::uint32_t>(b.size());
    }
    for (const Bytes& b : blocks) w.bytes.insert(w.bytes.end(), b.begin(), b.end());
    return w.bytes;
}

// The file always has 64 records per row. Cells beyond the given records get a default PassRecord,
// and records beyond rows * 64 are left out.
Bytes MakePassabilityFile(int rows, const std::vector<PassRecord>& records)
{
    Bytes out(static_cast<std::size_t>(rows) * 64 * kPassRecordSize, 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(rows) * 64; ++k) {
        const PassRecord r = k < records.size() ? records[k] : PassRecord{};
        std::uint8_t* at = out.data() + k * kPassRecordSize;
        std::memcpy(at, &r.mode, 4);
        std::memcpy(at + 4, r.bits.data(), r.bits.size());
        // The second bit map and the coarse one: not read by the client.
        std::memset(at + 516, 0x5A, 512 + 32);
    }
    return out;
}

// No tile sizes are stored; a tile's length shows only as the distance to the next offset, or to
// the end of the file for the last one. A cell without a tile therefore repeats the current
// offset, and the table must never decrease. Tiles beyond width * height are dropped from both the
// table and the data.
Bytes MakeShoalModelFile(std::int32_t width, std::int32_t height, const std::vector<Bytes>& tiles)
{
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    FieldWriter w;
    w.U32(0x4C414F48);  // two words the client does not read
    w.U32(1);
    I32(w, width);
    I32(w, height);
    w.U32(20);
    std::uint32_t offset = static_cast<std::uint32_t>(20 + 4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        w.U32(offset);
        if (i < tiles.size()) offset += static_cast<std::uint32_t>(tiles[i].size());
    }
    for (std::size_t i = 0; i < n && i < tiles.size(); ++i)
        w.bytes.insert(w.bytes.end(), tiles[i].begin(), tiles[i].end());
    return w.bytes;
}

Bytes MakeShoalMapFile(std::int32_t width, std::int32_t height, std::uint32_t tw, std::uint32_t th,
                       const std::vector<std::optional<Bytes>>& masks)
{
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    FieldWriter w;
    w.U32(0x4C414F48);
    w.U32(2);
    I32(w, width);
    I32(w, height);
    w.U32(tw);
    w.U32(th);
    w.U32(28);
    std::uint32_t offset = static_cast<std::uint32_t>(28 + 4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const bool has = i < masks.size() && masks[i];
        // Here 0 marks a cell without a mask, unlike the model file, where an empty cell repeats
        // the running offset. 0 cannot be a real position, because the data starts behind the
        // 28-byte header and the table.
        w.U32(has ? offset : 0);
        if (has) offset += static_cast<std::uint32_t>(masks[i]->size());
    }
    for (std::size_t i = 0; i < n && i < masks.size(); ++i)
        if (masks[i]) w.bytes.insert(w.bytes.end(), masks[i]->begin(), masks[i]->end());
    return w.bytes;
}

// ---- sample world ---------------------------------------------------------------

std::int32_t SampleTownId()
{
    // Takes the id from the first entry of the table named Town, so the sample fields and town
    // maps follow the static tables. Without such a table the id is 0.
    const auto schemaTables = SampleStaticTables();
    for (const auto& table : schemaTables)
        if (!table.empty() && table[0].name == u"Town") return static_cast<std::int32_t>(table[0].id);
    return 0;
}

std::vector<MapField> SampleFields()
{
    const std::int32_t town = SampleTownId();
    // Derives values from the id so that fields can be told apart: 202 gets ground set 3, music 12
    // and map area 1202.
    auto field = [](std::u16string name, std::int32_t kind, std::int32_t id, std::int32_t townId) {
        MapField f;
        f.name = std::move(name);
        f.kind = kind;
        f.id = id;
        f.townId = townId;
        f.texts[0] = "f" + std::to_string(id);
        f.groundSet = id % 100 + 1;
        f.music = static_cast<std::uint32_t>(id / 100 + 10);
        f.volume = 80;
        f.bankIndex = 3;
        f.bankGroup = 1;
        f.bankGroupIndex = 4;
        f.mapArea = static_cast<std::uint32_t>(id + 1000);
        return f;
    };
    std::vector<MapField> fields = {
        field(u"West Sea", 0, 100, 0),     field(u"East Sea", 0, 101, 0),        field(u"Port Town", 1, 200, town),
        field(u"Town Hall", 2, 201, town), field(u"Town Harbour", 6, 202, town), field(u"Green Fields", 3, 300, 0),
    };
    // Picks Port Town by its position in the list above, so a field inserted before it would
    // receive the town map instead.
    MapField& t = fields[2];
    t.townMapImage = kPortTownMapImage;
    t.townMapRotated = 1;
    t.townMapOriginX = kPortTownMapOriginX;
    t.townMapOriginZ = kPortTownMapOriginZ;
    t.townMapUnitsPerPixel = kPortTownMapUnitsPerPixel;
    return fields;
}

// Field 100 also covers the odd lengths: a path with three points, one with none and one with a
// single point.
std::vector<FieldPaths> SamplePaths()
{
    // The town's gulls circle a square of 350 units a side: one side a
    // second.
    return {{100, {{{10, 20, 30}, {40, 50, 60}, {70, 80, 90}}, {}, {{1, 2, 3}}}},
            {200, {{{-175, 300, -175}, {175, 300, -175}, {175, 300, 175}, {-175, 300, 175}}}}};
}

std::vector<FieldSounds> SampleSounds()
{
    return {{200, {{100, 0, 100, 2}, {0, 0, 0, 0}}}, {300, {{100, 0, 100, 2}, {60000, 0, 0, 1}, {5, 5, 5, 7}}}};
}

std::vector<TownMapEntry> SampleTownMaps()
{
    // The town's buildings on its map, facilities 1 to 5 in their order:
    // each a circle round the middle of its roof.
    TownMapEntry town{SampleTownId(), {}};
    std::int32_t func = 1;
    for (const PortTownBuilding& b : PortTownBuildings()) {
        const auto [x0, y0] = PortTownMapPoint(b.floor[0], b.floor[3]);
        const auto [x1, y1] = PortTownMapPoint(b.floor[2], b.floor[1]);
        // The circle's centre is the midpoint of two opposite floor corners on the map, and its
        // radius is half the shorter side plus 1: a roof of 20 by 12 map points gets 12 / 2 + 1 =
        // 7.
        town.elements.push_back({func++, (x0 + x1) / 2, (y0 + y1) / 2, std::min(x1 - x0, y1 - y0) / 2 + 1});
    }
    return {town};
}

std::vector<SeaArea> SampleSeaAreas()
{
    // The first area starts at column 62 and is 3 wide, so on a map of 64 columns it runs over the
    // edge into column 0. The second starts beside it at column 1 and has one cell flagged -1.
    return {
        {100, 62, 2, 3, 2, {0, 0, 0, 0, 0, 0}},
        {101, 1, 2, 2, 2, {0, 0, 0, -1}},
    };
}

std::vector<PassRecord> SamplePassRecords()
{
    std::vector<PassRecord> records(static_cast<std::size_t>(kSamplePassRows) * 64);
    auto at = [&records](int x, int z) -> PassRecord& {
        // Records lie row by row, 64 to a row, as in the file: cell (62, 2) is record 190. The
        // function hands out references into the vector, so it must not grow while they are in
        // use.
        return records[static_cast<std::size_t>(z) * 64 + static_cast<std::size_t>(x)];
    };
    // Cell (62, 2): the bit map, with squares blocked at columns 0 and 9 of
    // row 0 and the whole of row 63.
    PassRecord& mapped = at(62, 2);
    mapped.mode = 0;
    mapped.Block(0, 0);
    mapped.Block(9, 0);
    for (int c = 0; c < 64; ++c) mapped.Block(c, 63);
    // Cell (63, 2): blocked as a whole. Cell (0, 2): open, whatever its bits.
    at(63, 2).mode = 1;
    at(0, 2).mode = 2;
    at(0, 2).bits.fill(0xFF);
    return records;
}

std::vector<Bytes> SampleShoalTiles()
{
    std::vector<Bytes> tiles(std::size_t{64} * kSampleShoalRows);
    for (auto [x, z] : {std::pair{62, 2}, {63, 2}, {0, 2}, {1, 2}, {63, 3}}) {
        // Each tile is a model whose frame names its cell.
        const std::string text = "shoal tile " + std::to_string(x) + "," + std::to_string(z);
        // The cells are among those covered by the sample sea areas; (63, 3) needs at least four
        // shoal rows, or the index would leave the vector.
        tiles[static_cast<std::size_t>(z) * 64 + static_cast<std::size_t>(x)] = MakeXkmd(SampleQuadModel(text));
    }
    return tiles;
}

std::vector<std::optional<Bytes>> SampleShoalMasks()
{
    std::vector<std::optional<Bytes>> masks(std::size_t{64} * kSampleShoalRows);
    const auto tiles = SampleShoalTiles();
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Masks exist for exactly the cells that have a tile, because the tile list itself
        // decides.
        if (tiles[i].empty()) continue;
        Bytes mask(std::size_t{kSampleMaskSide} * kSampleMaskSide, 0);
        // A diagonal of shoal texels and a full first row.
        for (std::uint32_t k = 0; k < kSampleMaskSide; ++k) {
            // The diagonal goes first, so the corner texel, which both writes hit at k = 0, ends
            // up as 200. In the later rows only the diagonal is set, to 1.
            mask[k * kSampleMaskSide + k] = 1;
            mask[k] = 200;
        }
        masks[i] = mask;
    }
    return masks;
}

namespace {

// Files 3, 25 and 27 are wrapped, the rest are written raw. The first failure ends the loop, and
// files written before it stay.
bool WriteWorldMap(const std::filesystem::path& folder, std::string& error)
{
    const std::vector<std::pair<unsigned, Bytes>> files = {
        {3, MakeLocalizedFile(MakeFieldContent(SampleFields()))},
        {25, MakePackedFile(MakePathsAndSoundsContent(SamplePaths(), SampleSounds()))},
        {27, MakePackedFile(MakeTownMapContent(SampleTownMaps()))},
        {17, MakeSeaAreaFile(SampleSeaAreas())},
        {18, MakePassabilityFile(kSamplePassRows, SamplePassRecords())},
        {53, MakeShoalModelFile(64, kSampleShoalRows, SampleShoalTiles())},
        {54, MakeShoalMapFile(64, kSampleShoalRows, kSampleMaskSide, kSampleMaskSide, SampleShoalMasks())},
    };
    for (const auto& [number, bytes] : files) {
        const char* rel = GetDataFileRelativePath(number);
        if (!WriteFileBytes(ClientPath(folder, rel), bytes)) {
            error = std::string("cannot write ") + rel;
            return false;
        }
    }
    return true;
}

const TreeWriterRegistration kWorldMapWriter("world map", WriteWorldMap);

// Works on its own copy, as WithU32 does, so the seeds below can damage the same content again and
// again. Asking to keep more than there is changes nothing.
Bytes Cut(Bytes b, std::size_t keep)
{
    if (b.size() > keep) b.resize(keep);
    return b;
}

Bytes WithU32(Bytes b, std::size_t at, std::uint32_t v)
{
    // Data too short for the whole word comes back unchanged and without a signal, so a wrong
    // position would make a seed equal to its undamaged source.
    if (b.size() >= at + 4) std::memcpy(b.data() + at, &v, 4);
    return b;
}

// Input of the sea-area target: the size of a data file 17 image, the image,
// then a data file 18 image.
Bytes SeaInput(const Bytes& areas, const Bytes& records)
{
    Bytes out;
    AppendU32(out, static_cast<std::uint32_t>(areas.size()));
    out.insert(out.end(), areas.begin(), areas.end());
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

}  // namespace

bool WriteWorldMapSeeds(const std::filesystem::path& folder, std::string& error)
{
    const Bytes fields = MakeFieldContent(SampleFields());
    const Bytes paths = MakePathsAndSoundsContent(SamplePaths(), SampleSounds());
    const Bytes towns = MakeTownMapContent(SampleTownMaps());
    // Small sea areas in world row 0, one across the wrap, over the first
    // three records of row 0 only: the rest of the file is cut off.
    const Bytes areas = MakeSeaAreaFile({{100, 0, 0, 2, 1, {0, 0}}, {101, 62, 0, 3, 1, {0, -1, 0}}});
    std::vector<PassRecord> rowZero(3);
    rowZero[0].mode = 0;
    rowZero[0].Block(9, 0);
    rowZero[1].mode = 1;
    // Leaves 3 * 1060 = 3180 bytes. The second area also needs records 62 and 63, which would
    // start at 65720 and beyond, so it reaches past the end of the data.
    const Bytes records = Cut(MakePassabilityFile(1, rowZero), 3 * kPassRecordSize);
    const Bytes models = MakeShoalModelFile(64, kSampleShoalRows, SampleShoalTiles());
    const Bytes masks = MakeShoalMapFile(64, kSampleShoalRows, kSampleMaskSide, kSampleMaskSide, SampleShoalMasks());
    // Input of the fields target: the size of the field content, the
    // content, then the content of data file 25 or 27 read after it.
    auto withFields = [](const Bytes& fieldContent, const Bytes& content) {
        Bytes out;
        AppendU32(out, static_cast<std::uint32_t>(fieldContent.size()));
        out.insert(out.end(), fieldContent.begin(), fieldContent.end());
        out.insert(out.end(), content.begin(), content.end());
        return out;
    };
    auto afterFields = [&](const Bytes& content) { return withFields(fields, content); };
    // Most damaged seeds change one spot and leave the rest valid. Cutting the fields to 7 bytes
    // leaves the count and 3 bytes of a name; cutting the paths to 30 ends 2 bytes into the second
    // point. In the sea area file, byte 12 is the first block's offset and byte 16 its size, and
    // 20 is less than the 24-byte block header. Model entry 2 * 64 + 63 is cell (63, 2), where 20
    // is lower than the entry before it. Mask byte 16 is the texel width.
    std::vector<std::pair<std::string, Bytes>> seeds = {
        {"fields/sample", afterFields(paths)},
        {"fields/cut_name", withFields(Cut(fields, 7), paths)},
        {"fields/count_too_large", withFields(WithU32(fields, 0, 0x7FFFFFFF), towns)},
        {"fields/towns", afterFields(towns)},
        {"fields/towns_count_negative", afterFields(WithU32(towns, 0, 0xFFFFFFFF))},
        {"fields/town_extremes",
         afterFields(MakeTownMapContent(
             {{SampleTownId(), {{1, INT32_MAX - 5, INT32_MIN + 5, INT32_MIN}, {2, 0, 0, INT32_MAX}}}}))},
        {"fields/paths_cut", afterFields(Cut(paths, 30))},
        {"fields/path_count_huge", afterFields(WithU32(paths, 8, 0x40000000))},
        {"seaareas/sample", SeaInput(areas, records)},
        {"seaareas/short_records", SeaInput(areas, Cut(records, kPassRecordSize + 500))},
        {"seaareas/offset_outside", SeaInput(WithU32(areas, 4 + 8, 0xFFFFFFF0), records)},
        {"seaareas/block_too_small", SeaInput(WithU32(areas, 4 + 12, 20), records)},
        {"seaareas/count_zero", SeaInput(WithU32(areas, 0, 0), records)},
        {"seaareas/extreme_rows",
         SeaInput(MakeSeaAreaFile({{100, 63, INT32_MIN + 1, 1, 1, {0}}, {101, 0, INT32_MAX, 1, 1, {0}}}), records)},
        {"shoalmodels/sample", models},
        {"shoalmodels/cut_table", Cut(models, 100)},
        {"shoalmodels/table_outside", WithU32(models, 16, 0x7FFFFFF0)},
        {"shoalmodels/decreasing", WithU32(models, 20 + 4 * (2 * 64 + 63), 20)},
        {"shoalmasks/sample", masks},
        {"shoalmasks/zero_width", WithU32(masks, 16, 0)},
        {"shoalmasks/entry_outside", WithU32(masks, 28 + 4 * (2 * 64 + 62), 0x7FFFFFF0)},
        {"shoalmasks/cut", Cut(masks, 40)},
    };
    // The strings and byte buffers are moved out of the temporary list, which lives until the loop
    // ends.
    for (auto& seed : SeaColorSeeds()) seeds.push_back(std::move(seed));
    return WriteSeedFiles(folder, seeds, error);
}

}  // namespace datagen
