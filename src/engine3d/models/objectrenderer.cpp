#include "engine3d/models/objectrenderer.h"

#include "engine3d/device/device.h"
#include "engine3d/models/modelobject.h"

int C3DObjectRenderer::Add(C3DObject* object)
{
    float depth = 0.0f;
    if (!object || !object->IsVisible(m_pDevice, &depth)) return 0;
    m_sorted.emplace(depth, object);
    return 1;
}

void C3DObjectRenderer::Render()
{
    if (m_pDevice) {
        m_pDevice->SetDefaultRenderStates();
        m_pDevice->SetAlphaBlendEnable(FALSE);
        for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it) it->second->DrawOpaque(m_pDevice);
        m_pDevice->SetAlphaBlendEnable(TRUE);
        for (auto& entry : m_sorted) entry.second->DrawTranslucent(m_pDevice);
    }
    m_sorted.clear();
}
