// Refinement and coarsening of terrain cells, with the synthesis of the new
// vertices' targets.
#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "world/terrain/lodcell.h"

namespace {

// Indexed by side. XM and XP stand at the two ends and ZM and ZP in the middle, the mirrored
// layout that Opposite relies on when it counts back from the end.
constexpr int kSideNeighbour[CLODCell::SIDE_COUNT] = {CLODCell::XM, CLODCell::ZM, CLODCell::ZP, CLODCell::XP};

int Opposite(int side) { return CLODCell::SIDE_COUNT - 1 - side; }

D3DXVECTOR3 Position(const SLODVertex& v) { return {v.x, v.y, v.z}; }

// The order of a, b and c decides which way the normal points: a = (0,0,0), b = (0,0,1), c =
// (1,0,0) gives (0,1,0). A triangle without area yields the zero vector instead of a division by
// zero, so it adds nothing to the sums made in Refine.
D3DXVECTOR3 UnitCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    const D3DXVECTOR3 u = b - a, w = c - a;
    D3DXVECTOR3 n(u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x);
    const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (length > 0.0f) n = n * (1.0f / length);
    return n;
}

D3DXVECTOR3 Unit(const D3DXVECTOR3& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : v;
}

// Below the highest level a grid has at most 4 x 4 squares; refined once
// more, at most 9 x 9 vertices.
constexpr DWORD kMaxOldSquares = (1u << (CLODCell::MAX_LEVEL - 1)) * (1u << (CLODCell::MAX_LEVEL - 1));
// Refine sizes its fixed arrays of smooth heights and face normals by these two limits, so they
// have to grow together with MAX_LEVEL.
constexpr DWORD kMaxGrid = ((2u << (CLODCell::MAX_LEVEL - 1)) + 1) * ((2u << (CLODCell::MAX_LEVEL - 1)) + 1);

// The side of a border position of a grid with last index n, or -1 inside.
int BorderSide(DWORD r, DWORD c, DWORD n)
{
    // Rows are tested before columns, so a corner would count as a Z side. Callers skip positions
    // with both indices even, and their n is even, so no corner gets this far.
    if (r == 0) return CLODCell::SIDE_ZM;
    if (r == n) return CLODCell::SIDE_ZP;
    if (c == 0) return CLODCell::SIDE_XM;
    if (c == n) return CLODCell::SIDE_XP;
    return -1;
}

// The two parents of a new position (r, c) of a grid with side s: the ends
// of the halved edge, or for a square's centre the ends of its split
// diagonal.
void Parents(DWORD r, DWORD c, DWORD s, BYTE orientation, DWORD& p1, DWORD& p2)
{
    // Must not be called for a position with both indices even, which has no parents. Both results
    // lie at even rows and columns, so parents are vertices of the coarser grid and the order in
    // which new positions are filled does not matter. With s = 5, position (1,1) and orientation 1
    // the parents are 2 and 10, that is (0,2) and (2,0); with the other diagonal they are 0 and
    // 12.
    if (r % 2 == 0) {
        p1 = r * s + c - 1;
        p2 = r * s + c + 1;
    } else if (c % 2 == 0) {
        p1 = (r - 1) * s + c;
        p2 = (r + 1) * s + c;
    } else if (orientation == 1) {
        p1 = (r - 1) * s + c + 1;
        p2 = (r + 1) * s + c - 1;
    } else {
        p1 = (r - 1) * s + c - 1;
        p2 = (r + 1) * s + c + 1;
    }
}

void Store(float out[3], const D3DXVECTOR3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

// A linear search, and the pointer it returns aims into the array, so it is good only until that
// array changes.
const SLODMorph* FindRecord(const LODMorphArray& records, WORD slot)
{
    for (const SLODMorph& m : records)
        if (m.slot == slot) return &m;
    return nullptr;
}

}  // namespace

// Each neighbour that exists must be active and at least as fine as this cell, so refining leaves
// this cell at most one level ahead of it. The room asked for is the full count of new vertices, 9
// - 4 = 5 at level 0 and 25 - 9 = 16 at level 1. That is an upper bound, since Refine reuses the
// slots of a finer neighbour's border.
bool CLODCell::CanRefine(const CLODVertexPool& pool) const
{
    if (!IsActive() || m_byLevel >= MAX_LEVEL) return false;
    for (int k : {ZM, XM, XP, ZP}) {
        const CLODCell* n = m_pNeighbours[k];
        if (n && (!n->IsActive() || n->m_byLevel < m_byLevel)) return false;
    }
    const DWORD fine = (2u << m_byLevel) + 1, old = (1u << m_byLevel) + 1;
    return pool.GetFree() >= fine * fine - old * old;
}

// Moves the vertices of running morphs straight to their targets, so that Refine builds on final
// positions. Interior records are dropped afterwards, while those of a shared edge may still be
// wanted by the cell on the other side.
void CLODCell::FinishMorph(CLODVertexPool& pool)
{
    if (m_detail) {
        pool.ApplyTargets(m_detail->interior.data(), m_detail->interior.size());
        m_detail->interior.clear();
    }
    for (int side = 0; side < SIDE_COUNT; ++side) {
        CLODCell* n = m_pNeighbours[kSideNeighbour[side]];
        std::unique_ptr<LODMorphArray>* mine = EdgeSlot(this, side);
        std::unique_ptr<LODMorphArray>* theirs = EdgeSlot(n, Opposite(side));
        if (mine && *mine) {
            pool.ApplyTargets((*mine)->data(), (*mine)->size());
            // A neighbour at the same level still has these border vertices as its newest ones, so
            // it takes the records over instead of losing them. In any other case they end here.
            if (theirs && n->m_byLevel == m_byLevel)
                *theirs = std::move(*mine);
            else
                mine->reset();
        } else if (theirs && *theirs) {
            // The neighbour owns these records and keeps them; only their targets are applied.
            pool.ApplyTargets((*theirs)->data(), (*theirs)->size());
        }
    }
}

// Gives the height a vertex will have once its morph is over, so that smoothing does not depend on
// how far a neighbour's morph has run. The records of this cell are searched first, then those of
// its four neighbours, and a vertex without a record is taken to be at rest in the pool.
float CLODCell::FinalHeight(const CLODVertexPool& pool, WORD slot) const
{
    auto search = [slot](const CLODCell& cell) -> const SLODMorph* {
        if (!cell.m_detail) return nullptr;
        if (const SLODMorph* m = FindRecord(cell.m_detail->interior, slot)) return m;
        for (const auto& e : cell.m_detail->edges)
            if (e)
                if (const SLODMorph* m = FindRecord(*e, slot)) return m;
        return nullptr;
    };
    if (const SLODMorph* m = search(*this)) return m->target[1];
    for (int k : {ZM, XM, XP, ZP})
        if (m_pNeighbours[k])
            if (const SLODMorph* m = search(*m_pNeighbours[k])) return m->target[1];
    return pool[slot].y;
}

// Lays out the grid, texture coordinates and layer data for the next level, but leaves m_byLevel
// alone: the old level gives the old sizes here, and Refine raises it at the end.
void CLODCell::Subdivide()
{
    const DWORD n = 1u << m_byLevel, s = n + 1, fs = 2 * n + 1;
    // Old values move to the even rows and columns, then each remaining position takes the average
    // of its two parents. At level 0, s = 2 and fs = 3: the four corners land at 0, 2, 6 and 8,
    // and position 1 averages 0 and 2.
    auto spread = [&](auto& values, auto average) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        std::vector<T> fine(std::size_t{fs} * fs);
        for (DWORD r = 0; r < s; ++r)
            for (DWORD c = 0; c < s; ++c) fine[2 * r * fs + 2 * c] = values[r * s + c];
        for (DWORD r = 0; r < fs; ++r)
            for (DWORD c = 0; c < fs; ++c) {
                if (r % 2 == 0 && c % 2 == 0) continue;
                DWORD p1 = 0, p2 = 0;
                Parents(r, c, fs, m_byOrientation, p1, p2);
                fine[r * fs + c] = average(fine[p1], fine[p2]);
            }
        values = std::move(fine);
    };
    auto averageUV = [](const SLODTexCoord& a, const SLODTexCoord& b) {
        return SLODTexCoord{(a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f};
    };
    if (!m_detail) m_detail = std::make_unique<SDetail>();
    std::vector<SLODTexCoord>& uv = m_detail->uv;
    // A cell at level 0 holds its values in the corner arrays, so the per-vertex arrays are seeded
    // from them before the first split.
    if (m_byLevel == 0) uv.assign(m_cornerUV.begin(), m_cornerUV.end());
    uv.resize(std::size_t{s} * s);
    spread(uv, averageUV);
    for (BYTE k = 0; k < m_byLayerCount; ++k) {
        SLODLayer& layer = m_layers[k];
        if (m_byLevel == 0) {
            layer.alpha.assign(layer.cornerAlpha.begin(), layer.cornerAlpha.end());
            layer.alphaChange.assign(4, 0.0f);
            layer.uv.assign(layer.cornerUV.begin(), layer.cornerUV.end());
        }
        layer.alpha.resize(std::size_t{s} * s);
        layer.alphaChange.resize(std::size_t{s} * s);
        layer.uv.resize(std::size_t{s} * s);
        // Settles the pending alpha change before averaging, because the change array is cleared
        // below. Alpha 230 with a change of 25 becomes 255. The cast to BYTE needs a sum within 0
        // to 255, which the clamp in Refine provides.
        for (std::size_t i = 0; i < layer.alpha.size(); ++i)
            layer.alpha[i] = static_cast<BYTE>(static_cast<int>(layer.alpha[i] + layer.alphaChange[i]));
        spread(layer.alpha, [](BYTE a, BYTE b) { return static_cast<BYTE>((a + b) / 2); });
        layer.alphaChange.assign(std::size_t{fs} * fs, 0.0f);
        spread(layer.uv, averageUV);
    }
    // New positions hold 0 as a placeholder until Refine assigns their slots; only the even rows
    // and columns are valid on return.
    std::vector<WORD> grid(std::size_t{fs} * fs, 0);
    for (DWORD r = 0; r < s; ++r)
        for (DWORD c = 0; c < s; ++c) grid[2 * r * fs + 2 * c] = m_grid[r * s + c];
    m_grid = std::move(grid);
}

// Works in a fixed order: finish old morphs, read heights and normals from the old grid,
// subdivide, assign slots, then make the morph records. Returns false with nothing changed when
// CanRefine refuses.
bool CLODCell::Refine(CLODVertexPool& pool, const SLODTerrainValues& values)
{
    if (!CanRefine(pool)) return false;
    pool.Touch();
    FinishMorph(pool);

    const BYTE level = m_byLevel;
    const DWORD n = 1u << level, s = n + 1, N = 2 * n, fs = N + 1;
    // Colour and alpha noise weaken as the cell gets finer: the factor is 1 at level 0, 0.5 at
    // level 1 and 0.25 at level 2.
    const float levelScale = 1.0f / static_cast<float>(n);

    // Face normals of the current grid: two per square, in the triangle
    // order of the output.
    auto faceNormal = [&pool](const CLODCell& cell, DWORD step, DWORD r, DWORD c, int triangle) {
        const DWORD side = cell.GetSide();
        auto at = [&](DWORD rr, DWORD cc) { return Position(pool[cell.m_grid[(rr * step) * side + cc * step]]); };
        if (cell.m_byOrientation == 1)
            return triangle == 0 ? UnitCross(at(r, c), at(r + 1, c), at(r, c + 1))
                                 : UnitCross(at(r, c + 1), at(r + 1, c), at(r + 1, c + 1));
        return triangle == 0 ? UnitCross(at(r, c), at(r + 1, c + 1), at(r, c + 1))
                             : UnitCross(at(r, c), at(r + 1, c), at(r + 1, c + 1));
    };
    // Which triangle of a square holds its left and right edges.
    auto leftTriangle = [](const CLODCell& cell) { return cell.m_byOrientation == 1 ? 0 : 1; };
    auto rightTriangle = [](const CLODCell& cell) { return cell.m_byOrientation == 1 ? 1 : 0; };

    // The grid before the subdivision (read only before it).
    auto oldSlot = [this, s](DWORD r, DWORD c) { return m_grid[r * s + c]; };

    // The slot one old step beyond the border on a side, along old row or
    // column k (nothing when there is no neighbour).
    auto beyond = [&](int side, DWORD k, WORD& slot) {
        const CLODCell* nb = m_pNeighbours[kSideNeighbour[side]];
        if (!nb || !nb->IsActive() || nb->m_byLevel < level) return false;
        // One old step spans scale steps in a finer neighbour. From level 1 to a neighbour at
        // level 2, scale is 2 and last is 4, so beyond the XM side the wanted column is 4 - 2 = 2.
        // Column 4 is the shared border itself.
        const DWORD scale = 1u << (nb->m_byLevel - level), ns = nb->GetSide(), last = ns - 1;
        DWORD r = 0, c = 0;
        switch (side) {
        case SIDE_XM: r = k * scale, c = last - scale; break;
        case SIDE_XP: r = k * scale, c = scale; break;
        case SIDE_ZM: r = last - scale, c = k * scale; break;
        default: r = scale, c = k * scale; break;
        }
        slot = nb->m_grid[r * ns + c];
        return true;
    };
    // Smooth heights of the new positions (the four-point rule), worked out
    // only when a record takes them: inside the cell with its own flags, on
    // a side shared with a finer neighbour with the smaller flags byte.
    bool smoothed = (m_byFlags & FLAG_SMOOTH) != 0;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        const CLODCell* nb = m_pNeighbours[kSideNeighbour[side]];
        if (nb && nb->IsActive() && nb->m_byLevel == level + 1 &&
            (std::min(m_byFlags, nb->m_byFlags) & FLAG_SMOOTH) != 0)
            smoothed = true;
    }
    std::array<float, kMaxGrid> smooth{};
    for (DWORD r = 0; smoothed && r < s; ++r)
        for (DWORD c = 0; c < n; ++c) {  // old edge (r, c)-(r, c + 1)
            const float h1 = FinalHeight(pool, oldSlot(r, c)), h2 = FinalHeight(pool, oldSlot(r, c + 1));
            // Where no vertex lies beyond an end, h0 or h3 stays equal to the end itself and its
            // term drops out.
            float h0 = h1, h3 = h2;
            WORD slot = 0;
            if (c > 0)
                h0 = FinalHeight(pool, oldSlot(r, c - 1));
            else if (beyond(SIDE_XM, r, slot))
                h0 = FinalHeight(pool, slot);
            if (c + 2 <= n)
                h3 = FinalHeight(pool, oldSlot(r, c + 2));
            else if (beyond(SIDE_XP, r, slot))
                h3 = FinalHeight(pool, slot);
            // Heights 0, 10, 10, 0 give 10 + 0.1 * 20 = 12, a slight bulge, while an even slope of
            // 0, 10, 20, 30 gives the plain midpoint 15.
            smooth[2 * r * fs + 2 * c + 1] = (h1 + h2) * 0.5f + 0.1f * ((h1 - h0) + (h2 - h3));
        }
    for (DWORD c = 0; smoothed && c < s; ++c)
        for (DWORD r = 0; r < n; ++r) {  // old edge (r, c)-(r + 1, c)
            const float h1 = FinalHeight(pool, oldSlot(r, c)), h2 = FinalHeight(pool, oldSlot(r + 1, c));
            float h0 = h1, h3 = h2;
            WORD slot = 0;
            if (r > 0)
                h0 = FinalHeight(pool, oldSlot(r - 1, c));
            else if (beyond(SIDE_ZM, c, slot))
                h0 = FinalHeight(pool, slot);
            if (r + 2 <= n)
                h3 = FinalHeight(pool, oldSlot(r + 2, c));
            else if (beyond(SIDE_ZP, c, slot))
                h3 = FinalHeight(pool, slot);
            smooth[(2 * r + 1) * fs + 2 * c] = (h1 + h2) * 0.5f + 0.1f * ((h1 - h0) + (h2 - h3));
        }
    // Centres come last because each averages the four edge midpoints around it, two from each of
    // the passes above.
    for (DWORD r = 1; smoothed && r < fs; r += 2)
        for (DWORD c = 1; c < fs; c += 2)
            smooth[r * fs + c] = 0.25f * (smooth[(r - 1) * fs + c] + smooth[(r + 1) * fs + c] + smooth[r * fs + c - 1] +
                                          smooth[r * fs + c + 1]);

    // This cell's face normals are taken from its grid as it is now, before
    // the subdivision lays it out anew.
    std::array<D3DXVECTOR3, std::size_t{kMaxOldSquares} * 2> own;
    // With n = 4, square (1,2) and triangle 1 give (4 + 2) * 2 + 1 = 13; the highest index at that
    // size is 31.
    auto ownAt = [n](DWORD r, DWORD c, int triangle) {
        return std::size_t{r * n + c} * 2 + static_cast<std::size_t>(triangle);
    };
    for (DWORD r = 0; r < n; ++r)
        for (DWORD c = 0; c < n; ++c)
            for (int t = 0; t < 2; ++t) own[ownAt(r, c, t)] = faceNormal(*this, 1, r, c, t);
    auto ownNormal = [&](DWORD r, DWORD c, int triangle) { return own[ownAt(r, c, triangle)]; };

    // The direction of a new position: the sum of the face normals of the
    // two old triangles on its edge (the neighbour's for a border edge).
    auto direction = [&](DWORD R, DWORD C) {
        D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
        if (R % 2 == 1 && C % 2 == 1) {
            sum = ownNormal(R / 2, C / 2, 0) + ownNormal(R / 2, C / 2, 1);
        } else if (R % 2 == 0) {  // horizontal edge at old row R / 2, column C / 2
            const DWORD r = R / 2, c = C / 2;
            if (r > 0) sum += ownNormal(r - 1, c, 1);
            if (r < n) sum += ownNormal(r, c, 0);
            const CLODCell* nb = r == 0 ? m_pNeighbours[ZM] : r == n ? m_pNeighbours[ZP] : nullptr;
            if (nb && nb->IsActive() && nb->m_byLevel > level) {
                const DWORD step = 1u << (nb->m_byLevel - level);
                sum += r == 0 ? faceNormal(*nb, step, n - 1, c, 1) : faceNormal(*nb, step, 0, c, 0);
            }
        } else {  // vertical edge at old column C / 2, row R / 2
            const DWORD r = R / 2, c = C / 2;
            if (c > 0) sum += ownNormal(r, c - 1, rightTriangle(*this));
            if (c < n) sum += ownNormal(r, c, leftTriangle(*this));
            const CLODCell* nb = c == 0 ? m_pNeighbours[XM] : c == n ? m_pNeighbours[XP] : nullptr;
            if (nb && nb->IsActive() && nb->m_byLevel > level) {
                const DWORD step = 1u << (nb->m_byLevel - level);
                sum += c == 0 ? faceNormal(*nb, step, r, n - 1, rightTriangle(*nb))
                              : faceNormal(*nb, step, r, 0, leftTriangle(*nb));
            }
        }
        return Unit(sum);
    };

    Subdivide();

    // New vertices in grid order: shared with a finer neighbour, or new.
    struct SPending {
        DWORD r, c;
        int side;  // -1 inside the cell
    };
    std::vector<SPending> records;
    DWORD last = 0;
    for (DWORD R = 0; R < fs; ++R)
        for (DWORD C = 0; C < fs; ++C) {
            // Even rows and columns already hold their slots from Subdivide, which is also why
            // both parents can be read from m_grid at once.
            if (R % 2 == 0 && C % 2 == 0) continue;
            DWORD p1 = 0, p2 = 0;
            Parents(R, C, fs, m_byOrientation, p1, p2);
            const int side = BorderSide(R, C, N);
            const CLODCell* nb = side >= 0 ? m_pNeighbours[kSideNeighbour[side]] : nullptr;
            DWORD slot = 0;
            if (nb && nb->IsActive() && nb->m_byLevel == level + 1) {
                // A neighbour one level finer has as many vertices per side as this cell will
                // have, so R and C carry over directly and only the row or column facing this cell
                // has to be picked.
                const DWORD ns = nb->GetSide();
                switch (side) {
                case SIDE_ZM: slot = nb->m_grid[N * ns + C]; break;
                case SIDE_ZP: slot = nb->m_grid[C]; break;
                case SIDE_XM: slot = nb->m_grid[R * ns + N]; break;
                default: slot = nb->m_grid[std::size_t{R} * ns]; break;
                }
                records.push_back({R, C, side});
            } else {
                slot = pool.Allocate(last);
                // The room was checked first; a pool whose count disagrees
                // with its slots shares the parent's slot rather than write
                // outside the pool.
                if (slot == CLODVertexPool::NO_SLOT) slot = m_grid[p1];
                last = slot;
                // A new border vertex without a neighbour one level finer gets no record, so
                // nothing here moves it off the midpoint. Giving it a target of its own could open
                // a gap against a neighbour that still draws the undivided edge.
                if (side < 0) records.push_back({R, C, -1});
            }
            m_grid[R * fs + C] = static_cast<WORD>(slot);
            // Also done for a slot shared with a finer neighbour, so that both cells start the
            // morph from the same place.
            pool.SetMidpoint(slot, m_grid[p1], m_grid[p2]);
        }

    // Synthesis of the records.
    const bool hasPalette = m_pPalette && m_pPalette->GetCount() > 0;
    SDetail& detail = *m_detail;
    detail.interior.clear();
    // The cell that refines owns the records of the edges it shares with a finer neighbour; other
    // edges hold none.
    for (int side = 0; side < SIDE_COUNT; ++side) {
        const CLODCell* nb = m_pNeighbours[kSideNeighbour[side]];
        if (nb && nb->IsActive() && nb->m_byLevel == level + 1)
            detail.edges[side] = std::make_unique<LODMorphArray>();
        else
            detail.edges[side].reset();
    }
    for (const SPending& p : records) {
        const DWORD at = p.r * fs + p.c;
        const WORD slot = m_grid[at];
        DWORD p1 = 0, p2 = 0;
        Parents(p.r, p.c, fs, m_byOrientation, p1, p2);
        const SLODVertex& v = pool[slot];
        SLODMorph m;
        m.slot = slot;
        m.start[0] = v.x, m.start[1] = v.y, m.start[2] = v.z;
        m.startNormal[0] = v.nx, m.startNormal[1] = v.ny, m.startNormal[2] = v.nz;
        m.startBlue = v.blue, m.startGreen = v.green, m.startRed = v.red;
        const D3DXVECTOR3 start = Position(v);
        const D3DXVECTOR3 d = direction(p.r, p.c);
        const D3DXVECTOR3 between = Position(pool[m_grid[p2]]) - Position(pool[m_grid[p1]]);
        const float e = std::sqrt(between.x * between.x + between.y * between.y + between.z * between.z);
        const bool inside = p.side < 0;
        BYTE flags = m_byFlags;
        // The neighbour exists here, since a record with a side was made only after that check.
        // The smaller flags byte decides for both cells.
        if (!inside) flags = std::min(flags, m_pNeighbours[kSideNeighbour[p.side]]->m_byFlags);
        // Two bits of the flags select an amplitude of 0, 0.5, 1 or 1.5.
        const float amplitude = static_cast<float>((flags >> 3) & 3) * 0.5f;
        const bool layerNoise = inside && m_byLayerCount != 0 && (flags & FLAG_ALPHA_NOISE) != 0;
        D3DXVECTOR3 target = start;
        int noise = 0;
        float rnd = 0.0f;
        bool colourNoise = false;
        if (flags & FLAG_SMOOTH) {
            target.y = smooth[at];
            colourNoise = inside && hasPalette;
            if (inside && (hasPalette || layerNoise)) {
                noise = LODNoise(start.x, start.z, values);
                // Maps a noise value of 0 to -1 and one of 32767 to 1, so a shift can go either
                // way.
                rnd = static_cast<float>(noise) * 2.0f / 32767.0f - 1.0f;
            }
        } else if (flags != 0) {
            if (hasPalette || amplitude > 0.0f || layerNoise) {
                noise = LODNoise(start.x, start.z, values);
                rnd = static_cast<float>(noise) * 2.0f / 32767.0f - 1.0f;
            }
            // The shift is proportional to the distance between the parents, so bumps shrink as
            // the edges get shorter. With a noise scale of 0.25, amplitude 1, rnd 0.5 and e = 8
            // the vertex moves by 1. With flags of 0 the vertex stays at its midpoint.
            float shift = values.noiseScale * amplitude * rnd * e;
            if (flags & FLAG_NEGATE) shift = -shift;
            if (flags & FLAG_ALONG_NORMAL)
                target = start + d * shift;
            else
                target.y += shift;
            colourNoise = hasPalette;
        }
        Store(m.target, target);
        Store(m.targetNormal, d);
        if (colourNoise) {
            const DWORD c = m_pPalette->Pick(noise);
            // Goes just part of the way to the palette colour: from blue 100 towards 200, with a
            // palette scale of 0.5 at level 1, the change is 100 * 0.25 = 25.
            const float k = m_pPalette->GetScale() * levelScale;
            m.changeBlue = (static_cast<float>(c & 0xFF) - v.blue) * k;
            m.changeGreen = (static_cast<float>((c >> 8) & 0xFF) - v.green) * k;
            m.changeRed = (static_cast<float>((c >> 16) & 0xFF) - v.red) * k;
        }
        if (layerNoise) {
            float u = rnd * 1.5f * levelScale * 255.0f;
            if (flags & FLAG_ALPHA_NEGATE) u = -u;
            for (BYTE k = 0; k < m_byLayerCount; ++k) {
                SLODLayer& layer = m_layers[k];
                const float alpha = layer.alpha[at];
                // Limits the change so that alpha plus change stays within 0 to 255, as Subdivide
                // needs when it settles it. At level 2, rnd 0.5 gives u of about 48; alpha 230
                // then gets a change of 25 and alpha 100 the full 48.
                layer.alphaChange[at] = alpha + u < 0.0f ? -alpha : alpha + u > 255.0f ? 255.0f - alpha : u;
            }
        }
        if (inside)
            detail.interior.push_back(m);
        else
            detail.edges[p.side]->push_back(m);
    }
    // Raised last, because Subdivide works from the old level.
    m_byLevel = static_cast<BYTE>(level + 1);
    return true;
}

// Gives back the vertices at odd positions, those the last refinement added. It reads the fine
// grid and the fine level, so it must run before Shrink and before the level drops.
void CLODCell::ReleaseNewestLevel(CLODVertexPool& pool)
{
    const DWORD n = 1u << m_byLevel, s = n + 1;
    for (DWORD r = 0; r < s; ++r)
        for (DWORD c = 0; c < s; ++c) {
            if (r % 2 == 0 && c % 2 == 0) continue;
            const int side = BorderSide(r, c, n);
            if (side >= 0) {
                const CLODCell* nb = m_pNeighbours[kSideNeighbour[side]];
                // A neighbour at this level or finer still uses the border vertex, so its slot
                // stays allocated.
                if (nb && nb->m_byLevel >= m_byLevel) continue;
            }
            pool.Release(m_grid[r * s + c]);
        }
}

// Drops the records without applying their targets, unlike FinishMorph. The interior ones name
// slots that ReleaseNewestLevel has just given back, so they must not be left to write there.
void CLODCell::FreeMorphRecords()
{
    if (m_detail) m_detail->interior.clear();
    for (int side = 0; side < SIDE_COUNT; ++side) {
        std::unique_ptr<LODMorphArray>* mine = EdgeSlot(this, side);
        if (mine && *mine) {
            mine->reset();
            continue;
        }
        CLODCell* nb = m_pNeighbours[kSideNeighbour[side]];
        // At equal levels the records of the shared edge may be held by either cell, so the
        // neighbour's copy is dropped when this cell has none.
        if (nb && nb->m_byLevel == m_byLevel)
            if (std::unique_ptr<LODMorphArray>* theirs = EdgeSlot(nb, Opposite(side))) theirs->reset();
    }
}

void CLODCell::Shrink()
{
    const DWORD n = 1u << m_byLevel, s = n + 1, h = n / 2, hs = h + 1;
    // Keeps every second row and column, the reverse of spread in Subdivide: from a 5 x 5 grid,
    // coarse position (1,1) takes value 2 * 5 + 2 = 12. An array of unexpected size is replaced by
    // default values instead of being read out of range.
    auto keepEven = [&](auto& values) {
        using T = typename std::decay_t<decltype(values)>::value_type;
        std::vector<T> coarse(std::size_t{hs} * hs);
        if (values.size() == std::size_t{s} * s)
            for (DWORD r = 0; r < hs; ++r)
                for (DWORD c = 0; c < hs; ++c) coarse[r * hs + c] = values[2 * r * s + 2 * c];
        values = std::move(coarse);
    };
    keepEven(m_grid);
    if (m_detail) {
        keepEven(m_detail->uv);
        // Back at level 0 the corners are all that is kept.
        if (h == 1) {
            std::copy(m_detail->uv.begin(), m_detail->uv.end(), m_cornerUV.begin());
            m_detail.reset();
        }
    }
    for (BYTE k = 0; k < m_byLayerCount; ++k) {
        SLODLayer& layer = m_layers[k];
        keepEven(layer.alpha);
        keepEven(layer.uv);
        if (h == 1) {
            std::copy(layer.alpha.begin(), layer.alpha.end(), layer.cornerAlpha.begin());
            std::copy(layer.uv.begin(), layer.uv.end(), layer.cornerUV.begin());
            layer.alpha.clear();
            layer.uv.clear();
            layer.alphaChange.clear();
            continue;
        }
        // No pending change is lost here: Refine and the loop below set changes only at odd
        // positions, and keepEven has just dropped those of the finer grid.
        layer.alphaChange.assign(std::size_t{hs} * hs, 0.0f);
        if (h < 2) continue;
        // The vertices new at the level now shown fade their alpha again.
        for (DWORD r = 1; r < h; ++r)
            for (DWORD c = 1; c < h; ++c) {
                if (r % 2 == 0 && c % 2 == 0) continue;
                DWORD p1 = 0, p2 = 0;
                Parents(r, c, hs, m_byOrientation, p1, p2);
                // Splits the old alpha into a start and a change that add up to it. With parents
                // 100 and 200 and an old value of 180, alpha becomes 150 and the change 30. Border
                // vertices are left out of the loop and keep their alpha.
                const BYTE average = static_cast<BYTE>((layer.alpha[p1] + layer.alpha[p2]) / 2);
                const BYTE previous = layer.alpha[r * hs + c];
                layer.alpha[r * hs + c] = average;
                layer.alphaChange[r * hs + c] = static_cast<float>(previous) - static_cast<float>(average);
            }
    }
}

// Expects the level to be lowered already. For the vertices new at that level it makes records
// from the midpoint of their parents to where they are now. The pool itself is not written here.
void CLODCell::BuildMorphRecords(const CLODVertexPool& pool)
{
    const DWORD n = 1u << m_byLevel, s = n + 1;
    const bool hasPalette = m_pPalette && m_pPalette->GetCount() > 0;
    if (!m_detail) m_detail = std::make_unique<SDetail>();
    SDetail& detail = *m_detail;
    for (int side = 0; side < SIDE_COUNT; ++side) {
        const CLODCell* nb = m_pNeighbours[kSideNeighbour[side]];
        if (nb && nb->m_byLevel > m_byLevel)
            detail.edges[side] = std::make_unique<LODMorphArray>();
        else
            detail.edges[side].reset();
    }
    detail.interior.clear();
    for (DWORD r = 0; r < s; ++r)
        for (DWORD c = 0; c < s; ++c) {
            if (r % 2 == 0 && c % 2 == 0) continue;
            const int side = BorderSide(r, c, n);
            // Border vertices get a record only where the neighbour is finer, the edges prepared
            // above.
            if (side >= 0 && !detail.edges[side]) continue;
            DWORD p1 = 0, p2 = 0;
            Parents(r, c, s, m_byOrientation, p1, p2);
            const SLODVertex& a = pool[m_grid[p1]];
            const SLODVertex& b = pool[m_grid[p2]];
            const SLODVertex& v = pool[m_grid[r * s + c]];
            SLODMorph m;
            m.slot = m_grid[r * s + c];
            m.start[0] = (a.x + b.x) * 0.5f, m.start[1] = (a.y + b.y) * 0.5f, m.start[2] = (a.z + b.z) * 0.5f;
            m.startNormal[0] = (a.nx + b.nx) * 0.5f;
            m.startNormal[1] = (a.ny + b.ny) * 0.5f;
            m.startNormal[2] = (a.nz + b.nz) * 0.5f;
            m.startBlue = static_cast<BYTE>((a.blue + b.blue) / 2);
            m.startGreen = static_cast<BYTE>((a.green + b.green) / 2);
            m.startRed = static_cast<BYTE>((a.red + b.red) / 2);
            m.target[0] = v.x, m.target[1] = v.y, m.target[2] = v.z;
            m.targetNormal[0] = v.nx, m.targetNormal[1] = v.ny, m.targetNormal[2] = v.nz;
            if (hasPalette) {
                // The change covers the whole distance to the present colour, without the scaling
                // used in Refine. Parents of blue 10 and 13 start at 11, and a vertex at 20 then
                // gets a change of 9.
                m.changeBlue = static_cast<float>(v.blue) - m.startBlue;
                m.changeGreen = static_cast<float>(v.green) - m.startGreen;
                m.changeRed = static_cast<float>(v.red) - m.startRed;
            }
            if (side >= 0)
                detail.edges[side]->push_back(m);
            else
                detail.interior.push_back(m);
        }
}

// The order matters: slots are released and data shrunk by the old level, then the level drops,
// then records are built for the new one. At level 0 only the corners remain and there is nothing
// to morph.
void CLODCell::Coarsen(CLODVertexPool& pool)
{
    if (m_byLevel == 0 || !IsActive() || !CanCoarsen()) return;
    pool.Touch();
    ReleaseNewestLevel(pool);
    FreeMorphRecords();
    Shrink();
    --m_byLevel;
    if (m_byLevel >= 1) BuildMorphRecords(pool);
}
