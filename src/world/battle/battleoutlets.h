// The battles' outlets in the world: what the sea and land battle notices
// start on the characters, their ships, the battle effects and the sea
// battle's message list. A cue that concerns the command buttons, a party
// member's battle values or a character's ship is taken here; every other
// cue (the HUD's panels, magic, pop plates, sounds) goes on to the battle
// cues registered by the layers that show and play them.
#pragma once

#include <memory>

#include "game/battle/battlenotices.h"

class CGameCore;
class CRyCharacter;
class CRyParty;

class CWorldBattleOutlets final : public IBattleOutlets {
public:
    CWorldBattleOutlets(CGameCore* core, CRyParty& party) : m_pCore(core), m_party(party) {}

    void AddBattleLine(DWORD messageId, const CString& text, BOOL systemCopy) override;
    void Cue(const SBattleCue& cue) override;
    void Broadside(const CBFAttackDataNotifyObj& attack) override;
    void Ram(LONG first, LONG second) override;

    // The cues of the layers above; without them those cues are dropped.
    void SetCues(std::unique_ptr<IBattleCues> cues) { m_pCues = std::move(cues); }
    IBattleCues* GetCues() const { return m_pCues.get(); }

private:
    CRyCharacter* FindCharacter(LONG id) const;

    CGameCore* m_pCore;
    CRyParty& m_party;
    std::unique_ptr<IBattleCues> m_pCues;
};
