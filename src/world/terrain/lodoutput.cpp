// What a terrain cell writes into the dynamic buffers: its vertices (base
// and per layer) and its crack-free triangle list.
#include "world/terrain/lodcell.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "engine3d/core/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// The AVX2 routines are built beside the scalar ones and carry their own target attribute, so the
// rest of the file needs no AVX2 switch and the choice falls at run time through ELODVertexCode.
// Where this macro is not defined, a request for VECTOR ends in the scalar loops, which write the
// same bytes.
#define RYO_LOD_VECTOR_OUTPUT 1
#endif

namespace {

// The output's position and normal lie as the vertex's (copied as one
// block, then the displayed height set); its colour is the vertex's three
// colour bytes, read as one word, with the alpha in the fourth.
static_assert(offsetof(SLODVertex, nz) == offsetof(SLODOutputVertex, nz) && offsetof(SLODVertex, blue) == 24 &&
              offsetof(SLODVertex, spare) == 27 && offsetof(SLODOutputVertex, color) == 24);

void Output(SLODOutputVertex& out, const SLODVertex& v, DWORD alphaBits, const SLODTexCoord& uv)
{
    std::memcpy(&out, &v, offsetof(SLODOutputVertex, color));
    // Must follow the block copy, which has just put the vertex's own y here.
    out.y = v.displayHeight;
    DWORD colour = 0;
    // Reads four bytes from blue on, so the spare byte comes along and has to be masked off before
    // the alpha is put in its place.
    std::memcpy(&colour, &v.blue, sizeof colour);
    out.color = (colour & 0x00FFFFFFu) | alphaBits;
    std::memcpy(&out.u, &uv, sizeof uv);
}

// The byte is widened before the shift, so that an alpha of 128 or more does not shift into the
// sign bit of an int: 128 gives 0x80000000.
constexpr DWORD AlphaBits(BYTE alpha) { return DWORD{alpha} << 24; }

// Every vertex at full alpha.
struct SOpaque {
    // A type of its own rather than a lambda, because OutputRunVector recognises it at compile
    // time and then leaves out the masking of the spare byte.
    DWORD operator()(std::size_t) const { return AlphaBits(255); }
};

// Where vertex i of a run is read: slot i of an array, or the address i of
// a list.
struct SSlotSource {
    const SLODVertex* v;
    const WORD* slots;
    // The slot is not checked: each one must lie inside the array that v points to.
    const SLODVertex& operator()(std::size_t i) const { return v[slots[i]]; }
};
struct SAddressSource {
    const SLODVertex* const* at;
    const SLODVertex& operator()(std::size_t i) const { return *at[i]; }
};

// Writes count vertices: vertex sourceAt(i) with alpha bits alphaAt(i) and
// texture coordinates uv[i].
template <typename SourceAt, typename AlphaAt>
void OutputRun(SLODOutputVertex* out, SourceAt sourceAt, const SLODTexCoord* uv, std::size_t count, AlphaAt alphaAt)
{
    for (std::size_t i = 0; i < count; ++i) Output(out[i], sourceAt(i), alphaAt(i), uv[i]);
}

#ifdef RYO_LOD_VECTOR_OUTPUT
// The same bytes with one 256-bit register per vertex: the source's eight
// words (position, normal, colour, displayed height) are reordered into the
// output's first eight (the displayed height into y, the colour's fourth
// byte cleared for the alpha), and the texture coordinates follow them.
template <typename SourceAt, typename AlphaAt>
__attribute__((target("avx2"))) void OutputRunVector(SLODOutputVertex* out, SourceAt sourceAt, const SLODTexCoord* uv,
                                                     std::size_t count, AlphaAt alphaAt)
{
    static_assert(sizeof(SLODVertex) == 32 && offsetof(SLODOutputVertex, u) == 28);
    // Entry i names the source word that goes to output word i, so word 1 (y) takes word 7, the
    // displayed height. Word 7 is carried along too and is overwritten later by u.
    const __m256i order = _mm256_setr_epi32(0, 7, 2, 3, 4, 5, 6, 7);
    const __m256i keep = _mm256_setr_epi32(-1, -1, -1, -1, -1, -1, 0x00FFFFFF, -1);
    const __m256i colourLane = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, -1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // An unaligned load of the whole 32-byte vertex; nothing past its end is read.
        __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&sourceAt(i)));
        words = _mm256_permutevar8x32_epi32(words, order);
        // A full alpha sets the whole fourth byte: nothing to clear first.
        if constexpr (!std::is_same_v<AlphaAt, SOpaque>) words = _mm256_and_si256(words, keep);
        // The alpha is spread over all eight words and then kept in word 6, the colour, alone, so
        // that the OR below leaves position and normal as they are.
        const __m256i alpha = _mm256_and_si256(_mm256_set1_epi32(static_cast<int>(alphaAt(i))), colourLane);
        // Output vertices are 36 bytes apart and this store covers 32 of them, so it stays inside
        // vertex i, the last one included. It has to come before the coordinates, since its final
        // word still holds the displayed height.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(words, alpha));
        // The eighth word written above is the coordinates' first.
        std::memcpy(&out[i].u, &uv[i], sizeof(SLODTexCoord));
    }
}

// Opaque vertices from addresses, two at a time: the pair's 72 bytes go out
// as two full registers and the second's coordinates, so that fewer stores
// cross cache lines and none writes what another has written. The first
// register is the first vertex's eight words with its u last; the second
// its v, then the second vertex's first seven words.
__attribute__((target("avx2"))) void OutputOpaquePairs(SLODOutputVertex* out, const SLODVertex* const* at,
                                                       const SLODTexCoord* uv, std::size_t count)
{
    static_assert(sizeof(SLODOutputVertex) == 36 && offsetof(SLODOutputVertex, color) == 24);
    const __m256i firstOrder = _mm256_setr_epi32(0, 7, 2, 3, 4, 5, 6, 7);
    // Shifted one word up against firstOrder: words 1 to 7 receive the second vertex's x,
    // displayed height, z, normal and colour. Word 0 is a filler that the blend with the first
    // vertex's v replaces.
    const __m256i secondOrder = _mm256_setr_epi32(0, 0, 7, 2, 3, 4, 5, 6);
    const __m256i firstAlpha = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, static_cast<int>(AlphaBits(255)), 0);
    // The second vertex's colour sits in word 7 of its register, not in word 6, because of that
    // shift.
    const __m256i secondAlpha = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, static_cast<int>(AlphaBits(255)));
    std::size_t i = 0;
    // Written as i + 2 <= count because count - 2 would wrap around for a count of 0 or 1.
    for (; i + 2 <= count; i += 2) {
        auto* to = reinterpret_cast<char*>(out + i);
        __m256i first =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[i])), firstOrder);
        // Mask 0x80 takes only word 7 from the broadcast, putting u at byte 28 of the first
        // vertex.
        first = _mm256_blend_epi32(first, _mm256_castps_si256(_mm256_broadcast_ss(&uv[i].u)), 0x80);
        __m256i second =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at[i + 1])), secondOrder);
        // Mask 0x01 takes only word 0, which lands at byte 32 of the pair: the v of the first
        // vertex.
        second = _mm256_blend_epi32(second, _mm256_castps_si256(_mm256_broadcast_ss(&uv[i].v)), 0x01);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_or_si256(first, firstAlpha));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), _mm256_or_si256(second, secondAlpha));
        // The second vertex starts at byte 36 and its coordinates lie 28 bytes further on, at 64;
        // these eight bytes complete the pair's 72.
        std::memcpy(to + 64, &uv[i + 1], sizeof(SLODTexCoord));
    }
    // An odd count leaves one vertex over: with 5, the pairs start at 0 and 2 and vertex 4 is
    // written here.
    if (i < count) OutputRunVector(out + i, SAddressSource{at + i}, uv + i, count - i, SOpaque{});
}
#endif

// Picks the loop for a whole run, so the test is made once and not per vertex. VECTOR may be
// passed only on a processor with AVX2, which is what LODVertexCodeForProcessor finds out.
template <typename SourceAt, typename AlphaAt>
void OutputRun(ELODVertexCode code, SLODOutputVertex* out, SourceAt sourceAt, const SLODTexCoord* uv, std::size_t count,
               AlphaAt alphaAt)
{
#ifdef RYO_LOD_VECTOR_OUTPUT
    if (code == ELODVertexCode::VECTOR) {
        OutputRunVector(out, sourceAt, uv, count, alphaAt);
        return;
    }
#endif
    (void)code;
    OutputRun(out, sourceAt, uv, count, alphaAt);
}

template <typename AlphaAt>
void OutputRun(ELODVertexCode code, SLODOutputVertex* out, const SLODVertex* v, const WORD* slots,
               const SLODTexCoord* uv, std::size_t count, AlphaAt alphaAt)
{
    OutputRun(code, out, SSlotSource{v, slots}, uv, count, alphaAt);
}

// Writes triangles of a grid with side s as indices base + row * s + column.
class CTriangleWriter {
public:
    // The writer keeps no limit for out: the caller provides room for every index. The side counts
    // vertices, not squares, so a grid of n squares a side passes n + 1.
    CTriangleWriter(WORD* out, WORD base, DWORD side) : m_pOut(out), m_base(base), m_side(side) {}

    void Triangle(DWORD r0, DWORD c0, DWORD r1, DWORD c1, DWORD r2, DWORD c2)
    {
        m_pOut[m_count++] = Index(r0, c0);
        m_pOut[m_count++] = Index(r1, c1);
        m_pOut[m_count++] = Index(r2, c2);
    }
    // Takes vertex numbers already counted row by row through the grid, as the fan table holds
    // them, and adds only the base.
    void Raw(DWORD a, DWORD b, DWORD c)
    {
        m_pOut[m_count++] = static_cast<WORD>(m_base + a);
        m_pOut[m_count++] = static_cast<WORD>(m_base + b);
        m_pOut[m_count++] = static_cast<WORD>(m_base + c);
    }
    // The two triangles of square (r, c).
    void Square(DWORD r, DWORD c, BYTE orientation)
    {
        // Orientation 1 cuts the square from (r + 1, c) to (r, c + 1), any other value from (r, c)
        // to (r + 1, c + 1). All four triangles wind the same way, so the choice of diagonal does
        // not affect culling by winding.
        if (orientation == 1) {
            Triangle(r, c, r + 1, c, r, c + 1);
            Triangle(r, c + 1, r + 1, c, r + 1, c + 1);
        } else {
            Triangle(r, c, r + 1, c + 1, r, c + 1);
            Triangle(r, c, r + 1, c, r + 1, c + 1);
        }
    }
    DWORD GetCount() const { return m_count; }

private:
    // The sum is cut to 16 bits, so the base plus the last vertex number of the grid must not
    // exceed 65535.
    WORD Index(DWORD r, DWORD c) const { return static_cast<WORD>(m_base + r * m_side + c); }

    WORD* m_pOut;
    WORD m_base;
    DWORD m_side;
    DWORD m_count = 0;
};

// The row number in kPieces is the mask: 1 brings in STRIP_ZM, 2 STRIP_XM, 4 STRIP_XP and 8
// STRIP_ZP. A corner piece appears where two adjoining sides are both set, as CORNER_TL does in
// row 3. END closes a row; the longest, row 15, has nine pieces and fills all ten places.
enum EPiece { INTERIOR, STRIP_ZM, STRIP_XM, STRIP_XP, STRIP_ZP, CORNER_TL, CORNER_TR, CORNER_BL, CORNER_BR, END };

// The order of the pieces for each stitch mask.
constexpr EPiece kPieces[16][10] = {
    {INTERIOR, END},
    {STRIP_ZM, INTERIOR, END},
    {STRIP_XM, INTERIOR, END},
    {CORNER_TL, STRIP_ZM, STRIP_XM, INTERIOR, END},
    {INTERIOR, STRIP_XP, END},
    {STRIP_ZM, CORNER_TR, STRIP_XP, INTERIOR, END},
    {STRIP_XM, INTERIOR, STRIP_XP, END},
    {CORNER_TL, STRIP_ZM, CORNER_TR, STRIP_XM, INTERIOR, STRIP_XP, END},
    {INTERIOR, STRIP_ZP, END},
    {STRIP_ZM, INTERIOR, STRIP_ZP, END},
    {STRIP_XM, CORNER_BL, INTERIOR, STRIP_ZP, END},
    {CORNER_TL, STRIP_ZM, STRIP_XM, CORNER_BL, INTERIOR, STRIP_ZP, END},
    {INTERIOR, STRIP_XP, STRIP_ZP, CORNER_BR, END},
    {STRIP_ZM, CORNER_TR, INTERIOR, STRIP_XP, STRIP_ZP, CORNER_BR, END},
    {STRIP_XM, CORNER_BL, INTERIOR, STRIP_XP, STRIP_ZP, CORNER_BR, END},
    {CORNER_TL, STRIP_ZM, CORNER_TR, STRIP_XM, CORNER_BL, INTERIOR, STRIP_XP, STRIP_ZP, CORNER_BR, END},
};

// The fans of a level-1 cell with three or four coarser sides.
struct SFan {
    // The triangles name the vertices 0 to 8 of a 3 by 3 grid, row by row, with 4 in the centre.
    // Only the first count of them are used; the zeros in the last row are padding.
    BYTE mask;
    BYTE count;
    BYTE triangles[5][3];
};
// At two squares a side the corner pieces at both ends of a coarse side would cover the same
// squares, so these masks have lists of their own. Each leaves out the middle vertices of its
// coarse sides: mask 7 never names 1, 3 or 5 but does use 7, the middle of the remaining side.
constexpr SFan kFans[] = {
    {7, 5, {{0, 6, 4}, {0, 4, 2}, {2, 4, 8}, {4, 6, 7}, {4, 7, 8}}},
    {11, 5, {{0, 6, 4}, {0, 4, 2}, {2, 4, 5}, {4, 6, 8}, {4, 8, 5}}},
    {13, 5, {{0, 3, 4}, {0, 4, 2}, {2, 4, 8}, {3, 6, 4}, {4, 6, 8}}},
    {14, 5, {{0, 4, 1}, {1, 4, 2}, {0, 6, 4}, {2, 4, 8}, {4, 6, 8}}},
    {15, 4, {{0, 4, 2}, {0, 6, 4}, {2, 4, 8}, {4, 6, 8}, {0, 0, 0}}},
};

}  // namespace

ELODVertexCode LODVertexCodeForProcessor()
{
#ifdef RYO_LOD_VECTOR_OUTPUT
    if (ProcessorHasAvx2()) return ELODVertexCode::VECTOR;
#endif
    // Also the answer of a build without the vector routines, whatever the processor can do.
    return ELODVertexCode::SCALAR;
}

DWORD CLODCell::WriteBaseVertices(SLODOutputVertex* out, const CLODVertexPool& pool, ELODVertexCode code) const
{
    // The entry for callers that write a single cell; WriteBaseCells calls the inline function
    // directly from its loop.
    return PutBaseVertices(out, pool, code);
}

// Writes one opaque vertex per entry of m_grid, in grid order, which is the order the index
// patterns count in. The entries are slots of the pool's vertex array, and out must have room for
// all of them.
inline DWORD CLODCell::PutBaseVertices(SLODOutputVertex* out, const CLODVertexPool& pool, ELODVertexCode code) const
{
    const std::size_t count = m_grid.size();
    const SLODVertex* v = pool.GetVertices();
    // The per-vertex coordinates from level 1 on, the corners' at level 0.
    const SLODTexCoord* uv = m_detail ? m_detail->uv.data() : m_cornerUV.data();
    const std::size_t uvCount = m_detail ? m_detail->uv.size() : m_cornerUV.size();
    // The run reads uv[i] without a check, so it is taken only if the array covers the whole grid.
    // Otherwise each vertex asks GetBaseUV, always in scalar code.
    if (uvCount >= count) {
        OutputRun(code, out, v, m_grid.data(), uv, count, SOpaque{});
    } else {
        for (std::size_t i = 0; i < count; ++i) Output(out[i], v[m_grid[i]], AlphaBits(255), GetBaseUV(i));
    }
    return static_cast<DWORD>(count);
}

DWORD CLODCell::WriteLayerVertices(BYTE k, SLODOutputVertex* out, const CLODVertexPool& pool, ELODVertexCode code) const
{
    // A cell without this layer writes nothing, and the 0 tells the caller not to advance.
    if (k >= m_byLayerCount) return 0;
    const SLODLayer& layer = m_layers[k];
    const SLODVertex* v = pool.GetVertices();
    const std::size_t count = m_grid.size();
    // Level 0 ignores any alpha changes the layer still holds: the corners' alphas are used as
    // they are.
    const std::size_t changes = m_byLevel >= 1 ? layer.alphaChange.size() : 0;
    // The per-vertex arrays from level 1 on, the corners' at level 0.
    const BYTE* alphas = layer.alpha.empty() ? layer.cornerAlpha.data() : layer.alpha.data();
    const std::size_t alphaCount = layer.alpha.empty() ? layer.cornerAlpha.size() : layer.alpha.size();
    const SLODTexCoord* uv = layer.uv.empty() ? layer.cornerUV.data() : layer.uv.data();
    const std::size_t uvCount = layer.uv.empty() ? layer.cornerUV.size() : layer.uv.size();
    const WORD* grid = m_grid.data();
    // The fast loops index all their arrays up to count unchecked. The changes may be absent
    // altogether, but a partly filled array goes to the careful loop below.
    if (alphaCount >= count && uvCount >= count && (changes == 0 || changes >= count)) {
        if (changes) {
            const float* change = layer.alphaChange.data();
            const float morph = m_fMorph;
            OutputRun(code, out, v, grid, uv, count, [alphas, change, morph](std::size_t i) {
                // The change is scaled by the cell's morph and the sum truncated: alpha 100,
                // change 41 and morph 0.5 give 120.5, hence 120. The cast to BYTE does not clamp,
                // so the sum has to stay within 0 to 255. PutLayerAlphaBits uses the same formula
                // and the two must be changed together.
                return AlphaBits(static_cast<BYTE>(static_cast<int>(alphas[i] + change[i] * morph)));
            });
        } else {
            OutputRun(code, out, v, grid, uv, count, [alphas](std::size_t i) { return AlphaBits(alphas[i]); });
        }
    } else {
        // Arrays shorter than the grid: what they lack reads 0.
        for (std::size_t i = 0; i < count; ++i) {
            BYTE alpha = layer.GetAlpha(i);
            // Vertices beyond the end of the changes keep their alpha without morph.
            if (i < changes) alpha = static_cast<BYTE>(static_cast<int>(alpha + layer.alphaChange[i] * m_fMorph));
            Output(out[i], v[grid[i]], AlphaBits(alpha), layer.GetUV(i));
        }
    }
    return static_cast<DWORD>(count);
}

namespace {

// The triangle list of every level, stitch mask and orientation, built
// once from base 0: a cell copies its pattern with its base added. Each
// list lies in a slot of its level's size behind its own length, the slots
// one after another by level, mask and orientation, the short ones of the
// low levels first: where a cell's list lies follows from its level, mask
// and orientation, and its length lies beside its first indices.
constexpr DWORD PatternSlot(DWORD level) { return 1 + (6u << (2 * level)); }
// Each level has 32 slots, 16 masks times 2 orientations. A slot holds its length and six indices
// for each of the 4^level squares: 7 words at level 0, 25 at level 1, 97 at level 2. Level 1
// therefore starts at 32 * 7 = 224 and level 2 at 224 + 32 * 25 = 1024. Stitched lists have fewer
// triangles than the full grid and so fit as well.
constexpr DWORD LevelStart(DWORD level)
{
    DWORD at = 0;
    for (DWORD l = 0; l < level; ++l) at += 32 * PatternSlot(l);
    return at;
}
// The start of the level after the last is the size of the whole table.
constexpr std::size_t kPatternWords = LevelStart(CLODCell::MAX_LEVEL + 1);
// Where the slot of a level, mask and orientation starts.
constexpr std::size_t PatternAt(DWORD level, DWORD mask, DWORD orientationOne)
{
    // Level 1, mask 3 and orientation 1 give 224 + (3 * 2 + 1) * 25 = 399.
    return LevelStart(level) + (std::size_t{mask} * 2 + orientationOne) * PatternSlot(level);
}

}  // namespace

const WORD* CLODCell::PatternTable()
{
    // Built by the first call and shared by all cells from then on; the language makes sure that
    // threads arriving together build it only once.
    static const std::array<WORD, kPatternWords> table = [] {
        std::array<WORD, kPatternWords> all{};
        CLODCell cell;
        for (BYTE level = 0; level <= MAX_LEVEL; ++level)
            for (BYTE mask = 0; mask < 16; ++mask)
                for (BYTE orientation : {BYTE{0}, BYTE{1}}) {
                    // GeneratePattern reads nothing of a cell but these three fields, so a default
                    // cell can stand for every combination.
                    cell.m_byLevel = level;
                    cell.m_byMask = mask;
                    cell.m_byOrientation = orientation;
                    WORD* slot = all.data() + PatternAt(level, mask, orientation);
                    // The indices go in behind the length word, and base 0 lets each cell add its
                    // own base when it copies them.
                    slot[0] = static_cast<WORD>(cell.GeneratePattern(slot + 1, 0));
                }
        return all;
    }();
    return table.data();
}

// The table is handed in so that a loop over many cells calls PatternTable once. The result points
// at the first index, past the length, and is counted from base 0.
inline const WORD* CLODCell::IndexPattern(const WORD* table, DWORD& count) const
{
    // The clamp keeps the lookup inside the table.
    const DWORD level = std::min<BYTE>(m_byLevel, MAX_LEVEL);
    // A single square has no inner vertices to leave out, so level 0 is never stitched, as in
    // GeneratePattern.
    const DWORD mask = level == 0 ? 0 : (m_byMask & 15);
    const WORD* slot = table + PatternAt(level, mask, m_byOrientation == 1 ? 1 : 0);
    count = slot[0];
    return slot + 1;
}

DWORD CLODCell::WriteIndices(WORD* out, WORD base) const { return PutIndices(PatternTable(), out, base); }

inline DWORD CLODCell::PutIndices(const WORD* table, WORD* out, WORD base) const
{
    DWORD count = 0;
    const WORD* from = IndexPattern(table, count);
    // Added in 16 bits, so the base plus the cell's highest vertex number must stay within 65535.
    for (DWORD i = 0; i < count; ++i) out[i] = static_cast<WORD>(base + from[i]);
    return count;
}

// Appends to both buffers: the counts come in as the fill so far and go out increased, and room
// for every cell must already be there. Active cells are written from the pool's grid vertices;
// the others, or all of them without a pool, as one square from the map's vertices.
void CLODCell::WriteBaseCells(const CLODCell* const* cells, std::size_t count, const CLODVertexPool* pool,
                              const SLODVertex* mapVertices, SLODOutputVertex* vertices, DWORD& vertexCount,
                              WORD* indices, DWORD& indexCount, ELODVertexCode code)
{
    const WORD* table = PatternTable();
    // The counts stay in registers while the cells write.
    DWORD vertexAt = vertexCount, indexAt = indexCount;
    for (std::size_t k = 0; k < count; ++k) {
        const CLODCell* cell = cells[k];
        // The visible cells lie scattered over the tile: the records of the
        // cells after this one and their arrays are asked for ahead of time.
        if (k + 2 < count) __builtin_prefetch(cells[k + 2]);
        if (k + 1 < count) {
            // Reading the next cell's fields touches its record, which the prefetch two cells
            // ahead asked for one turn earlier.
            const CLODCell* next = cells[k + 1];
            __builtin_prefetch(next->m_grid.data());
            if (next->m_detail) __builtin_prefetch(next->m_detail->uv.data());
        }
        // Taken before the cell's vertices are counted, since its indices refer to the first of
        // them.
        const auto base = static_cast<WORD>(vertexAt);
        if (pool && cell->IsActive()) {
            indexAt += cell->PutIndices(table, indices + indexAt, base);
            vertexAt += cell->PutBaseVertices(vertices + vertexAt, *pool, code);
        } else {
            cell->WriteCornerVertices(indices + indexAt, base, vertices + vertexAt, mapVertices, code);
            // A cell drawn by its corners has a fixed size, so WriteCornerVertices returns nothing
            // and the counts advance by one square here.
            vertexAt += 4;
            indexAt += 6;
        }
    }
    vertexCount = vertexAt;
    indexCount = indexAt;
}

// Builds the list that PatternTable stores: full squares inside, and along each coarse side pieces
// that skip every second border vertex, so that the edge matches a neighbour one level coarser.
// Level 1 with three or four coarse sides takes a ready fan; every other case is put together from
// kPieces.
DWORD CLODCell::GeneratePattern(WORD* out, WORD base) const
{
    // Squares per side, so a row has n + 1 vertices: level 2 has 4 squares and 25 vertices in all.
    const DWORD n = 1u << m_byLevel;
    CTriangleWriter w(out, base, n + 1);
    const BYTE mask = m_byLevel == 0 ? 0 : (m_byMask & 15);
    if (m_byLevel == 1) {
        for (const SFan& fan : kFans) {
            // Masks without a fan pass through the loop unmatched and go on to the pieces.
            if (fan.mask != mask) continue;
            for (BYTE t = 0; t < fan.count; ++t) w.Raw(fan.triangles[t][0], fan.triangles[t][1], fan.triangles[t][2]);
            return w.GetCount();
        }
    }
    const bool zm = (mask & MASK_ZM) != 0, xm = (mask & MASK_XM) != 0;
    const bool xp = (mask & MASK_XP) != 0, zp = (mask & MASK_ZP) != 0;
    // A coarse side's pairs of squares, leaving its ends to corner pieces.
    auto range = [n](bool startShared, bool endShared, DWORD& first, DWORD& after) {
        // The pairs start at even positions, and a corner piece takes the first or last two
        // squares where the adjoining side is coarse too. With n = 8 and both ends shared, the
        // range 2 to 6 leaves pairs at 2 and 4.
        first = startShared ? 2 : 0;
        after = endShared ? n - 2 : n;
    };
    for (const EPiece piece : kPieces[mask]) {
        if (piece == END) break;
        DWORD k0 = 0, k1 = 0;
        switch (piece) {
        case INTERIOR: {
            // Each coarse side gives up its outer row or column of squares to a strip. With n = 4
            // and only ZM and XP coarse, rows 1 to 3 and columns 0 to 2 remain, nine squares.
            const DWORD r0 = zm ? 1 : 0, r1 = zp ? n - 1 : n, c0 = xm ? 1 : 0, c1 = xp ? n - 1 : n;
            for (DWORD r = r0; r < r1; ++r)
                for (DWORD c = c0; c < c1; ++c) w.Square(r, c, m_byOrientation);
            break;
        }
        case STRIP_ZM:
            range(xm, xp, k0, k1);
            for (DWORD k = k0; k + 2 <= k1; k += 2) {
                // Two squares become three triangles, and none of them names (0, k + 1): the
                // border runs straight from k to k + 2, where a vertex the neighbour lacks would
                // open a crack. The other three strips do the same on their sides, whatever the
                // cell's orientation.
                w.Triangle(0, k, 1, k, 1, k + 1);
                w.Triangle(0, k, 1, k + 1, 0, k + 2);
                w.Triangle(0, k + 2, 1, k + 1, 1, k + 2);
            }
            break;
        case STRIP_ZP:
            range(xm, xp, k0, k1);
            for (DWORD k = k0; k + 2 <= k1; k += 2) {
                // Here the vertex left out is (n, k + 1).
                w.Triangle(n - 1, k, n, k, n - 1, k + 1);
                w.Triangle(n - 1, k + 1, n, k, n, k + 2);
                w.Triangle(n - 1, k + 1, n, k + 2, n - 1, k + 2);
            }
            break;
        case STRIP_XM:
            range(zm, zp, k0, k1);
            for (DWORD k = k0; k + 2 <= k1; k += 2) {
                w.Triangle(k, 0, k + 1, 1, k, 1);
                w.Triangle(k, 0, k + 2, 0, k + 1, 1);
                w.Triangle(k + 1, 1, k + 2, 0, k + 2, 1);
            }
            break;
        case STRIP_XP:
            range(zm, zp, k0, k1);
            for (DWORD k = k0; k + 2 <= k1; k += 2) {
                w.Triangle(k, n - 1, k + 1, n - 1, k, n);
                w.Triangle(k, n, k + 1, n - 1, k + 2, n);
                w.Triangle(k + 1, n - 1, k + 2, n - 1, k + 2, n);
            }
            break;
        case CORNER_TL:
            // Four triangles cover the three squares (0, 0), (0, 1) and (1, 0) and leave out both
            // (0, 1) and (1, 0) as vertices. Square (1, 1) still belongs to the interior. The
            // other corners follow the same plan in their own positions.
            w.Triangle(0, 0, 1, 1, 0, 2);
            w.Triangle(0, 2, 1, 1, 1, 2);
            w.Triangle(0, 0, 2, 0, 1, 1);
            w.Triangle(1, 1, 2, 0, 2, 1);
            break;
        case CORNER_TR:
            w.Triangle(0, n - 2, 1, n - 2, 1, n - 1);
            w.Triangle(0, n - 2, 1, n - 1, 0, n);
            w.Triangle(0, n, 1, n - 1, 2, n);
            w.Triangle(1, n - 1, 2, n - 1, 2, n);
            break;
        case CORNER_BL:
            w.Triangle(n - 2, 0, n - 1, 1, n - 2, 1);
            w.Triangle(n - 2, 0, n, 0, n - 1, 1);
            w.Triangle(n - 1, 1, n, 0, n, 2);
            w.Triangle(n - 1, 1, n, 2, n - 1, 2);
            break;
        case CORNER_BR:
            w.Triangle(n - 2, n - 1, n - 1, n - 1, n - 2, n);
            w.Triangle(n - 2, n, n - 1, n - 1, n, n);
            w.Triangle(n - 1, n - 2, n, n - 2, n - 1, n - 1);
            w.Triangle(n - 1, n - 1, n, n - 2, n, n);
            break;
        default: break;
        }
    }
    return w.GetCount();
}

// The cell as one square of four vertices and six indices. The corner slots refer to the map's
// vertices, not the pool's, and must run row by row, because the square is written with a side of
// 2.
void CLODCell::WriteCornerVertices(WORD* indices, WORD base, SLODOutputVertex* out, const SLODVertex* mapVertices,
                                   ELODVertexCode code) const
{
    OutputRun(code, out, mapVertices, m_corners.data(), m_cornerUV.data(), m_corners.size(), SOpaque{});
    CTriangleWriter w(indices, base, 2);
    w.Square(0, 0, m_byOrientation);
}

void CLODCell::WriteCornerLayerVertices(BYTE layer, WORD* indices, WORD base, SLODOutputVertex* out,
                                        const SLODVertex* mapVertices, ELODVertexCode code) const
{
    // A cell without the layer still writes its four vertices, with zero coordinates and alpha 0,
    // so that the output keeps the fixed size of a square.
    const SLODLayer* l = layer < m_byLayerCount ? &m_layers[layer] : nullptr;
    std::array<SLODTexCoord, 4> uv{};
    for (std::size_t k = 0; k < 4; ++k) uv[k] = l ? l->GetUV(k) : SLODTexCoord{};
    OutputRun(code, out, mapVertices, m_corners.data(), uv.data(), uv.size(),
              [l](std::size_t k) { return AlphaBits(l ? l->GetAlpha(k) : 0); });
    CTriangleWriter w(indices, base, 2);
    w.Square(0, 0, m_byOrientation);
}

// Collects addresses instead of finished vertices; WriteSourcedVertices turns them into output
// later. Heights and colours are read only then, so changes to them show without collecting again,
// but the addresses hold only as long as neither vertex array moves. The base must be the number
// that the cell's first vertex will have in the output.
void CLODCell::AppendBaseSources(const CLODVertexPool* pool, const SLODVertex* mapVertices, WORD base,
                                 std::vector<const SLODVertex*>& sources, std::vector<SLODTexCoord>& uv,
                                 std::vector<WORD>& indices) const
{
    // The vectors may already hold other cells: the new indices start behind theirs.
    const std::size_t at = indices.size();
    if (pool && IsActive()) {
        const SLODVertex* v = pool->GetVertices();
        for (std::size_t i = 0; i < m_grid.size(); ++i) {
            sources.push_back(v + m_grid[i]);
            uv.push_back(GetBaseUV(i));
        }
        DWORD count = 0;
        const WORD* from = IndexPattern(PatternTable(), count);
        indices.resize(at + count);
        for (DWORD i = 0; i < count; ++i) indices[at + i] = static_cast<WORD>(base + from[i]);
        return;
    }
    for (std::size_t k = 0; k < m_corners.size(); ++k) {
        sources.push_back(mapVertices + m_corners[k]);
        uv.push_back(m_cornerUV[k]);
    }
    indices.resize(at + 6);
    // The pointer is taken after the resize, which may have moved the vector's storage.
    CTriangleWriter w(indices.data() + at, base, 2);
    w.Square(0, 0, m_byOrientation);
}

// The opaque form: sources and uv must both hold count entries. The vector path writes in pairs
// and gives the same bytes as the scalar one.
void CLODCell::WriteSourcedVertices(const SLODVertex* const* sources, const SLODTexCoord* uv, std::size_t count,
                                    SLODOutputVertex* out, ELODVertexCode code)
{
#ifdef RYO_LOD_VECTOR_OUTPUT
    if (code == ELODVertexCode::VECTOR) {
        OutputOpaquePairs(out, sources, uv, count);
        return;
    }
#endif
    OutputRun(code, out, SAddressSource{sources}, uv, count, SOpaque{});
}

#ifdef RYO_LOD_VECTOR_OUTPUT
namespace {

// Sixteen indices a register, the rest one by one.
__attribute__((target("avx2"))) void RebaseVector(const WORD* from, std::size_t count, WORD base, WORD* out)
{
    // The 16-bit addition wraps just as the cast to WORD in the scalar loop does, so both paths
    // agree for every base.
    const __m256i add = _mm256_set1_epi16(static_cast<short>(base));
    std::size_t i = 0;
    // Of the 24 indices of an unstitched level-1 cell, 16 go through one register and 8 through
    // the loop below.
    for (; i + 16 <= count; i += 16) {
        const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi16(words, add));
    }
    for (; i < count; ++i) out[i] = static_cast<WORD>(base + from[i]);
}

}  // namespace
#endif

void CLODCell::WriteRebasedIndices(const WORD* from, std::size_t count, WORD base, WORD* out, ELODVertexCode code)
{
#ifdef RYO_LOD_VECTOR_OUTPUT
    if (code == ELODVertexCode::VECTOR) {
        RebaseVector(from, count, base, out);
        return;
    }
#endif
    (void)code;
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<WORD>(base + from[i]);
}

// As AppendBaseSources, with one word of alpha bits added for each source, so that sources, uv and
// alphaBits grow in step. An inactive cell without the layer appends its corners with alpha 0.
void CLODCell::AppendLayerSources(BYTE k, const CLODVertexPool* pool, const SLODVertex* mapVertices, WORD base,
                                  std::vector<const SLODVertex*>& sources, std::vector<SLODTexCoord>& uv,
                                  std::vector<DWORD>& alphaBits, std::vector<WORD>& indices) const
{
    const std::size_t at = indices.size();
    if (pool && IsActive()) {
        DWORD count = 0;
        const WORD* from = IndexPattern(PatternTable(), count);
        indices.resize(at + count);
        for (DWORD i = 0; i < count; ++i) indices[at + i] = static_cast<WORD>(base + from[i]);
        if (k >= m_byLayerCount) return;
        // The vertices as WriteLayerVertices writes them.
        const SLODLayer& layer = m_layers[k];
        const SLODVertex* v = pool->GetVertices();
        const std::size_t n = m_grid.size();
        const SLODTexCoord* uvs = layer.uv.empty() ? layer.cornerUV.data() : layer.uv.data();
        const std::size_t uvCount = layer.uv.empty() ? layer.cornerUV.size() : layer.uv.size();
        for (std::size_t i = 0; i < n; ++i) {
            sources.push_back(v + m_grid[i]);
            uv.push_back(uvCount >= n ? uvs[i] : layer.GetUV(i));
        }
        // The space is made first and then filled in place, behind the alpha bits of the cells
        // before.
        const std::size_t first = alphaBits.size();
        alphaBits.resize(first + n);
        PutLayerAlphaBits(layer, alphaBits.data() + first);
        return;
    }
    const SLODLayer* l = k < m_byLayerCount ? &m_layers[k] : nullptr;
    for (std::size_t c = 0; c < m_corners.size(); ++c) {
        sources.push_back(mapVertices + m_corners[c]);
        uv.push_back(l ? l->GetUV(c) : SLODTexCoord{});
        alphaBits.push_back(AlphaBits(l ? l->GetAlpha(c) : 0));
    }
    indices.resize(at + 6);
    CTriangleWriter w(indices.data() + at, base, 2);
    w.Square(0, 0, m_byOrientation);
}

// Fills one word per grid vertex, with the alpha in the top byte and the rest zero.
// AppendLayerSources uses it for the first filling and RefreshLayerAlphaBits to renew the words
// when the morph has moved on.
void CLODCell::PutLayerAlphaBits(const SLODLayer& layer, DWORD* out) const
{
    const std::size_t n = m_grid.size();
    const std::size_t changes = m_byLevel >= 1 ? layer.alphaChange.size() : 0;
    const BYTE* alphas = layer.alpha.empty() ? layer.cornerAlpha.data() : layer.alpha.data();
    const std::size_t alphaCount = layer.alpha.empty() ? layer.cornerAlpha.size() : layer.alpha.size();
    // The same test as in WriteLayerVertices: the quick loops only if the arrays cover the grid,
    // the checked reads otherwise.
    if (alphaCount >= n && (changes == 0 || changes >= n)) {
        if (changes == 0) {
            for (std::size_t i = 0; i < n; ++i) out[i] = AlphaBits(alphas[i]);
            return;
        }
        for (std::size_t i = 0; i < n; ++i)
            out[i] = AlphaBits(static_cast<BYTE>(static_cast<int>(alphas[i] + layer.alphaChange[i] * m_fMorph)));
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        BYTE alpha = layer.GetAlpha(i);
        if (i < changes) alpha = static_cast<BYTE>(static_cast<int>(alpha + layer.alphaChange[i] * m_fMorph));
        out[i] = AlphaBits(alpha);
    }
}

// Renews a cell's alpha bits in place and returns how many words the cell takes, so that a caller
// can step on to the next cell's. The count matches what AppendLayerSources added only while the
// cell's level, layers and active state are unchanged.
std::size_t CLODCell::RefreshLayerAlphaBits(BYTE k, const CLODVertexPool* pool, DWORD* alphaBits) const
{
    // Corner alphas do not depend on the morph, so nothing is written and the words are only
    // stepped over.
    if (!pool || !IsActive()) return m_corners.size();
    // An active cell without layer k appended no sources, so there are no words to pass.
    if (k >= m_byLayerCount) return 0;
    // Without alpha changes (level 0 or none held) the bits stay.
    if (m_byLevel >= 1 && !m_layers[k].alphaChange.empty()) PutLayerAlphaBits(m_layers[k], alphaBits);
    return m_grid.size();
}

// The blended form. The alpha varies from vertex to vertex, so it goes through the run of single
// vertices and not through the pairs, whose alpha is fixed at 255. Each word of alphaBits may have
// only its top byte set, because it is combined with the colour by OR.
void CLODCell::WriteSourcedVertices(const SLODVertex* const* sources, const SLODTexCoord* uv, const DWORD* alphaBits,
                                    std::size_t count, SLODOutputVertex* out, ELODVertexCode code)
{
    OutputRun(code, out, SAddressSource{sources}, uv, count, [alphaBits](std::size_t i) { return alphaBits[i]; });
}
