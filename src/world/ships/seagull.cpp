#include "world/ships/seagull.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine3d/models/objectrenderer.h"
#include "settings/options.h"
#include "win32/crt_rand.h"
#include "win32/timeapi.h"

namespace {

float Distance(const CPosition3D& a, const CPosition3D& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

CRyChildSeagull::CRyChildSeagull(BOOL soundOnly) : m_bSoundOnly(soundOnly) { DrawCryWait(); }

void CRyChildSeagull::DrawCryWait()
{
    const int a = crt_rand() % 70;
    const int b = crt_rand() % 70;
    m_fCryTimer = 6.0f + 0.1f * static_cast<float>(a + b);
}

bool CRyChildSeagull::SetPath(const CPosition3D* points, int n)
{
    m_bPath = FALSE;
    m_fLoopTime = 0.0f;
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
    times[0] = -Distance(work[0], work[1]) / kSpeed;
    for (size_t i = 1; i < work.size(); ++i) times[i] = times[i - 1] + Distance(work[i - 1], work[i]) / kSpeed;
    for (size_t i = 0; i < work.size(); ++i) values[i] = D3DXVECTOR4(work[i].x, work[i].y, work[i].z, 1.0f);
    if (!m_curve.Build(static_cast<int>(work.size()), times.data(), values.data(), D3DXVECTOR4(0, 0, 0, 0)))
        return false;
    m_fLoopTime = times[static_cast<size_t>(n)];
    m_bPath = TRUE;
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

void CRyChildSeagull::Update(float elapsed)
{
    if (m_bPath) {
        DWORD loopMs = static_cast<DWORD>(m_fLoopTime * 1000.0f);
        if (loopMs < 1) loopMs = 1;
        const float t = static_cast<float>(timeGetTime() % loopMs) * 0.001f;
        D3DXVECTOR4 direction = RateAt(t);
        direction.w = 0.0f;
        const float length =
            std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        if (length > 0.0f) {
            direction.x /= length;
            direction.y /= length;
            direction.z /= length;
        } else {
            direction = D3DXVECTOR4(0.0f, 0.0f, 1.0f, 0.0f);
        }
        SetPositionRotation(PositionAt(t), direction);
    }
    if (m_bSoundOnly) {
        m_fCryTimer -= std::min(elapsed, 1.0f);
        if (m_fCryTimer <= 0.0f) {
            const D3DXVECTOR4 at = GetPosition();
            GetSoundSystem().PlayEffectAt(kCries[crt_rand() % 5], 0, at.x, at.y, at.z, 0);
            DrawCryWait();
        }
    }
    CModelObject::Update(elapsed);
}

CRySeagull::CRySeagull() = default;
CRySeagull::~CRySeagull() = default;

void CRySeagull::Create(const CSeagullPathPointsArray* paths, int fieldKind, const D3DXVECTOR4* cameraEye)
{
    if (!m_birds.empty()) return;
    if (fieldKind >= 6 && fieldKind <= 8) {
        if (!cameraEye) return;
        CPosition3D circle[8];
        for (int i = 0; i < 8; ++i) {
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
    for (auto& bird : m_birds) renderer.Add(bird.get());
}

void CRySeagull::Destroy() { m_birds.clear(); }
