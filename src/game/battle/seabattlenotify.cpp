/*
 * Turns the numbered notices of a sea battle into changes of the shared battle state, the
 * characters' gauges and the ships' cannon lists, and then into cues, affairs and notices.
 * OnGameNotify filters by category and hands object payloads to OnNotify, which picks the expected
 * class by subtype and passes the mine subtypes on to OnMines. A start and a reconnection both
 * build the battle through BeginFrom, and many later subtypes do nothing until that has made it
 * active. m_sea is also held by m_notices, so state is generally updated before a notice or
 * refresh is sent.
 */
#include "game/battle/seabattlenotify.h"

#include <algorithm>

#include "data/gamecore.h"
#include "game/affairs/affairblock.h"
#include "game/affairs/affairstack.h"
#include "net/protocol/notify_seabattle.h"
#include "net/tern/tern_log.h"

namespace {

constexpr WORD kAffairKindOther = 220;
constexpr WORD kAffairMineArmed = 265;
constexpr WORD kAffairMineDamage = 266;
constexpr WORD kAffairMineDamageFlag = 267;
constexpr WORD kAffairRam = 268;
constexpr WORD kAffairReinforce = 269;
constexpr DWORD kShotAnsweredLockMs = 1000;

// Picks the affair pushed when a battle starts. Kinds 1 and 4 share 223, and a kind without its
// own case falls back to 220, so kind 3 gives 220.
WORD KindAffair(LONG kind)
{
    switch (kind) {
    case 1:
    case 4: return 223;
    case 2: return 224;
    case 5: return 225;
    default: return kAffairKindOther;
    }
}

void Position(const D3DXVECTOR4& v, float out[4])
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

}  // namespace

// Writes gauge 1 only. Gauge 0 of the own character is set separately on reconnection, where its
// maximum stays as it was.
void CSeaBattleHandler::SetGauge(CCoreCharacter& c, LONG current, LONG maximum)
{
    c.m_gauge[1].nCurrent = current;
    c.m_gauge[1].nMaximum = maximum;
}

// Carries no id to compare, unlike subtype 11, so an active battle is the sole condition for
// dropping the lock.
void CSeaBattleHandler::OnFireFailed()
{
    if (Running()) m_sea.SetFireLock(0);
}

void CSeaBattleHandler::OnGameNotify(int, int nCategory, int nSubtype, int, void* pObject)
{
    // The null check on the object covers subtype 11 as well, which dereferences it directly.
    if (nCategory != kCategory || !pObject || !m_pCore) return;
    // The payload of subtype 11 is a bare LONG id, not a CObject. It must be handled and left
    // here, because the dynamic_casts in OnNotify would read a plain number as an object.
    if (nSubtype == 11) {
        if (Running() && IsOwn(*static_cast<LONG*>(pObject))) m_sea.SetFireLock(0);
        return;
    }
    OnNotify(nSubtype, static_cast<CObject*>(pObject));
}

// A battle begun from a start or reconnection record: the area, the sides
// by the entries' groups (the player's group is the own side), the kind,
// the leaders and the player's side; each entry also goes to perEntry.
template <class Record, class PerEntry>
void CSeaBattleHandler::BeginFrom(const Record& record, LONG side, LONG kind, PerEntry&& perEntry)
{
    // The battle is started before its area, sides, kind and leaders are filled in, so anything
    // added to this sequence that needs an active battle belongs after this call.
    m_sea.Start(record.m_nID, m_pCore->GetNextFieldId());
    float centre[4];
    Position(record.m_vPosition, centre);
    m_sea.SetBattleArea(centre, record.m_fScaled1, record.m_fScaled2);
    // The count comes from the record, so it goes through CheckedServerCount with the limit
    // BF_MAX_ENTRIES before it indexes m_entries.
    const int count = CheckedServerCount(record.m_nCount, BF_MAX_ENTRIES, "sea battle entry");
    for (int i = 0; i < count; ++i) {
        const auto& e = record.m_entries[i];
        // Sides are relative to the player. With side 1, entries of group 1 go to the own side and
        // those of any other group to the opposing one.
        if (e.m_nGroup == side)
            m_sea.AddToOwnSide(e.m_nID);
        else
            m_sea.AddToOpposingSide(e.m_nID);
        // Called after the entry has been put on a side, so the callback can fill in the ship of a
        // participant already added.
        perEntry(e);
    }
    m_sea.SetKind(kind);
    m_sea.SetLeader(record.m_nValue[0]);
    m_sea.SetLeader(record.m_nValue[1]);
    m_sea.SetOwnSide(side);
}

void CSeaBattleHandler::OnStart(const CBFInfoNotifyObj& info)
{
    const LONG own = m_pCore->GetMyCharacterId();
    const LONG side = info.GetGroup(own);
    // A group of -1 means the record gives the player no side. Returning here leaves the current
    // battle state untouched.
    if (side == -1) return;
    BeginFrom(info, side, info.m_nByteValue, [](const CBFInfoNotifyObj::SEntry&) {});
    Cue(battlecue::SFleetPanelMode{m_pCore->GetMyCharacter()->m_values.nDisplayValue ? 2 : 0});
    // The start affair is pushed only when the own character is active and loaded. The battle
    // itself is running either way.
    if (m_pCore->GetMyCharacter()->IsActiveAndLoaded())
        GetAffairStack().PushAffairData(DWORD(own), KindAffair(info.m_nByteValue), nullptr, 0);
    Refresh();
}

void CSeaBattleHandler::OnReconnection(CBFReconnectionNotifyObj& state)
{
    // The old battle is cleared before the player's group is checked, so a record without a group
    // for the player still ends whatever was active.
    if (m_sea.IsActive()) m_sea.Clear();
    const LONG own = m_pCore->GetMyCharacterId();
    const LONG side = state.GetGroup(own);
    if (side == -1) return;
    // Kind 0 is stored and no start affair is pushed, since the battle is being resumed and not
    // opened.
    BeginFrom(state, side, 0, [&](const CBFReconnectionNotifyObj::SEntry& e) {
        SSeaBattleShip& ship = m_sea.Ship(e.m_nID);
        // Words 0 and 1 are the gauge's current and maximum, and words 2 to 4 become ship values 0
        // to 2. The party cue takes words 0, 1, 2 and 4 and leaves out word 3. Subtype 10 uses the
        // same layout, so the two must change together.
        for (int v = 0; v < 3; ++v) ship.nValue[v] = e.m_wValue[2 + v];
        ship.nTargetId = e.m_nValue;
        if (CCoreCharacter* c = Find(e.m_nID)) SetGauge(*c, e.m_wValue[0], e.m_wValue[1]);
        m_out.Cue(battlecue::SPartyValues{e.m_nID, e.m_wValue[0], e.m_wValue[1], e.m_wValue[2], e.m_wValue[4]});
    });
    CCoreCharacter* me = m_pCore->GetMyCharacter();
    me->m_values.nDisplayValue = state.m_nByteValue;
    me->m_gauge[0].nCurrent = state.m_wValue;
    SSeaBattleShip& ownShip = m_sea.Ship(own);
    // The list is emptied before the slots are appended, otherwise a second reconnection would add
    // the same cannons again. A slot with item id 0 holds nothing and is skipped.
    ownShip.cannons.clear();
    for (const SBFEquipSlot& slot : state.m_slots)
        if (slot.m_nItemID != 0) ownShip.cannons.push_back({slot.m_nValue, slot.m_nItemID, slot.m_byValue});
    POSITION pos = state.GetMines().GetHeadPosition();
    while (pos) {
        // TRUE marks a mine restored from the record; a mine newly placed by subtype 19 passes
        // FALSE. GetNext also advances pos, which ends the loop.
        m_mines.PlaceMine(state.GetMines().GetNext(pos), TRUE);
    }
    Refresh();
}

// A dynamic_cast to the wrong class gives null, so a payload that doesn't match its subtype is
// ignored. Nothing follows the switch, so a return inside a case has the same effect as a break.
void CSeaBattleHandler::OnNotify(int nSubtype, CObject* object)
{
    switch (nSubtype) {
    case 1:
        if (auto* info = dynamic_cast<CBFInfoNotifyObj*>(object)) OnStart(*info);
        break;
    case 2:
        if (auto* d = dynamic_cast<CBFCharaDetailNotifyObj*>(object)) {
            CCoreCharacter* c = Find(d->m_nValueA);
            if (!c) return;
            // The reset comes before the ship is fetched and its cannons appended, so that the
            // slots of this notice start from a fresh record.
            m_sea.ResetShip(d->m_nValueA);
            c->m_values.nDisplayValue = d->m_nValueB;
            c->m_values.nStatus[8] = d->m_wValueF;
            SSeaBattleShip& ship = m_sea.Ship(d->m_nValueA);
            for (const SBFEquipSlot& slot : d->m_slots)
                if (slot.m_nItemID != 0) ship.cannons.push_back({slot.m_nValue, slot.m_nItemID, slot.m_byValue});
            // Without the cannon table every record ranks alike: by id.
            std::stable_sort(ship.cannons.begin(), ship.cannons.end(),
                             [](const SSeaBattleCannon& a, const SSeaBattleCannon& b) { return a.nId < b.nId; });
        }
        break;
    case 3:
        if (auto* d = dynamic_cast<CBFDerectionNotifyObj*>(object); d && Running() && !d->GetList().IsEmpty())
            m_notices.NotifyFleetDirection(*d);
        break;
    case 4:
        if (auto* leave = dynamic_cast<CBFCharaNotifyObj*>(object)) {
            const LONG id = leave->m_nValue[0];
            if (IsOwn(id)) {
                // The player's own leaving ends the battle only when the notice names the current
                // battle id, so one about another battle leaves this one running.
                if (Running() && leave->m_nValue[1] == m_sea.GetBattleId()) m_sea.Clear();
                return;
            }
            // Another character's leaving takes both steps: its place among the participants goes
            // and its ship data is reset, then the panel is refreshed once.
            m_sea.RemoveParticipant(id);
            m_sea.ResetShip(id);
            Refresh();
        }
        break;
    case 5:
        if (auto* attack = dynamic_cast<CBFAttackDataNotifyObj*>(object)) {
            if (!Find(attack->m_nA)) return;
            tern_log("Note: broadside of %ld at %ld: %d shells, %d and %d hits\n", static_cast<long>(attack->GetA()),
                     static_cast<long>(attack->GetB()), attack->GetC(), attack->GetD(), attack->GetE());
            m_out.Broadside(*attack);
            // The answer to the own fire: the lock's target goes and the
            // next fire may follow at once.
            if (IsOwn(attack->m_nA) && Running()) {
                // An existing lock is replaced with the value 1000, where a failure or reset
                // passes 0. With no lock held nothing is set, so an answer cannot start one.
                if (m_sea.IsFireLocked()) m_sea.SetFireLock(kShotAnsweredLockMs);
                m_notices.NotifyOwnShot();
            }
        }
        break;
    case 6:
        if (auto* d = dynamic_cast<CBFDamageDataNotifyObj*>(object))
            m_notices.NotifyDamage(d->m_nID, d->m_byValue, d->m_wValue1, d->m_wValue2);
        break;
    case 8:
        if (auto* d = dynamic_cast<CBFCharaDetailNotifyObj*>(object)) {
            CCoreCharacter* c = Find(d->m_nValueB);
            if (!Running() || !c) return;
            SSeaBattleShip& ship = m_sea.Ship(d->m_nValueB);
            BOOL removed = FALSE;
            // A nonzero m_nValueE selects which half of the payload is used: the target and both
            // duel sides, or the cleared target with status and cannon changes.
            const BOOL withTarget = d->m_nValueE != 0;
            if (withTarget) {
                ship.nTargetId = d->m_nValueD;
                ship.nTargetValue = d->m_nValueE;
                for (int side = 0; side < 2; ++side) {
                    const CBFCharaDetailNotifyObj::SGroup& g = d->m_groups[side];
                    SSeaBattleDuelSide& duel = ship.duel[side];
                    duel.nPictureItem = g.m_nValue1;
                    duel.nPictureNumber = g.m_nValue2;
                    duel.byDefaultPicture = g.m_byFlags;
                    duel.wValue[0] = g.m_wValue1;
                    duel.wValue[1] = g.m_wValue2;
                    duel.byModifier[0] = g.m_byValue1;
                    duel.byModifier[1] = g.m_byValue2;
                    duel.byModifier[2] = g.m_byValue3;
                }
            } else {
                ship.nTargetId = 0;
                ship.nTargetValue = 0;
                c->m_values.nStatus[8] = d->m_wValueF;
                for (const SBFEquipSlot& slot : d->m_slots) {
                    // The search is repeated for each slot because erase invalidates iterators
                    // into the vector. A slot whose id is not in the list is skipped, so this
                    // notice changes or removes cannons but never adds one.
                    const auto it = std::find_if(ship.cannons.begin(), ship.cannons.end(),
                                                 [&](const SSeaBattleCannon& k) { return k.nId == slot.m_nValue; });
                    if (it == ship.cannons.end()) continue;
                    // A count byte of 255 removes the cannon, while any other value replaces its
                    // count: 3 leaves it listed with 3, and 0 leaves it listed with 0.
                    if (slot.m_byValue == 255) {
                        ship.cannons.erase(it);
                        removed = TRUE;
                    } else {
                        it->byCount = slot.m_byValue;
                    }
                }
            }
            if (IsOwn(d->m_nValueB)) {
                const BOOL display = c->m_values.nDisplayValue != 0;
                // removed can be set only without a target, so when the display value is 0 the
                // panel gets mode -1 followed by mode 0.
                if (removed && !display) Cue(battlecue::SFleetPanelMode{-1});
                // The display value outranks the target: nonzero gives mode 2 even when a target
                // is present, otherwise a target gives 1 and none gives 0.
                Cue(battlecue::SFleetPanelMode{display ? 2 : withTarget ? 1 : 0});
            }
        }
        break;
    case 9:
        if (auto* crash = dynamic_cast<CBFCrashNotifyObj*>(object)) {
            m_out.Ram(crash->m_ship[0].m_nID, crash->m_ship[1].m_nID);
            // The ram cue goes out once for the pair, while the affair is pushed separately for
            // each ship whose character is found.
            for (const auto& ship : crash->m_ship)
                if (Find(ship.m_nID)) GetAffairStack().PushAffairData(DWORD(ship.m_nID), kAffairRam, nullptr, 0);
        }
        break;
    case 10:
        if (auto* params = dynamic_cast<CBFChangeParamNotify*>(object)) {
            POSITION pos = params->GetList().GetHeadPosition();
            while (pos) {
                const CBFChangeParam& p = params->GetList().GetNext(pos);
                CCoreCharacter* c = Find(p.m_nID);
                // GetNext has already moved pos on, so skipping an unknown character cannot stall
                // the loop. The refresh after the loop runs once for the whole list.
                if (!c) continue;
                SetGauge(*c, p.m_nValue[0], p.m_nValue[1]);
                SSeaBattleShip& ship = m_sea.Ship(p.m_nID);
                for (int v = 0; v < 3; ++v) ship.nValue[v] = p.m_nValue[2 + v];
                m_out.Cue(battlecue::SPartyValues{p.m_nID, p.m_nValue[0], p.m_nValue[1], p.m_nValue[2], p.m_nValue[4]});
            }
            Refresh();
        }
        break;
    case 12:
        if (auto* r = dynamic_cast<CBFShootResultNotifyObj*>(object)) {
            const CCoreCharacter* a = Find(r->m_nID1);
            const CCoreCharacter* b = Find(r->m_nID2);
            // Both characters must be found and active, even though the notices below concern only
            // hits the player gave or took.
            if (!Running() || !a || !b || !a->IsActive() || !b->IsActive()) return;
            if (IsOwn(r->m_nID1)) m_notices.NotifyHitGiven(r->m_nID2, r->m_wValue1, r->m_wValue2);
            if (IsOwn(r->m_nID2)) m_notices.NotifyHitTaken(r->m_nID1, r->m_wValue1, r->m_wValue2);
        }
        break;
    case 13:
        if (auto* m = dynamic_cast<CBFCombatStartNotifyObj*>(object)) {
            const LONG ids[2] = {m->m_nID1, m->m_nID2};
            for (int i = 0; i < 2; ++i) {
                // The own ship's target is left alone here. With ids 5 and 9 and the player as 5,
                // ship 9 gets target 5 when m_nValue is nonzero and 0 when it is zero.
                if (IsOwn(ids[i])) continue;
                SSeaBattleShip& ship = m_sea.Ship(ids[i]);
                ship.nTargetId = m->m_nValue ? ids[1 - i] : 0;
            }
        }
        break;
    case 14:
        if (auto* m = dynamic_cast<CBFCombatNotifyObj*>(object)) {
            // One payload describes both ships, with m_nValue holding the second one's id. The
            // second call swaps the ids and takes the other word and byte pair, so each ship is
            // reported once.
            m_notices.NotifyMelee(m->m_nID, m->m_nValue, m->m_wValue1, m->m_byValue1, m->m_byValue2);
            m_notices.NotifyMelee(m->m_nValue, m->m_nID, m->m_wValue2, m->m_byValue3, m->m_byValue4);
        }
        break;
    case 15:
    case 16:
    case 17:
    case 18:
        if (auto* m = dynamic_cast<CBFMagicNotifyObj*>(object); m && Running()) {
            // Subtypes 15 and 16 use just the id and the word. The target list is read for 17 and
            // 18 alone.
            if (nSubtype <= 16) {
                m_notices.NotifyMagic(m->m_nID, m->m_wValue);
                return;
            }
            auto& targets = m->GetTargets();
            // An empty target list gives 0 as the first target. The caster's notice is still sent
            // and the loop below does nothing.
            const LONG first = targets.GetSize() > 0 ? targets[0].m_nID : 0;
            if (nSubtype == 17)
                m_notices.NotifyMagicCaster(m->m_nID, first, m->m_wValue, m->m_byValue);
            else
                m_notices.NotifyMagicCasterPlain(m->m_nID, m->m_wValue, m->m_byValue);
            for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
                const CBFMagicNotifyObj::STarget& t = targets[i];
                if (nSubtype == 17)
                    m_notices.NotifyMagicTarget(t.m_nID, m->m_wValue, m->m_byValue, t.m_wValue1, t.m_wValue2);
                else
                    m_notices.NotifyMagicTargetPlain(t.m_nID, m->m_wValue, m->m_byValue);
            }
        }
        break;
    case 19:
    case 20:
    case 21:
    case 22: OnMines(nSubtype, object); break;
    case 23:
        if (auto* d = dynamic_cast<CBFDefeatShipNotifyObj*>(object); d && Running()) {
            // With m_bFlag1 set, only m_nID1 matters and no opponent is looked up. Otherwise both
            // characters must be active and both must be participants before a defeat is reported.
            if (d->m_bFlag1) {
                const CCoreCharacter* c = Find(d->m_nID1);
                if (c && c->IsActive()) m_notices.NotifySinking(d->m_nID1);
                return;
            }
            const CCoreCharacter* a = Find(d->m_nID1);
            const CCoreCharacter* t = Find(d->m_nID2);
            if (a && t && a->IsActive() && t->IsActive() && m_sea.IsParticipantId(d->m_nID1) &&
                m_sea.IsParticipantId(d->m_nID2))
                m_notices.NotifyDefeat(d->m_nID1, d->m_nID2, d->m_bFlag2);
        }
        break;
    case 24:
        if (auto* n = dynamic_cast<CBFNewShipNotifyObj*>(object); n && Running()) {
            CCoreCharacter* c = Find(n->m_nID);
            if (!c) return;
            // The ship is reset before its new values are written; the other order would let the
            // reset discard them.
            m_sea.ResetShip(n->m_nID);
            SetGauge(*c, n->m_nWord[0], n->m_nWord[1]);
            SSeaBattleShip& ship = m_sea.Ship(n->m_nID);
            for (int v = 0; v < 3; ++v) ship.nValue[v] = n->m_nWord[2 + v];
            // Here the byte itself says whether the ship joins the own side, unlike BeginFrom,
            // which compares group numbers.
            if (n->m_nByteValue)
                m_sea.AddToOwnSide(n->m_nID);
            else
                m_sea.AddToOpposingSide(n->m_nID);
            Refresh();
        }
        break;
    case 25:
        if (auto* state = dynamic_cast<CBFReconnectionNotifyObj*>(object)) OnReconnection(*state);
        break;
    case 26:
        if (auto* r = dynamic_cast<CBFReinforceNotifyObj*>(object); r && !r->GetText().IsEmpty()) {
            // The block is sized from the same text that is written into it, so the two calls must
            // keep using one string. An empty text pushes no affair.
            CAffairBlockWriter block(AffairTextBytes(r->GetText()));
            block.WriteText(r->GetText());
            GetAffairStack().PushAffairData(DWORD(m_pCore->GetMyCharacterId()), kAffairReinforce, block.GetData(),
                                            block.GetSize());
        }
        break;
    default: break;
    }
}

void CSeaBattleHandler::OnMines(int nSubtype, CObject* object)
{
    switch (nSubtype) {
    case 19:
        if (auto* mine = dynamic_cast<CBFMineNotifyObj*>(object); mine && Running()) {
            tern_log("Note: mine %ld of %ld placed\n", static_cast<long>(mine->m_nValue),
                     static_cast<long>(mine->m_nID));
            m_mines.PlaceMine(*mine, FALSE);
        }
        break;
    case 20:
        if (auto* mine = dynamic_cast<CBFMineNotifyObj*>(object); mine && Running()) {
            if (mine->m_nByteValue2 == 1) {
                // ArmMine runs first, so the mine is armed even when the character isn't found;
                // only the affair depends on both.
                if (m_mines.ArmMine(mine->m_nValue) && Find(mine->m_nID))
                    GetAffairStack().PushAffairData(DWORD(mine->m_nID), kAffairMineArmed, nullptr, 0);
            } else if (mine->m_nByteValue2 == 2) {
                m_mines.RemoveMine(mine->m_nValue);
            }
        }
        break;
    case 21:
        if (auto* e = dynamic_cast<CBFMineExplodeNotifyObj*>(object)) {
            tern_log("Note: mine %ld exploded\n", static_cast<long>(e->m_nValue));
            float position[4];
            Position(e->m_vPosition, position);
            // An explosion is passed on even with no battle active. The second argument tells the
            // mines whether it belongs to the battle now running.
            m_mines.ExplodeMine(e->m_nValue, Running() && e->m_nID == m_sea.GetBattleId(), position);
        }
        break;
    case 22:
        if (auto* d = dynamic_cast<CBFMineDamageNotifyObj*>(object); d && Running()) {
            CCoreCharacter* c = Find(d->m_nID);
            if (!c || !m_sea.IsParticipantId(d->m_nID)) return;
            // The gauge takes the values the notice reports and is not computed from the damage,
            // so the two can't drift apart.
            SetGauge(*c, d->m_nValue2, d->m_nValue3);
            CAffairBlockWriter block(2);
            // The amount is negated before it is narrowed to the block's single two-byte word:
            // -120 is written as 120.
            block.WriteWord(WORD(-d->m_nValue));
            GetAffairStack().PushAffairData(DWORD(d->m_nID), d->m_bFlag ? kAffairMineDamageFlag : kAffairMineDamage,
                                            block.GetData(), block.GetSize());
        }
        break;
    default: break;
    }
}

CSeaBattleHandler::CSeaBattleHandler(CGameCore* core, CSeaBattleState& sea, IBattleOutlets& outlets,
                                     IBattleMines& mines)
    : m_pCore(core), m_sea(sea), m_out(outlets), m_mines(mines), m_notices(core, sea, outlets)
{
    // Without a core there are no steps to join, and OnGameNotify ignores every notice.
    if (!m_pCore) return;
    // The battle ends with the connection.
    m_resetHold.Add(m_pCore->GetResetSteps(), EGameCoreStep::SeaBattleClear, [this] {
        m_sea.Clear();
        return TRUE;
    });
    // The fire lock has a step of its own, so it is dropped at that point of the reset
    // independently of the battle's clearing.
    m_resetHold.Add(m_pCore->GetResetSteps(), EGameCoreStep::SeaBattleTargetReset, [this] {
        m_sea.SetFireLock(0);
        return TRUE;
    });
}
