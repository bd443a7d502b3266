// The warp in the field: when the server moves the own character within the
// field, the screen fades to black, stays black while the character is moved
// and refreshed, and fades back. CWarpInFieldWindow draws it over the whole
// screen; the warp holder starts it, follows its phases every frame of the
// main scene and ends it. While the warp is dark the main scene holds back
// the result notices and the affair queue (IsWarpEarly).
#pragma once

#include "common/currentcontext.h"
#include "ui/rybasewindow.h"

class CWarpInFieldWindow : public CScreenMessageWindow {
    DECLARE_DYNAMIC(CWarpInFieldWindow)
public:
    enum { WINDOW_ID = 30122 };
    // The phases and the times they begin at (ms since the window came).
    enum { PHASE_WAITING = 0, PHASE_DARKENING = 1, PHASE_DARK = 2, PHASE_BRIGHTENING = 3, PHASE_FINISHED = 4 };
    enum : DWORD { DARKEN_AT = 2000, DARK_AT = 3500, BRIGHTEN_AT = 6500, FINISH_AFTER = 7999 };

    // Over the whole parent, modal and top-most; a text is placed centred
    // and at two fifths of the height. The own character stops.
    using CScreenMessageWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text);
    void OnCreate() override;
    // Draws the phase the elapsed time is in, then adds the step.
    void OnTimer(DWORD elapsed) override;

    int GetPhase() const { return m_nPhase; }
    BOOL IsFinished() const { return m_dwElapsed > FINISH_AFTER; }

    // The phase, the tile's alpha and the text's alpha at t milliseconds.
    static int PhaseAt(DWORD t);
    static int TileAlphaAt(DWORD t);
    static int TextAlphaAt(DWORD t);

private:
    BOOL m_bText = FALSE;
    int m_nPhase = PHASE_WAITING;
};

// The one warp of the client. The application owns it; the functions below
// reach the current one (common/currentcontext.h).
class CWarpHolder : public CCurrentContext<CWarpHolder> {
public:
    // Active; the own character's idle stamp is now; with a main scene and
    // no window yet the window comes, shown and active, and the own
    // character stops.
    void Start(const WCHAR* text);
    // Every frame of the main scene: a finished window goes; the phase it
    // reached is noted, and on entering the dark phase the own character is
    // refreshed (its look asked for again); without a window the warp ends.
    void Update();
    // Ends it at once.
    void End();
    BOOL IsActive() const { return m_bActive; }
    // Not active, or not yet dark.
    BOOL IsEarly() const;
    int GetLastPhase() const { return m_nLastPhase; }
    CWarpInFieldWindow& GetWindow() { return m_window; }

private:
    BOOL m_bActive = FALSE;
    int m_nLastPhase = CWarpInFieldWindow::PHASE_WAITING;
    CWarpInFieldWindow m_window;
};

void StartWarp(const WCHAR* text);
void UpdateWarp();
void EndWarp();
BOOL IsWarpActive();
BOOL IsWarpEarly();
