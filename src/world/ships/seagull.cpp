/*
 * Flies birds along timed curves and lets them cry. The flock builds one bird per path or, for
 * some field kinds, a single unseen bird that only sounds around the camera. Each bird turns its
 * points into a curve once and then reads its place from a shared clock, so its position does not
 * depend on frame times. The curve's velocity and acceleration choose between two motions, and the
 * change of heading since the last frame sets the lean. Cries run on a random timer of their own.
 */
#include "world/ships/seagull.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/charaparts.h"
#include "engine3d/core/math3d.h"
#include "engine3d/resources/resources.h"
#include "engine3d/resources/resourceregistration.h"
#include "engine3d/models/modeldata.h"
#include "engine3d/models/objectrenderer.h"
#include "settings/sound/soundsystem.h"
#include "world/characters/charactermodel.h"
#include "world/characters/charactermodelhost.h"
#include "world/characters/charatables.h"
#include "world/characters/characore.h"
#include "world/characters/rycharacter.h"
#include "world/ships/seacreature.h"
#include "settings/options.h"
#include "win32/crt_rand.h"
#include "win32/timeapi.h"

namespace {

constexpr DWORD kTextureType = 0;
constexpr DWORD kModelType = 1;
constexpr DWORD kMotionType = 2;

float Distance(const CPosition3D& a, const CPosition3D& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

CRyChildSeagull::CRyChildSeagull(BOOL soundOnly) : m_bSoundOnly(soundOnly)
{
    // Returns at once for a sound-only bird, which therefore never loads a model here.
    SetAppearance(kPartTable, kPartVariant);
    DrawCryWait();
}

CRyChildSeagull::~CRyChildSeagull()
{
    ReleaseHeldMotions();
    m_part.SetTextureData(nullptr, 0);
    m_part.AttachModelData(nullptr);
}

// Gives back the references SetMotion keeps for motions 0 and 1. Each entry is cleared as it goes,
// so a second call releases nothing.
void CRyChildSeagull::ReleaseHeldMotions()
{
    for (C3DResource*& motion : m_heldMotions) {
        if (motion) motion->Release();
        motion = nullptr;
    }
}

void CRyChildSeagull::DrawCryWait()
{
    const int a = crt_rand() % 70;
    const int b = crt_rand() % 70;
    // Gives 6.0 to 19.8 seconds. Adding two draws makes waits near the middle, about 12.9, more
    // common than the extremes.
    m_fCryTimer = 6.0f + 0.1f * static_cast<float>(a + b);
}

// A new table reloads the base model, its motions and the part; a new variant alone reloads just
// the part.
void CRyChildSeagull::SetAppearance(int table, int variant)
{
    if (m_bSoundOnly) return;
    const CCharaPartTables* tables = FindCharaPartTables();
    const bool tableChanged = table != m_nTable;
    if (tableChanged) {
        m_nTable = table;
        const int motion = m_nMotion;
        SetMotion(-1);
        // The held motions were loaded for the old table and would otherwise be played on the new
        // model.
        ReleaseHeldMotions();
        if (table < 0) {
            SetModelData(nullptr);
            m_part.AttachModelData(nullptr);
            m_part.SetTextureData(nullptr, 0);
            m_nVariant = -1;
            return;
        }
        const BYTE* record = tables ? tables->FindCharaPartTable(table) : nullptr;
        // Low byte first, with 0 and 0xFFFF both meaning no model.
        const WORD d = record ? WORD(record[0] | record[1] << 8) : WORD(0);
        if (d > 0 && d != 0xFFFF) {
            C3DResource* resource = LoadResourceNow(kModelType, kCharaModelKey + d);
            auto* data =
                resource ? static_cast<CModelData*>(resource->QueryType(CModelData::GetClassTypeID())) : nullptr;
            if (data) SetModelData(data);
            if (resource) resource->Release();
        }
        // Counts as a change because -1 was set above, so the motion is loaded again for the new
        // table.
        SetMotion(motion);
    }
    // After a change of table the part is looked up again even if the variant number is the same.
    if (!tableChanged && variant == m_nVariant) return;
    m_nVariant = variant;
    const SCharaPartRecord part = FindAnimalPart(table, variant);
    if (!part || part.Model() == 0xFFFF) {
        m_part.AttachModelData(nullptr);
        m_part.SetTextureData(nullptr, 0);
        return;
    }
    C3DResource* model = LoadResourceNow(kModelType, kCharaModelKey + part.Model());
    auto* data = model ? static_cast<CModelData*>(model->QueryType(CModelData::GetClassTypeID())) : nullptr;
    m_part.AttachModelData(data);
    if (model) model->Release();
    m_part.LinkToParent(this, 0);
    if (C3DResource* texture = LoadResourceNow(kTextureType, kCharaTextureKey + part.Texture())) {
        m_part.SetTextureData(texture, 0);
        texture->Release();
    }
}

// Motions 0 and 1 stay loaded because Update keeps switching between them; any other is released
// as soon as it has been handed to the controller.
void CRyChildSeagull::SetMotion(int motion)
{
    if (m_bSoundOnly || motion == m_nMotion) return;
    m_nMotion = motion;
    if (m_nTable < 0 || motion == -1) return;
    const bool held = motion == 0 || motion == 1;
    C3DResource* resource = held ? m_heldMotions[motion] : nullptr;
    if (!resource) {
        const int id = GetDirectionGraphicId(m_nTable, m_nTable, motion, 0);
        resource = id >= 0 ? LoadResourceNow(kMotionType, 0xC90000u + DWORD(id)) : nullptr;
        if (!resource) return;
        // The load's reference is the held one.
        if (held) m_heldMotions[motion] = resource;
    }
    CMotionModelController::SetMotion(resource, GetGraphicTableValue(motion), 0.0f, 0.3f);
    if (!held) resource->Release();
}

int CRyChildSeagull::IsVisible(C3DDevice* device, float* depth)
{
    if (m_bSoundOnly || !GetModelData()) return 0;
    return CMotionModelObject::IsVisible(device, depth);
}

void CRyChildSeagull::DrawOpaque(C3DDevice* device)
{
    if (m_bSoundOnly || !m_part.GetModelData()) return;
    ++m_nOpaqueDraws;
    m_part.DrawOpaque(device);
}

void CRyChildSeagull::DrawTranslucent(C3DDevice* device)
{
    if (!m_bSoundOnly && m_part.GetModelData()) m_part.DrawTranslucent(device);
}

void CRyChildSeagull::GetBoundingBox(D3DXVECTOR4* minimum, D3DXVECTOR4* maximum)
{
    if (m_part.GetModelData())
        m_part.GetBoundingBox(minimum, maximum);
    else
        CMotionModelObject::GetBoundingBox(minimum, maximum);
}

bool CRyChildSeagull::SetPath(const CPosition3D* points, int n)
{
    // Cleared before the checks, so a refused path leaves the bird without one and not on its old
    // curve.
    m_bPath = FALSE;
    m_fLoopTime = 0.0f;
    // Fewer than two points would make points[n - 2] or points[1] read outside the array.
    if (!points || n < 2) return false;
    // The point before the first (the one before the repeated last) and the
    // point after the last (the second) join the loop's ends.
    std::vector<CPosition3D> work;
    work.reserve(static_cast<size_t>(n) + 2);
    work.push_back(points[n - 2]);
    for (int i = 0; i < n; ++i) work.push_back(points[i]);
    work.push_back(points[1]);
    std::vector<float> times(work.size());
    std::vector<D3DXVECTOR4> values(work.size());
    // A negative time for the extra leading point puts the real first point at time 0. Times grow
    // with distance, so the bird keeps roughly the same speed on long and short stretches.
    times[0] = -Distance(work[0], work[1]) / kSpeed;
    for (size_t i = 1; i < work.size(); ++i) times[i] = times[i - 1] + Distance(work[i - 1], work[i]) / kSpeed;
    for (size_t i = 0; i < work.size(); ++i) values[i] = D3DXVECTOR4(work[i].x, work[i].y, work[i].z, 1.0f);
    if (!m_curve.Build(static_cast<int>(work.size()), times.data(), values.data(), D3DXVECTOR4(0, 0, 0, 0)))
        return false;
    // Entry n is the last real point. For A B C D A the work list is D A B C D A B, and entry 5 is
    // the closing A, the end of one lap.
    m_fLoopTime = times[static_cast<size_t>(n)];
    m_bPath = TRUE;
    SetMotion(0);
    // Puts the bird on its curve at once, without waiting for the next frame.
    Update(0.0f);
    return true;
}

D3DXVECTOR4 CRyChildSeagull::PositionAt(float t) const { return m_curve.ValueAt(m_curve.FindSegment(t), t); }

D3DXVECTOR4 CRyChildSeagull::RateAt(float t) const { return m_curve.RateAt(m_curve.FindSegment(t), t); }

D3DXVECTOR4 CRyChildSeagull::GetPosition() const
{
    const D3DXMATRIX& world = GetWorldMatrix();
    return D3DXVECTOR4(world._41, world._42, world._43, 1.0f);
}

// Must run while the world matrix still holds the last frame's place and heading, since the lean
// comes from comparing them with the new ones.
void CRyChildSeagull::Bank(const D3DXVECTOR4& position, const D3DXVECTOR4& forward)
{
    const D3DXMATRIX& world = GetWorldMatrix();
    const D3DXVECTOR4 old(world._41, world._42, world._43, 1.0f);
    const float dx = old.x - position.x, dy = old.y - position.y, dz = old.z - position.z;
    // Stays at 1 for steps up to 10000 units. A step of 20000 gives 2, which halves how far k
    // falls below 1 and so softens the lean.
    float s = std::sqrt(dx * dx + dy * dy + dz * dz) * 0.0001f;
    if (s < 1.0f) s = 1.0f;
    D3DXVECTOR4 oldHeading(world._31, 0.0f, world._33, 0.0f);
    D3DXVECTOR4 newHeading(forward.x, 0.0f, forward.z, 0.0f);
    const float lo = Length3(oldHeading), ln = Length3(newHeading);
    D3DXVECTOR4 up(0.0f, 1.0f, 0.0f, 0.0f);
    // If either heading is vertical there is no turn to measure, and up stays straight.
    if (lo > 0.0f && ln > 0.0f) {
        Vec4Scale(&oldHeading, 1.0f / lo);
        Vec4Scale(&newHeading, 1.0f / ln);
        const float c0 = Dot3(oldHeading, newHeading);
        // A heading change with cosine 0.99 gives a = 0.95 and b = 0.805, so with s at 1 the bird
        // leans about 36 degrees. The floor of 0.5 on k limits any lean to 60 degrees.
        const float a = std::max(0.5f, 1.0f - (1.0f - c0) * 5.0f);
        const float b = 2.0f * a * a - 1.0f;
        const float k = std::clamp(1.0f - (1.0f - std::max(0.5f, std::fabs(b))) / s, -1.0f, 1.0f);
        // Lean towards the inside of the turn.
        const float turn = oldHeading.z * newHeading.x - oldHeading.x * newHeading.z;
        // k and side are the cosine and sine of the lean, so up keeps unit length.
        const float side = std::sqrt(std::max(0.0f, 1.0f - k * k)) * (turn < 0.0f ? -1.0f : 1.0f);
        // The side axis of the new heading, level: (z, 0, -x).
        up = D3DXVECTOR4(newHeading.z * side, k, -newHeading.x * side, 0.0f);
    }
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixFromDirection(&m, forward, up);
    m._41 = position.x;
    m._42 = position.y;
    m._43 = position.z;
    SetWorldMatrix(m);
}

void CRyChildSeagull::Update(float elapsed)
{
    DWORD loopMs = static_cast<DWORD>(m_fLoopTime * 1000.0f);
    // A bird without a path has a loop time of 0, and the remainder below must not divide by it.
    if (loopMs < 1) loopMs = 1;
    CRyCharacter* own = FindWorldCharacter(GetOwnWorldCharacterId());
    // Every bird follows the game clock.
    const DWORD clock = own ? own->m_dwElapsed : timeGetTime();
    // With a lap of 12.5 s and a clock of 30000 ms, t is 5.0 s.
    const float t = static_cast<float>(clock % loopMs) * 0.001f;
    m_fMotionTimer += elapsed;
    if (m_bPath) {
        const int segment = m_curve.FindSegment(t);
        D3DXVECTOR4 position = m_curve.ValueAt(segment, t);
        position.w = 1.0f;
        D3DXVECTOR4 velocity = m_curve.RateAt(segment, t);
        const D3DXVECTOR4 acceleration = m_curve.AccelerationAt(segment, t);
        velocity.w = 0.0f;
        D3DXVECTOR4 d(0.0f, 0.0f, 1.0f, 0.0f);
        if (Dot3(velocity, velocity) > 0.0f) Normalize3(&d, velocity);
        const float level = std::sqrt(d.x * d.x + d.z * d.z);
        // Motion 1 is used when the curve bends hard or the path is more than about 37 degrees
        // from level. An exactly vertical path has level 0 and is left out of the slope test.
        if (Length3(acceleration) > 100.0f || (level > 0.0f && level < 0.8f)) {
            SetMotion(1);
            m_fMotionTimer = 0.0f;
        } else if (m_fMotionTimer >= 0.0f) {
            // On return to motion 0 the timer starts at a random point below 4, so the next spell
            // of motion 1 comes 4 to 8 seconds later and birds do not change together.
            if (m_nMotion != 0) m_fMotionTimer = 4.0f * static_cast<float>(crt_rand()) / 32768.0f;
            SetMotion(0);
            if (m_fMotionTimer > 8.0f) {
                SetMotion(1);
                // A negative timer holds motion 1 for 2 to 4 seconds, because the branch above is
                // skipped until it has climbed back to 0.
                m_fMotionTimer = -(2.0f + 2.0f * static_cast<float>(crt_rand()) / 32768.0f);
            }
        }
        Bank(position, d);
    }
    // Capped so that one long frame cannot use up more than a second of the wait.
    const float step = std::min(elapsed, 1.0f);
    const D3DXVECTOR4 at = GetPosition();
    // A sound-only bird counts as heard wherever it is. For the others the timer stands still
    // while the player's character is out of range.
    bool hears = m_bSoundOnly != FALSE;
    if (!hears && own) {
        const float dx = at.x - own->m_vPosition[0], dy = at.y - own->m_vPosition[1], dz = at.z - own->m_vPosition[2];
        hears = dx * dx + dy * dy + dz * dz < kCryRangeSquared;
    }
    if (hears) {
        m_fCryTimer -= step;
        if (m_fCryTimer <= 0.0f) {
            GetSoundSystem().PlayEffectAt(kCries[crt_rand() % 5], 0, at.x, at.y, at.z, 0);
            DrawCryWait();
        }
    }
    CModelObject::Update(elapsed);
    // The part takes its frames from the base model, so this has to follow the model's update.
    if (m_part.GetModelData()) m_part.UpdateLinkedFrameMatrices();
}

CRySeagull::CRySeagull() = default;
CRySeagull::~CRySeagull() = default;

void CRySeagull::Create(const CSeagullPathPointsArray* paths, int fieldKind, const D3DXVECTOR4* cameraEye)
{
    // An existing flock is kept as it is; Destroy must come first to build another.
    if (!m_birds.empty()) return;
    // These kinds ignore the paths and need the camera's position, without which no bird is made.
    if (fieldKind >= 6 && fieldKind <= 8) {
        if (!cameraEye) return;
        CPosition3D circle[8];
        for (int i = 0; i < 8; ++i) {
            // An eighth of a full turn per point, level with the camera's eye.
            const float angle = static_cast<float>(i) * 0.7853982f;
            circle[i] = CPosition3D{cameraEye->x + kHarbourRadius * std::sin(angle), cameraEye->y,
                                    cameraEye->z + kHarbourRadius * std::cos(angle), 1.0f};
        }
        auto bird = std::make_unique<CRyChildSeagull>(TRUE);
        bird->SetPath(circle, 8);
        m_birds.push_back(std::move(bird));
        return;
    }
    if (!paths) return;
    for (INT_PTR i = 0; i < paths->GetSize(); ++i) {
        const CSeagullPathPoints& points = (*paths)[i];
        auto bird = std::make_unique<CRyChildSeagull>();
        bird->SetPath(points.GetData(), static_cast<int>(points.GetSize()));
        m_birds.push_back(std::move(bird));
    }
}

void CRySeagull::Update(float elapsed)
{
    for (auto& bird : m_birds) bird->Update(elapsed);
}

void CRySeagull::AddToRenderer(I3DObjectRenderer& renderer)
{
    // Only plain pointers are passed on; the flock still owns the birds.
    for (auto& bird : m_birds) renderer.Add(bird.get());
}

void CRySeagull::Destroy() { m_birds.clear(); }
