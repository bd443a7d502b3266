// The title (scene 3) and the start menu (scene 4). The title shows the
// logo and a prompt that glows once a second; any click or key leads to the
// start menu, and untouched for 44 seconds it fades out and plays the
// opening movie again. The start menu offers three image buttons: the login
// road (scene 5), the credits (scene 16) and the closing logo that ends the
// program (scene 15); every choice leaves through a full fade to black.
#pragma once

#include "startup/preparescene.h"
#include "ui/rybasewindow.h"

class CSprite;

// The title's full-screen window: it takes every click and key.
class CStartSceneWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CStartSceneWindow)
public:
    enum { ID_WINDOW = 10007 };
    enum : DWORD { PROMPT_SPRITE = 14 };

    ~CStartSceneWindow() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& screen);
    void OnCreate() override;
    void BuildFrame() override {}
    void OnScreenSizeChange() override;
    void ReleaseDrawLinks() override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnRButtonDown(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnTimer(DWORD ms) override;

    // The prompt and its glow (the glow's colour follows the clock).
    void BuildSprites();
    void UpdatePulse();
    // The glow's alpha at a millisecond of the clock: 0 at whole seconds,
    // 128 half a second past.
    static int PulseAlpha(DWORD time);

    BOOL IsClicked() const { return m_bClicked; }
    CSprite* GetPulseSprite() const { return m_pPulse; }

private:
    void OnInput();

    BOOL m_bClicked = FALSE;
    CSprite* m_pPulse = nullptr;
};

class CStartScene : public CPrepareScene {
    DECLARE_DYNCREATE(CStartScene)
public:
    enum { STATE_SHOW = 4, STATE_WAIT = 5, STATE_FADE_OUT = 6, STATE_DONE = 7 };
    static constexpr float kIdleSeconds = 44.0f;

    ~CStartScene() override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;
    int ReservedQuery() override { return 0; }

    CStartSceneWindow& GetWindow() { return m_window; }
    float GetIdleTime() const { return m_fIdleTime; }

private:
    static BOOL IsMainWindowMinimized();

    CStartSceneWindow m_window;
    float m_fIdleTime = 0.0f;
    // Whether the title's coming out of the dark was logged.
    BOOL m_bShownLogged = FALSE;
};

// The start menu's full-screen window with its three buttons.
class CStartSelectWindow : public CRyBaseWindow {
    DECLARE_DYNAMIC(CStartSelectWindow)
public:
    enum { ID_WINDOW = 10008, ID_PLAY = 12000, ID_CREDITS = 12001, ID_QUIT = 12002, CHOICE_NONE = 3 };

    ~CStartSelectWindow() override;
    using CRyBaseWindow::Create;
    BOOL Create(const RECT& screen);
    void OnCreate() override;
    void BuildFrame() override {}
    void OnCommand(int id, int code, int value) override;

    int GetChoice() const { return m_nChoice; }

private:
    int m_nChoice = CHOICE_NONE;
};

class CStartSelectScene : public CPrepareScene {
    DECLARE_DYNCREATE(CStartSelectScene)
public:
    enum { STATE_SHOW = 4, STATE_FADE_IN = 5, STATE_CHOOSE = 6, STATE_FADE_OUT = 7, STATE_DONE = 8 };

    ~CStartSelectScene() override;
    void Start(int parameter) override;
    int Update(float elapsed) override;
    void End() override;
    int Destroy() override;

    CStartSelectWindow& GetWindow() { return m_window; }
    int GetNextScene() const { return m_nNextScene; }

private:
    CStartSelectWindow m_window;
    int m_nNextScene = 0;
};
