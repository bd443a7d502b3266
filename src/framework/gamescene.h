// The base of every scene: the default of every operation the main frame
// calls. Scenes are created from their run-time class by the frame.
#pragma once

#include "mfc/object.h"
#include "win32/windef.h"

class C3DDevice;
class CGameMainFrame;

class CGameScene : public CObject {
    DECLARE_DYNCREATE(CGameScene)
public:
    CGameScene() = default;
    ~CGameScene() override = default;

    void Serialize(CArchive&) override {}
    // Binds the scene to its frame and builds it; non-zero on success.
    virtual int Create(C3DDevice* device, CGameMainFrame* frame, int parameter);
    // Deletes the scene object; the scene must not be touched afterwards.
    virtual int Destroy();
    virtual void Start(int parameter) { (void)parameter; }
    virtual void End() {}
    virtual int Update(float elapsed)
    {
        (void)elapsed;
        return 1;
    }
    // Clear, Render3D and Render2D in this order.
    virtual int Render(C3DDevice* device);
    virtual int Clear(C3DDevice*) { return 1; }
    virtual int Render3D(C3DDevice*) { return 1; }
    virtual int Render2D(C3DDevice*) { return 1; }
    // Passes a notice to the owning frame; 0 without a frame.
    virtual int NotifyFrame(int flag, int a, int b);
    virtual int OnKeyDown(UINT, UINT, UINT) { return 0; }
    virtual int OnKeyUp(UINT, UINT, UINT) { return 0; }
    virtual int OnLButtonDown(UINT, int, int) { return 0; }
    virtual int OnLButtonUp(UINT, int, int) { return 0; }
    virtual int OnLButtonDblClk(UINT, int, int) { return 0; }
    virtual int OnMButtonDown(UINT, int, int) { return 0; }
    virtual int OnMButtonUp(UINT, int, int) { return 0; }
    virtual int OnMButtonDblClk(UINT, int, int) { return 0; }
    virtual int OnRButtonDown(UINT, int, int) { return 0; }
    virtual int OnRButtonUp(UINT, int, int) { return 0; }
    virtual int OnRButtonDblClk(UINT, int, int) { return 0; }
    virtual int OnMouseMove(UINT, int, int) { return 0; }
    virtual int OnMouseWheel(UINT, int, int, int) { return 0; }
    virtual void OnActivateApp(BOOL) {}
    virtual void OnCancelMode() {}
    virtual void OnScreenSizeChange(int, int) {}

    // Asks the frame for the scene with that id on its next update.
    int RequestSceneChange(int id, int parameter) { return NotifyFrame(0, id, parameter); }
    CGameMainFrame* GetFrame() const { return m_pFrame; }

protected:
    CGameMainFrame* m_pFrame = nullptr;
};
