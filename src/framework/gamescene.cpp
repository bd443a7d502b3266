/*
 * Keeps the frame a scene was created with, so that NotifyFrame can forward to it, and ends the
 * scene by delete, which requires heap allocation.
 */
#include "framework/gamescene.h"

#include "framework/gameframe.h"

IMPLEMENT_DYNCREATE(CGameScene, CObject)

int CGameScene::Create(C3DDevice*, CGameMainFrame* frame, int)
{
    m_pFrame = frame;
    return 1;
}

int CGameScene::Destroy()
{
    delete this;
    return 1;
}

int CGameScene::Render(C3DDevice* device)
{
    Clear(device);
    Render3D(device);
    Render2D(device);
    return 1;
}

int CGameScene::NotifyFrame(int flag, int a, int b)
{
    if (!m_pFrame) return 0;
    return m_pFrame->OnSceneNotify(this, flag, a, b);
}
