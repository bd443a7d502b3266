/*
 * Darkens or clears the whole back buffer through a private draw list holding at most one black
 * tile. Init must come before Update for anything to show; without a list the level still moves
 * but nothing is drawn. Each Update empties the list, moves the level and puts the tile back only
 * while the level is above zero.
 */
#include "draw2d/screenfade.h"

#include "draw2d/rydrawlink.h"
#include "engine3d/device/device.h"

namespace {

RECT BackBufferRect(C3DDevice& device)
{
    const D3DPRESENT_PARAMETERS& pp = device.GetPresentParameters();
    return RECT{0, 0, LONG(pp.BackBufferWidth), LONG(pp.BackBufferHeight)};
}

}  // namespace

CScreenFade::~CScreenFade() { Release(); }

void CScreenFade::Init(C3DDevice& device)
{
    Release();
    m_pList = new CRyDrawLink;
    m_pList->SetScreenRect(BackBufferRect(device));
    m_pList->SetOriginXY(0, 0);
    if (CRestoreManager* restore = GetRestoreManager()) restore->Register(m_pList);
    Clear();
}

void CScreenFade::Release()
{
    if (!m_pList) return;
    m_pList->RemoveAll(TRUE);
    // Unregister before deleting, or the restore manager would keep a dangling pointer.
    if (CRestoreManager* restore = GetRestoreManager()) restore->Unregister(m_pList);
    delete m_pList;
    m_pList = nullptr;
}

int CScreenFade::StepFor(float seconds)
{
    // 1000 levels in 0.35 s.
    const int step = static_cast<int>(seconds * 2.857143f * 1000.0f);
    // At 0.0001 s the product truncates to 0; the minimum of 1 keeps a fade moving.
    return step < 1 ? 1 : step;
}

void CScreenFade::Update(C3DDevice& device, float seconds)
{
    const RECT screen = BackBufferRect(device);
    if (m_pList) {
        m_pList->RemoveAll(TRUE);
        m_pList->SetScreenRect(screen);
        m_pList->SetOriginXY(0, 0);
    }
    const int step = StepFor(seconds);
    if (m_nDirection == DIRECTION_OUT) {
        m_nLevel = m_nLevel + step > LEVEL_DARK ? LEVEL_DARK : m_nLevel + step;
    } else {
        // DIRECTION_NONE also lands here and lowers the level.
        m_nLevel = m_nLevel - step < LEVEL_CLEAR ? LEVEL_CLEAR : m_nLevel - step;
    }
    if (m_nLevel != 0 && m_pList) {
        m_pList->Insert(&m_tile, 1);
        // Level 500 gives alpha 127; the shift leaves red, green and blue at zero.
        int alpha = m_nLevel * 255 / LEVEL_DARK;
        if (alpha > 255) alpha = 255;
        m_tile.SetRectColour(screen, D3DCOLOR(DWORD(alpha) << 24));
    }
}

void CScreenFade::Draw(C3DDevice& device)
{
    if (m_pList) m_pList->Draw(&device);
}

CScreenFade& GetScreenFade()
{
    static CScreenFade fade;
    return fade;
}
