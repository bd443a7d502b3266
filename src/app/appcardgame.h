// What card mode changes outside the card windows, answered by the
// application: the chat window's form through the main frame, the HUD
// parts, the title banner and the active window through the command host,
// the command controller's reset and the desktop root.
#pragma once

#include "community/cardgamehost.h"

class CCardPokerState;
class ICommandRun;
class CGameCore;
class CRySocket;
class ICommandHost;

class CAppCardModeHost : public ICardModeHost {
public:
    CAppCardModeHost(ICommandHost& host, ICommandRun& commands) : m_host(host), m_commands(commands) {}

    void SetChatCompact(BOOL compact) override;
    void SendHudPartCommand(int part, int command, int value) override;
    void ShowTitleWindow(int image, int text, int centred) override;
    void HideTitleWindow() override;
    void DeactivateTopWindow() override;
    void ResetCommands() override;
    CDxWindow* GetDesktopRoot() override;

private:
    ICommandHost& m_host;
    ICommandRun& m_commands;
};

// Links the table, the card game host, card mode and the command
// controller together, over the game core and socket.
void ConnectCardGame(CCardPokerState& state, CCardGameHost& host, CAppCardModeHost& mode, CGameCore& core,
                     CRySocket* socket, ICommandRun& commands);
