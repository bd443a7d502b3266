/*
 * Places the harbour view once at construction, since its empty Update never moves it afterwards.
 */
#include "scenes/portcamera.h"

CPortSceneCamera::CPortSceneCamera(CMainScene* scene) : CSceneCamera(scene)
{
    m_fDistance = kDistance;
    SetProjection(kFieldOfView, m_aspect, kNear, kFar);
    SetEyeAndTarget(D3DXVECTOR4(51500.0f, 9900.0f, 5000.0f, 1.0f), D3DXVECTOR4(25800.0f, -3200.0f, 57900.0f, 1.0f));
}
