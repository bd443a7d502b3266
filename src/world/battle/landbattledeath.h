// The own character's fall in a land battle: the screen fades to black, an
// optional line of text swells and fades over the black, the character is
// moved to its respawn point while the screen is black, and the picture
// fades back. CLandBattlePCDeathWindow draws it over the whole screen; the
// holder starts it (the delayed command of the fall), follows its phases
// from the main scene's frame and ends it.
#pragma once

#include <array>

#include "common/currentcontext.h"
#include "ui/rybasewindow.h"

class C3DResource;

class CLandBattlePCDeathWindow : public CScreenMessageWindow {
    DECLARE_DYNAMIC(CLandBattlePCDeathWindow)
public:
    enum { WINDOW_ID = 30122 };
    enum { PHASE_NONE = 0, PHASE_DARKENING = 1, PHASE_DARK = 2, PHASE_BRIGHTENING = 3, PHASE_FINISHED = 4 };
    enum : DWORD { DARK_AT = 500, BRIGHTEN_AT = 3500, CLEAR_AT = 4000, FINISH_AFTER = 3999 };

    // Over the whole parent (the window manager's root), modal and
    // top-most; a text is placed centred and at two fifths of the height.
    BOOL Open(CDxWindow* parent, const WCHAR* text);
    // Time 0, fade marker 1.
    void OnCreate() override;
    // The veil (and over the black the text) of the time before this step,
    // then the step is added.
    void OnTimer(DWORD elapsed) override;

    int GetPhase() const { return m_nPhase; }
    BOOL IsFinished() const { return m_dwElapsed > FINISH_AFTER; }
    float GetFadeMarker() const { return m_fFadeMarker; }

    // The phase, the veil's alpha and the text's alpha at t milliseconds.
    static int PhaseAt(DWORD t);
    static int VeilAlphaAt(DWORD t);
    static int TextAlphaAt(DWORD t);

private:
    BOOL m_bText = FALSE;
    float m_fFadeMarker = 1.0f;
    int m_nPhase = PHASE_NONE;
};

// The one death window of the client. The application owns it;
// GetLandBattleWindowHolder answers the current one.
class CLandBattleWindowHolder : public CCurrentContext<CLandBattleWindowHolder> {
public:
    // Active; the own character's fall is stamped now; with a main scene
    // and no window yet the window comes, shown and active.
    void Show(const WCHAR* text);
    // The window destroyed, inactive, no phase handled.
    void Close();
    BOOL GetFlag() const { return m_bActive; }
    // Every frame of the main scene while a land battle runs: a finished
    // window goes, and a phase not handled yet is handled (at the black:
    // the own character moved to its respawn point); without a window the
    // holder becomes inactive. Without a battle the window goes.
    void Update();
    int GetLastPhase() const { return m_nLastPhase; }
    CLandBattlePCDeathWindow& GetWindow() { return m_window; }

private:
    void HandlePhase(int phase);

    BOOL m_bActive = FALSE;
    int m_nLastPhase = CLandBattlePCDeathWindow::PHASE_NONE;
    CLandBattlePCDeathWindow m_window;
};

CLandBattleWindowHolder& GetLandBattleWindowHolder();

// The land battle's eight textures (rows 245 to 252 of the graphic table),
// held while a land scene lasts so that the HUD's land battle panel finds
// them. The application owns the holder; GetLandBattleTextures answers the
// current one. Whatever it still holds goes when it ends.
class CLandBattleTextures : public CCurrentContext<CLandBattleTextures> {
public:
    enum { COUNT = 8 };

    CLandBattleTextures() = default;
    ~CLandBattleTextures() { Release(); }

    // TRUE when all eight came; a missing one stops the load and those
    // before it stay held. The ones held before go first.
    BOOL Load();
    void Release();
    // The textures held now (0 to 8).
    int Count() const;

private:
    std::array<C3DResource*, COUNT> m_held{};
};

CLandBattleTextures& GetLandBattleTextures();
