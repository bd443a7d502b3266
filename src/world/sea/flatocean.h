// The flat ocean: the water of the land and harbour fields and of the sea
// at the lowest quality, a plane at the sea level drawn as a projected grid
// (screen-space points the vertex shader turns into view rays cut with the
// water plane), so the water covers exactly the visible part of the plane.
// How it draws on the device it finds is the technique chain of
// COceanPassList.
#pragma once

#include "world/sea/ocean.h"
#include "world/sea/oceangrid.h"
#include "world/sea/oceanpasses.h"

class CDXFlatOcean : public CDXOcean {
public:
    static constexpr UINT kColumns = 32;
    static constexpr UINT kRows = 32;

    CDXFlatOcean() = default;
    ~CDXFlatOcean() override;
    CDXFlatOcean(const CDXFlatOcean&) = delete;
    CDXFlatOcean& operator=(const CDXFlatOcean&) = delete;

    // Resets the clock, then the base's creation.
    bool Create(C3DDevice* device) override;
    void SetTileSize(float) override {}
    void SetWaveAmplitude(float) override {}
    void SetWind(float, float) override {}
    // Advances the clock; it drops by one period once past it.
    void Update(float elapsed) override;
    void Draw(C3DDevice* device) override;
    float GetHeight(const D3DXVECTOR4&) override { return 0.0f; }
    float GetNormal(const D3DXVECTOR4&, D3DXVECTOR4& normal) override
    {
        normal = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
        return 0.0f;
    }
    float GetWaterLevel() override { return 0.0f; }
    float GetTime() override { return m_fTime; }

    // The grid, then the base's targets and shaders.
    bool CreateDeviceResources(C3DDevice* device) override;
    // The base's shader, then the technique chain.
    bool CreateShaders(C3DDevice* device) override;
    void ReleaseShaders(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    void SetMinimumExtent(float extent) { m_fMinimumExtent = extent; }
    float GetMinimumExtent() const { return m_fMinimumExtent; }
    const COceanPassList& GetPassList() const { return m_passes; }
    IDirect3DVertexBuffer9* GetGridVertices() const { return m_pGridVertices; }
    IDirect3DIndexBuffer9* GetGridIndices() const { return m_pGridIndices; }

private:
    void ReleaseGrid();

    float m_fTime = 0.0f;
    float m_fMinimumExtent = 0.0f;
    IDirect3DVertexBuffer9* m_pGridVertices = nullptr;
    IDirect3DIndexBuffer9* m_pGridIndices = nullptr;
    // Whether the card runs pixel shader 2.0, as found when the shaders
    // were made.
    BOOL m_bPixelShader20 = FALSE;
    COceanPassList m_passes;
};

// Advances an ocean clock by elapsed seconds, dropping one period once past
// a period above 0.
float AdvanceOceanClock(float clock, float elapsed, float period);
