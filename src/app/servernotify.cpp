/*
 * Turns the server's small replies into changes of the game phase, the stored log-in values, the
 * waiting command and the scene. OnGameNotify picks a private handler by category, while OnLogout
 * is a separate entry that takes a character id. The log-in answers end in SetGamePhase; the leave
 * answer and a logout with id 0 both end in EndConnectionScene. The handlers work through the
 * references in m_s, so what they change belongs to other objects.
 */
#include "app/servernotify.h"

#include "app/mainframe.h"
#include "game/routing/characternotices.h"
#include "app/mmorpgbaseapp.h"
#include "data/gamecore.h"
#include "game/battle/seabattlenotify.h"
#include "net/protocol/rysocket.h"
#include "data/formatmsg.h"
#include "draw2d/drawmanagers.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandrun.h"
#include "net/protocol/notify_base.h"
#include "net/protocol/notify_chara.h"
#include "net/protocol/notify_login.h"
#include "net/protocol/notify_seabattle.h"
#include "scenes/endscenes.h"
#include "scenes/fieldscenes.h"
#include "startup/startuplog.h"

namespace {
constexpr int kEventFailed = 5;
constexpr int kSceneEndConnect = 17;
constexpr LONG kGenericReplyLineKind = 2;
}  // namespace

void CAppServerHandlers::OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject)
{
    switch (nCategory) {
    case 1: OnLoginAnswer(nEvent, nValue, pObject); break;
    case 2: OnLeaveAnswer(); break;
    case 4: OnLoginNMAnswer(nEvent, nValue, pObject); break;
    case 13: OnGenericReply(nEvent, nSubtype, pObject); break;
    case 18:  // subtypes 1 to 5 are accepted; nothing changes
    default: break;
    }
}

// Can be const because the members are references: the records behind them change, not this
// struct.
void SConnectionRecords::Reset() const
{
    session.GetLoginValues() = SLoginValues();
    loadFlags.Clear();
    area = SAreaRecord();
}

void CAppServerHandlers::OnLoginAnswer(int nEvent, int nValue, void* pObject)
{
    // Tested before the object, so a failure without an object still reaches the game phase.
    if (nEvent == kEventFailed) {
        m_s.base.SetGamePhase(1, nValue);
        return;
    }
    if (!pObject) return;
    // The cast keeps the low 16 bits: 65537 would be stored as 1.
    m_s.records.session.GetLoginValues().wLoginValue =
        static_cast<WORD>(static_cast<CLoginNotifyObj*>(pObject)->GetValue());
    m_s.base.SetGamePhase(0, 0);
}

void CAppServerHandlers::OnLoginNMAnswer(int nEvent, int nValue, void* pObject)
{
    if (!pObject) return;
    const auto* answer = static_cast<CLoginNMNotifyObj*>(pObject);
    SLoginValues& values = m_s.records.session.GetLoginValues();
    values.dwAccountFlags = answer->GetText3() == u"FF" ? SLoginValues::ACCOUNT_FF : SLoginValues::ACCOUNT_OTHER;
    values.nAccount[0] = values.nAccount[1] = answer->GetValueA();
    values.strText[0] = CStringA(answer->GetText1());
    values.strText[1] = CStringA(answer->GetText2());
    // Tested only after the account values are stored, so a failed answer leaves those behind too;
    // wLoginValue changes only on success.
    if (nEvent == kEventFailed) {
        m_s.base.SetGamePhase(1, nValue);
        return;
    }
    values.wLoginValue = static_cast<WORD>(answer->GetValueB());
    m_s.base.SetGamePhase(0, 0);
}

void CAppServerHandlers::OnLeaveAnswer()
{
    StartupLog("leave answered: the connection ends");
    m_s.base.ResetConnection();
    EndConnectionScene();
}

// The codes have a gap at -2509 but the messages do not, so the offset shifts: -2508 gives 3438
// and -2510 gives 3439.
DWORD CAppServerHandlers::GenericReplyMessage(int result)
{
    switch (result) {
    case -2505: return 3435;
    case -2506: return 3436;
    case -2507: return 3437;
    case -2508: return 3438;
    case -2510: return 3439;
    case -2511: return 3440;
    case -2512: return 3441;
    default: return 0;
    }
}

void CAppServerHandlers::OnGenericReply(int nEvent, int nSubtype, void* pObject)
{
    if (!pObject) return;
    const auto* reply = static_cast<SSeaBattleReply*>(pObject);
    switch (nSubtype) {
    case 1:
    case 2:
    case 3:
        // The command gets its reply whatever the result. A line follows only for a listed code:
        // -2506 posts message 3436, while an unlisted one yields 0 and posts nothing.
        CommandRun().OnReply(reply->m_nSerial, TRUE);
        if (const DWORD message = GenericReplyMessage(reply->m_nResult))
            PostSystemMessage(FormatGameMessage(message), kGenericReplyLineKind);
        break;
    case 4: CommandRun().OnReply(reply->m_nSerial, TRUE); break;
    // A failed fire request clears the sea battle's target. Subtype 6
    // changes nothing.
    case 5:
        if (nEvent == CVESKOnlineGameBaseSocket::EVENT_GAME_FAILED) m_s.seaHandler.OnFireFailed();
        break;
    default: break;
    }
}

void CAppServerHandlers::OnLogout(DWORD charaId)
{
    CGameCore& core = m_s.core;
    if (charaId != 0) {
        core.GetMyCharacter()->PlayMotionViaController(0);
        return;
    }
    StartupLog("logged out by the server");
    core.ClearCharacters();
    core.ClearFieldObjects();
    m_s.records.Reset();
    // Only these two phases send a leave request; in any other the records are still cleared and
    // the scene still ends.
    switch (m_s.base.GetGamePhaseState()) {
    case CStartupSession::GAME_PHASE_IN_GAME:
        m_s.base.SetCharacterInGame(0);
        m_s.socket.SendLeave();
        StartupLog("leave request sent");
        break;
    case CStartupSession::GAME_PHASE_LOGGED_IN:
        m_s.socket.SendLeave();
        StartupLog("leave request sent");
        break;
    default: break;
    }
    // Does not wait for the leave answer; ResetConnection is called in OnLeaveAnswer, not here.
    EndConnectionScene();
}

void CAppServerHandlers::EndConnectionScene()
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    // With a main scene, only the flag and the fade are set here; no scene change is requested
    // from the frame.
    if (CMainScene* scene = frame->GetMainScene()) {
        scene->SetConnectionEndFlag();
        GetScreenFade().FadeOut();
    } else {
        frame->RequestScene(kSceneEndConnect, 0);
    }
}
