// Battle outlets and mines that record what the notices and handlers ask of
// them.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/overloaded.h"
#include "game/battle/battlenotices.h"
#include "game/model/landbattlefighters.h"
#include "net/protocol/notify_seabattle.h"

// Stands in for the world behind the battle code by noting each request in a list, from which Of,
// LineIds and LandOf pick out what a test wants to compare. It implements three interfaces, so one
// object can serve as outlets, mines and fighters at once. Most requests are only noted; where the
// caller needs an answer, it comes from the mines kept here or from shotsPlay and shotRunning,
// which a test may set. Nothing is emptied automatically, so a test clears the lists itself
// between steps.
class RecordingOutlets : public IBattleOutlets, public IBattleMines, public ILandBattleFighters {
public:
    struct SLine {
        DWORD id;
        BOOL system;
    };
    std::vector<SLine> lines;
    std::vector<SBattleCue> cues;

    // The text is not kept, so tests can tell lines apart only by their id and the system flag.
    void AddBattleLine(DWORD messageId, const CString&, BOOL systemCopy) override
    {
        lines.push_back({messageId, systemCopy});
    }
    // The ship cues: kind, character and value. The world's outlets take
    // them themselves, so they are kept apart from the cues passed on.
    enum class Ship { Effect, Sound, Hit };
    // The value is the effect, the sound or the kind of hit, depending on the kind of call.
    struct SShipCall {
        Ship kind;
        LONG id;
        int value;
    };
    std::vector<SShipCall> ships;
    void Cue(const SBattleCue& cue) override
    {
        // For the three ship cues the exact overloads win over the generic one. The rest ends in
        // the last lambda, which stores the whole variant so that Of can later ask for its type; a
        // new kind of cue is recorded there without a change here.
        std::visit(SOverloaded{
                       [this](const battlecue::SShipEffect& c) {
                           ships.push_back({Ship::Effect, c.id, c.effect});
                       },
                       [this](const battlecue::SShipSound& c) {
                           ships.push_back({Ship::Sound, c.id, c.sound});
                       },
                       [this](const battlecue::SShipHit& c) {
                           ships.push_back({Ship::Hit, c.id, c.kind});
                       },
                       [this, &cue](const auto&) { cues.push_back(cue); },
                   },
                   cue);
    }
    // The battle effects and the mines, as the world would keep them.
    std::vector<LONG> broadsides;
    std::vector<std::pair<LONG, LONG>> rams;
    struct SMine {
        LONG size = 0;
        BOOL dropping = FALSE;
        LONG state = 0;
    };
    std::map<LONG, SMine> mines;
    std::vector<LONG> explosions;  // the size values
    void Broadside(const CBFAttackDataNotifyObj& attack) override { broadsides.push_back(attack.GetA()); }
    void Ram(LONG first, LONG second) override { rams.emplace_back(first, second); }
    void PlaceMine(const CBFMineNotifyObj& mine, BOOL) override
    {
        // A mine without the high flag is still falling. The low flag becomes the state, so a mine
        // placed with 1 counts as armed already. An entry with the same id is replaced.
        mines[mine.m_nValue] = {mine.m_nByteValue, mine.m_bHighFlag ? FALSE : TRUE, mine.m_bLowFlag};
    }
    BOOL ArmMine(LONG id) override
    {
        const auto it = mines.find(id);
        // Refuses an unknown mine, one that is still falling and one already armed. A placed mine
        // thus answers TRUE once, and the handler's affair depends on that answer.
        if (it == mines.end() || it->second.dropping || it->second.state == 1) return FALSE;
        it->second.state = 1;
        return TRUE;
    }
    void RemoveMine(LONG id) override { mines.erase(id); }
    void ExplodeMine(LONG id, BOOL ownBattle, const float[4]) override
    {
        // For another battle the lookup is skipped, so the explosion is noted with size 0 and a
        // mine of the same id stays.
        const auto it = ownBattle ? mines.find(id) : mines.end();
        if (it == mines.end()) {
            explosions.push_back(0);
            return;
        }
        // The size has to be read before the erase, which makes the iterator invalid.
        explosions.push_back(it->second.size);
        mines.erase(it);
    }
    std::vector<SShipCall> Of(Ship kind) const
    {
        // Returns copies, so a result stays usable after the test clears the list.
        std::vector<SShipCall> out;
        for (const SShipCall& c : ships)
            if (c.kind == kind) out.push_back(c);
        return out;
    }

    std::vector<DWORD> LineIds() const
    {
        std::vector<DWORD> out;
        for (const SLine& l : lines) out.push_back(l.id);
        return out;
    }
    // The cues of one kind, in order.
    template <class Kind>
    std::vector<Kind> Of() const
    {
        // The ship cues never get into this list, so asking for one of their types here gives
        // nothing; they are found through the overload with a Ship value.
        std::vector<Kind> out;
        for (const SBattleCue& c : cues)
            if (const Kind* cue = std::get_if<Kind>(&c)) out.push_back(*cue);
        return out;
    }

    // The land battle's actions: the operation, its character, two values
    // and the seconds of a shot; shotsPlay answers whether a shot plays.
    struct SLandCall {
        std::string op;
        LONG id = 0;
        LONG a = 0;
        LONG b = 0;
        float f = 0.0f;
    };
    std::vector<SLandCall> landCalls;
    BOOL shotsPlay = TRUE;
    BOOL shotRunning = FALSE;
    // Notes the call even when the shot is refused, and returns shotsPlay for each operation. Only
    // the shot methods pass that answer on.
    BOOL Record(const char* op, LONG id, LONG a = 0, LONG b = 0, float f = 0.0f)
    {
        landCalls.push_back({op, id, a, b, f});
        return shotsPlay;
    }
    void ShowDamagePop(LONG id, LONG value) override { Record("damage", id, value); }
    void ShowHealPop(LONG id, LONG value) override { Record("heal", id, value); }
    void ShowPlate(LONG id, LONG plate) override { Record("plate", id, plate); }
    void ShowRefusal(LONG id) override { Record("refusal", id); }
    void SetLifeAndRefresh(LONG id, LONG current, LONG maximum) override { Record("life", id, current, maximum); }
    void SetDownMark(LONG id, LONG state) override { Record("down mark", id, state); }
    void SetLandAction(LONG id, LONG action) override { Record("action", id, action); }
    // The order changes on the way in: the action goes to a, as in SetLandAction, and the target
    // to b.
    void PlayLandAction(LONG id, LONG target, LONG action) override { Record("play action", id, action, target); }
    void StartLandStateEffect(LONG id, int effect) override { Record("state effect", id, effect); }
    void FaceEachOther(LONG a, LONG b) override { Record("face", a, b); }
    void Challenge(LONG a, LONG b) override { Record("challenge", a, b); }
    // Calls that concern no character are noted with the id 0.
    void ShowDeathWindow() override { Record("death window", 0); }
    BOOL PlayKillShot(LONG victim, LONG attacker, float seconds) override
    {
        return Record("kill shot", victim, attacker, 0, seconds);
    }
    BOOL PlayActionCameraKind4(LONG id, LONG other, float seconds) override
    {
        return Record("shot 4", id, other, 0, seconds);
    }
    BOOL PlayChallengeShot(LONG a, LONG b, float seconds) override
    {
        return Record("challenge shot", a, b, 0, seconds);
    }
    BOOL PlayOwnShotKind0(LONG id, float seconds) override { return Record("own shot 0", id, 0, 0, seconds); }
    BOOL PlayOwnShotKind2(LONG id, float seconds) override { return Record("own shot 2", id, 0, 0, seconds); }
    void ResetLandCamera() override { Record("camera normal", 0); }
    void SetLandCameraPoint(const float point[4]) override
    {
        // The cast cuts off fractions, and the second and fourth coordinates are not kept: (10, 0,
        // 30, 1) is noted as 10 and 30.
        Record("camera point", 0, LONG(point[0]), LONG(point[2]));
    }
    BOOL IsLandCameraShotRunning() override { return shotRunning; }
    void StartLandCameraShotA() override { Record("shot A", 0); }
    // The whole name must match, so asking for action does not return the calls noted as play
    // action.
    std::vector<SLandCall> LandOf(const std::string& op) const
    {
        std::vector<SLandCall> out;
        for (const SLandCall& c : landCalls)
            if (c.op == op) out.push_back(c);
        return out;
    }
};
