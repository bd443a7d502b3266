#include "world/environment/seasky.h"

#include <algorithm>

bool CLensFlare::AddElement(int kind, float position, float first, float second, const D3DXVECTOR4& colour)
{
    if (kind < 0 || kind > 6) return false;
    const auto at = std::find_if(m_elements.begin(), m_elements.end(),
                                 [position](const SElement& e) { return e.position > position; });
    m_elements.insert(at, SElement{kind, position, first, second, colour});
    return true;
}

void SkyManager::Draw(C3DDevice* device)
{
    ++m_nDraws;
    if (!device || !device->GetDevice()) return;
    D3DVIEWPORT9 viewport{};
    if (FAILED(device->GetDevice()->GetViewport(&viewport))) return;
    const float left = static_cast<float>(viewport.X), top = static_cast<float>(viewport.Y);
    const float right = left + static_cast<float>(viewport.Width), bottom = top + static_cast<float>(viewport.Height);
    const float corners[4][2] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
    const D3DXVECTOR4 low = GetColorAt(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f));
    const D3DCOLOR zenith = D3DCOLOR_COLORVALUE(0.2f, 0.38f, 0.72f, 1.0f);
    const D3DCOLOR horizon = D3DCOLOR_COLORVALUE(low.x, low.y, low.z, 1.0f);
    const D3DCOLOR colours[4] = {zenith, horizon, zenith, horizon};
    m_backdrop.DrawOnScreen(device, corners, colours);
}
