// The Direct3D object: adapter, display modes, capability and format
// questions answered from the device profile, and device creation.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "d3d9/d3d9_sim.h"
#include "d3d9/ddraw.h"
#include "gdi/wingdi.h"
#include "d3d9/device_impl.h"
#include "d3d9/pixel_format.h"
#include "d3d9/sim_internal.h"

namespace d3d9sim {

namespace internal {
// Counts live Direct3D and DirectDraw objects: each constructor adds one and each destructor takes
// one off. It is atomic because objects may be created and released on different threads without a
// shared lock.
std::atomic<long> g_liveObjects{0};

namespace {
// Guards g_renderer, since a string must not be copied while another thread assigns it.
std::mutex g_rendererMutex;
std::string g_renderer;
}  // namespace

// Replaces the process-wide name that GetAdapterIdentifier puts in the adapter description.
// Setting an empty string brings back the profile's own description.
void NoteDrawingRenderer(const std::string& renderer)
{
    const std::lock_guard<std::mutex> lock(g_rendererMutex);
    g_renderer = renderer;
}

// Returns a copy, made before the lock is released, so the caller's string does not change when
// NoteDrawingRenderer runs later.
std::string DrawingRenderer()
{
    const std::lock_guard<std::mutex> lock(g_rendererMutex);
    return g_renderer;
}
}  // namespace internal

long LiveObjectCount() { return internal::g_liveObjects.load(); }

namespace {

// Held while SetDeviceProfile replaces the stored profile and while the two creation functions
// copy it, so that a new object does not start from a half-assigned profile.
std::mutex g_profileMutex;

// The profile lives in a function-local static, built on first use. This avoids depending on the
// order in which globals of different source files are initialised.
DeviceProfile& ProfileStorage()
{
    static DeviceProfile profile = DeviceProfile::Default();
    return profile;
}

// The order is format, then size, then refresh rate, and callers see it through the mode index of
// EnumAdapterModes. Four sizes at two rates give 8 modes per format, so 16 with high colour.
// Within one format, index 3 is 800x600 at 75 Hz.
std::vector<D3DDISPLAYMODE> StandardModes(bool withHighColour)
{
    std::vector<D3DDISPLAYMODE> modes;
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
    const D3DFORMAT formats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    for (D3DFORMAT f : formats) {
        if (f == D3DFMT_R5G6B5 && !withHighColour) continue;
        for (const auto& s : sizes)
            for (UINT rate : {60u, 75u}) modes.push_back({s[0], s[1], rate, f});
    }
    return modes;
}

// A format for which GetFormatInfo gives null counts as not a depth format.
bool IsDepthFormat(D3DFORMAT f)
{
    const FormatInfo* info = GetFormatInfo(f);
    return info && info->depth;
}

// The formats accepted as an adapter (display) format. Those with an alpha channel in 32-bit or
// 15-bit colour are left out: A8R8G8B8 can be a back buffer over X8R8G8B8, but not a display
// format itself.
bool IsDisplayFormat(D3DFORMAT f)
{
    return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A2R10G10B10;
}

// These formats depend on the profile's floatRenderTargets flag, for plain textures as well as for
// render targets. They are also refused for filtering, post-shader blending and multisampling, and
// get no automatic mip maps.
bool IsFloatFormat(D3DFORMAT f)
{
    return f == D3DFMT_R16F || f == D3DFMT_G16R16F || f == D3DFMT_A16B16G16R16F || f == D3DFMT_R32F ||
           f == D3DFMT_G32R32F || f == D3DFMT_A32B32G32R32F;
}

}  // namespace

// The base profile. The other factories copy it and change only what sets them apart, so a change
// here reaches them too unless they overwrite the same field.
DeviceProfile DeviceProfile::Default()
{
    DeviceProfile p;
    p.modes = StandardModes(true);
    D3DCAPS9& c = p.caps;
    // Zeroes the whole structure first, so a capability that is not set below reads as absent.
    c = D3DCAPS9{};
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps = D3DCAPS_READ_SCANLINE;
    // D3DCAPS2_CANAUTOGENMIPMAP is only half of the switch: CheckDeviceFormat also wants the
    // profile's autoGenMipmaps flag, so keep the two in step.
    c.Caps2 = D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA | D3DCAPS2_CANMANAGERESOURCE |
              D3DCAPS2_DYNAMICTEXTURES | D3DCAPS2_CANAUTOGENMIPMAP;
    c.Caps3 = D3DCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD | D3DCAPS3_COPY_TO_VIDMEM | D3DCAPS3_COPY_TO_SYSTEMMEM;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_TWO;
    c.CursorCaps = D3DCURSORCAPS_COLOR;
    // CreateDevice reads two of these bits. HWTRANSFORMANDLIGHT permits hardware and mixed vertex
    // processing, and PUREDEVICE permits the pure-device flag.
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_EXECUTEVIDEOMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY |
                D3DDEVCAPS_TLVERTEXVIDEOMEMORY | D3DDEVCAPS_TEXTUREVIDEOMEMORY | D3DDEVCAPS_DRAWPRIMTLVERTEX |
                D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_TEXTURENONLOCALVIDMEM | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_CANBLTSYSTONONLOCAL |
                D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                          D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                          D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_INDEPENDENTWRITEMASKS | D3DPMISCCAPS_PERSTAGECONSTANT |
                          D3DPMISCCAPS_FOGANDSPECULARALPHA | D3DPMISCCAPS_SEPARATEALPHABLEND;
    c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ANISOTROPY |
                   D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_COLORPERSPECTIVE |
                   D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS |
                   D3DPRASTERCAPS_MULTISAMPLE_TOGGLE;
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
    c.SrcBlendCaps = c.DestBlendCaps = 0x3FFF;
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB | D3DPSHADECAPS_ALPHAGOURAUDBLEND |
                  D3DPSHADECAPS_FOGGOURAUD;
    // POW2 together with NONPOW2CONDITIONAL means that sizes which are not powers of two are
    // allowed, but only under Direct3D's restrictions, such as clamped addressing and no mip
    // chain.
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_NONPOW2CONDITIONAL | D3DPTEXTURECAPS_PROJECTED | D3DPTEXTURECAPS_CUBEMAP |
                    D3DPTEXTURECAPS_VOLUMEMAP | D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP |
                    D3DPTEXTURECAPS_MIPCUBEMAP | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2;
    c.TextureFilterCaps = c.CubeTextureFilterCaps = c.VolumeTextureFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MINFANISOTROPIC |
        D3DPTFILTERCAPS_MIPFPOINT | D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT |
        D3DPTFILTERCAPS_MAGFLINEAR | D3DPTFILTERCAPS_MAGFANISOTROPIC;
    c.TextureAddressCaps = c.VolumeTextureAddressCaps = 0x3F;
    c.LineCaps = 0x1F;
    c.MaxTextureWidth = c.MaxTextureHeight = 4096;
    c.MaxVolumeExtent = 512;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 4096;
    c.MaxAnisotropy = 8;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -1e8f;
    c.GuardBandRight = c.GuardBandBottom = 1e8f;
    c.StencilCaps = 0x1FF;
    // The low 16 bits of FVFCaps are a count, not flags: 8 sets of texture coordinates, combined
    // with the point-size flag.
    c.FVFCaps = 8 | D3DFVFCAPS_PSIZE;
    c.TextureOpCaps = 0x03FFFFFF;
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_TEXGEN | D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER | D3DVTXPCAPS_TEXGEN_SPHEREMAP;
    c.MaxActiveLights = 8;
    c.MaxUserClipPlanes = 6;
    c.MaxVertexBlendMatrices = 4;
    c.MaxVertexBlendMatrixIndex = 0;
    c.MaxPointSize = 64.0f;
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 255;
    // The macro packs major and minor into one number, so callers can compare versions with >=
    // against another D3DVS_VERSION value.
    c.VertexShaderVersion = D3DVS_VERSION(2, 0);
    c.MaxVertexShaderConst = 256;
    c.PixelShaderVersion = D3DPS_VERSION(2, 0);
    c.PixelShader1xMaxValue = 8.0f;
    c.DevCaps2 = D3DDEVCAPS2_STREAMOFFSET | D3DDEVCAPS2_CAN_STRETCHRECT_FROM_TEXTURES;
    c.NumberOfAdaptersInGroup = 1;
    c.DeclTypes = D3DDTCAPS_UBYTE4 | D3DDTCAPS_UBYTE4N | D3DDTCAPS_SHORT2N | D3DDTCAPS_SHORT4N | D3DDTCAPS_FLOAT16_2 |
                  D3DDTCAPS_FLOAT16_4;
    c.NumSimultaneousRTs = 4;
    c.StretchRectFilterCaps =
        D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // The members are positional: flags, dynamic flow control depth, temporary registers, static
    // flow control depth. So this gives 24 dynamic levels, 16 temporaries and 4 static levels.
    c.VS20Caps = {D3DVS20CAPS_PREDICATION, 24, 16, 4};
    // Same order as for the vertex shader, with the instruction slots last: no flags, no flow
    // control, 12 temporaries and 96 slots. The 96 matches MaxPShaderInstructionsExecuted below.
    c.PS20Caps = {0, 0, 12, 0, 96};
    c.MaxVShaderInstructionsExecuted = 65535;
    c.MaxPShaderInstructionsExecuted = 96;
    return p;
}

// With this profile CreateDevice accepts software vertex processing only; hardware, mixed and pure
// devices fail with D3DERR_INVALIDCALL.
DeviceProfile DeviceProfile::NoHardwareTnL()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device without hardware transform and lighting";
    D3DCAPS9& c = p.caps;
    // Both bits go together, because a pure device requires hardware vertex processing.
    c.DevCaps &= ~(D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    c.VertexShaderVersion = D3DVS_VERSION(0, 0);
    c.MaxVertexShaderConst = 0;
    c.MaxActiveLights = 0;
    c.MaxUserClipPlanes = 0;
    c.MaxVertexBlendMatrices = 0;
    c.VertexProcessingCaps = 0;
    c.VS20Caps = {};
    return p;
}

// Clears the capability bit and the profile flag together. CheckDeviceFormat then answers a query
// for automatic mip maps on a usable texture format with D3DOK_NOAUTOGEN, which is a success code
// and not a failure.
DeviceProfile DeviceProfile::NoAutoMipmaps()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device without automatic mip maps";
    p.caps.Caps2 &= ~D3DCAPS2_CANAUTOGENMIPMAP;
    p.autoGenMipmaps = false;
    return p;
}

// The 2.0 capability structures are zeroed as well, because they describe optional features of
// shader model 2.0 and mean nothing below it.
DeviceProfile DeviceProfile::Shader14()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device with vertex shader 1.1 and pixel shader 1.4";
    p.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    p.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    p.caps.VS20Caps = {};
    p.caps.PS20Caps = {};
    return p;
}

// Independent masks per render target extend the basic colour-write mask, so the two bits are
// dropped as a pair.
DeviceProfile DeviceProfile::NoColorWriteMask()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device without colour-write masks";
    p.caps.PrimitiveMiscCaps &= ~(D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_INDEPENDENTWRITEMASKS);
    return p;
}

// This one flag makes RenderTargetFormatOk refuse every format. Render-target usage and
// multisampled colour surfaces then fail, while CheckDepthStencilMatch still passes display
// formats, since those can be back buffers.
DeviceProfile DeviceProfile::NoRenderTargets()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device without render-target textures";
    p.renderTargetTextures = false;
    return p;
}

// Limits the blend stages to 2 but leaves MaxSimultaneousTextures at 8, so a caller has to look at
// both values.
DeviceProfile DeviceProfile::NoLerp()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device without LERP and with two blend stages";
    p.caps.TextureOpCaps &= ~D3DTEXOPCAPS_LERP;
    p.caps.MaxTextureBlendStages = 2;
    return p;
}

// Adds one flag to the 2.0 capabilities and leaves the shader version and the other limits as they
// were.
DeviceProfile DeviceProfile::ArbitrarySwizzle()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device with pixel shader 2.0 and arbitrary swizzle";
    p.caps.PS20Caps.Caps |= D3DPS20CAPS_ARBITRARYSWIZZLE;
    return p;
}

// Mostly takes away from the default profile. HWTRANSFORMANDLIGHT stays, so CreateDevice still
// accepts hardware vertex processing here although the vertex shader version is 0.0; only the pure
// device is refused.
DeviceProfile DeviceProfile::SmallCaps()
{
    DeviceProfile p = Default();
    p.description = "Recording Direct3D 9 device with small capabilities";
    p.deviceId = 0x0110;
    p.modes = StandardModes(true);
    D3DCAPS9& c = p.caps;
    c.Caps2 &=
        ~(D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_CANCALIBRATEGAMMA | D3DCAPS2_CANAUTOGENMIPMAP | D3DCAPS2_DYNAMICTEXTURES);
    c.DevCaps &= ~D3DDEVCAPS_PUREDEVICE;
    c.PrimitiveMiscCaps &= ~(D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP | D3DPMISCCAPS_SEPARATEALPHABLEND |
                             D3DPMISCCAPS_TSSARGTEMP | D3DPMISCCAPS_PERSTAGECONSTANT);
    c.RasterCaps &= ~(D3DPRASTERCAPS_DEPTHBIAS | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_SCISSORTEST |
                      D3DPRASTERCAPS_WFOG | D3DPRASTERCAPS_ANISOTROPY);
    // Assigned whole rather than masked, so a flag added to the default profile does not appear
    // here by itself. Without NONPOW2CONDITIONAL, texture sizes must be powers of two.
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_PROJECTED;
    c.TextureOpCaps &= ~(D3DTEXOPCAPS_DOTPRODUCT3 | D3DTEXOPCAPS_MULTIPLYADD | D3DTEXOPCAPS_LERP |
                         D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
    c.TextureFilterCaps &= ~(D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFANISOTROPIC);
    c.MaxTextureWidth = c.MaxTextureHeight = 256;
    // The longer side may be at most 8 times the shorter: 256x32 is within the limit, 256x16 is
    // not.
    c.MaxTextureAspectRatio = 8;
    c.MaxAnisotropy = 1;
    c.MaxTextureBlendStages = 2;
    c.MaxSimultaneousTextures = 2;
    c.MaxVertexBlendMatrices = 2;
    c.MaxStreams = 1;
    c.VertexShaderVersion = D3DVS_VERSION(0, 0);
    c.MaxVertexShaderConst = 0;
    c.PixelShaderVersion = D3DPS_VERSION(0, 0);
    c.VS20Caps = {};
    c.PS20Caps = {};
    c.NumSimultaneousRTs = 1;
    c.DevCaps2 = 0;
    p.autoGenMipmaps = false;
    p.dxtTextures = false;
    p.floatRenderTargets = false;
    // With both limits at zero, CheckDeviceMultiSampleType accepts only D3DMULTISAMPLE_NONE.
    p.maxMultiSampleType = 0;
    p.maxMultiSampleQuality = 0;
    // 16 shifted left by 20 is 16777216 bytes, which is 16 MiB.
    p.videoMemoryBytes = 16u << 20;
    return p;
}

// Affects only objects created afterwards. Direct3D and DirectDraw objects that already exist keep
// the copy they were made with.
void SetDeviceProfile(const DeviceProfile& profile)
{
    std::lock_guard<std::mutex> lock(g_profileMutex);
    ProfileStorage() = profile;
}

// Gives the stored profile itself and not a copy, so a reference kept across SetDeviceProfile
// shows the new values.
const DeviceProfile& GetDeviceProfile() { return ProfileStorage(); }

namespace {

// Answers the IDirect3D9 questions from a private copy of one profile. Most methods first turn the
// ordinal into a profile with Adapter, then test the device type with DeviceTypeOk, then apply the
// format rules. CreateDevice runs the same checks before it hands a one-adapter copy of the
// profile to CreateRecordingDevice.
class Direct3D final : public internal::SelfCounted<Direct3D, IDirect3D9> {
public:
    explicit Direct3D(const DeviceProfile& profile) : profile_(profile) { ++internal::g_liveObjects; }
    ~Direct3D() { --internal::g_liveObjects; }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        return internal::QueryAs(static_cast<IDirect3D9*>(this), riid, object, {&IID_IUnknown, &IID_IDirect3D9});
    }

    // The profile itself is adapter 0, and each entry of moreAdapters adds one more.
    UINT GetAdapterCount() override { return static_cast<UINT>(1 + profile_.moreAdapters.size()); }

    // The profile of an adapter ordinal, null for none.
    const DeviceProfile* Adapter(UINT adapter) const
    {
        // Ordinals above 0 are shifted by one into moreAdapters. With two extra adapters, ordinal
        // 2 gives moreAdapters[1] and ordinal 3 gives null.
        if (adapter == 0) return &profile_;
        return adapter <= profile_.moreAdapters.size() ? &profile_.moreAdapters[adapter - 1] : nullptr;
    }

    // The flags argument has no name because it does not influence the answer.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p || !id) return D3DERR_INVALIDCALL;
        // Clears the record first, so that the fields not filled below read as zero instead of
        // what the caller's memory held.
        std::memset(id, 0, sizeof(*id));
        std::snprintf(id->Driver, sizeof(id->Driver), "%s", "ryo_d3d9_recorder");
        // A device drawing through a real driver names that driver's
        // renderer; the recording device its profile's description.
        const std::string renderer = internal::DrawingRenderer();
        // The name is cut to fit the fixed buffer and always terminated. The renderer name is
        // shared by the whole process, so once set it replaces the description of each adapter.
        std::snprintf(id->Description, sizeof(id->Description), "%s",
                      renderer.empty() ? p->description.c_str() : renderer.c_str());
        std::snprintf(id->DeviceName, sizeof(id->DeviceName), "%s", "\\\\.\\DISPLAY1");
        // Four 16-bit parts packed from the top down, which reads as driver version 6.14.10.1.
        id->DriverVersion = (6LL << 48) | (14LL << 32) | (10LL << 16) | 1;
        id->VendorId = p->vendorId;
        id->DeviceId = p->deviceId;
        id->WHQLLevel = 1;
        return D3D_OK;
    }

    // Counts exact format matches, which gives the upper bound for the mode index in
    // EnumAdapterModes. An unknown adapter has 0 modes, since this method cannot return an error.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p) return 0;
        return static_cast<UINT>(std::count_if(p->modes.begin(), p->modes.end(),
                                               [&](const D3DDISPLAYMODE& m) { return m.Format == format; }));
    }

    // The index counts only modes of the requested format, in list order. In the standard list,
    // R5G6B5 with index 0 gives the ninth entry, 640x480 at 60 Hz.
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p || !out) return D3DERR_INVALIDCALL;
        UINT i = 0;
        for (const auto& m : p->modes) {
            if (m.Format != format) continue;
            // Compares the running index before stepping it, so the first matching mode has index
            // 0.
            if (i++ == mode) {
                *out = m;
                return D3D_OK;
            }
        }
        // Reached when the index is past the last matching mode or the format has no modes; the
        // output is left untouched.
        return D3DERR_INVALIDCALL;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p || !mode) return D3DERR_INVALIDCALL;
        *mode = p->desktop;
        return D3D_OK;
    }

    // HAL exists on each adapter, REF only where the profile has it, and other types are refused.
    // A missing adapter also gives false, so callers test Adapter first to report
    // D3DERR_INVALIDCALL instead of D3DERR_NOTAVAILABLE.
    bool DeviceTypeOk(UINT adapter, D3DDEVTYPE type) const
    {
        const DeviceProfile* p = Adapter(adapter);
        return p && (type == D3DDEVTYPE_HAL || (type == D3DDEVTYPE_REF && p->refDevice));
    }

    static bool HasModes(const DeviceProfile& p, D3DFORMAT f)
    {
        return std::any_of(p.modes.begin(), p.modes.end(), [&](const D3DDISPLAYMODE& m) { return m.Format == f; });
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type)) return D3DERR_NOTAVAILABLE;
        if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        // A window shares the desktop, so its adapter format has to be the current desktop format.
        // Full screen can switch modes, so there one listed mode in that format is enough.
        if (windowed ? adapterFormat != p->desktop.Format : !HasModes(*p, adapterFormat)) return D3DERR_NOTAVAILABLE;
        // An unknown back buffer format stands for the desktop's format, which makes sense only in
        // a window.
        if (backBufferFormat == D3DFMT_UNKNOWN) return windowed ? D3D_OK : D3DERR_INVALIDCALL;
        // The back buffer may differ from the display only by using the unused bits as alpha. Over
        // X8R8G8B8, A8R8G8B8 passes and R5G6B5 does not.
        const bool match = backBufferFormat == adapterFormat ||
                           (adapterFormat == D3DFMT_X8R8G8B8 && backBufferFormat == D3DFMT_A8R8G8B8) ||
                           (adapterFormat == D3DFMT_X1R5G5B5 && backBufferFormat == D3DFMT_A1R5G5B5);
        return match ? D3D_OK : D3DERR_NOTAVAILABLE;
    }

    static bool IsPackedYuv(D3DFORMAT f) { return f == D3DFMT_YUY2 || f == D3DFMT_UYVY; }

    static bool TextureFormatOk(const DeviceProfile* p, D3DFORMAT f)
    {
        // The profile's refusals come first, so they override the formats that the switch below
        // would accept.
        for (D3DFORMAT refused : p->refusedTextureFormats)
            if (refused == f) return false;
        switch (f) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A8L8:
        case D3DFMT_V8U8:
        case D3DFMT_Q8W8V8U8:
        case D3DFMT_X4R4G4B4: return true;
        case D3DFMT_DXT1:
        case D3DFMT_DXT2:
        case D3DFMT_DXT3:
        case D3DFMT_DXT4:
        case D3DFMT_DXT5: return p->dxtTextures;
        case D3DFMT_P8: return p->paletteTextures;
        // Float textures follow the same profile flag as float render targets; other formats not
        // listed are refused.
        default: return IsFloatFormat(f) && p->floatRenderTargets;
        }
    }

    // Used for surfaces and multisampling as well as for textures, so turning renderTargetTextures
    // off reaches further than texture creation.
    static bool RenderTargetFormatOk(const DeviceProfile* p, D3DFORMAT f)
    {
        if (!p->renderTargetTextures) return false;
        switch (f) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: return true;
        default: return IsFloatFormat(f) && p->floatRenderTargets;
        }
    }

    static bool DepthFormatOk(D3DFORMAT f) { return f == D3DFMT_D16 || f == D3DFMT_D24S8 || f == D3DFMT_D24X8; }

    // Narrows the question step by step: adapter, device type, display format, resource type, then
    // usage. The order decides which error a caller sees when several things are wrong. Usage
    // flags that no test mentions are ignored.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT f) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type)) return D3DERR_NOTAVAILABLE;
        // The desktop format counts even when the mode list has no entry for it.
        if (!IsDisplayFormat(adapterFormat) || (!HasModes(*p, adapterFormat) && adapterFormat != p->desktop.Format))
            return D3DERR_INVALIDCALL;
        // Buffers have format codes of their own and are answered here, before the usage tests,
        // which apply to surfaces and textures.
        if (resourceType == D3DRTYPE_VERTEXBUFFER) return f == D3DFMT_VERTEXDATA ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (resourceType == D3DRTYPE_INDEXBUFFER)
            return f == D3DFMT_INDEX16 || f == D3DFMT_INDEX32 ? D3D_OK : D3DERR_NOTAVAILABLE;
        if (resourceType != D3DRTYPE_SURFACE && resourceType != D3DRTYPE_TEXTURE &&
            resourceType != D3DRTYPE_CUBETEXTURE && resourceType != D3DRTYPE_VOLUMETEXTURE)
            return D3DERR_INVALIDCALL;
        // Depth formats are offered for plain surfaces only, so depth textures are unavailable,
        // and depth usage cannot be combined with render-target usage.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            if (resourceType != D3DRTYPE_SURFACE || (usage & D3DUSAGE_RENDERTARGET)) return D3DERR_NOTAVAILABLE;
            const bool refused = std::find(p->refusedDepthFormats.begin(), p->refusedDepthFormats.end(), f) !=
                                 p->refusedDepthFormats.end();
            return DepthFormatOk(f) && !refused ? D3D_OK : D3DERR_NOTAVAILABLE;
        }
        // From here on the usage has no depth flag, and a depth format without it is not
        // available.
        if (IsDepthFormat(f)) return D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_RENDERTARGET) {
            if (resourceType == D3DRTYPE_VOLUMETEXTURE || !RenderTargetFormatOk(p, f)) return D3DERR_NOTAVAILABLE;
        } else if (resourceType == D3DRTYPE_SURFACE && IsPackedYuv(f)) {
            // This branch must come before the general surface case, because neither format list
            // holds the packed YUV formats and they would be refused there.
            if (!p->fourccSurfaces || (usage & D3DUSAGE_QUERY_FILTER)) return D3DERR_NOTAVAILABLE;
        } else if (resourceType == D3DRTYPE_SURFACE) {
            // A plain surface may have a texture format or a render-target format. R8G8B8 is
            // accepted only here and not as a texture.
            if (!TextureFormatOk(p, f) && !RenderTargetFormatOk(p, f) && f != D3DFMT_R8G8B8) return D3DERR_NOTAVAILABLE;
        } else if (!TextureFormatOk(p, f)) {
            return D3DERR_NOTAVAILABLE;
        }
        // The format itself passed above; it is the extra request for filtering or blending that
        // float formats fail.
        if (IsFloatFormat(f) && (usage & (D3DUSAGE_QUERY_FILTER | D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING)))
            return D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_QUERY_VERTEXTEXTURE) return D3DERR_NOTAVAILABLE;
        if (usage & D3DUSAGE_AUTOGENMIPMAP) {
            if (resourceType == D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
            // Generation needs the profile flag, the capability bit and a format that is not
            // block-compressed, paletted or float. Otherwise the format is still usable, so the
            // answer is D3DOK_NOAUTOGEN. That passes SUCCEEDED, so a caller who needs the mip maps
            // must compare with D3D_OK.
            const bool generates = p->autoGenMipmaps && (p->caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP) &&
                                   !IsBlockFormat(f) && f != D3DFMT_P8 && !IsFloatFormat(f);
            return generates ? D3D_OK : D3DOK_NOAUTOGEN;
        }
        return D3D_OK;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                       D3DMULTISAMPLE_TYPE ms, DWORD* quality) override
    {
        // Cleared before the first test, so each failure below leaves the caller with zero quality
        // levels.
        if (quality) *quality = 0;
        const DeviceProfile* p = Adapter(adapter);
        if (!p || ms > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type)) return D3DERR_NOTAVAILABLE;
        if (!RenderTargetFormatOk(p, surfaceFormat) && !DepthFormatOk(surfaceFormat)) return D3DERR_NOTAVAILABLE;
        // Decided before the float test, so a float format without multisampling still succeeds
        // with one level.
        if (ms == D3DMULTISAMPLE_NONE) {
            if (quality) *quality = 1;
            return D3D_OK;
        }
        if (IsFloatFormat(surfaceFormat)) return D3DERR_NOTAVAILABLE;
        // This enum value is not a sample count, so it has to be handled before the comparison
        // with the largest count below.
        if (ms == D3DMULTISAMPLE_NONMASKABLE) {
            if (p->maxMultiSampleQuality == 0) return D3DERR_NOTAVAILABLE;
            if (quality) *quality = p->maxMultiSampleQuality;
            return D3D_OK;
        }
        // The remaining enum values equal their sample counts. With a maximum of 4, the types 2
        // and 4 pass, 3 fails as a count that is not offered, and 8 fails as too large.
        if (ms > p->maxMultiSampleType || (ms != 2 && ms != 4 && ms != 8 && ms != 16)) return D3DERR_NOTAVAILABLE;
        if (quality) *quality = 1;
        return D3D_OK;
    }

    // Each accepted colour format goes with each of the three depth formats; their bit depths are
    // not compared.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT rtFormat,
                                   D3DFORMAT dsFormat) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type) || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        // A display format is a back buffer of its own, the 10-bit one included.
        if ((!RenderTargetFormatOk(p, rtFormat) && !IsDisplayFormat(rtFormat)) || !DepthFormatOk(dsFormat))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT CheckDeviceFormatConversion(UINT adapter, D3DDEVTYPE type, D3DFORMAT source, D3DFORMAT target) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type)) return D3DERR_NOTAVAILABLE;
        const FormatInfo* s = GetFormatInfo(source);
        const FormatInfo* t = GetFormatInfo(target);
        // Block-compressed and paletted sources are refused even when their table entry says
        // convertible.
        if (!s || !t || !s->convertible || !t->convertible || s->blockBytes || source == D3DFMT_P8)
            return D3DERR_NOTAVAILABLE;
        const bool video = IsPackedYuv(source) && p->fourccSurfaces;
        // The target has to be a render-target format. The source may also be R8G8B8, or packed
        // YUV when the profile has such surfaces, so those convert in one direction only.
        if (!RenderTargetFormatOk(p, target) || !(RenderTargetFormatOk(p, source) || source == D3DFMT_R8G8B8 || video))
            return D3DERR_NOTAVAILABLE;
        return D3D_OK;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p || !caps) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type)) return D3DERR_NOTAVAILABLE;
        *caps = p->caps;
        // The stored capabilities carry the type set by the profile, so type and ordinal are
        // overwritten to match the question. This changes only the caller's copy.
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        if (type == D3DDEVTYPE_REF && p->refNullReference) caps->PrimitiveMiscCaps |= D3DPMISCCAPS_NULLREFERENCE;
        return D3D_OK;
    }

    HMONITOR GetAdapterMonitor(UINT adapter) override
    {
        // The handle is the ordinal plus one, so adapter 0 does not look like the null that a
        // wrong ordinal gives.
        return Adapter(adapter) ? reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(adapter + 1)) : nullptr;
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** out) override
    {
        // Cleared before the checks, so a failed call does not leave an old pointer in the
        // caller's variable.
        if (out) *out = nullptr;
        const DeviceProfile* p = Adapter(adapter);
        if (!p || !out || !pp) return D3DERR_INVALIDCALL;
        if (!DeviceTypeOk(adapter, type)) return D3DERR_NOTAVAILABLE;
        // Exactly one vertex-processing flag must be set. Keeping the three bits and comparing
        // with each flag alone rejects both none and a combination, since software and hardware
        // together equal none of them.
        const DWORD vp = flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                  D3DCREATE_MIXED_VERTEXPROCESSING);
        if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
            vp != D3DCREATE_MIXED_VERTEXPROCESSING)
            return D3DERR_INVALIDCALL;
        const bool hwTnl = p->caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT;
        if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !hwTnl) return D3DERR_INVALIDCALL;
        // A pure device needs the capability and hardware vertex processing; mixed is not enough.
        if ((flags & D3DCREATE_PUREDEVICE) &&
            (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(p->caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
            return D3DERR_INVALIDCALL;
        // Either window will do, but one of them must be given.
        if (!focusWindow && !pp->hDeviceWindow) return D3DERR_INVALIDCALL;
        // Works on the caller's structure, so the completed values are visible after success, and
        // some may already be filled in when a later check fails.
        const HRESULT hr = ValidatePresentParameters(*pp, type, adapter);
        if (FAILED(hr)) return hr;
        DeviceProfile deviceProfile = *p;
        // The device gets only its own adapter's profile, so the list of further adapters is
        // dropped and the ordinal written into the capabilities, where it would otherwise be lost.
        deviceProfile.moreAdapters.clear();
        deviceProfile.caps.AdapterOrdinal = adapter;
        *out = CreateRecordingDevice(this, deviceProfile, type, focusWindow, flags, *pp);
        return D3D_OK;
    }

    // Checks and completes present parameters for creation or reset (the
    // runtime writes the chosen size, format and count back).
    HRESULT ValidatePresentParameters(D3DPRESENT_PARAMETERS& pp, D3DDEVTYPE type, UINT adapter)
    {
        const DeviceProfile* p = Adapter(adapter);
        if (!p) return D3DERR_INVALIDCALL;
        // A zero-filled structure fails here, because the valid swap effects start above zero.
        if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
        if (pp.BackBufferCount > 3) return D3DERR_INVALIDCALL;
        if (pp.SwapEffect == D3DSWAPEFFECT_COPY && pp.BackBufferCount > 1) return D3DERR_INVALIDCALL;
        if (pp.Windowed) {
            // The blanks are filled from the desktop before the check below, which needs a
            // concrete format.
            if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = p->desktop.Format;
            if (pp.BackBufferWidth == 0) pp.BackBufferWidth = p->desktop.Width;
            if (pp.BackBufferHeight == 0) pp.BackBufferHeight = p->desktop.Height;
            if (FAILED(CheckDeviceType(adapter, type, p->desktop.Format, pp.BackBufferFormat, TRUE)))
                return D3DERR_NOTAVAILABLE;
        } else {
            // Mode lists hold display formats, so an alpha back buffer is looked up under its
            // counterpart without alpha. A8R8G8B8 at 800x600 therefore finds the X8R8G8B8 mode of
            // that size.
            D3DFORMAT display = pp.BackBufferFormat == D3DFMT_A8R8G8B8   ? D3DFMT_X8R8G8B8
                                : pp.BackBufferFormat == D3DFMT_A1R5G5B5 ? D3DFMT_X1R5G5B5
                                                                         : pp.BackBufferFormat;
            // Width and height must match a listed mode exactly; they are not filled in as they
            // are for a window. A refresh rate of 0 accepts whichever rate is listed.
            const bool modeExists = std::any_of(p->modes.begin(), p->modes.end(), [&](const auto& m) {
                return m.Format == display && m.Width == pp.BackBufferWidth && m.Height == pp.BackBufferHeight &&
                       (pp.FullScreen_RefreshRateInHz == 0 || m.RefreshRate == pp.FullScreen_RefreshRateInHz);
            });
            if (!modeExists) return D3DERR_INVALIDCALL;
        }
        // Zero asks for the default of one buffer. It is written back so that the caller sees the
        // count in use.
        if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
        if (pp.MultiSampleType != D3DMULTISAMPLE_NONE) {
            DWORD levels = 0;
            // Multisampling needs the discard swap effect and a back buffer that cannot be locked.
            // The conditions run from left to right, so levels is filled before the last one reads
            // it. Quality is an index below that count: with one level, only quality 0 passes.
            if (pp.SwapEffect != D3DSWAPEFFECT_DISCARD || (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) ||
                FAILED(CheckDeviceMultiSampleType(adapter, type, pp.BackBufferFormat, pp.Windowed, pp.MultiSampleType,
                                                  &levels)) ||
                pp.MultiSampleQuality >= levels)
                return D3DERR_INVALIDCALL;
        }
        // The depth format is looked at only when an automatic depth buffer is requested;
        // otherwise its value does not matter.
        if (pp.EnableAutoDepthStencil) {
            if (!DepthFormatOk(pp.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
        }
        return D3D_OK;
    }

private:
    // A copy that is not changed after construction. Adapter returns pointers into it, so they
    // stay valid as long as this object lives.
    DeviceProfile profile_;
};

}  // namespace

namespace internal {
// Lets code that holds only the interface pointer reach the checks of the class. The cast is
// unchecked, so d3d must be an object made by Direct3DCreate9.
HRESULT ValidatePresentParameters(IDirect3D9* d3d, D3DPRESENT_PARAMETERS& pp, D3DDEVTYPE type, UINT adapter)
{
    return static_cast<Direct3D*>(d3d)->ValidatePresentParameters(pp, type, adapter);
}
}  // namespace internal

}  // namespace d3d9sim

IDirect3D9* Direct3DCreate9(UINT sdkVersion)
{
    // A caller built against another SDK version gets null, which is the only error this function
    // can report.
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    d3d9sim::DeviceProfile profile;
    {
        // The lock covers only the copy; the object is built from the local profile after it is
        // released.
        std::lock_guard<std::mutex> lock(d3d9sim::g_profileMutex);
        profile = d3d9sim::ProfileStorage();
    }
    return new d3d9sim::Direct3D(profile);
}

namespace d3d9sim {
namespace {

// The DirectDraw object of the primary display: both interfaces on one
// object, answering from the profile it was made with.
class DirectDraw final : public internal::SelfCounted<DirectDraw, IDirectDraw>, public IDirectDraw2 {
public:
    explicit DirectDraw(const DeviceProfile& profile) : profile_(profile) { ++internal::g_liveObjects; }
    ~DirectDraw() { --internal::g_liveObjects; }

    HRESULT QueryInterface(REFIID riid, void** object) override
    {
        // This interface is a second base class at another address, so it needs its own cast and
        // its own AddRef. The call below passes the IDirectDraw pointer, which would be wrong for
        // it. A null object also falls through to that call.
        if (object && riid == IID_IDirectDraw2) {
            *object = static_cast<IDirectDraw2*>(this);
            AddRef();
            return S_OK;
        }
        return internal::QueryAs(static_cast<IDirectDraw*>(this), riid, object, {&IID_IUnknown, &IID_IDirectDraw});
    }
    // Both bases declare AddRef and Release. Forwarding them to the one counter lets a caller
    // release the object through either interface, whichever one it was obtained from.
    ULONG AddRef() override { return internal::SelfCounted<DirectDraw, IDirectDraw>::AddRef(); }
    ULONG Release() override { return internal::SelfCounted<DirectDraw, IDirectDraw>::Release(); }

    HRESULT GetAvailableVidMem(DDSCAPS* caps, DWORD* total, DWORD* free) override
    {
        if (!caps) return DDERR_INVALIDPARAMS;
        if (!profile_.videoMemoryQuery) return DDERR_NODIRECTDRAWHW;
        // Only a request that includes video memory gets the profile's size; other kinds report 0
        // bytes and still succeed.
        const DWORD bytes = (caps->dwCaps & DDSCAPS_VIDEOMEMORY) ? profile_.videoMemoryBytes : 0;
        // Either output may be null. Total and free are the same number, as allocations are not
        // deducted.
        if (total) *total = bytes;
        if (free) *free = bytes;
        return S_OK;
    }

private:
    DeviceProfile profile_;
};

}  // namespace
}  // namespace d3d9sim

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, IUnknown* outer)
{
    // Only the primary display, given by a null driver, is supported, and aggregation is not. On
    // this failure the caller's pointer is left as it was.
    if (!out || outer || driver) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    d3d9sim::DeviceProfile profile;
    {
        std::lock_guard<std::mutex> lock(d3d9sim::g_profileMutex);
        profile = d3d9sim::ProfileStorage();
    }
    if (!profile.directDraw) return DDERR_NODIRECTDRAWHW;
    // The display's information context shows the primary display's mode.
    const D3DFORMAT desktop = profile.desktop.Format;
    // These three formats take 16 bits per pixel, X1R5G5B5 included, although it has only 15 bits
    // of colour. Other desktop formats are reported as 32 bits.
    const bool sixteen = desktop == D3DFMT_R5G6B5 || desktop == D3DFMT_X1R5G5B5 || desktop == D3DFMT_A1R5G5B5;
    // A side effect beyond the new object: the display mode is set for the platform layer, and
    // only once the profile is known to offer DirectDraw.
    platform::SetDisplayDeviceMode(static_cast<int>(profile.desktop.Width), static_cast<int>(profile.desktop.Height),
                                   sixteen ? 16 : 32);
    *out = new d3d9sim::DirectDraw(profile);
    return S_OK;
}
