// Life sounds of a field scene: emitters placed by the field's data that play
// a sound now and then (birds, surf, the crowd of a market) while the player
// is near. The main scene owns one list, rebuilds it on each field entry and
// updates it every frame with the own character's position.
#pragma once

#include "engine3d/core/position3d.h"
#include "mfc/collections.h"
#include "win32/windef.h"

class CRyMap;

class CRyChildLifeSound {
public:
    // Kind 6 (silent) with a first countdown.
    CRyChildLifeSound();
    CRyChildLifeSound(LONG kind, const CPosition3D& position);

    // Counts down while the own character is within 50000 units and plays
    // when the countdown runs out (kinds 6 and above never sound).
    void Update(float dt, const CPosition3D& own, const CRyMap& map);
    // Kind 0 plays sound 515, kind 1 sound 516; kinds 2 to 5 sounds 1281 to
    // 1284 only in fields of kind 3 or 5.
    void Play(const CRyMap& map) const;

    LONG GetKind() const { return m_nKind; }
    const CPosition3D& GetPosition() const { return m_position; }
    float GetCountdown() const { return m_fCountdown; }

    // (rand() % 50 + rand() % 50) x 0.1 + 5 seconds, from the run-time
    // generator: 5.0 to 14.8.
    static float NextCountdown();

private:
    LONG m_nKind = 6;
    CPosition3D m_position;
    float m_fCountdown = 0.0f;
};

class CRyLifeSoundList : public CList<CRyChildLifeSound> {
public:
    // Empties the list and adds one emitter for each life sound of the
    // current field.
    void Build(const CRyMap& map);
    // dt is limited to 1 s; every emitter in list order.
    void Update(float dt, const CPosition3D& own, const CRyMap& map);
};
