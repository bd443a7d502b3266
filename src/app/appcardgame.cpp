#include "app/appcardgame.h"

#include "app/mainframe.h"
#include "app/ryonlineapp.h"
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
    m_app.GetCommandHost().SendHudPartCommand(part, command, value);
}

void CAppCardModeHost::ShowTitleWindow(int image, int text, int centred)
{
    m_app.GetCommandHost().ShowTitleWindow(image, text, centred);
}

void CAppCardModeHost::HideTitleWindow() { m_app.GetCommandHost().HideTitleWindow(); }

void CAppCardModeHost::DeactivateTopWindow() { m_app.GetCommandHost().DeactivateTopWindow(); }

void CAppCardModeHost::ResetCommands() { m_app.GetCommands().Reset(); }

CDxWindow* CAppCardModeHost::GetDesktopRoot() { return CDxWindowManager::GetInstance().GetRootWindow(); }

void ConnectCardGame(CRyOnlineApp& app)
{
    CCardPokerState& state = app.GetCardPokerState();
    CCardGameHost& host = app.GetCardGameHost();
    CGameCore* core = &app.GetGameCore();
    state.SetLinks({[core] { return LONG(core->GetMyCharacterId()); },
                    [core] {
                        const CCoreCharacter* own = core->GetMyCharacter();
                        return own ? LONG(own->GetMoney()) : 0;
                    },
                    [&app] { app.GetCommands().Reset(); }, [&host] { host.OpenPokerDialog(); },
                    [&host] { host.LeaveCardMode(); }});
    host.SetLinks({&state, app.GetSocket(), core, &app.GetCardModeHost()});
}
