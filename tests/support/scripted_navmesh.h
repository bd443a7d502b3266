// A scripted navigation mesh for tests, registered while it lives: the
// walkable ground is a list of axis-aligned rectangles (each one a
// "triangle" by its index); a segment's boundary crossing is found exactly
// from the rectangles' edges; the approach point lies on the line from the
// target toward the walker, midway between the two distances.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "world/terrain/navmesh.h"

namespace testsupport {

class ScriptedNavMesh : public INavigationMesh {
public:
    struct Rect {
        float x0, z0, x1, z1;
    };
    std::vector<Rect> rects;

    explicit ScriptedNavMesh(std::vector<Rect> walkable) : rects(std::move(walkable)) {}

    int FindTriangle(float x, float z) override
    {
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            if (x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1) return int(i);
        }
        return -1;
    }
    BOOL NearestPoint(float* x, float* z) override
    {
        float best = -1.0f, bx = *x, bz = *z;
        for (const Rect& r : rects) {
            const float cx = std::clamp(*x, r.x0, r.x1), cz = std::clamp(*z, r.z0, r.z1);
            const float d = (cx - *x) * (cx - *x) + (cz - *z) * (cz - *z);
            if (best < 0.0f || d < best) best = d, bx = cx, bz = cz;
        }
        if (best < 0.0f) return FALSE;
        *x = bx, *z = bz;
        return TRUE;
    }
    BOOL FindPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count) override
    {
        const float from[4] = {fromX, 0, fromZ, 1}, to[4] = {toX, 0, toZ, 1};
        float c[4], b[4];
        if (maxPoints < 2 || FindTriangle(toX, toZ) < 0 || ProbeSegment(from, to, c, b)) return FALSE;
        points[0] = fromX, points[1] = fromZ, points[2] = toX, points[3] = toZ;
        *count = 2;
        return TRUE;
    }
    BOOL ProbeSegment(const float from[4], const float to[4], float crossing[4], float boundary[4]) override
    {
        // Every place where the segment meets a rectangle's edge line, in
        // order; the walkability changes only there.
        const float dx = to[0] - from[0], dz = to[2] - from[2];
        std::vector<float> ts;
        for (const Rect& r : rects) {
            for (float x : {r.x0, r.x1})
                if (dx != 0.0f) ts.push_back((x - from[0]) / dx);
            for (float z : {r.z0, r.z1})
                if (dz != 0.0f) ts.push_back((z - from[2]) / dz);
        }
        std::sort(ts.begin(), ts.end());
        const auto on = [&](float t) { return FindTriangle(from[0] + dx * t, from[2] + dz * t) >= 0; };
        const bool start = on(0.0f);
        for (size_t i = 0; i < ts.size(); ++i) {
            const float t = ts[i];
            if (t < 0.0f || t > 1.0f) continue;
            const float next = i + 1 < ts.size() ? std::min(ts[i + 1], 1.0f) : 1.0f;
            if (next <= t || on(0.5f * (t + next)) == start) continue;
            for (int k = 0; k < 3; ++k) crossing[k] = from[k] + (to[k] - from[k]) * t;
            crossing[3] = 1.0f;
            // The edge met: across x when the crossing lies on a vertical edge.
            const bool vertical = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
                return std::fabs(crossing[0] - r.x0) < 1e-3f || std::fabs(crossing[0] - r.x1) < 1e-3f;
            });
            boundary[0] = vertical ? 0.0f : 1.0f, boundary[1] = 0.0f, boundary[2] = vertical ? 1.0f : 0.0f;
            boundary[3] = 0.0f;
            return TRUE;
        }
        return FALSE;
    }
    BOOL FindApproachPoint(const float from[4], const float target[4], float inner, float outer, float point[4],
                           float facing[4]) override
    {
        float wx = from[0] - target[0], wz = from[2] - target[2];
        const float len = std::sqrt(wx * wx + wz * wz);
        if (len <= 0.0f) return FALSE;
        wx /= len, wz /= len;
        const float r = 0.5f * (inner + outer);
        point[0] = target[0] + wx * r, point[1] = from[1], point[2] = target[2] + wz * r, point[3] = 1.0f;
        facing[0] = -wx, facing[1] = 0.0f, facing[2] = -wz, facing[3] = 0.0f;
        return FindTriangle(point[0], point[2]) >= 0;
    }

private:
    CNavigationMeshRegistration m_registration{this};
};

}  // namespace testsupport
