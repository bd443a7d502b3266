/*
 * Holds the shared base of the ocean classes and the factory that picks one of them. Create loads
 * the ocean texture and makes render targets, alpha ramps and a shared vertex shader; after a
 * device reset the same resources are made again from the environment's settings. RenderPasses
 * then fills the reflection, refraction, shoal, foam and shadow targets in that order, calling
 * back into the environment to draw the objects, and BindTargets hands three of the results to the
 * water's texture stages. The clip and fade services turn an object's height against the water
 * into a ramp coordinate, so that texture alpha cuts or fades it. Targets and shaders must be
 * released before the device is reset, and a pass must give back the device state it borrowed.
 */
#include "world/sea/ocean.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine3d/device/pixelformat.h"
#include "engine3d/models/modelobject.h"
#include "world/sea/flatocean.h"
#include "world/sea/lodstatocean.h"
#include "world/sea/simplewaveocean.h"

namespace {

// Resource number of the vertex shader that CreateShaders loads and ShoalPass binds.
constexpr int kSharedVertexShader = 500;

// Takes the pointer by reference and nulls it, so releasing twice is harmless and the null later
// tells RenderPasses to skip the pass.
void ReleaseTexture(IDirect3DTexture9*& texture)
{
    if (texture) texture->Release();
    texture = nullptr;
}

void ReleaseSet(CTextureSet*& set)
{
    if (set) set->Release();
    set = nullptr;
}

// Makes a square target with one mip level. It lives in the default pool, which Direct3D 9
// requires to be released before a device reset. Null on a size of 0 or less or a failed call; the
// caller treats that as a pass that does not run, not as an error.
IDirect3DTexture9* CreateTarget(C3DDevice* device, int size, D3DFORMAT format)
{
    IDirect3DTexture9* texture = nullptr;
    if (size <= 0 ||
        FAILED(device->GetDevice()->CreateTexture(static_cast<UINT>(size), static_cast<UINT>(size), 1,
                                                  D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr)))
        return nullptr;
    return texture;
}

IDirect3DBaseTexture9* RampTexture(CTextureSet* ramp) { return ramp ? ramp->GetTexture(0) : nullptr; }

// One pass's render target: surface 0 of the target texture and, with the
// ocean's own depth surface, that too; the device's are saved and put back
// at the end. Only what was saved is restored, only what is held released.
class CTargetSwitch {
public:
    // Each step that fails returns with m_bActive still false, and the destructor then releases
    // just the references gathered so far. The old target and depth are fetched before anything is
    // set, so a switch that cannot be undone is not begun.
    CTargetSwitch(C3DDevice* device, IDirect3DTexture9* target, IDirect3DSurface9* depth)
        : m_pDevice(device), m_pD3D(device->GetDevice())
    {
        if (!m_pD3D || !target || FAILED(target->GetSurfaceLevel(0, &m_pSurface)) || !m_pSurface) return;
        if (FAILED(m_pD3D->GetRenderTarget(0, &m_pSavedTarget)) || !m_pSavedTarget) return;
        // Without a depth surface of its own the pass keeps the device's, so there is nothing to
        // save and m_pSavedDepth stays null.
        if (depth && (FAILED(m_pD3D->GetDepthStencilSurface(&m_pSavedDepth)) || !m_pSavedDepth)) return;
        if (FAILED(m_pD3D->SetRenderTarget(0, m_pSurface))) return;
        if (depth) m_pD3D->SetDepthStencilSurface(depth);
        m_bActive = true;
    }
    ~CTargetSwitch()
    {
        // An inactive switch changed nothing on the device, so it has nothing to put back; the
        // references below are still dropped.
        if (m_bActive) {
            m_pD3D->SetRenderTarget(0, m_pSavedTarget);
            if (m_pSavedDepth) m_pD3D->SetDepthStencilSurface(m_pSavedDepth);
            // Setting a target resets the viewport; the cached one is the scene's.
            const D3DVIEWPORT9 viewport = m_pDevice->GetViewport();
            m_pD3D->SetViewport(&viewport);
        }
        if (m_pSavedDepth) m_pSavedDepth->Release();
        if (m_pSavedTarget) m_pSavedTarget->Release();
        if (m_pSurface) m_pSurface->Release();
    }
    // A copy would release the same three surfaces a second time.
    CTargetSwitch(const CTargetSwitch&) = delete;
    CTargetSwitch& operator=(const CTargetSwitch&) = delete;
    bool IsActive() const { return m_bActive; }

private:
    C3DDevice* m_pDevice;
    IDirect3DDevice9* m_pD3D;
    IDirect3DSurface9* m_pSurface = nullptr;
    IDirect3DSurface9* m_pSavedTarget = nullptr;
    IDirect3DSurface9* m_pSavedDepth = nullptr;
    // Set as the last step of the constructor; the passes test it before they clear or draw, since
    // otherwise they would write into the scene's target.
    bool m_bActive = false;
};

// Clears the depth surface bound at the moment. The passes call it again at their end, while the
// target switch is still alive: without m_pDepth they have drawn into the device's own depth
// surface, and their depths would otherwise hide parts of what is drawn next.
void ClearDepth(C3DDevice* device) { device->GetDevice()->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }

D3DCOLOR ToColor(const D3DXVECTOR4& c)
{
    D3DCOLOR colour = 0;
    SetColorFromFloats(colour, c.x, c.y, c.z, c.w);
    return colour;
}

// Lit colours can pass 1: a light of 0.8 at full facing plus an ambient of 0.5 gives 1.3, which is
// cut to 1 before it is packed into a byte.
D3DXVECTOR4 Saturate(const D3DXVECTOR4& c)
{
    return D3DXVECTOR4(std::clamp(c.x, 0.0f, 1.0f), std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f),
                       std::clamp(c.w, 0.0f, 1.0f));
}

// Alpha is multiplied too, so a w of 0 in one factor keeps the result's alpha at 0 whatever the
// light is.
D3DXVECTOR4 Modulate(const D3DXVECTOR4& a, const D3DXVECTOR4& b)
{
    return D3DXVECTOR4(a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w);
}

// The world-to-ramp stage transform for camera-space positions: the
// device's camera space (z away from the eye) back to the engine's view
// space, back to the world, then the given last matrix.
D3DXMATRIX CameraSpaceToWorld(const CCamera& camera)
{
    D3DXMATRIX flip, inverse, out;
    D3DXMatrixScaling(&flip, 1.0f, 1.0f, -1.0f);
    D3DXMatrixInverse(&inverse, nullptr, &camera.GetView());
    // D3DX matrices act on row vectors, so the left factor comes first: the z flip, then the
    // inverse view.
    D3DXMatrixMultiply(&out, &flip, &inverse);
    return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Life

CDXOcean::~CDXOcean()
{
    ReleaseRenderTargets();
    // The shader is released directly because a virtual call in a destructor would not reach a
    // derived class's ReleaseShaders anyway.
    if (m_pVertexShader) m_pVertexShader->Release();
    m_pVertexShader = nullptr;
    if (m_pOceanTexture) m_pOceanTexture->Release();
    m_pOceanTexture = nullptr;
    m_blur.Release();
    m_blur.Unregister();
    Unregister();
}

// On a device that is lost at this moment nothing is made, yet the ocean is registered and the
// call succeeds; OnResetDevice then finds m_bCreated unset and runs Create again. On a working
// device a missing ocean texture, and so a missing environment, is a failure.
bool CDXOcean::Create(C3DDevice* device)
{
    if (!device) return false;
    IDirect3DDevice9* d3d = device->GetDevice();
    if (d3d && SUCCEEDED(d3d->TestCooperativeLevel())) {
        m_bCreated = TRUE;
        m_textureCreator.SetDevice(device);
        if (!m_pOceanTexture) {
            m_pOceanTexture = m_pEnvironment ? m_pEnvironment->LoadOceanTexture() : nullptr;
            if (!m_pOceanTexture) return false;
        }
        // Virtual, so a derived class makes its own buffers and shaders here as well.
        if (!CreateDeviceResources(device)) return false;
    }
    // Create can run again from OnResetDevice; the check keeps the ocean from being entered in the
    // device's list twice.
    if (!IsLinked()) device->AddDeviceMemory(this);
    return true;
}

// Targets come first, and a failure there leaves the shaders unloaded.
bool CDXOcean::CreateDeviceResources(C3DDevice* device) { return CreateRenderTargets(device) && CreateShaders(device); }

bool CDXOcean::CreateShaders(C3DDevice* device)
{
    // A shader already held is kept, so repeated calls do not leak a reference.
    if (!m_pVertexShader) m_pVertexShader = LoadVertexShaderResource(device, kSharedVertexShader);
    return m_pVertexShader != nullptr;
}

void CDXOcean::ReleaseShaders(C3DDevice*)
{
    if (m_pVertexShader) m_pVertexShader->Release();
    m_pVertexShader = nullptr;
}

// The default-pool targets have to be gone before the device can be reset. The ocean texture is
// not touched here, so the reset path need not load it again.
void CDXOcean::OnLostDevice(C3DDevice* device)
{
    ReleaseShaders(device);
    ReleaseRenderTargets();
}

int CDXOcean::OnResetDevice(C3DDevice* device)
{
    // A created ocean remakes just its device resources; one whose Create met a lost device goes
    // through the whole of Create now.
    if (m_bCreated) return CreateDeviceResources(device) ? 1 : 0;
    return Create(device) ? 1 : 0;
}

void CDXOcean::OnDestroyDevice(C3DDevice* device)
{
    ReleaseRenderTargets();
    ReleaseShaders(device);
}

// ---------------------------------------------------------------------------
// Render targets and ramps

void CDXOcean::ReleaseRenderTargets()
{
    ReleaseTexture(m_pReflection);
    ReleaseTexture(m_pRefraction);
    ReleaseTexture(m_pShoal);
    ReleaseTexture(m_pFoam);
    // This may be the same texture as m_pReflection, but it then holds its own reference, so both
    // releases are balanced.
    ReleaseTexture(m_pShadow);
    if (m_pDepth) m_pDepth->Release();
    m_pDepth = nullptr;
    ReleaseSet(m_pClipRamp);
    ReleaseSet(m_pFadeRamp);
}

// Starts from nothing on each call, so changed settings take effect by calling it again. No
// environment, no device or an unsupported format returns true with no targets, and a target that
// fails stays null; the one failure reported is that of the depth surface.
bool CDXOcean::CreateRenderTargets(C3DDevice* device)
{
    ReleaseRenderTargets();
    if (!m_pEnvironment || !device || !device->GetDevice()) return true;
    const IOceanEnvironment& env = *m_pEnvironment;
    const D3DFORMAT format = env.GetRenderTargetFormat();
    if (format == D3DFMT_UNKNOWN || !device->CheckRenderTargetFormat(format, 0)) return true;
    int largest = 0;
    // Shadows alone also need this texture, since they may be stored in its alpha.
    if (env.IsReflectionOn() || env.IsShadowOn()) {
        const int size = env.GetReflectionTextureSize();
        m_pReflection = CreateTarget(device, size, format);
        largest = std::max(largest, size);
        // Two texels, alpha 0 and 255. With linear filtering and clamping, alpha is 0 up to u =
        // 0.25, one half at u = 0.5 and full from u = 0.75, which makes a narrow step.
        m_pClipRamp = CreateRamp(m_textureCreator, 2, 1, 0.0f);
    }
    if (env.IsRefractionOn()) {
        const int size = env.GetRefractionTextureSize();
        m_pRefraction = CreateTarget(device, size, format);
        largest = std::max(largest, size);
        // The exponent is -ln 256, so alpha falls from nearly full to 1/256 over the ramp: texel 1
        // stores 249, texel 255 stores 0. Texel 0 is forced to 0, which makes whatever lies above
        // the fade level transparent.
        m_pFadeRamp = CreateRamp(m_textureCreator, 256, 1, -std::log(256.0f));
    }
    if (env.GetShoalMode() == 2) {
        const int size = env.GetShoalTextureSize();
        m_pShoal = CreateTarget(device, size, format);
        largest = std::max(largest, size);
    }
    if (env.IsFoamOn()) {
        const int size = env.GetFoamTextureSize();
        m_pFoam = CreateTarget(device, size, format);
        largest = std::max(largest, size);
    }
    if (env.IsShadowOn()) {
        // Sharing needs a device that can mask colour channels, because the shadow must be written
        // to alpha without touching the reflection's colour.
        if (m_pReflection && (device->GetCaps().PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE)) {
            // The shadow goes into the reflection's alpha.
            m_pShadow = m_pReflection;
            // Two members now point to one texture and each releases it, so each needs a
            // reference.
            m_pShadow->AddRef();
        } else {
            const int size = env.GetShadowTextureSize();
            m_pShadow = CreateTarget(device, size, format);
            // The blur works on a separate shadow texture and takes that texture's size and
            // format.
            if (m_pShadow && env.GetShadowBlur() != 0)
                m_blur.Create(device, static_cast<UINT>(size), static_cast<UINT>(size), format, env.GetShadowBlur());
            else
                m_blur.Release();
        }
    }
    // With no target, or in full screen, m_pDepth stays null and the passes use the device's depth
    // surface.
    if (largest == 0 || !device->IsWindowed()) return true;
    // In order of preference: the first format the device accepts is taken.
    static constexpr D3DFORMAT kDepthFormats[] = {D3DFMT_D32,   D3DFMT_D24S8, D3DFMT_D24X4S4,
                                                  D3DFMT_D24X8, D3DFMT_D16,   D3DFMT_D15S1};
    D3DFORMAT depth = D3DFMT_UNKNOWN;
    for (D3DFORMAT f : kDepthFormats)
        if (device->CheckDepthStencilFormat(f, 0)) {
            depth = f;
            break;
        }
    // Without an accepted depth format the passes keep the device's depth
    // surface instead of failing the whole ocean.
    if (depth == D3DFMT_UNKNOWN) return true;
    // One surface serves all the passes, so it takes the largest size: targets of 256 and 512 give
    // 512, as Direct3D 9 wants depth at least as large as the target. It is created with discard
    // on, so its contents may be lost when it is unbound, and a pass has to clear it before
    // drawing.
    return SUCCEEDED(device->GetDevice()->CreateDepthStencilSurface(
               static_cast<UINT>(largest), static_cast<UINT>(largest), depth, D3DMULTISAMPLE_NONE, 0, TRUE, &m_pDepth,
               nullptr)) &&
           m_pDepth;
}

// Builds a texture whose alpha runs along u: linear from 0 to 1 for an exponent of 0, otherwise
// exp(exponent * t), with the first texel always 0. The caller owns the returned set; null means
// no usable format or no texture.
CTextureSet* CDXOcean::CreateRamp(CTextureCreator& creator, UINT width, UINT height, float exponent)
{
    C3DDevice* device = creator.GetDevice();
    // A width of 1 would divide by zero in k / (width - 1).
    if (!device || width < 2 || height < 1) return nullptr;
    static constexpr DWORD kDescriptors[] = {PIXEL_DESC_A8, PIXEL_DESC_A8L8, PIXEL_DESC_A8R8G8B8, PIXEL_DESC_A4R4G4B4};
    DWORD desc = 0;
    for (DWORD d : kDescriptors)
        if (device->CheckTextureFormat(D3DFormatFromPixelDesc(d), 0)) {
            desc = d;
            break;
        }
    if (!desc) return nullptr;
    CTextureSet* set = creator.NewEmptyTexture(width, height, desc);
    IDirect3DTexture9* texture = set ? set->GetTexture(0) : nullptr;
    D3DLOCKED_RECT locked{};
    if (!texture || FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
        if (set) set->Release();
        return nullptr;
    }
    // Bytes per texel from the format's channel widths: 1 for A8, 2 for A8L8 and A4R4G4B4, 4 for
    // A8R8G8B8.
    const DWORD bytes = (PixelWidth1(desc) + PixelWidth2(desc) + PixelWidth3(desc) + PixelWidth4(desc)) / 8;
    const DWORD alphaBits = desc == PIXEL_DESC_A4R4G4B4 ? 4 : 8;
    const float top = static_cast<float>((1u << alphaBits) - 1);
    for (UINT y = 0; y < height; ++y) {
        // Rows are stepped by the locked pitch, which may be wider than width * bytes.
        BYTE* row = static_cast<BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * static_cast<UINT>(locked.Pitch);
        std::memset(row, 0xFF, static_cast<std::size_t>(width) * bytes);
        for (UINT k = 0; k < width; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(width - 1);
            const float value = k == 0 ? 0.0f : (exponent == 0.0f ? t : std::exp(exponent * t));
            // In these four formats alpha sits in the top bits of the texel's last byte. With 4
            // bits a full value is 15 << 4 = 0xF0; with 8 bits the shift is 0 and the value is
            // stored as it is.
            row[k * bytes + bytes - 1] = static_cast<BYTE>(static_cast<int>(value * top) << (8 - alphaBits));
        }
    }
    texture->UnlockRect(0);
    return set;
}

// ---------------------------------------------------------------------------
// Constants and binding

void CDXOcean::SetCommonShaderConstants(C3DDevice* device)
{
    // Fills vertex shader registers c25 to c27: texture scale, fog and distances. m_fFarDistance
    // must not be 0, as its reciprocal is sent.
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d) return;
    const float c25[4] = {m_fUVScale * 0.5f, m_fUVScale, 0.5f, 0.25f};
    // Zeros stand for fog being off; with fog on, the device's own copy of constant 26 is sent.
    float c26[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (device->GetCache().stateBits & CDXRenderState::STATE_FOGENABLE)
        std::memcpy(c26, device->GetConstant(26), sizeof(c26));
    const float c27[4] = {m_fNearDistance, m_fHeightScale, 1.0f / m_fFarDistance, 0.0f};
    d3d->SetVertexShaderConstantF(25, c25, 1);
    d3d->SetVertexShaderConstantF(26, c26, 1);
    d3d->SetVertexShaderConstantF(27, c27, 1);
}

// A negative stage means the caller's shader does not use that target. A target that was not made
// binds null, which also takes an older texture off the stage.
void CDXOcean::BindTargets(C3DDevice* device, int reflectionStage, int refractionStage, int shoalStage)
{
    const struct {
        int stage;
        IDirect3DTexture9* texture;
    } bindings[] = {{refractionStage, m_pRefraction}, {reflectionStage, m_pReflection}, {shoalStage, m_pShoal}};
    for (const auto& b : bindings) {
        if (b.stage < 0) continue;
        const auto stage = static_cast<DWORD>(b.stage);
        device->SetDeviceTexture(stage, b.texture);
        // Clamped, so a lookup pushed past the edge repeats the border instead of wrapping to the
        // opposite side.
        device->SetTextureAddress(stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        device->SetTextureFilter(stage, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    }
}

// ---------------------------------------------------------------------------
// Clip and fade services

void CDXOcean::SetRampStage(C3DDevice* device, CTextureSet* ramp, DWORD colorOp, const D3DXMATRIX& transform)
{
    // The ramp coordinate is generated from the vertex's camera-space position times the given
    // transform, so objects need no texture coordinates for it. Both colour arguments are the
    // current colour, so either select operation passes colour through, while alpha is multiplied
    // by the ramp.
    CDXTextureStage& stage = device->GetStageRecord(0);
    stage.SetTexture(RampTexture(ramp));
    stage.SetTexCoordIndex(D3DTSS_TCI_CAMERASPACEPOSITION | 0xFFFE);
    stage.SetAddress(D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    stage.SetFilters(D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    stage.mipFilter = D3DTEXF_NONE;
    stage.SetColorOp(colorOp, D3DTA_CURRENT, D3DTA_CURRENT);
    stage.SetAlphaOp(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    stage.SetTransform(D3DTTFF_COUNT2, transform);
    // Raises the count just when no stage is active; a higher count is left alone.
    if (device->GetActiveStageCount() < 1) device->SetActiveStageCount(1);
    device->ApplyStageRecords();
}

// Gives points below a world height an alpha of 0 through u = y - height + 0.5. For height 30, y =
// 29.75 gives u = 0.25 and alpha 0, y = 30 gives one half, y = 30.25 gives full alpha. Nothing
// here enables the alpha test; the caller must have it on, as ReflectionPass does, for the pixels
// to be dropped.
void CDXOcean::ClipBelow(C3DDevice* device, float height)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera) return;
    D3DXMATRIX last;
    // With the other entries zero, u depends on world y alone and v is 0.
    std::memset(&last, 0, sizeof(last));
    last._21 = 1.0f;
    last._41 = 0.5f - height;
    D3DXMATRIX transform;
    const D3DXMATRIX toWorld = CameraSpaceToWorld(*camera);
    D3DXMatrixMultiply(&transform, &toWorld, &last);
    // Colour from the stage before; the reflection pass's record.
    SetRampStage(device, m_pClipRamp, D3DTOP_SELECTARG2, transform);
}

// The water height is taken once, at the object's origin, and used for the whole object, so a long
// object is cut by one level plane.
void CDXOcean::ClipBelowWaterAt(C3DDevice* device, C3DObject* object)
{
    if (!object) return;
    D3DXMATRIX world;
    object->GetMatrix(&world, -1);
    ClipBelow(device, GetHeight(D3DXVECTOR4(world._41, world._42, world._43, 1.0f)));
}

void CDXOcean::ClipBelowHullAt(C3DDevice* device, C3DObject* object)
{
    if (!object) return;
    D3DXMATRIX world;
    object->GetMatrix(&world, -1);
    // Cuts 100 units under the surface, so a strip of the hull below the water line is kept: water
    // at 20 puts the cut at -80.
    ClipBelow(device, GetHeight(D3DXVECTOR4(world._41, world._42, world._43, 1.0f)) - 100.0f);
}

// Fades by depth under a level, which is counted from sea level, unlike ClipBelow's world height.
// A distance of 0 or less does nothing, as it would be divided by.
void CDXOcean::FadeBelow(C3DDevice* device, float level, float distance)
{
    const CCamera* camera = device ? device->GetCamera() : nullptr;
    if (!camera || distance <= 0.0f) return;
    const D3DXMATRIX& m = camera->GetView();
    // The view's tilt shortens the fade, but to no less than half the distance: for 1000 units, an
    // entry of 0.1 counts as 0.5 and the ramp spans 500 units.
    const float s = std::max(m._23, 0.5f);
    const float d = 1.0f / (s * distance);
    D3DXMATRIX transform;
    std::memset(&transform, 0, sizeof(transform));
    // Device camera space has z away from the eye, so the view's z entry
    // enters with the opposite sign.
    transform._11 = -d * m._21;
    transform._21 = -d * m._22;
    transform._31 = d * m._23;
    // Together with the three entries above, u = 1/128 + (sea level + level - y) * d. The view's
    // second column products plus the eye height rebuild world y. The offset of 1/128 is two
    // texels of the 256, so a point exactly at the level is already past the zero texel 0 and
    // starts nearly opaque.
    transform._41 = 1.0f / 128.0f - (camera->GetEye().y - GetSeaLevel() - level) * d;
    SetRampStage(device, m_pFadeRamp, D3DTOP_SELECTARG1, transform);
}

void CDXOcean::FadeBelowWater(C3DDevice* device)
{
    FadeBelowWaterFor(device,
                      m_pEnvironment ? m_pEnvironment->GetFadeDistance() : CRyOceanEnvironment::kDefaultFadeDistance);
}

void CDXOcean::FadeBelowObjectAt(C3DDevice* device, C3DObject* object, float distance)
{
    if (!object) return;
    D3DXMATRIX world;
    object->GetMatrix(&world, -1);
    const D3DXVECTOR4 at(world._41, world._42, world._43, 1.0f);
    const D3DXVECTOR4 forward(world._31, world._32, world._33, 0.0f);
    D3DXVECTOR4 low, high;
    object->GetBoundingBox(&low, &high);
    // The object's extent along its forward (z) axis.
    const float minimum = std::min(low.z, high.z), maximum = std::max(low.z, high.z);
    auto moved = [&](float t) {
        return D3DXVECTOR4(at.x + forward.x * t, at.y + forward.y * t, at.z + forward.z * t, 1.0f);
    };
    // The water is sampled at the origin and at both ends of the object, and the highest wave
    // counts, so the fade does not start under the water at one end. The extra 100 units add a
    // margin above it.
    const float top = std::max({GetHeight(at), GetHeight(moved(minimum)), GetHeight(moved(maximum))});
    FadeBelow(device, top + 100.0f, distance);
}

void CDXOcean::FadeBelowObject(C3DDevice* device, C3DObject* object)
{
    FadeBelowObjectAt(device, object,
                      m_pEnvironment ? m_pEnvironment->GetFadeDistance() : CRyOceanEnvironment::kDefaultFadeDistance);
}

void CDXOcean::SetCameraWaterPlane(CCamera& out, const CCamera& camera, float height)
{
    // Works on a copy, so the scene's camera is unchanged and can be set back after the pass.
    out = camera;
    // The reflection at the plane (0, 1, 0, -height): y goes to 2 height - y.
    D3DXMATRIX mirror;
    D3DXMatrixIdentity(&mirror);
    mirror._22 = -1.0f;
    // For height 10, a y of 25 goes to 20 - 25 = -5, and a point at 10 stays in place.
    mirror._42 = 2.0f * height;
    out.TransformBy(mirror);
}

// ---------------------------------------------------------------------------
// Passes

D3DXVECTOR4 CDXOcean::GetLightTerm() const
{
    // The environment is used unchecked, so callers test it first, as the refraction, shoal and
    // foam passes do.
    CParallelLight light;
    m_pEnvironment->GetLight(light);
    // How steeply the light falls on level water: 1 for straight down, 0 for level. Light from
    // below is cut to 0, which leaves the ambient part.
    const float facing = std::max(0.0f, -light.direction.y);
    return D3DXVECTOR4(light.colour.r * facing + light.ambient.r, light.colour.g * facing + light.ambient.g,
                       light.colour.b * facing + light.ambient.b, light.colour.a * facing + light.ambient.a);
}

// If the shadow shares the reflection's texture, the reflection keeps its own reference and lives
// on. ShadowPass is then skipped until the targets are made again.
void CDXOcean::DropShadowTarget()
{
    if (m_pShadow) m_pShadow->Release();
    m_pShadow = nullptr;
}

void CDXOcean::RenderPasses(C3DDevice* device)
{
    if (!device || !device->GetDevice()) return;
    const IOceanEnvironment* env = m_pEnvironment;
    // Reflection, refraction and shadow check their switches each time, so turning one off works
    // at once. Shoal and foam go by their target alone, so a change there needs
    // CreateRenderTargets.
    if (env && env->IsReflectionOn() && m_pReflection) ReflectionPass(device);
    if (env && env->IsRefractionOn() && m_pRefraction) RefractionPass(device);
    if (m_pShoal) ShoalPass(device);
    if (m_pFoam) FoamPass(device);
    // Comes after the reflection because both may use one texture. The shadow pass clears its
    // target unless the reflection was drawn into that same texture just before.
    if (env && env->IsShadowOn() && m_pShadow)
        ShadowPass(device, !(env->IsReflectionOn() && m_pShadow == m_pReflection));
}

void CDXOcean::ReflectionPass(C3DDevice* device)
{
    CTargetSwitch target(device, m_pReflection, m_pDepth);
    if (!target.IsActive()) return;
    ClearDepth(device);
    // The reflection's objects write colour only; alpha is left for the shadow that may share this
    // texture.
    device->SetColorWriteAlpha(FALSE);
    if (BeginDeviceScene(device)) {
        if (m_pEnvironment) {
            // The alpha state is noted before the pass forces its own, and is put back after the
            // environment has drawn.
            const DWORD bits = device->GetCache().stateBits;
            const DWORD alphaFunc = device->GetCache().alphaFunc;
            const float alphaRef = static_cast<float>(device->GetCache().alphaRef) / 255.0f;
            device->SetAlphaBlendEnable(TRUE);
            device->SetAlphaTestEnable(TRUE);
            device->SetAlphaFunc(D3DCMP_GREATER, 0.0f);
            D3DXMATRIX identity;
            D3DXMatrixIdentity(&identity);
            // Puts the clip ramp on the stage with a neutral transform; ClipBelow replaces the
            // transform with one for a real height.
            SetRampStage(device, m_pClipRamp, D3DTOP_SELECTARG2, identity);
            device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            // Taken once the test is set up, and dropped again before the old alpha state is
            // restored.
            device->SetAlphaTestLock(TRUE);
            const D3DXVECTOR4 light = m_pEnvironment->GetLightColor();
            device->Clear(light.x, light.y, light.z, 0.0f);
            CCamera* saved = device->GetCamera();
            CCamera mirrored;
            if (saved) {
                // Mirrors about flat sea level, not about the waves, as one camera can have just
                // one plane.
                SetCameraWaterPlane(mirrored, *saved, GetSeaLevel());
                device->SetCamera(&mirrored);
            }
            m_pEnvironment->RenderReflection(device);
            // The device was given the address of a local camera, so the old one must be back
            // before this block ends.
            if (saved) device->SetCamera(saved);
            device->SetAlphaTestLock(FALSE);
            device->SetActiveStageCount(0);
            device->SetFirstStage(1);
            device->SetAlphaTestEnable((bits & CDXRenderState::STATE_ALPHATESTENABLE) ? TRUE : FALSE);
            // An unset cache entry means there is no earlier function to restore.
            if (alphaFunc != CDXRenderState::kUnset) device->SetAlphaFunc(alphaFunc, alphaRef);
            device->SetAlphaBlendEnable((bits & CDXRenderState::STATE_ALPHABLENDENABLE) ? TRUE : FALSE);
        } else {
            device->Clear(1.0f, 1.0f, 1.0f, 0.0f);
        }
        device->GetDevice()->EndScene();
    }
    device->SetColorWriteAlpha(TRUE);
    ClearDepth(device);
}

void CDXOcean::RefractionPass(C3DDevice* device)
{
    if (!m_pEnvironment) return;
    CTargetSwitch target(device, m_pRefraction, m_pDepth);
    if (!target.IsActive()) return;
    D3DXVECTOR4 water = m_pEnvironment->GetWaterColor();
    // Keeps the cleared alpha at 0 however strong the light's alpha is.
    water.w = 0.0f;
    const D3DXVECTOR4 clear = Saturate(Modulate(water, GetLightTerm()));
    device->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ToColor(clear), 1.0f, 0);
    // The same colour as the background goes into the texture factor, so a stage that reads it can
    // blend objects into the cleared water.
    device->SetTextureFactor(ToColor(clear));
    if (BeginDeviceScene(device)) {
        // The fade ramp has to be on the stage before the environment draws with it.
        FadeBelowWater(device);
        m_pEnvironment->RenderRefraction(device);
        device->SetActiveStageCount(0);
        device->SetFirstStage(1);
        device->GetDevice()->EndScene();
    }
    ClearDepth(device);
}

void CDXOcean::ShoalPass(C3DDevice* device)
{
    CTargetSwitch target(device, m_pShoal, m_pDepth);
    if (!target.IsActive()) return;
    // Cleared before the environment and the scene are checked, so the target holds transparent
    // black even when nothing is drawn.
    device->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    if (m_pEnvironment && BeginDeviceScene(device)) {
        const DWORD bits = device->GetCache().stateBits;
        const COceanSoftwareScope software(device);
        // The shared vertex shader with the view-projection it reads.
        D3DXMATRIX viewProjection, transposed;
        D3DXMatrixMultiply(&viewProjection, &device->GetView(), &device->GetProjection());
        // Each constant register takes one row. After the transpose a register holds a column of
        // the row-vector matrix, so four dot products in the shader give the clip position.
        D3DXMatrixTranspose(&transposed, &viewProjection);
        device->GetDevice()->SetVertexShaderConstantF(0, &transposed._11, 4);
        SetCommonShaderConstants(device);
        device->SetVertexShader(m_pVertexShader);
        device->SetAlphaBlendEnable(FALSE);
        device->SetFirstStage(1);
        D3DXVECTOR4 light = GetLightTerm();
        // With the light's alpha at 1, the shoal colour's own alpha comes through unchanged.
        light.w = 1.0f;
        device->SetTextureFactor(ToColor(Saturate(Modulate(light, m_pEnvironment->GetShoalColor()))));
        device->SetColorStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_CURRENT);
        device->SetAlphaStage(0, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_CURRENT);
        device->SetFogEnable(FALSE);
        m_pEnvironment->RenderShoal(device);
        device->GetDevice()->EndScene();
        device->ResetTextureStages();
        device->SetVertexShader(nullptr);
        // Fog is turned back on just if it was on when the pass began.
        if (bits & CDXRenderState::STATE_FOGENABLE) device->SetFogEnable(TRUE);
    }
    ClearDepth(device);
    device->SetDefaultStage(0);
}

void CDXOcean::FoamPass(C3DDevice* device)
{
    if (!m_pEnvironment) return;
    CTargetSwitch target(device, m_pFoam, m_pDepth);
    if (!target.IsActive()) return;
    D3DXVECTOR4 water = m_pEnvironment->GetWaterColor();
    water.w = 0.0f;
    // Starts from the lit water colour with alpha 0, the same background as the refraction pass.
    device->GetDevice()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER,
                               ToColor(Saturate(Modulate(water, GetLightTerm()))), 1.0f, 0);
    if (BeginDeviceScene(device)) {
        device->SetAlphaBlendEnable(TRUE);
        m_pEnvironment->RenderFoam(device);
        device->GetDevice()->EndScene();
    }
    ClearDepth(device);
}

// Draws casters flattened onto the water, then receivers, into the target's alpha. It switches
// targets by hand instead of with CTargetSwitch because it runs with no depth surface, so each
// early return has to release what it already holds.
void CDXOcean::ShadowPass(C3DDevice* device, bool clear)
{
    IDirect3DDevice9* d3d = device->GetDevice();
    IDirect3DSurface9* surface = nullptr;
    IDirect3DSurface9* savedTarget = nullptr;
    IDirect3DSurface9* savedDepth = nullptr;
    if (FAILED(m_pShadow->GetSurfaceLevel(0, &surface)) || !surface) return;
    if (FAILED(d3d->GetRenderTarget(0, &savedTarget)) || !savedTarget) {
        surface->Release();
        return;
    }
    // A device without a depth surface is accepted here; null is then what gets restored.
    if (FAILED(d3d->GetDepthStencilSurface(&savedDepth))) savedDepth = nullptr;
    d3d->SetRenderTarget(0, surface);
    // Without depth buffering; only alpha is written.
    d3d->SetDepthStencilSurface(nullptr);
    // Protects the reflection's colour when the shadow shares its texture.
    device->SetColorWriteRGB(FALSE);
    if (clear) d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    CCamera* camera = device->GetCamera();
    if (m_pClipRamp && m_pEnvironment && camera && BeginDeviceScene(device)) {
        const DWORD bits = device->GetCache().stateBits;
        const DWORD alphaFunc = device->GetCache().alphaFunc;
        const float alphaRef = static_cast<float>(device->GetCache().alphaRef) / 255.0f;
        device->SetAlphaBlendEnable(TRUE);
        device->SetActiveStageCount(0);
        CParallelLight light;
        m_pEnvironment->GetLight(light);
        // Negated, since MakeWaterShadowMatrix wants the direction toward the light.
        const D3DXVECTOR4 l(-light.direction.x, -light.direction.y, -light.direction.z, 0.0f);
        D3DXMATRIX shadow;
        MakeWaterShadowMatrix(shadow, device->GetView(), GetSeaLevel(), l);
        D3DXMATRIX projection;
        // The shadow matrix works in view space, so it goes between view and projection: a vertex
        // is moved by the view, flattened onto the water, then projected.
        D3DXMatrixMultiply(&projection, &shadow, &device->GetProjection());
        device->SetProjectionMatrix(projection);
        device->SetZEnable(FALSE);
        device->SetZWriteEnable(FALSE);
        device->SetAlphaTestEnable(TRUE);
        device->SetAlphaFunc(D3DCMP_GREATER, 0.0f);
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        SetRampStage(device, m_pClipRamp, D3DTOP_SELECTARG1, identity);
        CDXTextureStage& stage = device->GetStageRecord(0);
        // SetRampStage multiplies alpha by the current one; here the ramp's alpha is taken alone,
        // so an object's own alpha does not weaken its shadow.
        stage.SetColorOp(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        stage.SetAlphaOp(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT);
        device->ApplyStageRecords();
        // Additive, so overlapping casters add up in alpha and stop at full.
        device->SetBlendFunc(D3DBLEND_ONE, D3DBLEND_ONE);
        m_pEnvironment->RenderShadowCasters(device);
        // The receivers: u = world y + 0.5 from camera-space positions.
        D3DXMATRIX last, transform;
        std::memset(&last, 0, sizeof(last));
        last._21 = 1.0f;
        // The step lies at world y = 0: y = -0.25 gives alpha 0, which the alpha test drops, and y
        // = 0.25 gives full alpha.
        last._41 = 0.5f;
        const D3DXMATRIX toWorld = CameraSpaceToWorld(*camera);
        D3DXMatrixMultiply(&transform, &toWorld, &last);
        stage.SetTransform(D3DTTFF_COUNT2, transform);
        // Changing the stage record alone does not reach the device; it has to be applied before
        // the receivers are drawn.
        device->ApplyStageRecords();
        m_pEnvironment->RenderShadowReceivers(device);
        device->SetActiveStageCount(0);
        device->SetFirstStage(1);
        device->SetZEnable(TRUE);
        device->SetZWriteEnable(TRUE);
        device->SetAlphaTestEnable((bits & CDXRenderState::STATE_ALPHATESTENABLE) ? TRUE : FALSE);
        if (alphaFunc != CDXRenderState::kUnset) device->SetAlphaFunc(alphaFunc, alphaRef);
        device->SetCamera(camera);
        d3d->EndScene();
    }
    d3d->SetRenderTarget(0, savedTarget);
    d3d->SetDepthStencilSurface(savedDepth);
    const D3DVIEWPORT9 viewport = device->GetViewport();
    d3d->SetViewport(&viewport);
    savedTarget->Release();
    if (savedDepth) savedDepth->Release();
    surface->Release();
    // Runs once the device's own target is back, and while colour writes are still masked.
    if (m_blur.IsCreated()) m_blur.Blur(device, m_pShadow);
    device->SetColorWriteRGB(TRUE);
    device->ResetTextureStages();
}

// Builds dot * I - p * l for the water plane p and the light l, both in view space. A row vector q
// becomes dot * q - (q . p) * l, so a point on the plane stays put after the division by w. With
// an identity view, sea level 0 and light from straight above, (x, 5, z, 1) becomes (x, 0, z, 1).
void MakeWaterShadowMatrix(D3DXMATRIX& out, const D3DXMATRIX& view, float seaLevel, const D3DXVECTOR4& towardLight)
{
    // The plane (0, 1, 0, -level) and the light into view space.
    const D3DXVECTOR3 n(0.0f, 1.0f, 0.0f);
    const float d = -seaLevel;
    D3DXVECTOR3 nv(n.x * view._11 + n.y * view._21 + n.z * view._31, n.x * view._12 + n.y * view._22 + n.z * view._32,
                   n.x * view._13 + n.y * view._23 + n.z * view._33);
    // Moves the plane's offset along with the view's translation. Like the normal above, this
    // relies on the view being a rotation plus a translation without scale.
    const float dv = d - (nv.x * view._41 + nv.y * view._42 + nv.z * view._43);
    const D3DXVECTOR3 l(towardLight.x, towardLight.y, towardLight.z);
    const D3DXVECTOR4 lv(l.x * view._11 + l.y * view._21 + l.z * view._31,
                         l.x * view._12 + l.y * view._22 + l.z * view._32,
                         l.x * view._13 + l.y * view._23 + l.z * view._33, 0.0f);
    const float p[4] = {nv.x, nv.y, nv.z, dv};
    const float lw[4] = {lv.x, lv.y, lv.z, 0.0f};
    // This becomes w of a flattened point, because the light's w is 0, so the light must stand
    // above the water for w to be positive.
    const float dot = p[0] * lw[0] + p[1] * lw[1] + p[2] * lw[2] + p[3] * lw[3];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = (i == j ? dot : 0.0f) - p[i] * lw[j];
}

// ---------------------------------------------------------------------------
// Factory

EOceanKind ChooseOceanKind(C3DDevice* device, const IOceanEnvironment* environment)
{
    // No environment counts as type 0, which gives the flat ocean. Type 2 needs vertex shader 1.1
    // and pixel shader 2.0 and falls back to simple waves on lesser hardware; the device is looked
    // at for that type alone.
    const int type = environment ? environment->GetOceanType() : 0;
    if (type == 1) return EOceanKind::SimpleWave;
    if (type != 2) return EOceanKind::Flat;
    const D3DCAPS9& caps = device->GetCaps();
    const bool shaders =
        caps.VertexShaderVersion >= D3DVS_VERSION(1, 1) && caps.PixelShaderVersion >= D3DPS_VERSION(2, 0);
    return shaders ? EOceanKind::Statistical : EOceanKind::SimpleWave;
}

namespace {

// Returns null when memory runs out instead of throwing, so the caller has to check.
CDXOcean* NewOcean(EOceanKind kind)
{
    switch (kind) {
    case EOceanKind::Flat: return new (std::nothrow) CDXFlatOcean;
    case EOceanKind::Statistical: return new (std::nothrow) CDXLODStatisticalOcean;
    default: return new (std::nothrow) CDXSimpleWaveOcean;
    }
}

}  // namespace

// Returns a finished ocean or null; the caller owns it and ends it with DestroyOcean.
COcean* CreateOcean(C3DDevice* device, IOceanEnvironment* environment)
{
    if (!device) return nullptr;
    CDXOcean* ocean = NewOcean(ChooseOceanKind(device, environment));
    if (!ocean) return nullptr;
    // Must come before Create, which loads the ocean texture and reads the target settings from
    // the environment.
    ocean->SetEnvironment(environment);
    if (!ocean->Create(device)) {
        DestroyOcean(ocean, device);
        return nullptr;
    }
    return ocean;
}

// Makes the flat ocean whatever type the environment asks for, with the same order of steps and
// the same cleanup on failure as CreateOcean.
COcean* CreateFlatOcean(C3DDevice* device, IOceanEnvironment* environment, float minimumExtent)
{
    if (!device) return nullptr;
    auto* ocean = new (std::nothrow) CDXFlatOcean;
    if (!ocean) return nullptr;
    ocean->SetEnvironment(environment);
    if (!ocean->Create(device)) {
        DestroyOcean(ocean, device);
        return nullptr;
    }
    ocean->SetMinimumExtent(minimumExtent);
    return ocean;
}

// Destroy runs first, while the object is whole and the device is at hand; the delete then ends
// its life. Null is accepted.
void DestroyOcean(COcean* ocean, C3DDevice* device)
{
    if (!ocean) return;
    ocean->Destroy(device);
    delete ocean;
}

COceanSoftwareScope::COceanSoftwareScope(C3DDevice* device)
    : m_pDevice(device), m_bSoftware(device->GetCaps().VertexShaderVersion < D3DVS_VERSION(1, 1)),
      m_dwBits(device->GetCache().stateBits)
{
    // Hardware below vertex shader 1.1 cannot run the ocean's shader, so vertices are processed in
    // software while this object lives.
    if (m_bSoftware) m_pDevice->SetSoftwareVertexProcessing(TRUE);
}

COceanSoftwareScope::~COceanSoftwareScope()
{
    // Goes back to the mode noted at construction, so a device already in software mode stays
    // there.
    if (m_bSoftware)
        m_pDevice->SetSoftwareVertexProcessing((m_dwBits & CDXRenderState::STATE_SOFTWAREVERTEXPROCESSING) ? TRUE
                                                                                                           : FALSE);
}
