/*
 * Draws the terrain cells, sorted by texture record, through a pair of dynamic Direct3D 9 buffers.
 * The render buffer is filled piece by piece: Reserve or Lock hands out memory, the caller writes,
 * and AppendAndDraw unlocks, draws and notes the batch so that Redraw can repeat it. The map
 * renderer collects cells between ResetCovers and the first draw, then derives a draw order and
 * flat vertex and index runs from them. Both are cached behind flags that AddCell and ResetCovers
 * set, so code that changes the covers has to go through these calls.
 */
#include "world/terrain/lodrender.h"

#include <algorithm>

#include "engine3d/device/device.h"
#include "engine3d/resources/textureset.h"
#include "world/terrain/lodmap.h"

namespace {

constexpr DWORD kDynamicWriteOnly = D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY;

template <typename T>
void ReleaseInterface(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

}  // namespace

// ---- CLODRenderBuffer ----------------------------------------------------------

bool CLODRenderBuffer::Create(C3DDevice* device, DWORD vertexCapacity, DWORD triangleCapacity)
{
    m_dwVertexCapacity = vertexCapacity;
    m_dwTriangleCapacity = triangleCapacity;
    return CreateBuffers(device);
}

// A capacity of 0 counts as success with no buffers made. The capacities are stored apart from the
// buffers and survive ReleaseBuffers, so this can be called again after a device reset, before
// which Direct3D 9 requires resources in the default pool to be released.
bool CLODRenderBuffer::CreateBuffers(C3DDevice* device)
{
    ReleaseBuffers();
    if (m_dwVertexCapacity == 0 || m_dwTriangleCapacity == 0) return true;
    if (!device) return false;
    m_pVertices = device->CreateVertexBuffer(m_dwVertexCapacity * sizeof(SLODOutputVertex), kDynamicWriteOnly,
                                             LOD_OUTPUT_FVF, D3DPOOL_DEFAULT);
    m_pIndices =
        device->CreateIndexBuffer(m_dwTriangleCapacity * 6, kDynamicWriteOnly, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    return HasBuffers();
}

void CLODRenderBuffer::ReleaseBuffers()
{
    ReleaseInterface(m_pVertices);
    ReleaseInterface(m_pIndices);
    Reset();
}

// The batches go together with the fill levels, because the next lock discards the memory they
// point into. Marking the buffer dirty keeps Redraw from drawing until it has been filled again.
void CLODRenderBuffer::Reset()
{
    m_bDirty = 1;
    m_bDiscardNext = 1;
    m_dwTrianglesDrawn = m_dwVerticesDrawn = 0;
    m_dwIndicesUsed = m_dwVerticesUsed = 0;
    m_batches.clear();
    m_bBound = false;
}

// Checks the room before locking, so a refusal leaves nothing to unlock. After a true result the
// caller must go on to AppendAndDraw, which does the unlocking.
bool CLODRenderBuffer::Reserve(SLODOutputVertex** vertices, WORD** indices, DWORD vertexCount, DWORD indexCount)
{
    if (vertexCount == 0 && indexCount == 0) return false;
    if (GetVertexRoom() < vertexCount || GetIndexRoom() < indexCount) return false;
    return Lock(vertices, indices);
}

bool CLODRenderBuffer::Lock(SLODOutputVertex** vertices, WORD** indices)
{
    if (!HasBuffers()) return false;
    const bool discard = m_bDiscardNext != 0;
    if (!discard && (GetVertexRoom() == 0 || GetIndexRoom() == 0)) return false;
    // The first lock after a reset discards the old contents; later ones promise not to touch what
    // earlier draws may still be reading, and so start at the fill level. With 100 vertices and
    // 300 indices used, the index lock begins at byte 600.
    const DWORD flags = discard ? D3DLOCK_DISCARD : D3DLOCK_NOOVERWRITE;
    const UINT vertexOffset = discard ? 0 : m_dwVerticesUsed * sizeof(SLODOutputVertex);
    const UINT vertexBytes = (discard ? m_dwVertexCapacity : GetVertexRoom()) * sizeof(SLODOutputVertex);
    const UINT indexOffset = discard ? 0 : m_dwIndicesUsed * sizeof(WORD);
    const UINT indexBytes = (discard ? 3 * m_dwTriangleCapacity : GetIndexRoom()) * sizeof(WORD);
    void* v = nullptr;
    void* i = nullptr;
    if (FAILED(m_pVertices->Lock(vertexOffset, vertexBytes, &v, flags)) || !v) return false;
    if (FAILED(m_pIndices->Lock(indexOffset, indexBytes, &i, flags)) || !i) {
        // Leaves neither buffer locked on failure. The discard flag is cleared further down, after
        // both locks have worked, so a retry discards again.
        m_pVertices->Unlock();
        return false;
    }
    // A discarded buffer hands out its whole memory; the writes start at
    // the fill levels all the same (0 after a reset).
    *vertices = static_cast<SLODOutputVertex*>(v);
    *indices = static_cast<WORD*>(i);
    m_bDiscardNext = 0;
    m_dwLastLockFlags = flags;
    ++m_dwLocks;
    return true;
}

void CLODRenderBuffer::BindBuffers(C3DDevice* device)
{
    device->SetStreamSource(0, m_pVertices, sizeof(SLODOutputVertex));
    device->SetFVF(LOD_OUTPUT_FVF);
    if (IDirect3DDevice9* d = device->GetDevice()) d->SetIndices(m_pIndices);
}

// The indices of a batch count from its own first vertex; baseVertex moves them to where that
// batch lies in the shared buffer.
void CLODRenderBuffer::DrawBatch(C3DDevice* device, const SRenderInfo& batch, bool bindTexture, bool bindBuffers)
{
    if (!device) return;
    if (bindTexture && batch.texture) SetTextureStageFromSet(batch.textureSet, device, 0, 0, 0);
    if (bindBuffers) BindBuffers(device);
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(batch.baseVertex), 0, batch.vertexCount,
                                 batch.startIndex, batch.triangleCount);
}

void CLODRenderBuffer::AppendAndDraw(C3DDevice* device, DWORD vertexCount, DWORD indexCount, C3DResource* texture)
{
    // Direct3D cannot draw from a locked buffer, so both are unlocked first, even when nothing was
    // written.
    if (m_pIndices) m_pIndices->Unlock();
    if (m_pVertices) m_pVertices->Unlock();
    // Never past the buffers, whatever the writer claims.
    vertexCount = std::min(vertexCount, GetVertexRoom());
    indexCount = std::min(indexCount, GetIndexRoom());
    if (indexCount > 0) {
        CTextureSet* set =
            texture ? static_cast<CTextureSet*>(texture->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
        // The batch starts at the fill levels as they were before this append, which is why they
        // are raised after the draw.
        SRenderInfo batch{texture, m_dwVerticesUsed, m_dwIndicesUsed, vertexCount, indexCount / 3, set};
        m_batches.push_back(batch);
        // The buffers are bound with the first batch after a reset and stay bound for the
        // following ones, so nothing else may change stream 0 or the indices between two appends.
        DrawBatch(device, batch, true, !m_bBound);
        m_bBound = device != nullptr;
    }
    m_dwVerticesUsed += vertexCount;
    m_dwIndicesUsed += indexCount;
    m_dwVerticesDrawn += vertexCount;
    m_dwTrianglesDrawn += indexCount / 3;
}

// Repeats the stored batches without writing vertices again. The buffers are bound once up front,
// as other drawing may have replaced them since.
void CLODRenderBuffer::Redraw(C3DDevice* device, bool bindTextures)
{
    if (m_bDirty || !HasBuffers() || !device) return;
    // The batches follow one another on the same buffers.
    if (!m_batches.empty()) BindBuffers(device);
    for (const SRenderInfo& batch : m_batches) DrawBatch(device, batch, bindTextures, false);
}

// ---- CLODMapRenderer ---------------------------------------------------------

void CLODMapRenderer::Init(DWORD entryCount, DWORD highestRecord)
{
    ForgetDrawOrder();
    m_coverKeys.clear();
    m_bCoversNew = true;
    m_entries.assign(entryCount, SLODTextureEntry{});
    m_dwHighest = highestRecord;
    // One list more than the highest record number, so that number is itself a valid index.
    m_covers.assign(std::size_t{highestRecord} + 1, SLODCoverLists{});
}

// Empties the lists but keeps their number. The sources are not marked stale here: Sources
// compares the new keys with the old ones first, so a rebuild with the same cells costs no new
// runs.
void CLODMapRenderer::ResetCovers()
{
    m_bOrderKnown = false;
    m_bCoversNew = true;
    m_coverKeys.clear();
    for (SLODCoverLists& c : m_covers) {
        c.baseCells.clear();
        c.layerCovers.clear();
        c.baseVertices = c.layerVertices = c.baseIndices = c.layerIndices = 0;
    }
}

void CLODMapRenderer::AddCell(CLODCell* cell)
{
    m_bOrderKnown = false;
    m_bCoversNew = true;
    const std::vector<WORD>& grid = cell->GetIndexGrid();
    // The key holds what the written geometry depends on: the cell, the place and size of its
    // grid, its level and its stitch mask. A change in one of these makes Sources build its runs
    // again.
    m_coverKeys.push_back({cell, grid.data(), grid.size(), cell->GetLevel(), cell->GetStitchMask()});
    // An inactive cell is drawn from its corners alone, so it is counted as level 0.
    const BYTE level = cell->IsActive() ? cell->GetLevel() : 0;
    const DWORD v = CellVertexCount(level), i = CellIndexCount(level);
    const DWORD record = cell->GetTextureSlot();
    if (record < m_covers.size()) {
        SLODCoverLists& c = m_covers[record];
        c.baseCells.push_back(cell);
        c.baseVertices += v;
        c.baseIndices += i;
    }
    for (BYTE k = 0; k < cell->GetLayerCount(); ++k) {
        const DWORD layerRecord = cell->GetLayer(k).textureSlot;
        // A record number out of range is skipped for that list alone; the cell can still be drawn
        // through its other records.
        if (layerRecord >= m_covers.size()) continue;
        SLODCoverLists& c = m_covers[layerRecord];
        c.layerCovers.push_back({cell, k});
        c.layerVertices += v;
        c.layerIndices += i;
    }
}

void CLODMapRenderer::EmitBaseCells(DWORD record, const CLODVertexPool* pool, SLODOutputVertex* vertices,
                                    DWORD& vertexCount, WORD* indices, DWORD& indexCount, ELODVertexCode code) const
{
    if (record >= m_covers.size()) return;
    const std::vector<CLODCell*>& cells = m_covers[record].baseCells;
    CLODCell::WriteBaseCells(cells.data(), cells.size(), pool, m_pOwner->vertices.data(), vertices, vertexCount,
                             indices, indexCount, code);
}

void CLODMapRenderer::EmitLayerCovers(DWORD record, const CLODVertexPool* pool, SLODOutputVertex* vertices,
                                      DWORD& vertexCount, WORD* indices, DWORD& indexCount, ELODVertexCode code) const
{
    if (record >= m_covers.size()) return;
    const SLODVertex* mapVertices = m_pOwner->vertices.data();
    for (const SLODRenderCover& cover : m_covers[record].layerCovers) {
        const CLODCell* cell = cover.cell;
        // Taken before the counts move on, so the indices point at the vertices written for this
        // cover. Being 16 bits wide, it needs a vertex count below 65536.
        const auto base = static_cast<WORD>(vertexCount);
        if (pool && cell->IsActive()) {
            indexCount += cell->WriteIndices(indices + indexCount, base);
            vertexCount += cell->WriteLayerVertices(cover.layer, vertices + vertexCount, *pool, code);
        } else {
            // Without a pool or an active grid the cover is a plain square from the map's own
            // vertices: 4 vertices and 6 indices, as the counts below assume.
            cell->WriteCornerLayerVertices(cover.layer, indices + indexCount, base, vertices + vertexCount, mapVertices,
                                           code);
            vertexCount += 4;
            indexCount += 6;
        }
    }
}

// Entries with a record out of range or without cells are left out, so users of the order can
// index m_covers without checking. Entries 0, 1 and 2 with layers are drawn as 2, 1, 0, while base
// entries keep ascending order.
const CLODMapRenderer::SDrawOrder& CLODMapRenderer::DrawOrder() const
{
    if (m_bOrderKnown) return m_order;
    m_order.base.clear();
    m_order.layers.clear();
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        const DWORD record = m_entries[k].recordNumber;
        if (record >= m_covers.size()) continue;
        if (!m_covers[record].baseCells.empty()) m_order.base.push_back(static_cast<DWORD>(k));
        if (!m_covers[record].layerCovers.empty()) m_order.layers.push_back(static_cast<DWORD>(k));
    }
    std::reverse(m_order.layers.begin(), m_order.layers.end());
    m_bOrderKnown = true;
    return m_order;
}

// Returns cached runs and builds them again only when the covers, the pool, its vertex memory, its
// shape revision or the map's vertices have changed. A reference or pointer into the result holds
// until the next rebuild.
const CLODMapRenderer::SSources& CLODMapRenderer::Sources(const CLODVertexPool* pool) const
{
    SSources& s = m_sources;
    const SLODVertex* poolVertices = pool ? pool->GetVertices() : nullptr;
    const DWORD revision = pool ? pool->GetRevision() : 0;
    const DWORD shape = pool ? pool->GetShapeRevision() : 0;
    const SLODVertex* mapVertices = m_pOwner->vertices.data();
    if (m_bCoversNew) {
        // Cover lists made again as they were keep the sources.
        if (!(m_coverKeys == s.covers)) m_bSourcesKnown = false;
        m_bCoversNew = false;
    }
    if (m_bSourcesKnown && s.pool == pool && s.poolVertices == poolVertices && s.shape == shape &&
        s.mapVertices == mapVertices) {
        // When just the revision has moved, the layout still fits and it is enough to read the
        // layer alphas anew.
        if (s.revision != revision) {
            RefreshLayerAlphas(pool);
            s.revision = revision;
        }
        return s;
    }
    for (SRuns* r : {&s.base, &s.layers}) {
        r->sources.clear();
        r->uv.clear();
        r->alphaBits.clear();
        r->indices.clear();
        // All runs are created before filling starts, so the references that start returns stay
        // valid while the other arrays grow.
        r->runs.assign(m_covers.size(), SRun{});
    }
    auto start = [](SRuns& r, std::size_t record) -> SRun& {
        SRun& run = r.runs[record];
        run.firstVertex = static_cast<DWORD>(r.sources.size());
        run.firstIndex = static_cast<DWORD>(r.indices.size());
        return run;
    };
    auto finish = [](SRuns& r, SRun& run) {
        run.vertexCount = static_cast<DWORD>(r.sources.size()) - run.firstVertex;
        run.indexCount = static_cast<DWORD>(r.indices.size()) - run.firstIndex;
    };
    for (std::size_t record = 0; record < m_covers.size(); ++record) {
        SRuns& b = s.base;
        SRun& base = start(b, record);
        for (const CLODCell* cell : m_covers[record].baseCells)
            cell->AppendBaseSources(pool, mapVertices, static_cast<WORD>(b.sources.size() - base.firstVertex),
                                    b.sources, b.uv, b.indices);
        finish(b, base);
        SRuns& l = s.layers;
        SRun& layer = start(l, record);
        for (const SLODRenderCover& cover : m_covers[record].layerCovers)
            cover.cell->AppendLayerSources(cover.layer, pool, mapVertices,
                                           static_cast<WORD>(l.sources.size() - layer.firstVertex), l.sources, l.uv,
                                           l.alphaBits, l.indices);
        finish(l, layer);
    }
    s.covers = m_coverKeys;
    s.shape = shape;
    s.pool = pool;
    s.poolVertices = poolVertices;
    s.revision = revision;
    s.mapVertices = mapVertices;
    m_bSourcesKnown = true;
    ++m_dwSourcesMade;
    return s;
}

// Walks the covers in the order in which Sources laid them out, moving on by the count each cell
// returns. It is correct only while the covers match the built runs, which its caller checks
// first.
void CLODMapRenderer::RefreshLayerAlphas(const CLODVertexPool* pool) const
{
    SRuns& l = m_sources.layers;
    for (std::size_t record = 0; record < m_covers.size(); ++record) {
        std::size_t at = l.runs[record].firstVertex;
        for (const SLODRenderCover& cover : m_covers[record].layerCovers)
            at += cover.cell->RefreshLayerAlphaBits(cover.layer, pool, l.alphaBits.data() + at);
    }
}

void CLODMapRenderer::AppendBaseSlices(DWORD textureNumber, const CLODVertexPool* pool,
                                       std::vector<SBaseSlice>& out) const
{
    const SDrawOrder& order = DrawOrder();
    if (order.base.empty()) return;
    const SRuns& s = Sources(pool).base;
    for (const DWORD k : order.base) {
        const SLODTextureEntry& entry = m_entries[k];
        if (entry.textureNumber != textureNumber) continue;
        const SLODCoverLists& c = m_covers[entry.recordNumber];
        const SRun& run = s.runs[entry.recordNumber];
        // Carries both the counts in the run and the room AddCell reserved; WriteBaseSlices checks
        // against the latter.
        out.push_back({s.sources.data() + run.firstVertex, s.uv.data() + run.firstVertex,
                       s.indices.data() + run.firstIndex, run.vertexCount, run.indexCount, c.baseVertices,
                       c.baseIndices});
    }
}

void CLODMapRenderer::WriteBaseSlices(const SBaseSlice* slices, std::size_t count, SLODOutputVertex* vertices,
                                      DWORD& vertexCount, WORD* indices, DWORD& indexCount, DWORD vertexRoom,
                                      DWORD indexRoom, ELODVertexCode code)
{
    for (std::size_t k = 0; k < count; ++k) {
        const SBaseSlice& slice = slices[k];
        // Stops at the first slice that does not fit, even if a later one would. With room for 100
        // vertices and slices that need 25 and 81, the first is written, 75 remain and the second
        // ends the loop.
        if (slice.vertexRoom > vertexRoom || slice.indexRoom > indexRoom) return;
        vertexRoom -= slice.vertexRoom;
        indexRoom -= slice.indexRoom;
        CLODCell::WriteSourcedVertices(slice.sources, slice.uv, slice.vertexCount, vertices + vertexCount, code);
        CLODCell::WriteRebasedIndices(slice.indices, slice.indexCount, static_cast<WORD>(vertexCount),
                                      indices + indexCount, code);
        vertexCount += slice.vertexCount;
        indexCount += slice.indexCount;
    }
}

void CLODMapRenderer::EmitBaseByTexture(DWORD textureNumber, const CLODVertexPool* pool, SLODOutputVertex* vertices,
                                        DWORD& vertexCount, WORD* indices, DWORD& indexCount, DWORD vertexRoom,
                                        DWORD indexRoom, ELODVertexCode code) const
{
    // m_slices is kept between calls to reuse its memory, so its contents last only until the next
    // call.
    m_slices.clear();
    AppendBaseSlices(textureNumber, pool, m_slices);
    WriteBaseSlices(m_slices.data(), m_slices.size(), vertices, vertexCount, indices, indexCount, vertexRoom, indexRoom,
                    code);
}

// Draws the layers in the reversed entry order, one batch per entry. A false result means the
// buffer ran out or could not be locked; the entries before that point have been drawn already.
bool CLODMapRenderer::EmitLayers(C3DDevice* device, const CLODVertexPool* pool, CLODRenderBuffer& buffer,
                                 ELODVertexCode code) const
{
    const SDrawOrder& order = DrawOrder();
    if (order.layers.empty()) return true;
    const SRuns& s = Sources(pool).layers;
    for (const DWORD k : order.layers) {
        const SLODTextureEntry& entry = m_entries[k];
        const SLODCoverLists& c = m_covers[entry.recordNumber];
        SLODOutputVertex* vertices = nullptr;
        WORD* indices = nullptr;
        if (!buffer.Reserve(&vertices, &indices, c.layerVertices, c.layerIndices)) return false;
        const SRun& run = s.runs[entry.recordNumber];
        CLODCell::WriteSourcedVertices(s.sources.data() + run.firstVertex, s.uv.data() + run.firstVertex,
                                       s.alphaBits.data() + run.firstVertex, run.vertexCount, vertices, code);
        // Rebased by 0, because AppendAndDraw passes the batch's first vertex to Direct3D as the
        // base vertex.
        CLODCell::WriteRebasedIndices(s.indices.data() + run.firstIndex, run.indexCount, 0, indices, code);
        buffer.AppendAndDraw(device, run.vertexCount, run.indexCount, entry.texture);
    }
    return true;
}
