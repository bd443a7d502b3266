#include "draw2d/drawmanagers.h"

int CDxCursorManager::Load(C3DDevice& device)
{
    m_bLoaded = device.GetDevice() != nullptr;
    m_nApplied = -1;
    return m_bLoaded ? 1 : 0;
}

void CDxCursorManager::SetPosition(C3DDevice& device, POINT screen)
{
    if (IDirect3DDevice9* d3d = device.GetDevice()) d3d->SetCursorPosition(screen.x, screen.y, 0);
}

int CDxCursorManager::ApplyCursorKind(C3DDevice&)
{
    // No cursor images yet: nothing to give the device.
    m_nApplied = m_nKind;
    return 1;
}

void CDxCursorManager::Destroy()
{
    m_bLoaded = FALSE;
    m_nApplied = -1;
}

CDxCursorManager& GetCursorManager()
{
    static CDxCursorManager manager;
    return manager;
}

void CScreenFade::Init(C3DDevice& device)
{
    const D3DPRESENT_PARAMETERS& pp = device.GetPresentParameters();
    m_width = pp.BackBufferWidth;
    m_height = pp.BackBufferHeight;
    m_fDarkness = m_fTarget = 0.0f;
    m_fRate = 0.0f;
}

void CScreenFade::StartFade(float target, float seconds)
{
    m_fTarget = target;
    m_fRate = seconds > 0.0f ? 1.0f / seconds : 0.0f;
    if (m_fRate == 0.0f) m_fDarkness = target;
}

void CScreenFade::Advance(float seconds)
{
    const float step = m_fRate * seconds;
    if (m_fDarkness < m_fTarget) {
        m_fDarkness = m_fDarkness + step > m_fTarget ? m_fTarget : m_fDarkness + step;
    } else if (m_fDarkness > m_fTarget) {
        m_fDarkness = m_fDarkness - step < m_fTarget ? m_fTarget : m_fDarkness - step;
    }
}

CScreenFade& GetScreenFade()
{
    static CScreenFade fade;
    return fade;
}

void ResetDrawGlobals() {}
void RebuildDrawGlobals() {}
void ReleaseDrawGlobals() {}

int ShowTooltip(const RECT&, const WCHAR*) { return 0; }
