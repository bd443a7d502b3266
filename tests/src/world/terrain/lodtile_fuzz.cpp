// Feeds arbitrary bytes as a tile stream (tile header, terrain header and
// its five sections, then the landmark chunk) to the tile loader and the
// landmark set, for tiles of 8 x 8 cells of the generated world's cell size
// (the seeds' tiles: a quarter of a world tile's cells), builds the map's
// quadtree and asks its height and segment queries, then puts every loaded
// cell through activation, refinement, output, segment tests, coastlines,
// coarsening and deactivation. The vertex pool is made once (as the terrain
// keeps one for every tile it loads) and reset after each input.
#include <cstdint>
#include <vector>

#include "data/datafile.h"
#include "world/terrain/lodmap.h"
#include "world/terrain/lodtile.h"
#include "world/terrain/resourcepackset.h"

namespace {

constexpr DWORD kCells = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    CModelPackSet models;
    CLODTileLoader loader;
    SLODWorldHeader header;
    header.cellsX = header.cellsZ = kCells;
    header.cellSizeX = header.cellSizeZ = 256.0f;
    loader.SetHeader(header, &models);
    CMemoryBlockFile file(data, static_cast<DWORD>(size));
    CResourcePackSet textures;
    CRyLODMap map(&textures, &models);
    if (!loader.LoadTile(nullptr, map, &file, 0, 0)) return 0;
    map.GetLandmarks().Load(file, map.originX, map.originZ);
    map.BuildQuadtree();
    float height = 0.0f;
    const float side = static_cast<float>(kCells) * 25600.0f;
    for (float f : {0.0f, 0.37f, 1.0f}) map.GetHeight(f * side, f * side, height, nullptr);
    SLODHit mapHit;
    map.HitTest(mapHit, nullptr, {{0.0f, 1e6f, 0.0f}, {side, -1e6f, side}});
    const float all[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1e9f};
    SLODTerrainValues cullValues;
    map.Cull(all, cullValues);
    CMemoryBlockFile again(data, static_cast<DWORD>(size));
    loader.RefreshHeightData(nullptr, map, &again);

    static CLODVertexPool pool;
    if (pool.GetCapacity() == 0) pool.Create(CLODVertexPool::MAX_SLOTS);
    SLODTerrainValues values;
    values.worldExtentX = values.worldExtentZ = LOD_WORLD_EXTENT;
    for (DWORD k = 0; k < map.cellCount; ++k) map.cells[k].Activate(pool, map.vertices.data());
    for (int sweep = 0; sweep < 3; ++sweep)
        for (DWORD k = 0; k < map.cellCount; k += 3) map.cells[k].Refine(pool, values);
    // The output room is kept too, as the terrain keeps its buffers.
    static std::vector<SLODOutputVertex> vertices(81);
    static std::vector<WORD> indices(std::size_t{3} * 128);
    static std::vector<SLODSegment> coast;
    coast.clear();
    SLODPointHit hit;
    for (DWORD k = 0; k < map.cellCount; ++k) {
        CLODCell& cell = map.cells[k];
        cell.SetMorphFactor(0.5f);
        cell.ApplyMorph(pool);
        cell.UpdateStitchMask();
        cell.ApplyHorizonDrop(pool, D3DXVECTOR3(0.0f, 1000.0f, 0.0f), values);
        cell.WriteBaseVertices(vertices.data(), pool);
        for (BYTE layer = 0; layer < cell.GetLayerCount(); ++layer)
            cell.WriteLayerVertices(layer, vertices.data(), pool);
        cell.WriteIndices(indices.data(), 0);
        cell.GetCoastSegments(coast, 0.0f, pool.GetVertices(), 3);
        const D3DXVECTOR3 c = cell.GetCentre();
        cell.HitTest(hit, pool.GetVertices(), {{c.x, c.y + 1000.0f, c.z}, {c.x + 10.0f, c.y - 1000.0f, c.z}});
    }
    for (int sweep = 0; sweep < 4; ++sweep)
        for (DWORD k = 0; k < map.cellCount; ++k)
            if (map.cells[k].GetLevel() > 0 && map.cells[k].CanCoarsen()) map.cells[k].Coarsen(pool);
    for (DWORD k = 0; k < map.cellCount; ++k) map.cells[k].Deactivate(pool);
    pool.Reset();
    return 0;
}
