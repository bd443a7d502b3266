#include "world/sea/flatocean.h"

#include <algorithm>
#include <cmath>

bool CDXFlatOcean::Create(C3DDevice* device)
{
    m_fTime = 0.0f;
    return CDXOcean::Create(device);
}

void CDXFlatOcean::Destroy(C3DDevice* device)
{
    m_plane.Release();
    CDXOcean::Destroy(device);
}

void CDXFlatOcean::Update(float elapsed)
{
    const float period = m_pEnvironment ? m_pEnvironment->GetTimePeriod() : 50000.0f;
    m_fTime = std::fmod(m_fTime + elapsed, period);
}

void CDXFlatOcean::Draw(C3DDevice* device)
{
    ++m_nDraws;
    if (!m_pEnvironment || !device) return;
    if (const CCamera* camera = device->GetCamera()) {
        const D3DXVECTOR4& eye = camera->GetEye();
        const float r = std::max(camera->GetFar(), m_fMinimumExtent);
        const float y = GetSeaLevel();
        const D3DXVECTOR4 corners[4] = {{eye.x - r, y, eye.z - r, 1.0f},
                                        {eye.x - r, y, eye.z + r, 1.0f},
                                        {eye.x + r, y, eye.z - r, 1.0f},
                                        {eye.x + r, y, eye.z + r, 1.0f}};
        const D3DXVECTOR4 water = m_pEnvironment->GetWaterColor();
        m_plane.DrawInWorld(device, corners, D3DCOLOR_COLORVALUE(water.x, water.y, water.z, 1.0f));
    }
    m_pEnvironment->DrawOnSurface(device);
    m_pEnvironment->DrawShipsInSurface(device);
    m_pEnvironment->DrawCoastLine(device);
}
