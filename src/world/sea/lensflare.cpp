/*
 * Draws lens flare images along the line from the sun through the screen centre, dimmed by how
 * much of the sun the scene hides. Render draws the sun's disc against the scene's depth into
 * m_pScreenCopy, shrinks the window around it into m_pReduced, adds those texels up in the one
 * pixel of m_pSum and multiplies each image by that pixel, so nothing is read back to the
 * processor. Place and ComputeWindow supply the geometry. Create clears the elements, so
 * AddElement belongs after it, and OnResetDevice remakes the targets.
 */
#include "world/sea/lensflare.h"

#include <algorithm>
#include <cmath>

#include "engine3d/core/camera.h"
#include "engine3d/core/gametables.h"
#include "engine3d/effects/effectmanager.h"
#include "engine3d/resources/textureset.h"

namespace {

struct SFlareVertex {
    float x, y, z, u, v;
};
constexpr DWORD kFlareFVF = D3DFVF_XYZ | D3DFVF_TEX1;
// Four corners of a quad and 16 x 16 points: 4 + 256 = 260.
constexpr UINT kFlareVertices = 260;
static_assert(sizeof(SFlareVertex) * kFlareVertices == 5200);

// Direct3D matrices take row vectors, so the move sits in the fourth row; z is moved but not
// scaled.
D3DXMATRIX ScaleThenMove(float sx, float sy, float x, float y, float z)
{
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    m._11 = sx;
    m._22 = sy;
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// A view-space point (looking along -z) through the device's left-handed
// projection: x and y after the divide.
D3DXVECTOR2 Project(const D3DXVECTOR4& p, const D3DXMATRIX& projection)
{
    const D3DXVECTOR4 flipped(p.x, p.y, -p.z, p.w);
    D3DXVECTOR4 clip;
    D3DXVec4Transform(&clip, &flipped, &projection);
    if (clip.w == 0.0f) return {0.0f, 0.0f};
    return {clip.x / clip.w, clip.y / clip.w};
}

}  // namespace

CLensFlare::~CLensFlare()
{
    Destroy();
    OnLostDevice(m_pDevice);
    Unregister();
}

CTextureSet* CLensFlare::TextureSet() const
{
    return m_pTextures ? static_cast<CTextureSet*>(m_pTextures->QueryType(CTextureSet::GetClassTypeID())) : nullptr;
}

// A null device ends in false, because OnResetDevice then has none to work with. The object joins
// the restore list only once its textures are found, and a set of the wrong type is released
// again.
bool CLensFlare::Create(C3DDevice* device, float scale)
{
    Destroy();
    m_fScale = scale;
    m_pDevice = device;
    SGraphicTableEntry row{};
    GetGraphicTableEntry(0, &row);
    IEffectHost* host = GetEffectHost();
    m_pTextures = host ? host->GetTextureResource(kTextureSetKey + static_cast<WORD>(row.values[1])) : nullptr;
    if (!m_pTextures || !TextureSet()) {
        if (m_pTextures) m_pTextures->Release();
        m_pTextures = nullptr;
        return false;
    }
    if (device) device->AddDeviceMemory(this);
    return OnResetDevice(device) != 0;
}

// Keeps the list sorted by position, equal positions in order of adding: with 0, 0.5 and 1
// present, another 0.5 goes between 0.5 and 1.
bool CLensFlare::AddElement(DWORD image, float position, float size, float brightness, const D3DXVECTOR4& colour)
{
    if (image >= kImages) return false;
    const FlareElement element{image, position, colour, size, brightness};
    const auto at = std::find_if(m_elements.begin(), m_elements.end(),
                                 [position](const FlareElement& e) { return e.position > position; });
    m_elements.insert(at, element);
    return true;
}

void CLensFlare::Destroy()
{
    m_elements.clear();
    if (m_pTextures) m_pTextures->Release();
    m_pTextures = nullptr;
}

// These live in the default pool, which Direct3D 9 requires to be freed before a device reset. The
// pointers are nulled, so a repeated call releases nothing twice.
void CLensFlare::ReleaseTargets()
{
    if (m_pScreenCopy) m_pScreenCopy->Release();
    if (m_pReduced) m_pReduced->Release();
    if (m_pSum) m_pSum->Release();
    if (m_pVertices) m_pVertices->Release();
    m_pScreenCopy = nullptr;
    m_pReduced = nullptr;
    m_pSum = nullptr;
    m_pVertices = nullptr;
}

void CLensFlare::OnLostDevice(C3DDevice*) { ReleaseTargets(); }

void CLensFlare::OnDestroyDevice(C3DDevice*) { ReleaseTargets(); }

// Returns 1, or 0 at the first thing the device cannot supply. A null device stands for the one
// kept from an earlier call.
int CLensFlare::OnResetDevice(C3DDevice* device)
{
    ReleaseTargets();
    if (device) m_pDevice = device;
    if (!m_pDevice) return 0;
    IDirect3DSurface9* target = m_pDevice->GetDeviceRenderTarget(0);
    if (!target) return 0;
    D3DSURFACE_DESC desc{};
    const HRESULT described = target->GetDesc(&desc);
    target->Release();
    if (FAILED(described)) return 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_A8B8G8R8, D3DFMT_A8R3G3B2, D3DFMT_A4R4G4B4}) {
        if (m_pDevice->CheckRenderTargetFormat(f, 0)) {
            format = f;
            break;
        }
    }
    if (format == D3DFMT_UNKNOWN) return 0;
    // The copy is drawn with the scene's depth buffer, which Direct3D 9 allows when the
    // multisampling agrees and the depth surface is at least as large, so size and multisampling
    // come from the scene's target.
    m_pScreenCopy = m_pDevice->CreateRenderTargetSurface(desc.Width, desc.Height, format, desc.MultiSampleType,
                                                         desc.MultiSampleQuality, FALSE);
    if (!m_pScreenCopy) return 0;
    m_pReduced = m_pDevice->CreateDeviceTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
    if (!m_pReduced) return 0;
    m_pSum = m_pDevice->CreateDeviceTexture(1, 1, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT);
    if (!m_pSum) return 0;
    m_pVertices = m_pDevice->CreateVertexBuffer(sizeof(SFlareVertex) * kFlareVertices, D3DUSAGE_WRITEONLY, kFlareFVF,
                                                D3DPOOL_DEFAULT);
    void* data = nullptr;
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, 0, &data, 0)) || !data) {
        ReleaseTargets();
        return 0;
    }
    auto* v = static_cast<SFlareVertex*>(data);
    v[0] = {-1.0f, -1.0f, 0.0f, 0.0f, 1.0f};
    v[1] = {-1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    v[2] = {1.0f, -1.0f, 0.0f, 1.0f, 1.0f};
    v[3] = {1.0f, 1.0f, 0.0f, 1.0f, 0.0f};
    // The 256 points share the origin and so fall on the same pixel, while each carries the
    // coordinates of its own texel: row 2, column 3 is vertex 39 with u 0.1875 and v 0.125.
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            v[4 + 16 * row + column] = {0.0f, 0.0f, 0.0f, static_cast<float>(column) / 16.0f,
                                        static_cast<float>(row) / 16.0f};
    m_pVertices->Unlock();
    return 1;
}

// Works in view space from the reversed light direction. P is the sun's point on the plane 100
// units before the far plane, Q leads from P through the view axis to the mirrored point, and
// strength falls linearly with the length of Q. With far 1000, projection scale 1 and the sun
// towards (0.6, 0, -0.8), cosA is 0.8, k 1125, P (675, 0, -900), Q (-1350, 0, 0) and strength
// (3000 - 1350) / 3000 = 0.55.
bool CLensFlare::Place(const CCamera& camera, const D3DXVECTOR4& d, SPlacement& out)
{
    const D3DXMATRIX& view = camera.GetView();
    const D3DXVECTOR4 toward(-d.x, -d.y, -d.z, 0.0f);
    D3DXVECTOR4 v(toward.x * view._11 + toward.y * view._21 + toward.z * view._31,
                  toward.x * view._12 + toward.y * view._22 + toward.z * view._32,
                  toward.x * view._13 + toward.y * view._23 + toward.z * view._33, 0.0f);
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f)) return false;
    v = D3DXVECTOR4(v.x / length, v.y / length, v.z / length, 0.0f);
    const float cosA = -v.z;
    // A sun beside or behind the camera has no point on that plane.
    if (cosA < 1e-5f) return false;
    const float far = camera.GetFar();
    const float k = (far - 100.0f) / cosA;
    out.P = D3DXVECTOR4(v.x * k, v.y * k, v.z * k, 0.0f);
    out.Q = D3DXVECTOR4(-2.0f * out.P.x, -2.0f * out.P.y, 0.0f, 0.0f);
    out.cosA = cosA;
    const float L = 3.0f * far * camera.GetProjectionScale();
    const float q = std::sqrt(out.Q.x * out.Q.x + out.Q.y * out.Q.y);
    out.strength = L > 0.0f ? std::max((L - q) / L, 0.0f) : 0.0f;
    return true;
}

// Finds the pixel rectangle around a square of half-width b, set at about distance a towards P. At
// width 800, projected x from -0.25 to 0.25 gives left 301 and right 501. When the rectangle
// misses the viewport the result is false and out is untouched, but sunPoint is already written.
bool CLensFlare::ComputeWindow(const SPlacement& placement, const D3DXMATRIX& projection, float a, float b, float width,
                               float height, SWindow& out, D3DXVECTOR4* sunPoint)
{
    const D3DXVECTOR4& P = placement.P;
    const float length = std::sqrt(P.x * P.x + P.y * P.y + P.z * P.z + 1.0f);
    const D3DXVECTOR4 S(P.x / length * a, P.y / length * a, P.z / length * a, 1.0f / length * a);
    if (sunPoint) *sunPoint = S;
    const D3DXVECTOR2 low = Project(D3DXVECTOR4(S.x - b, S.y - b, S.z, S.w), projection);
    const D3DXVECTOR2 high = Project(D3DXVECTOR4(S.x + b, S.y + b, S.z, S.w), projection);
    int left = static_cast<int>((low.x + 1.0f) * width * 0.5f) + 1;
    int right = static_cast<int>((high.x + 1.0f) * width * 0.5f) + 1;
    // Projected y points up and pixel rows run down, so the high point gives the top.
    int top = static_cast<int>(height - (high.y + 1.0f) * height * 0.5f) + 1;
    int bottom = static_cast<int>(height - (low.y + 1.0f) * height * 0.5f) + 1;
    const int W = static_cast<int>(width), H = static_cast<int>(height);
    if (right < 0 || static_cast<float>(left) > width || bottom < 0 || static_cast<float>(top) > height) return false;
    // A window across an edge is shifted inside, not cut, and keeps its size: -10 to 30 becomes 0
    // to 40, and 790 to 810 at width 800 becomes 780 to 800.
    if (left < 0) {
        right -= left;
        left = 0;
    }
    if (top < 0) {
        bottom -= top;
        top = 0;
    }
    if (static_cast<float>(right) > width) {
        left += W - right;
        right = W;
    }
    if (static_cast<float>(bottom) > height) {
        top += H - bottom;
        bottom = H;
    }
    out = {left, top, right, bottom};
    return true;
}

// Must be called inside an open scene, which it ends and reopens. The elements' brightness is
// multiplied by c, so 0 skips the work, and two texture stages are needed to multiply an image by
// the measured pixel.
void CLensFlare::Render(C3DDevice* device, const D3DXVECTOR4& d, float a, float b, float c)
{
    if (!device || c == 0.0f || m_elements.empty() || device->GetCaps().MaxTextureBlendStages < 2) return;
    CCamera* camera = device->GetCamera();
    CTextureSet* set = TextureSet();
    IDirect3DDevice9* raw = device->GetDevice();
    if (!camera || !set || !raw || !HasTargets()) return;
    SPlacement placement{};
    if (!Place(*camera, d, placement)) return;
    const D3DVIEWPORT9 viewport = device->GetViewport();
    SWindow window{};
    D3DXVECTOR4 S;
    if (!ComputeWindow(placement, device->GetProjection(), a, b, static_cast<float>(viewport.Width),
                       static_cast<float>(viewport.Height), window, &S))
        return;

    // Everything the passes need first: without any of it nothing changes.
    IDirect3DSurface9* keptTarget = device->GetDeviceRenderTarget(0);
    IDirect3DSurface9* keptDepth = device->GetDeviceDepthStencil();
    IDirect3DSurface9* reduced = nullptr;
    IDirect3DSurface9* sum = nullptr;
    m_pReduced->GetSurfaceLevel(0, &reduced);
    m_pSum->GetSurfaceLevel(0, &sum);
    // The surfaces fetched above hold references that have to be given back on both ways out; one
    // that could not be had is null.
    auto release = [&]() {
        for (IDirect3DSurface9* s : {keptTarget, keptDepth, reduced, sum})
            if (s) s->Release();
    };
    if (!keptTarget || !keptDepth || !reduced || !sum) {
        release();
        return;
    }

    const DWORD saved = device->GetCache().stateBits;
    raw->EndScene();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // S and the element positions are already in view space, so the view matrix has to be the
    // identity.
    device->SetCameraView(identity);
    device->SetZWriteEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetZEnable(TRUE);
    device->SetAlphaBlendEnable(FALSE);
    device->SetAlphaTestEnable(FALSE);
    device->SetFogEnable(FALSE);
    device->SetFirstStage(1);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
    device->SetFVF(kFlareFVF);
    device->SetStreamSource(0, m_pVertices, sizeof(SFlareVertex));

    // The sun disc against the scene's depth.
    device->SetDeviceRenderTarget(m_pScreenCopy);
    // Just the colour is cleared: the scene's depth must survive, for it decides which parts of
    // the disc show.
    raw->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    raw->BeginScene();
    device->SetColorStage(0, D3DTOP_SELECTARG2, D3DTA_DIFFUSE, D3DTA_TEXTURE);
    device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    SetTextureStageFromSet(set, device, 0, 0, 0);
    device->SetWorldMatrix(ScaleThenMove(b, b, S.x, S.y, S.z), 0);
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    raw->EndScene();

    // The window shrunk to 16 x 16 texels.
    const RECT rect{window.left, window.top, window.right, window.bottom};
    raw->StretchRect(m_pScreenCopy, &rect, reduced, nullptr, D3DTEXF_NONE);

    // 256 points add 3/255 of each texel into the one pixel.
    device->SetDeviceRenderTargets(sum, nullptr);
    raw->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    raw->BeginScene();
    device->SetAlphaBlendEnable(TRUE);
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TEXTURE);
    device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE);
    device->SetTextureFilter(0, D3DTEXF_POINT, D3DTEXF_POINT);
    // At 3/255 a time, 85 fully white texels of the 256 already bring the pixel to full, and more
    // are clamped.
    device->SetTextureFactorColour(0.01390625f, 0.01390625f, 0.01390625f, 1.0f);
    // Puts the points on the view axis, 10 units beyond the near plane, so they are not clipped;
    // the scale has no effect on points at the origin.
    device->SetWorldMatrix(ScaleThenMove(100.0f, 100.0f, 0.0f, 0.0f, -(camera->GetNear() + 10.0f)), 0);
    device->SetCameraView(identity);
    device->SetDeviceTexture(0, m_pReduced);
    device->DrawPrimitive(D3DPT_POINTLIST, 4, 256);

    // Back to the scene's targets; the scene begun above stays open.
    device->SetDeviceRenderTargets(keptTarget, keptDepth);
    // Direct3D 9 resets the viewport to the whole surface when the render target changes, so the
    // scene's own is set again.
    device->SetViewport(viewport.X, viewport.Y, viewport.Width, viewport.Height);
    release();

    // The elements, each times the measured texel.
    device->SetAlphaBlendEnable(TRUE);
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
    device->SetColorStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TFACTOR);
    device->SetAlphaStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_TFACTOR);
    device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
    device->SetFirstStage(2);
    device->SetDeviceTexture(1, m_pSum);
    // The vertices carry one coordinate set, so stage 1 reuses set 0; with a single texel any
    // coordinate will do.
    device->SetTexCoordIndex(1, 0);
    device->SetTextureFilter(1, D3DTEXF_POINT, D3DTEXF_POINT);
    device->SetColorStage(1, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
    device->SetAlphaStage(1, D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE);
    const float far = camera->GetFar();
    const float w = camera->GetProjectionScale();
    // Depth testing is still off, so the measured pixel alone hides the elements behind scenery.
    // Position 0 lies on the sun, 0.5 at the screen centre and 1 opposite the sun.
    for (const FlareElement& e : m_elements) {
        const float m = e.brightness * placement.strength * c;
        D3DCOLOR factor = 0;
        SetColorFromFloats(factor, e.colour.x * m, e.colour.y * m, e.colour.z * m, 1.0f);
        device->SetTextureFactor(factor);
        // Images shrink with the square of cosA: size 1, far 1000, both scales 1 and cosA 0.8 give
        // 1000 * 0.64 * 0.1 = 64.
        const float s = e.size * far * w * m_fScale * placement.cosA * placement.cosA * 0.1f;
        device->SetWorldMatrix(ScaleThenMove(s, s, placement.P.x + placement.Q.x * e.position,
                                             placement.P.y + placement.Q.y * e.position, placement.P.z),
                               0);
        SetTextureStageFromSet(set, device, e.image, 0, 0);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
    }

    device->SetLighting((saved & CDXRenderState::STATE_LIGHTING) != 0);
    device->SetZEnable((saved & CDXRenderState::STATE_ZENABLE) != 0);
    device->SetZWriteEnable((saved & CDXRenderState::STATE_ZWRITEENABLE) != 0);
    device->SetAlphaTestEnable((saved & CDXRenderState::STATE_ALPHATESTENABLE) != 0);
    device->SetAlphaBlendEnable((saved & CDXRenderState::STATE_ALPHABLENDENABLE) != 0);
    device->SetFogEnable((saved & CDXRenderState::STATE_FOGENABLE) != 0);
    // The blend function is not taken from the saved bits: it ends as plain alpha blending
    // whatever it was before.
    device->SetBlendFunc(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device->SetFirstStage(1);
    device->ResetTextureStages();
    device->SetCamera(camera);
}
