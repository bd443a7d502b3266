#include "ui/windowmanager.h"

CDxWindowManager& CDxWindowManager::GetInstance()
{
    static CDxWindowManager manager;
    return manager;
}

void CDxWindowManager::Reset()
{
    m_pFocus = m_pActive = m_pModal = nullptr;
}

void CDxWindowManager::SetScreenSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CDxWindowManager::DestroyAll()
{
    Reset();
    m_nUpdates = m_nDraws = 0;
}

CImeManager& CImeManager::GetInstance()
{
    static CImeManager manager;
    return manager;
}

void UpdateImeIndicator() {}
void DrawImeIndicator(C3DDevice&) {}
