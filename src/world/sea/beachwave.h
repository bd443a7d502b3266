// The surf of the sea scene: translucent quads lying on the water along
// every coast line near the camera. Each terrain cell within the cell
// radius of the camera keeps its live waves; a wave is born on a stretch of
// coast, slides about its own depth towards the coast while it fades in and
// out and dies after 5 seconds, and every 2 seconds each cell starts a new
// set on all of its coast lines. All waves are written into one dynamic
// vertex buffer a frame (at most 1000 quads) and drawn with one call.
#pragma once

#include <list>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/device/device.h"
#include "world/terrain/lodmap.h"

class CCamera;
class CRyLODTerrain;

struct SBeachWaveVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};
static_assert(sizeof(SBeachWaveVertex) == 24, "a surf vertex is 24 bytes");
inline constexpr DWORD BEACH_WAVE_FVF = 0x142;

// One wave; planar vectors hold z first, then x.
struct SBeachWave {
    float originZ = 0.0f, originX = 0.0f;
    float widthZ = 0.0f, widthX = 0.0f;
    float runZ = 0.0f, runX = 0.0f;
    float age = 0.0f;
    int flip = 0;

    // False (nothing set) for a segment without horizontal length.
    bool SetFromSegment(const SLODSegment& segment, bool initial);
    // Six vertices (two triangles); false when the front edge is invisible.
    bool WriteQuad(SBeachWaveVertex* out) const;
};

class CBeachCell {
public:
    CBeachCell() = default;
    CBeachCell(CLODMap* map, const CLODCell* cell) : m_pMap(map), m_pCell(cell) {}

    void SpawnWaves(const SLODVertex* vertices, float waterLevel, bool initial, BYTE levelCount);
    // The waves of the coast segments: one per segment up to 6000 long,
    // longer ones cut into pieces of about 2400.
    void SpawnFromSegments(const std::vector<SLODSegment>& segments, bool initial);
    void Update(float seconds, const SLODVertex* vertices, float waterLevel, BYTE levelCount);
    // False once the quad count reaches the capacity.
    bool WriteVertices(SBeachWaveVertex* out, DWORD& quadCount, DWORD capacity) const;

    CLODMap* GetMap() const { return m_pMap; }
    const CLODCell* GetCell() const { return m_pCell; }
    float GetTimer() const { return m_fTimer; }
    const std::vector<SBeachWave>& GetWaves() const { return m_waves; }

private:
    CLODMap* m_pMap = nullptr;
    const CLODCell* m_pCell = nullptr;
    float m_fTimer = 0.0f;
    // Oldest first; the room stays as waves die and are born.
    std::vector<SBeachWave> m_waves;
    // The coast of the last spawn; its room is kept for the next.
    std::vector<SLODSegment> m_segments;
};

class CBeachWave : public CDXDeviceMemory {
public:
    static constexpr DWORD CAPACITY = 1000;
    static constexpr float CELL_RADIUS = 200000.0f;

    CBeachWave() = default;
    CBeachWave(const CBeachWave&) = delete;
    CBeachWave& operator=(const CBeachWave&) = delete;
    ~CBeachWave() override;

    // Loads the wave picture (data file 62) and makes the vertex buffer.
    bool Create(C3DDevice* device);
    void Release();
    bool CreateVertexBuffer(C3DDevice* device);
    void ReleaseVertexBuffer();
    void AdvanceTime(float seconds) { m_fTime += seconds; }
    // foam: the applied wave setting is on.
    void Update(const CCamera* camera, const CRyLODTerrain* terrain, float waterLevel, bool foam);
    // The same around a position (the camera's eye).
    void UpdateAt(const D3DXVECTOR3& eye, const CRyLODTerrain* terrain, float waterLevel, bool foam);
    void Render(C3DDevice* device);

    void OnLostDevice(C3DDevice*) override { ReleaseVertexBuffer(); }
    int OnResetDevice(C3DDevice* device) override { return CreateVertexBuffer(device) ? 1 : 0; }
    void OnDestroyDevice(C3DDevice*) override { ReleaseVertexBuffer(); }

    DWORD GetQuadCount() const { return m_dwQuads; }
    float GetAccumulatedTime() const { return m_fTime; }
    const std::list<CBeachCell>& GetCells() const { return m_cells; }
    bool HasTexture() const { return m_pTexture != nullptr; }
    bool HasVertexBuffer() const { return m_pVertices != nullptr; }

private:
    void FillVertexBuffer();

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    C3DResource* m_pTexture = nullptr;
    std::list<CBeachCell> m_cells;
    // The cells near the eye of one map, kept for its room.
    std::vector<CLODCell*> m_near;
    DWORD m_dwCapacity = CAPACITY;
    DWORD m_dwQuads = 0;
    float m_fRadius = CELL_RADIUS;
    float m_fTime = 0.0f;
};
