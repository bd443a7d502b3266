/*
 * Copies the three sky blocks and the far distance into the object, so the caller's buffers need
 * not outlive the call.
 */
#include "world/environment/sky.h"

#include <cstring>

bool CSkyBlocks::Create(C3DDevice* device, const BYTE* blockA, float farDistance, const BYTE* blockB, const BYTE* extra)
{
    if (!device || !blockA || !blockB || !extra) return false;
    std::memcpy(m_blockA.data(), blockA, m_blockA.size());
    std::memcpy(m_blockB.data(), blockB, m_blockB.size());
    std::memcpy(m_extra.data(), extra, m_extra.size());
    m_fFarDistance = farDistance;
    m_bCreated = TRUE;
    return true;
}
