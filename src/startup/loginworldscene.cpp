/*
 * Logs in to the game server in steps taken from Update: connect, send the login once the
 * connection is ready, then wait for the verdict. A step returns TRUE when the next state may
 * begin, and FALSE while it waits or after it has failed. Failures go through Fail, whose message
 * box reaction leaves for the start menu.
 */
#include "startup/loginworldscene.h"

#include "data/formatmsg.h"
#include "startup/startupsession.h"

IMPLEMENT_DYNCREATE(CLoginWorldScene, CPrepareScene)

CLoginWorldScene::~CLoginWorldScene() = default;

void CLoginWorldScene::Start(int parameter)
{
    CPrepareScene::Start(parameter);
    SetBackground(BACKGROUND_PLAIN);
}

// Three results have a text of their own; the rest share 1132, which AnswerStep also uses as the
// sign to add the code.
DWORD CLoginWorldScene::RefusalMessage(int result)
{
    switch (result) {
    case -510: return 1156;
    case -506: return 1153;
    case -503: return 1150;
    default: return 1132;
    }
}

void CLoginWorldScene::ExitToStart(void* user) { static_cast<CLoginWorldScene*>(user)->LeaveTo(4); }

void CLoginWorldScene::Fail(const WCHAR* text)
{
    // The state is parked before the box appears, so later updates do not repeat the failed step.
    m_nState = STATE_IDLE_WAIT;
    ShowFailure(text, &CLoginWorldScene::ExitToStart);
}

BOOL CLoginWorldScene::ConnectStep()
{
    CStartupSession& session = GetStartupSession();
    int error = 0;
    session.BeginConnect();
    StampTime();
    if (session.ConnectGameServer(&error)) return TRUE;
    const CParamDigit code(error);
    Fail(FormatGameMessage(1127, &code));
    return FALSE;
}

BOOL CLoginWorldScene::LoginStep()
{
    CStartupSession& session = GetStartupSession();
    switch (session.GetGameConnectionState()) {
    case 1:
    case 3:
        // States 1 and 3 are still pending: a broken connection fails at once, otherwise only the
        // timeout ends the wait.
        if (session.IsConnectionFailed())
            Fail(FormatGameMessage(1128));
        else
            CheckWaitTimeout(STATE_LOGIN, STATE_IDLE_WAIT, FormatGameMessage(1169));
        return FALSE;
    case 5:
        // Stamped anew, so the time spent connecting does not count against the wait for the
        // answer.
        StampTime();
        if (session.SendGameLogin()) return TRUE;
        Fail(FormatGameMessage(1130));
        return FALSE;
    case 4: Fail(FormatGameMessage(1131)); return FALSE;
    default: Fail(FormatGameMessage(1129)); return FALSE;
    }
}

BOOL CLoginWorldScene::AnswerStep()
{
    const CStartupSession& session = GetStartupSession();
    const int state = session.GetGamePhaseState();
    if (state == 1) {
        CheckWaitTimeout(STATE_ANSWER, STATE_IDLE_WAIT, FormatGameMessage(1170));
        return FALSE;
    }
    if (state == 2) return TRUE;
    const int result = session.GetGamePhaseValue();
    const DWORD message = RefusalMessage(result);
    // Only the shared text takes the number: -506 shows 1153 alone, while -1 shows 1132 with -1
    // filled in.
    if (message == 1132) {
        const CParamDigit code(result);
        Fail(FormatGameMessage(message, &code));
    } else {
        Fail(FormatGameMessage(message));
    }
    return FALSE;
}

int CLoginWorldScene::Update(float elapsed)
{
    switch (m_nState) {
    case STATE_IDLE: LeaveTo(-1); break;
    case STATE_CONNECT:
        SetWaitText(2028);
        if (ConnectStep()) m_nState = STATE_LOGIN;
        break;
    case STATE_LOGIN:
        SetWaitText(2028);
        if (LoginStep()) m_nState = STATE_ANSWER;
        break;
    case STATE_ANSWER:
        SetWaitText(2028);
        if (AnswerStep()) {
            // The connection stays open into the character selection.
            m_nState = STATE_IDLE_WAIT;
            // With the idle state already set, further updates cannot ask for the change twice.
            RequestSceneChange(10, 0);
        }
        break;
    default: break;
    }
    return CPrepareScene::Update(elapsed);
}
