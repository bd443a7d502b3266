// What card mode changes outside the card windows, answered by the
// application: the chat window's form through the main frame, the HUD
// parts, the title banner and the active window through the command host,
// the command controller's reset and the desktop root.
#pragma once

#include "community/cardgamehost.h"

class CRyOnlineApp;

class CAppCardModeHost : public ICardModeHost {
public:
    explicit CAppCardModeHost(CRyOnlineApp& app) : m_app(app) {}

    void SetChatCompact(BOOL compact) override;
    void SendHudPartCommand(int part, int command, int value) override;
    void ShowTitleWindow(int image, int text, int centred) override;
    void HideTitleWindow() override;
    void DeactivateTopWindow() override;
    void ResetCommands() override;
    CDxWindow* GetDesktopRoot() override;

private:
    CRyOnlineApp& m_app;
};

// Links the table, the card game host and the application together.
void ConnectCardGame(CRyOnlineApp& app);
