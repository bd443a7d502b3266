// The application's side of the game-master windows: the player's call
// record, the reception's answer, the recent chat lines and the system
// report, which the application collects for the main window.
#pragma once

#include "windows/social/gmwindows.h"

class CRyOnlineApp;

class CAppGmWindowHost : public IGmWindowHost {
public:
    explicit CAppGmWindowHost(CRyOnlineApp& app) : m_app(app) {}

    BOOL IsGmCallWaiting() override;
    LONG GetGmCallNumber() override;
    CString GetGmReceptionText() override;
    void AddGmCallKind(int kind) override;
    CString GetRecentChatText() override;
    int RequestSystemInfo() override;
    std::vector<CString> GetSystemInfoLines() override;

private:
    CRyOnlineApp& m_app;
};
