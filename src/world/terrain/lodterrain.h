// The coast terrain of the open sea: land seen from the water, in levels of
// detail around the camera's cell.
// Creation opens the terrain's data: the world map index, the tile set, the
// ground texture set and the landmark model and texture sets, and gives the
// index's tile geometry to the tile loader; a missing or damaged one fails
// the creation. Placeholder beyond that: no tiles are loaded yet, so there
// is no land: heights are not found, segments hit nothing, and there are no
// landmark objects; the terrain keeps its placement, options and far
// distance and counts its draws.
#pragma once

#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "world/terrain/lodtile.h"
#include "world/terrain/resourcepackset.h"

// A segment test's hit: point, normal and the kind of surface hit.
struct STerrainHit {
    D3DXVECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    int kind = -1;
};

// A landmark object of the coast: its effect id (273: none) and position.
struct SLandmarkObject {
    int effectId = 273;
    D3DXVECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
};

class CRyLODTerrain {
public:
    // Opens the data sets; 0 when one of them does not open.
    int Create(C3DDevice* device);
    void Release(C3DDevice*);
    void PlaceAtOriginCell(int x, int z)
    {
        m_nOriginX = x;
        m_nOriginZ = z;
    }
    void Update(int cellX, int cellZ)
    {
        m_nCellX = cellX;
        m_nCellZ = cellZ;
    }
    // The ground height at (x, z); false where there is no land.
    bool GetHeight(float, float, float& height) const
    {
        height = 0.0f;
        return false;
    }
    bool TestSegment(const D3DXVECTOR4&, const D3DXVECTOR4&, STerrainHit&) const { return false; }
    void DrawReflection(C3DDevice*) { ++m_nReflections; }
    void DrawRefraction(C3DDevice*) { ++m_nRefractions; }
    void DrawWaterLine(C3DDevice*) {}
    void Draw(C3DDevice*) { ++m_nDraws; }
    // The ocean's reflection and sun settings; sun 4 (full shadows) keeps
    // the tiles' grid heights.
    void SetOptions(int reflect, int sun)
    {
        m_nReflect = reflect;
        m_nSun = sun;
        m_loader.SetFullShadow(sun == 4);
    }
    void SetFarDistance(float distance) { m_fFar = distance; }
    const std::vector<SLandmarkObject>& GetLandmarks() const { return m_landmarks; }

    int GetOriginX() const { return m_nOriginX; }
    int GetOriginZ() const { return m_nOriginZ; }
    float GetFarDistance() const { return m_fFar; }
    int GetDrawCount() const { return m_nDraws; }
    const SLODWorldIndex& GetWorldIndex() const { return m_worldIndex; }
    const CResourcePackSet& GetTileSet() const { return m_tiles; }
    const CResourcePackSet& GetGridTextureSet() const { return m_gridTextures; }
    const CModelPackSet& GetLandmarkModelSet() const { return m_landmarkModels; }
    const CResourcePackSet& GetLandmarkTextureSet() const { return m_landmarkTextures; }
    const CLODTileLoader& GetTileLoader() const { return m_loader; }

private:
    // Reads data file 57 and opens the tile set (58).
    bool LoadWorldIndex();

    SLODWorldIndex m_worldIndex;
    CModelPackSet m_landmarkModels;
    CResourcePackSet m_landmarkTextures;
    CResourcePackSet m_tiles;
    CResourcePackSet m_gridTextures;
    CLODTileLoader m_loader;
    int m_nOriginX = 0, m_nOriginZ = 0, m_nCellX = 0, m_nCellZ = 0;
    int m_nReflect = 0, m_nSun = 0;
    float m_fFar = 0.0f;
    int m_nDraws = 0, m_nReflections = 0, m_nRefractions = 0;
    std::vector<SLandmarkObject> m_landmarks;
};
