// What the character notices (game/routing/characternotices.h) change above
// the game model, done by the application: the field change on the current
// main scene and the screen, the warp window and the blackout, the watched
// battle's record and the end of the connection (its session and scenes).
#pragma once

#include "game/routing/characternotices.h"

class CAppServerHandlers;

class CAppCharacterOutlets final : public ICharacterNoticeOutlets {
public:
    explicit CAppCharacterOutlets(CAppServerHandlers& serverHandlers) : m_serverHandlers(serverHandlers) {}

    void OnFieldChange() override;
    void StartWarp() override;
    void StartBlackout(const CString& text) override;
    void WatchBattle(const CNotifyOtherBattle& battle) override;
    void OnLogout(DWORD charaId) override;

private:
    CAppServerHandlers& m_serverHandlers;
};
