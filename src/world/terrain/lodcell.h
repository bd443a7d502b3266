// Terrain cells of the sea world's level-of-detail land.
//
// A tile is a grid of square cells. Each cell is a regular grid of
// (2^L + 1) x (2^L + 1) vertices, L from 0 (its four corners, as loaded) up
// to the terrain's level count (at most 3). The vertices of all active cells
// live in one shared vertex pool, so neighbouring cells, also across tiles,
// share the vertices of their common edges and corners; cells hold 16-bit
// pool slots in their index grids.
//
// Finer levels are made up at run time: every square splits into four, and
// each new vertex morphs from the exact midpoint of its parents to a target
// made by a positional noise or a four-point smoothing rule. Each cell
// records which edge neighbours are one level coarser, and its triangle list
// leaves out the edge midpoints those neighbours do not have, so that no
// cracks open between levels.
//
// Grid directions: columns run along x, rows along z; row 0 is the z- side,
// column 0 the x- side.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "d3d9/d3dx9.h"
#include "win32/windef.h"
#include "world/terrain/lodgeometry.h"

// The values the terrain object sets for all of its cells and maps.
struct SLODTerrainValues {
    BYTE levelCount = 3;                    // extra detail levels a cell may gain (0 to 3)
    float levelZeroDistance = 500000.0f;    // a cell nearer than this wants level 1 or more
    float activationDistance = 2560000.0f;  // cells nearer than this are active
    float worldExtentX = 1.0f;              // period of the noise in x and z
    float worldExtentZ = 1.0f;
    float noiseScale = 0.1f;  // displacement scale of synthesised vertices
    float dropStart = 800000.0f;
    float dropEnd = 1200000.0f;
    float dropDepth = 100000.0f;
    BOOL reflectionMode = FALSE;

    bool operator==(const SLODTerrainValues&) const = default;
};

// The noise period the terrain object uses in x and z.
inline constexpr float LOD_WORLD_EXTENT = 2560000.0f;

// A vertex of the pool or of a map's own vertex array.
struct SLODVertex {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    BYTE blue = 0, green = 0, red = 0;
    BYTE spare = 0;              // fills the colour's fourth byte, always 0
    float displayHeight = 0.0f;  // y less the horizon drop, written every frame
};

struct SLODTexCoord {
    float u = 0.0f, v = 0.0f;
};

// A texture layer of a cell: per grid vertex its alpha, the part of the
// alpha still morphing in, and its texture coordinates. At level 0 the four
// corners are kept in place (nothing morphs there); the per-vertex arrays
// exist from level 1 on.
struct SLODLayer {
    BYTE textureSlot = 0;
    std::array<BYTE, 4> cornerAlpha{};
    std::array<SLODTexCoord, 4> cornerUV{};
    std::vector<BYTE> alpha;
    std::vector<float> alphaChange;
    std::vector<SLODTexCoord> uv;

    // The alpha and texture coordinates of grid vertex i at the cell's level.
    BYTE GetAlpha(std::size_t i) const
    {
        if (alpha.empty()) return i < 4 ? cornerAlpha[i] : 0;
        return i < alpha.size() ? alpha[i] : 0;
    }
    SLODTexCoord GetUV(std::size_t i) const
    {
        if (uv.empty()) return i < 4 ? cornerUV[i] : SLODTexCoord{};
        return i < uv.size() ? uv[i] : SLODTexCoord{};
    }
};

// The morph of one vertex added by the last refinement.
struct SLODMorph {
    WORD slot = 0;
    float start[3] = {};
    float target[3] = {};
    float startNormal[3] = {};
    float targetNormal[3] = {};
    BYTE startBlue = 0, startGreen = 0, startRed = 0;
    float changeRed = 0.0f, changeGreen = 0.0f, changeBlue = 0.0f;
};
using LODMorphArray = std::vector<SLODMorph>;

// One segment of a coastline.
struct SLODSegment {
    D3DXVECTOR3 first{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 second{0.0f, 0.0f, 0.0f};
};

// The output vertex of the terrain's dynamic buffers (position, normal,
// diffuse colour, one texture coordinate set: 36 bytes).
struct SLODOutputVertex {
    float x, y, z;
    float nx, ny, nz;
    DWORD color;  // blue, green, red, alpha bytes in memory order
    float u, v;
};
static_assert(sizeof(SLODOutputVertex) == 36, "the output vertex is 36 bytes");
inline constexpr DWORD LOD_OUTPUT_FVF = 0x152;

// How the cells convert their vertices into the output format: one word at
// a time, or one vertex per 256-bit vector register with the processor's
// AVX2 instructions. Both write the same bytes; the vector form runs only
// where the processor has them.
enum class ELODVertexCode : BYTE { SCALAR, VECTOR };
// VECTOR where the processor has the instructions (and the build can use
// them), else SCALAR.
ELODVertexCode LODVertexCodeForProcessor();

// The shared vertex pool. A free slot reads y = -1,000,005 (readers of the
// vertex array skip y <= -1,000,000); which slots are in use is kept beside
// the vertices, so that no height, however low, frees a slot. Slots are
// 16-bit in the cells' index grids, so the pool never holds more than 65536
// slots.
class CLODVertexPool {
public:
    static constexpr DWORD MAX_SLOTS = 65536;
    static constexpr float FREE_Y = -1000000.0f;
    static constexpr float RELEASED_Y = -1000005.0f;
    static constexpr DWORD NO_SLOT = 0xFFFFFFFFu;

    // Frees any previous array; capacity 0 fails. The capacity is cut to
    // MAX_SLOTS. Every slot starts free.
    bool Create(DWORD capacity);
    // Every slot free again as Create leaves it, the capacity kept; only
    // the slots handed out since Create or the last Reset are rewritten.
    void Reset();
    void Free();
    // The first free slot at or after start (used + 1); NO_SLOT when none.
    DWORD Allocate(DWORD start);
    void Release(DWORD slot);
    // Slot becomes the midpoint of slots a and b (colour bytes rounded down).
    void SetMidpoint(DWORD slot, DWORD a, DWORD b);
    void Interpolate(const SLODMorph* records, std::size_t count, float factor);
    void ApplyTargets(const SLODMorph* records, std::size_t count);
    // Moves every used slot in x and z.
    void Translate(float dx, float dz);

    DWORD GetCapacity() const { return m_dwCapacity; }
    DWORD GetUsed() const { return m_dwUsed; }
    DWORD GetFree() const { return m_dwCapacity - m_dwUsed; }
    bool IsFree(DWORD slot) const { return slot >= m_dwCapacity || !m_used[slot]; }
    SLODVertex& operator[](DWORD slot) { return m_vertices[slot]; }
    const SLODVertex& operator[](DWORD slot) const { return m_vertices[slot]; }
    const SLODVertex* GetVertices() const { return m_vertices.data(); }
    // Grows with every change to the slots other than a morph and with
    // every change to the cells that use them (levels, activation, morph
    // factors), never going back: per-frame work whose inputs have not
    // changed since it last ran at a revision need not run again.
    DWORD GetRevision() const { return m_dwRevision; }
    void Touch()
    {
        ++m_dwRevision;
        ++m_dwShapeRevision;
    }
    // A change of a cell's morph factor alone: the revision grows, the
    // shape revision (which slots and cells there are, their levels and
    // places) stays.
    void TouchMorph() { ++m_dwRevision; }
    DWORD GetShapeRevision() const { return m_dwShapeRevision; }
    // A new mark for a pass over shared slots (never 0), and whether a slot
    // is first met in it (it is marked then).
    DWORD NextPass();
    bool FirstInPass(DWORD slot, DWORD pass)
    {
        if (m_passes[slot] == pass) return false;
        m_passes[slot] = pass;
        return true;
    }

private:
    std::vector<SLODVertex> m_vertices;
    std::vector<bool> m_used;
    std::vector<DWORD> m_passes;
    DWORD m_dwPass = 0;
    DWORD m_dwRevision = 0;
    DWORD m_dwShapeRevision = 0;
    DWORD m_dwCapacity = 0;
    DWORD m_dwReach = 0;      // one past the highest slot handed out
    DWORD m_dwFirstFree = 0;  // every slot below it is in use
    DWORD m_dwUsed = 0;
};

// A map's colour palette for synthesised vertices: colours picked by a
// cumulative percentage.
class CRandomPalette {
public:
    virtual ~CRandomPalette() = default;
    // colours: count x 3 bytes blue, green, red; thresholds: count values.
    // count <= 0 leaves the palette empty.
    void SetEntries(int count, float scale, const BYTE* colours, const int* thresholds);
    // The colour (blue, green, red, 255 from the low byte up) of value mod 100.
    DWORD Pick(int value) const;
    int GetCount() const { return m_nCount; }
    float GetScale() const { return m_fScale; }

private:
    float m_fScale = 0.5f;
    int m_nCount = 0;
    std::vector<DWORD> m_colours;
    std::vector<int> m_thresholds;
};

// The terrain noise at (x, z): 0 .. 32767, periodic with the world extent.
int LODNoise(float x, float z, const SLODTerrainValues& values);

class CLODCell;

// What the tile loader gives a cell as it builds it: the map's palette, the
// neighbours inside the tile (z-, z+, x-, x+, then the diagonal ones), the
// centre, the corner indices into the map's vertices, the base texture with
// its corner coordinates, the synthesis flags and the orientation.
struct SLODCellSetup {
    CRandomPalette* palette = nullptr;
    std::array<CLODCell*, 8> neighbours{};
    D3DXVECTOR3 centre{0.0f, 0.0f, 0.0f};
    std::array<WORD, 4> corners{};
    std::array<SLODTexCoord, 4> uv{};
    BYTE texture = 0;
    BYTE flags = 0;
    BYTE orientation = 1;
};

class CLODCell {
public:
    // Edge neighbours, then the diagonal ones.
    enum ENeighbour { ZM = 0, ZP, XM, XP, XM_ZM, XP_ZM, XM_ZP, XP_ZP, NEIGHBOUR_COUNT };
    // Sides of the edge morph arrays.
    enum ESide { SIDE_XM = 0, SIDE_ZM, SIDE_ZP, SIDE_XP, SIDE_COUNT };
    // Stitch mask bits: which edge neighbour is coarser.
    enum : BYTE { MASK_ZM = 1, MASK_XM = 2, MASK_XP = 4, MASK_ZP = 8 };
    // The synthesis flag bits.
    enum : BYTE {
        FLAG_ALPHA_NOISE = 1,
        FLAG_ALPHA_NEGATE = 2,
        FLAG_SMOOTH = 4,
        FLAG_AMPLITUDE = 24,
        FLAG_NEGATE = 32,
        FLAG_ALONG_NORMAL = 64
    };
    static constexpr BYTE MAX_LEVEL = 3;
    enum ECorner { TOP_LEFT = 0, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT };

    CLODCell() = default;
    // A level-0 cell as the tile loader builds it, written once.
    explicit CLODCell(const SLODCellSetup& setup)
        : m_centre(setup.centre), m_byTexture(setup.texture), m_byFlags(setup.flags),
          m_byOrientation(setup.orientation), m_corners(setup.corners), m_pPalette(setup.palette),
          m_pNeighbours(setup.neighbours), m_cornerUV(setup.uv)
    {}
    CLODCell(const CLODCell&) = delete;
    CLODCell& operator=(const CLODCell&) = delete;
    ~CLODCell() = default;

    // Frees every array and clears the neighbours, mask, level, visibility
    // and morph factor.
    void Release();

    // Set up by the tile loader.
    void SetPalette(CRandomPalette* palette) { m_pPalette = palette; }
    void SetCorners(WORD topLeft, WORD topRight, WORD bottomLeft, WORD bottomRight);
    void SetOrientation(BYTE orientation) { m_byOrientation = orientation; }
    void SetCentre(const D3DXVECTOR3& centre) { m_centre = centre; }
    void SetTextureSlot(BYTE slot) { m_byTexture = slot; }
    void SetSynthesisFlags(BYTE flags) { m_byFlags = flags; }
    void SetBaseUVs(const SLODTexCoord uv[4]);
    // Layers at level 0 (four corners each).
    void SetLayerCount(BYTE count);
    SLODLayer& GetLayer(BYTE k) { return m_layers[k]; }
    const SLODLayer& GetLayer(BYTE k) const { return m_layers[k]; }
    BYTE GetLayerCount() const { return m_byLayerCount; }
    void SetNeighbour(int which, CLODCell* cell) { m_pNeighbours[which] = cell; }
    CLODCell* GetNeighbour(int which) const { return m_pNeighbours[which]; }

    // Activation: a level-0 index grid whose corners are shared with active
    // neighbours and otherwise copied from the map's vertices into new pool
    // slots. Without room in the pool the cell stays inactive.
    void Activate(CLODVertexPool& pool, const SLODVertex* mapVertices);
    // Releases the corner slots no neighbour can share; level 0 only.
    void Deactivate(CLODVertexPool& pool);
    bool CanCoarsen() const;
    void UpdateStitchMask();
    void ApplyMorph(CLODVertexPool& pool) const;
    float GetEdgeMorphFactor(const CLODCell* neighbour) const;
    // With a pass mark (CLODVertexPool::NextPass), a slot that another cell
    // already dropped in that pass is left alone.
    void ApplyHorizonDrop(CLODVertexPool& pool, const D3DXVECTOR3& camera, const SLODTerrainValues& values,
                          DWORD pass = 0) const;
    void Translate(float dx, float dz);

    // One level up; false (nothing changed) when an edge neighbour is
    // coarser or inactive, the pool lacks room or the level is the highest.
    bool Refine(CLODVertexPool& pool, const SLODTerrainValues& values);
    // One level down; only when CanCoarsen and the level is at least 1.
    void Coarsen(CLODVertexPool& pool);

    // Output of the base and of a layer into the 36-byte vertex format, and
    // of the triangle list for the level and stitch mask.
    DWORD WriteBaseVertices(SLODOutputVertex* out, const CLODVertexPool& pool,
                            ELODVertexCode code = LODVertexCodeForProcessor()) const;
    DWORD WriteLayerVertices(BYTE layer, SLODOutputVertex* out, const CLODVertexPool& pool,
                             ELODVertexCode code = LODVertexCodeForProcessor()) const;
    DWORD WriteIndices(WORD* out, WORD base) const;
    // Cells one after another at the counts, which advance: with a pool an
    // active cell writes its patch (indices, then vertices), any other cell
    // its four corners from the map's vertices and two triangles.
    static void WriteBaseCells(const CLODCell* const* cells, std::size_t count, const CLODVertexPool* pool,
                               const SLODVertex* mapVertices, SLODOutputVertex* vertices, DWORD& vertexCount,
                               WORD* indices, DWORD& indexCount, ELODVertexCode code = LODVertexCodeForProcessor());
    // The level-0 form without a pool: the corners from the map's vertices.
    void WriteCornerVertices(WORD* indices, WORD base, SLODOutputVertex* out, const SLODVertex* mapVertices,
                             ELODVertexCode code = LODVertexCodeForProcessor()) const;
    void WriteCornerLayerVertices(BYTE layer, WORD* indices, WORD base, SLODOutputVertex* out,
                                  const SLODVertex* mapVertices,
                                  ELODVertexCode code = LODVertexCodeForProcessor()) const;
    // What WriteBaseCells writes for this cell, as sources: the addresses
    // of its vertices (in the pool or the map's vertices) and their texture
    // coordinates, appended, and its indices from base, appended.
    void AppendBaseSources(const CLODVertexPool* pool, const SLODVertex* mapVertices, WORD base,
                           std::vector<const SLODVertex*>& sources, std::vector<SLODTexCoord>& uv,
                           std::vector<WORD>& indices) const;
    // The same for layer k of the cell as WriteIndices with WriteLayerVertices
    // (with a pool, active) or WriteCornerLayerVertices write it, with the
    // alpha bits of every vertex.
    void AppendLayerSources(BYTE k, const CLODVertexPool* pool, const SLODVertex* mapVertices, WORD base,
                            std::vector<const SLODVertex*>& sources, std::vector<SLODTexCoord>& uv,
                            std::vector<DWORD>& alphaBits, std::vector<WORD>& indices) const;
    // Writes again the alpha bits that AppendLayerSources appended for layer
    // k (those a morph changes); the number of vertices it appended.
    std::size_t RefreshLayerAlphaBits(BYTE k, const CLODVertexPool* pool, DWORD* alphaBits) const;
    // Writes such sources as count vertices of the buffer format (opaque, or
    // with alpha bits alphaBits[i]), and count indices with base added.
    static void WriteSourcedVertices(const SLODVertex* const* sources, const SLODTexCoord* uv, std::size_t count,
                                     SLODOutputVertex* out, ELODVertexCode code = LODVertexCodeForProcessor());
    static void WriteSourcedVertices(const SLODVertex* const* sources, const SLODTexCoord* uv, const DWORD* alphaBits,
                                     std::size_t count, SLODOutputVertex* out,
                                     ELODVertexCode code = LODVertexCodeForProcessor());
    static void WriteRebasedIndices(const WORD* from, std::size_t count, WORD base, WORD* out,
                                    ELODVertexCode code = LODVertexCodeForProcessor());

    // Where the segment from start to end first meets the cell's surface
    // (active cells; vertices are the pool's).
    bool HitTest(SLODPointHit& hit, const SLODVertex* vertices, const SLODLine& segment) const;
    // Appends the contour of the cell at height level; the number appended.
    // With levelCount 0 the vertices are the map's and the cell's corners
    // are used.
    int GetCoastSegments(std::vector<SLODSegment>& out, float level, const SLODVertex* vertices, BYTE levelCount) const;

    bool IsActive() const { return !m_grid.empty(); }
    BYTE GetLevel() const { return m_byLevel; }
    BYTE GetStitchMask() const { return m_byMask; }
    float GetMorphFactor() const { return m_fMorph; }
    void SetMorphFactor(float f) { m_fMorph = f; }
    bool IsVisible() const { return m_bVisible != 0; }
    void SetVisible(bool visible) { m_bVisible = visible ? 1 : 0; }
    const D3DXVECTOR3& GetCentre() const { return m_centre; }
    BYTE GetTextureSlot() const { return m_byTexture; }
    BYTE GetSynthesisFlags() const { return m_byFlags; }
    BYTE GetOrientation() const { return m_byOrientation; }
    WORD GetCorner(int corner) const { return m_corners[corner]; }
    // Vertices per side of the grid: 2^L + 1.
    DWORD GetSide() const { return (1u << m_byLevel) + 1; }
    const std::vector<WORD>& GetIndexGrid() const { return m_grid; }
    // The base texture coordinates of grid vertex i.
    SLODTexCoord GetBaseUV(std::size_t i) const
    {
        if (!m_detail) return i < 4 ? m_cornerUV[i] : SLODTexCoord{};
        return i < m_detail->uv.size() ? m_detail->uv[i] : SLODTexCoord{};
    }
    const LODMorphArray& GetInteriorMorphs() const;
    // The edge array the cell holds on a side (null when none).
    const LODMorphArray* GetEdgeMorphs(int side) const { return m_detail ? m_detail->edges[side].get() : nullptr; }

private:
    struct SNewVertex;
    // The triangle list for the level, stitch mask and orientation.
    DWORD GeneratePattern(WORD* out, WORD base) const;
    // The bodies of WriteIndices and WriteBaseVertices, for the writers of
    // runs of cells beside them.
    DWORD PutIndices(const WORD* table, WORD* out, WORD base) const;
    DWORD PutBaseVertices(SLODOutputVertex* out, const CLODVertexPool& pool, ELODVertexCode code) const;
    // The same list as built once for all cells (from base 0).
    const WORD* IndexPattern(const WORD* table, DWORD& count) const;
    // The alpha bits of the layer's grid vertices at the cell's morph (an
    // active cell's, one per grid vertex).
    void PutLayerAlphaBits(const SLODLayer& layer, DWORD* out) const;
    static const WORD* PatternTable();
    bool CanRefine(const CLODVertexPool& pool) const;
    void FinishMorph(CLODVertexPool& pool);
    void Subdivide();
    void Shrink();
    void ReleaseNewestLevel(CLODVertexPool& pool);
    void FreeMorphRecords();
    void BuildMorphRecords(const CLODVertexPool& pool);
    // The final height of a pool slot: a target when a record of this cell
    // or of an edge neighbour still morphs it.
    float FinalHeight(const CLODVertexPool& pool, WORD slot) const;
    bool HitBlock(SLODPointHit& hit, const SLODVertex* v, const SLODLine& segment, DWORD c0, DWORD r0, DWORD c1,
                  DWORD r1) const;

    // What a cell needs only above level 0: the base texture coordinates of
    // every grid vertex and the morph records of the newest level. Cells
    // are many and mostly at level 0, so this stays out of the cell.
    struct SDetail {
        std::vector<SLODTexCoord> uv;
        LODMorphArray interior;
        std::array<std::unique_ptr<LODMorphArray>, SIDE_COUNT> edges;
    };
    // The edge array a cell holds on a side (null when it holds none).
    static std::unique_ptr<LODMorphArray>* EdgeSlot(CLODCell* cell, int side)
    {
        return cell && cell->m_detail ? &cell->m_detail->edges[side] : nullptr;
    }

    // What the per-frame passes read of every cell comes first, so that a
    // pass over the cells that skips most of them reads one cache line of
    // each.
    std::vector<WORD> m_grid;
    D3DXVECTOR3 m_centre{0.0f, 0.0f, 0.0f};
    float m_fMorph = 0.0f;
    BYTE m_byLevel = 0;
    BYTE m_bVisible = 0;
    BYTE m_byMask = 0;
    BYTE m_byTexture = 0;
    BYTE m_byLayerCount = 0;
    BYTE m_byFlags = 0;
    BYTE m_byOrientation = 1;
    std::array<WORD, 4> m_corners{};
    std::unique_ptr<SDetail> m_detail;  // level 1 and above
    CRandomPalette* m_pPalette = nullptr;
    std::array<CLODCell*, NEIGHBOUR_COUNT> m_pNeighbours{};
    static_assert(NEIGHBOUR_COUNT == std::tuple_size_v<decltype(SLODCellSetup::neighbours)>);
    // The base texture coordinates of the four corners (level 0).
    std::array<SLODTexCoord, 4> m_cornerUV{};
    std::unique_ptr<SLODLayer[]> m_layers;
};
