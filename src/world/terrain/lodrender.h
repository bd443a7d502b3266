// The terrain's drawing by texture: each tile's cover lists (the visible
// cells whose base texture is a record, and the layers that use it) and the
// recording render buffer, a pair of dynamic vertex and index buffers that
// keeps every drawn batch so that later passes of the frame draw the same
// batches again without writing them.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "win32/windef.h"
#include "world/terrain/lodcell.h"

class C3DDevice;
class C3DResource;
class CTextureSet;

class CLODRenderBuffer {
public:
    struct SRenderInfo {
        C3DResource* texture = nullptr;
        DWORD baseVertex = 0, startIndex = 0, vertexCount = 0, triangleCount = 0;
        CTextureSet* textureSet = nullptr;  // the texture's set, found as the batch is recorded
    };

    CLODRenderBuffer() = default;
    CLODRenderBuffer(const CLODRenderBuffer&) = delete;
    CLODRenderBuffer& operator=(const CLODRenderBuffer&) = delete;
    ~CLODRenderBuffer() { ReleaseBuffers(); }

    bool Create(C3DDevice* device, DWORD vertexCapacity, DWORD triangleCapacity);
    // Releases the old buffers; true when both exist or a capacity is 0.
    bool CreateBuffers(C3DDevice* device);
    void ReleaseBuffers();
    // A new frame: the next lock discards, nothing is recorded.
    void Reset();
    // Locks room for the counts; false when they do not fit or are both 0.
    bool Reserve(SLODOutputVertex** vertices, WORD** indices, DWORD vertexCount, DWORD indexCount);
    // Locks the free part of both buffers (the whole buffers, discarded, on
    // the first lock after a reset).
    bool Lock(SLODOutputVertex** vertices, WORD** indices);
    // A pass starts writing batches: the first batch it draws binds the
    // buffers, the later ones find them bound.
    void BeginBatches() { m_bBound = false; }
    // Unlocks; a batch with indices is recorded and drawn.
    void AppendAndDraw(C3DDevice* device, DWORD vertexCount, DWORD indexCount, C3DResource* texture);
    // Draws the recorded batches again.
    void Redraw(C3DDevice* device, bool bindTextures);

    bool HasBuffers() const { return m_pVertices && m_pIndices; }
    bool IsDirty() const { return m_bDirty != 0; }
    void SetFilled() { m_bDirty = 0; }
    DWORD GetVertexCapacity() const { return m_dwVertexCapacity; }
    DWORD GetTriangleCapacity() const { return m_dwTriangleCapacity; }
    DWORD GetVerticesUsed() const { return m_dwVerticesUsed; }
    DWORD GetIndicesUsed() const { return m_dwIndicesUsed; }
    DWORD GetVertexRoom() const { return m_dwVertexCapacity - m_dwVerticesUsed; }
    DWORD GetIndexRoom() const { return 3 * m_dwTriangleCapacity - m_dwIndicesUsed; }
    const std::vector<SRenderInfo>& GetBatches() const { return m_batches; }
    // The lock flags of the last successful lock (for the frame's checks).
    DWORD GetLastLockFlags() const { return m_dwLastLockFlags; }
    DWORD GetLockCount() const { return m_dwLocks; }

private:
    void BindBuffers(C3DDevice* device);
    void DrawBatch(C3DDevice* device, const SRenderInfo& batch, bool bindTexture, bool bindBuffers);

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    DWORD m_dwTrianglesDrawn = 0, m_dwVerticesDrawn = 0;
    DWORD m_dwVertexCapacity = 0, m_dwTriangleCapacity = 0;
    DWORD m_bDirty = 1;
    DWORD m_dwIndicesUsed = 0, m_dwVerticesUsed = 0;
    DWORD m_bDiscardNext = 1;
    std::vector<SRenderInfo> m_batches;  // keeps its room from frame to frame
    DWORD m_dwLastLockFlags = 0;
    DWORD m_dwLocks = 0;
    bool m_bBound = false;  // by a batch since BeginBatches or the reset
};

// A texture entry of a tile's renderer.
struct SLODTextureEntry {
    C3DResource* texture = nullptr;
    DWORD recordNumber = 0;
    DWORD textureNumber = 0;  // the grid texture id
};

class CLODMap;

class CLODMapRenderer {
public:
    struct SLODRenderCover {
        CLODCell* cell = nullptr;
        BYTE layer = 0;
    };
    struct SLODCoverLists {
        std::vector<CLODCell*> baseCells;
        std::vector<SLODRenderCover> layerCovers;
        DWORD baseVertices = 0, layerVertices = 0, baseIndices = 0, layerIndices = 0;
    };

    explicit CLODMapRenderer(CLODMap* owner) : m_pOwner(owner) {}

    void Init(DWORD entryCount, DWORD highestRecord);
    void ResetCovers();
    void AddCell(CLODCell* cell);
    // With a pool the cells write their patches; without one (levels of
    // detail off) their corners from the tile's vertices.
    // The vertices are converted by code (CLODCell's output).
    void EmitBaseCells(DWORD record, const CLODVertexPool* pool, SLODOutputVertex* vertices, DWORD& vertexCount,
                       WORD* indices, DWORD& indexCount, ELODVertexCode code = LODVertexCodeForProcessor()) const;
    void EmitLayerCovers(DWORD record, const CLODVertexPool* pool, SLODOutputVertex* vertices, DWORD& vertexCount,
                         WORD* indices, DWORD& indexCount, ELODVertexCode code = LODVertexCodeForProcessor()) const;
    void EmitBaseByTexture(DWORD textureNumber, const CLODVertexPool* pool, SLODOutputVertex* vertices,
                           DWORD& vertexCount, WORD* indices, DWORD& indexCount, DWORD vertexRoom, DWORD indexRoom,
                           ELODVertexCode code = LODVertexCodeForProcessor()) const;
    bool EmitLayers(C3DDevice* device, const CLODVertexPool* pool, CLODRenderBuffer& buffer,
                    ELODVertexCode code = LODVertexCodeForProcessor()) const;

    // What EmitBaseByTexture writes, taken apart: for each texture entry of
    // the grid texture, in draw order, its vertex sources, coordinates and
    // indices (from its first vertex) and the room its cover lists count.
    // The slices hold while GetSourcesMade stays the same.
    struct SBaseSlice {
        const SLODVertex* const* sources = nullptr;
        const SLODTexCoord* uv = nullptr;
        const WORD* indices = nullptr;
        DWORD vertexCount = 0, indexCount = 0, vertexRoom = 0, indexRoom = 0;
    };
    void AppendBaseSlices(DWORD textureNumber, const CLODVertexPool* pool, std::vector<SBaseSlice>& out) const;
    // Writes slices as EmitBaseByTexture writes their entries.
    static void WriteBaseSlices(const SBaseSlice* slices, std::size_t count, SLODOutputVertex* vertices,
                                DWORD& vertexCount, WORD* indices, DWORD& indexCount, DWORD vertexRoom, DWORD indexRoom,
                                ELODVertexCode code = LODVertexCodeForProcessor());
    // How many times the sources were made (made again first if they no
    // longer hold).
    DWORD GetSourcesMade(const CLODVertexPool* pool) const
    {
        Sources(pool);
        return m_dwSourcesMade;
    }

    std::vector<SLODTextureEntry>& GetEntries()
    {
        ForgetDrawOrder();
        return m_entries;
    }
    const std::vector<SLODTextureEntry>& GetEntries() const { return m_entries; }
    const SLODCoverLists* GetCovers(DWORD record) const
    {
        return record < m_covers.size() ? &m_covers[record] : nullptr;
    }
    DWORD GetHighestRecord() const { return m_dwHighest; }

    // The counts a cell at level adds: (2^L + 1)^2 vertices, 6 x 4^L indices.
    static DWORD CellVertexCount(BYTE level) { return ((1u << level) + 1) * ((1u << level) + 1); }
    static DWORD CellIndexCount(BYTE level) { return 6u << (2 * level); }

private:
    // The entries (indices) whose record has base cells to draw, in entry
    // order, and those whose record has layer covers, last entry first:
    // found once for the cover lists as they are.
    struct SDrawOrder {
        std::vector<DWORD> base, layers;
    };
    const SDrawOrder& DrawOrder() const;
    // The base cells and the layer covers of every record as sources
    // (CLODCell::AppendBaseSources, AppendLayerSources), one run after
    // another, so that filling the buffers reads no cell: made once for the
    // cover lists as they are, the pool's revision and where the vertices
    // lie. They hold for the same covers while the pool's shape revision
    // stays; a morph alone writes the layers' alpha bits again.
    struct SRun {
        DWORD firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
    };
    struct SRuns {
        std::vector<const SLODVertex*> sources;
        std::vector<SLODTexCoord> uv;
        std::vector<DWORD> alphaBits;  // the layers' only
        std::vector<WORD> indices;     // from the run's first vertex
        std::vector<SRun> runs;        // by record
    };
    // What a cell added to the cover lists was, as far as its sources go.
    struct SCoverKey {
        const CLODCell* cell = nullptr;
        const WORD* grid = nullptr;
        std::size_t gridSize = 0;
        BYTE level = 0, mask = 0;
        bool operator==(const SCoverKey&) const = default;
    };
    struct SSources {
        SRuns base, layers;
        std::vector<SCoverKey> covers;
        DWORD shape = 0;
        const CLODVertexPool* pool = nullptr;
        const SLODVertex* poolVertices = nullptr;
        const SLODVertex* mapVertices = nullptr;
        DWORD revision = 0;
    };
    const SSources& Sources(const CLODVertexPool* pool) const;
    void RefreshLayerAlphas(const CLODVertexPool* pool) const;
    void ForgetDrawOrder()
    {
        m_bOrderKnown = false;
        m_bSourcesKnown = false;
    }

    std::vector<SLODCoverLists> m_covers;
    std::vector<SLODTextureEntry> m_entries;
    mutable SDrawOrder m_order;
    mutable bool m_bOrderKnown = false;
    mutable SSources m_sources;
    mutable bool m_bSourcesKnown = false;
    // The cells added since the last reset of the covers, and whether they
    // are still to be held against those of the sources.
    std::vector<SCoverKey> m_coverKeys;
    mutable bool m_bCoversNew = true;
    mutable DWORD m_dwSourcesMade = 0;
    mutable std::vector<SBaseSlice> m_slices;  // EmitBaseByTexture's, with their room
    DWORD m_dwHighest = 0;
    CLODMap* m_pOwner;
};
