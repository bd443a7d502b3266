// What the battles start on the HUD and around it: the own cannon fire's
// request, name plate mark, fire notice, refusal sound and range overlay;
// a sea battle's panel, command controller, mines, range overlay and log;
// and a land battle's music, land battle panel, command controller, death
// window and target request.
#pragma once

#include "game/model/battlestate.h"
#include "game/model/landbattlemembers.h"
#include "world/battle/cannonfire.h"

class CGameCore;
class CLandBattleActions;
class CSeaBattleMines;

class CHudCannonFireOutlet final : public ICannonFireOutlet {
public:
    explicit CHudCannonFireOutlet(CGameCore* core) : m_pCore(core) {}

    int SendCannonFire(LONG target, const BYTE* slots, int count) override;
    void MarkFireTarget(LONG target) override;
    void AddFireNotice(int sector, LONG target) override;
    void PlayRefusalSound() override;
    void SetRangeOverlay(const CRangeParamList& list) override;
    void ClearRangeOverlay() override;

private:
    CGameCore* m_pCore;
    CRangeParamList m_overlay;
};

class CHudSeaBattleHooks final : public ISeaBattleHooks {
public:
    CHudSeaBattleHooks(CGameCore* core, CSeaBattleMines& mines, CCannonFire& fire)
        : m_pCore(core), m_mines(mines), m_fire(fire)
    {}

    void SetBattlePanel(BOOL open) override;
    void ResetCommandController() override;
    void LoadMineModel() override;
    void DeleteMines() override;
    void SetLogEnabled(BOOL enabled) override;
    void ClearRangeOverlay() override;
    // The panel kept open, the mines floated on the battle effects' scene
    // and the range overlay rebuilt.
    void OnFrame(float dt) override;
    // A world character of that id is known.
    BOOL CharacterExists(LONG id) override;

private:
    CGameCore* m_pCore;
    CSeaBattleMines& m_mines;
    CCannonFire& m_fire;
};

class CHudLandBattleHooks final : public ILandBattleHooks {
public:
    CHudLandBattleHooks(CGameCore* core, CLandBattleActions& actions) : m_pCore(core), m_actions(actions) {}

    void StopMusic(DWORD fadeMs) override;
    void CloseLandPanel() override;
    void OpenLandPanel() override;
    void OpenMissingLandPanel() override;
    void SendPanelCommand(int command, int value) override;
    void ResetCommandController() override;
    void CloseDeathWindow() override;
    void SendSelectTarget(LONG id) override;
    LONG GetOwnCharacterId() override;
    BOOL IsMemberDrawable(LONG id) override;
    void ClearLandCameraShot() override;

private:
    CGameCore* m_pCore;
    CLandBattleActions& m_actions;
};
