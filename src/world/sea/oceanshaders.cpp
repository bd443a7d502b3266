/*
 * Makes Direct3D shaders from SHADER resources by three routes and softens a render target with a
 * two-pass blur. Byte code is copied and handed to the device, while text is first assembled or
 * compiled with a macro table taken from the ocean settings; a loader that fails at some step
 * gives null. The blur keeps its size, format and taps across a device loss and builds its texture
 * and buffers in OnResetDevice. That call also picks the fixed-function path, one stage or three,
 * which sets the quad weights and which Blur and DrawQuads then follow.
 */
#include "world/sea/oceanshaders.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mfc/resource.h"
#include "win32/module.h"
#include "world/sea/oceanenv.h"

namespace {

constexpr const char* kShaderType = "SHADER";

// D3DX may leave either of its buffers null, so callers can pass both here without a test.
void ReleaseBuffer(ID3DXBuffer* buffer)
{
    if (buffer) buffer->Release();
}

}  // namespace

// A null environment gives "0" for the six settings read from it, while the two flags from the
// caller still count. The values are string literals, so the returned table can be copied and
// stays valid after the environment is gone.
SOceanShaderMacros BuildOceanShaderMacros(const IOceanEnvironment* environment, BOOL shadowTexture, BOOL cap)
{
    const IOceanEnvironment* e = environment;
    auto flag = [](bool on) { return on ? "1" : "0"; };
    SOceanShaderMacros set{};
    set.macros[0] = {"SHOAL", flag(e && e->GetShoalMode() != 0)};
    set.macros[1] = {"REFRACT", flag(e && e->IsRefractionOn())};
    set.macros[2] = {"REFLECT", flag(e && e->IsReflectionOn())};
    set.macros[3] = {"FOAM", flag(e && e->IsFoamOn())};
    set.macros[4] = {"SUN", flag(e && e->IsSunOn())};
    set.macros[5] = {"SHADOW", flag(e && e->IsShadowOn())};
    set.macros[6] = {"SHADOW_TEX", flag(shadowTexture != FALSE)};
    set.macros[7] = {"CAP", flag(cap != FALSE)};
    // D3DX reads macros until it meets a null pair; without this one it would run past the array.
    set.macros[8] = {nullptr, nullptr};
    return set;
}

// The bytes belong to the loaded module: they are read in place, need no release and last as long
// as the module does. The two outputs are written only on success.
bool FindShaderResource(int id, const void** bytes, DWORD* size)
{
    HMODULE module = AfxGetResourceHandle();
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), kShaderType);
    if (!found) return false;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return false;
    *bytes = data;
    *size = SizeofResource(module, found);
    return true;
}

IDirect3DVertexShader9* LoadVertexShaderResource(C3DDevice* device, int id)
{
    const void* bytes = nullptr;
    DWORD size = 0;
    // Shader byte code is a run of 32-bit tokens with at least a version and an end token, hence
    // the minimum of 8 bytes and the multiple of 4. The test also makes the word copy below hold
    // exactly the resource's bytes.
    if (!device || !device->GetDevice() || !FindShaderResource(id, &bytes, &size) || size < 8 || size % 4)
        return nullptr;
    // The byte code as a word-aligned copy.
    std::vector<DWORD> code(size / 4);
    std::memcpy(code.data(), bytes, size);
    IDirect3DVertexShader9* shader = nullptr;
    if (FAILED(device->GetDevice()->CreateVertexShader(code.data(), &shader))) return nullptr;
    return shader;
}

// Takes the same steps and size rules as the vertex shader loader and differs only in the create
// call.
IDirect3DPixelShader9* LoadPixelShaderResource(C3DDevice* device, int id)
{
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!device || !device->GetDevice() || !FindShaderResource(id, &bytes, &size) || size < 8 || size % 4)
        return nullptr;
    std::vector<DWORD> code(size / 4);
    std::memcpy(code.data(), bytes, size);
    IDirect3DPixelShader9* shader = nullptr;
    if (FAILED(device->GetDevice()->CreatePixelShader(code.data(), &shader))) return nullptr;
    return shader;
}

// The resource is shader assembly text, so a change of ocean settings takes effect only when the
// shader is built again by this call.
IDirect3DVertexShader9* AssembleVertexShaderResource(C3DDevice* device, int id, const IOceanEnvironment* environment,
                                                     BOOL shadowTexture, BOOL cap)
{
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!device || !device->GetDevice() || !FindShaderResource(id, &bytes, &size)) return nullptr;
    // The text as stored: its size, no terminator assumed.
    const std::string text(static_cast<const char*>(bytes), size);
    const SOceanShaderMacros set = BuildOceanShaderMacros(environment, shadowTexture, cap);
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // The length is passed along because the text has no terminator. Validation is skipped in the
    // assembler, which leaves the device's create call to refuse the code.
    const HRESULT hr = D3DXAssembleShader(text.data(), static_cast<UINT>(text.size()), set.macros, nullptr,
                                          D3DXSHADER_SKIPVALIDATION, &code, &errors);
    IDirect3DVertexShader9* shader = nullptr;
    // The pointer is cleared again after a failed create, so the result is null whatever the call
    // wrote to it.
    if (SUCCEEDED(hr) && code &&
        FAILED(device->GetDevice()->CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader)))
        shader = nullptr;
    ReleaseBuffer(code);
    // Messages can come with a success as well as a failure, so this buffer is released on both
    // paths; its text is not read.
    ReleaseBuffer(errors);
    return shader;
}

// A null device gets "ps_2_0", the lower of the two profiles.
const char* OceanPixelShaderProfile(C3DDevice* device)
{
    return device && (device->GetCaps().PS20Caps.Caps & D3DPS20CAPS_ARBITRARYSWIZZLE) ? "ps_2_a" : "ps_2_0";
}

IDirect3DPixelShader9* CompilePixelShaderResource(C3DDevice* device, int id, const IOceanEnvironment* environment,
                                                  BOOL shadowTexture, BOOL cap)
{
    const void* bytes = nullptr;
    DWORD size = 0;
    if (!device || !device->GetDevice() || !FindShaderResource(id, &bytes, &size)) return nullptr;
    const std::string text(static_cast<const char*>(bytes), size);
    const SOceanShaderMacros set = BuildOceanShaderMacros(environment, shadowTexture, cap);
    // With no environment the text is compiled at full precision.
    const DWORD flags = environment && environment->UsePartialPrecision() ? D3DXSHADER_PARTIALPRECISION : 0;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(text.data(), static_cast<UINT>(text.size()), set.macros, nullptr, "main",
                                         OceanPixelShaderProfile(device), flags, &code, &errors, nullptr);
    IDirect3DPixelShader9* shader = nullptr;
    if (SUCCEEDED(hr) && code &&
        FAILED(device->GetDevice()->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader)))
        shader = nullptr;
    ReleaseBuffer(code);
    ReleaseBuffer(errors);
    return shader;
}

IDirect3DPixelShader9* CompileOceanPixelShader863(C3DDevice* device, const IOceanEnvironment* environment,
                                                  BOOL shadowTexture, BOOL cap)
{
    return CompilePixelShaderResource(device, 863, environment, shadowTexture, cap);
}

// This shader takes no cap setting, so its text is built with CAP as "0".
IDirect3DPixelShader9* CompileOceanPixelShader862(C3DDevice* device, const IOceanEnvironment* environment,
                                                  BOOL shadowTexture)
{
    return CompilePixelShaderResource(device, 862, environment, shadowTexture, FALSE);
}

// ---------------------------------------------------------------------------
// CDXBlurTexture

CDXBlurTexture::~CDXBlurTexture() { Release(); }

// The pointers are cleared so that a second call does nothing. Size, format and taps are left
// alone, because OnResetDevice rebuilds from them.
void CDXBlurTexture::Release()
{
    if (m_pIntermediate) m_pIntermediate->Release();
    if (m_pVertices) m_pVertices->Release();
    if (m_pIndices) m_pIndices->Release();
    m_pIntermediate = nullptr;
    m_pVertices = nullptr;
    m_pIndices = nullptr;
}

bool CDXBlurTexture::Create(C3DDevice* device, UINT width, UINT height, D3DFORMAT format, int taps)
{
    Release();
    m_nWidth = width;
    m_nHeight = height;
    m_format = format;
    // At least one tap each way, so the smallest box is 3 texels wide.
    m_nTaps = std::max(taps, 1);
    if (!device) return false;
    // The object joins the device's list once; a later Create while it is still linked only
    // rebuilds the resources.
    if (!IsLinked()) device->AddDeviceMemory(this);
    return OnResetDevice(device) != 0;
}

// The intermediate target is in the default pool, and a device cannot be reset while such a
// resource exists. The managed buffers go too, since the reset builds everything anew.
void CDXBlurTexture::OnLostDevice(C3DDevice*) { Release(); }

// Leaves the device's list as well, so that a later Create can join one again.
void CDXBlurTexture::OnDestroyDevice(C3DDevice*)
{
    Release();
    Unregister();
}

// Either all three resources exist afterwards and the result is 1, or none does and it is 0.
int CDXBlurTexture::OnResetDevice(C3DDevice* device)
{
    Release();
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || !m_nWidth || !m_nHeight) return 0;
    const D3DCAPS9& caps = device->GetCaps();
    // The short path averages two samples with LERP and then scales them, which takes that
    // operation, three blend stages and two textures at once.
    m_bThreeStage =
        (caps.TextureOpCaps & D3DTEXOPCAPS_LERP) && caps.MaxTextureBlendStages > 2 && caps.MaxSimultaneousTextures > 1;
    // With three stages the two samples are averaged before the weight applies. With one stage
    // both are added at the weight, so each gets about half.
    const float W = m_bThreeStage ? 255.0f : 128.0f;
    if (FAILED(d3d->CreateTexture(m_nWidth, m_nHeight, 1, D3DUSAGE_RENDERTARGET, m_format, D3DPOOL_DEFAULT,
                                  &m_pIntermediate, nullptr)) ||
        !m_pIntermediate) {
        Release();
        return 0;
    }
    const int n = m_nTaps;
    const int q = GetQuadsPerDirection();
    const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
    const float du = 1.0f / w, dv = 1.0f / h;
    // Shift in texels and weight of each quad of one direction.
    std::vector<std::pair<float, float>> quads;
    const float taps = static_cast<float>(2 * n + 1);
    // A linear sample 2/3 texel off centre holds 1/3 of the centre and 2/3 of its neighbour. The
    // mean of the left and right samples is therefore an even mix of three texels, worth 3 of the
    // 2n + 1 shares.
    quads.push_back({2.0f / 3.0f, (m_bThreeStage ? 3.0f * 255.0f : 384.0f) / taps});
    // Halfway between two texels one sample reads both, so a pair covers four. For n = 4 the quads
    // cover 3, 4 and 2 texels, nine together, with three-stage weights 85, 113 and 56 after
    // truncation.
    for (int i = 2; i < n; i += 2) quads.push_back({static_cast<float>(i) + 0.5f, 4.0f * W / taps});
    if (n % 2 == 0) quads.push_back({static_cast<float>(n), 2.0f * W / taps});
    // The index buffer and DrawQuads count on exactly q quads per direction.
    quads.resize(static_cast<std::size_t>(q), {0.0f, 0.0f});
    m_vertices.clear();
    const float corners[4][2] = {{0.0f, 0.0f}, {0.0f, h}, {w, 0.0f}, {w, h}};
    for (int vertical = 0; vertical < 2; ++vertical) {
        for (const auto& [shift, weight] : quads) {
            const BYTE b = static_cast<BYTE>(static_cast<int>(weight));
            const D3DCOLOR colour = D3DCOLOR_ARGB(b, b, b, b);
            for (const auto& c : corners) {
                // Direct3D 9 puts pixel centres at whole coordinates and texel centres at halves,
                // so half a texel is added to line them up.
                const float u = 0.5f * du + c[0] / w, v = 0.5f * dv + c[1] / h;
                SVertex vertex{c[0], c[1], 0.0f, 1.0f, colour, u, v, u, v};
                // The two coordinate pairs move apart by the shift, the first towards zero and the
                // second away, along one axis only.
                if (vertical) {
                    vertex.v0 -= shift * dv;
                    vertex.v1 += shift * dv;
                } else {
                    vertex.u0 -= shift * du;
                    vertex.u1 += shift * du;
                }
                m_vertices.push_back(vertex);
            }
        }
    }
    const UINT vertexBytes = static_cast<UINT>(m_vertices.size() * sizeof(SVertex));
    m_pVertices = device->CreateVertexBuffer(vertexBytes, D3DUSAGE_WRITEONLY, kFVF, D3DPOOL_MANAGED);
    void* data = nullptr;
    if (!m_pVertices || FAILED(m_pVertices->Lock(0, vertexBytes, &data, 0)) || !data) {
        Release();
        return 0;
    }
    std::memcpy(data, m_vertices.data(), vertexBytes);
    m_pVertices->Unlock();
    std::vector<WORD> indices;
    // Four vertices and six indices per quad, in vertex order, so quad k starts at index 6k.
    for (int quad = 0; quad < 2 * q; ++quad)
        for (WORD i : {0, 1, 2, 1, 2, 3}) indices.push_back(static_cast<WORD>(quad * 4 + i));
    const UINT indexBytes = static_cast<UINT>(indices.size() * sizeof(WORD));
    m_pIndices = device->CreateIndexBuffer(indexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED);
    data = nullptr;
    if (!m_pIndices || FAILED(m_pIndices->Lock(0, indexBytes, &data, 0)) || !data) {
        Release();
        return 0;
    }
    std::memcpy(data, indices.data(), indexBytes);
    m_pIndices->Unlock();
    return 1;
}

// Draws one direction, starting at quad number first. With q = 3 the vertical quads start at index
// 18 and make 6 triangles; the vertex range spans both directions.
void CDXBlurTexture::DrawQuads(C3DDevice* device, int first)
{
    const UINT q = static_cast<UINT>(GetQuadsPerDirection());
    const UINT start = static_cast<UINT>(first) * 6;
    if (m_bThreeStage) {
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8 * q, start, 2 * q);
        return;
    }
    // One stage: each quad once with either coordinate pair.
    for (DWORD set = 0; set < 2; ++set) {
        device->SetTexCoordIndex(0, set);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8 * q, start, 2 * q);
    }
    device->SetTexCoordIndex(0, 0);
}

// The texture must be a render target of the size given to Create, because viewport and quads use
// that size. Each pass begins and ends its own scene.
void CDXBlurTexture::Blur(C3DDevice* device, IDirect3DTexture9* texture)
{
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    if (!d3d || !texture || !m_pIntermediate || !m_pVertices || !m_pIndices) return;
    IDirect3DSurface9* saved = nullptr;
    IDirect3DSurface9* intermediate = nullptr;
    IDirect3DSurface9* target = nullptr;
    // The calls run in order and stop at the first failure, so surfaces not reached are still null
    // and only those obtained are released.
    if (FAILED(d3d->GetRenderTarget(0, &saved)) || FAILED(m_pIntermediate->GetSurfaceLevel(0, &intermediate)) ||
        FAILED(texture->GetSurfaceLevel(0, &target))) {
        if (saved) saved->Release();
        if (intermediate) intermediate->Release();
        if (target) target->Release();
        return;
    }
    if (m_bThreeStage) {
        // Used as the LERP factor, one half gives the plain mean of the two samples.
        device->SetTextureFactor(D3DCOLOR_COLORVALUE(0.5f, 0.5f, 0.5f, 0.5f));
        device->SetFirstStage(3);
        for (DWORD s = 0; s < 2; ++s) {
            device->SetTextureFilter(s, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
            device->SetSamplerState(s, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
            device->SetTextureAddress(s, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        }
        // Stage 0 reads the first sample, stage 1 averages it with the second and stage 2
        // multiplies by the weight held in the vertex colour.
        device->SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE,
                         D3DTA_CURRENT);
        device->SetStage(1, D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_COLORARG0, D3DTA_TFACTOR);
        device->SetTextureStageState(1, D3DTSS_ALPHAARG0, D3DTA_TFACTOR);
        device->SetTexCoordIndex(0, 0);
        device->SetTexCoordIndex(1, 1);
        device->SetStage(2, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_CURRENT,
                         D3DTA_DIFFUSE);
    } else {
        device->SetFirstStage(1);
        device->SetTextureFilter(0, D3DTEXF_LINEAR, D3DTEXF_LINEAR);
        device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
        device->SetTextureAddress(0, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
        device->SetStage(0, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE,
                         D3DTA_DIFFUSE);
    }
    device->SetZEnable(FALSE);
    device->SetZWriteEnable(FALSE);
    device->SetAlphaTestEnable(FALSE);
    device->SetLighting(FALSE);
    device->SetAlphaBlendEnable(TRUE);
    // The weighted quads add up in the target, which is why each pass must clear it to zero first.
    device->SetBlendFunc(D3DBLEND_ONE, D3DBLEND_ONE);
    device->SetFVF(kFVF);
    device->SetStreamSource(0, m_pVertices, sizeof(SVertex));
    d3d->SetIndices(m_pIndices);

    const UINT q = static_cast<UINT>(GetQuadsPerDirection());
    // A texture cannot be read while it is the target, so the first pass goes to the intermediate
    // and the second comes back from it.
    struct SPass {
        IDirect3DSurface9* target;
        IDirect3DTexture9* source;
        UINT firstQuad;
    } passes[2] = {{intermediate, texture, 0}, {target, m_pIntermediate, q}};
    for (const SPass& pass : passes) {
        d3d->SetRenderTarget(0, pass.target);
        // Setting a render target resets the viewport, so this has to follow it.
        device->SetViewport(0, 0, m_nWidth, m_nHeight);
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
        if (BeginDeviceScene(device)) {
            device->SetDeviceTexture(0, pass.source);
            if (m_bThreeStage) device->SetDeviceTexture(1, pass.source);
            DrawQuads(device, static_cast<int>(pass.firstQuad));
            // The source of the first pass is the target of the second and must be unbound before
            // that.
            device->SetDeviceTexture(0, nullptr);
            device->SetDeviceTexture(1, nullptr);
            d3d->EndScene();
        }
    }
    // Only the render target returns to what it was on entry; the states below get fixed values.
    d3d->SetRenderTarget(0, saved);
    d3d->SetIndices(nullptr);
    saved->Release();
    intermediate->Release();
    target->Release();
    device->SetFullViewport();
    device->UpdateCamera();
    device->SetZEnable(TRUE);
    device->SetZWriteEnable(TRUE);
    device->SetLighting(TRUE);
    device->SetAlphaBlendEnable(FALSE);
    device->ResetTextureStages();
}
