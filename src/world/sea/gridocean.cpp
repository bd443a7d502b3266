/*
 * Keeps the grid buffers and the technique passes that draw a projected-grid ocean, and advances
 * ocean clocks and texture scrolls. CreateDeviceResources makes the grid before it calls the base,
 * because CreateShaders hands the grid buffers to the pass list. DrawGrid relies on the camera,
 * buffers and passes that ReadyToDraw checks, so a derived class asks that first.
 */
#include "world/sea/gridocean.h"

#include <algorithm>
#include <cmath>

float AdvanceOceanClock(float clock, float elapsed, float period)
{
    clock += elapsed;
    // At most one period is dropped per call: with period 10, clock 9.5 plus 1 gives 0.5, but plus
    // 25 gives 24.5.
    if (period > 0.0f && period < clock) clock -= period;
    return clock;
}

void AdvanceOceanTextureScroll(D3DXVECTOR4& scroll, const D3DXVECTOR4& toward, float dt)
{
    const float step = dt * 0.1f;
    // The two scrolls move alike in v and opposite in u: wind along x alone for 1 second adds 0.1
    // to x, y and w and takes 0.1 from z, which wraps from 0 to 0.9.
    const float d = (toward.z + toward.x) * step;
    scroll.x += d;
    scroll.z -= d;
    scroll.y -= (toward.z - toward.x) * step;
    scroll.w += (toward.x - toward.z) * step;
    for (float* v : {&scroll.x, &scroll.y, &scroll.z, &scroll.w}) {
        *v -= std::floor(*v);
        // A value just below a whole number can round up to it.
        if (!(*v < 1.0f) || !(*v >= 0.0f)) *v = 0.0f;
    }
}

CDXGridOcean::CDXGridOcean(UINT columns, UINT rows, GridRows gridRows, const SOceanShaderSet& shaders)
    : m_nColumns(columns), m_nRows(rows), m_gridRows(gridRows), m_shaders(shaders)
{}

CDXGridOcean::~CDXGridOcean()
{
    // The passes were built with the grid buffers, so they are released first.
    m_passes.Release();
    ReleaseGrid();
}

void CDXGridOcean::ReleaseGrid()
{
    if (m_pGridVertices) m_pGridVertices->Release();
    if (m_pGridIndices) m_pGridIndices->Release();
    m_pGridVertices = nullptr;
    m_pGridIndices = nullptr;
}

bool CDXGridOcean::CreateDeviceResources(C3DDevice* device)
{
    ReleaseGrid();
    if (!CreateOceanGrid(device, m_nColumns, m_gridRows(m_nRows), &m_pGridVertices, &m_pGridIndices)) return false;
    return CDXOcean::CreateDeviceResources(device);
}

bool CDXGridOcean::CreateShaders(C3DDevice* device)
{
    m_bPixelShader20 = m_pEnvironment && m_pEnvironment->SupportsPixelShader(device, 2, 0) ? TRUE : FALSE;
    if (!CDXOcean::CreateShaders(device)) return false;
    return m_passes.Build(device, *this, m_shaders, m_pGridVertices, m_pGridIndices);
}

void CDXGridOcean::ReleaseShaders(C3DDevice* device)
{
    m_passes.Release();
    CDXOcean::ReleaseShaders(device);
}

void CDXGridOcean::OnDestroyDevice(C3DDevice* device)
{
    ReleaseGrid();
    CDXOcean::OnDestroyDevice(device);
}

bool CDXGridOcean::ReadyToDraw(C3DDevice* device) const
{
    return device && device->GetDevice() && device->GetCamera() && m_pEnvironment && !m_passes.IsEmpty() &&
           m_pGridVertices;
}

void CDXGridOcean::SetLightTextureFactor(C3DDevice* device, const D3DXVECTOR4& light)
{
    D3DCOLOR factor = 0;
    // Light above 1 is cut before it is packed into a colour.
    SetColorFromFloats(factor, std::min(light.x, 1.0f), std::min(light.y, 1.0f), std::min(light.z, 1.0f),
                       std::min(light.w, 1.0f));
    device->SetTextureFactor(factor);
}

void CDXGridOcean::DrawGrid(C3DDevice* device, float time)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    // The strip's rows run both ways: both faces are the water's.
    device->SetCullMode(D3DCULL_NONE);
    device->SetFVF(D3DFVF_XYZ);
    device->SetStreamSource(0, m_pGridVertices, 3 * sizeof(float));
    d3d->SetIndices(m_pGridIndices);
    device->ResetTextureStages();
    device->SetDeviceTexture(0, nullptr);
    m_passes.Draw(device, *this, time, m_nColumns, m_nRows);
    // Unbinding leaves the device no reference to the index buffer after the draw.
    d3d->SetIndices(nullptr);
}
