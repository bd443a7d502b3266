// The sea world's terrain files: the world map index (which tile lies at
// each place of the world grid, and how big tiles and cells are) and the
// tile streams read from the tile pack set (the "LODG" terrain of a tile:
// texture table, level-0 vertex grid, cells and texture layers, followed by
// the tile's landmark chunk).
//
// World map index (little-endian): "LGB\0"; 4 bytes unread; W, H (tiles in x
// and z); cells per tile in x and z; cell size in x and z (f32, file units,
// world units are 100 times larger); W x H i32 map ids, row-major, -1 for no
// tile.
//
// Tile stream: "SLAM" and 12 unread bytes; "LODG", an unread u32, T texture
// entries, C layered-cell records, Y layer records; then T x 12 bytes of
// texture entries, (cx + 1) x (cz + 1) x 20 bytes of vertices, cx x cz x 8
// bytes of cell records, C x 6 bytes of layered-cell records and Y x 8 bytes
// of layer records. Every section must lie inside the tile's pack entry and
// every index inside its table, else the tile fails.
#pragma once

#include <memory>
#include <vector>

#include "data/datafile.h"
#include "win32/windef.h"
#include "world/terrain/lodcell.h"

class C3DDevice;
class CModelPackSet;

inline constexpr DWORD LOD_WORLD_MAGIC = 0x0042474C;    // "LGB\0"
inline constexpr DWORD LOD_TILE_MAGIC = 0x4D414C53;     // "SLAM"
inline constexpr DWORD LOD_TERRAIN_MAGIC = 0x47444F4C;  // "LODG"
// The most cells per tile side: the 16-bit corner indices must reach every
// grid vertex of a tile.
inline constexpr DWORD LOD_MAX_TILE_CELLS = 128;

// The tile geometry of the world map index header.
struct SLODWorldHeader {
    DWORD cellsX = 0, cellsZ = 0;
    float cellSizeX = 0.0f, cellSizeZ = 0.0f;  // file units
};

struct SLODWorldIndex {
    SLODWorldHeader header;
    int width = 0, height = 0;
    std::vector<int> mapIds;  // entry x + z * width
    // The map id at (x, z); -1 outside the grid or where there is no tile.
    int GetMapId(int x, int z) const;
};

// Reads a world map index. False when the magic is wrong, the file holds
// fewer than W x H ids, the cells per tile are not equal powers of two (up to
// LOD_MAX_TILE_CELLS) or a cell size is not a positive number.
bool ReadWorldIndex(IFile& file, SLODWorldIndex& index);

// A texture entry of a tile: its texture number and grid texture id.
struct SLODTileTexture {
    DWORD number = 0;
    DWORD gridTextureId = 0;
    void* texture = nullptr;  // filled when the terrain registers the map's textures
};

// The cells of a tile: the loader builds each in place, once, so the array
// is freed by destroying the count it built.
struct SLODCellArrayDeleter {
    std::size_t count = 0;
    void operator()(CLODCell* cells) const
    {
        std::destroy_n(cells, count);
        std::allocator<CLODCell>().deallocate(cells, count);
    }
};
using LODCellArray = std::unique_ptr<CLODCell[], SLODCellArrayDeleter>;

// What a tile loads into its map: the cells over the map's own vertex array,
// the texture table and, with full shadows, the grid heights.
class CLODTileGeometry {
public:
    CLODTileGeometry() = default;
    CLODTileGeometry(const CLODTileGeometry&) = delete;
    CLODTileGeometry& operator=(const CLODTileGeometry&) = delete;
    virtual ~CLODTileGeometry() = default;

    virtual void Clear();
    // Keeps the heights of the tile's grid, one from each 20-byte vertex
    // record of the tile file (verticesX x verticesZ of them), in world
    // units; without records the heights go. The drawn tile builds its
    // coarse height mesh from them.
    virtual bool SetHeightGrid(C3DDevice* device, const BYTE* records);
    // The cell at (column, row); null where there is none.
    CLODCell* GetCell(DWORD column, DWORD row) const;

    float originX = 0.0f, originZ = 0.0f;  // local world units
    DWORD cellsX = 0, cellsZ = 0;
    DWORD verticesX = 0, verticesZ = 0;  // grid vertices per row and column
    float cellSizeX = 0.0f, cellSizeZ = 0.0f;
    std::vector<int> cellIndex;  // cellsX x cellsZ, -1 where no cell
    std::vector<SLODVertex> vertices;
    LODCellArray cells;
    DWORD cellCount = 0;
    std::vector<SLODTileTexture> textures;
    DWORD renderListCount = 0;  // texture numbers 0 .. the largest
    float highestY = 0.0f, lowestY = 0.0f;
    std::vector<float> heightGrid;  // verticesX x verticesZ, with full shadows
    CRandomPalette palette;
};

// The tile loader of the terrain: keeps the tile geometry of the world index
// and builds a map's cells from a tile stream.
class CLODTileLoader {
public:
    void SetHeader(const SLODWorldHeader& header, CModelPackSet* landmarkModels);
    void SetFullShadow(bool on) { m_bFullShadow = on ? 1 : 0; }
    bool IsFullShadow() const { return m_bFullShadow != 0; }

    // Reads the tile header and the terrain of a tile placed at tile offset
    // (i, k) from the origin; the stream is then at the landmark chunk.
    // With full shadows the map keeps the grid heights (its height mesh is
    // made on the device).
    bool LoadTile(C3DDevice* device, CLODTileGeometry& map, IFile* stream, int i, int k);
    // Re-reads the grid heights (full shadows only; otherwise they go).
    bool RefreshHeightData(C3DDevice* device, CLODTileGeometry& map, IFile* stream);

    // The corner texture coordinates (top-left, top-right, bottom-left,
    // bottom-right) of cell (c, r) for texture number n; false, uv
    // untouched, when the number has no usable texture entry.
    static bool GetCellUVs(const std::vector<BYTE>& entries, DWORD c, DWORD r, DWORD n, SLODTexCoord uv[4]);

    DWORD GetCellsX() const { return m_dwCellsX; }
    DWORD GetCellsZ() const { return m_dwCellsZ; }
    float GetCellSizeX() const { return m_fCellSizeX; }
    float GetCellSizeZ() const { return m_fCellSizeZ; }

private:
    bool LoadTerrain(C3DDevice* device, CLODTileGeometry& map, IFile& stream, float ox, float oz);

    DWORD m_dwCellsX = 0, m_dwCellsZ = 0;
    float m_fCellSizeX = 0.0f, m_fCellSizeZ = 0.0f;
    BOOL m_bFullShadow = TRUE;
    CModelPackSet* m_pLandmarkModels = nullptr;
};
