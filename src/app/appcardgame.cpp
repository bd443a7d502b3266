/*
 * Joins the card game to the rest of the client. CAppCardModeHost forwards card mode's outside
 * effects to the main frame, command host and command controller, while ConnectCardGame gives the
 * table callbacks into the core and host and gives the host its pointers.
 */
#include "app/appcardgame.h"

#include "app/mainframe.h"
#include "community/cardpoker.h"
#include "data/gamecore.h"
#include "game/commands/commandrun.h"
#include "game/commands/commandhost.h"
#include "ui/windowmanager.h"

void CAppCardModeHost::SetChatCompact(BOOL compact)
{
    CMainFrame* frame = GetMainFrame();
    if (!frame) return;
    if (compact)
        frame->CollapseChatWindow();
    else
        frame->RestoreChatWindow();
}

void CAppCardModeHost::SendHudPartCommand(int part, int command, int value)
{
    m_host.SendHudPartCommand(part, command, value);
}

void CAppCardModeHost::ShowTitleWindow(int image, int text, int centred)
{
    m_host.ShowTitleWindow(image, text, centred);
}

void CAppCardModeHost::HideTitleWindow() { m_host.HideTitleWindow(); }

void CAppCardModeHost::DeactivateTopWindow() { m_host.DeactivateTopWindow(); }

void CAppCardModeHost::ResetCommands() { m_commands.Reset(); }

CDxWindow* CAppCardModeHost::GetDesktopRoot() { return CDxWindowManager::GetInstance().GetRootWindow(); }

void ConnectCardGame(CCardPokerState& state, CCardGameHost& host, CAppCardModeHost& mode, CGameCore& gameCore,
                     CRySocket* socket, ICommandRun& commands)
{
    // The callbacks run long after this function returns. They hold the core's address and
    // references to commands and host, so those objects must outlive the state's use of its links.
    CGameCore* core = &gameCore;
    state.SetLinks({[core] { return LONG(core->GetMyCharacterId()); },
                    [core] {
                        const CCoreCharacter* own = core->GetMyCharacter();
                        // Money reads as 0 while the own character does not exist.
                        return own ? LONG(own->GetMoney()) : 0;
                    },
                    [&commands] { commands.Reset(); }, [&host] { host.OpenPokerDialog(); },
                    [&host] { host.LeaveCardMode(); }});
    host.SetLinks({&state, socket, core, &mode});
}
