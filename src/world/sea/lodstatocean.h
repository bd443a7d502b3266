// The ocean of the highest quality: one choppy water tile of 64 x 64 cells,
// animated once a frame from the scene's wind, drawn as a grid of patches
// of three detail levels around the camera up to a far patch distance, and
// beyond it to the horizon a screen-space grid with its own shaders. Height
// and normal queries answer on the animated surface.
#pragma once

#include <vector>

#include "engine3d/core/frustum.h"
#include "world/sea/ocean.h"
#include "world/sea/oceanpasses.h"
#include "world/sea/statisticaltile.h"

class CDXLODStatisticalOcean : public CDXOcean {
public:
    static constexpr UINT kFarColumns = 32;
    static constexpr UINT kFarRows = 32;

    CDXLODStatisticalOcean() = default;
    ~CDXLODStatisticalOcean() override;
    CDXLODStatisticalOcean(const CDXLODStatisticalOcean&) = delete;
    CDXLODStatisticalOcean& operator=(const CDXLODStatisticalOcean&) = delete;

    // Clocks to 0; gravity and the repeat period from the environment; the
    // tile made and updated once; then the base (targets, shaders,
    // buffers). False when the tile cannot be made.
    bool Create(C3DDevice* device) override;
    void SetTileSize(float size) override;
    void SetWaveAmplitude(float scale) override;
    void SetWind(float x, float z) override;
    // The wind (raised for light winds, changing at most 5 % up or 2 % down
    // of the current speed a second, turning by a tenth of the way a
    // second), the tile's size, choppiness and amplitude that follow it, the
    // texture scroll and the surface at the wave time.
    void Update(float elapsed) override;
    void Draw(C3DDevice* device) override;
    float GetHeight(const D3DXVECTOR4& position) override;
    float GetNormal(const D3DXVECTOR4& position, D3DXVECTOR4& normal) override;
    float GetWaterLevel() override { return m_fWaterLevel; }
    float GetTime() override { return m_fElapsed; }

    bool CreateDeviceResources(C3DDevice* device) override;
    // Vertex shader 1.1 and pixel shader 2.0, the base's shader and an
    // environment: the patch shaders (830, 863), the far-grid shaders (832,
    // 862) and the patch pass with its two state blocks.
    bool CreateShaders(C3DDevice* device) override;
    void ReleaseShaders(C3DDevice* device) override;
    void OnLostDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    // The camera moved into the patch grid's frame: the anchor follows the
    // camera in whole tiles; false without a camera on the device.
    bool SetupPatchCamera(C3DDevice* device, CCamera& out);
    void SetShaderConstants(C3DDevice* device, const CCamera& camera);

    // What a frame's drawing decided, for the scene's checks.
    struct SDrawStats {
        int patches[3] = {0, 0, 0};  // patches drawn per level
        bool farGrid = false;
        float bandLow = 0.0f, bandHigh = 0.0f;  // the patches' band
        float farLow = 0.0f, farHigh = 0.0f;    // the far grid's rows
    };
    const SDrawStats& GetDrawStats() const { return m_stats; }

    const CChoppyWaterTile& GetTile() const { return m_tile; }
    float GetTileSize() const { return m_fTileSize; }
    float GetAmplitude() const { return m_fAmplitude; }
    float GetChoppiness() const { return m_fChoppiness; }
    const D3DXVECTOR4& GetCurrentWind() const { return m_wind; }
    float GetWaveTime() const { return m_fWaveTime; }
    float GetLevelDistance(int i) const { return m_fLevelDistance[i]; }
    const D3DXVECTOR4& GetAnchor() const { return m_anchor; }
    const D3DXVECTOR4& GetTextureScroll() const { return m_scroll; }
    const std::vector<SOceanPass>& GetPasses() const { return m_passes; }
    IDirect3DVertexBuffer9* GetPatchVertices() const { return m_pPatchVertices; }
    IDirect3DIndexBuffer9* GetPatchIndices() const { return m_pPatchIndices; }
    IDirect3DVertexBuffer9* GetFarVertices() const { return m_pFarVertices; }
    IDirect3DIndexBuffer9* GetFarIndices() const { return m_pFarIndices; }
    IDirect3DVertexShader9* GetFarVertexShader() const { return m_pFarVertexShader; }

    // The far grid's strip: (m - 1)(2 n + 1) - 1 indices.
    static std::vector<WORD> FarGridIndices(UINT columns, UINT rows);
    // The level of a patch at depth d along the view.
    int LevelAt(float depth) const;

private:
    void ReleaseBuffers();
    void ReleasePasses();
    void DrawPatches(C3DDevice* device, const CCamera& camera);
    void DrawFarGrid(C3DDevice* device, const CCamera& camera);

    CChoppyWaterTile m_tile;
    IDirect3DVertexBuffer9* m_pPatchVertices = nullptr;
    IDirect3DIndexBuffer9* m_pPatchIndices = nullptr;
    int m_bFirstUpdate = 1;
    UINT m_nGrid = 64;
    float m_fTileSize = 6000.0f;
    float m_fAmplitude = 4.8225e-9f;
    float m_fChoppiness = 1.0f;
    D3DXVECTOR4 m_wind{500.0f, 0.0f, 0.0f, 0.0f};
    float m_fLevelDistance[3] = {15000.0f, 30000.0f, 60000.0f};
    float m_fElapsed = 0.0f;
    float m_fWaveTime = 0.0f;
    float m_fWaterLevel = 0.0f;
    D3DXVECTOR4 m_anchor{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 m_scroll{0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<SOceanPass> m_passes;
    IDirect3DVertexBuffer9* m_pFarVertices = nullptr;
    IDirect3DIndexBuffer9* m_pFarIndices = nullptr;
    IDirect3DVertexShader9* m_pFarVertexShader = nullptr;
    IDirect3DPixelShader9* m_pFarPixelShader = nullptr;
    UINT m_nFarColumns = kFarColumns;
    UINT m_nFarRows = kFarRows;
    SDrawStats m_stats;
};
