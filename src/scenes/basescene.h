// The scene base of the game: every scene of the client derives from
// CBaseScene. It adds to the framework's scene a full-screen draw list for
// the scene's own primitives, the back-buffer clear, the default cursor, a
// time stamp for the start-up scenes' waits, and the fatal-warning machine:
// a fatal warning in the warning queue preempts whatever the scene does,
// shows in a confirm box while the screen fade is held clear, and once the
// player has read it the client goes to the error scene.
#pragma once

#include "framework/gamescene.h"
#include "scenes/warningqueue.h"
#include "ui/messagebox.h"

class CRyDrawLink;

class CBaseScene : public CGameScene {
    DECLARE_DYNCREATE(CBaseScene)
public:
    // The scene states of the fatal-warning machine; the main scene and the
    // end scenes use the values from 4 up for their own steps.
    enum { STATE_IDLE = 0, STATE_WARNING_PENDING = 1, STATE_WARNING_SHOWN = 2, STATE_WARNING_CLOSED = 3 };

    CBaseScene() = default;
    ~CBaseScene() override;

    // The ready flag is the answer; no camera is current on the device.
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    int Destroy() override;
    // The scene draw list is made; state 0; the latency monitor starts over.
    void Start(int parameter) override;
    // The warning box and the scene draw list go.
    void End() override;
    // The fatal-warning machine.
    int Update(float elapsed) override;
    // Render3D, then Render2D unless the interface is hidden for a
    // screenshot (the frame calls Clear itself).
    int Render(C3DDevice* device) override;
    int Clear(C3DDevice* device) override;
    // The scene draw list.
    int Render2D(C3DDevice* device) override;
    void OnScreenSizeChange(int width, int height) override;

    virtual int ReservedQuery() { return 1; }
    // Called by the frame before Render.
    virtual int BeginRender(C3DDevice*) { return 1; }
    // Colour, depth and stencil to black, depth 1, stencil 0.
    virtual int ClearTarget(C3DDevice* device);
    // Cursor kind 0.
    virtual void UpdateCursor();

    void StampTime();
    // The stamp is older than the application's time-out.
    BOOL IsStampOlderThanTimeout() const;

    int GetState() const { return m_nState; }
    int IsReady() const { return m_bReady; }
    CRyDrawLink* GetSceneDrawList() const { return m_pDrawList; }
    CErrorSceneWindow& GetWarningBox() { return m_warningBox; }
    const CWarningMessageElement& GetWarning() const { return m_warning; }

protected:
    // Clears with the flags (D3DCLEAR_*) to black, depth 1, stencil 0.
    static void ClearDevice(C3DDevice* device, DWORD flags);
    void ReleaseDrawList();
    // Shows the warning copy in the warning box; FALSE when the box cannot
    // be made.
    BOOL ShowWarningBox();
    static void OnWarningBoxAnswer(void* user);

    int m_nState = STATE_IDLE;
    int m_bReady = 1;
    DWORD m_dwStamp = 0;
    CRyDrawLink* m_pDrawList = nullptr;
    CErrorSceneWindow m_warningBox;
    CWarningMessageElement m_warning;
};

// The frame's screen rectangle moved to the origin.
void GetScreenRect(RECT* out);
