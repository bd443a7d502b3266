// The blackout: when the player's character is knocked out the screen fades
// to black in 3 seconds, shows a message that swells in and out for 3
// seconds and fades back in 2 seconds, while music and sound fade out and
// back in. CBlackoutWindow draws it over the whole screen; CBlackoutControl
// starts, runs and ends it, and tells whether one is going on (the player
// cannot act meanwhile).
#pragma once

#include "common/currentcontext.h"
#include "mfc/string.h"
#include "ui/rybasewindow.h"

class CBlackoutWindow : public CScreenMessageWindow {
    DECLARE_DYNAMIC(CBlackoutWindow)
public:
    enum { WINDOW_ID = 30122, FADE_OUT_END = 3000, MESSAGE_END = 6000, FADE_IN_END = 8000 };

    // Over the whole parent, modal and top-most; the text is placed centred
    // and at two fifths of the height.
    using CScreenMessageWindow::Create;
    BOOL Create(CDxWindow* parent, const WCHAR* text) { return CreateOver(parent, text, WINDOW_ID); }
    void OnCreate() override;
    void OnTimer(DWORD elapsed) override;

    BOOL IsFinished() const { return m_dwElapsed > FADE_IN_END - 1; }
    float GetSoundLevel() const { return m_fSoundLevel; }

    // The black tile's alpha and the message's alpha at t milliseconds.
    static int TileAlphaAt(DWORD t);
    static int MessageAlphaAt(DWORD t);

private:
    float m_fSoundLevel = 1.0f;
};

class CBlackoutControl : public CCurrentContext<CBlackoutControl> {
public:
    // Active; sound 2313 on fields of kind 3 and 5; the own character's
    // activity is stamped and, on land, it shows action 24 (sent to the
    // server too); the window comes up when the main scene is shown.
    void Start(const WCHAR* text);
    // Every frame of the main scene: a finished window goes, and the flag
    // falls one frame after the window is gone.
    void Update();
    // Ends at once, with the sound level back to 1.
    void Stop();
    BOOL IsActive() const { return m_bActive; }
    CBlackoutWindow& GetWindow() { return m_window; }

private:
    void DestroyWindow();

    BOOL m_bActive = FALSE;
    CBlackoutWindow m_window;
};
CBlackoutControl& GetBlackoutControl();
