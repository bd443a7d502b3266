/*
 * Carries land tiles from the packs on disk to the screen. CRyLODTerrain owns the loaded maps in
 * m_window, and CLODTerrainBase works on m_maps, a flat list of raw pointers into that window,
 * which has to be emptied before a map is deleted and rebuilt afterwards. Create must succeed
 * before Update does anything. Update then moves the window, culls, and settles levels and
 * morphing. The render methods draw after that, recording into m_base and m_layers or replaying
 * them. A shared vertex pool exists only while the level count is above zero, and elsewhere a null
 * pool pointer stands for its absence.
 */
#include "world/terrain/lodterrain.h"

#include <algorithm>
#include <cmath>

#include "data/datapath.h"
#include "engine3d/core/light.h"
#include "engine3d/resources/textureset.h"
#include "settings/options.h"

namespace {

// Passed to GetDataFilePath, which turns each number into the path of a file to open.
enum : unsigned {
    DATA_FILE_WORLD_INDEX = 57,
    DATA_FILE_TILES = 58,
    DATA_FILE_GRID_TEXTURES = 59,
    DATA_FILE_LANDMARK_MODELS = 60,
    DATA_FILE_LANDMARK_TEXTURES = 61,
};

// Upper limit for the tile size SetFarDistance derives, whatever the far distance.
constexpr float kMaxLevelZeroTileSize = 320000.0f;

// A null light leaves slot 0 as it was, so a pass given no landmark light draws its landmarks with
// the light already set.
void SetLight0(C3DDevice* device, const CLight* light)
{
    if (device && light) device->SetLight(0, light);
}

D3DXMATRIX Identity()
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

}  // namespace

// ---- CLODTerrainBase ----------------------------------------------------------

void CLODTerrainBase::OnLostDevice(C3DDevice*) { ReleaseBuffers(); }

int CLODTerrainBase::OnResetDevice(C3DDevice* device) { return RestoreBuffers(device) ? 1 : 0; }

// A lost device costs only the buffers, which a reset makes again; a destroyed one also takes the
// pool and the map list.
void CLODTerrainBase::OnDestroyDevice(C3DDevice*) { ReleaseAll(); }

// Reads m_values.levelCount, so the level count must be set first: at 0 no pool is made.
bool CLODTerrainBase::CreateBuffers(C3DDevice* device)
{
    if (!m_base.Create(device, BUFFER_VERTICES, BUFFER_TRIANGLES)) return false;
    if (!m_layers.Create(device, BUFFER_VERTICES, BUFFER_TRIANGLES)) return false;
    if (m_values.levelCount > 0 && !m_pool.Create(POOL_VERTICES)) return false;
    return true;
}

bool CLODTerrainBase::RestoreBuffers(C3DDevice* device)
{
    // Both results are taken before they are combined, so a failure of the first buffer does not
    // keep the second from being restored.
    const bool base = m_base.CreateBuffers(device);
    const bool layers = m_layers.CreateBuffers(device);
    return base && layers;
}

void CLODTerrainBase::ReleaseBuffers()
{
    m_base.ReleaseBuffers();
    m_layers.ReleaseBuffers();
}

void CLODTerrainBase::BeginFrame()
{
    m_base.Reset();
    m_layers.Reset();
}

// Empties the map list but deletes no map, since the list does not own them. Setting m_bFullPass
// makes the next update sweep all levels anew, as the freed pool no longer holds any vertices, and
// it also stops IsFrameSettled from accepting the key of an earlier frame.
void CLODTerrainBase::ReleaseAll()
{
    m_bEnabled = FALSE;
    m_bFullPass = TRUE;
    m_pool.Free();
    ReleaseBuffers();
    m_maps.clear();
    m_basePlan.valid = false;
    ClearLandmarks();
}

void CLODTerrainBase::UpdateLandmarks(C3DDevice* device)
{
    if (!m_bEnabled || m_maps.empty() || !device || !device->GetCamera()) return;
    const D3DXVECTOR4& eye = device->GetCamera()->GetEye();
    const D3DXVECTOR3 camera(eye.x, eye.y, eye.z);
    if (IsFrameSettled(device, camera)) {
        // Every map would find its steps done: the sweep counts as run and
        // the buffers keep what they hold.
        m_dwLastSweeps = 1;
        for (CLODRenderBuffer* buffer : {&m_base, &m_layers})
            if (buffer->IsDirty()) buffer->Reset();
    } else {
        UpdateVisibility(device);
        UpdateLOD(camera);
        // The key is written only after both steps, because each of them clears m_frame.valid.
        // That way a direct call to either one from outside also forces the next frame to run in
        // full.
        m_frame.valid = true;
        m_frame.viewProjection = device->GetViewProjection();
        m_frame.camera = camera;
        m_frame.values = m_values;
        m_frame.revision = m_pool.GetRevision();
        m_frame.maps = m_maps;
    }
    CLODLandmarkRenderer::Update(device);
}

// Decides whether the whole update can be skipped. The comparisons are exact, with no tolerance,
// and are written as a negated equality so that a NaN counts as a change. Without levels or a pool
// the answer is always false, and such a terrain runs its steps every frame.
bool CLODTerrainBase::IsFrameSettled(C3DDevice* device, const D3DXVECTOR3& camera) const
{
    const SFrameKey& f = m_frame;
    if (!f.valid || m_bFullPass || m_values.levelCount == 0 || m_pool.GetCapacity() == 0) return false;
    if (!(f.camera.x == camera.x && f.camera.y == camera.y && f.camera.z == camera.z) || !(f.values == m_values) ||
        f.revision != m_pool.GetRevision() || f.maps != m_maps)
        return false;
    const D3DXMATRIX& vp = device->GetViewProjection();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(vp.m[r][c] == f.viewProjection.m[r][c])) return false;
    // Equal inputs are not enough: a single map that has not settled at this pool revision makes
    // the frame run again.
    const DWORD revision = m_pool.GetRevision();
    return std::all_of(m_maps.begin(), m_maps.end(),
                       [revision](const CRyLODMap* map) { return map->IsSettled(revision); });
}

void CLODTerrainBase::UpdateVisibility(C3DDevice* device)
{
    m_frame.valid = false;
    if (!m_bEnabled || m_maps.empty() || !device) return;
    // Row i of the transpose gives clip coordinate i.
    const D3DXMATRIX& vp = device->GetViewProjection();
    // Direct3D multiplies a row vector by the matrix, so a clip coordinate is the dot product with
    // a column. Copying transposed puts that column in four consecutive floats: m[12] to m[15] are
    // vp.m[0][3] to vp.m[3][3], the terms of w.
    float m[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[4 * r + c] = vp.m[c][r];
    for (CRyLODMap* map : m_maps) map->Cull(m, m_values);
}

// Runs in three stages over all maps: level sweeps, then morphing, then covers. Only the covers
// stage runs when levels are off. In that case m_bFullPass stays set, so the full pass is still
// pending when levels come on.
void CLODTerrainBase::UpdateLOD(const D3DXVECTOR3& camera)
{
    m_frame.valid = false;
    m_dwLastSweeps = 0;
    if (!m_bEnabled || m_maps.empty()) {
        BeginFrame();
        return;
    }
    if (m_values.levelCount > 0 && m_pool.GetCapacity() > 0) {
        // An ordinary frame makes one sweep. A full pass makes one more than there are levels, so
        // with levelCount 3 it runs 4 sweeps and does not leave the work to later frames.
        const DWORD sweeps = m_bFullPass ? DWORD{m_values.levelCount} + 1 : 1;
        if (m_bFullPass)
            for (CRyLODMap* map : m_maps) map->ForgetFrameState();
        // Sweeps form the outer loop: every map finishes one sweep before any map starts the next,
        // and morphing waits until the last one is done.
        for (DWORD s = 0; s < sweeps; ++s)
            for (CRyLODMap* map : m_maps) map->UpdateLevels(camera, m_pool, m_values);
        m_dwLastSweeps = sweeps;
        m_bFullPass = FALSE;
        for (CRyLODMap* map : m_maps) map->UpdateMorph(m_pool, camera, m_values);
    }
    CLODVertexPool* pool = m_pool.GetCapacity() ? &m_pool : nullptr;
    bool changed = false;
    for (CRyLODMap* map : m_maps) {
        map->PrepareCovers(pool, camera, m_values);
        // TakeOutputChange stands on the left of the || so that it is called for every map. The
        // other way round, the first changed map would short-circuit the calls for those after it.
        changed = map->TakeOutputChange() || changed;
    }
    // A buffer filled last frame from what the cells would write again
    // holds this frame's batches: the passes replay it without writing.
    for (CLODRenderBuffer* buffer : {&m_base, &m_layers})
        if (changed || buffer->IsDirty()) buffer->Reset();
}

// Records one batch per grid texture, gathering the slices of all maps that use it, so the number
// of draws follows the textures and not the maps. A buffer that is already filled is replayed
// instead.
void CLODTerrainBase::DrawBase(C3DDevice* device)
{
    if (!m_bEnabled || !m_base.HasBuffers() || m_maps.empty() || m_gridTextures.empty()) return;
    if (!m_base.IsDirty()) {
        m_base.Redraw(device, true);
        return;
    }
    const SBasePlan& plan = BasePlan(m_pool.GetCapacity() ? &m_pool : nullptr);
    m_base.BeginBatches();
    const CLODMapRenderer::SBaseSlice* slices = plan.slices.data();
    // Both run on across the two loops: at is the first slice not yet written, and group counts
    // texture and map pairs in the order BasePlan stored them.
    std::size_t at = 0, group = 0;
    for (const SLODGridTex& grid : m_gridTextures) {
        SLODOutputVertex* vertices = nullptr;
        WORD* indices = nullptr;
        if (!m_base.Lock(&vertices, &indices)) return;
        DWORD vertexCount = 0, indexCount = 0;
        // Map by map, each within the room left when it starts.
        for (std::size_t m = 0; m < m_maps.size(); ++m, ++group) {
            // groups holds running ends, not counts. With ends 2, 2, 5 the first map writes slices
            // 0 and 1, the second has none and is skipped, and the third writes slices 2 to 4.
            const std::size_t end = plan.groups[group];
            if (end == at) continue;
            CLODMapRenderer::WriteBaseSlices(slices + at, end - at, vertices, vertexCount, indices, indexCount,
                                             m_base.GetVertexRoom() - vertexCount, m_base.GetIndexRoom() - indexCount,
                                             m_vertexCode);
            at = end;
        }
        m_base.AppendAndDraw(device, vertexCount, indexCount, grid.texture);
    }
    // From here on the later passes of the frame take the replay branch above.
    m_base.SetFilled();
}

// Returns the cached slice list, rebuilding it when anything it was made from differs: the pool
// pointer, the grid texture ids and their order, the map renderers, or the count each renderer
// gives for its sources. The reference points at a member, so it holds only until the next
// rebuild.
const CLODTerrainBase::SBasePlan& CLODTerrainBase::BasePlan(const CLODVertexPool* pool)
{
    SBasePlan& p = m_basePlan;
    bool holds =
        p.valid && p.pool == pool && p.renderers.size() == m_maps.size() && p.gridIds.size() == m_gridTextures.size();
    if (holds) {
        auto id = p.gridIds.begin();
        // The sizes were compared first, which is why this iterator can walk along the list
        // without an end check.
        for (const SLODGridTex& grid : m_gridTextures) holds = holds && *id++ == grid.id;
        for (std::size_t m = 0; m < m_maps.size() && holds; ++m) {
            const CLODMapRenderer* renderer = &m_maps[m]->GetRenderer();
            holds = p.renderers[m] == renderer && p.made[m] == renderer->GetSourcesMade(pool);
        }
    }
    if (holds) return p;
    p.slices.clear();
    p.groups.clear();
    p.gridIds.clear();
    p.renderers.clear();
    p.made.clear();
    for (const SLODGridTex& grid : m_gridTextures) {
        p.gridIds.push_back(grid.id);
        for (const CRyLODMap* map : m_maps) {
            map->GetRenderer().AppendBaseSlices(static_cast<DWORD>(grid.id), pool, p.slices);
            // Pushed even when the map added no slices, since DrawBase steps through groups by
            // position and needs an entry for every pair.
            p.groups.push_back(p.slices.size());
        }
    }
    for (const CRyLODMap* map : m_maps) {
        p.renderers.push_back(&map->GetRenderer());
        p.made.push_back(map->GetRenderer().GetSourcesMade(pool));
    }
    p.pool = pool;
    p.valid = true;
    return p;
}

// Goes map by map, not texture by texture as the base does, and has to follow DrawBase because the
// layers blend over it.
void CLODTerrainBase::DrawLayers(C3DDevice* device)
{
    if (!m_bEnabled || !m_layers.HasBuffers() || m_maps.empty()) return;
    if (!m_layers.IsDirty()) {
        m_layers.Redraw(device, true);
        return;
    }
    const CLODVertexPool* pool = m_pool.GetCapacity() ? &m_pool : nullptr;
    m_layers.BeginBatches();
    for (CRyLODMap* map : m_maps)
        if (!map->GetRenderer().EmitLayers(device, pool, m_layers, m_vertexCode)) break;
    m_layers.SetFilled();
}

bool CLODTerrainBase::Render(C3DDevice* device)
{
    if (!m_bEnabled) return false;
    if (device) {
        device->SetWorldMatrix(Identity(), 0);
        device->SetCullMode(D3DCULL_CW);
        // SELECTARG2 takes the alpha from the current colour, which at stage 0 is the diffuse one,
        // so the alpha of the ground texture plays no part in the blend. The stage goes back to
        // MODULATE after the terrain for whatever is drawn next.
        device->SetAlphaStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT);
        device->SetAlphaBlendEnable(TRUE);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    }
    DrawBase(device);
    DrawLayers(device);
    if (device) device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    return true;
}

// ---- CRyLODTerrain -------------------------------------------------------------

CRyLODTerrain::~CRyLODTerrain()
{
    // The maps must go here and not with the members: they were given pointers to the landmark
    // packs, and m_window is declared before those packs, so it would be destroyed after them.
    ClearMaps();
    ReleaseAll();
}

bool CRyLODTerrain::LoadWorldIndex()
{
    std::string path;
    CDiskFile file;
    if (!GetDataFilePath(DATA_FILE_WORLD_INDEX, path) || !file.Open(path)) return false;
    if (!ReadWorldIndex(file, m_worldIndex)) return false;
    file.Close();
    m_loader.SetHeader(m_worldIndex.header, &m_landmarkModels);
    return GetDataFilePath(DATA_FILE_TILES, path) && m_tiles.Open(nullptr, path);
}

// Starts by dropping what an earlier call loaded, which also disables the terrain. m_bEnabled is
// set only at the very end, so after a failure at any step Update and Render do nothing.
bool CRyLODTerrain::Create(C3DDevice* device)
{
    ClearMaps();
    m_pDevice = device;
    if (device) device->AddDeviceMemory(this);
    const CGameOptions& options = GetGameOptions();
    // Set before SetFarDistance and CreateBuffers, which both read it. The clamp keeps the shift
    // in SetFarDistance small, and 0 means no levels and no pool.
    m_values.levelCount = static_cast<BYTE>(std::clamp(options.GetTerrainDetail(), 0, 3));
    m_values.reflectionMode = options.GetSeaOption(CGameOptions::OCEAN_REFLECT) == 3 ? TRUE : FALSE;
    m_loader.SetFullShadow(options.GetSeaOption(CGameOptions::OCEAN_SUN) == 4);
    if (!LoadWorldIndex()) return false;
    IResourceCreator* textures = device ? device->GetTextureCreator() : nullptr;
    std::string path;
    if (!GetDataFilePath(DATA_FILE_LANDMARK_MODELS, path) || !m_landmarkModels.Open(device, path)) return false;
    if (!GetDataFilePath(DATA_FILE_LANDMARK_TEXTURES, path) || !m_landmarkTextures.Open(textures, path)) return false;
    if (!GetDataFilePath(DATA_FILE_GRID_TEXTURES, path) || !m_gridTextureSet.Open(textures, path)) return false;
    m_nOriginX = m_nOriginZ = 0;
    m_nCentreX = 0;
    // A centre this far from zero makes the first Update near the origin a jump: going to (0, 0)
    // gives a dz of 50, more than one tile, so the whole window loads.
    m_nCentreZ = -50;
    m_values.worldExtentX = m_values.worldExtentZ = LOD_WORLD_EXTENT;
    CCamera* camera = device ? device->GetCamera() : nullptr;
    SetFarDistance(camera ? camera->GetFar() : m_values.dropEnd);
    if (!CreateBuffers(device)) return false;
    m_bEnabled = TRUE;
    return true;
}

void CRyLODTerrain::Destroy(C3DDevice*)
{
    Unregister();
    ClearMaps();
}

// Derives the sinking of landmarks and the level distances from one value. It reads levelCount, so
// call it again if the count changes and the sizes are to follow. The distances feed the level
// choice, hence the full pass at the end.
void CRyLODTerrain::SetFarDistance(float farDistance)
{
    m_fFar = farDistance;
    m_values.dropEnd = farDistance;
    m_values.dropStart = 0.6f * farDistance;
    m_values.dropDepth = 100000.0f;
    // The factor doubles per level: 0.5, 1, 2, 4 for counts 0 to 3. With count 3 and a far
    // distance of 1000000 the tile size is 250000 and levelZeroDistance 1000000. At 2000000 the
    // size would be 500000, is capped at 320000, and levelZeroDistance becomes 1280000.
    const float s = m_values.levelCount > 0 ? static_cast<float>(1u << (m_values.levelCount - 1)) : 0.5f;
    m_fLevelZeroTileSize = std::min(farDistance / s, kMaxLevelZeroTileSize);
    m_values.levelZeroDistance = m_fLevelZeroTileSize * s;
    m_values.activationDistance = std::max(farDistance, m_values.levelZeroDistance);
    SLODLandmarkFade fade;
    fade.nearDistance = m_values.dropStart;
    fade.farDistance = m_values.dropEnd;
    fade.depth = m_values.dropDepth;
    SetFade(fade);
    m_bFullPass = TRUE;
}

// Renames the tiles without reloading any. The centre moves opposite to the origin so that their
// sum, the world tile, stays the same: origin 10 with centre 3 becomes origin 12 with centre 1,
// both tile 13. The loaded maps are shifted by the same number of whole tiles.
void CRyLODTerrain::SetOrigin(int tileX, int tileZ)
{
    if (tileX == m_nOriginX && tileZ == m_nOriginZ) return;
    const int dx = m_nOriginX - tileX, dz = m_nOriginZ - tileZ;
    m_nOriginX = tileX;
    m_nOriginZ = tileZ;
    m_nCentreX += dx;
    m_nCentreZ += dz;
    const float sx = static_cast<float>(dx) * m_loader.GetCellSizeX() * static_cast<float>(m_loader.GetCellsX());
    const float sz = static_cast<float>(dz) * m_loader.GetCellSizeZ() * static_cast<float>(m_loader.GetCellsZ());
    bool moved = false;
    for (auto& row : m_window)
        for (auto& map : row)
            if (map) {
                map->Translate(sx, sz);
                moved = true;
            }
    // The pool is shared by all maps, so its vertices are shifted once, after the loop, and not
    // once per map.
    if (moved) m_pool.Translate(sx, sz);
}

int CRyLODTerrain::WorldTileX(int column) const
{
    const long long width = m_worldIndex.width;
    if (width <= 0) return 0;
    // Column 1 is the centre, hence the minus 1. The sum is made in 64 bits so it cannot overflow
    // an int.
    const long long x = static_cast<long long>(m_nOriginX) + m_nCentreX + column - 1;
    // The remainder of a negative number is negative in C++, so the width is added before the
    // second modulo. With width 10, x = -1 gives -1, then 9, the last column of the world.
    return static_cast<int>(((x % width) + width) % width);
}

void CRyLODTerrain::Update(int centreX, int centreZ, C3DDevice* device)
{
    if (!m_bEnabled) return;
    MoveWindow(device, centreX, centreZ);
    UpdateLandmarks(device);
}

bool CRyLODTerrain::MoveWindow(C3DDevice* device, int centreX, int centreZ)
{
    if (centreX == m_nCentreX && centreZ == m_nCentreZ) return true;
    // Widened before subtracting, so centres far apart cannot overflow.
    const long long dx = static_cast<long long>(centreX) - m_nCentreX;
    const long long dz = static_cast<long long>(centreZ) - m_nCentreZ;
    m_nCentreX = centreX;
    m_nCentreZ = centreZ;
    int move = MOVE_FULL;
    // Only a step of at most one tile per axis can scroll. A jump of two would still share a
    // column with the old window, but it reloads everything.
    if (dx >= -1 && dx <= 1 && dz >= -1 && dz <= 1) {
        // A diagonal step sets one bit per axis: dx = 1 and dz = -1 give MOVE_XP and MOVE_ZM, 2 +
        // 4 = 6.
        move = (dx < 0 ? MOVE_XM : 0) | (dx > 0 ? MOVE_XP : 0) | (dz < 0 ? MOVE_ZM : 0) | (dz > 0 ? MOVE_ZP : 0);
        // The first move after a release reloads everything.
        if (!m_bEnabled) move = MOVE_FULL;
    }
    return ScrollWindow(device, move);
}

bool CRyLODTerrain::ScrollWindow(C3DDevice* device, int move)
{
    // The list and the plan hold raw pointers to maps and their renderers, so both are dropped
    // before any map is deleted. A new map could even land at an old address and make a stale plan
    // look current.
    m_maps.clear();
    m_basePlan.valid = false;
    ClearLandmarks();
    bool ok = true;
    if (move & MOVE_FULL) {
        // This also frees the pool and buffers and disables the terrain, so the buffers are made
        // again and the flag is set again below.
        ClearMaps();
        if (!CreateBuffers(device)) return false;
        for (int row = 0; row < 3 && ok; ++row)
            for (int column = 0; column < 3 && ok; ++column) ok = LoadMap(device, column, row);
        m_bEnabled = TRUE;
    } else {
        // Unload what falls out, shift the kept maps, then load the new
        // column and row.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const bool out = ((move & MOVE_XM) && column == 2) || ((move & MOVE_XP) && column == 0) ||
                                 ((move & MOVE_ZM) && row == 2) || ((move & MOVE_ZP) && row == 0);
                if (out) UnloadMap(column, row);
            }
        // Each slot takes the map from the slot the centre moved towards. For a step to +x and +z,
        // slot (0, 0) receives the old centre (1, 1), four maps are kept, and column 2 and row 2
        // load five.
        const int sx = (move & MOVE_XP) ? 1 : (move & MOVE_XM) ? -1 : 0;
        const int sz = (move & MOVE_ZP) ? 1 : (move & MOVE_ZM) ? -1 : 0;
        // A second array lets every map move once, whatever the direction. Shifting in place would
        // need a loop order that depends on the move to avoid overwriting maps.
        std::array<std::array<std::unique_ptr<CRyLODMap>, 3>, 3> shifted;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column) {
                const int from = column + sx, fromRow = row + sz;
                if (from >= 0 && from < 3 && fromRow >= 0 && fromRow < 3)
                    shifted[row][column] = std::move(m_window[fromRow][from]);
            }
        m_window = std::move(shifted);
        for (int row = 0; row < 3 && ok; ++row)
            for (int column = 0; column < 3 && ok; ++column) {
                const bool in = ((move & MOVE_XP) && column == 2) || ((move & MOVE_XM) && column == 0) ||
                                ((move & MOVE_ZP) && row == 2) || ((move & MOVE_ZM) && row == 0);
                if (in) ok = LoadMap(device, column, row);
            }
        if (!ok) return false;
    }
    if (!ok) return false;
    // Must come before the two clean-ups: the first looks for textures in m_maps, and landmarks of
    // the new tiles have to be registered before unused resources are released.
    RebuildMapList();
    PruneGridTextures();
    ReleaseUnusedLandmarkResources(m_landmarkTextures, m_landmarkModels);
    return true;
}

void CRyLODTerrain::RebuildMapList()
{
    m_maps.clear();
    m_basePlan.valid = false;
    ClearLandmarks();
    for (auto& row : m_window)
        for (auto& map : row)
            if (map) {
                // Kept maps forget their frame state as well, not just the new ones, since their
                // neighbours may have changed.
                map->ForgetFrameState();
                m_maps.push_back(map.get());
                AddLandmarks(map->GetLandmarks());
            }
}

// Fills one window slot. True does not mean a map was loaded: a row beyond the north or south
// edge, or a tile with no map id, leaves the slot empty and counts as success. False means the
// index is empty or reading failed, and the slot is then left as it was.
bool CRyLODTerrain::LoadMap(C3DDevice* device, int column, int row)
{
    if (m_worldIndex.width <= 0 || m_worldIndex.mapIds.empty()) return false;
    const int x = WorldTileX(column);
    const long long z = static_cast<long long>(m_nOriginZ) + m_nCentreZ + row - 1;
    // Only x wraps round the world; z is simply bounded.
    if (z < 0 || z >= m_worldIndex.height) return true;
    const int id = m_worldIndex.GetMapId(x, static_cast<int>(z));
    if (id < 0) return true;
    auto map = std::make_unique<CRyLODMap>(&m_landmarkTextures, &m_landmarkModels);
    if (device) device->AddDeviceMemory(map.get());
    std::unique_ptr<IFile> stream = m_tiles.OpenEntry(static_cast<DWORD>(id));
    // Position relative to the origin tile, unlike x and z above, which are world tiles used for
    // the lookup. This keeps it in step with the shift SetOrigin applies.
    const int i = m_nCentreX + column - 1, k = m_nCentreZ + row - 1;
    // The order of the tests matters: the landmarks are read from the same stream, after the tile.
    if (!stream || !m_loader.LoadTile(device, *map, stream.get(), i, k) ||
        !map->GetLandmarks().Load(*stream, map->originX, map->originZ))
        return false;  // the map leaves the restore list as it goes
    map->BuildQuadtree();
    ++m_dwTileLoads;
    RegisterMapTextures(*map);
    // Gives null outside the window and for slots still empty, so during a full load a map sees
    // only the neighbours placed before it.
    auto at = [this](int c, int r) -> CLODMap* {
        return c >= 0 && c < 3 && r >= 0 && r < 3 ? m_window[r][c].get() : nullptr;
    };
    m_window[row][column] = std::move(map);
    m_window[row][column]->LinkNeighbourTiles(at(column - 1, row - 1), at(column, row - 1), at(column + 1, row - 1),
                                              at(column - 1, row), at(column + 1, row), at(column - 1, row + 1),
                                              at(column, row + 1), at(column + 1, row + 1));
    return true;
}

void CRyLODTerrain::UnloadMap(int column, int row)
{
    std::unique_ptr<CRyLODMap>& map = m_window[row][column];
    if (!map) return;
    // Unload gets the pool while the map still exists, because the pool lives on with the vertices
    // of the other maps. ClearMaps needs no such step, as ReleaseAll frees the whole pool.
    map->Unload(m_pool.GetCapacity() ? &m_pool : nullptr);
    map.reset();
}

// Leaves the terrain disabled, so a caller that wants to go on has to create the buffers and set
// m_bEnabled again.
void CRyLODTerrain::ClearMaps()
{
    for (auto& row : m_window)
        for (auto& map : row) map.reset();
    ReleaseAll();
}

// Maps share one list entry per texture number, so a texture is fetched from the pack only when
// the number is new. A null result is stored too and is not asked for again until the entry is
// pruned. The order of the list is also the draw order of the base batches.
void CRyLODTerrain::RegisterMapTextures(CRyLODMap& map)
{
    for (SLODTextureEntry& entry : map.GetRenderer().GetEntries()) {
        auto it = std::find_if(m_gridTextures.begin(), m_gridTextures.end(), [&entry](const SLODGridTex& g) {
            return g.id == static_cast<int>(entry.textureNumber);
        });
        if (it == m_gridTextures.end()) {
            C3DResource* texture = m_gridTextureSet.GetTexture(entry.textureNumber);
            it = m_gridTextures.insert(m_gridTextures.end(), {static_cast<int>(entry.textureNumber), texture});
        }
        entry.texture = it->texture;
    }
}

// Drops the entries no listed map uses, then hands the survivors to the pack set so it can let go
// of the rest. Call it only with m_maps up to date: with an empty list every entry goes.
void CRyLODTerrain::PruneGridTextures()
{
    if (m_maps.empty() && m_gridTextures.empty()) return;
    std::vector<const C3DResource*> inUse;
    for (auto it = m_gridTextures.begin(); it != m_gridTextures.end();) {
        const bool used = std::any_of(m_maps.begin(), m_maps.end(), [&it](const CRyLODMap* map) {
            const auto& entries = map->GetRenderer().GetEntries();
            return std::any_of(entries.begin(), entries.end(), [&it](const SLODTextureEntry& e) {
                return static_cast<int>(e.textureNumber) == it->id;
            });
        });
        if (used) {
            if (it->texture) inUse.push_back(it->texture);
            ++it;
        } else {
            it = m_gridTextures.erase(it);
        }
    }
    m_gridTextureSet.ReleaseUnused(inUse);
}

// The reflection mode is just a value for later frames, but the shadow mode is built into the
// height data, so a change reopens each loaded tile and refreshes it. The loader has to know the
// new mode before the first refresh.
void CRyLODTerrain::SetWaterModes(C3DDevice* device, bool reflectionFull, bool shadowFull)
{
    m_values.reflectionMode = reflectionFull ? TRUE : FALSE;
    if (shadowFull == m_loader.IsFullShadow()) return;
    m_loader.SetFullShadow(shadowFull);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column) {
            CRyLODMap* map = m_window[row][column].get();
            if (!map) continue;
            const long long z = static_cast<long long>(m_nOriginZ) + m_nCentreZ + row - 1;
            const int id = m_worldIndex.GetMapId(WorldTileX(column), static_cast<int>(z));
            if (id < 0) continue;
            std::unique_ptr<IFile> stream = m_tiles.OpenEntry(static_cast<DWORD>(id));
            m_loader.RefreshHeightData(device, *map, stream.get());
        }
}

bool CRyLODTerrain::Pick(SLODHit& hit, const SLODLine& segment) const
{
    // Column and row pairs: the centre tile, then the four sides, then the corners. The first map
    // to report a hit ends the search, so hits in different tiles are not compared by distance.
    static constexpr int kOrder[9][2] = {{1, 1}, {1, 0}, {0, 1}, {2, 1}, {1, 2}, {0, 0}, {2, 0}, {0, 2}, {2, 2}};
    const SLODVertex* pool = GetPoolVertices();
    for (const auto& [column, row] : kOrder) {
        const CRyLODMap* map = m_window[row][column].get();
        if (map && map->HitTest(hit, pool, segment)) return true;
    }
    return false;
}

bool CRyLODTerrain::GetHeight(float x, float z, float& height) const
{
    if (!m_bEnabled || m_maps.empty()) return false;
    for (const CRyLODMap* map : m_maps)
        if (map->IsInside(x, z)) return map->GetHeight(x, z, height, GetPoolVertices());
    return false;
}

void CRyLODTerrain::RenderLayered(C3DDevice* device, const CLight* light, const CLight* landmarkLight)
{
    if (m_maps.empty() || !device) return;
    device->SetWorldMatrix(Identity(), 0);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetCullMode(D3DCULL_CW);
    device->SetAlphaStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT);
    DrawBase(device);
    DrawLayers(device);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    // Landmarks are lit by their own light and drawn from both sides, opaque ones before blended
    // ones. Slot 0 gets the terrain light back at the end.
    SetLight0(device, landmarkLight);
    device->SetCullMode(D3DCULL_NONE);
    DrawOpaque(device);
    DrawBlended(device);
    SetLight0(device, light);
}

// The plain variant: blending is off, and both the terrain layers and the blended landmarks are
// left out.
void CRyLODTerrain::RenderBaseOnly(C3DDevice* device, const CLight* light, const CLight* landmarkLight)
{
    if (m_maps.empty() || !device) return;
    device->SetWorldMatrix(Identity(), 0);
    device->SetAlphaBlendEnable(FALSE);
    device->SetCullMode(D3DCULL_CW);
    device->SetAlphaStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_CURRENT);
    DrawBase(device);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    SetLight0(device, landmarkLight);
    device->SetCullMode(D3DCULL_NONE);
    device->SetAlphaBlendEnable(FALSE);
    DrawOpaque(device);
    SetLight0(device, light);
}

// Sets no light, culls no faces, and skips the layers; landmarks are drawn in full.
bool CRyLODTerrain::RenderShadow(C3DDevice* device)
{
    if (!m_bEnabled || m_maps.empty() || !device) return false;
    device->SetWorldMatrix(Identity(), 0);
    device->SetCullMode(D3DCULL_NONE);
    device->SetFirstStage(1);
    DrawBase(device);
    DrawOpaque(device);
    DrawBlended(device);
    return true;
}

bool CRyLODTerrain::RenderLit(C3DDevice* device, const CLight* terrainLight, const CLight* landmarkLight)
{
    if (m_maps.empty()) return false;
    SetLight0(device, terrainLight);
    const bool drawn = Render(device);
    SetLight0(device, landmarkLight);
    if (device) Draw(device);
    SetLight0(device, terrainLight);
    // Reports whether the terrain pass ran; the landmarks are drawn either way.
    return drawn;
}
