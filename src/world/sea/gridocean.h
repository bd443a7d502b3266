// What the flat and simple wave oceans share: a projected grid of points in
// screen space, the technique chain that draws it and the device resources
// both keep. A derived ocean gives its grid's size and rows and its
// shader set; it fills the frame's constants and calls DrawGrid.
#pragma once

#include <vector>

#include "world/sea/ocean.h"
#include "world/sea/oceangrid.h"
#include "world/sea/oceanpasses.h"

class CDXGridOcean : public CDXOcean {
public:
    ~CDXGridOcean() override;
    CDXGridOcean(const CDXGridOcean&) = delete;
    CDXGridOcean& operator=(const CDXGridOcean&) = delete;

    // The grid, then the base's targets and shaders.
    bool CreateDeviceResources(C3DDevice* device) override;
    // The base's shader, then the technique chain.
    bool CreateShaders(C3DDevice* device) override;
    void ReleaseShaders(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    const COceanPassList& GetPassList() const { return m_passes; }
    IDirect3DVertexBuffer9* GetGridVertices() const { return m_pGridVertices; }
    IDirect3DIndexBuffer9* GetGridIndices() const { return m_pGridIndices; }

protected:
    using GridRows = std::vector<float> (*)(UINT rows);
    CDXGridOcean(UINT columns, UINT rows, GridRows gridRows, const SOceanShaderSet& shaders);

    // A device with a camera, the environment, a built chain and the grid.
    bool ReadyToDraw(C3DDevice* device) const;
    // Whether the card runs pixel shader 2.0, as found when the shaders
    // were made.
    bool HasPixelShader20() const { return m_bPixelShader20 != FALSE; }
    // The light's colour, each channel at most 1, as the texture factor the
    // fixed-function water is lit by.
    static void SetLightTextureFactor(C3DDevice* device, const D3DXVECTOR4& light);
    // The strip over the grid through every pass of the chain, both faces.
    void DrawGrid(C3DDevice* device, float time);

private:
    void ReleaseGrid();

    UINT m_nColumns;
    UINT m_nRows;
    GridRows m_gridRows;
    SOceanShaderSet m_shaders;
    IDirect3DVertexBuffer9* m_pGridVertices = nullptr;
    IDirect3DIndexBuffer9* m_pGridIndices = nullptr;
    BOOL m_bPixelShader20 = FALSE;
    COceanPassList m_passes;
};

// Advances an ocean clock by elapsed seconds, dropping one period once past
// a period above 0.
float AdvanceOceanClock(float clock, float elapsed, float period);
// Moves the two scrolls of the ocean texture (u, v, u, v) with the unit
// wind direction over dt seconds, each kept in [0, 1).
void AdvanceOceanTextureScroll(D3DXVECTOR4& scroll, const D3DXVECTOR4& toward, float dt);
