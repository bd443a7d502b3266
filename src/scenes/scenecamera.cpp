/*
 * Holds an orbit camera's distance and angles and changes them on input. The wheel goes through
 * Zoom, and dragging through Rotate to the virtual SetAngles, where a derived camera can step in;
 * its Update then places the view.
 */
#include "scenes/scenecamera.h"

#include "data/datacontext.h"
#include "data/gamecore.h"
#include "user/winuser.h"

CSceneCamera::CSceneCamera(CMainScene* scene) : m_pScene(scene)
{
    m_eye = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    m_target = D3DXVECTOR4(0.0f, 0.0f, -1.0f, 1.0f);
    m_up = D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f);
    SetProjection(kFieldOfView, 1.0f, kNear, kFar);
    UpdateView();
}

float WrapSceneAngle(float angle)
{
    // An angle of 3.5 becomes about -2.78, and exactly -pi becomes pi.
    if (angle > D3DX_PI)
        angle -= 2.0f * D3DX_PI;
    else if (angle <= -D3DX_PI)
        angle += 2.0f * D3DX_PI;
    return angle;
}

void CSceneCamera::Zoom(float change)
{
    m_fDistance += change;
    if (m_fDistance >= GetMaxDistance()) m_fDistance = GetMaxDistance();
    // Checked last, so the minimum wins if the limits ever cross.
    if (m_fDistance < GetMinDistance()) m_fDistance = GetMinDistance();
}

void CSceneCamera::Rotate(const D3DXVECTOR4& delta, BOOL keepFollow)
{
    const D3DXVECTOR4 angles(WrapSceneAngle(m_angles.x + delta.x), WrapSceneAngle(m_angles.y + delta.y),
                             WrapSceneAngle(m_angles.z + delta.z), WrapSceneAngle(m_angles.w + delta.w));
    SetAngles(angles, keepFollow);
}

int CSceneCamera::OnMouseWheel(UINT flags, int delta, int, int)
{
    if (!(flags & MK_CONTROL)) return 0;
    // One forward notch of 120 at distance 1000 asks for -1 * 0.04 * 1000 = -40, before Zoom
    // applies the limits.
    Zoom(float(-delta) / 120.0f * kZoomPerNotch * m_fDistance);
    return 1;
}

void CSceneCamera::StartTransitionTo(const D3DXVECTOR4&, const D3DXVECTOR4&, DWORD) {}
void CSceneCamera::StartTransition(float, float, DWORD) {}
void CSceneCamera::EndTransition(DWORD) {}

BOOL CSceneCamera::HasCharacter() const
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    return core && core->FindCharacter(core->GetMyCharacterId()) ? TRUE : FALSE;
}

void CSceneCamera::SetAngles(const D3DXVECTOR4& angles, BOOL) { m_angles = angles; }
