#include "world/environment/shadow.h"

#include <cstring>

CShadow::CShadow(const BYTE* first, const BYTE* second, BOOL flag) : m_bFlag(flag)
{
    if (first) std::memcpy(m_first.data(), first, m_first.size());
    if (second) std::memcpy(m_second.data(), second, m_second.size());
}

void CShadow::SetUpReceiver(C3DDevice*, C3DObject* model)
{
    m_pReceiver = model;
    m_frame.clear();
}

void CShadow::Draw(C3DDevice*)
{
    m_lastDrawn = std::move(m_frame);
    m_frame.clear();
}
