// The sea battle notices (category 106): the start and the re-sent state of
// a battle, sides, gauges, shots, impacts, rams, melee, magic, mines,
// sinkings, reinforcements and the end. They keep the sea battle state and
// the characters in step, queue affairs for the visible reactions and call
// the battle notices for texts, numbers and sounds.
#pragma once

#include "game/battle/battlenotices.h"
#include "net/protocol/gamenotify.h"

class CBFInfoNotifyObj;
class CBFReconnectionNotifyObj;

class CSeaBattleHandler : public IGameNotifyHandler {
public:
    static constexpr int kCategory = 106;

    // With a core, the battle's end and the fire lock's clearing take part
    // in its reset and unload. The mines are the battle's own.
    CSeaBattleHandler(CGameCore* core, CSeaBattleState& sea, IBattleOutlets& outlets, IBattleMines& mines);
    void OnGameNotice(const SGameNotice& notice) override
    {
        OnGameNotify(notice.event, notice.category, notice.subtype, notice.value, notice.object.GetAddress());
    }
    // The notice by its numbers, its object by address.
    void OnGameNotify(int nEvent, int nCategory, int nSubtype, int nValue, void* pObject);
    // A failed fire request (13/5) during a battle: its target is cleared.
    void OnFireFailed();
    CBattleNotices& GetNotices() { return m_notices; }

private:
    void OnStart(const CBFInfoNotifyObj& info);
    void OnReconnection(CBFReconnectionNotifyObj& state);
    template <class Record, class PerEntry>
    void BeginFrom(const Record& record, LONG side, LONG kind, PerEntry&& perEntry);
    void OnNotify(int nSubtype, CObject* object);
    void OnMines(int nSubtype, CObject* object);
    CCoreCharacter* Find(LONG id) const { return m_pCore && id ? m_pCore->FindCharacter(int(id)) : nullptr; }
    BOOL IsOwn(LONG id) const { return m_pCore && id != 0 && m_pCore->GetMyCharacterId() == int(id); }
    BOOL Running() const { return m_sea.IsActive(); }
    void Cue(const SBattleCue& cue) { m_out.Cue(cue); }
    void Refresh() { Cue(battlecue::SFleetRefresh{}); }
    void SetGauge(CCoreCharacter& c, LONG current, LONG maximum);

    CGameCore* m_pCore;
    CSeaBattleState& m_sea;
    IBattleOutlets& m_out;
    IBattleMines& m_mines;
    CBattleNotices m_notices;
    // Its steps in the game core's reset and unload, withdrawn when it ends.
    CGameCoreStepHold m_resetHold;
};
