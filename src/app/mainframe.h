// The online-game frame of the framework (start-up message, start-up error
// box) and the game's main frame: the start-up of the subsystems, the game's
// scene switch, frame update and render. Input routing, shortcuts and
// screenshots grow here later.
#pragma once

#include <memory>

#include "app/framework/gameframe.h"
#include "community/chatservices.h"

class CMMORPGBaseMainFrame : public CGameMainFrame {
    DECLARE_DYNCREATE(CMMORPGBaseMainFrame)
public:
    // Posted by the application once the frame exists: start the subsystems.
    static constexpr UINT WM_STARTUP = 0x8101;

    virtual void ShowStartupError(DWORD code);
    BOOL IsStarted() const { return m_bStarted; }

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // The start-up message: subsystems, then the first scene and the timing.
    virtual void OnStartup();

    BOOL m_bStarted = FALSE;
};

class CMainFrame : public CMMORPGBaseMainFrame {
    DECLARE_DYNCREATE(CMainFrame)
public:
    CMainFrame();
    ~CMainFrame() override;

    int StartSubsystems(DWORD* code) override;
    int ChangeScene(CRuntimeClass* sceneClass, int parameter, int force) override;
    int OnSceneNotify(CGameScene* scene, int flag, int a, int b) override;
    int UpdateFrame(float elapsed) override;
    int RenderFrame() override;
    void ShowStartupError(DWORD code) override;

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    void CreateChatWindow();
    CChatWindow* GetChatWindow() const { return m_pChatWindow.get(); }

protected:
    void OnDestroy() override;

    std::unique_ptr<CChatWindow> m_pChatWindow;
    DWORD m_dwCaptureBits = 0;
    BOOL m_bDisplayRestorePending = FALSE;
};

// The main frame while it exists.
CMainFrame* GetMainFrame();
