#include "ui/windowmanager.h"

CDxWindowManager& CDxWindowManager::GetInstance()
{
    static CDxWindowManager manager;
    return manager;
}

void CDxWindowManager::Reset()
{
    m_pFocus = m_pActive = m_pModal = nullptr;
    m_modal.clear();
}

void CDxWindowManager::SetScreenSize(int width, int height)
{
    m_width = width;
    m_height = height;
}

void CDxWindowManager::DestroyAll()
{
    Reset();
    m_windows.clear();
    m_nUpdates = m_nDraws = 0;
}

void CDxWindowManager::AddWindow(CDxWindow* window)
{
    if (window) m_windows.push_back(window);
}

void CDxWindowManager::RemoveWindow(CDxWindow* window)
{
    std::erase(m_windows, window);
    PopModal(window);
    if (m_pFocus == window) m_pFocus = nullptr;
    if (m_pActive == window) m_pActive = nullptr;
}

void CDxWindowManager::PushModal(CDxWindow* window)
{
    if (!window) return;
    m_modal.push_back(window);
    m_pModal = window;
}

void CDxWindowManager::PopModal(CDxWindow* window)
{
    std::erase(m_modal, window);
    m_pModal = m_modal.empty() ? nullptr : m_modal.back();
}

int CDxWindowManager::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    return m_pFocus ? m_pFocus->OnKeyDown(key, repeat, flags) : 0;
}

int CDxWindowManager::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    return m_pFocus ? m_pFocus->OnKeyUp(key, repeat, flags) : 0;
}

int CDxWindowManager::OnChar(UINT ch, UINT repeat, UINT flags)
{
    return m_pFocus ? m_pFocus->OnChar(ch, repeat, flags) : 0;
}

CDxWindow* CDxWindowManager::HitTest(POINT point) const
{
    auto inside = [&](const CDxWindow* w) {
        return w->m_bVisible && point.x >= w->m_rect.left && point.x < w->m_rect.right && point.y >= w->m_rect.top &&
               point.y < w->m_rect.bottom;
    };
    for (auto it = m_modal.rbegin(); it != m_modal.rend(); ++it)
        if (inside(*it)) return *it;
    if (!m_modal.empty()) return nullptr;
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
        if (inside(*it)) return *it;
    return nullptr;
}

int CDxWindowManager::OnMouse(UINT message, UINT flags, POINT point)
{
    CDxWindow* hit = HitTest(point);
    int consumed = hit ? hit->OnMouse(message, flags, point) : 0;
    if (message == 0x0201 /* WM_LBUTTONDOWN */) {
        if (hit) m_pFocus = hit;
        if (m_pModal) consumed = 1;
    }
    return consumed;
}

int CDxWindowManager::OnMouseWheel(UINT flags, int delta, POINT point)
{
    if (CDxWindow* hit = HitTest(point)) return hit->OnMouseWheel(flags, delta, point);
    return m_pFocus ? m_pFocus->OnMouseWheel(flags, delta, point) : 0;
}

void CDxWindowManager::OnActivateApp(BOOL active)
{
    for (CDxWindow* w : m_windows) w->OnActivateApp(active);
}

void CDxWindowManager::OnScreenSizeChange(int width, int height)
{
    if (width == m_width && height == m_height) return;
    SetScreenSize(width, height);
    for (CDxWindow* w : m_windows) w->OnScreenSizeChange(width, height);
}

void CDxWindowManager::ReLayout()
{
    for (CDxWindow* w : m_windows) {
        const int width = w->m_rect.right - w->m_rect.left;
        const int height = w->m_rect.bottom - w->m_rect.top;
        int x = w->m_rect.left, y = w->m_rect.top;
        if (x + width > m_width) x = m_width - width;
        if (y + height > m_height) y = m_height - height;
        if (x < 0) x = 0;
        if (y < 0) y = 0;
        w->m_rect = {x, y, x + width, y + height};
    }
}

int CImeManager::ForwardMessage(UINT, WPARAM, LPARAM*) { return 1; }

CImeManager& CImeManager::GetInstance()
{
    static CImeManager manager;
    return manager;
}

void UpdateImeIndicator() {}
void DrawImeIndicator(C3DDevice&) {}
