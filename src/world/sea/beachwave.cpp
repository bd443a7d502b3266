/*
 * Spawns, ages and draws the foam quads along the coast near the eye. AdvanceTime only adds up
 * seconds; UpdateAt then drops and adds cells by distance, passes that sum to the cells it keeps
 * and refills the vertex buffer, and Render draws the quads counted in that fill. A cell turns the
 * coast segments of its terrain cell into waves, and WriteQuad derives slide and opacity from a
 * wave's age. The vertex buffer is released when the device is lost and made anew on reset, while
 * texture, cells and waves stay.
 */
#include "world/sea/beachwave.h"

#include <algorithm>
#include <cmath>

#include "data/datapath.h"
#include "engine3d/core/camera.h"
#include "engine3d/resources/textureset.h"
#include "win32/crt_rand.h"
#include "world/terrain/lodterrain.h"

namespace {

constexpr float kRun = 1200.0f;
constexpr float kMaxWidth = 3600.0f;
constexpr float kPiece = 2400.0f;
constexpr unsigned kWaveTextureFile = 62;

// White with the opacity in the top byte: 0.5 gives 127, so 0x7FFFFFFF. The cast is to an unsigned
// type, so callers must clamp negative alpha to 0 first.
D3DCOLOR White(float alpha)
{
    const auto a = static_cast<DWORD>(alpha * 255.0f);
    return (std::min<DWORD>(a, 255) << 24) | 0x00FFFFFFu;
}

}  // namespace

// ---- SBeachWave ---------------------------------------------------------------------

bool SBeachWave::SetFromSegment(const SLODSegment& segment, bool initial)
{
    const float dx = segment.second.x - segment.first.x, dz = segment.second.z - segment.first.z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // A segment without horizontal length has no direction: no wave.
    if (!(length > 0.0f)) return false;
    const float nx = dx / length, nz = dz / length;
    const float mx = (segment.first.x + segment.second.x) * 0.5f;
    const float mz = (segment.first.z + segment.second.z) * 0.5f;
    // The run is the segment direction turned by a right angle: a segment along +x runs towards
    // +z. Swapping the two ends would turn the run to the other side, so the order of the ends
    // matters.
    runX = kRun * -nz;
    runZ = kRun * nx;
    // Twice the segment length, capped: a 1000 long segment gets a 2000 wide quad, a 2400 piece
    // gets 3600. Centred on the midpoint, quads of neighbouring pieces therefore overlap and hide
    // the joints.
    const float w = std::min(2.0f * length, kMaxWidth);
    widthX = w * nx;
    widthZ = w * nz;
    originX = mx - widthX * 0.5f;
    originZ = mz - widthZ * 0.5f;
    // Random shift so that waves of one segment don't repeat in place: up to 0.3 of the width
    // either way, and 0 to 0.6 of the run in its direction only.
    const float a = 0.3f * (static_cast<float>(crt_rand()) * (2.0f / 32767.0f) - 1.0f);
    const float b = 0.3f * static_cast<float>(crt_rand()) * (2.0f / 32767.0f);
    originX += a * widthX + b * runX;
    originZ += a * widthZ + b * runZ;
    flip = crt_rand() % 2;
    // The first set of a new cell starts at random ages, so the waves are spread over their life
    // instead of all fading in together.
    age = initial ? static_cast<float>(crt_rand()) / 32767.0f : 0.0f;
    return true;
}

bool SBeachWave::WriteQuad(SBeachWaveVertex* out) const
{
    const float t = age;
    // The front edge fades in to full at age 0.5 and out again by 1; the back edge appears only in
    // the second half and peaks at 0.75. At age 0.25 c is 0.25 and front 0.75; at 0.75 front is
    // 0.9375 and back 1.
    const float c = (2.0f * t - 1.0f) * (2.0f * t - 1.0f);
    float front = 0.0f, back = 0.0f;
    if (t < 0.5f) {
        front = 1.0f - c;
    } else {
        front = 1.0f - c * c;
        back = 1.0f - 16.0f * (0.75f - t) * (0.75f - t);
    }
    // Holds at age 0, so a wave just born takes no quad until its first ageing.
    if (front == 0.0f) return false;
    const D3DCOLOR frontColour = White(std::max(front, 0.0f));
    const D3DCOLOR backColour = White(std::max(back, 0.0f));
    // Offset in runs: 1 at birth, 0.4 - 0.6 = -0.2 near age 0.83, then slightly back to about
    // -0.09 at the end.
    const float s = 0.6f * std::cos(3.7699115f * t) + 0.4f;
    const float fx = originX + s * runX, fz = originZ + s * runZ;
    // The flip picks which half of the picture's height the quad shows: 0 to 0.5 or 0.5 to 1.
    const float vFront = flip ? 0.5f : 1.0f, vBack = flip ? 0.0f : 0.5f;
    const SBeachWaveVertex f0{fx, 0.0f, fz, frontColour, 1.0f, vFront};
    const SBeachWaveVertex f1{fx + widthX, 0.0f, fz + widthZ, frontColour, 0.0f, vFront};
    const SBeachWaveVertex b0{fx + runX, 0.0f, fz + runZ, backColour, 1.0f, vBack};
    const SBeachWaveVertex b1{fx + widthX + runX, 0.0f, fz + widthZ + runZ, backColour, 0.0f, vBack};
    out[0] = f0;
    out[1] = b0;
    out[2] = f1;
    out[3] = f1;
    out[4] = b0;
    out[5] = b1;
    return true;
}

// ---- CBeachCell --------------------------------------------------------------------

void CBeachCell::SpawnWaves(const SLODVertex* vertices, float waterLevel, bool initial, BYTE levelCount)
{
    if (!vertices || !m_pCell) return;
    m_segments.clear();
    if (m_pCell->GetCoastSegments(m_segments, waterLevel, vertices, levelCount) <= 0) return;
    SpawnFromSegments(m_segments, initial);
}

void CBeachCell::SpawnFromSegments(const std::vector<SLODSegment>& segments, bool initial)
{
    for (const SLODSegment& s : segments) {
        const float length = GetDistance(s.first, s.second);
        int n = 1;
        // Rounds to the nearest count of pieces: 5000 gives 2 and stays one wave, 6500 gives 3
        // pieces of about 2167 each.
        if (length > kPiece) n = static_cast<int>(std::floor(length * (1.0f / kPiece) + 0.5f));
        if (n <= 2) {
            SBeachWave wave;
            if (wave.SetFromSegment(s, initial)) m_waves.push_back(wave);
            continue;
        }
        const float step = 1.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i) {
            const float t0 = static_cast<float>(i) * step, t1 = static_cast<float>(i + 1) * step;
            const SLODSegment piece{AddVector3(ScaleVector3(s.first, 1.0f - t0), ScaleVector3(s.second, t0)),
                                    AddVector3(ScaleVector3(s.first, 1.0f - t1), ScaleVector3(s.second, t1))};
            SBeachWave wave;
            if (wave.SetFromSegment(piece, initial)) m_waves.push_back(wave);
        }
    }
}

void CBeachCell::Update(float seconds, const SLODVertex* vertices, float waterLevel, BYTE levelCount)
{
    m_fTimer += seconds;
    for (SBeachWave& wave : m_waves) wave.age += 0.2f * seconds;
    std::erase_if(m_waves, [](const SBeachWave& wave) { return wave.age >= 1.0f; });
    // Without vertices the timer keeps running, so the next call that has them spawns at once. It
    // restarts from 0, and the excess over 2 seconds is dropped.
    if (m_fTimer >= 2.0f && vertices) {
        SpawnWaves(vertices, waterLevel, false, levelCount);
        m_fTimer = 0.0f;
    }
}

bool CBeachCell::WriteVertices(SBeachWaveVertex* out, DWORD& quadCount, DWORD capacity) const
{
    if (quadCount >= capacity) return false;
    // A hidden cell writes nothing but returns true, because false makes the caller stop filling
    // altogether.
    if (!m_pCell || !m_pCell->IsVisible()) return true;
    for (const SBeachWave& wave : m_waves) {
        // The count moves on only for a written quad, so the next wave reuses the place of a
        // skipped one. The capacity checks before and after keep room for six vertices at each
        // write.
        if (wave.WriteQuad(out + std::size_t{quadCount} * 6)) ++quadCount;
        if (quadCount >= capacity) return false;
    }
    return true;
}

// ---- CBeachWave ----------------------------------------------------------------------

CBeachWave::~CBeachWave()
{
    Release();
    Unregister();
}

bool CBeachWave::Create(C3DDevice* device)
{
    Release();
    m_fTime = 0.0f;
    m_dwQuads = 0;
    m_dwCapacity = CAPACITY;
    m_fRadius = CELL_RADIUS;
    std::string path;
    CTextureCreator* creator = device ? device->GetTextureCreator() : nullptr;
    if (creator && GetDataFilePath(kWaveTextureFile, path)) {
        CDiskFile file;
        if (file.Open(path)) m_pTexture = creator->CreateFromFile(file);
    }
    if (!m_pTexture) return false;
    return CreateVertexBuffer(device);
}

void CBeachWave::Release()
{
    ReleaseVertexBuffer();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    m_cells.clear();
    m_dwQuads = 0;
}

bool CBeachWave::CreateVertexBuffer(C3DDevice* device)
{
    ReleaseVertexBuffer();
    if (!device) return false;
    // Direct3D 9 refuses a reset while default-pool resources exist, which is why the device
    // callbacks release this buffer and create it again.
    m_pVertices =
        device->CreateVertexBuffer(static_cast<UINT>(std::size_t{m_dwCapacity} * 6 * sizeof(SBeachWaveVertex)),
                                   D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, BEACH_WAVE_FVF, D3DPOOL_DEFAULT);
    if (!m_pVertices) return false;
    // The new buffer has no contents yet; a count of 0 keeps Render from drawing it before the
    // next fill.
    m_dwQuads = 0;
    return true;
}

void CBeachWave::ReleaseVertexBuffer()
{
    if (m_pVertices) m_pVertices->Release();
    m_pVertices = nullptr;
}

void CBeachWave::Update(const CCamera* camera, const CRyLODTerrain* terrain, float waterLevel, bool foam)
{
    if (!camera) {
        m_dwQuads = 0;
        return;
    }
    const D3DXVECTOR4& eye = camera->GetEye();
    UpdateAt(D3DXVECTOR3(eye.x, eye.y, eye.z), terrain, waterLevel, foam);
}

void CBeachWave::UpdateAt(const D3DXVECTOR3& eye, const CRyLODTerrain* terrain, float waterLevel, bool foam)
{
    // Cleared before the early return, so that switching foam off or losing the terrain also stops
    // the drawing.
    m_dwQuads = 0;
    if (!foam || !terrain || !m_pVertices) return;
    const std::vector<CRyLODMap*>& maps = terrain->GetMaps();
    // Cells of maps that left the terrain go first, before the loop below uses their cell
    // pointers.
    m_cells.remove_if([&maps](const CBeachCell& c) {
        return !c.GetMap() || std::find(maps.begin(), maps.end(), c.GetMap()) == maps.end();
    });
    const BYTE levelCount = terrain->GetValues().levelCount;
    const SLODVertex* vertices = terrain->GetPoolVertices();
    for (CRyLODMap* map : maps) {
        // With a level count of 0 each map brings its own vertices; otherwise all maps share the
        // terrain's pool.
        if (levelCount == 0) vertices = map->vertices.data();
        std::vector<CLODCell*>& near = m_near;
        near.clear();
        map->CollectCellsNear(eye, m_fRadius, near);
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if (it->GetMap() != map) {
                ++it;
                continue;
            }
            auto found = std::find(near.begin(), near.end(), it->GetCell());
            if (found == near.end()) {
                it = m_cells.erase(it);
                continue;
            }
            // Cells already kept are taken out of the near list, so what remains after this loop
            // is exactly the cells that need a new entry.
            near.erase(found);
            it->Update(m_fTime, vertices, waterLevel, levelCount);
            ++it;
        }
        for (CLODCell* cell : near) {
            m_cells.emplace_back(map, cell);
            m_cells.back().SpawnWaves(vertices, waterLevel, true, levelCount);
        }
    }
    FillVertexBuffer();
    // Reset only after the loop over all maps, since every kept cell must age by the same sum.
    m_fTime = 0.0f;
}

void CBeachWave::FillVertexBuffer()
{
    void* bytes = nullptr;
    const auto size = static_cast<UINT>(std::size_t{m_dwCapacity} * 6 * sizeof(SBeachWaveVertex));
    // DISCARD hands out fresh memory, so the whole content is rewritten each time. On failure the
    // count stays at the 0 set by UpdateAt.
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, size, &bytes, D3DLOCK_DISCARD)) || !bytes) return;
    auto* out = static_cast<SBeachWaveVertex*>(bytes);
    DWORD quads = 0;
    for (const CBeachCell& cell : m_cells)
        if (!cell.WriteVertices(out, quads, m_dwCapacity)) break;
    m_pVertices->Unlock();
    m_dwQuads = quads;
}

void CBeachWave::Render(C3DDevice* device)
{
    if (!device || !m_pVertices || !m_pTexture || m_dwQuads == 0) return;
    device->SetLighting(FALSE);
    // The quads overlap at one height; depth writes would let one translucent quad cut into
    // another.
    device->SetZWriteEnable(FALSE);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // The vertices already hold world positions.
    device->SetWorldMatrix(identity, 0);
    device->SetCullMode(D3DCULL_NONE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetFVF(BEACH_WAVE_FVF);
    device->SetStreamSource(0, m_pVertices, sizeof(SBeachWaveVertex));
    auto* set = static_cast<CTextureSet*>(m_pTexture->QueryType(CTextureSet::GetClassTypeID()));
    SetTextureStageFromSet(set, device, 0, 0, 0);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * m_dwQuads);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    device->SetZWriteEnable(TRUE);
    device->SetLighting(TRUE);
}
