#include "world/terrain/navmesh.h"

#include <cmath>

namespace {

// The probe steps along a segment at most this far between two tests, with
// at most kMaxSteps tests; a crossing is then narrowed down by halving.
constexpr float kProbeStep = 8.0f;
constexpr int kMaxSteps = 4096;
constexpr int kHalvings = 24;
// The nearest-point search: rings of this spacing out to the reach.
constexpr float kSearchStep = 25.0f;
constexpr float kSearchReach = 2000.0f;
constexpr float kEpsilon = 1e-6f;

// The eight directions, starting along +x and turning by 45 degrees.
constexpr float kDiagonal = 0.70710678f;
constexpr float kEight[8][2] = {{1, 0},  {kDiagonal, kDiagonal},   {0, 1},  {-kDiagonal, kDiagonal},
                                {-1, 0}, {-kDiagonal, -kDiagonal}, {0, -1}, {kDiagonal, -kDiagonal}};

void Lerp(float out[4], const float a[4], const float b[4], float t)
{
    for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * t;
    out[3] = 1.0f;
}

}  // namespace

INavigationMesh& GetNavigationMesh() { return CNavigationMeshRegistration::Current().GetMeshOrOpen(); }

int CGroundNavMesh::FindTriangle(float x, float z) { return m_ground.IsWalkable(x, z) ? 0 : -1; }

BOOL CGroundNavMesh::NearestPoint(float* x, float* z)
{
    if (m_ground.IsWalkable(*x, *z)) return TRUE;
    for (float r = kSearchStep; r <= kSearchReach; r += kSearchStep) {
        for (const auto& d : kEight) {
            const float cx = *x + d[0] * r, cz = *z + d[1] * r;
            if (m_ground.IsWalkable(cx, cz)) {
                *x = cx, *z = cz;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CGroundNavMesh::FindPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count)
{
    if (maxPoints < 2 || !m_ground.IsWalkable(toX, toZ)) return FALSE;
    const float from[4] = {fromX, 0.0f, fromZ, 1.0f}, to[4] = {toX, 0.0f, toZ, 1.0f};
    float crossing[4], boundary[4];
    if (m_ground.IsWalkable(fromX, fromZ) && ProbeSegment(from, to, crossing, boundary)) return FALSE;
    points[0] = fromX, points[1] = fromZ, points[2] = toX, points[3] = toZ;
    *count = 2;
    return TRUE;
}

BOOL CGroundNavMesh::ProbeSegment(const float from[4], const float to[4], float crossing[4], float boundary[4])
{
    const float dx = to[0] - from[0], dz = to[2] - from[2];
    const float length = std::sqrt(dx * dx + dz * dz);
    if (!(length > kEpsilon)) return FALSE;
    const BOOL startsOn = m_ground.IsWalkable(from[0], from[2]);
    const int steps = length / kProbeStep < float(kMaxSteps) ? int(std::ceil(length / kProbeStep)) : kMaxSteps;
    float before = 0.0f;
    for (int i = 1; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        if (m_ground.IsWalkable(from[0] + dx * t, from[2] + dz * t) == startsOn) {
            before = t;
            continue;
        }
        // The change lies between before and t.
        float after = t;
        for (int h = 0; h < kHalvings; ++h) {
            const float mid = 0.5f * (before + after);
            if (m_ground.IsWalkable(from[0] + dx * mid, from[2] + dz * mid) == startsOn)
                before = mid;
            else
                after = mid;
        }
        Lerp(crossing, from, to, after);
        // The ground test tells no edge direction: the boundary is taken
        // across the segment.
        boundary[0] = -dz / length, boundary[1] = 0.0f, boundary[2] = dx / length, boundary[3] = 0.0f;
        return TRUE;
    }
    return FALSE;
}

BOOL CGroundNavMesh::FindApproachPoint(const float from[4], const float target[4], float inner, float outer,
                                       float point[4], float facing[4])
{
    float way[2] = {from[0] - target[0], from[2] - target[2]};
    const float length = std::sqrt(way[0] * way[0] + way[1] * way[1]);
    if (length > kEpsilon)
        way[0] /= length, way[1] /= length;
    else
        way[0] = 0.0f, way[1] = -1.0f;
    const float r = 0.5f * (inner + outer);
    // Straight toward from first, then turning away from it by 45 degrees
    // at a time to either side.
    static constexpr int kTurns[8] = {0, 1, -1, 2, -2, 3, -3, 4};
    for (int turn : kTurns) {
        const float angle = float(turn) * 0.78539816f;
        const float c = std::cos(angle), s = std::sin(angle);
        const float ux = way[0] * c - way[1] * s, uz = way[0] * s + way[1] * c;
        const float px = target[0] + ux * r, pz = target[2] + uz * r;
        if (!m_ground.IsWalkable(px, pz)) continue;
        point[0] = px, point[1] = from[1], point[2] = pz, point[3] = 1.0f;
        facing[0] = -ux, facing[1] = 0.0f, facing[2] = -uz, facing[3] = 0.0f;
        return TRUE;
    }
    return FALSE;
}
