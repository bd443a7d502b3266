/*
 * Turns effect render items into vertices of one dynamic vertex buffer and draws them through the
 * device. Between BeginFrame and EndFrame, Draw picks a path by item kind, and the quad kinds all
 * end in DrawQuad. Quads placed by an affine matrix are gathered in world space in m_pending and
 * drawn by Flush with one indexed call; the rest is written to the buffer and drawn at once.
 * Changes of texture, blending or world matrix flush first, so gathered quads still draw with the
 * states they were added under. The colour modifiers at the top stand apart from this and just
 * compute colours.
 */
#include "engine3d/particles/effectsprite.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine3d/particles/effectcamera.h"
#include "engine3d/core/math3d.h"
#include "engine3d/resources/textureset.h"

namespace {

// Rows hold blend operation, source factor and destination factor. Each renderer copies the table,
// so SetBlendModeEntry changes one renderer alone.
const DWORD kBlendModes[5][3] = {
    {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
    {D3DBLENDOP_ADD, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {D3DBLENDOP_ADD, D3DBLEND_ONE, D3DBLEND_ONE},
    {D3DBLENDOP_REVSUBTRACT, D3DBLEND_SRCALPHA, D3DBLEND_ONE},
    {D3DBLENDOP_REVSUBTRACT, D3DBLEND_ONE, D3DBLEND_ONE},
};

// Division by 256 means factor 255 is not quite neutral: 255 * 255 / 256 gives 254.
BYTE ScaleChannel(DWORD channel, DWORD factor) { return static_cast<BYTE>((channel * factor) / 256u); }

// Factors come in the byte order of the colour, blue first and red last; alpha passes through
// unchanged.
D3DCOLOR ScaleRgb(D3DCOLOR colour, const DWORD factors[3])
{
    const DWORD b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = (colour >> 16) & 0xFF;
    return (colour & 0xFF000000u) | (static_cast<DWORD>(ScaleChannel(r, factors[2])) << 16) |
           (static_cast<DWORD>(ScaleChannel(g, factors[1])) << 8) | ScaleChannel(b, factors[0]);
}

}  // namespace

D3DCOLOR SEffectColourModifiers::Apply(int modifier, D3DCOLOR colour, const D3DXVECTOR3* normal) const
{
    switch (modifier) {
    case 1: {
        const DWORD f[3] = {scale[0], scale[1], scale[2]};
        return ScaleRgb(colour, f);
    }
    case 2: {
        if (!normal) {
            const DWORD f[3] = {secondScale[0], secondScale[1], secondScale[2]};
            return ScaleRgb(colour, f);
        }
        const float facingDot = facing.x * normal->x + facing.y * normal->y + facing.z * normal->z;
        const float lightDot =
            lightDirection.x * normal->x + lightDirection.y * normal->y + lightDirection.z * normal->z;
        // The sign of facingDot makes the light two-sided: reversing the normal flips both dot
        // products and leaves s the same. A normal exactly across the facing direction gives s = 0
        // and gets ambient light alone.
        const float s = -(facingDot > 0.0f ? 1.0f : (facingDot < 0.0f ? -1.0f : 0.0f)) * lightDot;
        float rgb[3] = {ambient[0], ambient[1], ambient[2]};
        if (s > 0.0f) {
            rgb[0] += s * lightColour.x;
            rgb[1] += s * lightColour.y;
            rgb[2] += s * lightColour.z;
        }
        DWORD f[3];
        // rgb starts with red but the factors start with blue, hence the reversed index. The clamp
        // keeps the conversion in range: 0.5 becomes 127, and 1.5 becomes 255.
        for (int i = 0; i < 3; ++i) f[2 - i] = static_cast<DWORD>(std::clamp(rgb[i] * 255.0f, 0.0f, 255.0f));
        return ScaleRgb(colour, f);
    }
    case 3: {
        if (!normal) return colour;
        // Alpha rises as the surface turns edge-on, up to full. Alpha 100 with d = 0.5 gives 200,
        // with d = 0.25 it would be 400 and becomes 255; d = 0 takes 255 without dividing.
        const float d = std::fabs(facing.x * normal->x + facing.y * normal->y + facing.z * normal->z);
        const float alpha = static_cast<float>(colour >> 24);
        const DWORD a = d > 0.0f && alpha / d < 255.0f ? static_cast<DWORD>(alpha / d) : 255u;
        return (colour & 0x00FFFFFFu) | (a << 24);
    }
    default: return colour;
    }
}

CEffectSpriteRenderer::CEffectSpriteRenderer()
{
    D3DXMatrixIdentity(&m_billboard);
    std::memcpy(m_blendTable, kBlendModes, sizeof m_blendTable);
}

CEffectSpriteRenderer::~CEffectSpriteRenderer() { Shutdown(); }

// Capacity is counted in whole vertices, and a remainder of bytes is dropped. The set range is
// kept as two pointers, not copied, so the array has to stay in place while the renderer draws.
// Registration with the device comes last, after the buffer exists.
int CEffectSpriteRenderer::Init(C3DDevice* device, CTextureSet* const* setsBegin, CTextureSet* const* setsEnd,
                                UINT bytes)
{
    m_pDevice = device;
    m_pSetsBegin = setsBegin;
    m_pSetsEnd = setsEnd;
    m_nCapacity = bytes / sizeof(SEffectVertex);
    if (!device || !CreateBuffer(device)) return 0;
    device->AddDeviceMemory(this);
    return 1;
}

// Serves both Init and a device reset; m_nCapacity outlives the buffers, so a reset restores the
// same size. A missing index list is no failure, it just turns the joining of quads off.
int CEffectSpriteRenderer::CreateBuffer(C3DDevice* device)
{
    ReleaseBuffers();
    if (!device || m_nCapacity == 0) return 0;
    m_pBuffer = device->CreateVertexBuffer(m_nCapacity * sizeof(SEffectVertex), D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                           kEffectVertexFVF, D3DPOOL_DEFAULT);
    if (!m_pBuffer) return 0;
    CreateQuadIndices(device);
    return 1;
}

void CEffectSpriteRenderer::CreateQuadIndices(C3DDevice* device)
{
    // Two triangles per quad in the order a strip of its four corners draws
    // them; 16-bit indices reach 16,384 quads. Without the list quads are
    // drawn one by one.
    const UINT quads = std::min<UINT>(m_nCapacity / 4, 0x10000 / 4);
    if (quads < 2) return;
    m_pQuadIndices = device->CreateIndexBuffer(static_cast<UINT>(static_cast<size_t>(quads) * 6 * sizeof(WORD)),
                                               D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT);
    if (!m_pQuadIndices) return;
    void* data = nullptr;
    // Dropping a list that could not be filled leaves the pointer null, which BeginFrame takes as
    // the sign not to batch.
    if (FAILED(m_pQuadIndices->Lock(0, 0, &data, 0)) || !data) {
        m_pQuadIndices->Release();
        m_pQuadIndices = nullptr;
        return;
    }
    auto* index = static_cast<WORD*>(data);
    for (UINT q = 0; q < quads; ++q) {
        const auto v = static_cast<WORD>(q * 4);
        // The second triangle swaps its first two corners to keep the winding a strip would give
        // it. Quad 1 gets 4, 5, 6 and 6, 5, 7.
        const WORD corners[6] = {v,
                                 static_cast<WORD>(v + 1),
                                 static_cast<WORD>(v + 2),
                                 static_cast<WORD>(v + 2),
                                 static_cast<WORD>(v + 1),
                                 static_cast<WORD>(v + 3)};
        std::memcpy(index + static_cast<size_t>(q) * 6, corners, sizeof corners);
    }
    m_pQuadIndices->Unlock();
    // This size caps a flush: it exceeds neither the vertex buffer nor the reach of the index
    // list.
    m_pending.assign(static_cast<size_t>(quads) * 4, SEffectVertex{});
}

void CEffectSpriteRenderer::ReleaseBuffers()
{
    // The lock has to be closed while the buffer still exists. Quads still pending are discarded,
    // not drawn.
    Unlock();
    m_nPending = 0;
    m_bBatching = false;
    if (m_pBuffer) {
        m_pBuffer->Release();
        m_pBuffer = nullptr;
    }
    if (m_pQuadIndices) {
        m_pQuadIndices->Release();
        m_pQuadIndices = nullptr;
    }
}

void CEffectSpriteRenderer::Shutdown()
{
    ReleaseBuffers();
    m_pDevice = nullptr;
    m_pSetsBegin = m_pSetsEnd = nullptr;
    m_nCapacity = 0;
    Unregister();
}

// Direct3D 9 refuses a reset while resources of the default pool are alive, so both buffers go
// here and OnResetDevice builds them anew.
void CEffectSpriteRenderer::OnLostDevice(C3DDevice*) { ReleaseBuffers(); }

int CEffectSpriteRenderer::OnResetDevice(C3DDevice* device) { return CreateBuffer(device); }

void CEffectSpriteRenderer::OnDestroyDevice(C3DDevice*)
{
    ReleaseBuffers();
    // Without a device BeginFrame returns 0 until Init supplies one again.
    m_pDevice = nullptr;
}

int CEffectSpriteRenderer::BeginFrame(const CEffectCamera& camera)
{
    if (!m_pDevice || !m_pBuffer) return 0;
    m_nPending = 0;
    m_bBatching = m_pQuadIndices && m_bBatchingWanted;
    // A cursor at the end forces the frame's first reservation to wrap and discard the old
    // contents.
    m_nCursor = m_nCapacity;
    // These values stand for nothing set yet. Mode 5 lies outside the blend table, so the first
    // real mode of a frame reaches the device even if it equals the last one of the frame before.
    m_nTextureId = -1;
    m_nTextureSub = -1;
    m_nBlendMode = 5;
    m_pDevice->SetStreamSource(0, m_pBuffer, sizeof(SEffectVertex));
    m_bTexturing = TRUE;
    m_pDevice->SetFVF(kEffectVertexFVF);
    m_pDevice->SetAlphaBlendEnable(TRUE);
    m_pDevice->SetLighting(FALSE);
    m_pDevice->SetZWriteEnable(FALSE);
    BuildBillboardFromView(camera.view, &m_billboard);
    return 1;
}

void CEffectSpriteRenderer::EndFrame()
{
    // Pending quads need the states of the frame, so they are drawn before depth writes and
    // lighting come back on.
    Flush();
    if (!m_pDevice) return;
    m_pDevice->SetZWriteEnable(TRUE);
    m_pDevice->SetLighting(TRUE);
    m_pDevice->SetBlendOp(D3DBLENDOP_ADD);
}

SEffectVertex* CEffectSpriteRenderer::Reserve(UINT n)
{
    // Vertices written from here on go after the joined quads.
    Flush();
    return ReserveVertices(n);
}

// Hands out n vertices of locked memory, or null when n is 0, exceeds the buffer or the lock
// fails. It does not flush, which lets Flush itself use it; other callers must have flushed
// before. The memory stays locked until Unlock or the next reservation.
SEffectVertex* CEffectSpriteRenderer::ReserveVertices(UINT n)
{
    if (!m_pBuffer || n == 0 || n > m_nCapacity) return nullptr;
    Unlock();
    DWORD flags = D3DLOCK_NOOVERWRITE;
    // NOOVERWRITE promises not to touch vertices already handed out, so the cursor moves forward
    // until the request no longer fits. With capacity 1000 and cursor 990, a request for 20 starts
    // again at 0 with DISCARD, which gives fresh memory while the device may still read the old.
    if (m_nCapacity < m_nCursor + n) {
        m_nCursor = 0;
        flags = D3DLOCK_DISCARD;
    }
    void* data = nullptr;
    if (FAILED(
            LockVertexBuffer(m_pBuffer, m_nCursor * sizeof(SEffectVertex), n * sizeof(SEffectVertex), &data, flags)) ||
        !data)
        return nullptr;
    // The cursor now stands behind the block, so callers find its first vertex at m_nCursor - n.
    m_nCursor += n;
    m_pWrite = static_cast<SEffectVertex*>(data);
    m_pWriteEnd = m_pWrite + n;
    return m_pWrite;
}

void CEffectSpriteRenderer::Unlock()
{
    // m_pWriteEnd marks an open lock; m_pWrite cannot, since AppendVertex moves it. A call without
    // a lock does nothing.
    if (m_pWriteEnd && m_pBuffer) m_pBuffer->Unlock();
    m_pWrite = m_pWriteEnd = nullptr;
}

// Opens a run that AppendVertex fills and EndPrimitives draws. Texture, blending and world matrix
// are the caller's to set, and another reservation in between closes this one.
int CEffectSpriteRenderer::BeginPrimitives(D3DPRIMITIVETYPE type, UINT vertices, UINT primitives)
{
    m_primitiveType = type;
    if (!Reserve(vertices)) return 0;
    m_nFirstVertex = m_nCursor - vertices;
    m_nPrimitives = primitives;
    return 1;
}

void CEffectSpriteRenderer::AppendVertex(const D3DXVECTOR4& position, D3DCOLOR colour, float u, float v)
{
    // Writes beyond the reservation are dropped.
    if (!m_pWrite || m_pWrite >= m_pWriteEnd) return;
    *m_pWrite++ = SEffectVertex{position.x, position.y, position.z, colour, u, v};
}

void CEffectSpriteRenderer::EndPrimitives()
{
    // Without an open reservation nothing is drawn. The primitive count is the one given at the
    // start, however many vertices were appended, so the caller has to fill the whole reservation.
    if (!m_pWriteEnd) return;
    Unlock();
    DrawBatch(m_primitiveType, m_nFirstVertex, m_nPrimitives);
}

void CEffectSpriteRenderer::DrawBatch(D3DPRIMITIVETYPE type, UINT first, UINT primitives)
{
    // The vertex-shader emulation (mode 2) draws through the same call until
    // the emulator takes over fixed-format draws.
    if (m_pDevice && primitives) m_pDevice->DrawPrimitive(type, first, primitives);
}

void CEffectSpriteRenderer::Flush()
{
    if (m_nPending == 0) return;
    const UINT n = m_nPending;
    // Cleared before the reservation, so a failed lock drops these quads instead of trying them
    // again later.
    m_nPending = 0;
    SEffectVertex* v = ReserveVertices(n);
    if (!v) return;
    std::memcpy(v, m_pending.data(), n * sizeof(SEffectVertex));
    Unlock();
    if (!m_pDevice) return;
    // The corners are in world space already.
    m_pDevice->SetWorldMatrix(*GetIdentityMatrix(), 0);
    m_pDevice->GetDevice()->SetIndices(m_pQuadIndices);
    // The index list starts at 0, and the base vertex shifts it to where this batch landed. Three
    // quads are n = 12 vertices and n / 2 = 6 triangles.
    m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, static_cast<INT>(m_nCursor - n), 0, n, 0, n / 2);
}

// The id packs the set number above ten bits of texture index: 2053 means set 2, texture 5. A
// negative id or a set outside the range unbinds the texture.
void CEffectSpriteRenderer::BindTexture()
{
    if (!m_pDevice) return;
    const DWORD set = static_cast<DWORD>(m_nTextureId) >> 10;
    const std::ptrdiff_t sets = m_pSetsBegin && m_pSetsEnd ? m_pSetsEnd - m_pSetsBegin : 0;
    // A free slot of the owner's texture vector binds no texture.
    if (m_nTextureId >= 0 && static_cast<std::ptrdiff_t>(set) < sets && m_pSetsBegin[set])
        SetTextureStageFromSet(m_pSetsBegin[set], m_pDevice, static_cast<DWORD>(m_nTextureId) & 0x3FF, m_nTextureSub,
                               0);
    else
        m_pDevice->SetDeviceTexture(0, nullptr);
}

void CEffectSpriteRenderer::SetTexture(int id, int subIndex)
{
    // Returning early for the same texture is what lets neighbouring quads share one draw.
    if (id == m_nTextureId && subIndex == m_nTextureSub) return;
    Flush();
    m_nTextureId = id;
    m_nTextureSub = subIndex;
    // While texturing is off the id is just remembered; EnableTexturing binds it later.
    if (m_bTexturing) BindTexture();
}

void CEffectSpriteRenderer::EnableTexturing(BOOL enable)
{
    if (m_bTexturing && !enable) {
        Flush();
        m_bTexturing = FALSE;
        if (m_pDevice) m_pDevice->SetDeviceTexture(0, nullptr);
    } else if (!m_bTexturing && enable) {
        Flush();
        m_bTexturing = TRUE;
        BindTexture();
    }
}

void CEffectSpriteRenderer::SetBlendMode(int mode)
{
    if (mode == m_nBlendMode) return;
    Flush();
    // Stored before the range check: a mode outside the table leaves the device's blending as it
    // is, and the next valid mode is still sent.
    m_nBlendMode = static_cast<SHORT>(mode);
    // Only the table's five rows are modes.
    if (mode < 0 || mode > 4 || !m_pDevice) return;
    m_pDevice->SetBlendOp(m_blendTable[mode][0]);
    m_pDevice->SetBlendFunc(m_blendTable[mode][1], m_blendTable[mode][2]);
}

void CEffectSpriteRenderer::SetIdentityWorld()
{
    // Flush leaves the identity behind if it drew something; with nothing pending the matrix still
    // has to be set here.
    Flush();
    if (m_pDevice) m_pDevice->SetWorldMatrix(*GetIdentityMatrix(), 0);
}

// Writes the table and not the device. A changed row takes effect when SetBlendMode next switches
// to that mode, not while the mode is already current.
void CEffectSpriteRenderer::SetBlendModeEntry(int mode, DWORD blendOp, DWORD source, DWORD destination)
{
    const SHORT row = static_cast<SHORT>(mode);
    if (row < 0 || row > 4) return;
    m_blendTable[row][0] = blendOp;
    m_blendTable[row][1] = source;
    m_blendTable[row][2] = destination;
}

int CEffectSpriteRenderer::DrawQuad(const SEffectQuadItem& item, const D3DXMATRIX& world)
{
    // Texture and blending come first because either may flush, and this quad must join the batch
    // after that flush.
    SetTexture(item.textureId, item.textureSubIndex);
    SetBlendMode(item.blendMode);
    const float hw = item.width / 2.0f, hh = item.height / 2.0f;
    // A matrix that keeps w at 1 for the quad's plane places its corners
    // here; a projective one goes to the device on its own draw.
    const D3DXMATRIX& m = world;
    // The quad lies in z = 0, so row 2 of the matrix has no influence and its w need not be
    // tested.
    if (m_bBatching && m_pBuffer && m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[3][3] == 1.0f) {
        if (m_nPending + 4 > m_pending.size()) Flush();
        SEffectVertex* v = m_pending.data() + m_nPending;
        m_nPending += 4;
        // Corners run top left, top right, bottom left, bottom right, the order the index list
        // expects. Width 2 and height 4 give (-1, 2), (1, 2), (-1, -2), (1, -2) before the matrix.
        const float xs[4] = {-hw, hw, -hw, hw}, ys[4] = {hh, hh, -hh, -hh};
        const float us[4] = {item.u0, item.u1, item.u0, item.u1}, vs[4] = {item.v0, item.v0, item.v1, item.v1};
        for (int i = 0; i < 4; ++i)
            v[i] = SEffectVertex{xs[i] * m.m[0][0] + ys[i] * m.m[1][0] + m.m[3][0],
                                 xs[i] * m.m[0][1] + ys[i] * m.m[1][1] + m.m[3][1],
                                 xs[i] * m.m[0][2] + ys[i] * m.m[1][2] + m.m[3][2],
                                 item.colour,
                                 us[i],
                                 vs[i]};
        return 1;
    }
    // Flush sets the identity as world matrix, so it has to run before this quad's own matrix is
    // set.
    Flush();
    if (m_pDevice) m_pDevice->SetWorldMatrix(world, 0);
    SEffectVertex* v = ReserveVertices(4);
    if (!v) return 0;
    v[0] = SEffectVertex{-hw, hh, 0.0f, item.colour, item.u0, item.v0};
    v[1] = SEffectVertex{hw, hh, 0.0f, item.colour, item.u1, item.v0};
    v[2] = SEffectVertex{-hw, -hh, 0.0f, item.colour, item.u0, item.v1};
    v[3] = SEffectVertex{hw, -hh, 0.0f, item.colour, item.u1, item.v1};
    Unlock();
    DrawBatch(D3DPT_TRIANGLESTRIP, m_nCursor - 4, 2);
    return 1;
}

int CEffectSpriteRenderer::DrawVertexList(const SEffectVertexListItem& item, D3DPRIMITIVETYPE type, UINT primitives,
                                          const D3DXMATRIX& world)
{
    SetTexture(item.textureId, item.textureSubIndex);
    SetBlendMode(item.blendMode);
    if (!item.vertices || item.count == 0) return 0;
    // Reserve comes before the world matrix because its flush would replace that matrix with the
    // identity. A list larger than the buffer is refused and 0 returned.
    SEffectVertex* v = Reserve(item.count);
    if (m_pDevice) m_pDevice->SetWorldMatrix(world, 0);
    if (!v) return 0;
    for (DWORD i = 0; i < item.count; ++i) v[i] = item.vertices[i].vertex;
    Unlock();
    DrawBatch(type, m_nCursor - item.count, primitives);
    return 1;
}

// Turns the quad about its own y axis until it faces the view as far as that axis allows. The axis
// row keeps its length while the new x row has length 1: an axis of (0, 2, 0) doubles the height
// and leaves the width as the item gives it.
int CEffectSpriteRenderer::DrawAxisQuad(const SEffectQuadItem& item, const D3DXMATRIX& M)
{
    const D3DXVECTOR4 axis(M.m[1][0], M.m[1][1], M.m[1][2], 0.0f);
    const D3DXVECTOR4 view(m_billboard.m[2][0], m_billboard.m[2][1], m_billboard.m[2][2], 0.0f);
    D3DXVECTOR4 x;
    CrossVector(&x, axis, view);
    // An axis along the view direction gives a cross product near zero, which cannot be
    // normalized; the quad is then drawn with its matrix as it stands.
    if (std::fabs(x.x) < 1e-6f && std::fabs(x.y) < 1e-6f && std::fabs(x.z) < 1e-6f) return DrawQuad(item, M);
    D3DXVECTOR4 xn, z;
    Normalize3(&xn, x);
    xn.w = 0.0f;
    CrossVector(&z, xn, axis);
    D3DXMATRIX turned;
    const D3DXVECTOR4 rows[4] = {xn, axis, z, D3DXVECTOR4(M.m[3][0], M.m[3][1], M.m[3][2], M.m[3][3])};
    for (int i = 0; i < 4; ++i) {
        turned.m[i][0] = rows[i].x;
        turned.m[i][1] = rows[i].y;
        turned.m[i][2] = rows[i].z;
        turned.m[i][3] = rows[i].w;
    }
    return DrawQuad(item, turned);
}

int CEffectSpriteRenderer::DrawBillboard(const SEffectQuadItem& item, const D3DXVECTOR4& position, bool rotated)
{
    D3DXMATRIX m = m_billboard;
    if (rotated) {
        float s = 0.0f, c = 0.0f;
        FastSinCos(&s, &c, item.angle);
        // Double-angle formulas: the quad turns by twice the angle that s and c belong to. With s
        // = c = 0.7071 the cosine is 0 and the sine 1, a quarter turn.
        const float cosine = 1.0f - 2.0f * s * s, sine = 2.0f * s * c;
        D3DXMATRIX r;
        D3DXMatrixIdentity(&r);
        r.m[0][0] = cosine;
        r.m[0][1] = sine;
        r.m[1][0] = -sine;
        r.m[1][1] = cosine;
        // The rotation stands on the left, so it acts in the quad's own plane before the billboard
        // turns it to the camera. The position is written afterwards and is not rotated.
        D3DXMatrixMultiply(&m, &r, &m_billboard);
    }
    m.m[3][0] = position.x;
    m.m[3][1] = position.y;
    m.m[3][2] = position.z;
    m.m[3][3] = 1.0f;
    return DrawQuad(item, m);
}

// kind is the sole guide for the casts below, so it has to match the structure the item really is.
// Returns 0 for a null item, an unknown kind or a failed draw; 1 for a quad can also mean that it
// is waiting in the batch.
int CEffectSpriteRenderer::Draw(SEffectRenderItem* item)
{
    if (!item) return 0;
    switch (item->kind) {
    case EFFECT_ITEM_BILLBOARD:
    case EFFECT_ITEM_ROTATED_BILLBOARD: {
        const auto& q = *static_cast<SEffectQuadItem*>(item);
        return DrawBillboard(q, q.position, item->kind == EFFECT_ITEM_ROTATED_BILLBOARD);
    }
    case EFFECT_ITEM_MATRIX_QUAD: {
        const auto& q = *static_cast<SEffectQuadItem*>(item);
        return DrawQuad(q, q.matrix);
    }
    case EFFECT_ITEM_AXIS_QUAD: {
        const auto& q = *static_cast<SEffectQuadItem*>(item);
        return DrawAxisQuad(q, q.matrix);
    }
    case EFFECT_ITEM_TRIANGLE_STRIP:
    case EFFECT_ITEM_LINE_LIST: {
        const auto& l = *static_cast<SEffectVertexListItem*>(item);
        const bool strip = item->kind == EFFECT_ITEM_TRIANGLE_STRIP;
        // The count is unsigned, so count - 2 would wrap around for shorter strips. Five vertices
        // make 3 strip triangles or 2 separate lines.
        if (strip && l.count < 3) return 0;
        return DrawVertexList(l, strip ? D3DPT_TRIANGLESTRIP : D3DPT_LINELIST, strip ? l.count - 2 : l.count / 2,
                              l.matrix);
    }
    case EFFECT_ITEM_CUSTOM: {
        auto* c = static_cast<SEffectCustomItem*>(item);
        RunCallback(*c, nullptr);
        return 1;
    }
    case EFFECT_ITEM_NESTED: {
        auto* n = static_cast<SEffectNestedItem*>(item);
        // The depth limit ends chains that lead back to themselves. The counter is shared with
        // DrawTransformed, where the deeper levels run.
        if (!n->item || !n->matrix || m_nNesting >= kMaxNesting) return 0;
        ++m_nNesting;
        const int drawn = DrawTransformed(n->item, *n->matrix);
        --m_nNesting;
        return drawn;
    }
    default: return 0;
    }
}

void CEffectSpriteRenderer::RunCallback(SEffectCustomItem& item, const D3DXMATRIX* m)
{
    // The callback sets device states of its own (the world matrix among
    // them) between its draws: the quads before it are drawn first, and
    // its own quads each at once.
    Flush();
    // The old value is restored instead of true, so a callback run inside another leaves batching
    // off for the outer one. The remembered texture and blend mode are not reset, so a callback
    // has to change those through the renderer for later items to get the right ones.
    const bool batching = m_bBatching;
    m_bBatching = false;
    if (item.callback) item.callback(&item, this, item.user, m);
    m_bBatching = batching;
}

// Draws an item as Draw does, but with m applied after the item's own placement.
int CEffectSpriteRenderer::DrawTransformed(SEffectRenderItem* item, const D3DXMATRIX& m)
{
    if (!item) return 0;
    auto times = [&m](const D3DXMATRIX& a) {
        D3DXMATRIX r;
        D3DXMatrixMultiply(&r, &a, &m);
        return r;
    };
    switch (item->kind) {
    case EFFECT_ITEM_BILLBOARD:
    case EFFECT_ITEM_ROTATED_BILLBOARD: {
        const auto& q = *static_cast<SEffectQuadItem*>(item);
        D3DXVECTOR4 p;
        // Just the position goes through m. A billboard keeps facing the camera, and rotation or
        // scale in m does not change its orientation or size.
        D3DXVec4Transform(&p, &q.position, &m);
        return DrawBillboard(q, p, item->kind == EFFECT_ITEM_ROTATED_BILLBOARD);
    }
    case EFFECT_ITEM_MATRIX_QUAD: {
        const auto& q = *static_cast<SEffectQuadItem*>(item);
        return DrawQuad(q, times(q.matrix));
    }
    case EFFECT_ITEM_AXIS_QUAD: {
        const auto& q = *static_cast<SEffectQuadItem*>(item);
        return DrawAxisQuad(q, times(q.matrix));
    }
    case EFFECT_ITEM_TRIANGLE_STRIP:
    case EFFECT_ITEM_LINE_LIST: {
        const auto& l = *static_cast<SEffectVertexListItem*>(item);
        const bool strip = item->kind == EFFECT_ITEM_TRIANGLE_STRIP;
        if (strip && l.count < 3) return 0;
        return DrawVertexList(l, strip ? D3DPT_TRIANGLESTRIP : D3DPT_LINELIST, strip ? l.count - 2 : l.count / 2,
                              times(l.matrix));
    }
    case EFFECT_ITEM_CUSTOM: {
        auto* c = static_cast<SEffectCustomItem*>(item);
        // The callback receives m and has to apply it itself.
        RunCallback(*c, &m);
        return 1;
    }
    case EFFECT_ITEM_NESTED: {
        auto* n = static_cast<SEffectNestedItem*>(item);
        if (!n->item || !n->matrix || m_nNesting >= kMaxNesting) return 0;
        ++m_nNesting;
        // With row vectors the inner matrix acts first and the outer one after it, so placements
        // add up from the innermost item outwards.
        const int drawn = DrawTransformed(n->item, times(*n->matrix));
        --m_nNesting;
        return drawn;
    }
    default: return 0;
    }
}
