/*
 * Keeps the vertices of a terrain whose cells change their level of detail. The pool hands out
 * slots in one shared array and each active cell holds a grid of slot numbers; cells that touch
 * use the same slots for their common corners, so activation looks to the neighbours first and
 * deactivation spares what they still use. Morph records move vertices between two positions, and
 * ApplyHorizonDrop must follow ApplyMorph to bring displayHeight up to date. LODNoise gives a
 * repeatable number for a position, and the palette turns a number into a colour.
 */
#include "world/terrain/lodcell.h"

#include <algorithm>
#include <cmath>

// ---------------------------------------------------------------------------
// Vertex pool

bool CLODVertexPool::Create(DWORD capacity)
{
    Free();
    Touch();
    if (capacity == 0) return false;
    m_dwCapacity = std::min(capacity, MAX_SLOTS);
    m_vertices.assign(m_dwCapacity, SLODVertex{});
    for (SLODVertex& v : m_vertices) v.y = RELEASED_Y;
    m_used.assign(m_dwCapacity, false);
    m_passes.assign(m_dwCapacity, 0);
    m_dwPass = 0;
    m_dwUsed = 0;
    m_dwReach = 0;
    m_dwFirstFree = 0;
    return true;
}

void CLODVertexPool::Reset()
{
    ++m_dwRevision;
    SLODVertex released;
    released.y = RELEASED_Y;
    // Slots at or above the reach have not been handed out since the last Create or Reset, so they
    // still hold their released state.
    std::fill_n(m_vertices.begin(), m_dwReach, released);
    std::fill_n(m_used.begin(), m_dwReach, false);
    std::fill_n(m_passes.begin(), m_dwReach, 0);
    m_dwPass = 0;
    m_dwUsed = 0;
    m_dwReach = 0;
    m_dwFirstFree = 0;
}

DWORD CLODVertexPool::NextPass()
{
    // Pass 0 means no pass to ApplyHorizonDrop, so the count skips it. The marks are cleared at
    // the wrap, or one left from the first round could match a new pass.
    if (++m_dwPass == 0) {
        std::fill(m_passes.begin(), m_passes.end(), 0);
        m_dwPass = 1;
    }
    return m_dwPass;
}

void CLODVertexPool::Free()
{
    Touch();
    m_vertices.clear();
    m_vertices.shrink_to_fit();
    m_used.clear();
    m_passes.clear();
    m_passes.shrink_to_fit();
    m_dwCapacity = 0;
    m_dwUsed = 0;
    m_dwReach = 0;
    m_dwFirstFree = 0;
}

// Gives the first free slot at or after start, or NO_SLOT if there is none, even when lower slots
// are free. Pass a start above 0 only when the slots below it are known to be taken.
DWORD CLODVertexPool::Allocate(DWORD start)
{
    // No slot below the first free one is free: the search starts there at
    // the earliest (cells ask from 0 again and again).
    for (DWORD slot = std::max(start, m_dwFirstFree); slot < m_dwCapacity; ++slot) {
        if (!m_used[slot]) {
            Touch();
            ++m_dwUsed;
            m_used[slot] = true;
            m_vertices[slot].y = 0.0f;
            m_dwReach = std::max(m_dwReach, slot + 1);
            // With 2 free and 3 and 4 used, taking 2 moves the mark to 5. Taking a slot above the
            // mark leaves it correct as it is.
            if (slot == m_dwFirstFree)
                while (m_dwFirstFree < m_dwCapacity && m_used[m_dwFirstFree]) ++m_dwFirstFree;
            return slot;
        }
    }
    return NO_SLOT;
}

void CLODVertexPool::Release(DWORD slot)
{
    // A second release of a slot does nothing, so the used count cannot fall twice.
    if (slot >= m_dwCapacity || !m_used[slot]) return;
    Touch();
    m_used[slot] = false;
    m_vertices[slot].y = RELEASED_Y;
    --m_dwUsed;
    m_dwFirstFree = std::min(m_dwFirstFree, slot);
}

void CLODVertexPool::SetMidpoint(DWORD slot, DWORD a, DWORD b)
{
    Touch();
    const SLODVertex& p = m_vertices[a];
    const SLODVertex& q = m_vertices[b];
    SLODVertex& v = m_vertices[slot];
    v.x = (p.x + q.x) * 0.5f;
    v.y = (p.y + q.y) * 0.5f;
    v.z = (p.z + q.z) * 0.5f;
    v.nx = (p.nx + q.nx) * 0.5f;
    v.ny = (p.ny + q.ny) * 0.5f;
    v.nz = (p.nz + q.nz) * 0.5f;
    v.blue = static_cast<BYTE>((p.blue + q.blue) / 2);
    v.green = static_cast<BYTE>((p.green + q.green) / 2);
    v.red = static_cast<BYTE>((p.red + q.red) / 2);
    v.displayHeight = v.y;
}

namespace {

// The cast to int drops the fraction: 100 with change -51 at 0.5 is 74.5 and gives 74. The sum
// must stay within 0 to 255.
BYTE MorphByte(BYTE start, float change, float f) { return static_cast<BYTE>(static_cast<int>(start + f * change)); }

}  // namespace

// Blends from the stored ends and not from the current vertex, so repeated calls do not add up. A
// height going from 10 to 20 is 12.5 at f 0.25.
void CLODVertexPool::Interpolate(const SLODMorph* records, std::size_t count, float f)
{
    const float g = 1.0f - f;
    for (std::size_t i = 0; i < count; ++i) {
        const SLODMorph& m = records[i];
        if (m.slot >= m_dwCapacity) continue;
        SLODVertex& v = m_vertices[m.slot];
        v.x = m.start[0] * g + m.target[0] * f;
        v.y = m.start[1] * g + m.target[1] * f;
        v.z = m.start[2] * g + m.target[2] * f;
        v.nx = m.startNormal[0] * g + m.targetNormal[0] * f;
        v.ny = m.startNormal[1] * g + m.targetNormal[1] * f;
        v.nz = m.startNormal[2] * g + m.targetNormal[2] * f;
        v.blue = MorphByte(m.startBlue, m.changeBlue, f);
        v.green = MorphByte(m.startGreen, m.changeGreen, f);
        v.red = MorphByte(m.startRed, m.changeRed, f);
    }
}

void CLODVertexPool::ApplyTargets(const SLODMorph* records, std::size_t count)
{
    Touch();
    for (std::size_t i = 0; i < count; ++i) {
        const SLODMorph& m = records[i];
        if (m.slot >= m_dwCapacity) continue;
        SLODVertex& v = m_vertices[m.slot];
        v.x = m.target[0];
        v.y = m.target[1];
        v.z = m.target[2];
        v.nx = m.targetNormal[0];
        v.ny = m.targetNormal[1];
        v.nz = m.targetNormal[2];
        // The records hold no target colour, only the change, so the end value is computed.
        v.blue = MorphByte(m.startBlue, m.changeBlue, 1.0f);
        v.green = MorphByte(m.startGreen, m.changeGreen, 1.0f);
        v.red = MorphByte(m.startRed, m.changeRed, 1.0f);
    }
}

// Cells share slots, so the vertices are moved here, once each. The cells' own Translate must get
// the same shift for their centres and morph records.
void CLODVertexPool::Translate(float dx, float dz)
{
    Touch();
    for (DWORD slot = 0; slot < m_dwCapacity; ++slot) {
        if (!m_used[slot]) continue;
        m_vertices[slot].x += dx;
        m_vertices[slot].z += dz;
    }
}

// ---------------------------------------------------------------------------
// Palette and noise

void CRandomPalette::SetEntries(int count, float scale, const BYTE* colours, const int* thresholds)
{
    m_colours.clear();
    m_thresholds.clear();
    m_nCount = count > 0 ? count : 0;
    m_fScale = scale;
    // A missing table gives an empty palette, which Pick answers with opaque black.
    if (m_nCount == 0 || !colours || !thresholds) {
        m_nCount = 0;
        return;
    }
    for (int i = 0; i < m_nCount; ++i) {
        const BYTE* c = colours + std::ptrdiff_t{3} * i;
        m_colours.push_back(DWORD(c[0]) | (DWORD(c[1]) << 8) | (DWORD(c[2]) << 16) | 0xFF000000u);
        m_thresholds.push_back(thresholds[i]);
    }
}

DWORD CRandomPalette::Pick(int value) const
{
    if (m_nCount == 0) return 0xFF000000u;
    // The thresholds are running limits in rising order: with 30 and 70 first, value 145 leaves 45
    // and picks entry 1. The last entry takes the rest, and its own threshold is not read.
    const int r = value % 100;
    for (int i = 0; i + 1 < m_nCount; ++i)
        if (r < m_thresholds[i]) return m_colours[i];
    return m_colours[m_nCount - 1];
}

namespace {

// The step of Microsoft's C runtime rand, with the state passed in so that no call disturbs
// another.
DWORD NoiseStep(DWORD s) { return s * 214013u + 2531011u; }

float Wrap(float value, float extent)
{
    // fmod keeps the sign, so -3 in an extent of 10 is lifted to 7.
    float m = extent != 0.0f ? std::fmod(value, extent) : 0.0f;
    if (m < 0.0f) m += extent;
    return m;
}

// Truncation of a float that may lie outside the integer range.
DWORD Truncate(float value)
{
    // The negated test sends NaN to 0 as well.
    if (!(value >= 0.0f)) return 0;
    // This is the largest float below 2^32; casting a larger one would be undefined.
    if (value >= 4294967040.0f) return 0xFFFFFFFFu;
    return static_cast<DWORD>(value);
}

}  // namespace

// x seeds the generator and z sets how many further steps it takes, at most 132. At x 0 and z 100,
// in a world larger than that, the first draw is 38, so n is 138 % 133 = 5. Fractions are dropped,
// so positions within one whole unit share a number.
int LODNoise(float x, float z, const SLODTerrainValues& values)
{
    const float xm = Wrap(x, values.worldExtentX);
    const float zm = Wrap(z, values.worldExtentZ);
    DWORD s = Truncate(xm);
    s = NoiseStep(s);
    const DWORD r0 = (s >> 16) & 0x7FFF;
    const DWORD n = (r0 + Truncate(zm)) % 133;
    for (DWORD i = 0; i < n; ++i) s = NoiseStep(s);
    s = NoiseStep(s);
    return static_cast<int>((s >> 16) & 0x7FFF);
}

// ---------------------------------------------------------------------------
// Cell set-up, activation and per-frame work

void CLODCell::Release()
{
    // Forgets the slots without handing them back to the pool; Deactivate is the way to return
    // them.
    m_grid.clear();
    m_detail.reset();
    m_cornerUV = {};
    m_layers.reset();
    m_byLayerCount = 0;
    m_pNeighbours.fill(nullptr);
    m_byMask = 0;
    m_byLevel = 0;
    m_bVisible = 0;
    m_fMorph = 0.0f;
}

void CLODCell::SetCorners(WORD topLeft, WORD topRight, WORD bottomLeft, WORD bottomRight)
{
    m_corners = {topLeft, topRight, bottomLeft, bottomRight};
}

void CLODCell::SetBaseUVs(const SLODTexCoord uv[4]) { std::copy(uv, uv + 4, m_cornerUV.begin()); }

void CLODCell::SetLayerCount(BYTE count)
{
    m_layers = count != 0 ? std::make_unique<SLODLayer[]>(count) : nullptr;
    m_byLayerCount = count;
}

const LODMorphArray& CLODCell::GetInteriorMorphs() const
{
    static const LODMorphArray none;
    return m_detail ? m_detail->interior : none;
}

void CLODCell::Activate(CLODVertexPool& pool, const SLODVertex* mapVertices)
{
    if (IsActive()) return;
    constexpr DWORD missing = 0xFFFFFFFFu;
    DWORD corner[4] = {missing, missing, missing, missing};
    auto take = [&](const CLODCell* n, int mine, int theirs) {
        if (!n || !n->IsActive()) return;
        const DWORD s = n->GetSide();
        // The grid runs row by row, s slots to a row: with side 3 the corners are at 0, 2, 6 and
        // 8.
        const DWORD at[4] = {0, s - 1, (s - 1) * s, s * s - 1};
        corner[mine] = n->m_grid[at[theirs]];
    };
    const CLODCell* const* nb = m_pNeighbours.data();
    // A side neighbour shares two corners, seen from its opposite edge: the top corners here are
    // the bottom ones of ZM. Two neighbours may supply the same corner, which is harmless while
    // they hold the same slot. Diagonal cells are asked only for what is still missing.
    take(nb[ZM], TOP_LEFT, BOTTOM_LEFT);
    take(nb[ZM], TOP_RIGHT, BOTTOM_RIGHT);
    take(nb[ZP], BOTTOM_LEFT, TOP_LEFT);
    take(nb[ZP], BOTTOM_RIGHT, TOP_RIGHT);
    take(nb[XM], TOP_LEFT, TOP_RIGHT);
    take(nb[XM], BOTTOM_LEFT, BOTTOM_RIGHT);
    take(nb[XP], TOP_RIGHT, TOP_LEFT);
    take(nb[XP], BOTTOM_RIGHT, BOTTOM_LEFT);
    auto takeIfMissing = [&](const CLODCell* n, int mine, int theirs) {
        if (corner[mine] == missing) take(n, mine, theirs);
    };
    takeIfMissing(nb[XM_ZM], TOP_LEFT, BOTTOM_RIGHT);
    takeIfMissing(nb[XP_ZM], TOP_RIGHT, BOTTOM_LEFT);
    takeIfMissing(nb[XM_ZP], BOTTOM_LEFT, TOP_RIGHT);
    takeIfMissing(nb[XP_ZP], BOTTOM_RIGHT, TOP_LEFT);

    // Counted before any slot is taken, so a pool that is too full leaves both the cell and the
    // pool unchanged.
    const DWORD need = static_cast<DWORD>(std::count(corner, corner + 4, missing));
    if (pool.GetFree() < need) return;
    DWORD last = 0;
    DWORD taken[4] = {};
    int takenCount = 0;
    for (int k = 0; k < 4; ++k) {
        if (corner[k] != missing) continue;
        // The search goes on from the last slot taken, below which nothing is free.
        const DWORD slot = pool.Allocate(last);
        if (slot == CLODVertexPool::NO_SLOT) {
            // Only when the used count disagrees with the slots: give back
            // what this activation took.
            for (int j = 0; j < takenCount; ++j) pool.Release(taken[j]);
            return;
        }
        last = slot;
        taken[takenCount++] = slot;
        pool[slot] = mapVertices[m_corners[k]];
        pool[slot].displayHeight = pool[slot].y;
        corner[k] = slot;
    }
    m_grid.assign(corner, corner + 4);
    m_byLevel = 0;
    pool.Touch();
}

void CLODCell::Deactivate(CLODVertexPool& pool)
{
    // A finer cell must first be brought down to level 0, since only the four corner slots are
    // returned here.
    if (!IsActive() || m_byLevel != 0) return;
    auto active = [this](int which) { return m_pNeighbours[which] && m_pNeighbours[which]->IsActive(); };
    // Three other cells meet at each corner; the slot goes back only when none of them is active.
    // With ZM active, both top corners stay.
    if (!active(ZM) && !active(XM) && !active(XM_ZM)) pool.Release(m_grid[0]);
    if (!active(ZM) && !active(XP) && !active(XP_ZM)) pool.Release(m_grid[1]);
    if (!active(ZP) && !active(XM) && !active(XM_ZP)) pool.Release(m_grid[2]);
    if (!active(ZP) && !active(XP) && !active(XP_ZP)) pool.Release(m_grid[3]);
    m_grid.clear();
    pool.Touch();
}

bool CLODCell::CanCoarsen() const
{
    // Keeps side neighbours from drifting more than one level apart: a cell at 2 beside one at 3
    // has to wait, as going to 1 would leave a gap of two. Diagonal cells share no edge and are
    // not asked.
    for (int k : {ZM, ZP, XM, XP})
        if (m_pNeighbours[k] && m_pNeighbours[k]->m_byLevel > m_byLevel) return false;
    return true;
}

void CLODCell::UpdateStitchMask()
{
    m_byMask = 0;
    auto coarser = [this](int which) { return m_pNeighbours[which] && m_pNeighbours[which]->m_byLevel < m_byLevel; };
    if (coarser(ZM)) m_byMask |= MASK_ZM;
    if (coarser(XM)) m_byMask |= MASK_XM;
    if (coarser(XP)) m_byMask |= MASK_XP;
    if (coarser(ZP)) m_byMask |= MASK_ZP;
}

// Cells on both sides of an edge have to agree on its position, or a crack opens. At equal levels
// both take the smaller factor, so 0.3 beside 0.8 gives 0.3 from either side. Against a finer
// neighbour the edge stands at its target.
float CLODCell::GetEdgeMorphFactor(const CLODCell* neighbour) const
{
    if (!neighbour) return m_fMorph;
    if (neighbour->m_byLevel > m_byLevel) return 1.0f;
    if (neighbour->m_byLevel == m_byLevel) return std::min(m_fMorph, neighbour->m_fMorph);
    return m_fMorph;
}

namespace {

// The neighbour of a morph side.
constexpr int kSideNeighbour[CLODCell::SIDE_COUNT] = {CLODCell::XM, CLODCell::ZM, CLODCell::ZP, CLODCell::XP};

}  // namespace

void CLODCell::ApplyMorph(CLODVertexPool& pool) const
{
    // A level 0 cell has only its corners and nothing to morph.
    if (m_byLevel == 0 || !IsActive() || !m_detail) return;
    pool.Interpolate(m_detail->interior.data(), m_detail->interior.size(), m_fMorph);
    for (int side = 0; side < SIDE_COUNT; ++side) {
        const LODMorphArray* edge = m_detail->edges[side].get();
        if (!edge) continue;
        pool.Interpolate(edge->data(), edge->size(), GetEdgeMorphFactor(m_pNeighbours[kSideNeighbour[side]]));
    }
}

void CLODCell::ApplyHorizonDrop(CLODVertexPool& pool, const D3DXVECTOR3& camera, const SLODTerrainValues& values,
                                DWORD pass) const
{
    const float span = values.dropEnd - values.dropStart;
    // Inside the start and beyond the end the squared distance decides; the
    // root is taken only in between.
    const bool squares = values.dropStart >= 0.0f && span > 0.0f;
    // The squares stand in for the distances only when dropStart is not negative, as squaring
    // would lose its sign.
    const float startSquared = values.dropStart * values.dropStart, endSquared = values.dropEnd * values.dropEnd;
    for (WORD slot : m_grid) {
        // A vertex shared by several cells is handled once per pass; with pass 0 each cell handles
        // it again.
        if (pass && !pool.FirstInPass(slot, pass)) continue;
        SLODVertex& v = pool[slot];
        const float dx = v.x - camera.x, dy = v.y - camera.y, dz = v.z - camera.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        if (squares && squared <= startSquared) {
            v.displayHeight = v.y;
            continue;
        }
        const bool beyond = squares && squared >= endSquared;
        float drop = 0.0f;
        if (span > 0.0f && !beyond) {
            // The fourth power keeps the near part of the ramp almost flat: with start 1000, end
            // 2000 and depth 160, a vertex at 1500 has t 0.5 and drops by 10.
            const float t = (std::sqrt(squared) - values.dropStart) / span;
            if (t >= 1.0f)
                drop = values.dropDepth;
            else if (t > 0.0f)
                drop = values.dropDepth * t * t * t * t;
        } else if (beyond || std::sqrt(squared) >= values.dropEnd) {
            // Without a positive span there is no ramp, and the full drop sets in at dropEnd.
            drop = values.dropDepth;
        }
        // Taken from the true height, which stays as it is, so the drop does not build up from
        // frame to frame.
        v.displayHeight = v.y - drop;
    }
}

void CLODCell::Translate(float dx, float dz)
{
    m_centre.x += dx;
    m_centre.z += dz;
    if (!m_detail) return;
    // The records hold absolute positions; left behind, they would pull the vertices back to the
    // old place at the next ApplyMorph. Heights are not affected.
    auto move = [dx, dz](LODMorphArray& records) {
        for (SLODMorph& m : records) {
            m.start[0] += dx;
            m.start[2] += dz;
            m.target[0] += dx;
            m.target[2] += dz;
        }
    };
    move(m_detail->interior);
    for (auto& e : m_detail->edges)
        if (e) move(*e);
}
