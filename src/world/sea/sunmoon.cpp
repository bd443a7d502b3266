/*
 * Draws the sun and the moon as blended quads that face the camera. Create loads the textures from
 * the resource pack and fills a vertex buffer; after that UpdatePosition, which the moon reaches
 * through UpdateLight, sets the world matrix and the visible flag that Draw tests. The vertex
 * buffer goes with a lost device and is rebuilt from the stored distance and half size, while the
 * textures stay loaded. The base class drives loading and geometry through virtual calls, so the
 * sun and the moon differ mainly in those steps and in their Draw.
 */
#include "world/sea/sunmoon.h"

#include <algorithm>
#include <cmath>

#include "data/datapath.h"
#include "data/resourcepack.h"
#include "engine3d/core/camera.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/math3d.h"
#include "engine3d/resources/textureset.h"
#include "settings/options.h"

namespace {

// The member order has to match D3DFVF_XYZ | D3DFVF_TEX1, and the size is the stream stride.
struct SSunVertex {
    float x, y, z, u, v;
};
// Laid out for D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, where the colour comes between position
// and texture coordinates.
struct SMoonVertex {
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
};

// Answers null for a null resource and for one that is not a texture set, so callers test only the
// result. They do not release it.
IDirect3DTexture9* TextureOf(C3DResource* resource)
{
    auto* set = resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    return set ? set->GetTexture(0) : nullptr;
}

DWORD Byte(float v)
{
    // Written as a negated comparison so that NaN also gives 0. Fractions are cut off: 127.5 gives
    // 127.
    if (!(v > 0.0f)) return 0;
    return v >= 255.0f ? 255u : static_cast<DWORD>(v);
}

D3DCOLOR ToArgb(const D3DXVECTOR4& c)
{
    // The vector holds red, green, blue, alpha in x, y, z, w; the macro wants alpha first.
    return D3DCOLOR_ARGB(Byte(c.w * 255.0f), Byte(c.x * 255.0f), Byte(c.y * 255.0f), Byte(c.z * 255.0f));
}

// The quad of half size s in strip order.
template <typename Put>
void Quad(float s, Put put)
{
    // Seen from +z the first triangle runs clockwise, which Direct3D's default culling keeps.
    // Another vertex order would turn or break the strip.
    put(-s, -s, 0.0f, 0.0f);
    put(-s, s, 0.0f, 1.0f);
    put(s, -s, 1.0f, 0.0f);
    put(s, s, 1.0f, 1.0f);
}

}  // namespace

bool LoadPackedTexture(CTextureCreator* creator, DWORD index, C3DResource** out)
{
    *out = nullptr;
    std::string path;
    if (!creator || !GetDataFilePath(SUN_MOON_DATA_FILE, path)) return false;
    CResourcePack pack;
    DWORD offset = 0, size = 0;
    if (!pack.Open(path) || !pack.LocateEntry(index, offset, size, CResourcePack::END_OF_TOTAL)) return false;
    // The view confines the creator to the bytes of this entry. It reads through the pack's file,
    // so the pack has to stay open until the texture is made.
    CPartialFile view(pack.GetFile(), offset, size);
    *out = creator->CreateFromFile(view);
    return *out != nullptr;
}

// ---- CSunBase -----------------------------------------------------------------------

CSunBase::~CSunBase() { CSunBase::ReleaseAll(); }

void CSunBase::ReleaseBuffer()
{
    if (m_pVertices) m_pVertices->Release();
    m_pVertices = nullptr;
}

void CSunBase::ReleaseTextures()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
}

// ReleaseTextures is virtual: called from Create it also frees the moon's phase and halo. From the
// base destructor only the base version runs, which is why CMoon's destructor releases its own
// textures first.
void CSunBase::ReleaseAll()
{
    ReleaseTextures();
    ReleaseBuffer();
}

IDirect3DTexture9* CSunBase::MainTexture() const { return TextureOf(m_pTexture); }

int CSunBase::Create(C3DDevice* device, CTextureCreator* creator, float distance, float halfSize, int kind)
{
    ReleaseAll();
    m_colour = {1.0f, 1.0f, 1.0f, 1.0f};
    D3DXMatrixIdentity(&m_world);
    // Set before LoadTextures, because the sun picks its pack entry by the kind.
    m_nKind = kind;
    if (!LoadTextures(creator)) return 0;
    return CreateGeometry(device, distance, halfSize);
}

void CSunBase::UpdatePosition(C3DDevice* device, const D3DXVECTOR4& direction)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return;
    const D3DXVECTOR4& eye = camera->GetEye();
    const D3DXVECTOR4& at = camera->GetTarget();
    const D3DXVECTOR4 v = UnitDirection(D3DXVECTOR4(at.x - eye.x, at.y - eye.y, at.z - eye.z, 0.0f));
    const D3DXVECTOR4 u = UnitDirection(direction);
    // Cosine of the angle between the body and the view direction.
    const float e = Dot3(u, v);
    // Behind the camera or at a right angle to the view there is no point at the wanted depth, and
    // the division below would fail or flip the side. The old world matrix stays.
    if (e <= 0.0f) {
        m_bVisible = 0;
        return;
    }
    // Stretches the ray so that the depth along the view direction, not the distance from the eye,
    // is m_fDistance. At 60 degrees off the axis e is 0.5, so a distance of 1000 puts the quad
    // 2000 units away but still 1000 deep. Its size on screen therefore stays the same wherever it
    // appears.
    const float scale = m_fDistance / e;
    const D3DXVECTOR4 p{u.x * scale, u.y * scale, u.z * scale, 0.0f};
    // The view's rotation transposed: the quad faces the camera.
    const D3DXMATRIX& view = camera->GetView();
    D3DXMatrixIdentity(&m_world);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m_world.m[i][j] = view.m[j][i];
    // Adding the eye makes the quad travel with the camera, so it shows no parallax.
    m_world._41 = eye.x + p.x;
    m_world._42 = eye.y + p.y;
    m_world._43 = eye.z + p.z;
    const D3DXVECTOR4 position{m_world._41, m_world._42, m_world._43, 1.0f};
    m_bVisible = device->GetViewFrustum().IsSphereVisible(position, m_fHalfSize) ? 1 : 0;
}

// The buffer lives in D3DPOOL_DEFAULT, and Direct3D refuses to reset a device while such a
// resource exists.
void CSunBase::OnLostDevice(C3DDevice*) { ReleaseBuffer(); }

int CSunBase::OnResetDevice(C3DDevice* device)
{
    // The result is not passed on: if the buffer cannot be made, the pointer stays null and Draw
    // skips the quad.
    CreateGeometry(device, m_fDistance, m_fHalfSize);
    return 1;
}

void CSunBase::OnDestroyDevice(C3DDevice*) { ReleaseBuffer(); }

// ---- CSun ---------------------------------------------------------------------------

int CSun::LoadTextures(CTextureCreator* creator)
{
    ReleaseTextures();
    // The kind doubles as the entry index in the pack, so only the two sun entries are let
    // through.
    if (m_nKind != 0 && m_nKind != 1) return 0;
    LoadPackedTexture(creator, static_cast<DWORD>(m_nKind), &m_pTexture);
    return m_pTexture ? 1 : 0;
}

int CSun::CreateGeometry(C3DDevice* device, float distance, float halfSize)
{
    ReleaseBuffer();
    // Stored before the device is tested, so that a later OnResetDevice can build the quad even if
    // this call fails.
    m_fDistance = distance;
    m_fHalfSize = halfSize;
    if (!device || !device->GetDevice()) return 0;
    m_pVertices = device->CreateVertexBuffer(4 * sizeof(SSunVertex), D3DUSAGE_WRITEONLY, D3DFVF_XYZ | D3DFVF_TEX1,
                                             D3DPOOL_DEFAULT);
    void* bytes = nullptr;
    // Any failure drops the buffer again, so a non-null m_pVertices means filled vertices.
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, 4 * sizeof(SSunVertex), &bytes, 0)) || !bytes) {
        ReleaseBuffer();
        return 0;
    }
    auto* out = static_cast<SSunVertex*>(bytes);
    Quad(halfSize, [&](float x, float y, float u, float v) { *out++ = {x, y, 0.0f, u, v}; });
    m_pVertices->Unlock();
    return 1;
}

void CSun::Draw(C3DDevice* device)
{
    IDirect3DTexture9* texture = MainTexture();
    if (!device || !m_bVisible || m_colour.w == 0.0f || !texture || !m_pVertices) return;
    device->SetLighting(FALSE);
    // Clamping keeps filtering at the quad's border from mixing in texels of the opposite edge.
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    device->SetTextureFactor(ToArgb(m_colour));
    device->SetDeviceTexture(0, texture);
    device->SetAlphaBlendEnable(TRUE);
    // Result is source + target * (1 - source): black texels leave the sky alone and bright ones
    // cannot overflow, as 0.5 over 0.5 gives 0.75. These factors do not read alpha, so the sun is
    // dimmed through its red, green and blue.
    device->SetBlendFunc(D3DBLEND_ONE, D3DBLEND_INVSRCCOLOR);
    device->SetWorldMatrix(m_world, 0);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    device->SetStreamSource(0, m_pVertices, sizeof(SSunVertex));
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetLighting(TRUE);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    device->SetDefaultStage(0);
}

// ---- CMoon --------------------------------------------------------------------------

CMoon::~CMoon() { CMoon::ReleaseTextures(); }

int CMoon::Create(C3DDevice* device, CTextureCreator* creator, float distance, float halfSize, int kind)
{
    // Refused before anything is released, so an existing moon survives a wrong kind. The kind
    // does not choose the textures here; LoadTextures uses fixed entries.
    if (kind != 2 && kind != 3) return 0;
    // Read before the base Create, whose LoadTextures call depends on it. A changed option takes
    // effect at the next Create.
    m_nPhase = GetGameOptions().IsMoonPhase() ? 1 : 0;
    return CSunBase::Create(device, creator, distance, halfSize, kind);
}

void CMoon::ReleaseTextures()
{
    CSunBase::ReleaseTextures();
    if (m_pPhase) m_pPhase->Release();
    if (m_pHalo) m_pHalo->Release();
    m_pPhase = nullptr;
    m_pHalo = nullptr;
}

int CMoon::LoadTextures(CTextureCreator* creator)
{
    ReleaseTextures();
    LoadPackedTexture(creator, MOON_DISC_TEXTURE, &m_pTexture);
    LoadPackedTexture(creator, MOON_HALO_TEXTURE, &m_pHalo);
    if (m_nPhase) LoadPackedTexture(creator, MOON_PHASE_TEXTURE, &m_pPhase);
    // The phase normals count as required only when the phase option was on.
    return m_pTexture && m_pHalo && (!m_nPhase || m_pPhase) ? 1 : 0;
}

int CMoon::CreateGeometry(C3DDevice* device, float distance, float halfSize)
{
    ReleaseBuffer();
    m_fDistance = distance;
    m_fHalfSize = halfSize;
    if (!device || !device->GetDevice()) return 0;
    m_pVertices = device->CreateVertexBuffer(8 * sizeof(SMoonVertex), D3DUSAGE_WRITEONLY,
                                             D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, D3DPOOL_DEFAULT);
    void* bytes = nullptr;
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, 8 * sizeof(SMoonVertex), &bytes, 0)) || !bytes) {
        ReleaseBuffer();
        return 0;
    }
    auto* out = static_cast<SMoonVertex*>(bytes);
    auto put = [&](float x, float y, float u, float v) { *out++ = {x, y, 0.0f, 0xFFFFFFFFu, u, v}; };
    // Vertices 0 to 3 are the disc and 4 to 7 the halo; Draw relies on these start indices.
    Quad(halfSize, put);
    Quad(4.0f * halfSize, put);
    m_pVertices->Unlock();
    return 1;
}

// The root always exceeds 5.28 * |y|, so the result stays positive. It grows as the moon sinks:
// about 1.66 at y 0.5, and above 3.4 below the horizon.
float CMoon::AirMass(float y) { return std::sqrt(27.878403f * y * y + 11.56f) - 5.28f * y; }

// The moon vector must have unit length, as its y is used directly as the sine of the altitude.
// Set the colour first: its alpha is baked into the phase light and the ambient colour here, while
// its red, green and blue play no part for the moon.
void CMoon::UpdateLight(C3DDevice* device, const D3DXVECTOR4& moon, const D3DXVECTOR4& sun, const D3DXVECTOR4& halo)
{
    m_halo = halo;
    UpdatePosition(device, moon);
    if (m_nPhase) {
        // Builds a frame on the moon with forward pointing back at the viewer, then expresses the
        // sun direction in it, so that it can be compared with the normals of the phase texture.
        const D3DXVECTOR4 forward = UnitDirection(D3DXVECTOR4(-moon.x, -moon.y, -moon.z, 0.0f));
        const D3DXVECTOR4 right = UnitDirection(Cross(D3DXVECTOR4(0.0f, 1.0f, 0.0f, 0.0f), forward));
        const D3DXVECTOR4 up = Cross(forward, right);
        const D3DXVECTOR4 s = UnitDirection(D3DXVECTOR4(Dot3(sun, right), Dot3(sun, up), Dot3(sun, forward), 0.0f));
        // Packs each component from -1..1 into a byte: -1 gives 1, 0 gives 128 and 1 gives 255,
        // the biased form the dot product stage expects.
        m_dwPhaseLight = D3DCOLOR_ARGB(Byte(m_colour.w * 255.0f), Byte(s.x * 127.0f + 128.0f),
                                       Byte(s.y * 127.0f + 128.0f), Byte(s.z * 127.0f + 128.0f));
    }
    const float a = AirMass(moon.y);
    const float alpha = m_colour.w;
    m_light.colour = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 0.0f};
    // Each channel is dimmed once per air mass, blue the most. Overhead this gives 0.98, 0.9, 0.75
    // and at the horizon about 0.93, 0.70, 0.38, so a low moon turns reddish. Both ways of drawing
    // the disc use this colour.
    m_light.ambient =
        D3DCOLORVALUE{std::pow(0.98f, a) * alpha, std::pow(0.9f, a) * alpha, std::pow(0.75f, a) * alpha, alpha};
    m_light.direction = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f);
}

void CMoon::Draw(C3DDevice* device)
{
    IDirect3DTexture9* disc = MainTexture();
    if (!device || !m_bVisible || m_colour.w == 0.0f || !disc || !m_pVertices) return;
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetWorldMatrix(m_world, 0);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    device->SetStreamSource(0, m_pVertices, sizeof(SMoonVertex));
    device->SetAlphaBlendEnable(TRUE);
    if (IDirect3DTexture9* halo = TextureOf(m_pHalo); halo && m_halo.w > 0.0f) {
        device->SetLighting(FALSE);
        // The halo and the disc lie in the same plane, so the halo must leave no depth behind for
        // the disc to be tested against.
        device->SetZWriteEnable(FALSE);
        device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_TFACTOR);
        // Additive, weighted by alpha: the halo can only brighten what is behind it.
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        device->SetTextureFactor(ToArgb(m_halo));
        device->SetDeviceTexture(0, halo);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4, 2);
        device->SetDefaultStage(0);
        device->SetLighting(TRUE);
        device->SetZWriteEnable(TRUE);
        // The disc still needs clamping after the stage was reset.
        device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    }
    IDirect3DTexture9* phase = TextureOf(m_pPhase);
    const bool phased = m_nPhase && phase;
    if (phased) {
        device->SetLight(kLightIndex, &m_light);
        device->SetLighting(TRUE);
        // Light 0 is switched off for the disc so that only the moon's own light tints it; both
        // lights are switched back after the draw.
        device->EnableLight(0, FALSE);
        device->EnableLight(kLightIndex, TRUE);
        device->SetFirstStage(2);
        device->SetDeviceTexture(0, phase);
        device->SetTextureFactor(m_dwPhaseLight);
        // Dots the normal in each texel with the sun direction packed into the texture factor by
        // UpdateLight.
        device->SetColorStage(0, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_TFACTOR);
        device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_TFACTOR);
        device->SetDeviceTexture(1, disc);
        // The vertices carry one set of texture coordinates, so the disc stage has to share set 0.
        device->SetTexCoordIndex(1, 0);
        device->SetTextureFilter(1, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        device->SetSamplerState(1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
        device->SetTextureAddress(1, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        // Colour is the disc texture times the lit vertex colour. Alpha is the disc's alpha times
        // what stage 0 left, doubled: 0.5 times 0.5 gives 0.5.
        device->SetColorStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
        device->SetAlphaStage(1, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_CURRENT);
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    } else {
        device->SetLighting(FALSE);
        device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_TFACTOR);
        // Without the phase the light is not used, so its ambient colour goes in through the
        // texture factor and the tint stays the same.
        const D3DCOLORVALUE& c = m_light.ambient;
        device->SetTextureFactor(ToArgb(D3DXVECTOR4(c.r, c.g, c.b, c.a)));
        device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
        device->SetDeviceTexture(0, disc);
    }
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    device->SetTextureAddress(0, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
    device->SetDefaultStage(0);
    if (phased) {
        device->EnableLight(0, TRUE);
        device->EnableLight(kLightIndex, FALSE);
        // One stage again: stage 1 unbound and off.
        device->SetFirstStage(1);
    } else {
        device->SetLighting(TRUE);
    }
}
