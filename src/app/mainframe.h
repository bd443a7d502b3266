// The online-game frame of the framework (start-up message, worker messages,
// start-up error box, background, the modal-loop timer) and the game's main
// frame: the start-up of the subsystems, the game's scene switch, frame
// update and render, placement, input routing to the result notices, the
// game's windows and the scene, cursor, activation, screen size, exit, the
// keyboard shortcuts and the chat operations (shortcuts.cpp, chatops.cpp)
// and screenshots.
#pragma once

#include <memory>
#include <string>

#include "common/currentcontext.h"
#include "app/appaccess.h"
#include "framework/gameframe.h"
#include "app/shortcuts.h"
#include "community/chatservices.h"
#include "mfc/string.h"

class CBaseScene;
class CDxWindowManager;
class CMainScene;

// Where the frame goes in the work area: the stored client rectangle's
// top-left corner when the window of size (width, height) fits there, moved
// inside the work area when it sticks out, centred when the rectangle is
// empty or lies entirely outside.
POINT PlaceFrameInWorkArea(const RECT& work, const RECT& stored, int width, int height);

// The framework's online-game frame. It also handles the messages every
// game frame of the framework shares: painting, close in full screen, the
// end of the session, the cursor, the modal-loop timer, the middle double
// click, the non-client clicks and the file-read completions.
class CMMORPGBaseMainFrame : public CGameMainFrame {
    DECLARE_DYNCREATE(CMMORPGBaseMainFrame)
public:
    // Posted by the application once the frame exists: start the subsystems.
    static constexpr UINT WM_STARTUP = 0x8101;
    // Posted by the workers.
    static constexpr UINT WM_FILE_READ = 0x8001;
    static constexpr UINT WM_WEB_RESULT = 0x8201;
    static constexpr UINT WM_WEB_IGNORED = 0x8202;
    static constexpr UINT WM_PRIVATE_IGNORED = 0x8301;
    static constexpr UINT WM_SYSTEM_REPORT = 0x8401;
    static constexpr UINT_PTR MODAL_LOOP_TIMER = 20030114;

    virtual void ShowStartupError(DWORD code);
    // Opens a file or address with its program; 0 when none is associated
    // (the application's fallback opener gets the path).
    virtual int OpenWithShell(const char* path);
    int OpenURL(const char* address) override { return OpenWithShell(address); }
    int OnFrameSetCursor() override;
    BOOL IsStarted() const { return m_bStarted; }
    BOOL IsModalLoopTimerRunning() const { return m_bModalTimer; }

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

protected:
    // The start-up message: subsystems, then the first scene and the timing.
    virtual void OnStartup();
    void StartModalLoopTimer();
    void StopModalLoopTimer();

    int OnCreate(LPCREATESTRUCTA lpCreateStruct) override;
    void OnDestroy() override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(HDC hdc) override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    BOOL OnQueryEndSession() override;
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnEnterMenuLoop(BOOL bIsTrackPopupMenu) override;
    void OnExitMenuLoop(BOOL bIsTrackPopupMenu) override;
    void OnEnterSizeMove() override;
    void OnExitSizeMove() override;
    void OnMButtonDblClk(UINT nFlags, CPoint point) override;
    void OnNcLButtonDown(UINT nHitTest, CPoint point) override;
    void OnNcRButtonDown(UINT nHitTest, CPoint point) override;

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

    BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;

    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int OnFrameSetCursor() override;
    void ShowStartupError(DWORD code) override;

    // The current scene when it is of that kind, else null.
    CBaseScene* GetBaseScene() const;
    CMainScene* GetMainScene() const;
    CGameScene* GetPrepareScene() const;

    void CreateChatWindow();
    CChatWindow* GetChatWindow() const { return m_pChatWindow.get(); }
    DWORD GetCaptureBits() const { return m_dwCaptureBits; }
    BOOL IsDisplayRestorePending() const { return m_bDisplayRestorePending; }

    // Keyboard shortcuts (shortcuts.cpp): runs an action code of the
    // shortcut table; the answer ends the key message when non-zero.
    int RunShortcutAction(int action);
    // Whether a modal game window is shown.
    static BOOL IsModalShown();

    // Chat and GM operations (chatops.cpp).
    int FocusChatInput();
    int StartWhisper(const CString& name);
    int IsChatInputFocused() const;
    void CollapseChatWindow();
    void RestoreChatWindow();
    int SetGmChatPartner(int kind, const CString& partner);
    int EndCommandWindows();
    void ClearGmChatState();
    void ResetGmChatState();
    int NotifyGmCallWindows(int started);
    void AddGmChatLine(int fromPartner, const CString& text);
    // The chat modes: whether one is available now (with its target), and
    // the next available one from the current mode in steps of +1 or -1.
    BOOL IsChatModeAvailable(int mode, CString* target) const;
    int StepChatMode(int step);
    // Chat room n's mode (2 + n) when the room counts.
    void SetChatRoomMode(int room);

    // Screenshots: the request the shortcut keys make and the render step
    // takes (kept by the application); the shot of a back buffer read into
    // memory (rows in file order, padded to 4 bytes).
    void RequestScreenshot(int namePlates, int hideWindows);
    BOOL IsScreenshotRequested() const;
    void ClearScreenshotRequest();
    int GetScreenshotOption(int index) const;
    int SaveScreenshot(const BYTE* pixels, int width, int height);
    // Reads the device's back buffer and saves it; 0 when it cannot.
    int TakeScreenshot(C3DDevice& device);
    // The finished frame as a bitmap file at path (the input script's
    // screenshots); 1 when written.
    int SaveFrameFile(C3DDevice& device, const std::string& path);

protected:
    int OnCreate(LPCREATESTRUCTA lpCreateStruct) override;
    void OnDestroy() override;
    void OnActivateApp(BOOL bActive, DWORD dwThreadID) override;
    void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnSettingChange(UINT uFlags, LPCSTR lpszSection) override;
    void OnSize(UINT nType, int cx, int cy) override;
    void OnGetMinMaxInfo(MINMAXINFO* lpMMI) override;
    void OnCancelMode() override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSysKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnRButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMButtonDown(UINT nFlags, CPoint point) override;
    void OnMButtonUp(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // The desktop's close request for a window: the game's own quit, after
    // which the client ends instead of going back to the title.
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    // The exit command by connection phase.
    void OnAppExit();

    // Sets or clears a capture bit, capturing the mouse while any is set.
    void PressButton(DWORD bit);
    void ReleaseButton(DWORD bit);
    // The window manager's entry point, then the scene's mouse handler;
    // default handling when neither consumed the message.
    void RouteMouse(int (CDxWindowManager::*windows)(UINT, POINT), UINT flags, CPoint point,
                    int (CGameScene::*handler)(UINT, int, int));

    std::unique_ptr<CChatWindow> m_pChatWindow;
    DWORD m_dwCaptureBits = 0;
    BOOL m_bDisplayRestorePending = FALSE;
    // Whether the current field scene's coming into play was logged.
    BOOL m_bPlayLogged = FALSE;
    // The window was asked to close: the client ends once it has left the
    // game, where the quit command alone goes back to the title.
    BOOL m_bEndAfterLeaving = FALSE;

private:
    // Last: GetMainFrame answers this frame while its members live.
    CCurrentRegistration<CMainFrame> m_current{this};
};
