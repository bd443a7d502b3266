// The application's side of the game-master windows: the player's call
// record, the reception's answer, the recent chat lines and the system
// report, which the application collects for the main window.
#pragma once

#include "windows/social/gmwindows.h"

class CGmCallState;
class CMMORPGBaseApp;

class CAppGmWindowHost : public IGmWindowHost {
public:
    // The call record, and the base application's recent chat lines, system
    // report and main window.
    CAppGmWindowHost(CGmCallState& call, CMMORPGBaseApp& base) : m_call(call), m_base(base) {}

    BOOL IsGmCallWaiting() override;
    LONG GetGmCallNumber() override;
    CString GetGmReceptionText() override;
    void AddGmCallKind(int kind) override;
    CString GetRecentChatText() override;
    int RequestSystemInfo() override;
    std::vector<CString> GetSystemInfoLines() override;

private:
    CGmCallState& m_call;
    CMMORPGBaseApp& m_base;
};
