/*
 * Inserts flare elements in ascending position and refuses kinds outside 0 to 6; elements of equal
 * position stay in the order added.
 */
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
