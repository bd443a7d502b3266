// The land battle notices (category 114): the start, each attack and its
// outcome, member states and hit points, escapes, provocations, warps, the
// end and its result, and the player's movement. They keep the land battle
// members and their delayed commands, and cue the motions, stances, state
// effects, pop plates and camera steps through IBattleOutlets.
#pragma once

#include "game/battle/battlenotices.h"
#include "net/protocol/gamenotify.h"

class CLandBattleAttackNotifyObj;
class CLandBattleDataNotifyObj;

// The motion tables of an attack, by index clamped to 0..2.
int LandAttackMotion(int attackKind, int strength);
int LandReactionMotion(int reaction);
// The state effect of a result code (kNoMagic: none).
int LandResultEffect(int code);

class CLandBattleHandler : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 114;

    CLandBattleHandler(CGameCore* core, CLandBattleMembers& members, IBattleOutlets& outlets)
        : m_pCore(core), m_members(members), m_out(outlets)
    {}

    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject) override;
    void ResolveLandAttack(const CLandBattleAttackNotifyObj& attack, BOOL counter);
    void SelectLandTarget(LONG id, BOOL keep);

private:
    void OnNotify(int nSubtype, CObject* object);
    void OnTurnResult(const CLandBattleDataNotifyObj& data);
    void OnAttack(int nSubtype, const CLandBattleAttackNotifyObj& attack);
    CCoreCharacter* Find(LONG id) const { return m_pCore && id ? m_pCore->FindCharacter(int(id)) : nullptr; }
    CCoreCharacter* FindDrawable(LONG id) const
    {
        CCoreCharacter* c = Find(id);
        return c && c->IsActive() && c->IsVisible() ? c : nullptr;
    }
    BOOL IsOwn(LONG id) const { return m_pCore && id != 0 && m_pCore->GetMyCharacterId() == int(id); }
    void Cue(EBattleCue kind, LONG id = 0, LONG a = 0, LONG b = 0, float f = 0.0f)
    {
        m_out.Cue({kind, id, a, b, 0, 0, f});
    }
    void Delay(LONG id, int kind, float seconds, LONG v1 = 0, LONG v2 = 0)
    {
        m_members.AddDelayCommand({id, kind, seconds, {v1, v2}});
    }
    void PlayAction(LONG actor, LONG toward, int motion)
    {
        if (FindDrawable(actor)) Cue(EBattleCue::LandAction, actor, motion, toward);
    }
    void StartResultEffect(LONG id, int code);
    void ShowResultPop(LONG value, LONG id, BOOL flag);
    void ClearMember(LONG id);
    void SetOwnStatus(LONG a, BOOL flag) { m_members.SetOwnStatus(a, flag); }
    void UpdateOwnStatus(LONG a, LONG id, BOOL flag)
    {
        if (IsOwn(id)) SetOwnStatus(a, flag);
    }
    void SetOwnValue(LONG id, LONG value);
    void DropOwnTarget(LONG id)
    {
        if (IsOwn(id)) m_members.SetSelectedTarget(0);
    }
    void BeginBattle(LONG battleId);
    void EndBattle();

    CGameCore* m_pCore;
    CLandBattleMembers& m_members;
    IBattleOutlets& m_out;
};
