// One tile of the sea world's terrain in the terrain's window: its cells
// over the tile's own vertices (lodtile.h), the neighbour links of its
// border cells into the adjacent tiles, the quadtree that culls it and
// answers segment tests, the height query, the per-frame level selection
// and the cover lists it draws from. The tile with its landmarks and the
// device link is CRyLODMap.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "engine3d/device/device.h"
#include "world/terrain/lodlandmark.h"
#include "world/terrain/lodrender.h"
#include "world/terrain/lodtile.h"

class CLODMap : public CLODTileGeometry {
public:
    CLODMap();
    virtual ~CLODMap() = default;

    // The terrain height at (x, z); the pool's vertices serve cells above
    // level 0. False where no cell covers the point.
    virtual bool GetHeight(float x, float z, float& height, const SLODVertex* pool) const;
    // The first terrain hit of the segment (kind 1).
    virtual bool HitTest(SLODHit& hit, const SLODVertex* pool, const SLODLine& segment) const;

    // The renderer's table from the loaded texture entries, then the
    // quadtree and the corner codes.
    void BuildQuadtree();
    // Links the border cells both ways to the eight adjacent tiles (each may
    // be null).
    void LinkNeighbourTiles(CLODMap* nw, CLODMap* n, CLODMap* ne, CLODMap* w, CLODMap* e, CLODMap* sw, CLODMap* s,
                            CLODMap* se);
    // Every cell back to level 0 and out of the pool, the border links
    // undone and the arrays freed.
    void Unload(CLODVertexPool* pool);
    virtual void Translate(float dx, float dz);
    // One sweep of level selection; false when a refinement failed.
    bool UpdateLevels(const D3DXVECTOR3& camera, CLODVertexPool& pool, const SLODTerrainValues& values);
    // The morph and the stitching of the active cells, and the horizon drop.
    void UpdateMorph(CLODVertexPool& pool, const D3DXVECTOR3& camera, const SLODTerrainValues& values);
    // Row i of the matrix dotted with (x, y, z, 1) is clip coordinate i.
    void Cull(const float matrix[16], const SLODTerrainValues& values);
    // The sweep, the morph, the drop and the cull each remember what they
    // last ran on (camera, values, the pool's revision, the cull matrix)
    // and do not run again on the same: their results would be the same.
    // This forgets it, so that the next frame does everything again.
    void ForgetFrameState();
    // Whether what the map's cells write into the render buffers may differ
    // from the last time this was asked (levels, morph, drop, covers or a
    // forgotten frame state since); the question clears it.
    bool TakeOutputChange()
    {
        const bool changed = m_bOutputChanged;
        m_bOutputChanged = false;
        return changed;
    }
    // Whether the sweep, the morph, the drop, the cull and the cover lists
    // each hold what they last ran on at the pool's revision and would not
    // run again on the same inputs, with no change of output left untaken.
    bool IsSettled(DWORD revision) const
    {
        return m_levels.valid && m_bMorphed && m_dwMorphRevision == revision && m_drop.valid &&
               m_drop.revision == revision && !m_bVisibilityChanged && m_bCoversFromDrawn &&
               m_dwCoversRevision == revision && !m_bOutputChanged && (m_bCulled || m_quad.empty() || cellsX == 0);
    }
    void CollectCellsNear(const D3DXVECTOR3& point, float radius, std::vector<CLODCell*>& out) const;
    // The cover lists of the visible cells.
    void PrepareCovers(CLODVertexPool* pool, const D3DXVECTOR3& camera, const SLODTerrainValues& values);

    CLODMapRenderer& GetRenderer() { return *m_pRenderer; }
    const CLODMapRenderer& GetRenderer() const { return *m_pRenderer; }
    BYTE GetQuadByte(DWORD x2, DWORD z2) const;
    bool IsInside(float x, float z) const;

private:
    BYTE& Node(DWORD x0, DWORD z0, DWORD x1, DWORD z1) { return m_quad[(z0 + z1) * m_dwPitch + (x0 + x1)]; }
    BYTE NodeValue(DWORD x0, DWORD z0, DWORD x1, DWORD z1) const { return m_quad[(z0 + z1) * m_dwPitch + (x0 + x1)]; }
    BYTE Mark(DWORD x0, DWORD z0, DWORD x1, DWORD z1);
    bool HitNode(SLODHit& hit, const SLODVertex* pool, const SLODLine& segment, DWORD x0, DWORD z0, DWORD x1,
                 DWORD z1) const;
    void ComputeCorner(DWORD i, DWORD j);
    void CullNode(DWORD x0, DWORD z0, DWORD x1, DWORD z1, BYTE incoming);

    std::unique_ptr<CLODMapRenderer> m_pRenderer;
    std::vector<BYTE> m_quad;
    DWORD m_dwPitch = 0;
    std::vector<DWORD> m_cornerCodes;
    // What a per-frame step last ran on.
    struct SFrameInputs {
        bool valid = false;
        DWORD revision = 0;
        D3DXVECTOR3 camera{0.0f, 0.0f, 0.0f};
        SLODTerrainValues values;
        bool Matches(DWORD r, const D3DXVECTOR3& c, const SLODTerrainValues& v) const
        {
            return valid && revision == r && camera.x == c.x && camera.y == c.y && camera.z == c.z && values == v;
        }
    };

    // The active cells the last cull left visible, gathered by UpdateMorph.
    std::vector<CLODCell*> m_drawn;
    const float* m_pCullMatrix = nullptr;
    float m_fCullBottom = 0.0f;
    SFrameInputs m_levels;  // the last sweep, valid when it changed nothing
    bool m_bLevelsOk = true;
    bool m_bMorphed = false;  // at m_dwMorphRevision
    DWORD m_dwMorphRevision = 0;
    SFrameInputs m_drop;
    bool m_bCoversFromDrawn = false;  // the cover lists hold m_drawn at m_dwCoversRevision
    DWORD m_dwCoversRevision = 0;
    bool m_bCulled = false;  // with m_cullMatrix and m_fCullBottom
    std::array<float, 16> m_cullMatrix{};
    bool m_bVisibilityChanged = true;
    bool m_bOutputChanged = true;
};

// The tile of the terrain's window: its landmarks and its place in the
// device's restore list.
class CRyLODMap : public CLODMap, public CDXDeviceMemory {
public:
    // The coarse height mesh: the tile's grid corners as positions only.
    static constexpr DWORD HEIGHT_MESH_FVF = D3DFVF_XYZ;

    CRyLODMap(CResourcePackSet* textures, CModelPackSet* models) : m_landmarks(textures, models) {}
    ~CRyLODMap() override { ReleaseHeightMesh(); }

    bool GetHeight(float x, float z, float& height, const SLODVertex* pool) const override;
    bool HitTest(SLODHit& hit, const SLODVertex* pool, const SLODLine& segment) const override;
    void Translate(float dx, float dz) override;
    void Clear() override;

    // The grid heights and, on the device, the coarse height mesh over them.
    bool SetHeightGrid(C3DDevice* device, const BYTE* records) override;
    // One triangle strip over the whole grid, running back and forth along
    // the rows. True without a grid or a device (nothing to make).
    bool CreateHeightMesh(C3DDevice* device);
    void ReleaseHeightMesh();
    void DrawHeightMesh(C3DDevice* device) const;
    bool HasHeightMesh() const { return m_pHeightVertices && m_pHeightIndices; }

    CLODLandmarkSet& GetLandmarks() { return m_landmarks; }
    const CLODLandmarkSet& GetLandmarks() const { return m_landmarks; }

    void OnLostDevice(C3DDevice*) override { ReleaseHeightMesh(); }
    int OnResetDevice(C3DDevice* device) override { return CreateHeightMesh(device) ? 1 : 0; }
    void OnDestroyDevice(C3DDevice*) override { ReleaseHeightMesh(); }

private:
    CLODLandmarkSet m_landmarks;
    IDirect3DVertexBuffer9* m_pHeightVertices = nullptr;
    IDirect3DIndexBuffer9* m_pHeightIndices = nullptr;
};
