/*
 * Answers walking questions in world x and z by asking the current navigation mesh, whose points
 * are (z, x) pairs, so the point and route calls swap the coordinates going in and coming out.
 */
#include "world/characters/charaground.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "world/terrain/navmesh.h"

BOOL IsWalkable(float x, float z) { return GetNavigationMesh().LocateTriangle({z, x}) >= 0 ? TRUE : FALSE; }

void NearestWalkable(float* x, float* z)
{
    CPosition2D reached;
    GetNavigationMesh().FindNearestReachablePoint({*z, *x}, &reached);
    *x = reached.second, *z = reached.first;
}

BOOL FindWalkPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count)
{
    std::vector<CPosition2D> route;
    if (!GetNavigationMesh().FindPath({fromZ, fromX}, {toZ, toX}, route) || route.size() < 2 || maxPoints < 2)
        return FALSE;
    const int n = std::min(int(route.size()), maxPoints);
    for (int i = 0; i < n; ++i) {
        // The last slot takes the goal even when the route is cut: 100 points with room for 64
        // give points 0 to 62, then point 99.
        const CPosition2D& p = i == n - 1 ? route.back() : route[std::size_t(i)];
        const std::ptrdiff_t at = 2 * std::ptrdiff_t(i);
        points[at] = p.second, points[at + 1] = p.first;
    }
    *count = n;
    return TRUE;
}

BOOL ProbeWalls(float fromX, float fromZ, float toX, float toZ, float* wallX, float* wallZ)
{
    SNavWallHit hit;
    if (!GetNavigationMesh().CastWall({fromX, 0.0f, fromZ, 1.0f}, {toX, 0.0f, toZ, 1.0f}, &hit)) return FALSE;
    // The wall's own direction: its normal turned back left.
    const float x = hit.normal.z, z = -hit.normal.x;
    const float length = std::sqrt(x * x + z * z);
    // The negated test also rejects a NaN length; the outputs then stay untouched.
    if (!(length > 0.0f)) return FALSE;
    *wallX = x / length, *wallZ = z / length;
    return TRUE;
}
