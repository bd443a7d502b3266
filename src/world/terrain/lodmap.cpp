/*
 * Runs one terrain tile of the sea world: it answers height and segment queries, picks each cell's
 * level of detail from the camera distance, and marks cells hidden or visible against a clip
 * matrix. BuildQuadtree prepares the node table that HitTest and Cull walk. UpdateLevels, Cull,
 * UpdateMorph and PrepareCovers then pass work on through the cells, the pool's revision number,
 * the visibility flag and the list of drawn cells. Each of them remembers its last input and skips
 * work that would repeat it, so a change from outside must go through ForgetFrameState. The
 * derived class adds the tile's landmarks to both queries and builds a triangle strip from the
 * height grid.
 */
#include "world/terrain/lodmap.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Interpolates over one of the cell's two triangles; fx and fz run from 0 to 1 from the top left
// corner. With a nonzero diagonal the split joins top right and bottom left. For heights 0, 10,
// 20, 50 (TL, TR, BL, BR), the point (0.25, 0.5) gives 0 + 20 x 0.5 + 10 x 0.25 = 12.5, and (0.75,
// 0.5) gives 50 - 40 x 0.5 - 30 x 0.25 = 22.5.
float HeightIn(float hTL, float hTR, float hBL, float hBR, float fx, float fz, BYTE diagonal)
{
    if (diagonal == 0) {
        // The other diagonal: x mirrored, left and right corners exchanged.
        std::swap(hTL, hTR);
        std::swap(hBL, hBR);
        fx = 1.0f - fx;
    }
    // On the split itself, where fx + fz = 1, both formulas give the same height, so there is no
    // step between the triangles.
    if (fx + fz < 1.0f) return hTL + (hBL - hTL) * fz + (hTR - hTL) * fx;
    return hBR + (hTR - hBR) * (1.0f - fz) + (hBL - hBR) * (1.0f - fx);
}

D3DXVECTOR3 At(const SLODVertex& v) { return {v.x, v.y, v.z}; }

// Links two cells both ways (a's link which, b's link back).
void LinkBoth(CLODCell* a, int which, CLODCell* b, int back)
{
    // A missing cell on either side leaves the existing links of the other untouched.
    if (!a || !b) return;
    a->SetNeighbour(which, b);
    b->SetNeighbour(back, a);
}

void UnlinkBoth(CLODCell* a, int which, int back)
{
    if (!a) return;
    CLODCell* b = a->GetNeighbour(which);
    // The back link is cleared only while it still points here, so a neighbour that has since been
    // linked to another cell keeps that link.
    if (b && b->GetNeighbour(back) == a) b->SetNeighbour(back, nullptr);
    a->SetNeighbour(which, nullptr);
}

// Brings a cell down to level target, first coarsening the edge neighbours
// that are finer (they may lie in an adjacent tile).
void CoarsenTo(CLODCell* cell, BYTE target, CLODVertexPool& pool, int depth)
{
    // Works in a loop because one Coarsen call need not reach the target. The target is a limit
    // from above: a cell already at or below it is left alone.
    while (cell->GetLevel() > target) {
        const BYTE level = cell->GetLevel();
        // Neighbours are brought down only to this cell's present level, not to the target. Each
        // nested call starts at a finer cell, and a call at depth 8 no longer looks at its
        // neighbours, which bounds the recursion.
        if (depth < 8)
            for (int k : {CLODCell::ZM, CLODCell::ZP, CLODCell::XM, CLODCell::XP}) {
                CLODCell* n = cell->GetNeighbour(k);
                if (n && n->GetLevel() > level) CoarsenTo(n, level, pool, depth + 1);
            }
        if (!cell->CanCoarsen()) return;
        cell->Coarsen(pool);
        // A Coarsen that leaves the level as it was would otherwise keep this loop running
        // forever.
        if (cell->GetLevel() == level) return;
    }
}

}  // namespace

CLODMap::CLODMap() : m_pRenderer(std::make_unique<CLODMapRenderer>(this)) {}

// All four edges count as inside, so a point on the common edge of two tiles is inside both.
bool CLODMap::IsInside(float x, float z) const
{
    return x >= originX && x <= originX + cellSizeX * static_cast<float>(cellsX) && z >= originZ &&
           z <= originZ + cellSizeZ * static_cast<float>(cellsZ);
}

// Reads the refined grid in the pool when the cell is active above level 0, otherwise the tile's
// own four corner vertices. Both paths use y rather than displayHeight, so the sink towards the
// horizon does not enter the result. The height argument is written only on success.
bool CLODMap::GetHeight(float x, float z, float& height, const SLODVertex* pool) const
{
    // The negated comparisons also turn away a NaN cell size, and a zero size never reaches the
    // divisions below.
    if (cellsX == 0 || cellsZ == 0 || !(cellSizeX > 0.0f) || !(cellSizeZ > 0.0f)) return false;
    auto index = [](float p, float origin, float size, DWORD n) -> long long {
        // The far edge belongs to the last cell. With origin 0, size 100 and 4 cells, p = 400
        // gives 3, where the floor alone would give 4 and be refused. The result is signed so that
        // a point before the origin becomes -1 and fails the range check.
        if (p == origin + size * static_cast<float>(n)) return static_cast<long long>(n) - 1;
        return static_cast<long long>(std::floor((p - origin) / size));
    };
    const long long col = index(x, originX, cellSizeX, cellsX), row = index(z, originZ, cellSizeZ, cellsZ);
    if (col < 0 || row < 0 || col >= cellsX || row >= cellsZ) return false;
    const CLODCell* cell = GetCell(static_cast<DWORD>(col), static_cast<DWORD>(row));
    if (!cell) return false;
    const float left = originX + static_cast<float>(col) * cellSizeX;
    const float top = originZ + static_cast<float>(row) * cellSizeZ;
    const BYTE level = cell->GetLevel();
    if (level > 0 && cell->IsActive() && pool) {
        // Level 2 gives n = 4 quads and 5 vertices a side. In a cell of size 100, a point 60 along
        // x and 30 along z gives sx = 2.4 and sz = 1.2, so i = 2, j = 1 and tl = 1 x 5 + 2 = 7.
        // The quad's corners are then grid entries 7, 8, 12 and 13.
        const DWORD n = 1u << level, side = n + 1;
        const float sx = (x - left) * static_cast<float>(n) / cellSizeX;
        const float sz = (z - top) * static_cast<float>(n) / cellSizeZ;
        // Rounding at a cell's edge can give a value just below 0 or equal to n; the clamp keeps
        // all four corner lookups within the grid.
        const DWORD i = std::min<DWORD>(static_cast<DWORD>(std::max(0.0f, sx)), n - 1);
        const DWORD j = std::min<DWORD>(static_cast<DWORD>(std::max(0.0f, sz)), n - 1);
        const std::vector<WORD>& grid = cell->GetIndexGrid();
        const DWORD tl = j * side + i;
        height = HeightIn(pool[grid[tl]].y, pool[grid[tl + 1]].y, pool[grid[tl + side]].y, pool[grid[tl + side + 1]].y,
                          sx - static_cast<float>(i), sz - static_cast<float>(j), cell->GetOrientation());
        return true;
    }
    const float fx = (x - left) / cellSizeX, fz = (z - top) / cellSizeZ;
    const SLODVertex* v = vertices.data();
    height = HeightIn(v[cell->GetCorner(CLODCell::TOP_LEFT)].y, v[cell->GetCorner(CLODCell::TOP_RIGHT)].y,
                      v[cell->GetCorner(CLODCell::BOTTOM_LEFT)].y, v[cell->GetCorner(CLODCell::BOTTOM_RIGHT)].y, fx, fz,
                      cell->GetOrientation());
    return true;
}

// Gives a node 9 when at least one cell of its rectangle exists and 0 otherwise. An empty node
// ends the recursion, and its descendants keep the 0 from the table's assignment. The 9 differs
// from the values CullNode stores (0x11, 0x12, 0x14), so the first cull never takes a marked node
// for one already settled.
BYTE CLODMap::Mark(DWORD x0, DWORD z0, DWORD x1, DWORD z1)
{
    bool any = false;
    for (DWORD r = z0; r < z1 && !any; ++r)
        for (DWORD c = x0; c < x1 && !any; ++c) any = cellIndex[r * cellsX + c] >= 0;
    Node(x0, z0, x1, z1) = any ? 9 : 0;
    if (!any || z1 <= z0 + 1 || x1 <= x0 + 1) return Node(x0, z0, x1, z1);
    const DWORD xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
    Mark(x0, z0, xm, zm);
    Mark(xm, z0, x1, zm);
    Mark(x0, zm, xm, z1);
    Mark(xm, zm, x1, z1);
    return 9;
}

// Expects the texture entries, the cells and the cell index to be in place already. It starts the
// node table afresh, so earlier cull results are dropped with it.
void CLODMap::BuildQuadtree()
{
    // The renderer's table from the texture entries.
    DWORD highest = 0;
    for (const SLODTileTexture& t : textures) highest = std::max(highest, t.number);
    m_pRenderer->Init(static_cast<DWORD>(textures.size()), highest);
    for (std::size_t k = 0; k < textures.size(); ++k) {
        SLODTextureEntry& e = m_pRenderer->GetEntries()[k];
        e.recordNumber = textures[k].number;
        e.textureNumber = textures[k].gridTextureId;
    }
    ForgetFrameState();
    m_dwPitch = 2 * cellsX + 1;
    // A tile of 4 x 4 cells gets a pitch of 9 and 81 node bytes, and below that 5 x 5 = 25 corner
    // records. The sizes are widened before they are multiplied.
    m_quad.assign(std::size_t{m_dwPitch} * (2 * cellsZ + 1), 0);
    m_cornerCodes.assign(std::size_t{cellsX + 1} * (cellsZ + 1), 0);
    // Mark reads the cell index without bounds checks, so it runs only when the index covers the
    // whole grid. Otherwise every node stays 0, and hit tests and culls find nothing.
    if (cellsX > 0 && cellsZ > 0 && cellIndex.size() == std::size_t{cellsX} * cellsZ) Mark(0, 0, cellsX, cellsZ);
}

// Takes table coordinates, 0 to 2 x cellsX and 0 to 2 x cellsZ, not cell numbers. Outside them, or
// before the table is built, the answer is 0, the same as for an empty node.
BYTE CLODMap::GetQuadByte(DWORD x2, DWORD z2) const
{
    if (m_dwPitch == 0 || x2 >= m_dwPitch || z2 >= 2 * cellsZ + 1) return 0;
    return m_quad[z2 * m_dwPitch + x2];
}

// Descends the node table and stops at the first triangle hit, which is why the quarters are
// visited in order of distance from the segment's start.
bool CLODMap::HitNode(SLODHit& hit, const SLODVertex* pool, const SLODLine& segment, DWORD x0, DWORD z0, DWORD x1,
                      DWORD z1) const
{
    if (NodeValue(x0, z0, x1, z1) == 0) return false;
    if (z1 <= z0 + 1 || x1 <= x0 + 1) {
        const CLODCell* cell = GetCell(x0, z0);
        if (!cell) return false;
        SLODPointHit p;
        bool found = false;
        // Only an active cell has its vertices in the pool. An inactive one, or a call without a
        // pool, is tested as two triangles between the tile's stored corners, the second only when
        // the first is missed.
        if (cell->IsActive() && pool) {
            found = cell->HitTest(p, pool, segment);
        } else {
            const SLODVertex* v = vertices.data();
            const D3DXVECTOR3 tl = At(v[cell->GetCorner(CLODCell::TOP_LEFT)]);
            const D3DXVECTOR3 tr = At(v[cell->GetCorner(CLODCell::TOP_RIGHT)]);
            const D3DXVECTOR3 bl = At(v[cell->GetCorner(CLODCell::BOTTOM_LEFT)]);
            const D3DXVECTOR3 br = At(v[cell->GetCorner(CLODCell::BOTTOM_RIGHT)]);
            found = SegmentHitsTriangle(SLODTriangle{tl, bl, tr}, segment, p) ||
                    SegmentHitsTriangle(SLODTriangle{tr, bl, br}, segment, p);
        }
        if (!found) return false;
        hit.point = p.point;
        hit.normal = p.normal;
        hit.kind = SLODHit::KIND_TERRAIN;
        return true;
    }
    const float ax = originX + static_cast<float>(x0) * cellSizeX, bx = originX + static_cast<float>(x1) * cellSizeX;
    const float az = originZ + static_cast<float>(z0) * cellSizeZ, bz = originZ + static_cast<float>(z1) * cellSizeZ;
    // The box uses the lowest and highest point of the whole tile, so it may be taller than the
    // node needs but never too short. The pruning comes mainly from x and z.
    if (!SegmentMeetsBox(SLODBox{ax, bx, lowestY, highestY, az, bz}, segment)) return false;
    auto d2 = [&](float x, float z) {
        const float dx = x - segment.start.x, dz = z - segment.start.z;
        return dx * dx + dz * dz;
    };
    // Entry k belongs to child k, measured to the outer corner of that quarter: bit 0 of k picks
    // the half in x, bit 1 the half in z. A segment starting near (bx, az) makes d[1] the
    // smallest, so the quarter xm to x1, z0 to zm is searched first.
    const std::array<float, 4> d = {d2(ax, az), d2(bx, az), d2(ax, bz), d2(bx, bz)};
    // Nearest first, equal distances in child order (an insertion sort: the
    // library's stable sort takes a buffer from the heap).
    std::array<int, 4> order = {0, 1, 2, 3};
    for (std::size_t i = 1; i < order.size(); ++i)
        for (std::size_t j = i; j > 0 && d[order[j]] < d[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    const DWORD xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
    for (int child : order) {
        const DWORD cx0 = child & 1 ? xm : x0, cx1 = child & 1 ? x1 : xm;
        const DWORD cz0 = child & 2 ? zm : z0, cz1 = child & 2 ? z1 : zm;
        if (HitNode(hit, pool, segment, cx0, cz0, cx1, cz1)) return true;
    }
    return false;
}

bool CLODMap::HitTest(SLODHit& hit, const SLODVertex* pool, const SLODLine& segment) const
{
    // The table is empty before BuildQuadtree and after Unload.
    if (m_quad.empty() || cellsX == 0) return false;
    return HitNode(hit, pool, segment, 0, 0, cellsX, cellsZ);
}

// Joins the border cells to those of up to eight surrounding tiles, each of which may be null. An
// edge loop also makes the diagonal links that cross its edge: with W = 4, cell (1, 0) gets cells
// (1, 3), (0, 3) and (2, 3) of the tile n. The four outermost diagonals lead into the corner tiles
// and are made at the end.
void CLODMap::LinkNeighbourTiles(CLODMap* nw, CLODMap* n, CLODMap* ne, CLODMap* w, CLODMap* e, CLODMap* sw, CLODMap* s,
                                 CLODMap* se)
{
    const DWORD W = cellsX, H = cellsZ;
    if (W == 0 || H == 0) return;
    // New links change what the border cells may do.
    ForgetFrameState();
    for (CLODMap* m : {nw, n, ne, w, e, sw, s, se})
        if (m) m->ForgetFrameState();
    // The loops use one set of indices for both tiles, so a tile of another size is left unlinked.
    auto fits = [this](const CLODMap* m) { return m && m->cellsX == cellsX && m->cellsZ == cellsZ; };
    using C = CLODCell;
    if (fits(n))
        for (DWORD i = 0; i < W; ++i) {
            C* cell = GetCell(i, 0);
            LinkBoth(cell, C::ZM, n->GetCell(i, H - 1), C::ZP);
            if (i > 0) LinkBoth(cell, C::XM_ZM, n->GetCell(i - 1, H - 1), C::XP_ZP);
            if (i + 1 < W) LinkBoth(cell, C::XP_ZM, n->GetCell(i + 1, H - 1), C::XM_ZP);
        }
    if (fits(w))
        for (DWORD i = 0; i < H; ++i) {
            C* cell = GetCell(0, i);
            LinkBoth(cell, C::XM, w->GetCell(W - 1, i), C::XP);
            if (i > 0) LinkBoth(cell, C::XM_ZM, w->GetCell(W - 1, i - 1), C::XP_ZP);
            if (i + 1 < H) LinkBoth(cell, C::XM_ZP, w->GetCell(W - 1, i + 1), C::XP_ZM);
        }
    if (fits(e))
        for (DWORD i = 0; i < H; ++i) {
            C* cell = GetCell(W - 1, i);
            LinkBoth(cell, C::XP, e->GetCell(0, i), C::XM);
            if (i > 0) LinkBoth(cell, C::XP_ZM, e->GetCell(0, i - 1), C::XM_ZP);
            if (i + 1 < H) LinkBoth(cell, C::XP_ZP, e->GetCell(0, i + 1), C::XM_ZM);
        }
    if (fits(s))
        for (DWORD i = 0; i < W; ++i) {
            C* cell = GetCell(i, H - 1);
            LinkBoth(cell, C::ZP, s->GetCell(i, 0), C::ZM);
            if (i > 0) LinkBoth(cell, C::XM_ZP, s->GetCell(i - 1, 0), C::XP_ZM);
            if (i + 1 < W) LinkBoth(cell, C::XP_ZP, s->GetCell(i + 1, 0), C::XM_ZM);
        }
    if (fits(nw)) LinkBoth(GetCell(0, 0), C::XM_ZM, nw->GetCell(W - 1, H - 1), C::XP_ZP);
    if (fits(ne)) LinkBoth(GetCell(W - 1, 0), C::XP_ZM, ne->GetCell(0, H - 1), C::XM_ZP);
    if (fits(sw)) LinkBoth(GetCell(0, H - 1), C::XM_ZP, sw->GetCell(W - 1, 0), C::XP_ZM);
    if (fits(se)) LinkBoth(GetCell(W - 1, H - 1), C::XP_ZP, se->GetCell(0, 0), C::XM_ZM);
}

// The order matters: the cells are coarsened while the links still stand, because CoarsenTo
// reaches finer neighbours through them, and they are unlinked before Clear because the unlinking
// goes through the cells. Without a pool the cells are only unlinked and cleared.
void CLODMap::Unload(CLODVertexPool* pool)
{
    using C = CLODCell;
    ForgetFrameState();
    if (pool) {
        // Going from the finest level down lets cells of one level step down together. The sweep
        // after it takes up cells that could not coarsen in their turn.
        for (int level = C::MAX_LEVEL; level >= 1; --level)
            for (DWORD k = 0; k < cellCount; ++k)
                if (cells[k].GetLevel() == level) CoarsenTo(&cells[k], static_cast<BYTE>(level - 1), *pool, 0);
        for (DWORD k = 0; k < cellCount; ++k) CoarsenTo(&cells[k], 0, *pool, 0);
        for (DWORD k = 0; k < cellCount; ++k) cells[k].Deactivate(*pool);
    }
    const DWORD W = cellsX, H = cellsZ;
    // These links all lead out of the tile, so neighbours keep no pointer to cells about to go.
    // Corner cells come up more than once, and a link that is already null passes through
    // harmlessly.
    for (DWORD i = 0; i < W; ++i) {
        if (C* cell = GetCell(i, 0)) {
            UnlinkBoth(cell, C::XM_ZM, C::XP_ZP);
            UnlinkBoth(cell, C::ZM, C::ZP);
            UnlinkBoth(cell, C::XP_ZM, C::XM_ZP);
        }
        if (C* cell = GetCell(i, H - 1)) {
            UnlinkBoth(cell, C::XM_ZP, C::XP_ZM);
            UnlinkBoth(cell, C::ZP, C::ZM);
            UnlinkBoth(cell, C::XP_ZP, C::XM_ZM);
        }
    }
    for (DWORD i = 0; i < H; ++i) {
        if (C* cell = GetCell(0, i)) {
            UnlinkBoth(cell, C::XM_ZM, C::XP_ZP);
            UnlinkBoth(cell, C::XM, C::XP);
            UnlinkBoth(cell, C::XM_ZP, C::XP_ZM);
        }
        if (C* cell = GetCell(W - 1, i)) {
            UnlinkBoth(cell, C::XP_ZM, C::XM_ZP);
            UnlinkBoth(cell, C::XP, C::XM);
            UnlinkBoth(cell, C::XP_ZP, C::XM_ZM);
        }
    }
    m_pRenderer->Init(0, 0);
    m_cornerCodes.clear();
    m_quad.clear();
    m_dwPitch = 0;
    Clear();
}

// Cached results rest on distances and clip positions that the move changes, so they are dropped
// first. Heights stay as they are.
void CLODMap::Translate(float dx, float dz)
{
    ForgetFrameState();
    originX += dx;
    originZ += dz;
    for (SLODVertex& v : vertices) {
        v.x += dx;
        v.z += dz;
    }
    for (DWORD k = 0; k < cellCount; ++k) cells[k].Translate(dx, dz);
}

// Makes the next UpdateLevels, Cull, UpdateMorph and PrepareCovers do their full work instead of
// trusting remembered inputs. It changes no cell, node or vertex itself.
void CLODMap::ForgetFrameState()
{
    m_levels.valid = false;
    m_bMorphed = false;
    m_drop.valid = false;
    m_bCoversFromDrawn = false;
    m_bCulled = false;
    m_bVisibilityChanged = true;
    m_bOutputChanged = true;
}

// Moves each active cell at most one Refine or Coarsen call towards the level its distance asks
// for, so a large camera jump may take several calls. Returns false when a Refine failed; a
// skipped sweep repeats the answer of the last one.
bool CLODMap::UpdateLevels(const D3DXVECTOR3& camera, CLODVertexPool& pool, const SLODTerrainValues& values)
{
    // A sweep that changed nothing changes nothing when it runs again from
    // the same camera while nothing else has changed.
    if (m_levels.Matches(pool.GetRevision(), camera, values)) return m_bLevelsOk;
    const DWORD before = pool.GetRevision();
    bool ok = true;
    const BYTE highest = std::min<BYTE>(values.levelCount, CLODCell::MAX_LEVEL);
    // Beyond the activation distance an inactive cell stays as it is; the
    // squares decide that without a root (exactly: the square of a float
    // is exact in double).
    const double activationSquared =
        static_cast<double>(values.activationDistance) * static_cast<double>(values.activationDistance);
    for (DWORD k = 0; k < cellCount; ++k) {
        CLODCell& cell = cells[k];
        if (!cell.IsActive()) {
            const D3DXVECTOR3& c = cell.GetCentre();
            const float dx = camera.x - c.x, dy = camera.y - c.y, dz = camera.z - c.z;
            // A negative distance is kept out of this shortcut because its square is positive: -5
            // would act like 5. Such a cell goes on to the plain comparison below, which leaves it
            // inactive.
            if (values.activationDistance >= 0.0f &&
                static_cast<double>(dx * dx + dy * dy + dz * dz) >= activationSquared)
                continue;
        }
        const float d = GetDistance(camera, cell.GetCentre());
        if (!cell.IsActive()) {
            if (d < values.activationDistance) cell.Activate(pool, vertices.data());
        } else if (cell.GetLevel() == 0 && !(d < values.activationDistance)) {
            // Only a cell at level 0 is deactivated. A finer one beyond the distance must first be
            // coarsened by later steps or sweeps.
            cell.Deactivate(pool);
        }
        if (!cell.IsActive()) continue;
        float b = values.levelZeroDistance;
        BYTE n = 0;
        // Halves the band until it no longer exceeds the distance. With levelZeroDistance 1000 and
        // d = 300, b goes 1000, 500, 250 and n becomes 2.
        while (b > d && n < highest) {
            b *= 0.5f;
            ++n;
        }
        // Within a band the factor grows from 0 at distance 2b to 1 at b, so a newly reached level
        // starts unmorphed and comes in gradually. For b = 250 and d = 300 it is (500 - 300) / 250
        // = 0.8. Beyond twice levelZeroDistance it turns negative and is stored that way.
        float morph = b > 0.0f ? (2.0f * b - d) / b : 1.0f;
        // At the highest level the halving stops early and d may fall below b: b = 250 and d = 100
        // would give 1.6.
        if (n == highest) morph = std::min(morph, 1.0f);
        if (!(cell.GetMorphFactor() == morph)) {
            cell.SetMorphFactor(morph);
            pool.TouchMorph();
        }
        if (n > cell.GetLevel()) {
            // A failed refinement leaves the sweep running for the other cells and only shows in
            // the result. A coarsening that is not yet allowed is no failure.
            if (!cell.Refine(pool, values)) ok = false;
        } else if (n < cell.GetLevel() && cell.CanCoarsen()) {
            cell.Coarsen(pool);
        }
    }
    // Only a sweep that left the revision alone may be skipped next time; after any other, cells
    // may still have steps to take.
    m_levels.valid = pool.GetRevision() == before;
    if (!m_levels.valid) m_bOutputChanged = true;
    m_levels.revision = pool.GetRevision();
    m_levels.camera = camera;
    m_levels.values = values;
    m_bLevelsOk = ok;
    return ok;
}

void CLODMap::UpdateMorph(CLODVertexPool& pool, const D3DXVECTOR3& camera, const SLODTerrainValues& values)
{
    // A cell morphs only its own slots, so every slot has its final place
    // once all cells have morphed; the drop then visits each shared slot
    // once. Only the drawn cells (those the last cull left visible) read the
    // dropped heights.
    // The morph writes the same slots again while neither the cells nor
    // the pool have changed (it does not change the revision itself); the
    // drop, while besides that the camera and the drawn cells stay.
    const bool morph = !m_bMorphed || m_dwMorphRevision != pool.GetRevision();
    const bool drop = morph || m_bVisibilityChanged || !m_drop.Matches(pool.GetRevision(), camera, values);
    m_bMorphed = true;
    m_dwMorphRevision = pool.GetRevision();
    if (!drop) return;
    m_bOutputChanged = true;
    // Without a morph and with the visibility as it was, the active cells
    // and which of them are seen are those gathered last time (and the
    // cover lists made from them still hold): only the drop runs again.
    if (morph || m_bVisibilityChanged) {
        m_drawn.clear();
        m_bCoversFromDrawn = false;
        for (DWORD k = 0; k < cellCount; ++k) {
            CLODCell& cell = cells[k];
            if (!cell.IsActive()) continue;
            if (morph) {
                cell.ApplyMorph(pool);
                cell.UpdateStitchMask();
            }
            // The list keeps array order, the order in which PrepareCovers would otherwise gather
            // the same cells.
            if (cell.IsVisible()) m_drawn.push_back(&cell);
        }
    }
    const DWORD pass = pool.NextPass();
    for (CLODCell* cell : m_drawn) cell->ApplyHorizonDrop(pool, camera, values, pass);
    m_drop.valid = true;
    m_drop.revision = pool.GetRevision();
    m_drop.camera = camera;
    m_drop.values = values;
    // The flag gathers changes over any number of culls and is cleared only here, once the drawn
    // list reflects them. Until then PrepareCovers treats that list as out of date.
    m_bVisibilityChanged = false;
}

// Classifies one grid corner at the tile's top and bottom heights, once per cull: neighbouring and
// nested nodes share corners, and bit 0 marks a record as done.
void CLODMap::ComputeCorner(DWORD i, DWORD j)
{
    DWORD& record = m_cornerCodes[j * (cellsX + 1) + i];
    if (record & 1) return;
    const float x = originX + static_cast<float>(i) * cellSizeX, z = originZ + static_cast<float>(j) * cellSizeZ;
    // The products with x and z serve both heights.
    const float* m = m_pCullMatrix;
    float mx[4], mz[4];
    for (std::size_t r = 0; r < 4; ++r) {
        mx[r] = m[4 * r] * x;
        mz[r] = m[4 * r + 2] * z;
    }
    auto code = [m, &mx, &mz](float y) {
        float c[4];
        for (std::size_t r = 0; r < 4; ++r) c[r] = mx[r] + m[4 * r + 1] * y + mz[r] + m[4 * r + 3];
        DWORD bits = 0;
        // A set bit means the point is on the inner side of one clip plane: -w <= x <= w, and
        // likewise for y and z. A point inside all six has code 63.
        if (c[0] <= c[3]) bits |= 1;
        if (c[0] >= -c[3]) bits |= 2;
        if (c[1] <= c[3]) bits |= 4;
        if (c[1] >= -c[3]) bits |= 8;
        if (c[2] <= c[3]) bits |= 16;
        if (c[2] >= -c[3]) bits |= 32;
        return bits;
    };
    // A corner inside all planes at both heights gives 0x3F3F01.
    record = 1 | (code(highestY) << 8) | (code(m_fCullBottom) << 16);
}

// Stores the low bits 1 for outside, 2 for wholly inside and 4 for mixed. Only a mixed parent
// makes a node test its corners; otherwise the node takes over the parent's state. The root call
// passes 0x24, and the 0x20 in it is exchanged for 0x10 before storing, so a root wholly inside
// becomes 0x22 and is stored as 0x12.
void CLODMap::CullNode(DWORD x0, DWORD z0, DWORD x1, DWORD z1, BYTE incoming)
{
    BYTE& node = Node(x0, z0, x1, z1);
    if (node == 0) return;
    BYTE state = incoming;
    if (incoming & 0x04) {
        // Each corner's record holds its top code in byte 1 and its bottom
        // code in byte 2.
        DWORD all = 0xFFFFFFFFu, any = 0;
        for (DWORD j : {z0, z1})
            for (DWORD i : {x0, x1}) {
                ComputeCorner(i, j);
                const DWORD record = m_cornerCodes[j * (cellsX + 1) + i];
                all &= record;
                any |= record;
            }
        all = (all >> 8) & (all >> 16) & 0xFF;
        any = ((any >> 8) | (any >> 16)) & 0xFF;
        // The box is inside when all eight points pass every plane, and outside when some plane is
        // passed by none of them. If no point satisfies x >= -w, any is 61 and the result is 1.
        // Boxes that fail neither way count as mixed.
        const BYTE result = all == 63 ? 2 : ((any & 63) != 63 ? 1 : 4);
        state = static_cast<BYTE>((incoming & 0x78) | result);
    }
    const BYTE stored = (state & 0x20) ? static_cast<BYTE>((state & 7) | 0x10) : state;
    // A node that was already wholly inside or outside in the same way has passed that state down
    // before, so its subtree is skipped. A mixed node must always descend, since its children
    // depend on the new matrix.
    if (!(stored & 0x04) && !(stored & 0x20) && stored == node) return;
    node = stored;
    if (z1 <= z0 + 1 || x1 <= x0 + 1) {
        CLODCell* cell = GetCell(x0, z0);
        // A mixed leaf counts as visible; only bit 0 hides a cell.
        if (cell && cell->IsVisible() != ((stored & 1) == 0)) {
            cell->SetVisible((stored & 1) == 0);
            m_bVisibilityChanged = true;
        }
        return;
    }
    const DWORD xm = (x0 + x1) / 2, zm = (z0 + z1) / 2;
    CullNode(x0, z0, xm, zm, stored);
    CullNode(xm, z0, x1, zm, stored);
    CullNode(x0, zm, xm, z1, stored);
    CullNode(xm, zm, x1, z1, stored);
}

void CLODMap::Cull(const float matrix[16], const SLODTerrainValues& values)
{
    if (m_quad.empty() || cellsX == 0) return;
    // For a reflection the box reaches down to the mirror image of the highest point in y = 0:
    // with highestY 300 the bottom is -300.
    const float bottom = values.reflectionMode ? -highestY : lowestY;
    // The same transform over the same tile marks the same cells.
    if (m_bCulled && bottom == m_fCullBottom && std::equal(m_cullMatrix.begin(), m_cullMatrix.end(), matrix)) return;
    // The records still hold codes for the previous matrix; zero marks them as not computed.
    std::fill(m_cornerCodes.begin(), m_cornerCodes.end(), 0);
    // The caller's matrix is only borrowed while the nodes are walked; the copy made afterwards
    // serves the comparison in the next call.
    m_pCullMatrix = matrix;
    m_fCullBottom = bottom;
    CullNode(0, 0, cellsX, cellsZ, 0x24);
    m_pCullMatrix = nullptr;
    std::copy(matrix, matrix + 16, m_cullMatrix.begin());
    m_bCulled = true;
}

// Measures in x and z only and appends without clearing the output. Inactive and hidden cells are
// included, and a cell exactly at the radius is not.
void CLODMap::CollectCellsNear(const D3DXVECTOR3& point, float radius, std::vector<CLODCell*>& out) const
{
    for (DWORD k = 0; k < cellCount; ++k) {
        const D3DXVECTOR3& c = cells[k].GetCentre();
        const float dx = c.x - point.x, dz = c.z - point.z;
        if (std::sqrt(dx * dx + dz * dz) < radius) out.push_back(&cells[k]);
    }
}

// Hands the cells to be drawn to the renderer in one of three ways: all visible cells at their
// stored corners when there is no pool or no levels, the drawn list of the last drop while it is
// current, or a fresh walk over the visible active cells.
void CLODMap::PrepareCovers(CLODVertexPool* pool, const D3DXVECTOR3& camera, const SLODTerrainValues& values)
{
    // The drop has just gathered the visible active cells, in array order,
    // unless something changed since; the lists made from them last time
    // still hold while neither they nor the cells have changed.
    const bool drawnCurrent =
        pool && values.levelCount > 0 && !m_bVisibilityChanged && m_drop.Matches(pool->GetRevision(), camera, values);
    if (drawnCurrent && m_bCoversFromDrawn && m_dwCoversRevision == pool->GetRevision()) return;
    m_bOutputChanged = true;
    m_bCoversFromDrawn = false;
    m_pRenderer->ResetCovers();
    if (!pool || values.levelCount == 0) {
        bool any = false;
        for (DWORD k = 0; k < cellCount; ++k)
            if (cells[k].IsVisible()) {
                m_pRenderer->AddCell(&cells[k]);
                any = true;
            }
        if (!any) return;
        SLODLandmarkFade fade;
        fade.nearDistance = values.dropStart;
        fade.farDistance = values.dropEnd;
        fade.depth = values.dropDepth;
        // Starts from y each time, so repeated calls do not add up. With dropStart 600, dropEnd
        // 1000 and dropDepth 100, a vertex at distance 800 has f = 0.5 and sinks by 0.0625 x 100 =
        // 6.25.
        for (SLODVertex& v : vertices) v.displayHeight = v.y + fade.SinkAt(GetDistance(camera, At(v)));
        return;
    }
    if (drawnCurrent) {
        for (CLODCell* cell : m_drawn) m_pRenderer->AddCell(cell);
        m_bCoversFromDrawn = true;
        m_dwCoversRevision = pool->GetRevision();
        return;
    }
    for (DWORD k = 0; k < cellCount; ++k)
        if (cells[k].IsVisible() && cells[k].IsActive()) m_pRenderer->AddCell(&cells[k]);
}

// ---- CRyLODMap ---------------------------------------------------------------------

bool CRyLODMap::GetHeight(float x, float z, float& height, const SLODVertex* pool) const
{
    float terrain = 0.0f, landmark = 0.0f;
    const bool hasTerrain = CLODMap::GetHeight(x, z, terrain, pool);
    const bool hasLandmark = m_landmarks.GetHeight(x, z, landmark);
    if (!hasTerrain && !hasLandmark) return false;
    // The higher surface wins, so a point over a landmark gets the landmark's top unless the
    // ground rises above it. Either source alone is enough for an answer.
    if (hasTerrain && hasLandmark)
        height = landmark > terrain ? landmark : terrain;
    else
        height = hasTerrain ? terrain : landmark;
    return true;
}

bool CRyLODMap::HitTest(SLODHit& hit, const SLODVertex* pool, const SLODLine& segment) const
{
    SLODHit terrain, landmark;
    const bool hasTerrain = CLODMap::HitTest(terrain, pool, segment);
    const bool hasLandmark = m_landmarks.HitTest(segment, landmark);
    if (!hasTerrain && !hasLandmark) return false;
    // The hit nearer the segment's start wins, and at equal distances the landmark does.
    if (hasTerrain && hasLandmark)
        hit =
            GetDistance(segment.start, terrain.point) < GetDistance(segment.start, landmark.point) ? terrain : landmark;
    else
        hit = hasTerrain ? terrain : landmark;
    return true;
}

void CRyLODMap::Translate(float dx, float dz)
{
    CLODMap::Translate(dx, dz);
    m_landmarks.Translate(dx, dz);
}

void CRyLODMap::Clear()
{
    // DrawHeightMesh takes its counts from the tile's cell counts, so the mesh must not outlive
    // the geometry it was built from.
    ReleaseHeightMesh();
    CLODTileGeometry::Clear();
    m_landmarks.Clear();
}

// The old mesh goes in every case. Null records count as success and leave the tile without a
// mesh.
bool CRyLODMap::SetHeightGrid(C3DDevice* device, const BYTE* records)
{
    ReleaseHeightMesh();
    CLODTileGeometry::SetHeightGrid(device, records);
    return !records || CreateHeightMesh(device);
}

// Having no height grid or no device is a success without a mesh. A grid that does not match the
// cell counts, or a buffer that cannot be made or locked, fails and leaves no partial mesh behind.
bool CRyLODMap::CreateHeightMesh(C3DDevice* device)
{
    ReleaseHeightMesh();
    const DWORD w = cellsX, h = cellsZ, across = w + 1;
    const std::size_t corners = std::size_t{across} * (h + 1);
    if (heightGrid.empty() || !device) return true;
    if (w == 0 || h == 0) return false;
    // The 16-bit indices reach every corner of a tile (at most 128 cells a
    // side).
    if (heightGrid.size() != corners || corners > 0x10000) return false;
    // Each row of cells takes 2w + 1 indices, and the strip has one more at its start. For 2 x 2
    // cells that is 2 x 5 + 1 = 11: 0, 3, 1, 4, 2, 5, 8, 4, 7, 3, 6.
    const DWORD indexCount = h * (2 * w + 1) + 1;
    m_pHeightVertices = device->CreateVertexBuffer(static_cast<UINT>(corners * sizeof(D3DXVECTOR3)), D3DUSAGE_WRITEONLY,
                                                   HEIGHT_MESH_FVF, D3DPOOL_DEFAULT);
    m_pHeightIndices =
        device->CreateIndexBuffer(indexCount * sizeof(WORD), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    void* v = nullptr;
    void* i = nullptr;
    // Both buffers must exist before the first is locked; if only one was created, the release
    // below still frees it.
    if (!HasHeightMesh() || FAILED(m_pHeightVertices->Lock(0, 0, &v, 0)) || !v) {
        ReleaseHeightMesh();
        return false;
    }
    auto* positions = static_cast<D3DXVECTOR3*>(v);
    for (DWORD j = 0; j <= h; ++j)
        for (DWORD k = 0; k <= w; ++k)
            positions[j * across + k] =
                D3DXVECTOR3(originX + static_cast<float>(k) * cellSizeX, heightGrid[j * across + k],
                            originZ + static_cast<float>(j) * cellSizeZ);
    m_pHeightVertices->Unlock();
    if (FAILED(m_pHeightIndices->Lock(0, 0, &i, 0)) || !i) {
        ReleaseHeightMesh();
        return false;
    }
    // Row j from west to east, and the row after it back from east to west;
    // each turn repeats the corner at the row's end, which leaves only
    // degenerate triangles there.
    auto* out = static_cast<WORD*>(i);
    DWORD n = 0;
    out[n++] = 0;
    for (DWORD j = 0; j < h; j += 2) {
        out[n++] = static_cast<WORD>((j + 1) * across);
        for (DWORD k = 1; k <= w; ++k) {
            out[n++] = static_cast<WORD>(j * across + k);
            out[n++] = static_cast<WORD>((j + 1) * across + k);
        }
        // With an odd number of rows the strip ends after an eastward row, with no turn.
        if (j + 1 >= h) break;
        out[n++] = static_cast<WORD>((j + 2) * across + w);
        for (DWORD k = w; k-- > 0;) {
            out[n++] = static_cast<WORD>((j + 1) * across + k);
            out[n++] = static_cast<WORD>((j + 2) * across + k);
        }
    }
    m_pHeightIndices->Unlock();
    return true;
}

// Clearing the pointers makes repeated calls harmless, which the several release paths above rely
// on.
void CRyLODMap::ReleaseHeightMesh()
{
    if (m_pHeightVertices) m_pHeightVertices->Release();
    if (m_pHeightIndices) m_pHeightIndices->Release();
    m_pHeightVertices = nullptr;
    m_pHeightIndices = nullptr;
}

void CRyLODMap::DrawHeightMesh(C3DDevice* device) const
{
    if (!device || !HasHeightMesh()) return;
    device->SetStreamSource(0, m_pHeightVertices, sizeof(D3DXVECTOR3));
    if (IDirect3DDevice9* d = device->GetDevice()) d->SetIndices(m_pHeightIndices);
    device->SetFVF(HEIGHT_MESH_FVF);
    // A strip has two triangles fewer than indices: for 2 x 2 cells 11 - 2 = 9, eight real ones
    // and one degenerate at the turn.
    device->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, 0, (cellsX + 1) * (cellsZ + 1), 0,
                                 cellsZ * (2 * cellsX + 1) - 1);
}
