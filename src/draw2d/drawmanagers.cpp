#include "draw2d/drawmanagers.h"

int CFontManager::Init()
{
    m_bReady = TRUE;
    return 1;
}

CFontManager& GetFontManager()
{
    static CFontManager manager;
    return manager;
}

int CFontCache::Init(C3DDevice& device)
{
    Destroy();
    IDirect3DDevice9* d3d = device.GetDevice();
    if (!d3d) return 0;
    for (int i = 0; i < m_nPages; ++i) {
        IDirect3DTexture9* page = nullptr;
        if (FAILED(d3d->CreateTexture(m_nPageSize, m_nPageSize, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &page,
                                      nullptr)) ||
            !page) {
            Destroy();
            return 0;
        }
        m_pages.push_back(page);
    }
    return 1;
}

void CFontCache::Destroy()
{
    for (IDirect3DTexture9* page : m_pages) page->Release();
    m_pages.clear();
}

CFontCache& GetFontCache()
{
    static CFontCache cache(2, 512);
    return cache;
}

CFontCache& GetNamePlateFontCache()
{
    static CFontCache cache(1, 256);
    return cache;
}

int CRyGraphicManager::Init(C3DDevice& device)
{
    m_bReady = device.GetDevice() != nullptr;
    return m_bReady ? 1 : 0;
}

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

CStillCaches& GetStillCaches()
{
    static CStillCaches caches;
    return caches;
}

void ResetDrawGlobals() {}
void RebuildDrawGlobals() {}
void ReleaseDrawGlobals() {}
