// The navigation mesh of a land field: where characters may walk, the way
// from one point to another and where a walk meets the mesh's edge. The own
// character's controller and the characters' movement ask it through
// GetNavigationMesh.
//
// Until the field's own mesh is loaded with the terrain, CGroundNavMesh
// answers over a ground test (a point is walkable or not): the walkable
// ground is one triangle (0), boundaries are found by stepping along a
// segment, a path is the straight line when no boundary lies across it.
#pragma once

#include "common/currentcontext.h"
#include "win32/windef.h"

class INavigationMesh {
public:
    // The triangle under the ground point (x, z); -1 outside the mesh.
    virtual int FindTriangle(float x, float z) = 0;
    // Moves (x, z) to the nearest walkable point, searching in eight
    // directions; FALSE (unchanged) when none is found.
    virtual BOOL NearestPoint(float* x, float* z) = 0;
    // A route from start to goal as ground points (x, z pairs, start first,
    // at most maxPoints); FALSE when the goal cannot be reached.
    virtual BOOL FindPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count) = 0;
    // TRUE when the segment crosses a boundary of the mesh: the first
    // crossing point (y along the segment) and the boundary's unit direction
    // in the ground plane.
    virtual BOOL ProbeSegment(const float from[4], const float to[4], float crossing[4], float boundary[4]) = 0;
    // A walkable point between the inner and outer distances from the
    // target, preferably on the side of from, and the unit facing from it
    // toward the target; FALSE when there is none.
    virtual BOOL FindApproachPoint(const float from[4], const float target[4], float inner, float outer, float point[4],
                                   float facing[4]) = 0;

protected:
    ~INavigationMesh() = default;
};

// What the ground mesh answers over.
class INavGround {
public:
    virtual BOOL IsWalkable(float x, float z) = 0;

protected:
    ~INavGround() = default;
};

class CGroundNavMesh : public INavigationMesh {
public:
    explicit CGroundNavMesh(INavGround& ground) : m_ground(ground) {}

    int FindTriangle(float x, float z) override;
    BOOL NearestPoint(float* x, float* z) override;
    BOOL FindPath(float fromX, float fromZ, float toX, float toZ, float* points, int maxPoints, int* count) override;
    BOOL ProbeSegment(const float from[4], const float to[4], float crossing[4], float boundary[4]) override;
    BOOL FindApproachPoint(const float from[4], const float target[4], float inner, float outer, float point[4],
                           float facing[4]) override;

private:
    INavGround& m_ground;
};

// The registration of the mesh the characters ask: the newest one alive
// holds it. Without one, every ground point is walkable.
class CNavigationMeshRegistration : public CCurrentContext<CNavigationMeshRegistration> {
public:
    CNavigationMeshRegistration() = default;
    explicit CNavigationMeshRegistration(INavigationMesh* mesh) : m_pMesh(mesh) {}
    INavigationMesh* GetMesh() const { return m_pMesh; }
    // The registered mesh, or the open ground where every point is walkable.
    INavigationMesh& GetMeshOrOpen() { return m_pMesh ? *m_pMesh : m_openMesh; }

private:
    class COpenGround : public INavGround {
    public:
        BOOL IsWalkable(float, float) override { return TRUE; }
    };

    INavigationMesh* m_pMesh = nullptr;
    COpenGround m_open;
    CGroundNavMesh m_openMesh{m_open};
};
INavigationMesh& GetNavigationMesh();
