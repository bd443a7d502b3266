// The application's battle records and their outlets: the sea battle state,
// the land battle members, the card poker state's handlers and the
// handlers of categories 106, 114, 22 and 116.
//
// This is the one place where what the battles start in subsystems that do
// not exist yet (ship models and battle effects, magic effects, pop plates,
// the land camera and motions, the fleet panel, sounds, the party's battle
// values) is answered: those cues are kept in a short record, newest last,
// until their subsystems take them. Battle lines go to the sea battle's
// message list and the HUD panel commands to the HUD.
#pragma once

#include <deque>

#include "community/cardpoker.h"
#include "game/battle/battlenotices.h"
#include "game/battle/landbattlenotify.h"
#include "game/battle/seabattlenotify.h"

class CRyOnlineApp;

class CAppBattleOutlets : public IBattleOutlets {
public:
    static constexpr size_t kKeptCues = 64;

    explicit CAppBattleOutlets(CRyOnlineApp& app) : m_app(app) {}

    void AddBattleLine(DWORD messageId, const CString& text, BOOL systemCopy) override;
    void Cue(const SBattleCue& cue) override;
    int ComputeDirectionNumber(const float heading[4], const float relative[4]) override;
    DWORD Now() override;
    const std::deque<SBattleCue>& GetCues() const { return m_cues; }

private:
    CRyOnlineApp& m_app;
    std::deque<SBattleCue> m_cues;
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
