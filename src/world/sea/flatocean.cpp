/*
 * Draws a still water plane as a screen-space grid: Create zeroes the clock, Update advances it,
 * and Draw finds the visible part of the plane, fills the shader constants and hands the clock to
 * DrawGrid.
 */
#include "world/sea/flatocean.h"

CDXFlatOcean::CDXFlatOcean() : CDXGridOcean(kColumns, kRows, FlatOceanGridRows, kFlatOceanShaders) {}

bool CDXFlatOcean::Create(C3DDevice* device)
{
    m_fTime = 0.0f;
    return CDXOcean::Create(device);
}

void CDXFlatOcean::Update(float elapsed)
{
    // Without an environment the period is 0 and the clock just grows.
    m_fTime = AdvanceOceanClock(m_fTime, elapsed, m_pEnvironment ? m_pEnvironment->GetTimePeriod() : 0.0f);
}

void CDXFlatOcean::Draw(C3DDevice* device)
{
    if (!ReadyToDraw(device)) return;
    const CCamera& camera = *device->GetCamera();
    SOceanGridView view;
    BeginOceanGridView(camera, device->GetViewport(), m_fFarDistance, true, view);
    if (!LimitOceanGridBand(camera, GetSeaLevel(), m_fMinimumExtent, view)) return;
    // The scope object lives to the end of Draw, so it spans the grid's draw call too.
    const COceanSoftwareScope software(device);
    SetOceanGridConstants(device, *this, view, COceanPassList::ShoalKind(*this));
    const D3DXVECTOR4 light = m_pEnvironment->GetLightColor();
    if (HasPixelShader20()) {
        SetOceanPixelConstants(device, view, *m_pEnvironment);
        if (!m_pReflection) device->GetDevice()->SetPixelShaderConstantF(9, &light.x, 1);
    } else if (!m_pReflection) {
        SetLightTextureFactor(device, light);
    }
    DrawGrid(device, m_fTime);
}
