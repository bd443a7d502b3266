// The magic manager: spells and special attacks play as short timed scripts
// on their target character (a state effect at once, hit numbers, a hit on
// the character's ship, a scripted camera). Each effect identifier of a
// spell or hit has a script of four timed events; the manager keeps the
// running scripts, the sea scene advances them every frame and the main
// scene binds and clears them per scene.
#pragma once

#include <list>

#include "engine3d/effects/effectmanager.h"
#include "win32/windef.h"

class CGameScene;

// One timed event: type -1 is an empty record.
struct SMagicEventRecord {
    int type;
    DWORD parameter;
    float time;   // seconds after the start
    DWORD extra;  // camera strength as float bits
};
struct SMagicEvent {
    SMagicEventRecord records[4];
};

enum EMagicEventType {
    MAGIC_STATE_EFFECT = 0,
    MAGIC_POP_NUMBERS = 1,
    MAGIC_SHIP_HIT = 2,
    MAGIC_CAMERA_SEQUENCE = 3,
    MAGIC_CAMERA_HOLD = 4,
};

// The scripts of the effect identifiers that have one (38 of them).
class CMagicEventMap {
public:
    static const CMagicEventMap& Instance();
    // The script of the identifier, or null.
    const SMagicEvent* Lookup(EEffectID id) const;

private:
    CMagicEventMap();
    struct SEntry {
        EEffectID id;
        SMagicEvent events;
    };
    SEntry m_entries[38];
};

class CMagicObject {
public:
    CMagicObject(const SMagicEvent* events, DWORD target, DWORD amount2, DWORD amount3, DWORD hitCount, int effectOnly);
    // Fires the events of [elapsed, elapsed + dt); TRUE once no event lies
    // beyond.
    BOOL Update(float dt, CGameScene* scene);

    float GetElapsed() const { return m_fElapsed; }
    DWORD GetTarget() const { return m_dwTarget; }
    int GetFiredCount() const { return m_nFired; }

private:
    void Fire(const SMagicEventRecord& event, CGameScene* scene);

    const SMagicEvent* m_pEvents;
    float m_fElapsed = 0.0f;
    DWORD m_dwTarget;
    DWORD m_dwAmount2;  // 16-bit values
    DWORD m_dwAmount3;
    DWORD m_dwHitCount;
    int m_bEffectOnly;
    int m_nFired = 0;
};

class CMagicManager {
public:
    CMagicManager() = default;
    ~CMagicManager() { RemoveAll(); }
    CMagicManager(const CMagicManager&) = delete;
    CMagicManager& operator=(const CMagicManager&) = delete;

    // A new script on a character of the game core for an identifier that
    // has one; null otherwise.
    CMagicObject* Add(DWORD target, EEffectID id, int effectOnly, DWORD hitCount, DWORD amount2, DWORD amount3);
    CMagicObject* AddEffectOnly(DWORD target, EEffectID id) { return Add(target, id, 1, 0, 0, 0); }
    CMagicObject* AddWithValues(DWORD target, EEffectID id, DWORD hitCount, DWORD amount2, DWORD amount3)
    {
        return Add(target, id, 0, hitCount, amount2, amount3);
    }
    // Every script advances; finished ones are removed.
    void Update(float dt);
    void SetScene(CGameScene* scene) { m_pScene = scene; }
    CGameScene* GetScene() const { return m_pScene; }
    // Deletes every script and unbinds, when scene is the bound one.
    void ClearForScene(CGameScene* scene);
    void RemoveAll();
    int GetCount() const { return static_cast<int>(m_objects.size()); }

private:
    std::list<CMagicObject*> m_objects;
    CGameScene* m_pScene = nullptr;
};

CMagicManager& GetMagicManager();

// 400..415 -> 123..138; anything else none.
EEffectID MagicTypeToEffectID(int type);
// 300 by value, 301..304, 400..412, 414 and 415; anything else none.
EEffectID HitTypeToEffectID(int type, int value);
// A spell on an active character: with values on the player's own character,
// effect only on others.
void StartMagicEffect(DWORD target, int type);
// Hits of types 400, 401, 409, 410, 412 and 413 only.
void StartHitEffect(DWORD target, int type, int value);
void StartHitEffectOfKind(DWORD target, int type, int value);
