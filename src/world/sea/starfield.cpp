/*
 * Loads a star list and its sprite texture from a resource pack and draws the stars as additive
 * point sprites. Depending on options and device caps they go through a vertex shader,
 * fixed-function points with a size per vertex, or points whose size comes from their distance.
 * Create picks the sprite mode and scales the positions in m_stars; CreateVertexBuffer, Update and
 * Draw rely on both. m_stars outlives the vertex buffer, which is dropped when the device is lost
 * and rebuilt from it after a reset.
 */
#include "world/sea/starfield.h"

#include <cmath>
#include <cstring>

#include "data/datapath.h"
#include "data/resourcepack.h"
#include "engine3d/core/camera.h"
#include "engine3d/resources/textureset.h"
#include "settings/options.h"
#include "win32/crt_rand.h"
#include "world/sea/oceanshaders.h"

namespace {

// Reads little-endian bytes one at a time, so p needs no alignment.
DWORD ReadU32(const BYTE* p) { return DWORD(p[0]) | (DWORD(p[1]) << 8) | (DWORD(p[2]) << 16) | (DWORD(p[3]) << 24); }

IDirect3DTexture9* TextureOf(C3DResource* resource)
{
    auto* set = resource ? static_cast<CTextureSet*>(resource->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
    return set ? set->GetTexture(0) : nullptr;
}

// SetRenderState takes a DWORD even for float states, so the bit pattern is passed; a plain cast
// would convert 1.0f to the integer 1.
DWORD FloatBits(float v)
{
    DWORD bits = 0;
    std::memcpy(&bits, &v, 4);
    return bits;
}

// 16 bytes, matching D3DFVF_XYZ | D3DFVF_DIFFUSE and the stride of 16 in Draw. Mode 1 uses
// SStarRecord itself, with the size at byte 12 and the colour at byte 16.
struct SStarVertex0 {
    float x, y, z;
    D3DCOLOR colour;
};

}  // namespace

// Entry 0 of the pack is the star list, entry 1 the texture, of which just the place in the file
// is returned. The list starts with 12 bytes: the magic at 0 and the star count at 8. On failure
// stars is left empty, because the records are moved into it as the last step.
bool ReadStarPack(IFile& file, std::vector<SStarRecord>& stars, DWORD& textureOffset, DWORD& textureSize)
{
    stars.clear();
    CResourcePack pack;
    DWORD offset = 0, size = 0;
    if (!pack.Read(file) || pack.GetEntryCount() != 2 || !pack.LocateEntry(0, offset, size)) return false;
    BYTE header[12];
    if (size < sizeof header || !file.SeekTo(offset) || file.Read(header, sizeof header) != sizeof header) return false;
    if (ReadU32(header) != STAR_LIST_MAGIC) return false;
    const DWORD count = ReadU32(header + 8);
    // The records must fit the entry before anything is allocated.
    if (static_cast<ULONGLONG>(count) * sizeof(SStarRecord) > size - sizeof header) return false;
    std::vector<SStarRecord> records(count);
    const DWORD bytes = count * static_cast<DWORD>(sizeof(SStarRecord));
    if (count != 0 && file.Read(records.data(), bytes) != bytes) return false;
    if (!pack.LocateEntry(1, textureOffset, textureSize)) return false;
    stars = std::move(records);
    return true;
}

CStar::CStar() { BuildBrightnessTable(m_brightness); }

CStar::~CStar() { Release(nullptr); }

// Fills 48 samples of one full turn with a flicker curve: 0.8 plus eight sines of doubling
// frequency, each weighted 0.85 times the one before. The frequencies are whole multiples, so the
// curve closes on itself and can be repeated without a jump. Sample 0 is 0.8, as its sines are 0.
void CStar::BuildBrightnessTable(D3DXVECTOR4 out[BRIGHTNESS_REGISTERS])
{
    float t[48];
    for (int i = 0; i < 48; ++i) {
        const float a = static_cast<float>(i) * 0.1308997f;
        // The swing of the flicker varies along the turn as well, from 0.06 to 0.18.
        const float b = 0.06f * (std::sin(a) + 2.0f);
        float sum = 0.8f;
        float weight = 1.0f;
        for (int n = 1; n <= 8; ++n) {
            weight *= 0.85f;
            sum += b * weight * std::sin(std::ldexp(a, n));
        }
        t[i] = sum;
    }
    // Three samples go into a register, and w repeats the first sample of the next one, so two
    // neighbours can be blended from a single register. Register 0 holds samples 0, 1, 2 and 3;
    // register 15 holds 45, 46, 47 and, by the modulo, 0.
    for (std::size_t k = 0; k < BRIGHTNESS_REGISTERS; ++k)
        out[k] = {t[3 * k], t[3 * k + 1], t[3 * k + 2], t[(3 * k + 3) % 48]};
}

void CStar::ReleaseBuffer()
{
    if (m_pVertices) m_pVertices->Release();
    m_pVertices = nullptr;
}

// Serves the destructor and the start of Create, so it has to cope with a half-built or empty
// object: each pointer is tested and then cleared, which makes a second call harmless.
void CStar::Release(C3DDevice*)
{
    Unregister();
    m_stars.clear();
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    if (m_pShader) m_pShader->Release();
    if (m_pDeclaration) m_pDeclaration->Release();
    m_pShader = nullptr;
    m_pDeclaration = nullptr;
    ReleaseBuffer();
}

int CStar::Create(C3DDevice* device, CTextureCreator* creator)
{
    Release(device);
    if (!device || !device->GetDevice()) return 0;
    device->AddDeviceMemory(this);
    m_fMaxPointSize = device->GetCaps().MaxPointSize;
    m_fPhase = 0.0f;
    const BOOL shaderSky = GetGameOptions().IsSkyVertexShader();
    // Mode 1 has a size in each vertex, mode 0 does not. The mode decides the scaling below, the
    // vertex layout and the stride, so it must not change while a vertex buffer exists.
    m_nSpriteMode = shaderSky || (device->GetCaps().FVFCaps & D3DFVFCAPS_PSIZE) ? 1 : 0;
    if (shaderSky) {
        m_pShader = LoadVertexShaderResource(device, kShaderId);
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            {0, 12, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_PSIZE, 0},
            {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
            D3DDECL_END()};
        // Without its declaration the shader is of no use and is dropped too. CreateVertexBuffer
        // and Draw then take the fixed-function path, which they choose by looking at m_pShader.
        if (m_pShader && FAILED(device->GetDevice()->CreateVertexDeclaration(elements, &m_pDeclaration))) {
            m_pDeclaration = nullptr;
            m_pShader->Release();
            m_pShader = nullptr;
        }
        BuildBrightnessTable(m_brightness);
    }
    std::string path;
    CResourcePack pack;
    CDiskFile file;
    DWORD textureOffset = 0, textureSize = 0;
    if (!GetDataFilePath(STAR_DATA_FILE, path) || !file.Open(path) ||
        !ReadStarPack(file, m_stars, textureOffset, textureSize))
        return 0;
    const CCamera* camera = device->GetCamera();
    const float nearZ = camera ? camera->GetNear() : 1.0f;
    const float farZ = camera ? camera->GetFar() : 1.0f;
    if (m_nSpriteMode == 1) {
        m_fPointScale = 1.0f;
        for (SStarRecord& s : m_stars) {
            // Positions are scaled to lie a little beyond the near plane: a record of length 1
            // with a near distance of 10 ends up 200 away. SkyProjection later gives the stars the
            // depth of the far sky.
            s.x *= nearZ * 20.0f;
            s.y *= nearZ * 20.0f;
            s.z *= nearZ * 20.0f;
        }
    } else {
        // Mode 0 turns size into distance, as Direct3D scales points by 1 / sqrt(C * d * d). With
        // near 10 and size 0.5 a record of length 1 moves to d = 20 / 0.5 = 40; C is 1 / 400, C *
        // d * d is 4 and the scale is 0.5 again. Size 0 would divide by zero and goes to the cap
        // of 0.9 far, which also holds back very small stars.
        m_fPointScale = 1.0f / (4.0f * nearZ * nearZ);
        for (SStarRecord& s : m_stars) {
            const float m = s.size == 0.0f ? farZ * 0.9f : std::min(farZ * 0.9f, 2.0f * nearZ / s.size);
            s.x *= m;
            s.y *= m;
            s.z *= m;
        }
    }
    if (creator) {
        // The texture is read in place through a window on the open pack, so file has to stay open
        // until CreateFromFile is done.
        CPartialFile view(&file, textureOffset, textureSize);
        m_pTexture = creator->CreateFromFile(view);
    }
    return m_pTexture && CreateVertexBuffer(device) ? 1 : 0;
}

int CStar::CreateVertexBuffer(C3DDevice* device)
{
    ReleaseBuffer();
    if (!device || !device->GetDevice() || m_stars.empty()) return 0;
    const UINT count = static_cast<UINT>(m_stars.size());
    if (m_nSpriteMode == 1) {
        // Sizes are meant for a viewport 600 pixels high; at 1200 the factor is 2. Computing it
        // here, not in Create, picks up a new resolution after a device reset.
        m_fPointScale = static_cast<float>(device->GetViewport().Height) / 600.0f;
        // With the shader the FVF is 0, because the vertex declaration describes the layout.
        // Buffers in D3DPOOL_DEFAULT do not survive a reset, so OnLostDevice must release this one
        // first.
        m_pVertices =
            device->CreateVertexBuffer(count * 20, D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                       m_pShader ? 0 : D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT);
    } else {
        m_pVertices = device->CreateVertexBuffer(count * 16, D3DUSAGE_WRITEONLY | D3DUSAGE_POINTS,
                                                 D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT);
    }
    void* bytes = nullptr;
    const UINT length = count * (m_nSpriteMode == 1 ? 20 : 16);
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, length, &bytes, 0)) || !bytes) {
        ReleaseBuffer();
        return 0;
    }
    if (m_nSpriteMode == 1) {
        auto* out = static_cast<SStarRecord*>(bytes);
        for (UINT i = 0; i < count; ++i) {
            out[i] = m_stars[i];
            if (!m_pShader) {
                // Without the shader the star gets a random alpha in place of its own; a draw of
                // 16384 gives 127. The change goes into the buffer and not into m_stars, so a
                // rebuild draws new values.
                const auto alpha = static_cast<DWORD>(static_cast<float>(crt_rand()) * 0.00778222f);
                out[i].colour = (out[i].colour & 0x00FFFFFFu) | (alpha << 24);
            }
        }
    } else {
        auto* out = static_cast<SStarVertex0*>(bytes);
        for (UINT i = 0; i < count; ++i) out[i] = {m_stars[i].x, m_stars[i].y, m_stars[i].z, m_stars[i].colour};
    }
    m_pVertices->Unlock();
    return 1;
}

void CStar::Update(float latitude, float month, float timeOfDay, float dt)
{
    SetRotation(latitude, month, timeOfDay);
    // The phase runs once through 0 to 1 in 2 units of dt. A single subtraction keeps it below 1
    // for steps up to 2.
    m_fPhase += 0.5f * dt;
    if (m_fPhase >= 1.0f) m_fPhase -= 1.0f;
}

// Returns the projection with its depth column replaced, so that the stars share one depth, that
// of a point 0.9 far ahead on the horizontal line of sight. Without this the nearby star positions
// would pass the depth test in front of the scene.
D3DXMATRIX CStar::SkyProjection(C3DDevice* device)
{
    D3DXMATRIX projection = device->GetProjection();
    const CCamera* camera = device->GetCamera();
    if (!camera) return projection;
    const D3DXVECTOR4& eye = camera->GetEye();
    const D3DXVECTOR4& at = camera->GetTarget();
    float hx = at.x - eye.x, hz = at.z - eye.z;
    const float length = std::sqrt(hx * hx + hz * hz);
    if (length > 0.0f) {
        hx /= length;
        hz /= length;
    }
    const float far = camera->GetFar() * 0.9f;
    const D3DXVECTOR4 point{eye.x + hx * far, eye.y, eye.z + hz * far, 1.0f};
    D3DXVECTOR4 view, clip;
    D3DXVec4Transform(&view, &point, &device->GetView());
    D3DXVec4Transform(&clip, &view, &projection);
    // Looking straight up or down leaves no horizontal direction; the point is then the eye itself
    // with w = 0, and 0.999 stands in for the quotient.
    const float depth = clip.w != 0.0f ? clip.z / clip.w : 0.999f;
    // Vectors are rows here, so column 2 yields clip z and column 3 clip w. Making z = depth * w
    // leaves z / w = depth whatever the position; with near 1, far 1000 and a level view that is
    // about 0.9999.
    for (int i = 0; i < 4; ++i) projection.m[i][2] = depth * projection.m[i][3];
    return projection;
}

void CStar::Draw(C3DDevice* device, float v)
{
    IDirect3DTexture9* texture = TextureOf(m_pTexture);
    // The test for v also protects the fixed-function path, which divides by the square of v /
    // 600.
    if (!device || m_stars.empty() || !texture || !m_pVertices || v <= 0.0f) return;
    const CCamera* camera = device->GetCamera();
    if (!camera) return;
    device->SetFogEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    device->GetDevice()->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
    device->GetDevice()->SetRenderState(D3DRS_POINTSIZE_MAX, FloatBits(m_fMaxPointSize));
    device->GetDevice()->SetRenderState(D3DRS_POINTSIZE_MIN, FloatBits(1.0f));
    device->SetDeviceTexture(0, texture);
    device->SetAlphaBlendEnable(TRUE);
    // Adds the star's light to the sky behind it, so dark texels leave the sky as it is.
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    const D3DXMATRIX sky = SkyProjection(device);
    const UINT count = static_cast<UINT>(m_stars.size());
    if (m_pShader && m_pDeclaration) {
        IDirect3DDevice9* d = device->GetDevice();
        D3DXMATRIX rotation = GetMatrix(), transposed, viewProjection;
        // Direct3D matrices are laid out for row vectors; transposed, each constant register holds
        // one column, and the shader can form an output component with one dot product.
        D3DXMatrixTranspose(&transposed, &rotation);
        d->SetVertexShaderConstantF(0, &transposed.m[0][0], 4);
        D3DXMatrixMultiply(&viewProjection, &device->GetView(), &sky);
        D3DXMatrixTranspose(&transposed, &viewProjection);
        d->SetVertexShaderConstantF(4, &transposed.m[0][0], 4);
        const float c8[4] = {0.0f, 1.0f, v, 0.0005f};
        const float c9[4] = {m_fPhase, 16.0f, 3.0f, m_fPointScale};
        const float c10[4] = {1.0f, 0.0f, -1.0f, -2.0f};
        const float c11[4] = {1.0f, 2.0f, 3.0f, 4.0f};
        d->SetVertexShaderConstantF(8, c8, 1);
        d->SetVertexShaderConstantF(9, c9, 1);
        d->SetVertexShaderConstantF(10, c10, 1);
        d->SetVertexShaderConstantF(11, c11, 1);
        d->SetVertexShaderConstantF(12, &m_brightness[0].x, BRIGHTNESS_REGISTERS);
        d->SetVertexDeclaration(m_pDeclaration);
        device->SetVertexShader(m_pShader);
        device->SetStreamSource(0, m_pVertices, 20);
        device->DrawPrimitive(D3DPT_POINTLIST, 0, count);
        device->SetVertexShader(nullptr);
    } else {
        const D3DXMATRIX saved = device->GetProjection();
        // The fixed-function path has to change the device's projection itself; it is saved above
        // and put back after the draw call.
        device->SetProjectionMatrix(sky);
        device->GetDevice()->SetRenderState(D3DRS_POINTSCALEENABLE, TRUE);
        device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
        // The strength becomes the alpha of the texture factor, 127 for v = 0.5. The clamp matters
        // because D3DCOLOR_ARGB keeps the low 8 bits, so 256 would turn into 0.
        device->SetTextureFactor(D3DCOLOR_ARGB(static_cast<DWORD>(std::min(v, 1.0f) * 255.0f), 255, 255, 255));
        D3DXMATRIX world = GetMatrix();
        const D3DXVECTOR4& eye = camera->GetEye();
        // Centres the stars on the eye, so moving the camera does not shift them against each
        // other.
        world._41 = eye.x;
        world._42 = eye.y;
        world._43 = eye.z;
        device->SetWorldMatrix(world, 0);
        // Direct3D multiplies a scaled point size by the viewport height, hence the division by
        // 600. In mode 1, A = 1 / s² yields the factor s for the vertex size; in mode 0 s is the
        // point size and C brings in the distance set up by Create. Both come to size * v * height
        // / 600 pixels for a record of length 1 that was not capped.
        const float s = v / 600.0f;
        if (m_nSpriteMode == 1) {
            device->GetDevice()->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(1.0f / (s * s)));
            device->GetDevice()->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
            device->GetDevice()->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(0.0f));
            device->SetFVF(D3DFVF_XYZ | D3DFVF_PSIZE | D3DFVF_DIFFUSE);
            device->SetStreamSource(0, m_pVertices, 20);
        } else {
            device->GetDevice()->SetRenderState(D3DRS_POINTSIZE, FloatBits(s));
            device->GetDevice()->SetRenderState(D3DRS_POINTSCALE_A, FloatBits(0.0f));
            device->GetDevice()->SetRenderState(D3DRS_POINTSCALE_B, FloatBits(0.0f));
            device->GetDevice()->SetRenderState(D3DRS_POINTSCALE_C, FloatBits(m_fPointScale));
            device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
            device->SetStreamSource(0, m_pVertices, 16);
        }
        device->DrawPrimitive(D3DPT_POINTLIST, 0, count);
        device->SetProjectionMatrix(saved);
        device->GetDevice()->SetRenderState(D3DRS_POINTSCALEENABLE, FALSE);
        device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    }
    device->GetDevice()->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
    device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
    device->SetZWriteEnable(TRUE);
    device->SetLighting(TRUE);
    device->SetFogEnable(TRUE);
}

void CStar::OnLostDevice(C3DDevice*) { ReleaseBuffer(); }

// Reports success even if the buffer could not be rebuilt; Draw finds no buffer then and leaves
// the stars out.
int CStar::OnResetDevice(C3DDevice* device)
{
    CreateVertexBuffer(device);
    return 1;
}

void CStar::OnDestroyDevice(C3DDevice*) { ReleaseBuffer(); }
