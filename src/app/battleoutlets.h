// The application's battle records and their outlets: the sea battle state,
// the land battle members, actions and delayed commands, the card poker
// state's handlers and the handlers of categories 106, 114, 22 and 116.
//
// The battle notices' outlets are the world's (CWorldBattleOutlets) and the
// sea battle's mines the world's too; the cannon fire's outlet and the sea
// and land battles' hooks are the HUD's; the cues the outlets pass on are
// registered on them with the stand-ins.
#pragma once

#include <memory>

#include "community/cardpoker.h"
#include "game/battle/battlenotices.h"
#include "game/battle/landbattlenotify.h"
#include "game/battle/seabattlenotify.h"
#include "hud/hudbattlehooks.h"
#include "world/battle/battleoutlets.h"
#include "world/battle/cannonfire.h"
#include "world/battle/landbattleactions.h"
#include "world/battle/mines.h"

class CRyMap;
class CRyParty;
class ICommandHost;

// What the sea battle starts and ends in the current scene: the sea
// scene's ring and the battle music, and the area music after it.
class CAppSeaBattleStage final : public ISeaBattleStage {
public:
    explicit CAppSeaBattleStage(CRyMap& map) : m_map(map) {}

    void OnStartInScene() override;
    void OnClearInScene() override;

private:
    CRyMap& m_map;
};

// What the land battle's actions reach above the world: the land scene's
// camera.
class CAppLandBattleStage final : public ILandBattleStage {
public:
    BOOL PlayCameraShot(int kind, LONG second, LONG first, float seconds) override;
    void SetCameraNormalMode() override;
    void SetCameraPoint(const float point[4]) override;
    void ClearCameraShot() override;
    void SetCameraShotValue(BOOL value) override;
    BOOL IsCameraShotRunning() override;
    void StartCameraShot(int mode, float seconds) override;
};

// The battles and the card table of the application.
struct SAppBattles {
    // Over the game core and the world map, the party whose members take
    // their battle values, the card poker state and the command host that
    // plays the card table's sounds.
    SAppBattles(CGameCore* core, CRyMap& map, CRyParty& party, CCardPokerState& poker, ICommandHost& sounds);

    CSeaBattleMines mines;
    CHudCannonFireOutlet fireOutlet;
    CHudSeaBattleHooks seaHooks;
    CAppSeaBattleStage seaStage;
    CSeaBattleState sea;
    CCannonFire fire;
    CHudLandBattleHooks landHooks;
    CLandBattleMembers land;
    CWorldBattleOutlets outlets;
    CAppLandBattleStage landStage;
    CLandBattleActions landActions;
    CLandBattleDelayCmdManager landDelays;
    CSeaBattleHandler seaHandler;
    CLandBattleHandler landHandler;
    // The handlers of the application's card poker state.
    CCardPokerHandlers pokerHandlers;
};
