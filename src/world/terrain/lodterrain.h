// The land of the open sea: coasts and islands seen from a ship, out to the
// horizon. The world is cut into square tiles laid out on the world map
// index; the terrain keeps the 3 x 3 tiles around the camera's tile loaded
// and scrolls that window as the camera crosses into a neighbouring tile
// (the world wraps east to west). Each frame it selects the cells' levels
// of detail, culls the tiles, morphs and stitches the cells, and draws the
// visible cells through two recording render buffers: the first pass of the
// frame fills them, the later passes draw the recorded batches again (and
// a frame whose cells would write what they wrote in the last one only
// draws the batches again). It
// answers height and segment queries and draws the landmarks of its tiles,
// sunk below the horizon with distance.
#pragma once

#include <array>
#include <list>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/device/device.h"
#include "world/terrain/lodlandmark.h"
#include "world/terrain/lodmap.h"
#include "world/terrain/lodrender.h"
#include "world/terrain/lodtile.h"
#include "world/terrain/resourcepackset.h"

// A grid texture in use by the loaded tiles.
struct SLODGridTex {
    int id = 0;
    C3DResource* texture = nullptr;
};

class CLODTerrainBase : public CDXDeviceMemory, public CLODLandmarkRenderer {
public:
    static constexpr DWORD BUFFER_VERTICES = 65536;
    static constexpr DWORD BUFFER_TRIANGLES = 30000;
    static constexpr DWORD POOL_VERTICES = 100000;

    CLODTerrainBase() = default;
    CLODTerrainBase(const CLODTerrainBase&) = delete;
    CLODTerrainBase& operator=(const CLODTerrainBase&) = delete;
    ~CLODTerrainBase() override = default;

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;
    virtual void UpdateLOD(const D3DXVECTOR3& camera);
    virtual void UpdateVisibility(C3DDevice* device);
    // The blended base and layer pass.
    virtual bool Render(C3DDevice* device);
    // The landmark view's per-frame update: culling, levels, landmarks.
    using CLODLandmarkRenderer::Update;
    void Update(C3DDevice* device) override { UpdateLandmarks(device); }
    void UpdateLandmarks(C3DDevice* device);

    bool CreateBuffers(C3DDevice* device);
    bool RestoreBuffers(C3DDevice* device);
    void ReleaseBuffers();
    void BeginFrame();
    void ReleaseAll();
    void DrawBase(C3DDevice* device);
    void DrawLayers(C3DDevice* device);

    bool IsEnabled() const { return m_bEnabled != 0; }
    const std::vector<CRyLODMap*>& GetMaps() const { return m_maps; }
    // The pool's vertices (null while levels of detail are off).
    const SLODVertex* GetPoolVertices() const { return m_pool.GetCapacity() ? m_pool.GetVertices() : nullptr; }
    CLODVertexPool& GetPool() { return m_pool; }
    const SLODTerrainValues& GetValues() const { return m_values; }
    float GetLevelZeroTileSize() const { return m_fLevelZeroTileSize; }
    bool IsFullPassPending() const { return m_bFullPass != 0; }
    // Level sweeps run by the last UpdateLOD.
    DWORD GetLastSweepCount() const { return m_dwLastSweeps; }
    const CLODRenderBuffer& GetBaseBuffer() const { return m_base; }
    const CLODRenderBuffer& GetLayerBuffer() const { return m_layers; }
    const std::list<SLODGridTex>& GetGridTextures() const { return m_gridTextures; }

protected:
    CLODRenderBuffer m_base;
    CLODRenderBuffer m_layers;
    CLODVertexPool m_pool;
    std::vector<CRyLODMap*> m_maps;
    std::list<SLODGridTex> m_gridTextures;
    BOOL m_bFullPass = TRUE;
    float m_fLevelZeroTileSize = 0.0f;
    SLODTerrainValues m_values;
    BOOL m_bEnabled = FALSE;
    DWORD m_dwLastSweeps = 0;
    // What the last frame's update ran on (the view-projection, the camera,
    // the values, the pool's revision, the maps): a frame on the same whose
    // maps have all settled runs none of their steps.
    struct SFrameKey {
        bool valid = false;
        D3DXMATRIX viewProjection;
        D3DXVECTOR3 camera{0.0f, 0.0f, 0.0f};
        SLODTerrainValues values;
        DWORD revision = 0;
        std::vector<CRyLODMap*> maps;
    };
    SFrameKey m_frame;
    bool IsFrameSettled(C3DDevice* device, const D3DXVECTOR3& camera) const;
    // The base pass taken apart: the maps' slices by grid texture, then by
    // map (groups[g * maps + m] ends the slices of grid texture g and map
    // m), kept while the grid textures, the maps and their sources stay.
    struct SBasePlan {
        std::vector<CLODMapRenderer::SBaseSlice> slices;
        std::vector<std::size_t> groups;
        std::vector<int> gridIds;
        std::vector<const CLODMapRenderer*> renderers;
        std::vector<DWORD> made;
        const CLODVertexPool* pool = nullptr;
        bool valid = false;  // cleared whenever the map list changes
    };
    SBasePlan m_basePlan;
    const SBasePlan& BasePlan(const CLODVertexPool* pool);
    // How the buffers' vertices are converted, chosen for the processor.
    ELODVertexCode m_vertexCode = LODVertexCodeForProcessor();
};

class CRyLODTerrain : public CLODTerrainBase {
public:
    CRyLODTerrain() = default;
    ~CRyLODTerrain() override;

    // Opens the world index and the packs and makes the buffers; the tiles
    // load on the first Update. Reads "maxlod" and the ocean's reflection
    // and sun settings from the game options.
    bool Create(C3DDevice* device);
    void Destroy(C3DDevice* device);
    void SetOrigin(int tileX, int tileZ);
    // The camera's tile relative to the origin tile.
    void Update(int centreX, int centreZ, C3DDevice* device);
    using CLODTerrainBase::Update;
    void SetFarDistance(float farDistance);
    void SetWaterModes(C3DDevice* device, bool reflectionFull, bool shadowFull);
    bool Pick(SLODHit& hit, const SLODLine& segment) const;
    bool GetHeight(float x, float z, float& height) const;

    // The render passes.
    void RenderLayered(C3DDevice* device, const CLight* light, const CLight* landmarkLight);
    void RenderBaseOnly(C3DDevice* device, const CLight* light, const CLight* landmarkLight);
    bool RenderShadow(C3DDevice* device);
    bool RenderLit(C3DDevice* device, const CLight* terrainLight, const CLight* landmarkLight);

    // Sets the level count, as Create does from "maxlod" (tests and tools).
    void SetLevelCount(BYTE count) { m_values.levelCount = std::min<BYTE>(count, 3); }
    CRyLODMap* GetWindowMap(int column, int row) const { return m_window[row][column].get(); }
    int GetOriginX() const { return m_nOriginX; }
    int GetOriginZ() const { return m_nOriginZ; }
    int GetCentreX() const { return m_nCentreX; }
    int GetCentreZ() const { return m_nCentreZ; }
    float GetFarDistance() const { return m_fFar; }
    // Tiles loaded since creation (each load of a window slot).
    DWORD GetTileLoadCount() const { return m_dwTileLoads; }
    const SLODWorldIndex& GetWorldIndex() const { return m_worldIndex; }
    const CResourcePackSet& GetTileSet() const { return m_tiles; }
    const CResourcePackSet& GetGridTextureSet() const { return m_gridTextureSet; }
    const CModelPackSet& GetLandmarkModelSet() const { return m_landmarkModels; }
    const CResourcePackSet& GetLandmarkTextureSet() const { return m_landmarkTextures; }
    const CLODTileLoader& GetTileLoader() const { return m_loader; }
    // The world tile x of a window column: a true modulo of the width.
    int WorldTileX(int column) const;

private:
    enum EMove : int { MOVE_XM = 1, MOVE_XP = 2, MOVE_ZM = 4, MOVE_ZP = 8, MOVE_FULL = 16 };
    bool LoadWorldIndex();
    bool MoveWindow(C3DDevice* device, int centreX, int centreZ);
    bool ScrollWindow(C3DDevice* device, int move);
    bool LoadMap(C3DDevice* device, int column, int row);
    void UnloadMap(int column, int row);
    void ClearMaps();
    void RebuildMapList();
    void RegisterMapTextures(CRyLODMap& map);
    void PruneGridTextures();

    std::array<std::array<std::unique_ptr<CRyLODMap>, 3>, 3> m_window;
    int m_nOriginX = 0, m_nOriginZ = 0;
    int m_nCentreX = 0, m_nCentreZ = -50;
    SLODWorldIndex m_worldIndex;
    CModelPackSet m_landmarkModels;
    CResourcePackSet m_landmarkTextures;
    CResourcePackSet m_tiles;
    CResourcePackSet m_gridTextureSet;
    CLODTileLoader m_loader;
    C3DDevice* m_pDevice = nullptr;
    float m_fFar = 0.0f;
    DWORD m_dwTileLoads = 0;
};
