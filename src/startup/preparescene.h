// The base of every start-up scene: the wait box that shows one message id
// at a time, the tiled full-screen background in four kinds, the start-up
// graphic set and still caches 7 and 8, and the patterns every login scene
// follows: the failure notice, the retry question after a wait time-out and
// leaving for another scene once the network connection is closed.
#pragma once

#include "scenes/basescene.h"
#include "startup/communicatedialog.h"
#include "ui/messagebox.h"

class CPrepareScene : public CBaseScene {
    DECLARE_DYNCREATE(CPrepareScene)
public:
    // Background kinds: the title (stills 0 to 11 and the title images),
    // plain (stills 20 to 31), dimmed (the same at 0xFF999999), none.
    enum { BACKGROUND_TITLE = 0, BACKGROUND_PLAIN = 1, BACKGROUND_DIMMED = 2, BACKGROUND_NONE = 3 };
    enum { ID_RETRY_BOX = 10054, ID_FAILURE_BOX = 10055 };
    // The two states of leaving by disconnect; a scene's own states lie
    // between 4 and these.
    enum { STATE_LEAVE = 0x100, STATE_LEAVE_WAIT = 0x101, STATE_LEFT = 0x102 };

    CPrepareScene() = default;
    ~CPrepareScene() override;

    // The wait box (hidden) and graphic set 1; FALSE when the set cannot be
    // selected.
    int Create(C3DDevice* device, CGameMainFrame* frame, int parameter) override;
    // Still caches 7 and 8 open.
    void Start(int parameter) override;
    // Leaving by disconnect, then the base's warning machine.
    int Update(float elapsed) override;
    // The background is rebuilt for the new size.
    void OnScreenSizeChange(int width, int height) override;
    int Destroy() override;

    // -1 hides the box; any other id shows it with that text.
    void SetWaitText(int messageId);
    // Rebuilds the background only when the kind changes.
    void SetBackground(int kind);
    void BuildBackground();
    int GetBackground() const { return m_nBackground; }
    int GetBackgroundBuilds() const { return m_nBackgroundBuilds; }
    CCommunicateDialog& GetWaitBox() { return m_waitBox; }

    // The failure notice (its closing calls back with the scene): a notice
    // that cannot be shown takes its exit at once.
    void ShowFailure(const WCHAR* text, CMessageSceneWindow::Callback callback);
    // The retry question (1 yes, 0 no, with the scene): a question that
    // cannot be shown counts as no.
    void ShowRetryQuestion(const WCHAR* text, CYesNoSceneWindow::Callback callback);
    // While a step waits for its answer: once the wait has timed out the
    // step to resume is kept, the scene goes idle and the retry question is
    // shown (answered by OnRetryAnswer). TRUE when it timed out.
    BOOL CheckWaitTimeout(int resumeState, int idleState, const WCHAR* question);
    // Yes: back to the step, with the wait timer started again; no: the
    // scene's failure exit.
    void OnRetryAnswer(int answer);
    // Stores the target and closes the connection; the target scene is
    // requested once it is closed (-1: only close).
    void LeaveTo(int sceneId);

    int GetResumeState() const { return m_nResumeState; }
    int GetTargetScene() const { return m_nTargetScene; }
    CMessageSceneWindow& GetFailureBox() { return m_failureBox; }
    CYesNoSceneWindow& GetRetryBox() { return m_retryBox; }

protected:
    // What a no to the retry question does: back to the start menu.
    virtual void OnRetryRefused() { LeaveTo(4); }
    // The state after leaving without a target.
    virtual void OnConnectionClosed() { m_nState = STATE_IDLE; }
    static void RetryAnswered(int answer, void* user);

    CCommunicateDialog m_waitBox;
    int m_nBackground = BACKGROUND_NONE;
    int m_nBackgroundBuilds = 0;
    int m_nResumeState = 0;
    int m_nTargetScene = -1;
    CMessageSceneWindow m_failureBox;
    CYesNoSceneWindow m_retryBox;
};
