// The application's battle records and their outlets: the sea battle state,
// the land battle members, the card poker state's handlers and the
// handlers of categories 106, 114, 22 and 116.
//
// Battle lines go to the sea battle's message list, the HUD panel commands
// to the HUD and the rebuild of the buttons to the command controller, the
// ship effects, sounds and hits to the character's ship model and the
// state effects to the character's model; every other cue goes to the
// battle cues registered here (IBattleCues).
#pragma once

#include <memory>

#include "community/cardpoker.h"
#include "game/battle/battlenotices.h"
#include "game/battle/landbattlenotify.h"
#include "game/battle/seabattlenotify.h"

class CRyOnlineApp;

class CAppBattleOutlets : public IBattleOutlets {
public:
    explicit CAppBattleOutlets(CRyOnlineApp& app) : m_app(app) {}

    void AddBattleLine(DWORD messageId, const CString& text, BOOL systemCopy) override;
    void Cue(const SBattleCue& cue) override;
    int ComputeDirectionNumber(const float heading[4], const float relative[4]) override;
    DWORD Now() override;
    void PlayShipEffect(LONG id, int effect) override;
    void PlayShipSound(LONG id, int sound) override;
    void AddShipHitEffect(LONG id, int kind) override;
    void StartStateEffect(LONG id, int effect) override;
    void SetCues(std::unique_ptr<IBattleCues> cues) { m_pCues = std::move(cues); }

private:
    CRyOnlineApp& m_app;
    std::unique_ptr<IBattleCues> m_pCues;
};

// The battles and the card table of the application.
struct SAppBattles {
    explicit SAppBattles(CRyOnlineApp& app, CGameCore* core);

    CSeaBattleState sea;
    CLandBattleMembers land;
    CAppBattleOutlets outlets;
    CSeaBattleHandler seaHandler;
    CLandBattleHandler landHandler;
    // The handlers of the application's card poker state.
    CCardPokerHandlers pokerHandlers;
};
