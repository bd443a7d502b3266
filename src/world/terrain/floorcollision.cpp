/*
 * Answers height, segment and touch queries against the ground, held either as a regular grid of
 * cells, each split into two triangles, or as vertices under a tree of boxes whose leaves name a
 * triangle or a wall. Loading checks sizes against the file and the shape of the tree first,
 * because the queries then index the vectors without further checks. Grid traces walk from cell to
 * cell along the segment; tree queries start at node 0 and go down only through boxes the query
 * meets. A trace reports its result in an SGroundHit, and ChooseNearerHit merges the results of
 * several traces.
 */
#include "world/terrain/floorcollision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine3d/core/geometry.h"
#include "world/terrain/boxtree.h"

namespace {

// Trees deeper than this are refused (the searches recurse).
constexpr int kMaxDepth = 1000;
// Outside cells a grid walk skips before it gives up.
constexpr int kMaxOutsideCells = 1000;
// Keeps a query on the far edge inside the last cell: on 10 cells of size 100, x = 1000 becomes
// 999.99 and falls in cell 9.
constexpr float kEdgeInset = 0.01f;
constexpr float kVerticalReach = 1000000.0f;

D3DXVECTOR3 V3(const D3DXVECTOR4& v) { return {v.x, v.y, v.z}; }

float Distance2(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Gives 0 when the position is past the end, where the unsigned subtraction would wrap to a huge
// size.
std::uint64_t Remaining(IFile& file)
{
    const DWORD size = file.GetSize(), at = file.GetPosition();
    return at <= size ? size - at : 0;
}

// The vector is sized before anything is read, so the caller must have bounded count by the file
// size. A short read returns false with the vector still at full size, and the caller clears it.
template <class T>
bool ReadInto(IFile& file, std::vector<T>& out, std::size_t count)
{
    out.resize(count);
    if (count == 0) return true;
    const auto bytes = static_cast<DWORD>(count * sizeof(T));
    return file.Read(out.data(), bytes) == bytes;
}

// Cell index of a coordinate (truncation toward zero), kept in int range.
int CellOf(float value, float size)
{
    const double c = double(value) / double(size);
    // The negated comparisons also catch NaN, which ends at the low limit; converting such a value
    // straight to int would be undefined.
    if (!(c > -1e9)) return -1000000000;
    if (!(c < 1e9)) return 1000000000;
    return static_cast<int>(c);
}

// The height of the crossing from the triangle's own weights: along a
// vertical segment a million units long the segment's parameter would lose
// the height's fraction.
float HeightOn(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, float e, float f)
{
    // e is the weight of b and f that of c, and a takes the rest: heights 0, 4 and 8 with e = 0.25
    // and f = 0.5 give 0 + 1 + 4 = 5.
    return a.y + e * (b.y - a.y) + f * (c.y - a.y);
}

}  // namespace

// Kind -1 means no hit, and its point must not be compared. At equal distance the hit already held
// stays; squared distances order the same as real ones.
void ChooseNearerHit(const D3DXVECTOR4& from, SGroundHit& hit, const SGroundHit& other)
{
    if (other.kind == -1) return;
    if (hit.kind == -1 || Distance2(other.point, from) < Distance2(hit.point, from)) hit = other;
}

// ---------------------------------------------------------------------------
// The floor grid

bool CGroundCollision::LoadGrid(IFile& file)
{
    // The old grid is dropped before reading, and the sizes are set again only after both arrays
    // are in, so a failed load leaves an empty grid.
    m_nW = m_nH = 0;
    m_fCellX = m_fCellZ = 0.0f;
    m_heights.clear();
    m_flags.clear();
    struct {
        std::uint32_t W, H;
        float cx, cz;
    } head{};
    if (file.Read(&head, sizeof(head)) != sizeof(head)) return false;
    // Cells of no size would divide by zero.
    if (head.W == 0 || head.H == 0 || !(head.cx > 0.0f) || !(head.cz > 0.0f) || !std::isfinite(head.cx) ||
        !std::isfinite(head.cz))
        return false;
    // There is one more vertex than cells along each side: 2 by 3 cells need 3 * 4 = 12 heights of
    // 4 bytes and 6 flag bytes, 54 bytes after the header.
    const std::uint64_t vertices = std::uint64_t(head.W + 1ull) * (head.H + 1ull);
    const std::uint64_t cells = std::uint64_t(head.W) * head.H;
    if (vertices * 4 + cells > Remaining(file)) return false;
    if (!ReadInto(file, m_heights, std::size_t(vertices)) || !ReadInto(file, m_flags, std::size_t(cells))) {
        m_heights.clear();
        m_flags.clear();
        return false;
    }
    m_nW = head.W;
    m_nH = head.H;
    m_fCellX = head.cx;
    m_fCellZ = head.cz;
    return true;
}

// Heights lie in rows along x of m_nW + 1 each, so with m_nW = 2 vertex (1, 2) is entry 2 * 3 + 1
// = 7. i may reach m_nW and j may reach m_nH.
D3DXVECTOR3 CGroundCollision::Vertex(std::uint32_t i, std::uint32_t j) const
{
    return {float(i) * m_fCellX, m_heights[std::size_t(j) * (m_nW + 1) + i], float(j) * m_fCellZ};
}

// Picks the triangle under the point and solves its plane for y. Points outside the grid are moved
// to its edge and take the height there; without a grid the ground is flat at 0.
float CGroundCollision::GetHeight(float x, float z, D3DXVECTOR4* normal) const
{
    if (!HasGrid()) {
        if (normal) *normal = {0.0f, 1.0f, 0.0f, 0.0f};
        return 0.0f;
    }
    x = std::min(x, float(m_nW) * m_fCellX - kEdgeInset);
    z = std::min(z, float(m_nH) * m_fCellZ - kEdgeInset);
    // Negated so that NaN, which passes through the minimum above, becomes 0 along with negative
    // values.
    if (!(x >= 0.0f)) x = 0.0f;
    if (!(z >= 0.0f)) z = 0.0f;
    const float u = x / m_fCellX, v = z / m_fCellZ;
    // On a very wide grid float rounding can swallow the inset, so the index is limited once more.
    const auto i = std::min(static_cast<std::uint32_t>(u), m_nW - 1);
    const auto j = std::min(static_cast<std::uint32_t>(v), m_nH - 1);
    const float fu = u - float(i), fv = v - float(j);
    D3DXVECTOR3 a, b, c;
    // Bit 0 of the cell's flags chooses the diagonal: set, it runs from (i, j) to (i + 1, j + 1);
    // clear, from (i + 1, j) to (i, j + 1). TestCell must split cells the same way, or traces and
    // heights would disagree. With the bit clear, fu = 0.25 and fv = 0.5 add up to 0.75, which
    // picks the triangle at (i, j).
    if (Flags(i, j) & 1) {
        if (fu > fv)
            a = Vertex(i, j), b = Vertex(i + 1, j), c = Vertex(i + 1, j + 1);
        else
            a = Vertex(i, j), b = Vertex(i, j + 1), c = Vertex(i + 1, j + 1);
    } else {
        if (fu + fv < 1.0f)
            a = Vertex(i, j), b = Vertex(i + 1, j), c = Vertex(i, j + 1);
        else
            a = Vertex(i + 1, j), b = Vertex(i, j + 1), c = Vertex(i + 1, j + 1);
    }
    D3DXVECTOR3 n = geometry::Cross(b - a, c - a);
    const float length = std::sqrt(geometry::Dot(n, n));
    if (!(length > 0.0f)) {
        if (normal) *normal = {0.0f, 1.0f, 0.0f, 0.0f};
        return a.y;
    }
    n = n * (1.0f / length);
    // The corner orders above do not all wind the same way, so the normal is turned to point up.
    if (n.y < 0.0f) n = n * -1.0f;
    if (normal) *normal = {n.x, n.y, n.z, 0.0f};
    // The plane through a with normal n, solved for y. The triangle covers half a cell seen from
    // above, so n.y is not zero.
    return a.y + (n.x * (a.x - x) + n.z * (a.z - z)) / n.y;
}

// Returns 2 or 0, not 1, so test the result against zero. Outside the grid the answer is 0, where
// GetHeight would use the nearest edge.
std::int32_t CGroundCollision::GetCellFlag(float x, float z) const
{
    // Negative coordinates are refused before CellOf, whose truncation would put -0.5 into cell 0.
    if (!HasGrid() || !(x >= 0.0f) || !(z >= 0.0f)) return 0;
    const int i = CellOf(x, m_fCellX), j = CellOf(z, m_fCellZ);
    if (i < 0 || j < 0 || std::uint32_t(i) >= m_nW || std::uint32_t(j) >= m_nH) return 0;
    return Flags(std::uint32_t(i), std::uint32_t(j)) & 2;
}

// The cell must lie in the grid; the caller checks that. The first of the two triangles that is
// hit gives the result, and a miss leaves hit untouched.
bool CGroundCollision::TestCell(int i, int j, const SGroundSegment& segment, SGroundHit* hit) const
{
    const auto ui = std::uint32_t(i), uj = std::uint32_t(j);
    D3DXVECTOR3 tri[2][3];
    if (Flags(ui, uj) & 1) {
        tri[0][0] = Vertex(ui, uj + 1), tri[0][1] = Vertex(ui + 1, uj + 1), tri[0][2] = Vertex(ui, uj);
        tri[1][0] = Vertex(ui, uj), tri[1][1] = Vertex(ui + 1, uj + 1), tri[1][2] = Vertex(ui + 1, uj);
    } else {
        tri[0][0] = Vertex(ui, uj), tri[0][1] = Vertex(ui, uj + 1), tri[0][2] = Vertex(ui + 1, uj);
        tri[1][0] = Vertex(ui, uj + 1), tri[1][1] = Vertex(ui + 1, uj + 1), tri[1][2] = Vertex(ui + 1, uj);
    }
    for (const auto& t : tri) {
        D3DXVECTOR4 point, normal;
        if (geometry::IntersectSegmentTriangle(V3(segment.start), V3(segment.end), t[0], t[1], t[2], &point, &normal) !=
            0) {
            hit->kind = 0;
            hit->point = point;
            hit->normal = normal;
            return true;
        }
    }
    return false;
}

// Visits the cells under the segment in order from its start, so the first cell with a hit ends
// the search.
bool CGroundCollision::TraceSegment(const SGroundSegment& segment, SGroundHit* hit) const
{
    if (!HasGrid()) return false;
    const D3DXVECTOR4& s = segment.start;
    const D3DXVECTOR4& e = segment.end;
    int i = CellOf(s.x, m_fCellX), j = CellOf(s.z, m_fCellZ);
    const int i1 = CellOf(e.x, m_fCellX), j1 = CellOf(e.z, m_fCellZ);
    const int sx = e.x >= s.x ? 1 : -1, sz = e.z >= s.z ? 1 : -1;
    const float dx = e.x - s.x, dz = e.z - s.z;
    // Crossings are worked out along the longer ground axis, so the slopes below are divided by
    // the larger difference.
    const bool alongX = std::fabs(dz) <= std::fabs(dx);
    // A walk meets at most W + H + 1 cells of the grid after its outside
    // ones.
    const std::int64_t steps = std::llabs(std::int64_t(i1) - i) + std::llabs(std::int64_t(j1) - j);
    // steps is the number of single-cell moves from the start cell to the end cell, since each
    // move changes only i or only j.
    const std::int64_t bound = std::min<std::int64_t>(steps, kMaxOutsideCells + std::int64_t(m_nW) + m_nH + 2);
    bool entered = false;
    int outside = 0;
    for (std::int64_t step = 0;; ++step) {
        const bool inside = i >= 0 && j >= 0 && std::uint32_t(i) < m_nW && std::uint32_t(j) < m_nH;
        if (inside) {
            entered = true;
            if (TestCell(i, j, segment, hit)) return true;
        } else if (entered || ++outside > kMaxOutsideCells) {
            // A straight line cannot come back into a rectangle it has left, so the first outside
            // cell after an inside one ends the walk.
            return false;
        }
        // Also keeps a vertical segment from dividing by zero below: its start and end share a
        // cell, so bound is 0 and the walk ends here.
        if (step >= bound) return false;
        if (alongX) {
            // Finds z where the segment crosses the next x border. If that is still in row j, the
            // x border comes first; otherwise the row changes before it. With cells of 100, going
            // from (50, 50) to (250, 150) crosses x = 100 at z = 75, so i moves to 1; x = 200 is
            // crossed at z = 125, so j moves to 1 first and then i to 2.
            const float xb = float(sx > 0 ? i + 1 : i) * m_fCellX;
            const float zb = s.z + (xb - s.x) * dz / dx;
            if (CellOf(zb, m_fCellZ) == j)
                i += sx;
            else
                j += sz;
        } else {
            const float zb = float(sz > 0 ? j + 1 : j) * m_fCellZ;
            const float xb = s.x + (zb - s.z) * dx / dz;
            if (CellOf(xb, m_fCellX) != i)
                i += sx;
            else
                j += sz;
        }
    }
}

// ---------------------------------------------------------------------------
// Model collision

void CGroundModelCollision::Reset()
{
    m_vertices.clear();
    m_nodes.clear();
}

// Every tree walk relies on what is checked here: child indexes lie in m_nodes and a leaf's three
// vertices lie in m_vertices. On failure both vectors are left empty, which the queries take as
// nothing to hit.
bool CGroundModelCollision::ReadParts(IFile& file, std::uint32_t vertexCount, std::uint32_t nodeCount)
{
    Reset();
    // No vertices and no nodes is a valid empty model; only one of them being zero is refused.
    if (vertexCount == 0 || nodeCount == 0) return vertexCount == 0 && nodeCount == 0;
    // A vertex takes 12 bytes and a node 32, so a single triangle under one leaf needs 3 * 12 + 32
    // = 68 bytes.
    if (vertexCount % 3 != 0 || std::uint64_t(vertexCount) * 12 + std::uint64_t(nodeCount) * 32 > Remaining(file))
        return false;
    if (!ReadInto(file, m_vertices, vertexCount) || !ReadInto(file, m_nodes, nodeCount)) {
        Reset();
        return false;
    }
    // Leaves name whole primitives.
    if (!IsSoundBoxTree(m_nodes,
                        [vertexCount](std::uint32_t first) { return std::uint64_t(first) + 2 < vertexCount; })) {
        Reset();
        return false;
    }
    return true;
}

bool CGroundModelCollision::Load(IFile& file, std::uint32_t vertexCount, std::uint32_t nodeCount)
{
    return ReadParts(file, vertexCount, nodeCount);
}

// first is the index of the leaf's first vertex, not a triangle number; the other two corners
// follow it.
bool CGroundModelCollision::LeafTrace(std::uint32_t first, const D3DXVECTOR3& o, const D3DXVECTOR3& p,
                                      SGroundHit* hit) const
{
    D3DXVECTOR4 point, normal;
    if (geometry::IntersectSegmentTriangle(o, p, V(first), V(first + 1), V(first + 2), &point, &normal) == 0)
        return false;
    hit->kind = 0;
    hit->point = point;
    hit->normal = normal;
    return true;
}

bool CGroundModelCollision::LeafTouches(std::uint32_t first, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                                        const D3DXVECTOR3& p3) const
{
    return geometry::TriangleTouchesParallelogram(V(first), V(first + 1), V(first + 2), p1, p2, p3) != 0;
}

// Finds the hit nearest to the segment's start below this node. hit is written only when something
// is hit.
bool CGroundModelCollision::TraceIn(std::uint32_t node, const SGroundSegment& segment, SGroundHit* hit, int depth) const
{
    const SCollisionNode& n = m_nodes[node];
    const D3DXVECTOR3 o = V3(segment.start), p = V3(segment.end);
    if (depth > kMaxDepth ||
        !geometry::SegmentTouchesBox(o, p, {n.min[0], n.min[1], n.min[2]}, {n.max[0], n.max[1], n.max[2]}))
        return false;
    if (n.second == 0) return LeafTrace(n.first, o, p, hit);
    const auto centre2 = [&](std::uint32_t child) {
        const SCollisionNode& c = m_nodes[child];
        const D3DXVECTOR4 m((c.min[0] + c.max[0]) * 0.5f, (c.min[1] + c.max[1]) * 0.5f, (c.min[2] + c.max[2]) * 0.5f,
                            1.0f);
        return Distance2(m, segment.start);
    };
    // The distance of the box centres only suggests which child to try first. Boxes can overlap,
    // so the other child may still hold the nearer hit and is searched as well.
    const bool firstNear = centre2(n.first) <= centre2(n.second);
    const std::uint32_t nearChild = firstNear ? n.first : n.second;
    const std::uint32_t farChild = firstNear ? n.second : n.first;
    const bool nearHit = TraceIn(nearChild, segment, hit, depth + 1);
    SGroundSegment shorter = segment;
    // Ending the segment at the hit already found lets the box test discard whatever lies wholly
    // behind it.
    if (nearHit) shorter.end = hit->point;
    SGroundHit other;
    const bool farHit = TraceIn(farChild, shorter, &other, depth + 1);
    if (farHit && (!nearHit || Distance2(other.point, segment.start) < Distance2(hit->point, segment.start)))
        *hit = other;
    return nearHit || farHit;
}

bool CGroundModelCollision::TraceSegment(const SGroundSegment& segment, SGroundHit* hit) const
{
    return !m_nodes.empty() && TraceIn(0, segment, hit, 0);
}

// Only x and z of start are compared with the boxes, so start and end must form a vertical
// segment. Both children are searched, because surfaces may lie above one another and the highest
// counts.
bool CGroundModelCollision::MaxHeightIn(std::uint32_t node, const D3DXVECTOR4& start, const D3DXVECTOR4& end, float* y,
                                        int depth) const
{
    const SCollisionNode& n = m_nodes[node];
    if (depth > kMaxDepth ||
        !(start.x >= n.min[0] && start.x <= n.max[0] && start.z >= n.min[2] && start.z <= n.max[2]))
        return false;
    if (n.second == 0) {
        float e = 0.0f, f = 0.0f;
        if (geometry::IntersectSegmentTriangleEx(V3(start), V3(end), V(n.first), V(n.first + 1), V(n.first + 2),
                                                 nullptr, nullptr, &e, &f) == 0)
            return false;
        *y = HeightOn(V(n.first), V(n.first + 1), V(n.first + 2), e, f);
        return true;
    }
    float a = 0.0f, b = 0.0f;
    const bool hitA = MaxHeightIn(n.first, start, end, &a, depth + 1);
    const bool hitB = MaxHeightIn(n.second, start, end, &b, depth + 1);
    if (hitA && hitB)
        *y = std::max(a, b);
    else if (hitA)
        *y = a;
    else if (hitB)
        *y = b;
    return hitA || hitB;
}

bool CGroundModelCollision::GetMaxHeight(const D3DXVECTOR4& start, const D3DXVECTOR4& end, float* y) const
{
    return !m_nodes.empty() && MaxHeightIn(0, start, end, y, 0);
}

// Discards boxes that miss the query's bounds and leaves the exact test to the leaves. Any touch
// is enough, so the second child is searched only when the first finds none.
bool CGroundModelCollision::TouchesIn(std::uint32_t node, const float qmin[3], const float qmax[3],
                                      const D3DXVECTOR3& p1, const D3DXVECTOR3& p2, const D3DXVECTOR3& p3,
                                      int depth) const
{
    const SCollisionNode& n = m_nodes[node];
    if (depth > kMaxDepth) return false;
    // Two intervals meet when the larger minimum is not above the smaller maximum: 0 to 10 and 10
    // to 20 meet at 10, while 0 to 10 and 12 to 20 do not.
    for (int k = 0; k < 3; ++k)
        if (!(std::max(n.min[k], qmin[k]) <= std::min(n.max[k], qmax[k]))) return false;
    if (n.second == 0) return LeafTouches(n.first, p1, p2, p3);
    return TouchesIn(n.first, qmin, qmax, p1, p2, p3, depth + 1) ||
           TouchesIn(n.second, qmin, qmax, p1, p2, p3, depth + 1);
}

bool CGroundModelCollision::TouchesParallelogram(const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                                                 const D3DXVECTOR3& p3) const
{
    if (m_nodes.empty()) return false;
    // p1 is the corner both sides start from, so (0, 0, 0), (4, 0, 0) and (0, 0, 2) give (4, 0, 2)
    // as the fourth.
    const D3DXVECTOR3 p4 = p2 + p3 - p1;
    float qmin[3], qmax[3];
    const D3DXVECTOR3 corners[4] = {p1, p2, p3, p4};
    const auto axis = [](const D3DXVECTOR3& v, int k) { return k == 0 ? v.x : (k == 1 ? v.y : v.z); };
    for (int k = 0; k < 3; ++k) {
        qmin[k] = qmax[k] = axis(corners[0], k);
        for (const D3DXVECTOR3& c : corners) {
            qmin[k] = std::min(qmin[k], axis(c, k));
            qmax[k] = std::max(qmax[k], axis(c, k));
        }
    }
    return TouchesIn(0, qmin, qmax, p1, p2, p3, 0);
}

// ---------------------------------------------------------------------------
// The floor model

bool CFloorCollisionWithInfo::Load(IFile& file, std::uint32_t vertexCount, std::uint32_t nodeCount)
{
    m_info.clear();
    if (!ReadParts(file, vertexCount, nodeCount)) return false;
    // Two bytes for each triangle follow the nodes, a kind and a set of corner bits, so 9 vertices
    // bring 6 bytes. ReadParts has already bounded vertexCount, which keeps this size in
    // proportion to the file.
    if (!ReadInto(file, m_info, std::size_t(vertexCount / 3) * 2)) {
        m_info.clear();
        Reset();
        return false;
    }
    return true;
}

// Finds the highest floor on the vertical line through o. The caller sets out->value to -1
// beforehand, since a triangle without corner bits leaves it as it is.
bool CFloorCollisionWithInfo::FloorHitIn(std::uint32_t node, const D3DXVECTOR3& o, const D3DXVECTOR3& p, SFloorHit* out,
                                         int depth) const
{
    const SCollisionNode& n = m_nodes[node];
    if (depth > kMaxDepth || !(o.x >= n.min[0] && o.x <= n.max[0] && o.z >= n.min[2] && o.z <= n.max[2])) return false;
    if (n.second == 0) {
        D3DXVECTOR4 point, normal;
        float e = 0.0f, f = 0.0f;
        if (geometry::IntersectSegmentTriangleEx(o, p, V(n.first), V(n.first + 1), V(n.first + 2), &point, &normal, &e,
                                                 &f) == 0)
            return false;
        const std::size_t triangle = n.first / 3;
        out->height = HeightOn(V(n.first), V(n.first + 1), V(n.first + 2), e, f);
        out->normal = normal;
        // The kind byte is signed: 255 is -1, no kind.
        const int kind = m_info[triangle * 2];
        out->kind = kind >= 128 ? kind - 256 : kind;
        const std::uint8_t c = m_info[triangle * 2 + 1];
        // Bits 0, 2 and 1 belong to the first, second and third corner, and 255 means no value.
        // The weights add up to 1: with c = 5, e = 0.5 and f = 0.25 the value is 0.375 + 0.375 + 0
        // = 0.75.
        if (c != 255)
            out->value =
                (1.0f - e) * (1.0f - f) * float(c & 1) + e * (1.0f - f) * float((c >> 2) & 1) + f * float((c >> 1) & 1);
        return true;
    }
    const bool firstHit = FloorHitIn(n.first, o, p, out, depth + 1);
    SFloorHit other;
    other.value = -1.0f;
    const bool secondHit = FloorHitIn(n.second, o, p, &other, depth + 1);
    // The higher floor wins and the first child's stays when they are level.
    if (secondHit && (!firstHit || out->height < other.height)) {
        const float kept = out->value;
        *out = other;
        // When the second child's floor wins without a value, the one found so far is kept: height
        // 10 with value 0.5 against height 12 with -1 gives height 12 with value 0.5.
        if (other.value == -1.0f) out->value = kept;
    }
    return firstHit || secondHit;
}

bool CFloorCollisionWithInfo::GetFloorHit(float x, float z, SFloorHit* out) const
{
    // Set before the empty check, so value reads -1 even when there is no model; the other fields
    // are left alone on a miss.
    out->value = -1.0f;
    if (m_nodes.empty()) return false;
    return FloorHitIn(0, {x, -kVerticalReach, z}, {x, kVerticalReach, z}, out, 0);
}

// ---------------------------------------------------------------------------
// Walls

bool CGroundWallCollision::LeafTrace(std::uint32_t first, const D3DXVECTOR3& o, const D3DXVECTOR3& p,
                                     SGroundHit* hit) const
{
    // A wall leaf also names three vertices, but they are three corners of a parallelogram instead
    // of a triangle.
    D3DXVECTOR4 point, normal;
    if (geometry::IntersectSegmentParallelogram(o, p, V(first), V(first + 1), V(first + 2), &point, &normal) == 0)
        return false;
    // Kind 2 tells a wall hit from the 0 of the grid and model triangles.
    hit->kind = 2;
    hit->point = point;
    hit->normal = normal;
    return true;
}

bool CGroundWallCollision::LeafTouches(std::uint32_t first, const D3DXVECTOR3& p1, const D3DXVECTOR3& p2,
                                       const D3DXVECTOR3& p3) const
{
    return geometry::ParallelogramsTouch(V(first), V(first + 1), V(first + 2), p1, p2, p3) != 0;
}
