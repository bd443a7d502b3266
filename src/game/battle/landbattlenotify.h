// The land battle notices (category 114): the start, each attack and its
// outcome, member states and hit points, escapes, provocations, warps, the
// end and its result, and the player's movement. They keep the land battle
// members, queue the delayed commands, and start the fighters' actions,
// state effects, plates and the camera's shots on its fighters
// (ILandBattleFighters); its cues go out through IBattleOutlets.
#pragma once

#include "game/battle/battlenotices.h"
#include "game/battle/landbattledelay.h"
#include "game/model/landbattlefighters.h"
#include "net/protocol/gamenotify.h"

class CLandBattleAttackNotifyObj;
class CLandBattleDataNotifyObj;
struct SLandBattleFighter;

// The motion tables of an attack, by index clamped to 0..2.
int LandAttackMotion(int attackKind, int strength);
int LandReactionMotion(int reaction);
// The state effect of a result code (kNoMagic: none).
int LandResultEffect(int code);

class CLandBattleHandler : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 114;

    // With a core, the members', the formation's, the delayed commands' and
    // the stored target's clearing take part in its reset and unload.
    CLandBattleHandler(CGameCore* core, CLandBattleMembers& members, CLandBattleDelayCmdManager& delays,
                       IBattleOutlets& outlets, ILandBattleFighters& fighters);
    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);
    void ResolveLandAttack(const CLandBattleAttackNotifyObj& attack, BOOL counter);
    void SelectLandTarget(LONG id, BOOL keep);

private:
    void OnNotify(int nSubtype, CObject* object);
    void OnTurnResult(const CLandBattleDataNotifyObj& data);
    void OnAttack(int nSubtype, const CLandBattleAttackNotifyObj& attack);
    // The character of the list, or the own character (which the list does
    // not always hold).
    CCoreCharacter* Find(LONG id) const { return m_pCore && id ? m_pCore->FindCharacterOrOwn(int(id)) : nullptr; }
    CCoreCharacter* FindDrawable(LONG id) const
    {
        CCoreCharacter* c = Find(id);
        return c && c->IsActive() && c->IsVisible() ? c : nullptr;
    }
    BOOL IsOwn(LONG id) const { return m_pCore && id != 0 && m_pCore->GetMyCharacterId() == int(id); }
    void Cue(const SBattleCue& cue) { m_out.Cue(cue); }
    void StartResultEffect(LONG id, int code) { m_fighters.StartLandStateEffect(id, LandResultEffect(code)); }
    void ShowResultPop(LONG value, LONG id, BOOL flag);
    void ClearMember(LONG id);
    // The own status: the first permission, and with flag the second.
    void SetOwnStatus(LONG a, BOOL flag);
    void UpdateOwnStatus(LONG a, LONG id, BOOL flag)
    {
        if (IsOwn(id)) SetOwnStatus(a, flag);
    }
    void SetOwnValue(LONG id, LONG value);
    void DropOwnTarget(LONG id)
    {
        if (IsOwn(id)) m_members.StoreTarget(0);
    }
    // A shot of the land camera played: its return queued after it.
    void AfterShot(BOOL played, float seconds)
    {
        if (played) m_delays.ScheduleCameraReturn(seconds);
    }
    // The fighter's values as a notice reports them.
    void TakeFighter(const SLandBattleFighter& fighter, BOOL ownSide);

    CGameCore* m_pCore;
    CLandBattleMembers& m_members;
    CLandBattleDelayCmdManager& m_delays;
    IBattleOutlets& m_out;
    ILandBattleFighters& m_fighters;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
