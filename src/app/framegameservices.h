// The application's answer to what the frame's shortcuts and chat
// operations ask of the game (IFrameGameServices), registered by
// CRyOnlineApp's constructor. Operations whose subsystem does not exist yet
// answer "not available" and do nothing.
#pragma once

#include "app/shortcuts.h"

class CRyOnlineApp;

class CAppFrameGameServices : public IFrameGameServices {
public:
    explicit CAppFrameGameServices(CRyOnlineApp& app) : m_app(app) {}

    void PlaySoundEffect(int, int) override {}
    void ExecuteCommandShortcut(int, BOOL) override {}
    // The command controller ends its command.
    int EndCommand() override;
    BOOL IsSeaBattleActive() override { return FALSE; }
    void UseSeaBattleSlot(int) override {}
    BOOL BlocksHudShortcuts() override { return FALSE; }
    BOOL PlayerHasCompany() override { return FALSE; }
    CString GetPlayerName() override { return CString(); }
    // The name of the command controller's target character.
    BOOL GetCommandTargetName(CString& name) override;
    // The character mode request (10/11) through the game socket, applied.
    void SendCharaMode(int mode) override;
    BOOL NotifyGmCallWindow(int, int) override { return FALSE; }
    BOOL SendQuit(int) override { return FALSE; }
    void QueueChatLine(int, int, const CString&, const CString&) override {}

private:
    CRyOnlineApp& m_app;
};
