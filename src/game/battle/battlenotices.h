// The battle notices: what the sea battle handlers show at once when a
// shot, damage, a melee round, magic, a sinking or a fleet sighting
// arrives. Numbers over characters, ship effects and sounds, magic effects
// and the battle message lines; a battle line is written only when it
// concerns the player's own character.
//
// What the notices and the battle handlers start in the layers above (ship
// models, effects, the pop plates, the HUD's panels, sounds, the land
// camera) goes out as cues through IBattleOutlets, which the world's battle
// outlets implement (world/battle/battleoutlets.h); the mines the sea
// battle handler places and explodes are the world's mines, through
// IBattleMines (world/battle/mines.h).
#pragma once

#include "data/gamecore.h"
#include "game/model/battlestate.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CBFAttackDataNotifyObj;
class CBFDerectionNotifyObj;
class CBFMineNotifyObj;

enum class EBattleCue {
    Magic,           // id, effect, values a b c
    PopImage,        // id, image, count; f seconds
    PopNumber,       // id, number, colour; f seconds
    BattlePanel,     // HUD part 4: a = command
    LandPanel,       // HUD part 5: a = command
    Sound,           // a = sound
    SoundEx,         // a = sound
    FleetPanelMode,  // a = mode
    FleetRefresh,
    HudPartMask,  // a = mask, b = 1 open / 0 closed
    ButtonsRebuild,
    PartyValues,  // id, a current, b maximum, c value1, d value3
    ShipEffect,   // id, a = shot effect on the character's ship
    ShipSound,    // id, a = sound at the character's ship
    ShipHit,      // id, a = kind of a light hit on the character's ship
};

struct SBattleCue {
    EBattleCue kind = EBattleCue::Sound;
    LONG id = 0;
    LONG a = 0;
    LONG b = 0;
    LONG c = 0;
    LONG d = 0;
    float f = 0.0f;
};

// What the battles start in the subsystems that show and play them (ship
// models and battle effects, magic effects, pop plates, the land camera and
// motions, the fleet panel, sounds, the party's battle values): the
// world's outlets hand every cue they do not take themselves to the
// registered one.
class IBattleCues {
public:
    virtual void Cue(const SBattleCue& cue) = 0;

    virtual ~IBattleCues() = default;
};

class IBattleOutlets {
public:
    // A line of the sea battle's message list (message id and its text);
    // with systemCopy the text also goes to the chat log.
    virtual void AddBattleLine(DWORD messageId, const CString& text, BOOL systemCopy) = 0;
    virtual void Cue(const SBattleCue& cue) = 0;
    // The battle effects of a broadside (its shells, then their hits one
    // flight time later) and of two ships ramming.
    virtual void Broadside(const CBFAttackDataNotifyObj& attack) = 0;
    virtual void Ram(LONG first, LONG second) = 0;

protected:
    ~IBattleOutlets() = default;
};

// The mines of the running sea battle, as its notices place, arm, remove
// and explode them.
class IBattleMines {
public:
    // Placed or updated from the notice; settled on the water when the
    // battle's state is re-sent.
    virtual void PlaceMine(const CBFMineNotifyObj& mine, BOOL settle) = 0;
    // TRUE when the mine lay on the water unarmed and is armed now.
    virtual BOOL ArmMine(LONG id) = 0;
    // The mine goes without its explosion.
    virtual void RemoveMine(LONG id) = 0;
    // The explosion at a place. A mine of the running battle (ownBattle)
    // goes with it and its size value picks the explosion; an unknown mine
    // or one of another battle explodes with size 0.
    virtual void ExplodeMine(LONG id, BOOL ownBattle, const float position[4]) = 0;

protected:
    ~IBattleMines() = default;
};

// The magic effect tables: by action type (400..415 give 123..138) and by
// type and level; kNoMagic means none.
inline constexpr int kNoMagic = 273;
int GetActionMagic(int type);
int GetActionMagicByLevel(int type, int level);

class CBattleNotices {
public:
    CBattleNotices(CGameCore* core, CSeaBattleState& sea, IBattleOutlets& outlets)
        : m_pCore(core), m_sea(sea), m_out(outlets)
    {}

    void NotifyMagic(LONG id, int type);
    void NotifyOwnShot();
    void NotifyDamage(LONG id, WORD hits, WORD damage1, WORD damage2);
    void NotifyMelee(LONG actor, LONG target, WORD type, WORD power, int kind);
    void NotifyMagicCaster(LONG caster, LONG firstTarget, WORD type, WORD level);
    void NotifyMagicTarget(LONG target, WORD type, WORD level, LONG value1, LONG value2);
    void NotifyMagicCasterPlain(LONG caster, WORD type, LONG value);
    void NotifyMagicTargetPlain(LONG target, WORD type, LONG value);
    void NotifyFleetDirection(CBFDerectionNotifyObj& notice);
    void NotifyShotTarget(int offset, LONG target);
    void NotifyHitGiven(LONG target, WORD value1, WORD value2);
    void NotifyHitTaken(LONG attacker, WORD value1, WORD value2);
    void NotifySinking(LONG id);
    void NotifyDefeat(LONG actor, LONG target, BOOL flag);

private:
    CCoreCharacter* Find(LONG id) const { return m_pCore && id ? m_pCore->FindCharacter(int(id)) : nullptr; }
    CCoreCharacter* FindActive(LONG id) const
    {
        CCoreCharacter* c = Find(id);
        return c && c->IsActive() ? c : nullptr;
    }
    BOOL IsOwn(LONG id) const { return m_pCore && id != 0 && m_pCore->GetMyCharacterId() == int(id); }
    void Line(DWORD message, BOOL systemCopy = FALSE);
    void Line(DWORD message, const CCoreCharacter& a, BOOL systemCopy = FALSE);
    void Line(DWORD message, const CCoreCharacter& a, const CCoreCharacter& b, BOOL systemCopy = FALSE);
    // The line when the character exists, is the own one and is active.
    void OwnLine(LONG id, DWORD message);
    void OwnLineWithName(LONG id, DWORD message, const CCoreCharacter& named);
    void HitLines(LONG id, DWORD first, WORD value1, WORD value2);
    void PlainMagic(LONG id, WORD type, LONG value, const DWORD lines[3]);
    void Cue(EBattleCue kind, LONG id, LONG a = 0, LONG b = 0, LONG c = 0, float f = 0.0f)
    {
        m_out.Cue({kind, id, a, b, c, 0, f});
    }
    // The ship cue (ShipEffect, ShipSound, ShipHit) for a visible character.
    void ShipCue(EBattleCue kind, LONG id, int value);

    CGameCore* m_pCore;
    CSeaBattleState& m_sea;
    IBattleOutlets& m_out;
};
