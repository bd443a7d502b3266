// The three scenes that close a stay in the game world: the end-connect
// scene waits on a black screen with a pulsing notice until the connection
// is down and returns to the start scene; the end-logo scene shows the
// closing logo on white while the connection closes and then closes the main
// window; the error scene shows why the game was lost (the pending fatal
// warning, or "unknown error") and goes on to the end-connect or the
// end-logo scene.
#pragma once

#include "scenes/basescene.h"

// The steps of the end scenes in the scene state: made dark, waiting for the
// fade and the connection, fading out, done.
enum {
    END_STATE_DARK = 4,
    END_STATE_WAITING = 5,
    END_STATE_LEAVING = 6,
    END_STATE_DONE = 7,
};
// The error scene's: waiting for the answer, fading out to the next scene.
enum {
    ERROR_STATE_ASKING = 4,
    ERROR_STATE_LEAVING = 5,
};

class CEndConnectScene : public CBaseScene {
    DECLARE_DYNCREATE(CEndConnectScene)
public:
    enum { SCENE_START = 3, NOTICE_MESSAGE = 187 };
    enum : DWORD { MIN_WAIT_MS = 2000, MAX_WAIT_MS = 15000 };

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    // The music fades out over 2 s.
    void Start(int parameter) override;
    // The notice, the steps, then the fatal-warning machine.
    int Update(float elapsed) override;
    int GetTextPhase() const { return m_nTextPhase; }

private:
    void DrawNotice();

    DWORD m_dwStart = 0;
    int m_nTextPhase = 0;
};

class CEndLogoScene : public CBaseScene {
    DECLARE_DYNCREATE(CEndLogoScene)
public:
    enum { GRAPHIC_SET = 3 };
    enum : DWORD { MIN_WAIT_MS = 3500, MAX_WAIT_MS = 15000 };

    // The logo graphic set comes in.
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    // The warning queue is emptied.
    int Destroy() override;
    void Start(int parameter) override;
    void OnScreenSizeChange(int width, int height) override;
    // The steps only: no fatal warning is shown here.
    int Update(float elapsed) override;

private:
    void LayOut();

    DWORD m_dwStart = 0;
};

class CErrorScene : public CBaseScene {
    DECLARE_DYNCREATE(CErrorScene)
public:
    enum { SCENE_END_LOGO = 15, SCENE_END_CONNECT = 17 };

    CErrorScene() = default;
    ~CErrorScene() override;

    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    // Still caches 7 and 8 close and the warning queue is emptied.
    int Destroy() override;
    // Still caches 7 and 8 open; the background; the music stops.
    void Start(int parameter) override;
    // The steps only: this scene shows the fatal warning itself.
    int Update(float elapsed) override;
    int GetNextScene() const { return m_nNextScene; }
    CYesNoSceneWindow& GetQuestionBox() { return m_question; }
    CConfirmSceneWindow& GetConfirmBox() { return m_confirm; }

private:
    void LayOutBackground();
    void AskTheWarning();
    static void OnQuestionAnswer(int answer, void* user);
    static void OnConfirmAnswer(void* user);

    int m_nNextScene = 0;
    CYesNoSceneWindow m_question;
    CConfirmSceneWindow m_confirm;
};
