/*
 * Turns the bytes of the world map index and of tile streams into a grid of linked cells over one
 * shared vertex array. The header that ReadWorldIndex fills goes to SetHeader, which scales it to
 * world units; LoadTile needs that and a landmark model set before it reads anything. LoadTerrain
 * then reads the sections whole and in file order, checks their indices, numbers cells and
 * vertices, and builds the cells and their layers. With full shadows on, the map also keeps the
 * grid heights, which RefreshHeightData can reload from the tile stream without rebuilding the
 * cells.
 */
#include "world/terrain/lodtile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Each byte is widened to DWORD before its shift, since byte 3 shifted by 24 as a signed int could
// run into the sign bit. Working byte by byte also lets p have any alignment.
DWORD U32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

WORD U16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

float F32(const BYTE* p)
{
    const DWORD bits = U32(p);
    float f = 0.0f;
    // Copying the bits avoids reading through a float pointer, which the aliasing rules forbid.
    // NaN and infinity come through unchanged, so callers that care must test the result.
    std::memcpy(&f, &bits, 4);
    return f;
}

bool IsPowerOfTwo(DWORD v) { return v != 0 && (v & (v - 1)) == 0; }

// Reads count records of size bytes into out when they lie in the rest of
// the stream.
bool ReadSection(IFile& stream, ULONGLONG count, DWORD size, std::vector<BYTE>& out)
{
    // A product that wrapped would slip past the size test below. The largest count comes from
    // ReadWorldIndex: two sides of at most 0x7FFFFFFF, times 4 bytes, stay just under 2^64.
    const ULONGLONG bytes = count * size;
    if (bytes > stream.GetRemaining()) return false;
    out.resize(static_cast<std::size_t>(bytes));
    return bytes == 0 || stream.Read(out.data(), static_cast<DWORD>(bytes)) == bytes;
}

constexpr std::size_t kTextureEntrySize = 12, kVertexSize = 20, kCellSize = 8, kLayeredSize = 6, kLayerSize = 8;

}  // namespace

int SLODWorldIndex::GetMapId(int x, int z) const
{
    // Both coordinates need the test, because a bad x would still land on some entry: in a grid 4
    // wide, (5, 0) gives entry 5, which belongs to (1, 1).
    if (x < 0 || z < 0 || x >= width || z >= height) return -1;
    return mapIds[static_cast<std::size_t>(x) + static_cast<std::size_t>(z) * static_cast<std::size_t>(width)];
}

bool ReadWorldIndex(IFile& file, SLODWorldIndex& index)
{
    BYTE header[32];
    if (!file.Rewind() || file.Read(header, sizeof header) != sizeof header || U32(header) != LOD_WORLD_MAGIC)
        return false;
    const DWORD width = U32(header + 8), height = U32(header + 12);
    SLODWorldHeader h;
    h.cellsX = U32(header + 16);
    h.cellsZ = U32(header + 20);
    h.cellSizeX = F32(header + 24);
    h.cellSizeZ = F32(header + 28);
    if (h.cellsX != h.cellsZ || !IsPowerOfTwo(h.cellsX) || h.cellsX > LOD_MAX_TILE_CELLS) return false;
    // The comparisons are negated so that NaN fails too, as NaN > 0 is false.
    if (!(h.cellSizeX > 0.0f) || !(h.cellSizeZ > 0.0f) || !std::isfinite(h.cellSizeX) || !std::isfinite(h.cellSizeZ))
        return false;
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return false;
    std::vector<BYTE> ids;
    if (!ReadSection(file, ULONGLONG{width} * height, 4, ids)) return false;
    // Nothing is stored before this point, so a failed read leaves the caller's index as it was.
    index.header = h;
    index.width = static_cast<int>(width);
    index.height = static_cast<int>(height);
    index.mapIds.resize(ids.size() / 4);
    for (std::size_t k = 0; k < index.mapIds.size(); ++k) index.mapIds[k] = static_cast<int>(U32(ids.data() + 4 * k));
    return true;
}

void CLODTileGeometry::Clear()
{
    cells.reset();
    cellCount = 0;
    cellIndex.clear();
    vertices.clear();
    textures.clear();
    renderListCount = 0;
    heightGrid.clear();
    highestY = lowestY = 0.0f;
}

// verticesX and verticesZ must be set first, since they decide how many records are read. The
// height is the first float of a record, in file units, hence the factor 100. This version makes
// no use of the device.
bool CLODTileGeometry::SetHeightGrid(C3DDevice*, const BYTE* records)
{
    heightGrid.clear();
    if (!records) return true;
    heightGrid.resize(std::size_t{verticesX} * verticesZ);
    for (std::size_t g = 0; g < heightGrid.size(); ++g) heightGrid[g] = F32(records + g * kVertexSize) * 100.0f;
    return true;
}

CLODCell* CLODTileGeometry::GetCell(DWORD column, DWORD row) const
{
    if (column >= cellsX || row >= cellsZ) return nullptr;
    // Missing cells take no slot in cells, so a grid place must go through its number. The pointer
    // returned is good until the map is cleared or loaded again.
    const int number = cellIndex[row * cellsX + column];
    return number < 0 ? nullptr : &cells[static_cast<std::size_t>(number)];
}

void CLODTileLoader::SetHeader(const SLODWorldHeader& header, CModelPackSet* landmarkModels)
{
    m_dwCellsX = header.cellsX;
    m_dwCellsZ = header.cellsZ;
    // The factor 100 turns file units into world units here, once, so tile origins and vertex
    // positions need no further scaling.
    m_fCellSizeX = header.cellSizeX * 100.0f;
    m_fCellSizeZ = header.cellSizeZ * 100.0f;
    m_pLandmarkModels = landmarkModels;
}

namespace {

// The corner texture coordinates of a case from the cell's span of the
// texture in u and v.
void CornerUVs(BYTE mode, float uL, float uH, float vL, float vH, SLODTexCoord uv[4])
{
    // The corners in case 0, then turned or mirrored: cases 1, 3, 5 and 7
    // exchange u and v; then u, v or both run backwards.
    static constexpr bool kSwap[8] = {false, true, false, true, false, true, false, true};
    // With the swaps above, cases 0 to 3 come out as pure turns and cases 4 to 7 as mirror images.
    static constexpr bool kFlipU[8] = {false, false, true, true, true, true, false, false};
    static constexpr bool kFlipV[8] = {false, true, true, false, false, true, true, false};
    const float u[4] = {uL, uH, uL, uH};
    const float v[4] = {vL, vL, vH, vH};
    const bool swap = kSwap[mode], flipU = kFlipU[mode], flipV = kFlipV[mode];
    for (int k = 0; k < 4; ++k) {
        // The swap comes before the flips. Case 1 on a full span 0 .. 1 gives the corners (0, 1),
        // (0, 0), (1, 1), (1, 0), a quarter turn. A flip mirrors the whole texture, not the cell's
        // part: a span 0 .. 0.25 becomes 1 .. 0.75.
        const float x = swap ? v[k] : u[k], y = swap ? u[k] : v[k];
        uv[k] = {flipU ? 1.0f - x : x, flipV ? 1.0f - y : y};
    }
}

// The texture coordinates of cell (c, r) for a texture entry's case and
// repeat size; false for an entry without them.
bool CellUVs(BYTE mode, BYTE repeat, DWORD c, DWORD r, SLODTexCoord uv[4])
{
    if (repeat == 0 || mode > 7) return false;
    const float R = repeat;
    // A texture stretches over repeat cells and then starts again. With repeat 4, column 6 is the
    // third cell of its run (6 % 4 = 2) and spans u from 0.5 to 0.75.
    const float uL = static_cast<float>(c % repeat) / R, uH = static_cast<float>(c % repeat + 1) / R;
    const float vL = static_cast<float>(r % repeat) / R, vH = static_cast<float>(r % repeat + 1) / R;
    CornerUVs(mode, uL, uH, vL, vH, uv);
    return true;
}

// A texture entry's case with the fractions k / R (k = 0 .. R) worked out
// once per tile, for the many cells that name it.
struct STextureSpan {
    BYTE mode = 0;
    BYTE repeat = 0;
    std::vector<float> fractions;
    bool Map(DWORD c, DWORD r, SLODTexCoord uv[4]) const
    {
        if (repeat == 0 || mode > 7) return false;
        const DWORD cu = c % repeat, rv = r % repeat;
        // fractions holds repeat + 1 values, so the index cu + 1 is valid even for the last cell
        // of a run. The results must match CellUVs, which the layers use for the same entries.
        CornerUVs(mode, fractions[cu], fractions[cu + 1], fractions[rv], fractions[rv + 1], uv);
        return true;
    }
};

}  // namespace

bool CLODTileLoader::GetCellUVs(const std::vector<BYTE>& entries, DWORD c, DWORD r, DWORD n, SLODTexCoord uv[4])
{
    const std::size_t count = entries.size() / kTextureEntrySize;
    // Texture numbers count from 1, so entry n - 1 is read below and 0 means no texture.
    if (count == 0 || n == 0 || n > count) return false;
    const BYTE* entry = entries.data() + (n - 1) * kTextureEntrySize;
    return CellUVs(entry[8], entry[9], c, r, uv);
}

bool CLODTileLoader::LoadTile(C3DDevice* device, CLODTileGeometry& map, IFile* stream, int i, int k)
{
    if (!m_pLandmarkModels || !stream) return false;
    BYTE header[16];
    // A refusal up to here leaves the map's earlier contents alone; a failure inside LoadTerrain
    // empties it.
    if (stream->Read(header, sizeof header) != sizeof header || U32(header) != LOD_TILE_MAGIC) return false;
    const float ox = static_cast<float>(i) * m_fCellSizeX * static_cast<float>(m_dwCellsX);
    const float oz = static_cast<float>(k) * m_fCellSizeZ * static_cast<float>(m_dwCellsZ);
    if (LoadTerrain(device, map, *stream, ox, oz)) return true;
    // A tile that fails leaves no half-built map behind.
    map.Clear();
    return false;
}

bool CLODTileLoader::LoadTerrain(C3DDevice* device, CLODTileGeometry& map, IFile& stream, float ox, float oz)
{
    map.Clear();
    const DWORD cx = m_dwCellsX, cz = m_dwCellsZ;
    map.originX = ox;
    map.originZ = oz;
    map.cellsX = cx;
    map.cellsZ = cz;
    map.verticesX = cx + 1;
    map.verticesZ = cz + 1;
    map.cellSizeX = m_fCellSizeX;
    map.cellSizeZ = m_fCellSizeZ;
    if (cx == 0 || cz == 0 || cx > LOD_MAX_TILE_CELLS || cz > LOD_MAX_TILE_CELLS) return false;

    BYTE header[20];
    if (stream.Read(header, sizeof header) != sizeof header || U32(header) != LOD_TERRAIN_MAGIC) return false;
    const DWORD T = U32(header + 8), C = U32(header + 12), Y = U32(header + 16);
    std::vector<BYTE> textures, grid, cellRecords, layered, layers;
    const DWORD vx = cx + 1, vz = cz + 1;
    // The sections follow one another in the stream, so this order is the file's order. The first
    // one that does not fit ends the chain.
    if (!ReadSection(stream, T, kTextureEntrySize, textures) ||
        !ReadSection(stream, ULONGLONG{vx} * vz, kVertexSize, grid) ||
        !ReadSection(stream, ULONGLONG{cx} * cz, kCellSize, cellRecords) ||
        !ReadSection(stream, C, kLayeredSize, layered) || !ReadSection(stream, Y, kLayerSize, layers))
        return false;

    // The texture table; numbers name render lists, so they fit a byte.
    DWORD largest = 0;
    map.textures.resize(T);
    for (DWORD j = 0; j < T; ++j) {
        const BYTE* e = textures.data() + j * kTextureEntrySize;
        map.textures[j].number = U32(e);
        map.textures[j].gridTextureId = U32(e + 4);
        if (map.textures[j].number > 255) return false;
        largest = std::max(largest, map.textures[j].number);
    }
    // A tile with no texture entries still gets one list, number 0.
    map.renderListCount = largest + 1;
    // Cells and layers name a table position counted from 1, not the entry's own number; 0 passes
    // as no texture.
    auto textureNumberOk = [T](BYTE n) { return n <= T; };

    // Numbering: cells in row order, then the grid vertices they use.
    map.cellIndex.assign(std::size_t{cx} * cz, -1);
    // -1: unused grid vertex; 0 once a cell uses it, then its number.
    std::vector<int> vertexNumber(std::size_t{vx} * vz, -1);
    DWORD cells = 0;
    for (DWORD r = 0; r < cz; ++r)
        for (DWORD c = 0; c < cx; ++c) {
            const BYTE* rec = cellRecords.data() + (r * cx + c) * kCellSize;
            // Only the first four bytes decide whether a cell exists. A record with texture 0 and
            // another of these bytes set is still a cell.
            if (U32(rec) == 0) continue;
            if (!textureNumberOk(rec[0])) return false;
            map.cellIndex[r * cx + c] = static_cast<int>(cells++);
            // Corners are only marked here and numbered after all cells are known, so neighbours
            // share them: two cells side by side use 6 vertices, not 8.
            vertexNumber[r * vx + c] = vertexNumber[r * vx + c + 1] = 0;
            vertexNumber[(r + 1) * vx + c] = vertexNumber[(r + 1) * vx + c + 1] = 0;
        }
    DWORD verticesUsed = 0;
    for (int& number : vertexNumber)
        if (number == 0) number = static_cast<int>(verticesUsed++);
    map.cellCount = cells;

    // Vertices.
    map.vertices.resize(verticesUsed);
    for (DWORD r = 0; r < vz; ++r)
        for (DWORD c = 0; c < vx; ++c) {
            const int number = vertexNumber[r * vx + c];
            if (number < 0) continue;
            const BYTE* rec = grid.data() + (r * vx + c) * kVertexSize;
            SLODVertex& v = map.vertices[static_cast<std::size_t>(number)];
            v.x = ox + static_cast<float>(c) * m_fCellSizeX;
            v.y = F32(rec) * 100.0f;
            if (!std::isfinite(v.y)) return false;
            v.z = oz + static_cast<float>(r) * m_fCellSizeZ;
            v.nx = F32(rec + 4);
            v.ny = F32(rec + 8);
            v.nz = F32(rec + 12);
            v.red = rec[16];
            v.green = rec[17];
            v.blue = rec[18];
            v.displayHeight = v.y;
        }
    if (!map.vertices.empty()) {
        // Starting from a real vertex keeps the bounds right for a tile that lies wholly below
        // zero. A tile without vertices keeps the 0 set by Clear.
        float highest = map.vertices[0].y, lowest = highest;
        for (const SLODVertex& v : map.vertices) {
            highest = std::max(highest, v.y);
            lowest = std::min(lowest, v.y);
        }
        map.highestY = highest;
        map.lowestY = lowest;
    }

    // Cells, each built once in place. The cell numbers with a border of -1
    // around the tile give the neighbours inside the tile.
    CLODCell* const all = cells != 0 ? std::allocator<CLODCell>().allocate(cells) : nullptr;
    std::vector<int> padded(std::size_t{cx + 2} * (cz + 2), -1);
    for (DWORD r = 0; r < cz; ++r)
        std::copy_n(map.cellIndex.data() + std::size_t{r} * cx, cx, padded.data() + std::size_t{r + 1} * (cx + 2) + 1);
    // Signed, because the offsets below step backwards. With cx = 2 a padded row is 4 long: cell
    // (0, 0) sits at 5, and its neighbour in the column before is entry 4, a border -1.
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(cx) + 2;
    static constexpr int kAround[CLODCell::NEIGHBOUR_COUNT][2] = {{0, -1},  {0, 1},  {-1, 0}, {1, 0},
                                                                  {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    std::vector<STextureSpan> spans(T);
    for (DWORD j = 0; j < T; ++j) {
        const BYTE* entry = textures.data() + j * kTextureEntrySize;
        STextureSpan& span = spans[j];
        span.mode = entry[8];
        span.repeat = entry[9];
        // An unusable entry keeps an empty fractions table, which Map refuses before it indexes.
        if (span.repeat == 0 || span.mode > 7) continue;
        span.fractions.resize(std::size_t{span.repeat} + 1);
        for (DWORD k = 0; k <= span.repeat; ++k)
            span.fractions[k] = static_cast<float>(k) / static_cast<float>(span.repeat);
    }
    SLODCellSetup setup;
    setup.palette = &map.palette;
    for (DWORD r = 0; r < cz; ++r)
        for (DWORD c = 0; c < cx; ++c) {
            const int number = map.cellIndex[r * cx + c];
            if (number < 0) continue;
            const BYTE* rec = cellRecords.data() + (r * cx + c) * kCellSize;
            // The cast to WORD loses nothing: at most 129 x 129 = 16641 vertices exist.
            const WORD tl = static_cast<WORD>(vertexNumber[r * vx + c]);
            const WORD tr = static_cast<WORD>(vertexNumber[r * vx + c + 1]);
            const WORD bl = static_cast<WORD>(vertexNumber[(r + 1) * vx + c]);
            const WORD br = static_cast<WORD>(vertexNumber[(r + 1) * vx + c + 1]);
            setup.corners = {tl, tr, bl, br};
            setup.texture = rec[0];
            // setup is reused from cell to cell, so the coordinates must be zeroed here or the
            // previous cell's would remain.
            if (rec[0] == 0 || !spans[rec[0] - 1u].Map(c, r, setup.uv.data())) setup.uv = {};
            setup.orientation = rec[4] == 2 ? 0 : 1;
            // The centre is the middle of the diagonal that the orientation picks: corners 0 and 3
            // for orientation 0, corners 1 and 2 for 1. Its height thus ignores the other two
            // corners.
            const SLODVertex& a = map.vertices[setup.orientation == 0 ? tl : tr];
            const SLODVertex& b = map.vertices[setup.orientation == 0 ? br : bl];
            setup.centre = D3DXVECTOR3((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f);
            setup.flags = rec[5];
            const int* around = padded.data() + std::size_t{r + 1} * (cx + 2) + (c + 1);
            for (int k = 0; k < CLODCell::NEIGHBOUR_COUNT; ++k) {
                const int n = around[kAround[k][1] * row + kAround[k][0]];
                setup.neighbours[static_cast<std::size_t>(k)] = n < 0 ? nullptr : all + n;
            }
            new (all + number) CLODCell(setup);
        }
    // The map takes ownership only now that every slot is built, since the deleter destroys all of
    // them. GetCell in the layer loop below depends on this.
    map.cells = LODCellArray(all, SLODCellArrayDeleter{cells});

    // Layers: a record of a missing cell takes no layer records.
    DWORD next = 0;
    for (DWORD j = 0; j < C; ++j) {
        const BYTE* rec = layered.data() + j * kLayeredSize;
        const DWORD c = U16(rec), r = U16(rec + 2), count = rec[4];
        if (c >= cx || r >= cz) return false;
        CLODCell* cell = map.GetCell(c, r);
        if (!cell) continue;
        // next never exceeds Y, so the subtraction cannot wrap, whereas next + count would need
        // its own check.
        if (count > Y - next) return false;
        cell->SetLayerCount(static_cast<BYTE>(count));
        for (DWORD k = 0; k < count; ++k, ++next) {
            const BYTE* lr = layers.data() + next * kLayerSize;
            if (!textureNumberOk(lr[0])) return false;
            SLODLayer& layer = cell->GetLayer(static_cast<BYTE>(k));
            layer.textureSlot = lr[0];
            // Bits 1, 8, 2 and 4 fill corner entries 0 to 3 in that order; mask 9 gives 255, 255,
            // 0, 0.
            const BYTE mask = lr[4];
            layer.cornerAlpha = {static_cast<BYTE>(mask & 1 ? 255 : 0), static_cast<BYTE>(mask & 8 ? 255 : 0),
                                 static_cast<BYTE>(mask & 2 ? 255 : 0), static_cast<BYTE>(mask & 4 ? 255 : 0)};
            // For texture 0 or an unusable entry the layer keeps the coordinates it already had.
            GetCellUVs(textures, c, r, lr[0], layer.cornerUV.data());
        }
    }

    return !m_bFullShadow || map.SetHeightGrid(device, grid.data());
}

bool CLODTileLoader::RefreshHeightData(C3DDevice* device, CLODTileGeometry& map, IFile* stream)
{
    // The old heights go first, so they are also gone after any failure below. The stream must
    // stand at the start of the tile, as nothing here rewinds it.
    map.SetHeightGrid(device, nullptr);
    if (!m_bFullShadow) return true;
    if (!stream) return false;
    const DWORD vx = m_dwCellsX + 1, vz = m_dwCellsZ + 1;
    // Only a map of this loader's tiles.
    if (map.verticesX != vx || map.verticesZ != vz) return false;
    BYTE header[16];
    BYTE terrain[20];
    if (stream->Read(header, sizeof header) != sizeof header || U32(header) != LOD_TILE_MAGIC) return false;
    if (stream->Read(terrain, sizeof terrain) != sizeof terrain || U32(terrain) != LOD_TERRAIN_MAGIC) return false;
    std::vector<BYTE> skip, grid;
    if (!ReadSection(*stream, U32(terrain + 8), kTextureEntrySize, skip) ||
        !ReadSection(*stream, ULONGLONG{vx} * vz, kVertexSize, grid))
        return false;
    return map.SetHeightGrid(device, grid.data());
}
