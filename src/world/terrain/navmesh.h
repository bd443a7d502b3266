// The navigation mesh of a land or building ground: where characters may
// walk (a flat mesh of counter-clockwise triangles in the horizontal plane),
// its walls (boundary edges with the walkable side on their right), two box
// trees for point and segment queries and a portal graph for routes.
// Points are CPosition2D: first the world z, second the world x.
//
// The ground owns one CNavigationMesh and registers it while its field
// lives (CNavigationMeshRegistration); the own controller and the
// characters' movement reach it through GetNavigationMesh. Without a
// registered mesh the ground is open: every point is walkable and no wall
// stands anywhere.
#pragma once

#include <cstdint>
#include <vector>

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"

struct CPosition2D {
    float first = 0.0f;   // world z
    float second = 0.0f;  // world x
};

struct SNavEdge {
    std::int32_t from = 0;
    std::int32_t to = 0;
};

// Node of a box tree: b = 0 marks a leaf whose item is a.
struct SNavBoxNode {
    float min1 = 0.0f, min2 = 0.0f, max1 = 0.0f, max2 = 0.0f;
    std::uint16_t a = 0;
    std::uint16_t b = 0;
};

struct SNavTriangle {
    std::uint16_t vertex[3] = {0, 0, 0};
    // The portal on the edge vertex[k] -> vertex[(k + 1) % 3]; -1 a wall.
    std::int16_t portal[3] = {-1, -1, -1};
};

struct SNavPortal {
    std::uint16_t vertex = 0;
    std::int16_t link[4] = {-1, -1, -1, -1};
    std::uint16_t triangleA = 0;
    std::int16_t triangleB = -1;
};

struct SNavChainVertex {
    std::uint16_t vertex = 0;
    std::int16_t first = -1;
    std::int16_t last = -1;
};

// The wall a step walks through: its edge, the crossing (x, 0, z, 1) and the
// edge direction turned toward the walkable side (unnormalised, w = 0).
struct SNavWallHit {
    std::int32_t hit = -1;
    std::int32_t edge = -1;
    const SNavEdge* edgeRecord = nullptr;
    D3DXVECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 normal{0.0f, 0.0f, 0.0f, 0.0f};
};

class INavigationMesh {
public:
    // The triangle holding the point (its edges included); -1 outside.
    virtual int LocateTriangle(const CPosition2D& point) = 0;
    // A walkable point near the point and its triangle.
    virtual int FindNearestReachablePoint(const CPosition2D& point, CPosition2D* reached) = 0;
    // A route from start to goal (both snapped onto the mesh when off it);
    // false, the route untouched, when the goal cannot be reached.
    virtual bool FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route) = 0;
    // The first wall the horizontal step from -> to leaves the walkable
    // area through; the hit is written only on true.
    virtual bool CastWall(const D3DXVECTOR4& from, const D3DXVECTOR4& to, SNavWallHit* hit) = 0;
    // Where a walker at start stops to be within reach of the target.
    virtual bool FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float radius,
                                   CPosition2D* destination) = 0;

protected:
    ~INavigationMesh() = default;
};

// The open ground of a scene without a mesh.
class COpenNavigationMesh : public INavigationMesh {
public:
    int LocateTriangle(const CPosition2D&) override { return 0; }
    int FindNearestReachablePoint(const CPosition2D& point, CPosition2D* reached) override;
    bool FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route) override;
    bool CastWall(const D3DXVECTOR4&, const D3DXVECTOR4&, SNavWallHit*) override { return false; }
    bool FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float radius,
                           CPosition2D* destination) override;
};

class CNavigationMesh : public INavigationMesh {
public:
    CNavigationMesh() = default;
    CNavigationMesh(const CNavigationMesh&) = delete;
    CNavigationMesh& operator=(const CNavigationMesh&) = delete;

    // Reads the navigation section from the file's position. Counts,
    // indices and tree links are checked; a section that fails leaves the
    // mesh empty (no triangle is found, no route, points stay where they
    // are) and answers false.
    bool Load(IFile& file);
    void Clear();
    bool IsEmpty() const { return m_triangles.empty(); }

    int LocateTriangle(const CPosition2D& point) override;
    int FindNearestReachablePoint(const CPosition2D& point, CPosition2D* reached) override;
    bool FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route) override;
    bool CastWall(const D3DXVECTOR4& from, const D3DXVECTOR4& to, SNavWallHit* hit) override;
    bool FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float radius,
                           CPosition2D* destination) override;

    // The wall crossed from -> to with the crossing side's sign nearest to
    // from; -1 without one.
    int CastSegment(const CPosition2D& from, const CPosition2D& to, CPosition2D* hit);
    void SetCrossingSide(int side) { m_nCrossingSide = side; }
    CPosition2D ClosestPointInTriangle(int triangle, const CPosition2D& point) const;
    void CollectTrianglesNear(const CPosition2D& centre, float radius, std::vector<std::uint16_t>& out) const;
    CPosition2D GetTriangleCentroid(int triangle) const;

    // The route search's steps.
    void SetEndpoint(int slot, int triangle, const CPosition2D& point);
    bool SearchPortals(std::vector<CPosition2D>& route);
    bool StopShortOf(const CPosition2D& a, const CPosition2D& b, float reach, float radius, CPosition2D* out);

    const std::vector<CPosition2D>& GetVertices() const { return m_vertices; }
    const std::vector<SNavTriangle>& GetTriangles() const { return m_triangles; }
    const std::vector<SNavEdge>& GetEdges() const { return m_edges; }

    struct SSearchNode {
        float cost = 0.0f;
        float estimate = 0.0f;
        std::int32_t state = 0;
        std::uint16_t parent = 0xFFFF;
    };
    struct SCorner {
        std::int16_t side = 0;  // 1 left chain, 0 right chain
        std::uint16_t index = 0;
        std::vector<std::uint16_t> visible;
    };

private:
    int LocateIn(int node, const CPosition2D& point, int depth) const;
    int CastIn(int node, const CPosition2D& from, const CPosition2D& to, CPosition2D* hit, int depth) const;
    int CastRayInto(const CPosition2D& point, const CPosition2D& direction, CPosition2D* candidate);
    void CollectIn(int node, float min1, float min2, float max1, float max2, const CPosition2D& centre, float radius,
                   std::vector<std::uint16_t>& out, int depth) const;
    bool CircleTouchesTriangle(const CPosition2D& centre, float radius, int triangle) const;
    bool PointInTriangle(const CPosition2D& p, int triangle) const;
    int PortalNeighbours(int p, int out[4]) const;
    void PortalSpan(int p, int q, int* a, int* b) const;
    bool SmoothCorridor(const std::vector<SSearchNode>& records, std::vector<CPosition2D>& route);
    bool CompareCorners(const SCorner& x, const SCorner& y) const;
    bool IsCornerBlocked(const SCorner& a, const SCorner& b) const;
    CPosition2D CornerPoint(const SCorner& corner) const;
    const std::vector<SNavChainVertex>& Chain(const SCorner& c) const { return c.side ? m_leftChain : m_rightChain; }
    CPosition2D ChainPos(const SCorner& c, int index) const { return m_vertices[Chain(c)[std::size_t(index)].vertex]; }

    std::vector<CPosition2D> m_vertices;
    std::vector<SNavEdge> m_edges;
    std::vector<SNavBoxNode> m_edgeTree;
    std::vector<SNavTriangle> m_triangles;
    std::vector<SNavBoxNode> m_triangleTree;
    std::vector<SNavPortal> m_portals;
    std::vector<SNavChainVertex> m_leftChain;
    std::vector<SNavChainVertex> m_rightChain;
    int m_nCrossingSide = 1;
};

// The registration of the mesh the characters ask: the newest one alive
// holds it; without one the ground is open.
class CNavigationMeshRegistration : public CCurrentContext<CNavigationMeshRegistration> {
public:
    CNavigationMeshRegistration() = default;
    explicit CNavigationMeshRegistration(INavigationMesh* mesh) : m_pMesh(mesh) {}
    INavigationMesh* GetMesh() const { return m_pMesh; }
    INavigationMesh& GetMeshOrOpen() { return m_pMesh ? *m_pMesh : m_open; }

private:
    INavigationMesh* m_pMesh = nullptr;
    COpenNavigationMesh m_open;
};
INavigationMesh& GetNavigationMesh();
