// The land battle's delayed commands. A notice from the server often stands
// for a sequence on screen: a blow lands, a moment later the damage number
// pops up, the life bar drops, the victim falls, after a while the camera
// comes back. The land battle handler queues one small command per step,
// each for one character with a delay in seconds; the main scene's frame
// runs each once its delay has passed, last in its update.
#pragma once

#include <vector>

#include "common/currentcontext.h"
#include "win32/windef.h"

class CGameCore;
class CLandBattleMembers;
class ILandBattleFighters;

struct CLandBattleDelayCmd {
    LONG nId = 0;
    LONG nReserved = 0;
    // 1 to 10 (CLandBattleDelayCmdManager::EKind); 0 an empty entry.
    int nKind = 0;
    LONG nFirst = 0;
    LONG nSecond = 0;
    float fDelay = 0.0f;
    float fElapsed = 0.0f;
};

class CLandBattleDelayCmdManager : public CCurrentContext<CLandBattleDelayCmdManager> {
public:
    enum EKind : int {
        DAMAGE_POP = 1,     // value
        HEAL_POP = 2,       // value
        LIFE_UPDATE = 3,    // current, maximum
        PLATE = 4,          // the plate 131238
        DEATH_WINDOW = 5,   // the own character's, when it is active
        LOOK_UP = 6,        // the character looked up, nothing else
        STATE_EFFECT = 7,   // effect
        DOWN_FLAG = 8,      // flag (0 or 1)
        ACTION_CAMERA = 9,  // other id, milliseconds
        CAMERA_RETURN = 10,
    };
    static constexpr LONG kPlate = 131238;

    CLandBattleDelayCmdManager() = default;
    CLandBattleDelayCmdManager(CGameCore* core, CLandBattleMembers* members, ILandBattleFighters* fighters)
        : m_pCore(core), m_pMembers(members), m_pFighters(fighters)
    {}

    void AddDamagePop(LONG id, float delay, LONG value) { Add(id, DAMAGE_POP, delay, value); }
    void AddHealPop(LONG id, float delay, LONG value) { Add(id, HEAL_POP, delay, value); }
    void AddLifeUpdate(LONG id, float delay, LONG current, LONG maximum)
    {
        Add(id, LIFE_UPDATE, delay, current, maximum);
    }
    void AddPlate(LONG id, float delay) { Add(id, PLATE, delay); }
    void AddDeathWindow(LONG id, float delay) { Add(id, DEATH_WINDOW, delay); }
    void AddLookUp(LONG id, float delay) { Add(id, LOOK_UP, delay); }
    void AddStateEffect(LONG id, float delay, LONG effect) { Add(id, STATE_EFFECT, delay, effect); }
    void AddDownFlag(LONG id, float delay, LONG flag) { Add(id, DOWN_FLAG, delay, flag ? 1 : 0); }
    void AddActionCamera(LONG id, float delay, LONG other, LONG ms) { Add(id, ACTION_CAMERA, delay, other, ms); }
    // For the player's own character.
    void AddCameraReturn(float delay);
    // The own character's pending camera returns dropped and one queued.
    void ScheduleCameraReturn(float delay);

    // Each entry in the order added: one whose delay falls within this frame
    // (elapsed <= delay < elapsed + dt) runs and goes; the others count the
    // frame. An entry whose character is not in the game core stays as it
    // is and is tried again next frame.
    void Update(float dt);
    void RemoveKind(LONG id, int kind);
    void RemoveAllFor(LONG id);
    void Clear() { m_entries.clear(); }

    int GetCount() const { return int(m_entries.size()); }
    const CLandBattleDelayCmd& GetAt(int index) const { return m_entries[size_t(index)].command; }

private:
    struct SEntry {
        CLandBattleDelayCmd command;
        unsigned serial = 0;
    };
    void Add(LONG id, int kind, float delay, LONG first = 0, LONG second = 0);
    // FALSE when the character is not there.
    BOOL Run(const CLandBattleDelayCmd& command);
    LONG OwnId() const;

    CGameCore* m_pCore = nullptr;
    CLandBattleMembers* m_pMembers = nullptr;
    ILandBattleFighters* m_pFighters = nullptr;
    std::vector<SEntry> m_entries;
    unsigned m_nNextSerial = 0;
};

inline CLandBattleDelayCmdManager& GetLandBattleDelayCmdManager() { return CLandBattleDelayCmdManager::Current(); }
