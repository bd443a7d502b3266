/*
 * Plays the ambient sounds of a field from its emitter records. A record with the point flag
 * starts a 3D sound on a slot of its own, while the others add places to a loop shared by their
 * kind. StartLoops comes after the records, since they give the loops their sound ids, and Update
 * then mixes all places of a loop into one level and pan for the listener. Release returns the
 * slots.
 */
#include "scenes/envsound.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine3d/core/camera.h"
#include "world/field/fieldenvfile.h"
#include "engine3d/core/math3d.h"

namespace {

struct SLoopKind {
    WORD soundId;
    float inner;
    float falloff;
    float volume;
};

constexpr SLoopKind kLoopKinds[CRy2dLoopSE::kKinds] = {
    {2307, 800.0f, 200.0f, 0.25f}, {2308, 800.0f, 200.0f, 0.25f}, {2309, 800.0f, 200.0f, 0.25f},
    {2310, 1000.0f, 500.0f, 1.0f}, {2311, 1000.0f, 500.0f, 1.0f}, {2312, 1000.0f, 500.0f, 1.0f},
};
constexpr float kLevelStep = 0.01f;

constexpr int kPointSounds[CEnvironmentSoundSet::kPointKinds] = {1025, 1027};
constexpr DWORD kPointFlag = 0x8000;

}  // namespace

SSoundListener SSoundListener::FromCamera(CCamera& camera)
{
    D3DXMATRIX world;
    camera.GetMatrix(&world, 0);
    SSoundListener listener;
    // The matrix rows serve as the listener's axes and the fourth row as its position.
    listener.right = {world._11, world._12, world._13, 0.0f};
    listener.up = {world._21, world._22, world._23, 0.0f};
    listener.forward = {world._31, world._32, world._33, 0.0f};
    listener.position = {world._41, world._42, world._43, 1.0f};
    return listener;
}

CRy2dLoopSE::~CRy2dLoopSE() { Release(); }

CRy2dLoopSE::CRy2dLoopSE(CRy2dLoopSE&& other) noexcept { *this = std::move(other); }

CRy2dLoopSE& CRy2dLoopSE::operator=(CRy2dLoopSE&& other) noexcept
{
    if (this != &other) {
        // The old slot is given back before the new one is taken over; emptying the source's
        // pointer keeps a slot from being released twice.
        Release();
        m_places = std::move(other.m_places);
        m_pSlot = std::exchange(other.m_pSlot, nullptr);
        m_wSoundId = other.m_wSoundId;
        m_fInner2 = other.m_fInner2;
        m_fFalloff2 = other.m_fFalloff2;
        m_fVolume = other.m_fVolume;
        m_fLevelFactor = other.m_fLevelFactor;
    }
    return *this;
}

void CRy2dLoopSE::SetUpKind(int kind)
{
    if (kind < 0 || kind >= kKinds) return;
    const SLoopKind& row = kLoopKinds[kind];
    m_wSoundId = row.soundId;
    // Distances are kept squared so that Update can compare them without a root: 800 becomes
    // 640000.
    m_fInner2 = row.inner * row.inner;
    m_fFalloff2 = row.falloff * row.falloff;
    m_fVolume = row.volume;
    m_fLevelFactor = 10.0f / kLevelStep;
}

void CRy2dLoopSE::Start()
{
    // A loop that already has a slot is left alone, so a repeated Start does not take a second
    // one.
    if (m_wSoundId == kNoSound || m_pSlot) return;
    m_pSlot = AcquireSoundSlot();
    // The loop starts at the lowest level and stays there until Update works out the real one.
    if (m_pSlot) m_pSlot->RequestPlay(m_wSoundId, 0, -10000);
}

void CRy2dLoopSE::Release()
{
    if (m_pSlot) {
        m_pSlot->RequestStop();
        ReleaseSoundSlot(m_pSlot);
        m_pSlot = nullptr;
    }
    m_places.clear();
}

int CRy2dLoopSE::Level(float amplitude, float factor)
{
    // The negated test also catches NaN, and zero has no logarithm. With factor 1000 an amplitude
    // of 0.1 gives -1000; anything above 1 is held at 0.
    if (!(amplitude > 0.0f)) return -10000;
    const double level = std::trunc(std::log10(static_cast<double>(amplitude)) * factor);
    return static_cast<int>(std::clamp(level, -10000.0, 0.0));
}

void CRy2dLoopSE::Update(const SSoundListener& listener)
{
    if (!m_pSlot || m_wSoundId == kNoSound || m_places.empty() || m_fFalloff2 == 0.0f) return;
    float left = 0.0f;
    float right = 0.0f;
    for (const CPosition3D& place : m_places) {
        D3DXVECTOR4 d(place.x - listener.position.x, place.y - listener.position.y, place.z - listener.position.z,
                      0.0f);
        const float dist2 = Dot3(d, d);
        const float beyond = dist2 - m_fInner2;
        // Full strength holds until the squared distance exceeds the sum of both squares. With 800
        // and 200, a place 1000 away has 360000 beyond and gets 40000 / 360000, about 0.11.
        const float v = beyond <= m_fFalloff2 ? 1.0f : m_fFalloff2 / beyond;
        // Removing the part along the up axis makes the pan depend on the horizontal direction
        // alone.
        const float along = Dot3(d, listener.up);
        d.x -= listener.up.x * along;
        d.y -= listener.up.y * along;
        d.z -= listener.up.z * along;
        // A place straight above or below leaves almost no vector, and dividing by its length
        // would fail.
        if (std::fabs(d.x) >= 1e-6f || std::fabs(d.y) >= 1e-6f || std::fabs(d.z) >= 1e-6f) {
            const float length = std::sqrt(Dot3(d, d));
            d.x /= length;
            d.y /= length;
            d.z /= length;
        }
        // q is 1 at the place itself and about 0.71 at the inner distance, so the pan narrows as
        // the listener comes close.
        const float q = std::sqrt(m_fInner2 / (dist2 + m_fInner2));
        const float s = Dot3(d, listener.right) * (1.0f - q);
        const float t = q + Dot3(d, listener.forward);
        const float w = t > 0.0f ? v * (1.0f - t * 0.5f) : v;
        left += (1.0f - s) * w;
        right += (1.0f + s) * w;
    }
    // The half offsets the factors 1 - s and 1 + s, which add up to 2 for each place.
    const int l = Level(left * m_fVolume * 0.5f, m_fLevelFactor);
    const int r = Level(right * m_fVolume * 0.5f, m_fLevelFactor);
    // The louder side sets the level and the pan lowers the other: left -500 and right -200 give
    // level -200 and pan 300.
    m_pSlot->SetLevel(std::max(l, r));
    m_pSlot->SetPan(r - l);
}

CEnvironmentSoundSet::~CEnvironmentSoundSet() { Release(); }

bool CEnvironmentSoundSet::ReadSoundEmitterRecords(CFieldEnvironmentFile& file)
{
    // An offset of -1 means the file has no emitters, which counts as success.
    if (file.HeaderWord(CFieldEnvironmentFile::AT_EMITTERS) == -1) return true;
    std::vector<SSoundEmitterRecord> records;
    if (!file.ReadSoundEmitters(records)) return false;
    AddRecords(records);
    return true;
}

void CEnvironmentSoundSet::AddRecords(const std::vector<SSoundEmitterRecord>& records)
{
    if (m_loops.size() < CRy2dLoopSE::kKinds) m_loops.resize(CRy2dLoopSE::kKinds);
    for (const SSoundEmitterRecord& record : records) {
        if (record.index & kPointFlag) {
            // Clearing the flag leaves the kind: 0x8001 is kind 1 and plays sound 1027.
            const DWORD kind = record.index & ~kPointFlag;
            if (kind >= kPointKinds) continue;
            SSoundSlot* slot = AcquireSoundSlot();
            // Without a free slot this sound is skipped and the remaining records are still read.
            if (!slot) continue;
            m_points.push_back(slot);
            slot->RequestPlay3D(kPointSounds[kind], 0, record.x, record.y, record.z, 0);
            continue;
        }
        if (record.index >= CRy2dLoopSE::kKinds) continue;
        CRy2dLoopSE& loop = m_loops[record.index];
        // Only the first place sets the loop up; later ones just extend its list.
        if (loop.GetPlaces().empty()) loop.SetUpKind(static_cast<int>(record.index));
        loop.AddPlace(record.x, record.y, record.z);
    }
}

void CEnvironmentSoundSet::StartLoops()
{
    for (CRy2dLoopSE& loop : m_loops) loop.Start();
}

void CEnvironmentSoundSet::Update(CCamera* camera)
{
    // Without a camera the loops keep their last level and pan.
    if (camera) Update(SSoundListener::FromCamera(*camera));
}

void CEnvironmentSoundSet::Update(const SSoundListener& listener)
{
    for (CRy2dLoopSE& loop : m_loops) loop.Update(listener);
}

void CEnvironmentSoundSet::ReleasePointSounds()
{
    for (SSoundSlot* slot : m_points) ReleaseSoundSlot(slot);
    m_points.clear();
}

void CEnvironmentSoundSet::Release()
{
    ReleasePointSounds();
    // The loop objects stay in the vector without slots or places, so new records can fill them
    // again.
    for (CRy2dLoopSE& loop : m_loops) loop.Release();
}
