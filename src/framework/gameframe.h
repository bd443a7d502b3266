// The framework's game frame: the top-level window that holds the current
// scene and one pending scene request, the shared window settings (mode and
// client rectangle) and the default scene switch, update and render. The
// game's frame derives from it and replaces switch, update and render.
#pragma once

#include "common/currentcontext.h"
#include "user/mfc_wnd.h"
#include "win32/windef.h"

class C3DDevice;
class CDX3DDeviceRequirement;
class CGameScene;

// What the frame asks of the application: the class library's application
// object answers when it implements this.
class IGameFrameHost {
public:
    // Creates the game device and subsystems for the window; non-zero on
    // success, else the failure code in *code.
    virtual int InitGameDevice(HWND window, CDX3DDeviceRequirement* requirement, DWORD* code) = 0;
    // The scene class of a scene id; null for an unknown id.
    virtual CRuntimeClass* GetSceneClass(int id) = 0;
    // The device that scenes are created and drawn with (null before start-up).
    virtual C3DDevice* GetSceneDevice() = 0;
    // The device's frame begin (0: draw nothing) and end (present).
    virtual int BeginDeviceFrame() = 0;
    virtual void EndDeviceFrame() = 0;

protected:
    ~IGameFrameHost() = default;
};
// The running application as the frame's host; null when there is none or
// it is no game application.
IGameFrameHost* GetGameFrameHost();

// The window settings the frames share: the mode (non-zero: full screen) and
// the client rectangle. The application owns them; the frame's static
// accessors answer the current ones (common/currentcontext.h).
class CGameWindowSettings : public CCurrentContext<CGameWindowSettings> {
public:
    int m_nWindowMode = 0;
    RECT m_rcClient = {0, 0, 800, 600};
};

class CGameMainFrame : public CFrameWnd {
    DECLARE_DYNCREATE(CGameMainFrame)
public:
    CGameMainFrame() = default;
    ~CGameMainFrame() override;

    virtual int StartSubsystems(DWORD* code);
    // 1 when a scene of the class is current afterwards.
    virtual int ChangeScene(CRuntimeClass* sceneClass, int parameter, int force);
    virtual int OnSceneNotify(CGameScene* scene, int flag, int a, int b);
    virtual int UpdateFrame(float elapsed);
    virtual int RenderFrame();
    virtual int RenderStep1(C3DDevice*) { return 1; }
    virtual int RenderStep2(C3DDevice*) { return 1; }
    virtual int RenderStep3(C3DDevice*) { return 1; }
    virtual int RenderStep4(C3DDevice*) { return 1; }
    virtual CGameScene* GetScene() const { return m_pScene; }
    virtual int OnFrameSetCursor() { return 0; }
    virtual int GetModalLoopTimerPeriod() const { return 10; }
    // Opens a web address (8-bit, ANSI code page) in the desktop's browser;
    // 1 when it was handed over. This frame has no shell to ask.
    virtual int OpenURL(const char*) { return 0; }

    // A later request before the next update replaces an earlier one.
    void RequestScene(int id, int parameter)
    {
        m_nPendingScene = id;
        m_nPendingParam = parameter;
    }
    int GetPendingSceneId() const { return m_nPendingScene; }
    int GetPendingSceneParam() const { return m_nPendingParam; }

    // The shared window settings.
    static const RECT& GetWindowRectSetting() { return CGameWindowSettings::Current().m_rcClient; }
    static BOOL IsFullScreenSetting() { return CGameWindowSettings::Current().m_nWindowMode != 0; }
    // mode non-zero is full screen. With x and y both negative the position
    // stays and only the size changes.
    static void SetWindowSettings(int mode, int width, int height, int x, int y);

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

protected:
    void OnDestroy() override;
    // Ends and destroys the current scene (the frame is going away).
    void DropScene();

    CGameScene* m_pScene = nullptr;
    int m_nPendingScene = 0;
    int m_nPendingParam = 0;
    int m_bModalTimer = 0;
};
