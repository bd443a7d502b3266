/*
 * Answers movement questions on a triangle mesh in the plane: which triangle holds a point, where
 * a segment crosses an edge, which route joins two points and where to stop near a target. Load
 * checks the indices once, because the queries use them unchecked. A route query writes its ends
 * into vertex and portal slots 0 and 1, SearchPortals finds a chain of portals between them, and
 * SmoothCorridor turns that chain into a short polyline. Those slots, the two corridor chains and
 * m_nCrossingSide are shared working state, so route queries change the mesh object and must not
 * overlap.
 */
#include "world/terrain/navmesh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine3d/core/geometry.h"

// ReadArray copies file bytes straight into these structs, so their sizes must equal the record
// sizes in the file.
static_assert(sizeof(CPosition2D) == 8 && sizeof(SNavEdge) == 8 && sizeof(SNavBoxNode) == 20 &&
              sizeof(SNavTriangle) == 12 && sizeof(SNavPortal) == 14);

namespace {

// A tree deeper than this is refused at load (the queries recurse).
constexpr int kMaxTreeDepth = 1000;
constexpr float kThird = 0.33333334f;
constexpr float kRayLength = 100000.0f;
constexpr float kDiagonal = 0.70710688829422f;
// Scales the straight distance to the goal in SearchPortals. A value above 1 pulls the search
// towards the goal, at the price that the portal chain found need not be the shortest. The corner
// search in SmoothCorridor uses the plain distance.
constexpr float kPortalWeight = 1.2f;

CPosition2D operator+(const CPosition2D& a, const CPosition2D& b) { return {a.first + b.first, a.second + b.second}; }
CPosition2D operator-(const CPosition2D& a, const CPosition2D& b) { return {a.first - b.first, a.second - b.second}; }
CPosition2D operator*(const CPosition2D& a, float s) { return {a.first * s, a.second * s}; }
float Cross(const CPosition2D& a, const CPosition2D& b) { return a.first * b.second - a.second * b.first; }
float Dot(const CPosition2D& a, const CPosition2D& b) { return a.first * b.first + a.second * b.second; }
float Distance2(const CPosition2D& a, const CPosition2D& b) { return Dot(a - b, a - b); }
float Distance(const CPosition2D& a, const CPosition2D& b) { return std::sqrt(Distance2(a, b)); }
D3DXVECTOR2 V2(const CPosition2D& p) { return {p.first, p.second}; }

// The crossing of segment p + t d with q + s e (both parameters in [0, 1]):
// +1 leaving (cross(d, e) < 0), -1 entering, 0 none or parallel.
int SegmentCrossing(const CPosition2D& p, const CPosition2D& d, const CPosition2D& q, const CPosition2D& e,
                    CPosition2D* at)
{
    D3DXVECTOR2 point;
    const int sign = geometry::IntersectSegments2D(V2(p), V2(d), V2(q), V2(e), &point);
    if (sign != 0 && at) *at = {point.x, point.y};
    return sign;
}

// Projects p onto the line and clamps the parameter to the segment, so beyond an end the end
// itself is the answer. A segment of zero length gives a.
CPosition2D ClosestOnSegment(const CPosition2D& p, const CPosition2D& a, const CPosition2D& b)
{
    const CPosition2D d = b - a;
    const float length2 = Dot(d, d);
    float t = length2 > 0.0f ? Dot(p - a, d) / length2 : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return a + d * t;
}

// Solves |a + t d - c|^2 = r2 and asks whether a root lies on the segment. From (-2, 0) to (2, 0)
// with a unit circle at the origin, B = -8, C = 16 and D = 16 give t = 0.75 and 0.25. A segment
// wholly inside the circle never meets its outline and gives false, so the caller must test the
// end points itself.
bool SegmentMeetsCircle(const CPosition2D& a, const CPosition2D& b, const CPosition2D& c, float r2)
{
    const CPosition2D d = b - a, f = a - c;
    const float B = Dot(d, f), C = Dot(d, d);
    if (C <= 0.0f) return false;
    const float D = B * B - (Dot(f, f) - r2) * C;
    if (D < 0.0f) return false;
    const auto inside = [](float t) { return t >= 0.0f && t <= 1.0f; };
    if (D == 0.0f) return inside(-B / C);
    const float root = std::sqrt(D);
    return inside((root - B) / C) || inside((-B - root) / C);
}

bool BoxHolds(const SNavBoxNode& n, const CPosition2D& p)
{
    return p.first >= n.min1 && p.first <= n.max1 && p.second >= n.min2 && p.second <= n.max2;
}

CPosition2D BoxCentre(const SNavBoxNode& n) { return {(n.min1 + n.max1) * 0.5f, (n.min2 + n.max2) * 0.5f}; }

template <class T>
bool ReadArray(IFile& file, std::vector<T>& out, std::size_t count)
{
    // Counts come from the file: an array longer than what is left of it is
    // refused before room is made for it.
    if (std::uint64_t(count) * sizeof(T) > file.GetRemaining()) return false;
    out.resize(count);
    if (count == 0) return true;
    // Counts are 16-bit in the file and records are small, so the byte count fits a DWORD.
    const DWORD bytes = static_cast<DWORD>(count * sizeof(T));
    return file.Read(out.data(), bytes) == bytes;
}

// Every node reached once from the root, children and items in range,
// depth bounded.
bool TreeIsSound(const std::vector<SNavBoxNode>& tree, std::size_t items)
{
    if (tree.empty()) return false;
    std::vector<char> seen(tree.size(), 0);
    // An explicit stack is used because the depth is not yet known to be bounded. The seen marks
    // refuse loops and nodes with two parents.
    std::vector<std::pair<std::size_t, int>> stack{{0, 0}};
    while (!stack.empty()) {
        const auto [index, depth] = stack.back();
        stack.pop_back();
        if (index >= tree.size() || seen[index] || depth > kMaxTreeDepth) return false;
        seen[index] = 1;
        const SNavBoxNode& n = tree[index];
        // b == 0 marks a leaf, whose a is an item number. Node 0 is the root and so cannot be a
        // child, which leaves the value free for this.
        if (n.b == 0) {
            if (n.a >= items) return false;
        } else {
            stack.push_back({n.a, depth + 1});
            stack.push_back({n.b, depth + 1});
        }
    }
    return true;
}

// The open list of a search: a heap of record indices, smallest estimate
// at the root.
class COpenList {
public:
    // The heap holds indices only and reads the estimates from the caller's records, which must
    // outlive it. An estimate must be written before Push or Lowered is called for it.
    explicit COpenList(const std::vector<CNavigationMesh::SSearchNode>& records) : m_records(records) {}
    bool Empty() const { return m_heap.empty(); }
    void Push(std::uint16_t index)
    {
        m_heap.push_back(index);
        Up(m_heap.size() - 1);
    }
    // The heap must not be empty. The gap at the root moves down along the smaller child to a
    // leaf; the last entry then fills it and climbs to its place.
    std::uint16_t Pop()
    {
        const std::uint16_t top = m_heap.front();
        const std::uint16_t last = m_heap.back();
        m_heap.pop_back();
        const std::size_t n = m_heap.size();
        if (n == 0) return top;
        std::size_t hole = 0;
        for (;;) {
            const std::size_t l = 2 * hole + 1;
            if (l >= n) break;
            const std::size_t r = l + 1;
            const std::size_t child = (r < n && !(Estimate(m_heap[l]) < Estimate(m_heap[r]))) ? r : l;
            m_heap[hole] = m_heap[child];
            hole = child;
        }
        m_heap[hole] = last;
        Up(hole);
        return top;
    }
    // Moves the entry only towards the root, so it serves estimates that became smaller. The entry
    // is found by a linear scan, and an index not in the heap is ignored.
    void Lowered(std::uint16_t index)
    {
        for (std::size_t i = 0; i < m_heap.size(); ++i)
            if (m_heap[i] == index) {
                Up(i);
                return;
            }
    }

private:
    float Estimate(std::uint16_t i) const { return m_records[i].estimate; }
    void Up(std::size_t i)
    {
        const std::uint16_t value = m_heap[i];
        while (i > 0) {
            const std::size_t parent = (i - 1) / 2;
            if (!(Estimate(m_heap[parent]) > Estimate(value))) break;
            m_heap[i] = m_heap[parent];
            i = parent;
        }
        m_heap[i] = value;
    }

    const std::vector<CNavigationMesh::SSearchNode>& m_records;
    std::vector<std::uint16_t> m_heap;
};

}  // namespace

INavigationMesh& GetNavigationMesh()
{
    // Open ground holds nothing: one serves every caller while no mesh is
    // registered.
    static COpenNavigationMesh s_open;
    CNavigationMeshRegistration* registration = CNavigationMeshRegistration::Find();
    return registration ? registration->GetMeshOrOpen() : s_open;
}

// ---------------------------------------------------------------------------
// The open ground

int COpenNavigationMesh::FindNearestReachablePoint(const CPosition2D& point, CPosition2D* reached)
{
    if (reached) *reached = point;
    return 0;
}

bool COpenNavigationMesh::FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route)
{
    route = {start, goal};
    return true;
}

bool COpenNavigationMesh::FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float,
                                            CPosition2D* destination)
{
    // Steps back from the target along the straight line: from (0, 0) to (10, 0) with reach 3 the
    // destination is (7, 0). A start already closer than reach gets the target itself.
    const float length = Distance(start, target);
    if (length < reach)
        *destination = target;
    else
        *destination = target - (target - start) * (reach / length);
    return true;
}

// ---------------------------------------------------------------------------
// Loading

void CNavigationMesh::Clear()
{
    m_vertices.clear();
    m_edges.clear();
    m_edgeTree.clear();
    m_triangles.clear();
    m_triangleTree.clear();
    m_portals.clear();
    m_leftChain.clear();
    m_rightChain.clear();
    m_nCrossingSide = 1;
}

bool CNavigationMesh::Load(IFile& file)
{
    Clear();
    std::uint16_t counts[6];
    if (file.Read(counts, sizeof(counts)) != sizeof(counts)) return false;
    const std::size_t V = counts[0], E = counts[1], EN = counts[2], T = counts[3], TN = counts[4], P = counts[5];
    // The arrays are stored in this order, directly after the six counts, and each read continues
    // where the last one ended.
    bool ok = ReadArray(file, m_vertices, V) && ReadArray(file, m_edges, E) && ReadArray(file, m_edgeTree, EN) &&
              ReadArray(file, m_triangles, T) && ReadArray(file, m_triangleTree, TN) && ReadArray(file, m_portals, P);
    // The two reserved vertex slots and portal records, a triangle and both
    // trees.
    ok = ok && V >= 2 && P >= 2 && T >= 1 && TN >= 1 && EN >= 1;
    for (std::size_t i = 0; ok && i < E; ++i)
        ok = m_edges[i].from >= 0 && std::size_t(m_edges[i].from) < V && m_edges[i].to >= 0 &&
             std::size_t(m_edges[i].to) < V;
    // Portal k of a triangle lies on the edge from vertex k to vertex k + 1, and -1 marks an edge
    // without one.
    for (std::size_t i = 0; ok && i < T; ++i)
        for (int k = 0; ok && k < 3; ++k)
            ok = m_triangles[i].vertex[k] < V && m_triangles[i].portal[k] >= -1 &&
                 (m_triangles[i].portal[k] < 0 || std::size_t(m_triangles[i].portal[k]) < P);
    for (std::size_t i = 0; ok && i < P; ++i) {
        const SNavPortal& p = m_portals[i];
        ok = p.vertex < V && p.triangleA < T && p.triangleB >= -1 && (p.triangleB < 0 || std::size_t(p.triangleB) < T);
        for (int k = 0; ok && k < 4; ++k) ok = p.link[k] >= -1 && (p.link[k] < 0 || std::size_t(p.link[k]) < P);
    }
    for (std::size_t i = 0; ok && i < V; ++i)
        ok = std::isfinite(m_vertices[i].first) && std::isfinite(m_vertices[i].second);
    ok = ok && TreeIsSound(m_triangleTree, T) && TreeIsSound(m_edgeTree, E);
    if (!ok) {
        Clear();
        return false;
    }
    // Only saves early reallocations; longer corridors still grow the chains.
    m_leftChain.reserve(100);
    m_rightChain.reserve(100);
    return true;
}

// ---------------------------------------------------------------------------
// Spatial queries

bool CNavigationMesh::PointInTriangle(const CPosition2D& p, int triangle) const
{
    const SNavTriangle& t = m_triangles[std::size_t(triangle)];
    const CPosition2D& A = m_vertices[t.vertex[0]];
    const CPosition2D& B = m_vertices[t.vertex[1]];
    const CPosition2D& C = m_vertices[t.vertex[2]];
    return Cross(B - A, p - A) >= 0.0f && Cross(C - B, p - B) >= 0.0f && Cross(A - C, p - C) >= 0.0f;
}

// Returns the first triangle found, trying child a before b. Boxes may overlap, so a miss in one
// child says nothing about the other.
int CNavigationMesh::LocateIn(int node, const CPosition2D& point, int depth) const
{
    const SNavBoxNode& n = m_triangleTree[std::size_t(node)];
    if (depth > kMaxTreeDepth || !BoxHolds(n, point)) return -1;
    if (n.b == 0) return PointInTriangle(point, n.a) ? n.a : -1;
    const int found = LocateIn(n.a, point, depth + 1);
    return found != -1 ? found : LocateIn(n.b, point, depth + 1);
}

int CNavigationMesh::LocateTriangle(const CPosition2D& point)
{
    return m_triangleTree.empty() ? -1 : LocateIn(0, point, 0);
}

// Finds the nearest edge crossed in the direction m_nCrossingSide asks for, and writes hit only
// when there is one. The child whose box centre is closer to the start goes first.
int CNavigationMesh::CastIn(int node, const CPosition2D& from, const CPosition2D& to, CPosition2D* hit, int depth) const
{
    const SNavBoxNode& n = m_edgeTree[std::size_t(node)];
    if (depth > kMaxTreeDepth ||
        !geometry::SegmentTouchesRect(V2(from), V2(to - from), {n.min1, n.min2}, {n.max1, n.max2}))
        return -1;
    if (n.b == 0) {
        const SNavEdge& e = m_edges[n.a];
        const CPosition2D& a = m_vertices[std::size_t(e.from)];
        const CPosition2D& b = m_vertices[std::size_t(e.to)];
        CPosition2D at;
        if (SegmentCrossing(from, to - from, a, b - a, &at) != m_nCrossingSide) return -1;
        *hit = at;
        return n.a;
    }
    const float da = Distance2(BoxCentre(m_edgeTree[n.a]), from);
    const float db = Distance2(BoxCentre(m_edgeTree[n.b]), from);
    const int nearChild = db < da ? n.b : n.a;
    const int farChild = db < da ? n.a : n.b;
    CPosition2D nearHit, farHit;
    const int nearEdge = CastIn(nearChild, from, to, &nearHit, depth + 1);
    // A hit in the first child shortens the segment for the second, which can then skip boxes
    // beyond it. The second search is still needed, since the closer box centre does not guarantee
    // the closer edge.
    const int farEdge = CastIn(farChild, from, nearEdge >= 0 ? nearHit : to, &farHit, depth + 1);
    if (nearEdge < 0 && farEdge < 0) return -1;
    if (farEdge < 0 || (nearEdge >= 0 && Distance2(nearHit, from) <= Distance2(farHit, from))) {
        *hit = nearHit;
        return nearEdge;
    }
    *hit = farHit;
    return farEdge;
}

// Uses the crossing side left by whoever set it last, so a caller must set m_nCrossingSide first:
// 1 for edges that are left, -1 for edges that are entered. hit may be null.
int CNavigationMesh::CastSegment(const CPosition2D& from, const CPosition2D& to, CPosition2D* hit)
{
    if (m_edgeTree.empty()) return -1;
    CPosition2D at;
    const int edge = CastIn(0, from, to, &at, 0);
    if (edge >= 0 && hit) *hit = at;
    return edge;
}

// Looks for the first edge entered along the ray and steps one direction length past it, to land
// inside rather than on the edge. The result is -1 when that spot lies in no triangle, as behind a
// very thin one. The crossing side stays at -1 afterwards.
int CNavigationMesh::CastRayInto(const CPosition2D& point, const CPosition2D& direction, CPosition2D* candidate)
{
    m_nCrossingSide = -1;
    CPosition2D hit;
    if (CastSegment(point, point + direction * kRayLength, &hit) < 0) return -1;
    *candidate = hit + direction;
    return LocateTriangle(*candidate);
}

// Meant for points off the mesh: it seeks edges entered from outside, so a point already inside
// does not come back as itself. SetEndpoint therefore calls it only without a triangle. With any
// triangles loaded the result is a valid triangle number.
int CNavigationMesh::FindNearestReachablePoint(const CPosition2D& point, CPosition2D* reached)
{
    if (m_triangles.empty()) {
        if (reached) *reached = point;
        return -1;
    }
    float best = std::numeric_limits<float>::max();
    int triangle = -1;
    CPosition2D kept = point;
    CPosition2D d{0.0f, 1.0f};
    for (int i = 0; i < 8; ++i) {
        CPosition2D candidate;
        const int t = CastRayInto(point, d, &candidate);
        if (t >= 0 && Distance2(candidate, point) < best) {
            best = Distance2(candidate, point);
            kept = candidate;
            triangle = t;
        }
        // Turns the direction by 45 degrees, so (0, 1) becomes about (0.707, 0.707) and eight
        // rounds cover the full circle.
        d = {d.first * kDiagonal + d.second * kDiagonal, d.second * kDiagonal - d.first * kDiagonal};
    }
    if (triangle < 0) {
        const CPosition2D centroid = GetTriangleCentroid(0);
        const float length = Distance(centroid, point);
        CPosition2D candidate;
        // When none of the eight rays lands, one more is aimed at the centroid of triangle 0. If
        // that fails as well, the centroid itself is taken, so the search ends with a usable
        // point.
        if (length > 0.0f && (triangle = CastRayInto(point, (centroid - point) * (1.0f / length), &candidate)) >= 0) {
            kept = candidate;
        } else {
            kept = centroid;
            triangle = 0;
        }
    }
    if (reached) *reached = kept;
    return triangle;
}

bool CNavigationMesh::CastWall(const D3DXVECTOR4& from, const D3DXVECTOR4& to, SNavWallHit* hit)
{
    m_nCrossingSide = 1;
    CPosition2D at;
    // The mesh plane stores z in first and x in second, so coordinates are swapped on the way in
    // and swapped back for the hit.
    const int edge = CastSegment({from.z, from.x}, {to.z, to.x}, &at);
    if (edge < 0) return false;
    const SNavEdge& e = m_edges[std::size_t(edge)];
    const CPosition2D& a = m_vertices[std::size_t(e.from)];
    const CPosition2D& b = m_vertices[std::size_t(e.to)];
    if (hit) {
        hit->hit = 1;
        hit->edge = edge;
        // Points into m_edges, so it is good only until the next Load or Clear.
        hit->edgeRecord = &e;
        hit->point = {at.second, 0.0f, at.first, 1.0f};
        // Not normalised: its length is that of the edge. Its dot product with the cast direction
        // equals cross(d, e), which is negative for an edge being left, so it points back to the
        // side the cast came from.
        hit->normal = {-(b.first - a.first), 0.0f, b.second - a.second, 0.0f};
    }
    return true;
}

CPosition2D CNavigationMesh::GetTriangleCentroid(int triangle) const
{
    const SNavTriangle& t = m_triangles[std::size_t(triangle)];
    return (m_vertices[t.vertex[0]] + m_vertices[t.vertex[1]] + m_vertices[t.vertex[2]]) * kThird;
}

CPosition2D CNavigationMesh::ClosestPointInTriangle(int triangle, const CPosition2D& point) const
{
    if (PointInTriangle(point, triangle)) return point;
    const SNavTriangle& t = m_triangles[std::size_t(triangle)];
    const CPosition2D& A = m_vertices[t.vertex[0]];
    const CPosition2D& B = m_vertices[t.vertex[1]];
    const CPosition2D& C = m_vertices[t.vertex[2]];
    const CPosition2D candidates[3] = {ClosestOnSegment(point, A, B), ClosestOnSegment(point, B, C),
                                       ClosestOnSegment(point, C, A)};
    CPosition2D q = candidates[0];
    for (int i = 1; i < 3; ++i)
        if (Distance2(candidates[i], point) < Distance2(q, point)) q = candidates[i];
    const CPosition2D m = (A + B + C) * kThird;
    const float L = Distance(m, q);
    // A point exactly on the border could fail a later inside test, so the result is drawn one
    // unit towards the centroid: a border point 5 from it ends up 4 from it. If the centroid is no
    // more than one unit away, it is the answer.
    if (L <= 1.0f) return m;
    return q + (m - q) * (1.0f / L);
}

bool CNavigationMesh::CircleTouchesTriangle(const CPosition2D& centre, float radius, int triangle) const
{
    if (PointInTriangle(centre, triangle)) return true;
    // The circle is one unit smaller than asked; with nothing left of it
    // only the triangles holding the centre count.
    const float rho = radius - 1.0f;
    if (!(rho > 0.0f)) return false;
    const float rho2 = rho * rho;
    const SNavTriangle& t = m_triangles[std::size_t(triangle)];
    // A corner inside the circle has to be found here, because the edge test below misses edges
    // lying wholly within it.
    for (int k = 0; k < 3; ++k)
        if (Distance2(m_vertices[t.vertex[k]], centre) < rho2) return true;
    for (int k = 0; k < 3; ++k)
        if (SegmentMeetsCircle(m_vertices[t.vertex[k]], m_vertices[t.vertex[(k + 1) % 3]], centre, rho2)) return true;
    return false;
}

void CNavigationMesh::CollectIn(int node, float min1, float min2, float max1, float max2, const CPosition2D& centre,
                                float radius, std::vector<std::uint16_t>& out, int depth) const
{
    const SNavBoxNode& n = m_triangleTree[std::size_t(node)];
    // A cheap overlap test against the square around the circle; the exact circle test runs only
    // at the leaves. Being negated, the comparisons also reject boxes with NaN bounds.
    if (depth > kMaxTreeDepth || !(std::max(n.min2, min2) <= std::min(n.max2, max2)) ||
        !(std::max(n.min1, min1) <= std::min(n.max1, max1)))
        return;
    if (n.b == 0) {
        if (CircleTouchesTriangle(centre, radius, n.a)) out.push_back(n.a);
        return;
    }
    CollectIn(n.a, min1, min2, max1, max2, centre, radius, out, depth + 1);
    CollectIn(n.b, min1, min2, max1, max2, centre, radius, out, depth + 1);
}

void CNavigationMesh::CollectTrianglesNear(const CPosition2D& centre, float radius,
                                           std::vector<std::uint16_t>& out) const
{
    out.clear();
    if (m_triangleTree.empty()) return;
    const float min1 = centre.first - radius, max1 = centre.first + radius;
    const float min2 = centre.second - radius, max2 = centre.second + radius;
    const CPosition2D middle{(min1 + max1) * 0.5f, (min2 + max2) * 0.5f};
    CollectIn(0, min1, min2, max1, max2, middle, (max2 - min2) * 0.5f, out, 0);
}

// ---------------------------------------------------------------------------
// Routes

void CNavigationMesh::SetEndpoint(int slot, int triangle, const CPosition2D& point)
{
    if (triangle == -1)
        triangle = FindNearestReachablePoint(point, &m_vertices[std::size_t(slot)]);
    else
        m_vertices[std::size_t(slot)] = point;
    if (triangle < 0) return;
    SNavPortal& record = m_portals[std::size_t(slot)];
    for (int k = 0; k < 3; ++k) record.link[k] = m_triangles[std::size_t(triangle)].portal[k];
    record.triangleA = static_cast<std::uint16_t>(triangle);
}

// The route starts and ends at the slot vertices, which are moved points when start or goal lies
// off the mesh. On failure route keeps its former contents.
bool CNavigationMesh::FindPath(const CPosition2D& start, const CPosition2D& goal, std::vector<CPosition2D>& route)
{
    if (m_triangles.empty()) return false;
    const int goalTriangle = LocateTriangle(goal);
    SetEndpoint(0, LocateTriangle(start), start);
    SetEndpoint(1, goalTriangle, goal);
    return SearchPortals(route);
}

int CNavigationMesh::PortalNeighbours(int p, int out[4]) const
{
    const SNavPortal& r = m_portals[std::size_t(p)];
    int count = 0;
    // The start links to the portals of its triangle. Entries of -1 are passed on and skipped by
    // SearchPortals.
    if (p == 0) {
        for (int k = 0; k < 3; ++k) out[count++] = r.link[k];
        return count;
    }
    // The links in the file know nothing of the current goal, so it is put in here: on the side of
    // a portal that touches the goal triangle, node 1 replaces that side's two links. Links 0 and
    // 1 belong to triangleA, links 2 and 3 to triangleB.
    const int goalTriangle = m_portals[1].triangleA;
    if (r.triangleA == goalTriangle) {
        out[count++] = 1;
    } else {
        out[count++] = r.link[0];
        out[count++] = r.link[1];
    }
    if (r.triangleB == goalTriangle) {
        out[count++] = 1;
    } else {
        out[count++] = r.link[2];
        out[count++] = r.link[3];
    }
    return count;
}

bool CNavigationMesh::SearchPortals(std::vector<CPosition2D>& route)
{
    if (m_triangles.empty()) return false;
    // Must be set again for each search, since placing an end point off the mesh leaves it at -1.
    // If the straight line then leaves no edge, it is the whole route.
    m_nCrossingSide = 1;
    if (CastSegment(m_vertices[0], m_vertices[1], nullptr) < 0) {
        route = {m_vertices[0], m_vertices[1]};
        return true;
    }
    // A portal is represented by a single vertex, so the costs below are only rough. They serve to
    // choose the corridor; SmoothCorridor works out the real line through it.
    const auto at = [this](int r) { return m_vertices[m_portals[std::size_t(r)].vertex]; };
    std::vector<SSearchNode> records(m_portals.size());
    COpenList open(records);
    records[0].estimate = kPortalWeight * Distance(at(0), at(1));
    records[0].state = 1;
    open.Push(0);
    while (!open.Empty()) {
        const std::uint16_t c = open.Pop();
        if (c == 1) return SmoothCorridor(records, route);
        int neighbours[4];
        const int count = PortalNeighbours(c, neighbours);
        for (int i = 0; i < count; ++i) {
            const int n = neighbours[i];
            // -1 is a missing link, and stepping straight back to the parent cannot help.
            if (n < 0 || n == records[c].parent) continue;
            SSearchNode& r = records[std::size_t(n)];
            const float cost = records[c].cost + Distance(at(c), at(n));
            if (r.state != 0 && !(cost < r.cost)) continue;
            r.cost = cost;
            r.parent = c;
            r.estimate = cost + kPortalWeight * Distance(at(n), at(1));
            if (r.state == 2) {
                r.state = 0;
            } else if (r.state == 1) {
                open.Lowered(static_cast<std::uint16_t>(n));
            } else {
                r.state = 1;
                open.Push(static_cast<std::uint16_t>(n));
            }
        }
        records[c].state = 2;
    }
    return false;
}

// Finds the triangle that p and q share and returns the ends of p's edge in that triangle's corner
// order. Both are -1 when the triangle does not list p.
void CNavigationMesh::PortalSpan(int p, int q, int* a, int* b) const
{
    const SNavPortal& rp = m_portals[std::size_t(p)];
    const SNavPortal& rq = m_portals[std::size_t(q)];
    const int t = (rp.triangleA == rq.triangleA || rp.triangleA == rq.triangleB) ? rp.triangleA : rp.triangleB;
    *a = *b = -1;
    if (t < 0) return;
    const SNavTriangle& tri = m_triangles[std::size_t(t)];
    for (int k = 0; k < 3; ++k)
        if (tri.portal[k] == p) {
            *a = tri.vertex[k];
            *b = tri.vertex[(k + 1) % 3];
            return;
        }
}

// Orders corners from the goal towards the start. Across the chains it compares through last, the
// farthest entry on the other side that a portal joins to this one. Two corners may compare false
// both ways, which the sort has to tolerate.
bool CNavigationMesh::CompareCorners(const SCorner& x, const SCorner& y) const
{
    if (x.side == y.side) return x.index < y.index;
    const int m = Chain(x)[x.index].last;
    if (m != y.index) return m < y.index;
    const int n = Chain(y)[y.index].last;
    return x.index < n;
}

// Tells whether the line from A to B leaves the corridor; A must come before B in corridor order.
// Neighbours on one chain, corners joined by a portal, and an end of the route with the entries
// next to it see each other without a test.
bool CNavigationMesh::IsCornerBlocked(const SCorner& A, const SCorner& B) const
{
    const int L = int(m_leftChain.size()), R = int(m_rightChain.size());
    const bool bIsStart = B.side == 1 && B.index == L - 1;
    if (A.side == B.side && B.index == A.index + 1) return false;
    if (A.side != B.side && Chain(A)[A.index].last == B.index) return false;
    if (A.index == 0 && B.index == 1) return false;
    if (bIsStart && A.side == 0 && A.index == R - 2) return false;

    // The chain entries between the two corners: from the first ones past A up to the last ones
    // before or at B, on each side.
    int lFrom = 0, rFrom = 0, lTo = 0, rTo = 0;
    if (A.index == 0) {
        lFrom = rFrom = 1;
    } else if (A.side == 1) {
        lFrom = A.index + 1;
        rFrom = m_leftChain[A.index].last;
    } else {
        lFrom = m_rightChain[A.index].last;
        rFrom = A.index + 1;
    }
    if (bIsStart) {
        lTo = L - 2;
        rTo = R - 2;
    } else if (B.side == 1) {
        lTo = B.index;
        rTo = m_leftChain[B.index].first;
    } else {
        lTo = m_rightChain[B.index].first;
        rTo = B.index;
    }
    // Indices the corridor did not make are taken as blocked.
    if (lFrom < 0 || rFrom < 0 || lFrom >= L || rFrom >= R || lTo >= L || rTo >= R) return true;

    const CPosition2D pa = ChainPos(A, A.index), pb = ChainPos(B, B.index);
    const CPosition2D d = pb - pa;
    const CPosition2D u = m_vertices[m_leftChain[std::size_t(lFrom)].vertex] - pa;
    const CPosition2D w = m_vertices[m_rightChain[std::size_t(rFrom)].vertex] - pa;
    // The line must start out strictly between the first left and the first right entry, otherwise
    // it leaves the corridor at once.
    if (!(Cross(d, u) > 0.0f && Cross(d, w) < 0.0f)) return true;
    const auto crosses = [&](const std::vector<SNavChainVertex>& chain, int from, int to) {
        for (int k = from; k < to && k + 1 < int(chain.size()); ++k) {
            const CPosition2D e0 = m_vertices[chain[std::size_t(k)].vertex];
            const CPosition2D e1 = m_vertices[chain[std::size_t(k) + 1].vertex];
            CPosition2D at;
            // B is itself an end of tested edges, so crossings closer to it than 0.05 (0.0025
            // squared) do not count.
            if (SegmentCrossing(pa, d, e0, e1 - e0, &at) != 0 && Distance2(at, pb) >= 0.0025f) return true;
        }
        return false;
    };
    return crosses(m_leftChain, lFrom, lTo) || crosses(m_rightChain, rFrom, rTo);
}

namespace {

// The point one distance off both edges p0 -> p1 and p1 -> p2 on their right;
// false when the edges are parallel.
bool OffsetCorner(const CPosition2D& p0, const CPosition2D& p1, const CPosition2D& p2, float distance, CPosition2D* out)
{
    const CPosition2D d = p1 - p0, e = p2 - p1;
    const float ld = std::sqrt(Dot(d, d)), le = std::sqrt(Dot(e, e));
    if (!(ld > 0.0f) || !(le > 0.0f)) return false;
    // P and Q lie on the two edges after each is shifted to its right, and the result is where the
    // shifted lines cross. For (0, 0), (10, 0), (10, 10) and distance 1, P = (0, -1), Q = (11, 0)
    // and the result is (11, -1).
    const CPosition2D P = p0 + CPosition2D{d.second, -d.first} * (distance / ld);
    const CPosition2D Q = p1 + CPosition2D{e.second, -e.first} * (distance / le);
    const float D = Cross(d, e);
    if (std::fabs(D) < 1e-6f) return false;
    *out = P + d * (Cross(Q - P, e) / D);
    return true;
}

}  // namespace

CPosition2D CNavigationMesh::CornerPoint(const SCorner& corner) const
{
    const auto& chain = Chain(corner);
    const int i = corner.index;
    const CPosition2D own = ChainPos(corner, i);
    // The ends of a chain are the goal and the start, which have no wall to keep away from.
    if ((corner.side == 1 && i == 0) || i == int(chain.size()) - 1) return own;
    CPosition2D out;
    // Moves the corner one unit into the corridor. The corridor is on the right of the left chain,
    // while the right chain is handed over in reverse so that its inner side is on the right too.
    const bool made = corner.side == 1
                          ? OffsetCorner(ChainPos(corner, i - 1), own, ChainPos(corner, i + 1), 1.0f, &out)
                          : OffsetCorner(ChainPos(corner, i + 1), own, ChainPos(corner, i - 1), 1.0f, &out);
    // Two parallel edges meet at no offset point: the corner stays on its
    // vertex.
    return made ? out : own;
}

// Follows the parent links from goal to start, sorts the portal ends into a left and a right
// chain, and searches for the shortest line over the corners that bulge inwards. route is written
// only on success.
bool CNavigationMesh::SmoothCorridor(const std::vector<SSearchNode>& records, std::vector<CPosition2D>& route)
{
    m_leftChain.clear();
    m_rightChain.clear();
    m_leftChain.push_back({1, -1, -1});
    m_rightChain.push_back({1, -1, -1});
    const int p = records[1].parent;
    if (p == 0xFFFF) return false;
    int a = -1, b = -1;
    PortalSpan(p, 1, &a, &b);
    if (a < 0) return false;
    // The triangle's corners run counterclockwise, so seen from the goal outwards the second end
    // of the edge is on the left. In both chains index 0 is the goal and the last index the start.
    m_leftChain.push_back({std::uint16_t(b), 1, 1});
    m_rightChain.push_back({std::uint16_t(a), 1, 1});
    int prev = p;
    int q = records[std::size_t(p)].parent;
    // The parent links run back to the start; a bound keeps bad data from
    // looping.
    for (std::size_t guard = 0; q != 0; ++guard) {
        if (q == 0xFFFF || guard > records.size()) return false;
        const SNavPortal& rq = m_portals[std::size_t(q)];
        const SNavPortal& rprev = m_portals[std::size_t(prev)];
        const int t =
            (rq.triangleA == rprev.triangleA || rq.triangleA == rprev.triangleB) ? rq.triangleA : rq.triangleB;
        const int pq = records[std::size_t(q)].parent;
        if (pq == 0xFFFF || t < 0) return false;
        const SNavPortal& rpq = m_portals[std::size_t(pq)];
        // If the next portal also borders t, the way runs through t from prev to pq without
        // crossing q, so q adds nothing to the corridor.
        if (t != rpq.triangleA && t != rpq.triangleB) {
            const SNavTriangle& tri = m_triangles[std::size_t(t)];
            int k = 0;
            while (k < 3 && tri.portal[k] != q) ++k;
            if (k == 3) return false;
            const int va = tri.vertex[k], vb = tri.vertex[(k + 1) % 3];
            // Consecutive portals share one end. The other end is new and goes on its chain, while
            // the shared entry's last moves on to it: after portals (L1, R1) and (L1, R2), L1 has
            // first 1 and last 2.
            if (vb == m_leftChain.back().vertex) {
                const auto Lm1 = std::int16_t(m_leftChain.size() - 1);
                m_rightChain.push_back({std::uint16_t(va), Lm1, Lm1});
                ++m_leftChain.back().last;
            } else {
                const auto Rm1 = std::int16_t(m_rightChain.size() - 1);
                m_leftChain.push_back({std::uint16_t(vb), Rm1, Rm1});
                ++m_rightChain.back().last;
            }
        }
        prev = q;
        q = pq;
    }
    m_leftChain.push_back({0, -1, -1});
    m_rightChain.push_back({0, -1, -1});
    // The chain links are stored as 16-bit signed numbers.
    if (m_leftChain.size() > 0x7FFF || m_rightChain.size() > 0x7FFF) return false;

    // Corners: the goal, the convex chain entries in corridor order, the
    // start.
    std::vector<SCorner> corners;
    corners.push_back({1, 0, {}});
    const auto addCorners = [&](std::int16_t side) {
        const auto& chain = side ? m_leftChain : m_rightChain;
        for (std::size_t i = 1; i + 1 < chain.size(); ++i) {
            const CPosition2D d1 = m_vertices[chain[i].vertex] - m_vertices[chain[i - 1].vertex];
            const CPosition2D d2 = m_vertices[chain[i + 1].vertex] - m_vertices[chain[i].vertex];
            const float turn = Cross(d1, d2);
            // A left chain can only force a bend where it turns left, a right chain where it turns
            // right. Entries in a straight line count as corners on the right chain only.
            if (side ? turn > 0.0f : turn <= 0.0f) corners.push_back({side, std::uint16_t(i), {}});
        }
    };
    addCorners(1);
    addCorners(0);
    // A stable insertion sort: candidates that compare neither way keep
    // their order.
    for (std::size_t i = 2; i < corners.size(); ++i) {
        // Sorting starts behind entry 0, so the goal keeps its place; the start is appended once
        // the order is settled.
        SCorner moving = std::move(corners[i]);
        std::size_t j = i;
        while (j > 1 && CompareCorners(moving, corners[j - 1])) {
            corners[j] = std::move(corners[j - 1]);
            --j;
        }
        corners[j] = std::move(moving);
    }
    corners.push_back({1, std::uint16_t(m_leftChain.size() - 1), {}});
    if (corners.size() > 0xFFFE) return false;

    // Only later corners are tested, so links lead from goal to start and the search cannot run in
    // circles.
    for (std::size_t i = 0; i < corners.size(); ++i)
        for (std::size_t j = i + 1; j < corners.size(); ++j)
            if (!IsCornerBlocked(corners[i], corners[j])) corners[i].visible.push_back(std::uint16_t(j));

    // Lengths are measured between the chain vertices themselves; the one-unit offset is applied
    // only when the points are collected.
    const auto pos = [&](std::size_t c) { return ChainPos(corners[c], corners[c].index); };
    const std::size_t last = corners.size() - 1;
    std::vector<SSearchNode> search(corners.size());
    COpenList open(search);
    search[0].estimate = Distance(pos(0), pos(last));
    search[0].state = 1;
    open.Push(0);
    bool reached = false;
    while (!open.Empty()) {
        const std::uint16_t c = open.Pop();
        if (c == last) {
            reached = true;
            break;
        }
        const auto& visible = corners[c].visible;
        for (auto it = visible.rbegin(); it != visible.rend(); ++it) {
            const std::uint16_t j = *it;
            SSearchNode& r = search[j];
            const float cost = search[c].cost + Distance(pos(c), pos(j));
            if (r.state != 0 && !(cost < r.cost)) continue;
            r.cost = cost;
            r.parent = c;
            // The plain straight distance never exceeds what is left to go, so the first arrival
            // at the last corner is by a shortest chain of visible corners.
            r.estimate = cost + Distance(pos(j), pos(last));
            if (r.state == 2) {
                r.state = 0;
            } else if (r.state == 1) {
                open.Lowered(j);
            } else {
                r.state = 1;
                open.Push(j);
            }
        }
        search[c].state = 2;
    }
    if (!reached) return false;
    std::vector<CPosition2D> points;
    // The search ran from goal to start, so following the parents back lists the points from start
    // to goal, as the route needs them.
    for (std::size_t c = last, guard = 0; guard <= corners.size(); ++guard) {
        points.push_back(CornerPoint(corners[c]));
        if (c == 0) break;
        if (search[c].parent == 0xFFFF) return false;
        c = search[c].parent;
    }
    if (points.size() < 2) return false;
    route = std::move(points);
    return true;
}

// Picks a point on the line from a to b that is reach short of b, or a itself when that is already
// closer. If an edge is in the way, a nearer stop is accepted as long as it is within radius of b;
// otherwise the result is false and out stays unchanged.
bool CNavigationMesh::StopShortOf(const CPosition2D& a, const CPosition2D& b, float reach, float radius,
                                  CPosition2D* out)
{
    const float L = Distance(b, a);
    if (L < reach) {
        *out = a;
        return true;
    }
    m_nCrossingSide = 1;
    CPosition2D hit;
    if (CastSegment(a, b, &hit) < 0) {
        *out = b - (b - a) * (reach / L);
        return true;
    }
    // s is the distance from a, one unit before the edge. With L = 10, an edge 4 from b, reach 2
    // and radius 6, s = 10 - 4 - 1 = 5, which leaves 5 to b and passes; with radius 5 it would be
    // refused.
    float s = L - Distance(hit, b) - 1.0f;
    s = std::min(s, L - reach);
    s = std::max(s, 0.01f);
    if (!(L - s < radius)) return false;
    *out = a + (b - a) * (s / L);
    return true;
}

// Leads to a spot near the target in three tries: along the last leg of a route into a nearby
// triangle, to the closest point of that triangle, and from there on towards the target. True does
// not promise that the destination is within reach, since the closest point stands when nothing
// better is found.
bool CNavigationMesh::FindApproachPoint(const CPosition2D& start, const CPosition2D& target, float reach, float radius,
                                        CPosition2D* destination)
{
    if (m_triangles.empty()) return false;
    SetEndpoint(0, LocateTriangle(start), start);
    // Uses the start as SetEndpoint placed it, which may have been moved onto the mesh.
    if (Distance2(m_vertices[0], target) < reach * reach) {
        *destination = target;
        return true;
    }
    std::vector<std::uint16_t> near;
    CollectTrianglesNear(target, radius, near);
    if (near.empty()) return false;
    int chosen = near[0];
    float best = Distance2(GetTriangleCentroid(chosen), m_vertices[0]);
    // Picks the triangle whose centroid is nearest to the start in a straight line; walls between
    // them play no part in the choice.
    for (std::size_t i = 1; i < near.size(); ++i) {
        const float d = Distance2(GetTriangleCentroid(near[i]), m_vertices[0]);
        if (d < best) best = d, chosen = near[i];
    }
    std::vector<CPosition2D> route;
    SetEndpoint(1, chosen, GetTriangleCentroid(chosen));
    SearchPortals(route);
    // The result of the search is not looked at, because route begins empty and stays so when no
    // way is found.
    if (route.size() < 2) return false;
    CPosition2D point;
    if (StopShortOf(route[route.size() - 2], target, reach, radius, &point)) {
        *destination = point;
        return true;
    }
    const CPosition2D q = ClosestPointInTriangle(chosen, target);
    *destination = q;
    if (Distance2(target, q) < reach * reach) {
        SetEndpoint(1, chosen, q);
        // If this search fails, route still holds the way to the centroid, and the loop below
        // works on that.
        SearchPortals(route);
        for (std::size_t j = 1; j < route.size(); ++j) {
            // Takes the first point of the route that is already within reach of the target and
            // stops short of it on the leg leading there, which saves walking all the way to q.
            if (Distance2(route[j], target) < reach * reach) {
                if (StopShortOf(route[j - 1], route[j], reach, radius, &point)) *destination = point;
                break;
            }
        }
    } else if (StopShortOf(q, target, reach, radius, &point)) {
        *destination = point;
    }
    return true;
}
