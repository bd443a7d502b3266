/*
 * Passes the main frame's shortcut and chat requests on to the command controller, socket,
 * battles, event manager, chat host and sound system. It keeps no game state of its own: the parts
 * are held by reference, so each call reads their present state. The two quit requests are chosen
 * by the session's phase.
 */
#include "app/framegameservices.h"

#include "app/apphosts.h"
#include "app/battleoutlets.h"
#include "data/gamecore.h"
#include "net/protocol/rysocket.h"
#include "data/clientflags.h"
#include "events/eventmanager.h"
#include "game/affairs/affairstack.h"
#include "game/commands/commandcontroller.h"
#include "settings/options.h"
#include "startup/startuplog.h"
#include "startup/startupsession.h"

void CAppFrameGameServices::ExecuteCommandShortcut(int commandId, BOOL withSound)
{
    GetCommandController()->ExecuteShortcut(commandId, withSound);
}

int CAppFrameGameServices::EndCommand() { return CommandRun().EndCommand(); }

// The leading :: reaches the free function; without it the lookup would stop at this member, which
// takes one argument.
BOOL CAppFrameGameServices::GetCommandTargetName(CString& name) { return ::GetCommandTargetName(m_s.core, name); }

BOOL CAppFrameGameServices::BlocksHudShortcuts()
{
    // The pointer is read anew at each call, as the manager is made during start-up and may still
    // be null.
    const CEventManager* events = m_s.events;
    if (events && events->IsEventRunning()) return TRUE;
    return m_s.battles.land.IsActive();
}

BOOL CAppFrameGameServices::PlayerHasCompany() { return m_s.chat.GetOwnCompanyValue() != 0 ? TRUE : FALSE; }

CString CAppFrameGameServices::GetPlayerName() { return m_s.chat.GetOwnName(); }

void CAppFrameGameServices::SendCharaMode(int mode) { m_s.socket.SendCharaMode(mode, TRUE); }

BOOL CAppFrameGameServices::SendQuit(int phase)
{
    CRySocket& socket = m_s.socket;
    switch (phase) {
    case CStartupSession::GAME_PHASE_IN_GAME: {
        // The option record goes out before the exit request. Its own outcome is not looked at:
        // the answer depends on the exit request alone.
        m_s.clientFlags.SendAllToServer();
        StartupLog("play report sent");
        const BOOL sent = socket.SendExitRequest() > 0 ? TRUE : FALSE;
        if (sent) StartupLog("exit request sent");
        return sent;
    }
    case CStartupSession::GAME_PHASE_LOGGED_IN: return socket.SendLogout() > 0 ? TRUE : FALSE;
    // In any other phase nothing is sent, and FALSE tells the caller so.
    default: return FALSE;
    }
}

void CAppFrameGameServices::QueueChatLine(int kind, int colour, const CString& speaker, const CString& text)
{
    CNoticeTextPair line;
    line.m_nKind = kind;
    // The colour argument serves as the line's list mask, so callers pass a mask here.
    line.m_nListMask = colour;
    line.m_strName = speaker;
    line.m_strText = text;
    PostChatLine(line, -1, 0);
}

void CAppFrameGameServices::PlaySoundEffect(int sound, int parameter) { GetSoundSystem().PlayEffect(sound, parameter); }

BOOL CAppFrameGameServices::IsSeaBattleActive() { return m_s.battles.sea.IsActive(); }

void CAppFrameGameServices::UseSeaBattleSlot(int slot) { m_s.battles.fire.FireCannonByIndex(slot); }
