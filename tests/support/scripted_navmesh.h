// A scripted navigation mesh for tests, registered while it lives: the
// walkable ground is a list of axis-aligned rectangles (each one a
// "triangle" by its index); a step's wall is found exactly from the
// rectangles' edges where the ground stops being walkable; the approach
// point lies on the line from the target toward the walker, at the reach.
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

    int Locate(float x, float z) const
    {
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            if (x >= r.x0 && x <= r.x1 && z >= r.z0 && z <= r.z1) return int(i);
        }
        return -1;
    }
    int LocateTriangle(const CPosition2D& p) override { return Locate(p.second, p.first); }
    int FindNearestReachablePoint(const CPosition2D& p, CPosition2D* reached) override
    {
        float best = -1.0f, bx = p.second, bz = p.first;
        int found = -1;
        for (size_t i = 0; i < rects.size(); ++i) {
            const Rect& r = rects[i];
            const float cx = std::clamp(p.second, r.x0, r.x1), cz = std::clamp(p.first, r.z0, r.z1);
            const float d = (cx - p.second) * (cx - p.second) + (cz - p.first) * (cz - p.first);
            if (best < 0.0f || d < best) best = d, bx = cx, bz = cz, found = int(i);
        }
        *reached = {bz, bx};
        return found;
    }
    bool FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route) override
    {
        SNavWallHit hit;
        if (LocateTriangle(goal) < 0 ||
            CastWall({start.second, 0, start.first, 1}, {goal.second, 0, goal.first, 1}, &hit))
            return false;
        route = {start, goal};
        return true;
    }
    // The first place along the step where the ground changes from walkable
    // to not walkable.
    bool CastWall(const D3DXVECTOR4& from, const D3DXVECTOR4& to, SNavWallHit* hit) override
    {
        const float dx = to.x - from.x, dz = to.z - from.z;
        std::vector<float> ts;
        for (const Rect& r : rects) {
            for (float x : {r.x0, r.x1})
                if (dx != 0.0f) ts.push_back((x - from.x) / dx);
            for (float z : {r.z0, r.z1})
                if (dz != 0.0f) ts.push_back((z - from.z) / dz);
        }
        std::sort(ts.begin(), ts.end());
        const auto on = [&](float t) { return Locate(from.x + dx * t, from.z + dz * t) >= 0; };
        for (size_t i = 0; i < ts.size(); ++i) {
            const float t = ts[i];
            if (t < 0.0f || t > 1.0f) continue;
            const float before = i > 0 ? std::max(ts[i - 1], 0.0f) : 0.0f;
            const float next = i + 1 < ts.size() ? std::min(ts[i + 1], 1.0f) : 1.0f;
            if (next <= t || !on(0.5f * (before + t)) || on(0.5f * (t + next))) continue;
            hit->hit = 1;
            hit->edge = 0;
            hit->point = {from.x + dx * t, 0.0f, from.z + dz * t, 1.0f};
            // An edge across z when the crossing lies on a vertical edge.
            const bool vertical = std::any_of(rects.begin(), rects.end(), [&](const Rect& r) {
                return std::fabs(hit->point.x - r.x0) < 1e-3f || std::fabs(hit->point.x - r.x1) < 1e-3f;
            });
            hit->normal =
                vertical ? D3DXVECTOR4(dx > 0 ? -1.0f : 1.0f, 0, 0, 0) : D3DXVECTOR4(0, 0, dz > 0 ? -1.0f : 1.0f, 0);
            return true;
        }
        return false;
    }
    bool FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float,
                           CPosition2D* destination) override
    {
        const float wz = start.first - target.first, wx = start.second - target.second;
        const float len = std::sqrt(wx * wx + wz * wz);
        if (len <= 0.0f) return false;
        *destination = {target.first + wz / len * reach, target.second + wx / len * reach};
        return LocateTriangle(*destination) >= 0;
    }

private:
    CNavigationMeshRegistration m_registration{this};
};

}  // namespace testsupport
