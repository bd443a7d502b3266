/*
 * Turns the sound emitters in the current field's data into a list and runs a random countdown for
 * each one. Build drops the old emitters before it adds new ones, so a map without a current area
 * leaves the list empty. Update hands the same limited time step to each emitter, which plays at
 * its own position and then draws a new wait.
 */
#include "scenes/lifesound.h"

#include "world/field/rymap.h"
#include "settings/options.h"
#include "win32/crt_rand.h"

namespace {

// 50000 world units, squared.
constexpr float kHearingDistanceSquared = 2.5e9f;

}  // namespace

float CRyChildLifeSound::NextCountdown()
{
    // Adding two draws makes waits near 10 seconds more common than those near 5 or 14.8.
    const int a = crt_rand() % 50;
    const int b = crt_rand() % 50;
    return static_cast<float>(a + b) * 0.1f + 5.0f;
}

CRyChildLifeSound::CRyChildLifeSound() : m_fCountdown(NextCountdown()) {}

CRyChildLifeSound::CRyChildLifeSound(LONG kind, const CPosition3D& position)
    : m_nKind(kind), m_position(position), m_fCountdown(NextCountdown())
{}

void CRyChildLifeSound::Update(float dt, const CPosition3D& own, const CRyMap& map)
{
    // The unsigned cast turns away negative kinds as well.
    if (static_cast<DWORD>(m_nKind) >= 6) return;
    const float dx = own.x - m_position.x;
    const float dy = own.y - m_position.y;
    const float dz = own.z - m_position.z;
    // Out of range the countdown stands still and later goes on from the same value.
    if (!(dx * dx + dy * dy + dz * dz < kHearingDistanceSquared)) return;
    if (m_fCountdown > 0.0f) m_fCountdown -= dt;
    if (m_fCountdown <= 0.0f) {
        Play(map);
        // A new wait starts even when Play returned without a sound.
        m_fCountdown = NextCountdown();
    }
}

void CRyChildLifeSound::Play(const CRyMap& map) const
{
    int sound = 0;
    switch (m_nKind) {
    case 0: sound = 515; break;
    case 1: sound = 516; break;
    case 2:
    case 3:
    case 4:
    case 5:
        if (!map.IsKind3() && !map.IsKind5()) return;
        sound = 1281 + (m_nKind - 2);
        break;
    default: return;
    }
    GetSoundSystem().PlayEffectAt(sound, 0, m_position.x, m_position.y, m_position.z, 0);
}

void CRyLifeSoundList::Build(const CRyMap& map)
{
    RemoveAll();
    const CRyField* field = map.GetCurrentArea();
    if (!field) return;
    for (INT_PTR i = 0; i < field->lifeSounds.GetSize(); ++i) {
        const SLifeSound& s = field->lifeSounds[i];
        AddTail(CRyChildLifeSound(s.kind, CPosition3D{s.x, s.y, s.z, 1.0f}));
    }
}

void CRyLifeSoundList::Update(float dt, const CPosition3D& own, const CRyMap& map)
{
    if (dt > 1.0f) dt = 1.0f;
    for (POSITION pos = GetHeadPosition(); pos;) GetNext(pos).Update(dt, own, map);
}
