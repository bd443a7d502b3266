/*
 * Keeps flare elements sorted by position and records at most the 64 latest draw requests,
 * dropping the oldest first.
 */
#include "world/environment/lensflare.h"

#include <algorithm>

bool CLensFlare::Create(C3DDevice* device, float strength)
{
    if (!device) return false;
    m_fStrength = strength;
    return true;
}

bool CLensFlare::AddElement(int kind, float position, float first, float second, const D3DCOLORVALUE& colour)
{
    if (kind < 0 || kind > 6) return false;
    // The comparison is strict, so an equal position goes after those already there: adding 0.5 to
    // 0.2, 0.5, 0.9 inserts before 0.9.
    const auto at = std::find_if(m_elements.begin(), m_elements.end(),
                                 [position](const SElement& e) { return e.position > position; });
    m_elements.insert(at, SElement{kind, position, first, second, colour});
    return true;
}

void CLensFlare::Draw(C3DDevice*, const D3DXVECTOR4& direction, float distance, float size, float intensity)
{
    // Only the latest draws are kept.
    if (m_draws.size() >= 64) m_draws.erase(m_draws.begin());
    m_draws.push_back({direction, distance, size, intensity});
}
