/*
 * Add asks an object for its visibility and depth and files it by that depth; Render walks the one
 * list backwards, then forwards, and empties it even without a device, so the pointers, which are
 * not owned, must stay valid until then.
 */
#include "engine3d/models/objectrenderer.h"

#include <algorithm>

#include "engine3d/device/device.h"
#include "engine3d/models/modelobject.h"

int C3DObjectRenderer::Add(C3DObject* object)
{
    float depth = 0.0f;
    if (!object || !object->IsVisible(m_pDevice, &depth)) return 0;
    // After the entries of equal depth already there.
    const auto at =
        std::upper_bound(m_sorted.begin(), m_sorted.end(), depth, [](float d, const SEntry& e) { return d < e.depth; });
    m_sorted.insert(at, SEntry{depth, object});
    return 1;
}

void C3DObjectRenderer::Render()
{
    if (m_pDevice) {
        m_pDevice->SetDefaultRenderStates();
        m_pDevice->SetAlphaBlendEnable(FALSE);
        for (auto it = m_sorted.rbegin(); it != m_sorted.rend(); ++it) it->object->DrawOpaque(m_pDevice);
        m_pDevice->SetAlphaBlendEnable(TRUE);
        for (auto& entry : m_sorted) entry.object->DrawTranslucent(m_pDevice);
    }
    m_sorted.clear();
}
