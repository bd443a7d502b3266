/*
 * Draws character shadows in two ways: a silhouette rendered from the light and projected onto
 * receivers, or a textured quad laid on the ground. For the first, RenderShadowMap fills target A
 * and blurs it into target B before the frame's scene; the receivers are then drawn between
 * BeginProjectedShadow and EndProjectedShadow. For the second, DrawBlobShadow is called for each
 * caster between BeginBlobShadows and EndBlobShadows. The passes share the light direction and
 * colour set by the constructor, and the device resources that CreateResources builds.
 */
#include "world/environment/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datafile.h"
#include "data/datapath.h"
#include "engine3d/models/modelobject.h"
#include "settings/options.h"

namespace {

constexpr unsigned kBlobFile = 48;
constexpr DWORD kBlobFVF = D3DFVF_XYZ | D3DFVF_TEX1;
constexpr DWORD kBlurFVF = D3DFVF_XYZRHW | D3DFVF_TEX1;
// How far the light's eye stands from the caster's centre; the depth ranges of both light
// projections are built around it.
constexpr float kLightDistance = 1000.0f;
// How far towards the light, measured level, the cut-off plane stands from the caster.
constexpr float kClipBack = 50.0f;
// Added to the caster's radius, so the silhouette keeps an empty rim inside the map.
constexpr float kSphereMargin = 70.0f;
// Depth bias levels of the two techniques.
constexpr DWORD kProjectedBias = 20;
constexpr DWORD kBlobBias = 30;

// The field order must match kBlurFVF: a screen position with rhw, then one texture coordinate
// pair.
struct SBlurVertex {
    float x, y, z, rhw, u, v;
};

// Copies sixteen bytes, so the source needs no float alignment; a null pointer gives the fallback.
D3DXVECTOR4 Vector(const BYTE* bytes, const D3DXVECTOR4& fallback)
{
    if (!bytes) return fallback;
    D3DXVECTOR4 v;
    std::memcpy(&v, bytes, sizeof(v));
    return v;
}

// Clearing the pointer makes a second release harmless and lets null stand for an absent resource.
template <class T>
void Release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

// Overwrites the buffer from its start; the caller must have created it with at least size bytes.
// On false the callers release it, so a buffer without data is not kept.
template <class Buffer>
bool FillBuffer(Buffer* buffer, const void* data, UINT size)
{
    void* bits = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bits, 0)) || !bits) return false;
    std::memcpy(bits, data, size);
    buffer->Unlock();
    return true;
}

// Clamps each channel to 0..1 and truncates: 0.5 becomes 127, and 1.5 becomes 255.
D3DCOLOR Colour(float r, float g, float b, float a)
{
    const auto c = [](float v) { return static_cast<DWORD>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return D3DCOLOR_ARGB(c(a), c(r), c(g), c(b));
}

}  // namespace

// The direction is brought to unit length, since LightView multiplies it by a distance: (0, -3, 4)
// has length 5 and becomes (0, -0.6, 0.8). A null or zero direction leaves the default light.
// Without a device the object is neither registered nor given resources.
CShadow::CShadow(C3DDevice* device, const BYTE* lightDirection, const BYTE* shadowColour, BOOL projectedDisabled)
    : m_bProjectedDisabled(projectedDisabled)
{
    D3DXVECTOR4 d = Vector(lightDirection, m_light);
    d.w = 0.0f;
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    m_light = length > 0.0f ? D3DXVECTOR4(d.x / length, d.y / length, d.z / length, 0.0f) : m_light;
    m_colour = Vector(shadowColour, m_colour);
    if (device) {
        device->AddDeviceMemory(this);
        CreateResources(device);
    }
}

CShadow::~CShadow()
{
    ReleaseResources();
    Unregister();
}

// Used by the destructor and at the start of each rebuild. Resources in the default pool must be
// gone before a Direct3D 9 device can be reset.
void CShadow::ReleaseResources()
{
    Release(m_pTargetA);
    Release(m_pTargetB);
    Release(m_pClipTexture);
    Release(m_pBlobTexture);
    Release(m_pBlurIndices);
    Release(m_pBlurVertices);
    Release(m_pBlobVertices);
}

// Picks the first of the four vertices of a caster's quad. Kinds 200 to 205 have their own, so 203
// gives 12 + 4 * 3 = 24; other kinds above 110 give -1, meaning no blob. The rest go by size: 35
// gives 4, 25 gives 0 and 15 gives 8.
int CShadow::BlobStartVertex(int kind, float size)
{
    if (kind >= 200 && kind <= 205) return 12 + 4 * (kind - 200);
    if (kind > 110) return -1;
    if (size >= 30.0f) return 4;
    if (size < 20.0f) return 8;
    return 0;
}

// Can be called again, as it first drops what it holds. The result tells only whether the blob
// loaded; a missing projected shadow does not make it fail.
int CShadow::CreateResources(C3DDevice* device)
{
    ReleaseResources();
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d) return 0;
    const CGameOptions& options = GetGameOptions();
    const D3DFORMAT format = options.GetOceanValues().renderTargetFormat;
    // The projected technique needs the shadow option on, no veto from the constructor and a known
    // format the device accepts as a render target.
    if (options.GetShadow() && !m_bProjectedDisabled && format != D3DFMT_UNKNOWN &&
        device->CheckRenderTargetFormat(format, 0)) {
        d3d->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &m_pTargetA,
                           nullptr);
        d3d->CreateTexture(kTargetSize, kTargetSize, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &m_pTargetB,
                           nullptr);
        // Four quads of the target moved by one pixel each way: a box blur.
        SBlurVertex quads[16];
        std::uint16_t indices[24];
        const float offsets[4][2] = {{-1, -1}, {-2, -1}, {-1, -2}, {-2, -2}};
        for (int q = 0; q < 4; ++q) {
            const float x0 = offsets[q][0], y0 = offsets[q][1], s = float(kTargetSize);
            // The first vertex sits at the bottom of the quad but takes v = 0, which turns the map
            // upside down. BeginProjectedShadow counts on this when it maps v.
            quads[4 * q + 0] = {x0, y0 + s, 0, 1, 0, 0};
            quads[4 * q + 1] = {x0, y0, 0, 1, 0, 1};
            quads[4 * q + 2] = {x0 + s, y0 + s, 0, 1, 1, 0};
            quads[4 * q + 3] = {x0 + s, y0, 0, 1, 1, 1};
            // Each quad has four vertices of its own, so its indices start at 4 * q: the second
            // quad uses 4, 5, 6, 6, 5, 7.
            const std::uint16_t b = std::uint16_t(4 * q);
            const std::uint16_t pattern[6] = {b,
                                              std::uint16_t(b + 1),
                                              std::uint16_t(b + 2),
                                              std::uint16_t(b + 2),
                                              std::uint16_t(b + 1),
                                              std::uint16_t(b + 3)};
            std::memcpy(indices + std::ptrdiff_t(6) * q, pattern, sizeof(pattern));
        }
        if (SUCCEEDED(d3d->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                             &m_pBlurIndices, nullptr)) &&
            !FillBuffer(m_pBlurIndices, indices, sizeof(indices)))
            Release(m_pBlurIndices);
        if (SUCCEEDED(d3d->CreateVertexBuffer(sizeof(quads), D3DUSAGE_WRITEONLY, kBlurFVF, D3DPOOL_DEFAULT,
                                              &m_pBlurVertices, nullptr)) &&
            !FillBuffer(m_pBlurVertices, quads, sizeof(quads)))
            Release(m_pBlurVertices);
    }
    // The clip texture fades out the shadow on the light's side of the caster. In emulated mode,
    // or if its creation fails, the pointer stays null and BeginProjectedShadow uses clip planes
    // instead.
    if (m_pTargetB && device->GetMode() != CDXRenderState::MODE_EMULATED &&
        SUCCEEDED(d3d->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pClipTexture, nullptr))) {
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(m_pClipTexture->LockRect(0, &locked, nullptr, 0))) {
            auto* row0 = static_cast<DWORD*>(locked.pBits);
            // The second row starts at Pitch bytes, which may be more than two texels.
            auto* row1 = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + locked.Pitch);
            // Only the first texel of the first row is opaque. The clip stage samples that row, so
            // u below 0.5 keeps the shadow and u from 0.5 up removes it.
            row0[0] = 0xFFFFFFFFu;
            row0[1] = row1[0] = row1[1] = 0x00FFFFFFu;
            m_pClipTexture->UnlockRect(0);
        } else {
            Release(m_pClipTexture);
        }
    }
    // The projected set is kept or dropped as a whole, so no part of it holds memory when the
    // technique can't be used.
    if (!HasProjected()) {
        Release(m_pTargetA);
        Release(m_pTargetB);
        Release(m_pBlurIndices);
        Release(m_pBlurVertices);
        Release(m_pClipTexture);
    }
    return ReadBlobFile(device) ? 1 : 0;
}

bool CShadow::ReadBlobFile(C3DDevice* device)
{
    std::string path;
    CDiskFile file;
    return GetDataFilePath(kBlobFile, path) && file.Open(path) && LoadBlob(device, file);
}

// Replaces the blob's texture and vertices from one file, which must be handed over at its start
// because the header is read first. On failure both stay null.
bool CShadow::LoadBlob(C3DDevice* device, IFile& file)
{
    Release(m_pBlobVertices);
    Release(m_pBlobTexture);
    std::uint32_t header[5] = {};
    if (file.Read(header, sizeof(header)) != sizeof(header)) return false;
    const std::uint64_t size = file.GetSize();
    // The texture after the header and the 36 vertices, each inside the file.
    const std::uint32_t textureSize = header[2], vertexAt = header[3], vertexBytes = header[4];
    // The sums are made in 64 bits, since in 32 bits an offset of 0xFFFFFFF0 plus 0x20 would wrap
    // to 0x10 and pass. The least vertex size covers the last quad BlobStartVertex can name,
    // vertices 32 to 35.
    if (sizeof(header) + std::uint64_t(textureSize) > size || std::uint64_t(vertexAt) + vertexBytes > size ||
        vertexBytes < kBlobVertexCount * kBlobStride)
        return false;
    CPartialFile view(&file, sizeof(header), textureSize);
    CTextureList textures;
    const CGameOptions& options = GetGameOptions();
    DWORD flags = 0;
    if (options.GetMipmap()) flags |= TEXTURE_SECTION_MIPMAPS;
    if (options.GetNoCompression() == 0) flags |= TEXTURE_SECTION_DXT3;
    if (!LoadTextureSection(device, view, textures, flags, static_cast<DWORD>(options.Get3DTextureSize())) ||
        textures.Size() < 1 || !textures.Get(0))
        return false;
    m_pBlobTexture = textures.At(0);
    // The member holds a reference of its own, apart from the local list; Release gives it back.
    m_pBlobTexture->AddRef();
    std::vector<BYTE> vertices(vertexBytes);
    if (!file.SeekTo(vertexAt) || file.Read(vertices.data(), vertexBytes) != vertexBytes ||
        FAILED(device->GetDevice()->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, kBlobFVF, D3DPOOL_DEFAULT,
                                                       &m_pBlobVertices, nullptr)) ||
        !FillBuffer(m_pBlobVertices, vertices.data(), vertexBytes)) {
        // The texture goes too, so it is never kept without its vertices.
        Release(m_pBlobVertices);
        Release(m_pBlobTexture);
        return false;
    }
    return true;
}

// Gives the caster's centre in the world and a radius of half the box diagonal plus the margin:
// half sizes 30, 40 and 0 give 50 + 70 = 120. Only the centre goes through the world matrix; the
// radius keeps the box's own scale.
float CShadow::Sphere(const SShadowCaster& caster, D3DXVECTOR3* centre)
{
    const D3DXVECTOR4 mid((caster.boxMin.x + caster.boxMax.x) * 0.5f, (caster.boxMin.y + caster.boxMax.y) * 0.5f,
                          (caster.boxMin.z + caster.boxMax.z) * 0.5f, 1.0f);
    D3DXVECTOR4 placed;
    D3DXVec4Transform(&placed, &mid, &caster.world);
    *centre = {placed.x, placed.y, placed.z};
    const D3DXVECTOR3 half((caster.boxMax.x - caster.boxMin.x) * 0.5f, (caster.boxMax.y - caster.boxMin.y) * 0.5f,
                           (caster.boxMax.z - caster.boxMin.z) * 0.5f);
    return D3DXVec3Length(&half) + kSphereMargin;
}

// The eye stands against the light's direction: for light (0, -1, 0) and centre (0, 50, 0) it is
// at height 1050. Rendering and projecting both use this view, so the silhouette lands where it
// was taken.
D3DXMATRIX CShadow::LightView(const D3DXVECTOR3& centre) const
{
    const D3DXVECTOR3 d(m_light.x, m_light.y, m_light.z);
    const D3DXVECTOR3 eye = centre - d * kLightDistance, at = centre;
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    // A light straight down looks along y; take z as up then.
    if (std::fabs(d.y) > 0.999f) up = {0.0f, 0.0f, 1.0f};
    // Right-handed, as the light's orthographic projection: the caster
    // lies at depth -1000 within its radius.
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    return view;
}

// Renders the caster's silhouette into target A, then blurs it into target B, which
// BeginProjectedShadow samples. The targets, matrices and viewport are put back at the end, and
// the other states are set to fixed values, not to those found on entry.
void CShadow::RenderShadowMap(C3DDevice* device, const SShadowCaster& caster)
{
    // Runs before the frame's scene: its draws need a scene of their own.
    if (!HasProjected() || !caster.model || !device || !BeginDeviceScene(device)) return;
    IDirect3DDevice9* d3d = device->GetDevice();
    IDirect3DSurface9* savedTarget = device->GetDeviceRenderTarget(0);
    IDirect3DSurface9* savedDepth = device->GetDeviceDepthStencil();
    const D3DXMATRIX savedView = device->GetView(), savedProjection = device->GetProjection();
    D3DXVECTOR3 centre;
    const float radius = Sphere(caster, &centre);
    D3DXMATRIX projection;
    // The map spans the sphere exactly, and the depth arguments bracket it: radius 120 gives a
    // width of 240 and depths 1120 and 880.
    D3DXMatrixOrthoRH(&projection, 2.0f * radius, 2.0f * radius, radius + kLightDistance, kLightDistance - radius);
    IDirect3DSurface9* surface = nullptr;
    // No depth buffer is bound, so none has to fit the map's size; depth testing is switched off
    // to match.
    if (SUCCEEDED(m_pTargetA->GetSurfaceLevel(0, &surface)) && device->SetDeviceRenderTargets(surface, nullptr)) {
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        device->SetViewMatrix(LightView(centre));
        device->SetProjectionMatrix(projection);
        device->SetLighting(FALSE);
        device->SetZEnable(FALSE);
        device->SetZWriteEnable(FALSE);
        device->SetDeviceTexture(0, nullptr);
        device->SetAlphaTestEnable(TRUE);
        // Fully transparent texels of the model leave no mark in the silhouette.
        device->SetAlphaFunc(D3DCMP_GREATER, 0.0f);
        device->SetAlphaBlendEnable(TRUE);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        caster.model->DrawOpaque(device);
    }
    // The same pointer receives target B's surface next, so A's reference must be given back
    // first.
    Release(surface);
    if (SUCCEEDED(m_pTargetB->GetSurfaceLevel(0, &surface)) && device->SetDeviceRenderTarget(surface)) {
        // White with zero alpha: the blur's added colour can't exceed white, so only alpha carries
        // the shape and the tint comes later from the texture factor. The clear comes before the
        // viewport shrinks, because Clear covers only the viewport.
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0, 255, 255, 255), 1.0f, 0);
        // Leaves a border of one pixel at zero alpha. With clamped addressing, receivers beyond
        // the map sample that border and stay unshadowed.
        device->SetViewport(1, 1, kTargetSize - 2, kTargetSize - 2);
        device->SetDeviceTexture(0, m_pTargetA);
        // Each of the four quads adds about a quarter: 4 * 64 = 256 saturates to full alpha, while
        // a pixel covered by two of them gets 128.
        device->SetTextureFactor(D3DCOLOR_ARGB(64, 255, 255, 255));
        device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
        device->SetAlphaTestEnable(FALSE);
        device->SetBlendFunc(D3DBLEND_ONE, D3DBLEND_ONE);
        device->SetFVF(kBlurFVF);
        device->SetStreamSource(0, m_pBlurVertices, sizeof(SBlurVertex));
        d3d->SetIndices(m_pBlurIndices);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 16, 0, 8);
    }
    Release(surface);
    // The scene opened for the map ends before the saved targets return, leaving the frame free to
    // begin its own.
    d3d->EndScene();
    device->SetDeviceRenderTargets(savedTarget, savedDepth);
    Release(savedTarget);
    Release(savedDepth);
    device->SetFullViewport();
    device->SetViewMatrix(savedView);
    device->SetProjectionMatrix(savedProjection);
    device->SetDeviceTexture(0, nullptr);
    device->SetLighting(TRUE);
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetColorWrite(TRUE, TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
}

// Sets the states under which the receivers are drawn again with the shadow blended over them.
// Their texture coordinates come from camera-space position, so their own are not used. The
// caster's box and world matrix must be those given to RenderShadowMap, or the shadow shifts
// against its map.
void CShadow::BeginProjectedShadow(C3DDevice* device, const SShadowCaster& caster)
{
    if (!HasProjected() || !device) return;
    device->SetLighting(FALSE);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetDepthBias(kProjectedBias);
    device->SetZWriteEnable(FALSE);
    device->SetFogEnable(FALSE);
    device->SetAlphaTestEnable(FALSE);
    device->SetAlphaFunc(D3DCMP_GREATER, 0.0f);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    // The receivers take the shadow's stages only: an extra stage left
    // active (a clip or fade stage of the sea) would follow them and
    // replace their colour. It stays off after them.
    device->SetActiveStageCount(0);
    // Camera space to the blurred target: back to the world, into the
    // light's view, its projection and then texture coordinates.
    D3DXVECTOR3 centre;
    const float radius = Sphere(caster, &centre);
    D3DXMATRIX inverseView, projection;
    D3DXMatrixInverse(&inverseView, nullptr, &device->GetView());
    // Twice the map's extent, halved again by the move to 0.5. Texture u
    // runs with the light's x; v runs with its y, as the blur quads turn
    // the map upside down (their first row takes the last).
    D3DXMatrixOrthoRH(&projection, 4.0f * radius, 4.0f * radius, radius + kLightDistance, kLightDistance - radius);
    // Moves the centre to the middle of the texture. With radius 120, a point 120 to the light's
    // right gives 120 * 2 / 480 = 0.5, and adding 0.5 puts it on the edge at 1.
    projection._41 += 0.5f;
    projection._42 += 0.5f;
    const D3DXMATRIX light = LightView(centre);
    D3DXMATRIX texture = inverseView * light * projection;
    device->SetTexCoordIndex(0, D3DTSS_TCI_CAMERASPACEPOSITION);
    device->SetTextureTransform(0, D3DTTFF_COUNT2, texture);
    device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    device->SetDeviceTexture(0, m_pTargetB);
    // The plane behind the character on the light's side.
    D3DXVECTOR3 h(m_light.x, 0.0f, m_light.z);
    if (D3DXVec3Length(&h) > 0.0f) D3DXVec3Normalize(&h, &h);
    // With h level, the plane is upright. The caster lies 50 in front of it, on the positive side,
    // where the shadow is kept.
    const D3DXVECTOR3 p(caster.position.x - h.x * kClipBack, caster.position.y + caster.heightOffset,
                        caster.position.z - h.z * kClipBack);
    const D3DXPLANE plane(h.x, h.y, h.z, -D3DXVec3Dot(&h, &p));
    if (m_pClipTexture) {
        // u = 0.5 - 0.0001 x the signed distance to the plane, in camera
        // space; v constant: the texel row fades past the plane.
        D3DXMATRIX toPlane;
        D3DXMatrixIdentity(&toPlane);
        D3DXMATRIX clip;
        std::memset(&clip, 0, sizeof(clip));
        // At the caster the distance is 50 and u = 0.495, the opaque texel; 10 behind the plane u
        // = 0.501, a transparent one.
        clip._11 = -0.0001f * plane.a;
        clip._21 = -0.0001f * plane.b;
        clip._31 = -0.0001f * plane.c;
        clip._41 = 0.5f - 0.0001f * plane.d;
        clip._42 = 0.25f;
        toPlane = inverseView * clip;
        device->SetFirstStage(2);
        device->SetTexCoordIndex(1, D3DTSS_TCI_CAMERASPACEPOSITION | 1);
        device->SetTextureTransform(1, D3DTTFF_COUNT2, toPlane);
        device->SetDeviceTexture(1, m_pClipTexture);
        device->SetTextureAddress(1, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        // Point sampling makes the cut sharp; filtering would blend the two texels over a wide
        // band, as u changes so slowly with distance.
        device->SetTextureFilter(1, D3DTEXF_POINT, D3DTEXF_POINT);
        device->SetStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_CURRENT);
        m_bClipPlanes = false;
    } else {
        // Keeps what lies at or below the caster's height: with position.y = 100, a point at 120
        // gives -20 and is clipped. The second plane makes the same cut as the clip texture.
        const D3DXPLANE below(0.0f, -1.0f, 0.0f, caster.position.y);
        device->GetDevice()->SetClipPlane(0, &below.a);
        device->GetDevice()->SetClipPlane(1, &plane.a);
        device->GetDevice()->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0 | D3DCLIPPLANE1);
        // Tells EndProjectedShadow that the planes must be switched off again.
        m_bClipPlanes = true;
    }
    // The fade scales only the alpha: a colour alpha of 0.5 and a fade of 0.5 give 0.25, stored as
    // 63.
    device->SetTextureFactor(Colour(m_colour.x, m_colour.y, m_colour.z, m_colour.w * caster.fade));
}

// Must follow BeginProjectedShadow and makes the same test, so the states are undone only where
// they were set. Both stages return to their own coordinate sets without a transform; otherwise
// later draws would still take coordinates from camera space.
void CShadow::EndProjectedShadow(C3DDevice* device)
{
    if (!HasProjected() || !device) return;
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetDepthBias(0);
    device->SetFogEnable(TRUE);
    if (m_bClipPlanes) {
        device->GetDevice()->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
        m_bClipPlanes = false;
    }
    device->SetDeviceTexture(0, nullptr);
    device->SetDeviceTexture(1, nullptr);
    device->SetTexCoordIndex(0, 0);
    device->SetTexCoordIndex(1, 1);
    device->DisableTextureTransform(0);
    device->DisableTextureTransform(1);
    device->SetFirstStage(1);
    device->SetDefaultStage(0);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
}

// Sets what all blobs of a batch share, so DrawBlobShadow changes only the tint and the world
// matrix. Other drawing in between must not disturb the texture, stream or stage.
void CShadow::BeginBlobShadows(C3DDevice* device)
{
    if (!HasBlob() || !device) return;
    device->SetLighting(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetDepthBias(kBlobBias);
    device->SetAlphaTestEnable(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetCullMode(D3DCULL_CW);
    device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    device->SetDeviceTexture(0, m_pBlobTexture);
    device->SetFVF(kBlobFVF);
    device->SetStreamSource(0, m_pBlobVertices, kBlobStride);
}

void CShadow::DrawBlobShadow(C3DDevice* device, const SShadowCaster& caster, float alpha)
{
    if (!HasBlob() || !device) return;
    const int start = BlobStartVertex(caster.kind, caster.size);
    if (start < 0) return;
    device->SetTextureFactor(Colour(m_colour.x, m_colour.y, m_colour.z, m_colour.w * alpha));
    // Standing on the ground normal, facing the character's way.
    D3DXVECTOR3 y(caster.groundNormal.x, caster.groundNormal.y, caster.groundNormal.z);
    // Written as a negated test so that a NaN length also falls back to straight up.
    if (!(D3DXVec3Length(&y) > 0.0f)) y = {0.0f, 1.0f, 0.0f};
    D3DXVec3Normalize(&y, &y);
    const D3DXVECTOR3 facing(caster.direction.x, caster.direction.y, caster.direction.z);
    D3DXVECTOR3 x, z;
    // Builds the axes from the normal, so the quad tilts with the ground and z is the facing laid
    // into its plane. Normal (0, 1, 0) and facing (0, 0, 1) give x = (1, 0, 0) and z = (0, 0, 1).
    // A facing along the normal gives no cross product, so x is then fixed.
    D3DXVec3Cross(&x, &y, &facing);
    if (!(D3DXVec3Length(&x) > 1e-6f)) x = {1.0f, 0.0f, 0.0f};
    D3DXVec3Normalize(&x, &x);
    D3DXVec3Cross(&z, &x, &y);
    // The axes are the matrix rows and the position its last row, raised by one unit to lift the
    // quad off the ground.
    const D3DXMATRIX world(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, caster.position.x,
                           caster.position.y + 1.0f, caster.position.z, 1.0f);
    device->SetWorldMatrix(world, 0);
    // Two strip triangles use the four vertices from start.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, static_cast<UINT>(start), 2);
}

// Closes the batch and returns culling to counter-clockwise, which BeginBlobShadows had reversed.
void CShadow::EndBlobShadows(C3DDevice* device)
{
    if (!HasBlob() || !device) return;
    device->SetLighting(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetDepthBias(0);
    device->SetDefaultStage(0);
    device->SetCullMode(D3DCULL_CCW);
}
