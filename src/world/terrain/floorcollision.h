// What the characters of a land or building ground stand on and bump into:
// the floor grid (a height field over the whole ground, CGroundCollision),
// the floor model (triangles of bridges, stairs and decks with a floor kind
// and corner bits, CFloorCollisionWithInfo) and the walls (upright
// rectangles, CGroundWallCollision). Every part is read from the ground data
// file with its counts, indices and tree links checked; a part that fails
// has no nodes (or no grid) and reports no hit.
#pragma once

#include <cstdint>
#include <vector>

#include "d3d9/d3dx9.h"
#include "engine3d/core/enginefile.h"

// A segment tested against the ground: mode 0 or 1 floor only, 2 floor and
// walls, 3 floor and walls with a wall hit reported as no hit.
struct SGroundSegment {
    D3DXVECTOR4 start{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 end{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t mode = 0;
};

// What a ground test hit: kind 0 floor (grid or triangle), 2 a wall, -1 none;
// the point (w = 1) and the unnormalised normal (w = 0).
struct SGroundHit {
    std::int32_t kind = -1;
    std::int32_t unused1 = 0;
    std::int32_t unused2 = 0;
    D3DXVECTOR4 point{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR4 normal{0.0f, 0.0f, 0.0f, 0.0f};
};

// The floor under a point: its height, unit normal, kind and value, and bit
// 1 of its grid cell's flags.
struct SGroundFloorInfo {
    float z = 0.0f;
    float x = 0.0f;
    float height = 0.0f;
    D3DXVECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
    std::int32_t kind = 0;
    float value = 0.0f;
    std::int32_t cellFlag = 0;
};

// The second hit replaces the first when it hit and the first did not, or
// it lies strictly nearer to from.
void ChooseNearerHit(const D3DXVECTOR4& from, SGroundHit& hit, const SGroundHit& other);

// The floor grid.
class CGroundCollision {
public:
    virtual ~CGroundCollision() = default;

    // Reads W, H, the cell sizes, the heights and the cell flags from the
    // file's position; false (no grid) when the sizes are not sound or the
    // file is short.
    bool LoadGrid(IFile& file);
    bool HasGrid() const { return m_nW > 0 && m_nH > 0; }
    // The height at (x, z), clamped onto the grid; 0 without a grid.
    float GetHeight(float x, float z, D3DXVECTOR4* normal) const;
    bool TraceSegment(const SGroundSegment& segment, SGroundHit* hit) const;
    // Bit 1 of the flags of the cell holding (x, z); 0 outside.
    std::int32_t GetCellFlag(float x, float z) const;

    std::uint32_t GetW() const { return m_nW; }
    std::uint32_t GetH() const { return m_nH; }
    float GetCellSizeX() const { return m_fCellX; }
    float GetCellSizeZ() const { return m_fCellZ; }

protected:
    D3DXVECTOR3 Vertex(std::uint32_t i, std::uint32_t j) const;
    std::uint8_t Flags(std::uint32_t i, std::uint32_t j) const { return m_flags[std::size_t(j) * m_nW + i]; }
    bool TestCell(int i, int j, const SGroundSegment& segment, SGroundHit* hit) const;

    std::uint32_t m_nW = 0;
    std::uint32_t m_nH = 0;
    float m_fCellX = 0.0f;
    float m_fCellZ = 0.0f;
    std::vector<float> m_heights;
    std::vector<std::uint8_t> m_flags;
};

struct SCollisionNode {
    float min[3];
    float max[3];
    std::uint32_t first;
    std::uint32_t second;
};
static_assert(sizeof(SCollisionNode) == 32);

// Collision triangles under a box tree.
class CGroundModelCollision {
public:
    virtual ~CGroundModelCollision() = default;
    // Reads vertex count vertices and node count nodes from the file's
    // position; false (no nodes) on a short file or a bad tree.
    virtual bool Load(IFile& file, std::uint32_t vertexCount, std::uint32_t nodeCount);
    bool HasNodes() const { return !m_nodes.empty(); }
    bool TraceSegment(const SGroundSegment& segment, SGroundHit* hit) const;
    // The highest crossing of the vertical segment start -> end at start's x
    // and z.
    bool GetMaxHeight(const D3DXVECTOR4& start, const D3DXVECTOR4& end, float* y) const;
    bool TouchesParallelogram(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3) const;

protected:
    bool ReadParts(IFile& file, std::uint32_t vertexCount, std::uint32_t nodeCount);
    void Reset();
    D3DXVECTOR3 V(std::uint32_t i) const { return m_vertices[i]; }
    virtual bool LeafTrace(std::uint32_t first, const D3DXVECTOR3& o, const D3DXVECTOR3& p, SGroundHit* hit) const;
    virtual bool LeafTouches(std::uint32_t first, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                             const D3DXVECTOR3& p3) const;
    bool TraceIn(std::uint32_t node, const SGroundSegment& segment, SGroundHit* hit, int depth) const;
    bool MaxHeightIn(std::uint32_t node, const D3DXVECTOR4& start, const D3DXVECTOR4& end, float* y, int depth) const;
    bool TouchesIn(std::uint32_t node, const float qmin[3], const float qmax[3], const D3DXVECTOR3& p1,
                   const D3DXVECTOR3& p2, const D3DXVECTOR3& p3, int depth) const;

    std::vector<D3DXVECTOR3> m_vertices;
    std::vector<SCollisionNode> m_nodes;
};

// The floor model: triangles with a floor kind and corner bits each.
class CFloorCollisionWithInfo : public CGroundModelCollision {
public:
    struct SFloorHit {
        float height = 0.0f;
        D3DXVECTOR4 normal{0.0f, 1.0f, 0.0f, 0.0f};
        std::int32_t kind = -1;
        float value = -1.0f;
    };
    using CGroundModelCollision::Load;
    bool Load(IFile& file, std::uint32_t vertexCount, std::uint32_t nodeCount) override;
    // The highest floor triangle over (x, z) with its kind and value (-1
    // when none gives one).
    bool GetFloorHit(float x, float z, SFloorHit* out) const;

private:
    bool FloorHitIn(std::uint32_t node, const D3DXVECTOR3& o, const D3DXVECTOR3& p, SFloorHit* out, int depth) const;

    std::vector<std::uint8_t> m_info;  // kind, corner bits per triangle
};

// The walls: upright rectangles P0, P1, P2 and P1 + P2 - P0.
class CGroundWallCollision : public CGroundModelCollision {
protected:
    bool LeafTrace(std::uint32_t first, const D3DXVECTOR3& o, const D3DXVECTOR3& p, SGroundHit* hit) const override;
    bool LeafTouches(std::uint32_t first, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                     const D3DXVECTOR3& p3) const override;
};
