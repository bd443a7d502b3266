/*
 * Turns a field of drifting cloud points into textured quads in one vertex buffer and draws them.
 * Each frame, Update moves, fades and replaces the pieces of an operator. FillVertices of the
 * operator renderer then locks the shared buffer, lets each operator append the quads that can be
 * seen, and unlocks; Render or RenderMask draws the triangles counted since that lock. Texture,
 * buffer, mode and triangle count live in the renderer, so an operator must ask it for vertex
 * size, mode and atlas layout. Operators are created first, because the renderer sizes its buffer
 * from their piece counts.
 */
#include "world/sea/cloudpieces.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datafile.h"
#include "data/resourcepack.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/math3d.h"
#include "engine3d/resources/textureset.h"
#include "win32/crt_rand.h"
#include "world/environment/seaenvironment.h"
#include "world/sea/cloudlighting.h"

namespace {

// Null both for a missing resource and for one that does not answer as a texture set; the draw
// methods take null as nothing to draw.
IDirect3DTexture9* TextureOf(C3DResource* resource)
{
    auto* set = resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    return set ? set->GetTexture(0) : nullptr;
}

D3DXVECTOR4 Normalised3(float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    // The negated test also catches NaN. Such input and the zero vector give straight down, so
    // callers get a unit vector without a division by zero.
    if (!(length > 0.0f)) return {0.0f, -1.0f, 0.0f, 0.0f};
    return {x / length, y / length, z / length, 0.0f};
}

// 0..1 as a byte; what is not above 0 (NaN too, from a light direction that
// a sky record with an infinite sun component leaves undefined) is 0.
DWORD Byte01(float v)
{
    const float c = v > 0.0f ? std::min(v, 1.0f) : 0.0f;
    return static_cast<DWORD>(c * 255.0f) & 0xFFu;
}

// Whether all four clip-space points lie beyond one and the same plane.
bool QuadOutside(const D3DXVECTOR4 (&clip)[4])
{
    // A quad is rejected only if a single plane has all four corners on its outer side. Corners
    // outside different planes prove nothing, since the quad between them may still cross the
    // view, so it is kept.
    for (int plane = 0; plane < 6; ++plane) {
        bool all = true;
        for (const D3DXVECTOR4& c : clip) {
            float value = 0.0f;
            switch (plane) {
            case 0: value = c.x + c.w; break;
            case 1: value = c.w - c.x; break;
            case 2: value = c.y + c.w; break;
            case 3: value = c.w - c.y; break;
            case 4: value = c.z + c.w; break;
            default: value = c.w - c.z; break;
            }
            if (value >= 0.0f) {
                all = false;
                break;
            }
        }
        if (all) return true;
    }
    return false;
}

}  // namespace

// The result can reach 1 itself, so code that scales it to an index has to clamp to the last
// element.
float CloudRandom() { return static_cast<float>(crt_rand()) * (1.0f / 32767.0f); }

// With 4 columns and 2 rows, cell 5 is row 1, column 1: u runs from 0.5 to 1 and v from 0.25 to
// 0.5. Zero columns or rows count as 1 to keep the divisions valid.
SCloudCell SCloudTexture::Cell(DWORD k) const
{
    const DWORD across = std::max<DWORD>(columns, 1);
    const float r = static_cast<float>(std::max<DWORD>(rows, 1));
    const float c = static_cast<float>(across);
    const DWORD row = k / across, column = k % across;
    const float u = static_cast<float>(row) / r;
    const float v = static_cast<float>(column) / c;
    return {u, u + 1.0f / r, v, v + 1.0f / c};
}

// ---- CCloudPiecesRenderer --------------------------------------------------------

CCloudPiecesRenderer::~CCloudPiecesRenderer()
{
    ReleaseBuffer();
    ReleaseTexture();
}

void CCloudPiecesRenderer::ReleaseBuffer()
{
    if (m_pVertices) m_pVertices->Release();
    m_pVertices = nullptr;
    // The locked pointer points into the buffer just released, so it must go too; Reserve then
    // returns null instead of stale memory.
    m_pLocked = nullptr;
}

void CCloudPiecesRenderer::ReleaseTexture()
{
    if (m_texture.texture) m_texture.texture->Release();
    // Resets the atlas to one column and one row along with the pointer, so cell lookups stay
    // valid without a texture.
    m_texture = SCloudTexture{};
}

bool CCloudPiecesRenderer::LoadPack(C3DDevice* device, CTextureCreator* creator, DWORD capacity,
                                    const SCloudLighting* lighting, const std::string& path, DWORD textureNumber,
                                    BOOL dynamic)
{
    CResourcePack pack;
    if (!pack.Open(path)) return false;
    const DWORD count = pack.GetEntryCount();
    // An empty pack has no last entry to fall back on.
    if (count == 0) return false;
    DWORD offset = 0, size = 0;
    // Too high a number takes the last entry: with 4 entries, number 9 gives entry 3.
    if (!pack.LocateEntry(std::min(textureNumber, count - 1), offset, size)) return false;
    return Create(device, creator, capacity, lighting, *pack.GetFile(), offset, size, dynamic);
}

bool CCloudPiecesRenderer::Create(C3DDevice* device, CTextureCreator* creator, DWORD capacity,
                                  const SCloudLighting* lighting, IFile& pack, DWORD entryOffset, DWORD entrySize,
                                  BOOL dynamic)
{
    // These fields come first because the buffer creation below reads capacity, usage and device
    // from them. The buffer is made before the entry is checked, so a false result can leave a
    // buffer without a texture, which the draw methods skip.
    m_pDevice = device;
    m_bDynamic = dynamic;
    m_nCapacity = capacity;
    m_pLighting = lighting;
    m_nWritten = 0;
    m_pLocked = nullptr;
    ReleaseTexture();
    SetMode(device, lighting && lighting->perPixel != 0);
    CreateVertexBuffer(device);
    DWORD header[6] = {};
    if (entrySize < CLOUD_ENTRY_HEADER_SIZE || !pack.SeekTo(entryOffset) ||
        pack.Read(header, sizeof(header)) != sizeof(header) || header[0] != CLOUD_ENTRY_MAGIC)
        return false;
    // The size is compared with what is left after the offset, not added to it, because the sum
    // could wrap. Offset 24 plus size 0xFFFFFFF0 would give 8 and pass, while the subtraction
    // rejects it.
    const DWORD dataOffset = header[1], dataSize = header[2];
    // The data range must lie inside its entry.
    if (dataOffset > entrySize || dataSize > entrySize - dataOffset || dataSize == 0 || !creator) return false;
    CPartialFile view(&pack, entryOffset + dataOffset, dataSize);
    m_texture.texture = creator->CreateFromFile(view);
    m_texture.columns = header[3] ? header[3] : 1;
    m_texture.rows = header[4] ? header[4] : 1;
    return m_texture.texture != nullptr;
}

// Picks the lit mode the device can do, preferring multiply-add, which needs one stage less, and
// falls back to fixed when neither is possible or no device is given.
bool CCloudPiecesRenderer::SetMode(C3DDevice* device, bool perPixel)
{
    int mode = MODE_FIXED;
    if (perPixel && device) {
        const D3DCAPS9& caps = device->GetCaps();
        if (caps.TextureOpCaps & D3DTEXOPCAPS_MULTIPLYADD)
            mode = MODE_MULTIPLY_ADD;
        else if (caps.MaxTextureBlendStages > 2)
            mode = MODE_THREE_STAGES;
    }
    // Both lit modes share one vertex layout, so only a change between fixed and lit needs a new
    // buffer. Rebuilding loses the old contents.
    const bool sizeChanges = (mode == MODE_FIXED) != (m_nMode == MODE_FIXED);
    m_nMode = mode;
    if (m_pVertices && sizeChanges) return CreateVertexBuffer(device);
    return true;
}

// Any existing buffer is released first, so every failure leaves the renderer without one. The
// capacity counts triangles, two per piece, hence the doubled limit; it applies to the sum over
// all operators and keeps the byte size far from overflow (28 x 20000 x 3 = 1,680,000).
bool CCloudPiecesRenderer::CreateVertexBuffer(C3DDevice* device)
{
    ReleaseBuffer();
    if (device) m_pDevice = device;
    if (!m_pDevice || m_nCapacity == 0 || m_nCapacity > MAX_CLOUD_PIECES * 2) return false;
    const DWORD usage = m_bDynamic ? (D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY) : D3DUSAGE_WRITEONLY;
    m_pVertices = m_pDevice->CreateVertexBuffer(GetVertexSize() * m_nCapacity * 3, usage,
                                                m_nMode == MODE_FIXED ? kFixedFVF : kLitFVF, D3DPOOL_DEFAULT);
    if (!m_pVertices) return false;
    // Runs after the buffer exists, so a static buffer gets its contents back after each rebuild,
    // including a device reset.
    Fill();
    return true;
}

// Starts a new frame of triangles: the count is zeroed before anything can fail, so after a failed
// lock the draw methods find nothing to draw.
bool CCloudPiecesRenderer::Lock()
{
    m_nWritten = 0;
    m_pLocked = nullptr;
    if (!m_pVertices) return false;
    void* data = nullptr;
    // Discard hands out fresh memory while the device may still read the old, so earlier contents
    // are gone and every quad has to be written again. The flag is valid only for dynamic buffers.
    if (FAILED(m_pVertices->Lock(0, 0, &data, m_bDynamic ? D3DLOCK_DISCARD : 0)) || !data) return false;
    m_pLocked = static_cast<BYTE*>(data);
    return true;
}

void CCloudPiecesRenderer::Unlock()
{
    if (m_pLocked && m_pVertices) m_pVertices->Unlock();
    m_pLocked = nullptr;
}

// Gives the address behind the triangles counted so far but does not claim it: until Advance is
// called, a second call returns the same place. Writers can thus reserve the worst case and count
// only what they wrote.
void* CCloudPiecesRenderer::Reserve(DWORD triangles)
{
    if (!m_pLocked || m_nWritten + triangles > m_nCapacity) return nullptr;
    return m_pLocked + static_cast<std::size_t>(m_nWritten) * 3 * GetVertexSize();
}

void CCloudPiecesRenderer::Advance(DWORD triangles)
{
    if (m_nWritten + triangles <= m_nCapacity) m_nWritten += triangles;
}

void CCloudPiecesRenderer::BindGeometry(C3DDevice* device)
{
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    // Dynamic vertices are already in world space. Those of a static buffer are moved along with
    // the eye in x and z but not in height.
    if (!m_bDynamic) {
        if (const CCamera* camera = device->GetCamera()) {
            world._41 = camera->GetEye().x;
            world._43 = camera->GetEye().z;
        }
    }
    device->SetWorldMatrix(world, 0);
    device->SetFVF(m_nMode == MODE_FIXED ? kFixedFVF : kLitFVF);
    device->SetStreamSource(0, m_pVertices, GetVertexSize());
}

void CCloudPiecesRenderer::Render(C3DDevice* device)
{
    IDirect3DTexture9* texture = TextureOf(m_texture.texture);
    if (!device || !texture || !m_pVertices || m_nWritten == 0) return;
    device->SetCullMode(D3DCULL_NONE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetAlphaTestEnable(FALSE);
    // Without depth test or write, the pieces cover whatever was drawn before them, and later
    // draws can cover the pieces; the order of drawing decides.
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    if (m_nMode == MODE_FIXED) {
        // The texture gives only the alpha.
        device->SetStage(0, D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_DIFFUSE);
    } else {
        const D3DXVECTOR4 light = m_pLighting ? m_pLighting->light : D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
        device->SetTextureFactorColour(light.x, light.y, light.z, light.w);
        device->SetFirstStage(m_nMode == MODE_THREE_STAGES ? 3 : 2);
        // Stage 0 takes the dot product of the texture colour and the light direction packed in
        // specular. Both lit modes then compute diffuse + dot x light: with diffuse 0.3, dot 0.5
        // and light 0.8 the result is 0.7.
        device->SetStage(0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_SPECULAR, D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_DIFFUSE);
        // The same texture is bound again because the alpha of stage 1 reads it directly. Texture
        // times diffuse is computed afresh there, not multiplied onto the alpha of stage 0, which
        // would apply it twice.
        device->SetDeviceTexture(1, texture);
        // The vertices carry one set of texture coordinates, so stage 1 has to share set 0.
        device->SetTexCoordIndex(1, 0);
        device->SetTextureFilter(1, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device->SetTextureAddress(1, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        device->SetAlphaStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        if (m_nMode == MODE_THREE_STAGES) {
            device->SetColorStage(1, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_TFACTOR);
            device->SetStage(2, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_CURRENT,
                             D3DTA_DIFFUSE);
            device->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_DISABLE);
        } else {
            // diffuse + current x factor
            device->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_DIFFUSE);
            device->SetColorStage(1, D3DTOP_MULTIPLYADD, D3DTA_CURRENT, D3DTA_TFACTOR);
            device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
        }
    }
    device->SetDeviceTexture(0, texture);
    BindGeometry(device);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_nWritten);
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetZEnable(TRUE);
    device->SetDefaultStage(0);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    if (m_nMode != MODE_FIXED) {
        // One stage again: stage 1 unbound and off; an extra stage the
        // ocean counts follows stage 0 as before.
        device->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_CURRENT);
        device->SetFirstStage(1);
    }
}

void CCloudPiecesRenderer::RenderMask(C3DDevice* device, float alphaReference)
{
    IDirect3DTexture9* texture = TextureOf(m_texture.texture);
    if (!device || !texture || !m_pVertices || m_nWritten == 0) return;
    device->SetAlphaTestEnable(TRUE);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetCullMode(D3DCULL_NONE);
    device->SetAlphaBlendEnable(TRUE);
    // Zero and one keep the target's colour as it is, so the draw acts only through the depth and
    // stencil states the caller has set, for pixels whose alpha exceeds the reference.
    device->SetBlendFunc(D3DBLEND_ZERO, D3DBLEND_ONE);
    device->SetAlphaFunc(D3DCMP_GREATER, alphaReference);
    device->SetDeviceTexture(0, texture);
    BindGeometry(device);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_nWritten);
    device->SetAlphaTestEnable(FALSE);
    device->SetDefaultStage(0);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
}

// Buffers in the default pool must be released before the device can be reset. The texture is
// kept.
void CCloudPiecesRenderer::OnLostDevice(C3DDevice*) { ReleaseBuffer(); }

int CCloudPiecesRenderer::OnResetDevice(C3DDevice* device)
{
    // The result is not passed on: without a buffer the draws simply do nothing. A dynamic buffer
    // stays unfilled until the next lock.
    CreateVertexBuffer(device);
    return 1;
}

void CCloudPiecesRenderer::OnDestroyDevice(C3DDevice*) { ReleaseBuffer(); }

// ---- SCloudPiece -----------------------------------------------------------------

void SCloudPiece::SetSize(float s, float turn)
{
    const float h = std::fabs(s * 0.5f);
    const float c = h * std::cos(turn), sn = h * std::sin(turn);
    a1 = sn + c;
    a2 = c - sn;
    b1 = sn - c;
    b2 = c + sn;
    angle = turn;
}

void SCloudPiece::FadeIn()
{
    if (state == SHOWN) return;
    // Only a hidden piece starts from zero. One that was fading out turns round at its present
    // opacity, so there is no jump; FadeOut does the same in the other direction.
    if (state == HIDDEN) fade = 0.0f;
    state = FADING_IN;
}

void SCloudPiece::ShowAtOnce()
{
    state = SHOWN;
    fade = 1.0f;
}

void SCloudPiece::FadeOut()
{
    if (state == HIDDEN) return;
    if (state == SHOWN) fade = 1.0f;
    state = FADING_OUT;
}

void SCloudPiece::HideAtOnce()
{
    state = HIDDEN;
    fade = 0.0f;
}

// ---- CCloudPiecesOperator --------------------------------------------------------

bool CCloudPiecesOperator::Create(DWORD count, float sizeFactor, const SCloudPiecesArea& area,
                                  CCloudPiecesOperatorRenderer* renderer, bool followsCamera)
{
    // The old pieces go before the arguments are checked, so a refused call leaves an empty
    // operator whose update and fill do nothing. New pieces are hidden, and the target of zero
    // keeps them so until a count or coverage is set.
    m_pieces.clear();
    m_area = area;
    m_fSizeFactor = sizeFactor;
    m_pRenderer = renderer;
    m_bFollows = followsCamera;
    m_nWritten = m_nTarget = m_nVisible = 0;
    if (!renderer || !(sizeFactor > 0.0f) || count > MAX_CLOUD_PIECES) return false;
    m_pieces.resize(count);
    return true;
}

bool CCloudPiecesOperator::CreateAround(DWORD count, float sizeFactor, float farDistance,
                                        CCloudPiecesOperatorRenderer* renderer)
{
    // Corner opacity reaches zero at 0.9 of the far distance, so the ring from far to 1.42 far
    // lets pieces appear and vanish mostly beyond what is seen.
    const SCloudPiecesArea area{farDistance, farDistance * 1.42f, farDistance, 0.0f, 0.0f};
    return Create(count, sizeFactor, area, renderer, true);
}

DWORD CCloudPiecesOperator::CellCount() const
{
    // At least 1, because Respawn subtracts 1 from it to clamp the cell.
    return m_pRenderer ? std::max<DWORD>(m_pRenderer->GetTexture().CellCount(), 1) : 1;
}

float CCloudPiecesOperator::GetDensity() const
{
    if (m_pieces.empty()) return 0.0f;
    return std::min(static_cast<float>(m_nVisible) / static_cast<float>(m_pieces.size()), 1.0f);
}

D3DXVECTOR2 CCloudPiecesOperator::RandomPosition(const D3DXVECTOR2* upwind) const
{
    float u = CloudRandom() - 0.5f;
    float v = CloudRandom() - 0.5f;
    // A direction pointing downwind is mirrored through the centre, which confines new pieces to
    // the upwind half of the area.
    if (upwind && u * upwind->x + v * upwind->y < 0.0f) {
        u = -u;
        v = -v;
    }
    // The distance itself is uniform, not the area covered, so pieces lie denser towards the
    // centre.
    const float distance = CloudRandom() * m_area.outer;
    const float length = std::sqrt(u * u + v * v);
    if (!(length > 0.0f)) return {m_area.centreFirst, m_area.centreSecond};
    return {m_area.centreFirst + distance * u / length, m_area.centreSecond + distance * v / length};
}

// Leaves the piece hidden at its new place; the caller decides whether it appears at once or fades
// in. Its angle is kept.
void CCloudPiecesOperator::Respawn(SCloudPiece& piece, float density, DWORD cells, const D3DXVECTOR2* upwind) const
{
    const D3DXVECTOR2 p = RandomPosition(upwind);
    piece.first = p.x;
    piece.second = p.y;
    piece.cell = std::min(static_cast<DWORD>(static_cast<float>(cells) * CloudRandom()), cells - 1);
    piece.density = std::min(std::max(density, 0.0f), 1.0f);
    // Density scales the side from half to full size: density 0.2, far distance 1000 and factor
    // 0.3 give 0.6 x 1000 x 0.3 = 180.
    piece.SetSize((piece.density + 1.0f) * 0.5f * m_area.referenceFar * m_fSizeFactor, piece.angle);
    piece.HideAtOnce();
}

void CCloudPiecesOperator::Scatter(const SCloudPiecesArea* area, const D3DXVECTOR2* upwind)
{
    if (area) m_area = *area;
    if (m_pieces.empty() || !m_pRenderer) return;
    m_nVisible = 0;
    for (SCloudPiece& piece : m_pieces) piece.HideAtOnce();
    std::vector<float> values(m_pieces.size());
    for (float& v : values) v = CloudRandom();
    // Sorted from dense to thin, so the pieces shown below, the first ones up to the target, are
    // the densest and largest.
    std::sort(values.begin(), values.end(), [](float a, float b) { return a > b; });
    const DWORD cells = CellCount();
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        Respawn(m_pieces[i], values[i], cells, upwind);
        if (i < m_nTarget) {
            m_pieces[i].ShowAtOnce();
            ++m_nVisible;
        }
    }
}

void CCloudPiecesOperator::SetVisibleCount(DWORD count, const SCloudPiecesArea* area, const D3DXVECTOR2* upwind)
{
    m_nTarget = std::min(count, GetPieceCount());
    Scatter(area, upwind);
}

// Changes only the target; Update then moves towards it by fading single pieces. The overload with
// an area scatters anew and shows the result at once.
void CCloudPiecesOperator::SetCoverage(float fraction)
{
    const float n = static_cast<float>(m_pieces.size());
    const float wanted = fraction * n;
    // NaN and out-of-range fractions end at 0 or all pieces.
    m_nTarget = wanted >= n ? GetPieceCount() : (wanted > 0.0f ? static_cast<DWORD>(wanted) : 0);
}

void CCloudPiecesOperator::SetCoverage(float fraction, const SCloudPiecesArea* area, const D3DXVECTOR2* upwind)
{
    SetCoverage(fraction);
    Scatter(area, upwind);
}

void CCloudPiecesOperator::Update(float dt, const CCamera* camera, const D3DXVECTOR2& drift, const D3DXVECTOR2& upwind)
{
    if (m_pieces.empty()) return;
    D3DXVECTOR2 shift(0.0f, 0.0f);
    if (camera) {
        const float far = camera->GetFar();
        // Layer points hold z first and x second, so the eye is swapped here to match.
        const D3DXVECTOR2 eye(camera->GetEye().z, camera->GetEye().x);
        // When the far distance changes, sizes scale with it, and for a following area so do
        // positions about the eye and both radii. Going from 1000 to 1500 enlarges them by 1.5. A
        // zero reference has no ratio and is only replaced.
        if (far != m_area.referenceFar && m_area.referenceFar != 0.0f) {
            const float ratio = far / m_area.referenceFar;
            for (SCloudPiece& piece : m_pieces) {
                if (m_bFollows) {
                    piece.first = eye.x + (piece.first - eye.x) * ratio;
                    piece.second = eye.y + (piece.second - eye.y) * ratio;
                }
                piece.a1 *= ratio;
                piece.a2 *= ratio;
                piece.b1 *= ratio;
                piece.b2 *= ratio;
            }
            if (m_bFollows) {
                m_area.inner *= ratio;
                m_area.outer *= ratio;
            }
        }
        m_area.referenceFar = far;
        if (m_bFollows) {
            // The eye's movement since the last call; adding it below carries the field along with
            // the camera, so that only drift moves pieces relative to the viewer.
            shift = D3DXVECTOR2(eye.x - m_area.centreFirst, eye.y - m_area.centreSecond);
            m_area.centreFirst = eye.x;
            m_area.centreSecond = eye.y;
        }
    }
    const DWORD n = GetPieceCount();
    // At most one piece per call is told to fade out: when too many are visible, or else in about
    // 5% of calls, which keeps the sky changing at a steady count. Picking a hidden piece has no
    // effect.
    if (m_nVisible > m_nTarget || CloudRandom() > 0.95f) {
        const DWORD index = std::min(static_cast<DWORD>(static_cast<float>(n) * CloudRandom()), n - 1);
        m_pieces[index].FadeOut();
    }
    // Pieces that WritePiece hid since the last call are still in this count. They drop out in the
    // recount at the end, so their replacements start one call later.
    DWORD running = m_nVisible;
    DWORD visible = 0;
    const DWORD cells = CellCount();
    for (SCloudPiece& piece : m_pieces) {
        // A fading piece holds its place until it is fully hidden; only then does a hidden one
        // come back upwind, keeping its density.
        if (piece.state == SCloudPiece::HIDDEN && running < m_nTarget) {
            Respawn(piece, piece.density, cells, &upwind);
            piece.FadeIn();
            ++running;
        }
        if (piece.state != SCloudPiece::HIDDEN) {
            // Dense pieces follow the wind faster, from 0.6 of the drift at density 0 to all of it
            // at density 1. Drift is not multiplied by dt, so it has to be the distance for this
            // call.
            const float speed = 0.6f + 0.4f * piece.density;
            piece.first += drift.x * speed;
            piece.second += drift.y * speed;
            if (piece.state == SCloudPiece::FADING_IN) {
                // A full fade takes about 33 units of dt.
                piece.fade += dt * 0.03f;
                if (piece.fade >= 1.0f) piece.ShowAtOnce();
            } else if (piece.state == SCloudPiece::FADING_OUT) {
                piece.fade -= dt * 0.03f;
                if (piece.fade <= 0.0f) {
                    piece.HideAtOnce();
                    if (running > 0) --running;
                }
            }
            piece.first += shift.x;
            piece.second += shift.y;
        }
        if (piece.state != SCloudPiece::HIDDEN) ++visible;
    }
    m_nVisible = visible;
}

// Nothing is written to out before all rejections are past, so after false the caller can reuse
// the same slot. The mode must be the one the buffer was reserved in, since it decides the vertex
// layout.
bool CCloudPiecesOperator::WritePiece(SCloudPiece& piece, const D3DXVECTOR2& eye, float height,
                                      const D3DXMATRIX& viewProjection, const SCloudLighting& lighting, int mode,
                                      void* out) const
{
    piece.visible = FALSE;
    if (piece.state == SCloudPiece::HIDDEN) return false;
    const float dz = piece.first - m_area.centreFirst, dx = piece.second - m_area.centreSecond;
    const float dist = std::sqrt(dz * dz + dx * dx);
    float f = 1.0f;
    // Full strength inside the inner radius, then linear down to zero at the outer one: with radii
    // 1000 and 1420, distance 1210 gives 0.5.
    if (dist > m_area.inner) {
        const float span = m_area.outer - m_area.inner;
        f = span > 0.0f ? 1.0f - (dist - m_area.inner) / span : 0.0f;
        if (f <= 0.0f) {
            // A piece that leaves the area is hidden so that Update can replace it. One still
            // fading in may have been placed right at the rim, so it is kept, undrawn, to drift
            // inwards.
            if (piece.state != SCloudPiece::FADING_IN) {
                piece.HideAtOnce();
                return false;
            }
            f = 0.0f;
        }
    }
    const float g = f * piece.fade;
    if (!(g > 0.0f)) return false;

    // Corners c0 = p - a, c1 = p - b, c2 = p + b, c3 = p + a, from the eye.
    const D3DXVECTOR2 p(piece.first - eye.x, piece.second - eye.y);
    const D3DXVECTOR2 c[4] = {{p.x - piece.a1, p.y - piece.a2},
                              {p.x - piece.b1, p.y - piece.b2},
                              {p.x + piece.b1, p.y + piece.b2},
                              {p.x + piece.a1, p.y + piece.a2}};
    const float far = m_area.referenceFar;
    const float m = far * 0.9f;
    D3DXVECTOR4 vertex[4];
    D3DXVECTOR4 clip[4];
    float alpha[4];
    for (int i = 0; i < 4; ++i) {
        const float u2 = c[i].x * c[i].x + c[i].y * c[i].y;
        float lx = c[i].y;
        // The layer is a shallow dome, highest above the eye and lower outwards, with dense pieces
        // raised. For far 1000 and density 0.2 it is 104.4 high at the centre and 14.4 at distance
        // 900.
        float ly = m > 0.0f ? m * ((1.0f - u2 / (m * m)) * 0.1f + piece.density * 0.08f) : 0.0f;
        float lz = c[i].x;
        // Corners beyond 0.9 of the far distance are pulled in along their ray from the layer's
        // origin to that distance, which limits their horizontal reach. They are fully
        // transparent, so the distortion at the corner itself does not show.
        if (m > 0.0f && u2 >= m * m) {
            const float s = m / std::sqrt(u2);
            lx *= s;
            ly *= s;
            lz *= s;
        }
        vertex[i] = D3DXVECTOR4(lx + eye.y, ly + height, lz + eye.x, 1.0f);
        D3DXVec4Transform(&clip[i], &vertex[i], &viewProjection);
        const float u = std::sqrt(u2);
        if (u >= 0.9f * far)
            alpha[i] = 0.0f;
        else if (u <= 0.75f * far)
            alpha[i] = g;
        else {
            // Between 0.75 and 0.9 of the far distance opacity falls along a parabola, slowly at
            // first: at 0.825, t is 0.5 and three quarters remain.
            const float t = (u - 0.75f * far) / (0.15f * far);
            alpha[i] = g * (1.0f - t * t);
        }
    }
    if (QuadOutside(clip)) return false;
    DWORD sum = 0;
    // Summed as bytes, because opacities under 1/255 round to nothing; a quad with four such
    // corners would cost a draw without a visible effect.
    for (float a : alpha) sum += a > 0.0f ? static_cast<DWORD>(std::min(a, 1.0f) * 255.0f) : 0u;
    if (sum == 0) return false;

    const SCloudCell cell = m_pRenderer ? m_pRenderer->GetTexture().Cell(piece.cell) : SCloudCell{0, 1, 0, 1};
    const float uv[4][2] = {
        {cell.uLow, cell.vLow}, {cell.uHigh, cell.vLow}, {cell.uLow, cell.vHigh}, {cell.uHigh, cell.vHigh}};
    // The denser the piece, the less brightness is passed to the colour calculation.
    const float brightness = (1.0f - piece.density) * CloudRendererShare();
    D3DCOLOR diffuse[4];
    D3DCOLOR specular[4];
    for (int i = 0; i < 4; ++i) {
        const D3DXVECTOR4 d = Normalised3(-c[i].y, -(vertex[i].y), -c[i].x);
        const D3DXVECTOR4 colour = lighting.Colour(d, brightness);
        SetColorFromFloats(diffuse[i], colour.x, colour.y, colour.z, alpha[i]);
        specular[i] = 0;
        if (mode != CCloudPiecesRenderer::MODE_FIXED) {
            D3DXVECTOR4 t(0.0f, 0.0f, 0.0f, 0.0f);
            if (lighting.strength != 0.0f) {
                D3DXQUATERNION q;
                QuaternionFromVectors(&q, d, D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f));
                D3DXVECTOR4 l;
                RotateVectorByQuaternion(&l, q, lighting.direction);
                const float lift = l.y;
                const float flat = std::sqrt(l.x * l.x + l.z * l.z);
                // The horizontal part is brought to unit length, or left at zero if there is none,
                // while the vertical part is mapped from -1..1 to 0..1.
                l.x = flat > 0.0f ? l.x / flat : 0.0f;
                l.z = flat > 0.0f ? l.z / flat : 0.0f;
                l.y = (lift + 1.0f) * 0.5f;
                // Turns the light back by the angle of the quad, since the texture turns with the
                // piece and its directions would otherwise be lit from the wrong side.
                const float sa = std::sin(piece.angle), ca = std::cos(piece.angle);
                t.x = -(sa * l.z + ca * l.x) * lighting.strength;
                t.z = -(ca * l.z - sa * l.x) * lighting.strength;
                t.y = l.y * lighting.strength;
            }
            // Each component goes from -1..1 to a byte, the signed form the dot product stage
            // expects: 0 becomes 127 and 1 becomes 255. Red holds x, green z and blue y; the top
            // byte repeats the opacity.
            specular[i] = (Byte01(alpha[i]) << 24) | (Byte01((t.x + 1.0f) * 0.5f) << 16) |
                          (Byte01((t.z + 1.0f) * 0.5f) << 8) | Byte01((t.y + 1.0f) * 0.5f);
        }
    }
    // Two triangles that share the diagonal between corners 1 and 2. Their winding does not
    // matter, as culling is off in the draws.
    static const int kOrder[6] = {0, 1, 2, 2, 1, 3};
    if (mode == CCloudPiecesRenderer::MODE_FIXED) {
        auto* v = static_cast<CCloudPiecesRenderer::SVertex*>(out);
        for (int k = 0; k < 6; ++k) {
            const int i = kOrder[k];
            v[k] = {vertex[i].x, vertex[i].y, vertex[i].z, diffuse[i], uv[i][0], uv[i][1]};
        }
    } else {
        auto* v = static_cast<CCloudPiecesRenderer::SLitVertex*>(out);
        for (int k = 0; k < 6; ++k) {
            const int i = kOrder[k];
            v[k] = {vertex[i].x, vertex[i].y, vertex[i].z, diffuse[i], specular[i], uv[i][0], uv[i][1]};
        }
    }
    piece.visible = TRUE;
    return true;
}

void CCloudPiecesOperator::FillVertices(C3DDevice* device, float height)
{
    m_nWritten = 0;
    if (m_pieces.empty() || !m_pRenderer || !m_pRenderer->GetLighting() || !device) return;
    const DWORD n = GetPieceCount();
    // Reserves room for every piece, as it is not yet known which will yield quads; without that
    // much room nothing is written.
    auto* out = static_cast<BYTE*>(m_pRenderer->Reserve(2 * n));
    if (!out) return;
    const CCamera* camera = device->GetCamera();
    const D3DXVECTOR2 eye = camera ? D3DXVECTOR2(camera->GetEye().z, camera->GetEye().x) : D3DXVECTOR2(0.0f, 0.0f);
    const DWORD quad = 6 * m_pRenderer->GetVertexSize();
    for (SCloudPiece& piece : m_pieces) {
        // The address moves on only after a success, so the quads lie without gaps and the draw
        // needs just a count.
        if (WritePiece(piece, eye, height, device->GetViewProjection(), *m_pRenderer->GetLighting(),
                       m_pRenderer->GetMode(), out + static_cast<std::size_t>(m_nWritten) * quad))
            ++m_nWritten;
    }
    // The renderer counts triangles, two for each quad counted here. The next operator continues
    // from there.
    m_pRenderer->Advance(2 * m_nWritten);
}

// ---- CCloudPiecesOperatorRenderer --------------------------------------------------

bool CCloudPiecesOperatorRenderer::Create(C3DDevice* device, CTextureCreator* creator,
                                          const std::vector<CCloudPiecesOperator*>& operators,
                                          const SCloudLighting* lighting, const std::string& path, DWORD textureNumber,
                                          BOOL dynamic)
{
    m_operators.clear();
    // Null entries are dropped. The pointers are kept but not owned, so the operators have to
    // outlive their use here.
    for (CCloudPiecesOperator* op : operators)
        if (op) m_operators.push_back(op);
    if (m_operators.empty()) return false;
    DWORD capacity = 0;
    // Taken from the piece counts at this moment; an operator given more pieces later may no
    // longer find room in Reserve.
    for (const CCloudPiecesOperator* op : m_operators) capacity += 2 * op->GetPieceCount();
    if (capacity == 0) return false;
    return LoadPack(device, creator, capacity, lighting, path, textureNumber, dynamic);
}

void CCloudPiecesOperatorRenderer::FillVertices(C3DDevice* device, float height)
{
    // One lock spans all operators, because each new lock restarts the triangle count and may
    // discard what was written.
    if (!Lock()) return;
    for (CCloudPiecesOperator* op : m_operators) op->FillVertices(device, height);
    Unlock();
}
