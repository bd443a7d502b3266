/*
 * Turns battle events into message lines and cues, sent straight to the outlets. The Notify
 * methods look characters up by id in the game core, use the own character's id and the sea
 * battle's sides to choose what the player reads, and take message and effect numbers from small
 * tables or arithmetic on the action type. Shared helpers format the lines and hold the checks for
 * an own, active or visible character. Nothing is stored between calls, so the notices need no set
 * order; within one, cues and lines go out as written.
 */
#include "game/battle/battlenotices.h"

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "net/protocol/notify_seabattle.h"
#include "net/protocol/worldconv.h"

namespace {

constexpr DWORD kDamageColour1 = 0xFFFF8080u;
constexpr DWORD kDamageColour2 = 0xFFAAFF80u;
constexpr float kPopSeconds = 5.0f;
constexpr int kHitCountImage = 0;  // the hit-count plate shows the count
constexpr int kBattlePanelOwn = 1;
constexpr int kBattlePanelTarget = 2;

// Melee types with a ship effect by size and the lines of kinds 0, 1, 2.
struct SMeleeRow {
    WORD type;
    // Indexed by the size step NotifyMelee derives from the power: 0, 1 or 2.
    LONG effect[3];
    DWORD kind0;
    DWORD kind1;
    // Kind 2 is the one kind here with two lines: the actor's names the target, the target's names
    // the actor.
    DWORD kind2Actor;
    DWORD kind2Target;
    BOOL targetSound;  // the target's ship plays 822 with kinds 0 and 2
};
constexpr SMeleeRow kMeleeRows[] = {
    {107, {143, 109, 144}, 20087, 20089, 20059, 20060, FALSE},
    {109, {139, 107, 140}, 20085, 20086, 20057, 20058, TRUE},
    {118, {141, 108, 142}, 20082, 20020, 20018, 20019, TRUE},
    {125, {145, 110, 146}, 20078, 20079, 20016, 20017, FALSE},
};
constexpr LONG kMeleeTargetSound = 822;
constexpr LONG kMeleeType0Sound = 792;

// Types 320..332: the kind-1 line, then the actor and target lines of
// kinds 0 and 2 (0: none).
struct SSkillRow {
    DWORD kind1;
    DWORD actor;
    DWORD target;
};
// Indexed by type - 320, so the order and the 13 rows must match the range check in NotifyMelee.
// Type 329 has a line for kind 1 alone, and type 331 has none for it.
constexpr SSkillRow kSkillRows[] = {
    {20026, 20024, 20025}, {20029, 20027, 20028}, {20032, 20030, 20031}, {20035, 20033, 20034}, {20038, 20036, 20037},
    {20041, 20039, 20040}, {20044, 20042, 20043}, {20047, 20045, 20046}, {20050, 20048, 20049}, {20051, 0, 0},
    {20054, 20052, 20053}, {0, 20055, 20056},     {20094, 20092, 20093},
};

}  // namespace

int GetActionMagic(int type) { return type >= 400 && type <= 415 ? 123 + (type - 400) : kNoMagic; }

int GetActionMagicByLevel(int type, int level)
{
    // For type 300, levels 0 to 3 give 116, 4 to 7 give 117 and 8 to 11 give 118; a level outside
    // 0 to 11 also gives 118. The other types ignore the level.
    if (type == 300) return level >= 0 && level <= 11 ? 116 + level / 4 : 118;
    if (type >= 301 && type <= 304) return 119 + (type - 301);
    // 400 to 412 give 165 to 177. Type 413 matches no case and gets kNoMagic here, though
    // GetActionMagic gives it 136.
    if (type >= 400 && type <= 412) return 165 + (type - 400);
    if (type == 414) return 178;
    if (type == 415) return 179;
    return kNoMagic;
}

void CBattleNotices::Line(DWORD message, BOOL systemCopy)
{
    m_out.AddBattleLine(message, FormatGameMessage(message), systemCopy);
}

void CBattleNotices::Line(DWORD message, const CCoreCharacter& a, BOOL systemCopy)
{
    CParamString name(a);
    m_out.AddBattleLine(message, FormatGameMessage(message, &name), systemCopy);
}

void CBattleNotices::Line(DWORD message, const CCoreCharacter& a, const CCoreCharacter& b, BOOL systemCopy)
{
    CParamString first(a);
    CParamString second(b);
    m_out.AddBattleLine(message, FormatGameMessage(message, &first, &second), systemCopy);
}

void CBattleNotices::OwnLine(LONG id, DWORD message)
{
    // Message 0 stands for no line, which lets table rows leave one out. The id must be the own
    // character's, and that character active.
    if (message && IsOwn(id) && FindActive(id)) Line(message);
}

void CBattleNotices::OwnLineWithName(LONG id, DWORD message, const CCoreCharacter& named)
{
    if (message && IsOwn(id) && FindActive(id)) Line(message, named);
}

void CBattleNotices::ShipCue(LONG id, const SBattleCue& cue)
{
    const CCoreCharacter* c = Find(id);
    // The id only decides visibility; the cue carries its own id, so callers must pass the same
    // one in both.
    if (c && c->IsVisible()) m_out.Cue(cue);
}

void CBattleNotices::NotifyMagic(LONG id, int type)
{
    if (!FindActive(id)) return;
    const int effect = GetActionMagic(type);
    if (effect != kNoMagic) m_out.Cue(battlecue::SMagic{.id = id, .effect = effect});
}

void CBattleNotices::NotifyOwnShot()
{
    m_out.Cue(battlecue::SSound{GetRandom(1) != 0 ? 2576 : 2577});
    // The sound above plays even without a game core; the line needs one to know the own id.
    if (m_pCore) OwnLine(m_pCore->GetMyCharacterId(), 20004);
}

void CBattleNotices::NotifyDamage(LONG id, WORD hits, WORD damage1, WORD damage2)
{
    const CCoreCharacter* c = Find(id);
    if (!c || !c->IsVisible()) return;
    // A single hit shows no count. The count can still pop up when both damages are 0, because the
    // check for that comes later.
    if (hits > 1) m_out.Cue(battlecue::SPopImage{id, kHitCountImage, hits, kPopSeconds});
    // The WORD is widened to LONG before the minus, so damage 300 pops up as -300.
    if (damage1 > 0) m_out.Cue(battlecue::SPopNumber{id, -LONG(damage1), kDamageColour1, kPopSeconds});
    if (damage2 > 0) m_out.Cue(battlecue::SPopNumber{id, -LONG(damage2), kDamageColour2, kPopSeconds});
    if (damage1 == 0 && damage2 == 0) return;
    // The own character is tested first, so its panel command wins even if the fire lock is on the
    // same id.
    if (IsOwn(id))
        m_out.Cue(battlecue::SBattlePanel{kBattlePanelOwn});
    else if (m_sea.GetFireLockTarget() == id)
        m_out.Cue(battlecue::SBattlePanel{kBattlePanelTarget});
}

void CBattleNotices::NotifyMelee(LONG actor, LONG target, WORD type, WORD power, int kind)
{
    const CCoreCharacter* t = Find(target);
    // Without a target, or with kind 3, nothing is shown. A missing actor is tolerated: the two
    // line helpers below then write nothing, and ShipCue does its own lookup.
    if (!t || kind == 3) return;
    const CCoreCharacter* a = Find(actor);
    // Power 5 gives step 0, 6 to 10 give 1, and 11 or more gives 2; type 109 with power 8 thus
    // shows effect 107.
    const int size = power <= 5 ? 0 : power <= 10 ? 1 : 2;
    const auto actorLine = [&](DWORD m) {
        if (a) OwnLineWithName(actor, m, *t);
    };
    const auto targetLine = [&](DWORD m) {
        if (a) OwnLineWithName(target, m, *a);
    };
    if (type == 0) {
        ShipCue(actor, battlecue::SShipSound{actor, kMeleeType0Sound});
        return;
    }
    for (const SMeleeRow& row : kMeleeRows) {
        if (row.type != type) continue;
        ShipCue(actor, battlecue::SShipEffect{actor, row.effect[size]});
        if (kind == 0) {
            actorLine(row.kind0);
            if (row.targetSound) ShipCue(target, battlecue::SShipSound{target, kMeleeTargetSound});
        } else if (kind == 1) {
            actorLine(row.kind1);
        } else if (kind == 2) {
            actorLine(row.kind2Actor);
            targetLine(row.kind2Target);
            if (row.targetSound) ShipCue(target, battlecue::SShipSound{target, kMeleeTargetSound});
        }
        return;
    }
    // Keeps the index into kSkillRows within 0 to 12.
    if (type < 320 || type > 332) return;
    const SSkillRow& row = kSkillRows[type - 320];
    // Comes before the kind 1 return, so this effect plays for kind 1 as well.
    if (type == 331) ShipCue(actor, battlecue::SShipEffect{actor, 152});
    if (kind == 1) {
        actorLine(row.kind1);
        return;
    }
    if (type == 326) ShipCue(target, battlecue::SShipHit{target, 7});
    // Reached by every kind except 1 and 3; a 0 in the row is dropped by OwnLineWithName.
    actorLine(row.actor);
    targetLine(row.target);
    if (type == 320) ShipCue(target, battlecue::SShipSound{target, 817});
    if (type == 328) ShipCue(target, battlecue::SShipEffect{target, 151});
}

void CBattleNotices::NotifyMagicCaster(LONG caster, LONG firstTarget, WORD type, WORD level)
{
    // Caster lines are for the player's own casting alone; types 409, 410 and 412 get theirs
    // through PlainMagic.
    if (!FindActive(caster) || !IsOwn(caster)) return;
    const CCoreCharacter* target = FindActive(firstTarget);
    if (type == 300) {
        // The line steps every three levels, up to 2: level 4 gives 21001, level 6 and above
        // 21002. The target must be active here, while types 301 to 304 accept one that is merely
        // found.
        if (target) Line(21000 + std::min(level / 3, 2), *target);
    } else if (type >= 301 && type <= 304) {
        if (const CCoreCharacter* named = Find(firstTarget)) Line(21003 + (type - 301), *named);
    } else if (type >= 402 && type <= 408) {
        Line(21016 + (type - 402));
    } else if (type == 411) {
        Line(21025);
    } else if (type == 414) {
        Line(21028);
    } else if (type == 415) {
        Line(21029);
    }
}

void CBattleNotices::NotifyMagicTarget(LONG target, WORD type, WORD level, LONG value1, LONG value2)
{
    if (!FindActive(target)) return;
    const int effect = GetActionMagicByLevel(type, level);
    if (effect != kNoMagic) m_out.Cue(battlecue::SMagic{target, effect, 0, DWORD(value1), DWORD(value2)});
    // The effect above is for any active target; the lines are for the own character.
    if (!IsOwn(target)) return;
    if (type == 300)
        Line(21007 + std::min(level / 3, 2));
    else if (type >= 301 && type <= 304)
        Line(21010 + (type - 301));
    else if (type >= 402 && type <= 408)
        Line(21030 + (type - 402));
    else if (type == 411)
        Line(21039);
    else if (type == 414)
        Line(21042);
    else if (type == 415)
        Line(21043);
}

// The plain magic of a caster or target: the effect of (type, value) and,
// for the own character, the line of types 409, 410 and 412.
void CBattleNotices::PlainMagic(LONG id, WORD type, LONG value, const DWORD lines[3])
{
    if (!FindActive(id)) return;
    // The value serves as the level, which matters for type 300 alone.
    const int effect = GetActionMagicByLevel(type, int(value));
    if (effect != kNoMagic) m_out.Cue(battlecue::SMagic{.id = id, .effect = effect});
    if (!IsOwn(id)) return;
    if (type == 409) Line(lines[0]);
    if (type == 410) Line(lines[1]);
    if (type == 412) Line(lines[2]);
}

void CBattleNotices::NotifyMagicCasterPlain(LONG caster, WORD type, LONG value)
{
    // In the order 409, 410, 412. They continue the caster run 21016 + (type - 402): 409 gives
    // 21023. The target's table does the same from 21030.
    static constexpr DWORD kLines[3] = {21023, 21024, 21026};
    PlainMagic(caster, type, value, kLines);
}

void CBattleNotices::NotifyMagicTargetPlain(LONG target, WORD type, LONG value)
{
    static constexpr DWORD kLines[3] = {21037, 21038, 21040};
    PlainMagic(target, type, value, kLines);
}

void CBattleNotices::NotifyFleetDirection(CBFDerectionNotifyObj& notice)
{
    CParamString name(notice.GetName());
    if (m_sea.IsKindZero()) {
        m_out.AddBattleLine(20011, FormatGameMessage(20011, &name), TRUE);
    } else {
        // These defaults stand when there is no own character, so a direction is still worked out
        // and written. The height difference stays 0, as only x and z are filled in.
        D3DXVECTOR3 relative(0, 0, 0);
        D3DXVECTOR3 heading(0, 0, 1);
        if (const CCoreCharacter* own = m_pCore ? m_pCore->GetMyCharacter() : nullptr) {
            D3DXVECTOR4 position;
            notice.GetPosition(&position);
            relative.x = position.x - own->m_vPosition[0];
            relative.z = position.z - own->m_vPosition[2];
            heading = D3DXVECTOR3(own->m_vHeading[0], own->m_vHeading[1], own->m_vHeading[2]);
        }
        CParamDigit direction(geometry::GetClockDirection(heading, relative));
        m_out.AddBattleLine(20012, FormatGameMessage(20012, &direction), FALSE);
        m_out.AddBattleLine(20013, FormatGameMessage(20013, &name), TRUE);
    }
    Line(20014);
    CString running;
    int pieces = 0;
    POSITION pos = notice.GetList().GetHeadPosition();
    while (pos) {
        const CBFDerectionNotifyObj::SType& entry = notice.GetList().GetNext(pos);
        CParamString kind(m_pCore ? m_pCore->GetShipKindName(entry.m_nA) : CString());
        CParamDigit count(entry.m_nB);
        running += FormatGameMessage(20015, &kind, &count);
        // Two entries share one line, so five make lines of two, two and one. The text must be
        // emptied after each pair or the next line would repeat it; an odd last entry is written
        // after the loop.
        if (++pieces % 2 == 0) {
            m_out.AddBattleLine(20015, running, FALSE);
            running.Empty();
        }
    }
    if (pieces % 2 != 0) m_out.AddBattleLine(20015, running, FALSE);
}

void CBattleNotices::NotifyShotTarget(int offset, LONG target)
{
    const CCoreCharacter* t = FindActive(target);
    if (t && m_pCore) OwnLineWithName(m_pCore->GetMyCharacterId(), DWORD(20000 + offset), *t);
}

void CBattleNotices::HitLines(LONG id, DWORD first, WORD value1, WORD value2)
{
    const CCoreCharacter* c = FindActive(id);
    // Two zero values write nothing, not even the line with the name.
    if (!c || (value1 == 0 && value2 == 0) || !m_pCore) return;
    const LONG own = m_pCore->GetMyCharacterId();
    if (!FindActive(own)) return;
    Line(first, *c);
    if (value1 != 0) {
        CParamDigit v(value1);
        m_out.AddBattleLine(first + 1, FormatGameMessage(first + 1, &v), FALSE);
    }
    if (value2 != 0) {
        CParamDigit v(value2);
        m_out.AddBattleLine(first + 2, FormatGameMessage(first + 2, &v), FALSE);
    }
}

void CBattleNotices::NotifyHitGiven(LONG target, WORD value1, WORD value2) { HitLines(target, 20005, value1, value2); }

void CBattleNotices::NotifyHitTaken(LONG attacker, WORD value1, WORD value2)
{
    HitLines(attacker, 20008, value1, value2);
}

void CBattleNotices::NotifySinking(LONG id)
{
    // Find rather than FindActive, so a character that is no longer active is still reported. One
    // on neither side gets no line.
    const CCoreCharacter* c = Find(id);
    if (!c) return;
    if (IsOwn(id))
        Line(20061, TRUE);
    else if (m_sea.IsInOwnSide(id))
        Line(20065, *c, TRUE);
    else if (m_sea.IsInSecondSide(id))
        Line(20070, *c, TRUE);
}

void CBattleNotices::NotifyDefeat(LONG actor, LONG target, BOOL flag)
{
    const CCoreCharacter* a = Find(actor);
    const CCoreCharacter* t = Find(target);
    // Both characters must be found, since the lines may name either. The target's side picks the
    // group of messages, then the actor's side the line; the flag chooses within a pair, and some
    // lines ignore it.
    if (!a || !t) return;
    if (IsOwn(target)) {
        if (m_sea.IsInOwnSide(actor))
            Line(20062, *a, TRUE);
        else if (m_sea.IsInSecondSide(actor))
            Line(flag ? 20064 : 20063, *a, TRUE);
    } else if (m_sea.IsInOwnSide(target)) {
        // The own character is tested before its side, so the player's own deed gets the line
        // without an actor's name. The last branch takes every other actor, including one on
        // neither side.
        if (IsOwn(actor))
            Line(20066, *t, TRUE);
        else if (m_sea.IsInOwnSide(actor))
            Line(20067, *a, *t, TRUE);
        else
            Line(flag ? 20074 : 20073, *a, *t, TRUE);
    } else if (m_sea.IsInSecondSide(target)) {
        // An own actor with the flag set gives 20072, another actor of the own side 20069. An
        // actor on neither side writes nothing here.
        if (IsOwn(actor))
            Line(flag ? 20072 : 20071, *t, TRUE);
        else if (m_sea.IsInOwnSide(actor))
            Line(flag ? 20069 : 20068, *a, *t, TRUE);
        else if (m_sea.IsInSecondSide(actor))
            Line(20075, *a, *t, TRUE);
    }
}
