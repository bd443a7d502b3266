// The four field scenes: land (scene 11), sea (12), building (13) and port
// (14). Until its world is built, the sea scene creates the scene camera
// base's least camera and a plain main renderer that draws what is added to
// it.
#pragma once

#include "scenes/buildingscene.h"
#include "scenes/landscene.h"
#include "scenes/mainscene.h"
#include "scenes/portscene.h"

// The sea scene also advances the magic scripts and owns the lightning
// flash drawn over its picture, and keeps after-images in its first effect
// manager.
class CSeaScene : public CMainScene {
    DECLARE_DYNCREATE(CSeaScene)
public:
    enum { COPY_EFFECT_SLOTS = 33, COPY_EFFECT_FRAMES = 8 };
    static constexpr float kCopyEffectRadius = 50000.0f;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int CreateWorld() override;
    int IsSeaScene() override { return 1; }
    int Update(float elapsed) override;
    int Render3D(C3DDevice* device) override;
    void OnScreenSizeChange(int width, int height) override;
    CScreenFlash& GetScreenFlash() { return m_flash; }

private:
    CScreenFlash m_flash;
};
