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

#include <variant>

#include "data/gamecore.h"
#include "game/model/battlestate.h"
#include "mfc/string.h"
#include "win32/windef.h"

class CBFAttackDataNotifyObj;
class CBFDerectionNotifyObj;
class CBFMineNotifyObj;

// The cues, one struct each. A character is named by its id.
namespace battlecue {
// A magic effect on the character with its hit count and the two amounts
// its numbers show.
struct SMagic {
    LONG id = 0;
    int effect = 0;
    DWORD hits = 0;
    DWORD value1 = 0;
    DWORD value2 = 0;
};
// An image popped over the character; with a count above 0 the count goes
// with the combo label instead.
struct SPopImage {
    LONG id = 0;
    int image = 0;
    int count = 0;
    float seconds = 0.0f;
};
// A number popped over the character in a colour.
struct SPopNumber {
    LONG id = 0;
    LONG number = 0;
    DWORD colour = 0;
    float seconds = 0.0f;
};
// A command to the sea battle's panel (the HUD's part 4).
struct SBattlePanel {
    int command = 0;
};
// A command to the land battle's panel (the HUD's part 5).
struct SLandPanel {
    int command = 0;
};
struct SSound {
    int sound = 0;
};
struct SSoundEx {
    int sound = 0;
};
// The sea battle panel's display mode.
struct SFleetPanelMode {
    int mode = 0;
};
// The fleet panel rebuilds its list.
struct SFleetRefresh {};
// The HUD's parts of a mask closed, and with open opened anew.
struct SHudPartMask {
    DWORD mask = 0;
    BOOL open = FALSE;
};
// The command buttons are rebuilt.
struct SButtonsRebuild {};
// A party member's battle values: the gauge (current, maximum) and its
// first and third values.
struct SPartyValues {
    LONG id = 0;
    LONG current = 0;
    LONG maximum = 0;
    LONG value1 = 0;
    LONG value3 = 0;
};
// A shot effect, a sound and a light hit of a kind on the character's ship.
struct SShipEffect {
    LONG id = 0;
    int effect = 0;
};
struct SShipSound {
    LONG id = 0;
    int sound = 0;
};
struct SShipHit {
    LONG id = 0;
    int kind = 0;
};
}  // namespace battlecue

using SBattleCue =
    std::variant<battlecue::SMagic, battlecue::SPopImage, battlecue::SPopNumber, battlecue::SBattlePanel,
                 battlecue::SLandPanel, battlecue::SSound, battlecue::SSoundEx, battlecue::SFleetPanelMode,
                 battlecue::SFleetRefresh, battlecue::SHudPartMask, battlecue::SButtonsRebuild, battlecue::SPartyValues,
                 battlecue::SShipEffect, battlecue::SShipSound, battlecue::SShipHit>;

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
    // The ship cue (an effect, a sound or a hit) for a visible character.
    void ShipCue(LONG id, const SBattleCue& cue);

    CGameCore* m_pCore;
    CSeaBattleState& m_sea;
    IBattleOutlets& m_out;
};
