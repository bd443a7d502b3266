// Running a command id: the reply choices, the controller's own commands,
// the own menus, the key and character commands and the generic request;
// the yes/no questions and the skill panel's requests.
#include <algorithm>

#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "game/commands/commandcontroller.h"
#include "net/protocol/rysocket.h"
#include "user/winuser.h"

namespace {

// The application's exit command.
constexpr WPARAM kAppExitCommand = 57665;

constexpr int kMsgQuit = 2007;
constexpr int kMsgCommand7 = 2401;
constexpr int kMsgSkillRequest = 2402;
constexpr int kMsgPartyLeave = 2804;
constexpr int kMsgPartyBreak = 2805;
constexpr int kMsgGMChatOpen = 3325;

// Ids that ExecuteCommand sends through SendUIKeyCommand first. None of them is a case in
// ExecuteOwnMenuCommand or ExecuteCharacterCommand, so a failed key request can only end in the
// generic request.
constexpr int kKeyCommands[] = {53, 97, 106, 107, 108, 110, 115, 116, 117, 118, 119};

CString Message(int id) { return CString(FormatGameMessage(DWORD(id))); }

}  // namespace

// ---- Common steps -------------------------------------------------------------------

int CCommandController::SendAndWait(int serial) { return BeginWaiting(serial, TIMEOUT_DEFAULT) ? 1 : 0; }

// Makes the own character the target with no command active. The request is cleared before the
// target is set, because clearing a request can drop the target too.
void CCommandController::TargetSelf()
{
    ClearRequest(TRUE);
    m_target = OwnTarget();
    m_bCommandActive = FALSE;
    m_nCommandCode = 0;
}

void CCommandController::SendMenuNotice()
{
    if (m_pSocket) m_pSocket->SendChara99();
}

// ---- Buttons and the command run --------------------------------------------------------

void CCommandController::OnCommandButton(int commandId)
{
    // The wait blocks only the buttons; ExecuteCommand has no such check, so a direct call runs
    // even while an answer is pending.
    if (m_bWaiting) return;
    ExecuteCommand(commandId);
    // A serial of -1 means no request is outstanding. Any other value after the run means the
    // command left a request pending, so its buttons go.
    if (m_nRequestSerial != -1) ClearRequestButtons();
}

// Tries the steps in order and stops at the first that handles the id. The result is 1 when
// handled and 0 when there is no scene, no target or socket for the generic request, or that
// request did not start a wait.
int CCommandController::ExecuteCommand(int commandId)
{
    if (!m_pScene) return 0;
    // 1. A reply choice asks about the invitation of that key.
    if (commandId & COMMAND_REPLY_CHOICE) {
        // The id is the flag combined with the invitation's key, so masking the flag out gives the
        // key. A key that is no longer in the list asks nothing but still counts as handled.
        CReplyElement element;
        if (m_replyElements.FindByKey(DWORD(commandId & ~COMMAND_REPLY_CHOICE), element)) {
            ClearRequest(FALSE);
            AskReplyAnswer(element);
        }
        return 1;
    }
    switch (commandId) {
    case COMMAND_REPLY:  // 2. the reply button
        ShowReplies();
        return 1;
    case COMMAND_TALK_AGAIN:  // 3.
        if (IsCharacterTarget()) {
            // The id is copied first because ClearTarget resets m_target, which TalkTo's argument
            // would otherwise be read from.
            const DWORD id = m_target.id;
            ClearTarget(FALSE);
            TalkTo(id, FALSE);
        }
        return 1;
    case COMMAND_CLOSE_LIST:  // 4.
        ClearRequest(FALSE);
        return 1;
    case 37:  // 5. quit
        World().StopLandMovement();
        ClearRequest(FALSE);
        // The codes are all 0 because the callback decides what the answer does; the codes matter
        // only to AnswerDefault.
        AskYesNo(Message(kMsgQuit), 0, 0, 0, 0, [this](BOOL yes) { return AnswerExit(yes); });
        return 1;
    case 7:  // 6.
        ClearRequest(FALSE);
        AskYesNo(Message(kMsgCommand7), 0, 0, 0, 0, [this](BOOL yes) {
            return AnswerRequest(yes, [this] { return m_pSocket ? m_pSocket->SendChara102() : -1; });
        });
        return 1;
    case 34:  // 7. the environment settings
        TargetSelf();
        SendMenuNotice();
        ClearRequest(FALSE);
        OpenEnvironmentDlg();
        return 1;
    case 1:  // 8. the own menus
    case 2:
    case 3:
    case 4:
    case 5:
    case 6: return ShowOwnMenu(static_cast<int>(commandId)), 1;
    default: break;
    }
    // Kept apart from the result, since a command can be taken without success: then the later
    // steps must not run for it.
    BOOL taken = FALSE;
    // 9. The own-menu commands.
    int result = ExecuteOwnMenuCommand(commandId, taken);
    if (taken) return result;
    // 10. The key commands.
    if (std::find(std::begin(kKeyCommands), std::end(kKeyCommands), commandId) != std::end(kKeyCommands) &&
        m_target.IsSet() && m_pSocket) {
        // Only a request that starts a wait ends the run here; otherwise the id goes on to the
        // steps below.
        if (SendAndWait(m_pSocket->SendUIKeyCommand(commandId, m_target.kind, m_target.id))) return 1;
    }
    // 11. The character commands.
    result = ExecuteCharacterCommand(commandId, taken);
    // A character command whose request could not be sent is not taken, so the same id is tried
    // once more as a generic request.
    if (taken) return result;
    // 12. The generic request on the target.
    if (!m_target.IsSet() || !m_pSocket) return 0;
    return SendAndWait(m_pSocket->SendUICommand(commandId, m_target.kind, m_target.id));
}

// Works in two switches: the first decides whether the id belongs here, the second runs it with
// the own character as target. A new id needs a case in the first; one listed only there ends in
// the generic request of the second.
int CCommandController::ExecuteOwnMenuCommand(int commandId, BOOL& taken)
{
    taken = TRUE;
    // Names OwnId() itself instead of reading m_target, so command 23 can clear the request first
    // and still address the own character.
    const auto generic = [&] {
        return m_pSocket ? SendAndWait(m_pSocket->SendUICommand(commandId, SCommandTarget::KIND_CHARACTER, OwnId()))
                         : 0;
    };
    switch (commandId) {
    // Handled ahead of the common TargetSelf, so that with a GM chat already open only a system
    // line appears and the current target stays.
    case 33:
        SendMenuNotice();
        if (Community().HasGMChat()) {
            Host().PostSystemMessage(kMsgGMChatOpen, -1);
            return 1;
        }
        TargetSelf();
        OpenGMCallWindow();
        return 1;
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 35:
    case 36:
    case 134:
    case 135:
    case 139: break;
    default: taken = FALSE; return 0;
    }
    TargetSelf();
    switch (commandId) {
    case 8:
    case 31: OpenMailWindow(); return 1;
    case 9:
        SendMenuNotice();
        if (World().GetOwnMenuFacts().bPartyFlag) {
            // The result is dropped: the command counts as done even when no request went out, and
            // the recruit window stays closed.
            if (m_pSocket) SendAndWait(m_pSocket->SendPartyRecruitRequest());
            return 1;
        }
        OpenPartyRecruitWindow();
        return 1;
    case 12:
        AskYesNo(Message(kMsgPartyLeave), 0, 0, 0, 0, [this](BOOL yes) {
            return AnswerRequest(yes, [this] { return m_pSocket ? m_pSocket->SendParty11() : -1; });
        });
        return 1;
    case 13:
        AskYesNo(Message(kMsgPartyBreak), 0, 0, 0, 0, [this](BOOL yes) {
            return AnswerRequest(yes, [this] { return m_pSocket ? m_pSocket->SendParty13() : -1; });
        });
        return 1;
    case 22:
        // Goes on to the generic request with the own character as target.
        taken = FALSE;
        return 0;
    case 23:
        ClearRequest(FALSE);
        generic();
        return 1;
    case 25:
        SendMenuNotice();
        OpenDiaryWindow();
        return 1;
    case 27:
        SendMenuNotice();
        OpenPlayerSearchWindow();
        return 1;
    case 28: OpenFriendListWindow(); return 1;
    case 29: OpenOwnCompanyMemberWindow(); return 1;
    case 30:
        SendMenuNotice();
        OpenChatRoomWindow();
        return 1;
    case 32: OpenStatusSettingWindow(); return 1;
    case 35: SendSelfRequest49(); return 1;
    case 36:
        SendMenuNotice();
        OpenShortcutDialog();
        return 1;
    default:  // 10, 11, 15-21, 24, 26, 134, 135, 139
        generic();
        return 1;
    }
}

// The first switch takes its commands even without a character target or socket, so they never
// reach the generic request. The second takes a command only when its request starts a wait.
int CCommandController::ExecuteCharacterCommand(int commandId, BOOL& taken)
{
    taken = FALSE;
    const BOOL character = IsCharacterTarget();
    // Copied up front because commands 46 and 47 clear the request, and possibly the target with
    // it, before they send.
    const DWORD id = m_target.id;
    // A request that waits: taken when it was sent.
    const auto waitFor = [&](int serial) {
        taken = SendAndWait(serial);
        return taken;
    };
    CRySocket* sock = m_pSocket;
    switch (commandId) {
    case 41:
        if (character && sock) sock->SendCardPokerJoin(id);
        taken = TRUE;
        return 1;
    case 130:
    case 132:
        if (character && sock)
            commandId == 130 ? sock->SendLandBattleTargetCommand1(id) : sock->SendLandBattleTargetCommand2(id);
        taken = TRUE;
        return 1;
    case 51:
        // The name is looked up only for a character target and with a core present; an unknown id
        // opens no message but the command is still taken.
        if (const CCoreCharacter* named = character && m_pCore ? m_pCore->FindCharacter(int(id)) : nullptr)
            Community().StartPrivateMessage(named->GetName());
        taken = TRUE;
        return 1;
    default: break;
    }
    if (!character || !sock) return 0;
    switch (commandId) {
    // Four commands share one request and differ in its first value: 42 sends 1, 43 sends 2, 141
    // sends 3 and 131 sends 4.
    case 42: return waitFor(sock->SendSeaBattleCommand(1, id));
    case 43: return waitFor(sock->SendSeaBattleCommand(2, id));
    case 141: return waitFor(sock->SendSeaBattleCommand(3, id));
    case 131: return waitFor(sock->SendSeaBattleCommand(4, id));
    case 46:
    case 47: ClearRequest(FALSE); return waitFor(sock->SendUICommand(commandId, SCommandTarget::KIND_CHARACTER, id));
    case 49: return waitFor(sock->SendParty3(id));
    case 50: return waitFor(sock->SendTradeRequest(id));
    case 52: return waitFor(sock->SendFriendInvite(id));
    case 122: return waitFor(sock->SendParty8(id));
    case 123: return waitFor(sock->SendParty5(id));
    case 125: return waitFor(sock->SendFriendCommand(id));
    default: return 0;
    }
}

// ---- Yes/no questions --------------------------------------------------------------------

void CCommandController::AskYesNo(const CString& text, int yesCode, int noCode, DWORD targetId, DWORD value,
                                  YesNoCallback callback)
{
    // Only one question exists at a time: a new one replaces the open one, whose callback is never
    // called. The flag falls first, so an answer arriving during the destruction would find no
    // open question.
    if (m_bYesNoOpen) {
        m_bYesNoOpen = FALSE;
        Host().DestroyYesNoWindow();
    }
    World().StopLandMovement();
    CloseCommandWindows();
    m_target = {SCommandTarget::KIND_CHARACTER, targetId};
    Host().SetFrameCommandMode(TRUE);
    Host().SendHudPartCommand(1, 5, 0);
    m_nCommandCode = SHORT(yesCode);
    m_bCommandActive = TRUE;
    ClearButtonRows();
    // Filled before the window is created, since the window is built from it; AnswerDefault later
    // reads the codes and target from it.
    m_yesNo = {text, targetId, yesCode, noCode, value};
    if (!Host().CreateYesNoWindow(m_yesNo)) {
        // No window to answer: the question ends at once.
        m_yesNoCallback = nullptr;
        EndCommand();
        return;
    }
    m_bYesNoOpen = TRUE;
    if (callback)
        m_yesNoCallback = std::move(callback);
    else
        m_yesNoCallback = [this](BOOL yes) { return AnswerDefault(yes); };
}

// The callback is moved out before it runs, so it may ask a new question, which stores its own
// callback, without destroying the one running. A second answer to the same question finds none
// and gives 0.
int CCommandController::OnYesNoAnswer(BOOL yes)
{
    YesNoCallback callback = std::move(m_yesNoCallback);
    m_yesNoCallback = nullptr;
    return callback ? callback(yes) : 0;
}

// Ends a question that left no request pending: wait flag, serial and timer are reset together
// before the command closes.
void CCommandController::EndYesNoWait()
{
    m_bWaiting = FALSE;
    m_nRequestSerial = -1;
    m_timer.Stop();
    CloseCommand();
}

// Sends the code that belongs to the answer. With yes code 12 and no code 0, yes sends 12 for the
// question's target, while no sends nothing, ends the command and returns 0.
int CCommandController::AnswerDefault(BOOL yes)
{
    if (!m_bYesNoOpen) return 0;
    // A copy, so the codes and target stay usable whatever ClearRequest does to the stored
    // question.
    const SYesNoQuestion question = m_yesNo;
    ClearRequest(FALSE);
    const int code = yes ? question.nYesCode : question.nNoCode;
    // The question's own target: ending the question above cleared the
    // controller's.
    if (code && m_pSocket &&
        SendAndWait(m_pSocket->SendUICommand(code, SCommandTarget::KIND_CHARACTER, question.dwTargetId))) {
        CloseCommand();
        // Set after CloseCommand so the target is in place while the answer is awaited.
        m_target = {SCommandTarget::KIND_CHARACTER, question.dwTargetId};
        return 1;
    }
    EndYesNoWait();
    return 0;
}

// Returns 1 for either answer, as both settle the question; 0 means only that no question was
// open.
int CCommandController::AnswerExit(BOOL yes)
{
    if (!m_bYesNoOpen) return 0;
    ClearRequest(FALSE);
    if (yes) PostExitCommand();
    EndYesNoWait();
    return 1;
}

// send runs only on yes, and only after the old request is cleared, so a target it sets is not
// wiped by that step. It returns the request's serial, or -1 without a socket.
int CCommandController::AnswerRequest(BOOL yes, const std::function<int()>& send)
{
    if (!m_bYesNoOpen) return 0;
    ClearRequest(FALSE);
    if (yes && SendAndWait(send())) {
        CloseCommand();
        return 1;
    }
    EndYesNoWait();
    return 0;
}

// Skill 0 means no skill and asks nothing. The id is captured by the callback, so the answer does
// not depend on the stored question.
int CCommandController::AskSkillRequest(int skillId)
{
    if (skillId == 0) return 0;
    ClearRequest(FALSE);
    const CParamString name(m_pCore ? m_pCore->GetSkillName(skillId) : CString());
    AskYesNo(CString(FormatGameMessage(DWORD(kMsgSkillRequest), &name)), 0, 0, 0, DWORD(skillId),
             [this, skillId](BOOL yes) {
                 return AnswerRequest(yes, [this, skillId] {
                     m_target = {SCommandTarget::KIND_CHARACTER, 0};
                     return m_pSocket ? m_pSocket->SendChara65(WORD(skillId)) : -1;
                 });
             });
    return 1;
}

// ---- The skill panel's requests ---------------------------------------------------------

int CCommandController::SendSkillPanelRequest()
{
    // Unlike the two self requests below, this leaves the current target alone.
    return m_pSocket ? SendAndWait(m_pSocket->SendItemListRequest()) : 0;
}

int CCommandController::SendSelfRequest49()
{
    TargetSelf();
    return m_pSocket ? SendAndWait(m_pSocket->SendQuickSlotRequest()) : 0;
}

int CCommandController::SendSelfRequest73()
{
    TargetSelf();
    return m_pSocket ? SendAndWait(m_pSocket->SendChara73()) : 0;
}

// The skill request goes out in every case; only the wait is conditional. During a sea or land
// battle no wait starts, so the command buttons are not blocked by it.
void CCommandController::UseSkill(int skillId, BOOL waitForAnswer)
{
    World().StopLandMovement();
    const int serial = m_pSocket ? m_pSocket->SendChara67(skillId) : -1;
    if (waitForAnswer && !SeaBattleRunning() && !LandBattleRunning() && serial != -1)
        BeginWaiting(serial, TIMEOUT_DEFAULT);
}

// Returns the request's serial, not 1 or 0, and starts no wait; -1 means there was no socket.
int CCommandController::UseItem(WORD value)
{
    World().StopLandMovement();
    return m_pSocket ? m_pSocket->SendChara64(value) : -1;
}

int CCommandController::PostExitCommand()
{
    // Posted rather than sent, so the frame handles it later and AnswerExit can finish closing the
    // question first.
    Host().PostFrameMessage(WM_COMMAND, kAppExitCommand, 0);
    return 1;
}
