/*
 * Finds the display configurations an application can use, picks one for windowed and one for
 * full-screen use, and creates or resets the Direct3D 9 device with the pick. CreateDirect3D
 * drives this: it saves the window state, has ChooseCombinations take the first suitable entries
 * of the enumerated list, and CreateDevice turns the current one into present parameters. The
 * order of that list is therefore the ranking of the choices. The requirement object shapes each
 * stage through its fields and virtual methods, and built-in defaults stand in when it is null.
 * The format queries ask about the settings of the mode in force, so their answers can change when
 * m_bWindowed does.
 */
#include "engine3d/device/devicebase.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "user/winuser.h"

// ---------------------------------------------------------------------------
// The requirement's defaults

const D3DFORMAT CDX3DDeviceRequirement::kBaseDepthFormats[6] = {D3DFMT_D32,   D3DFMT_D24S8, D3DFMT_D24X4S4,
                                                                D3DFMT_D24X8, D3DFMT_D16,   D3DFMT_D15S1};
// The order counts: after the desktop format, full-screen formats are ranked in the order this
// list first yields a mode for them.
const D3DFORMAT CDX3DDeviceRequirement::kBaseAdapterFormats[6] = {D3DFMT_A2R10G10B10, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                                                  D3DFMT_R5G6B5,      D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};

DWORD CDX3DDeviceRequirement::ConfirmDevice(const D3DCAPS9&, DWORD, D3DFORMAT, const D3DADAPTER_IDENTIFIER9&)
{
    // Bits 1 and 2 together, windowed and full screen. As this is never 0, the enumeration stops
    // at its first behaviour-flag candidate when the base answer is used.
    return 3;
}

// Serves as the predicate of std::sort, which needs a strict weak order; an override must keep to
// that too. With the default preferred size, 640x480 comes before 1024x768, which in turn comes
// before 800x600.
bool CDX3DDeviceRequirement::CompareModes(const D3DDISPLAYMODE& first, const D3DDISPLAYMODE& second)
{
    // The preferred size first, then the preferred format.
    const bool firstSize = first.Width == preferredWidth && first.Height == preferredHeight;
    const bool secondSize = second.Width == preferredWidth && second.Height == preferredHeight;
    // Decides only when exactly one of the two has the preferred size; if both or neither do, the
    // next criterion is asked.
    if (firstSize != secondSize) return firstSize;
    if (preferredFormat != D3DFMT_UNKNOWN) {
        const bool firstFormat = first.Format == preferredFormat;
        const bool secondFormat = second.Format == preferredFormat;
        if (firstFormat != secondFormat) return firstFormat;
    }
    // Then the smaller format value, the larger size. Equal modes are not
    // before each other, so that the order stays strict.
    if (first.Format != second.Format) return first.Format < second.Format;
    if (first.Width != second.Width) return first.Width > second.Width;
    return first.Height > second.Height;
}

UINT CDX3DDeviceRequirement::GetDepthFormats(const D3DFORMAT** list)
{
    // The caller gets a pointer to the static table, which it must not free. With a null argument
    // it can still ask for the count.
    if (list) *list = kBaseDepthFormats;
    return 6;
}

UINT CDX3DDeviceRequirement::GetAdapterFormats(const D3DFORMAT** list)
{
    if (list) *list = kBaseAdapterFormats;
    return 6;
}

// Runs just before the device is created or reset, so whatever an override writes into pp is what
// Direct3D receives. The base writes the same three fields as CopyRequirementPresentation.
HRESULT CDX3DDeviceRequirement::AdjustPresentParameters(IDirect3D9*, const D3DCAPS9&, D3DPRESENT_PARAMETERS& pp)
{
    pp.BackBufferCount = backBufferCount;
    pp.SwapEffect = swapEffect;
    pp.Flags = presentationFlags;
    return D3D_OK;
}

void GetDepthStencilBits(D3DFORMAT format, UINT* depthBits, UINT* stencilBits)
{
    // Both tables are indexed by the format value minus 70. D3DFMT_D24S8 is 75, so entry 5 gives
    // 24 depth bits and 8 stencil bits.
    static const UINT kDepth[11] = {16, 32, 32, 15, 15, 24, 24, 24, 24, 24, 16};
    static const UINT kStencil[11] = {0, 0, 0, 1, 0, 8, 0, 0, 0, 4, 0};
    const UINT value = static_cast<UINT>(format);
    // The range check guards the table index; D3DFMT_UNKNOWN, which is 0, falls outside and yields
    // 0 bits for both.
    const bool known = value >= 70 && value <= 80;
    if (depthBits) *depthBits = known ? kDepth[value - 70] : 0;
    if (stencilBits) *stencilBits = known ? kStencil[value - 70] : 0;
}

// Builds the power of two directly from its IEEE bit pattern. For 24 bits the exponent field is
// 127 - 24 = 103, which is 2 to the power -24, or 1/16777216, the value m_fDepthEpsilon starts
// with. The bit count must stay below 127 for the exponent field to remain valid; the depth table
// goes no higher than 32.
float DepthEpsilonOf(UINT depthBits)
{
    // The float whose exponent field is 127 minus the bits, mantissa 0.
    const std::uint32_t bits = static_cast<std::uint32_t>(127 - static_cast<int>(depthBits)) << 23;
    float value;
    // Copying the bytes reinterprets the pattern without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------------------------
// Settings enumeration

CDX3DDeviceBase::CDX3DDeviceBase()
{
    // The same values CopyRequirementPresentation sets without a requirement; the other present
    // parameters start at zero.
    m_pp.BackBufferCount = 1;
    m_pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
}

CDX3DDeviceBase::~CDX3DDeviceBase()
{
    // The device goes first, then the Direct3D object that made it. Both calls do nothing if the
    // pointer is already null.
    ReleaseDevice();
    ReleaseDirect3D();
}

BOOL CDX3DDeviceBase::FindDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                             CDX3DDeviceRequirement* requirement, D3DFORMAT* out)
{
    // Set before the first return, so a caller never reads a stale format after a failure.
    if (out) *out = D3DFMT_UNKNOWN;
    if (!m_pD3D) return FALSE;
    const D3DFORMAT* list = CDX3DDeviceRequirement::kBaseDepthFormats;
    UINT count = 6;
    if (requirement) count = requirement->GetDepthFormats(&list);
    // A null list is the requirement's way of asking for no depth buffer, so it counts as success
    // with the format left unknown.
    if (!list) return TRUE;
    for (UINT i = 0; i < count; ++i) {
        // Two conditions must hold: the format works as a depth-stencil surface on this adapter
        // format, and it can be paired with a render target. The adapter format is passed twice to
        // the match check because the back buffer uses the same format as the display.
        if (SUCCEEDED(m_pD3D->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                list[i])) &&
            SUCCEEDED(m_pD3D->CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, list[i]))) {
            if (out) *out = list[i];
            return TRUE;
        }
    }
    return FALSE;
}

// Entries come out by adapter, then device type, then format with the desktop's first, then mode.
// ChooseCombinations relies on this order, so changing the nesting of the loops changes which
// device is picked.
int CDX3DDeviceBase::EnumerateCombinations(std::vector<SDeviceSettings>& out, CDX3DDeviceRequirement* requirement)
{
    out.clear();
    if (!m_pD3D) return 0;
    const D3DFORMAT* adapterFormats = CDX3DDeviceRequirement::kBaseAdapterFormats;
    UINT formatCount = 6;
    if (requirement) formatCount = requirement->GetAdapterFormats(&adapterFormats);
    // A requirement may hand back a null list; with no formats there are no modes, and the adapter
    // contributes no entries.
    if (!adapterFormats) formatCount = 0;
    const UINT adapters = m_pD3D->GetAdapterCount();
    for (UINT adapter = 0; adapter < adapters; ++adapter) {
        D3DADAPTER_IDENTIFIER9 identifier{};
        D3DDISPLAYMODE desktop{};
        if (FAILED(m_pD3D->GetAdapterIdentifier(adapter, 0, &identifier)) ||
            FAILED(m_pD3D->GetAdapterDisplayMode(adapter, &desktop)))
            continue;
        // The formats seen start with the desktop format; the modes of each
        // adapter format are kept together, each group in the requirement's
        // order.
        std::vector<D3DFORMAT> seen{desktop.Format};
        std::vector<D3DDISPLAYMODE> modes;
        for (UINT f = 0; f < formatCount; ++f) {
            // Marks where this format's modes begin, so that the sort below leaves the groups of
            // earlier formats untouched.
            const size_t groupStart = modes.size();
            const UINT count = m_pD3D->GetAdapterModeCount(adapter, adapterFormats[f]);
            for (UINT i = 0; i < count; ++i) {
                D3DDISPLAYMODE mode{};
                if (FAILED(m_pD3D->EnumAdapterModes(adapter, adapterFormats[f], i, &mode))) continue;
                if (requirement && (mode.Width < requirement->minWidth || mode.Height < requirement->minHeight))
                    continue;
                // Clearing the rate makes modes that differ only in it equal, so 1024x768 at 60
                // and at 75 Hz in one format leave a single entry. It has to happen before the
                // duplicate test and the sort.
                mode.RefreshRate = 0;
                const bool known = std::any_of(modes.begin(), modes.end(), [&](const D3DDISPLAYMODE& m) {
                    return m.Width == mode.Width && m.Height == mode.Height && m.Format == mode.Format;
                });
                if (known) continue;
                modes.push_back(mode);
                // Each format is listed once, and the desktop format keeps index 0, which the
                // windowed test below depends on.
                if (std::find(seen.begin(), seen.end(), mode.Format) == seen.end()) seen.push_back(mode.Format);
            }
            // Without a requirement there is nothing to compare by, and the modes keep the order
            // the adapter reported them in.
            if (requirement)
                std::sort(modes.begin() + static_cast<std::ptrdiff_t>(groupStart), modes.end(),
                          [requirement](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                              return requirement->CompareModes(a, b);
                          });
        }
        // Hardware devices are listed before the reference rasteriser, so the latter is chosen
        // only if no hardware entry of an earlier or the same adapter suits the mode.
        for (D3DDEVTYPE type : {D3DDEVTYPE_HAL, D3DDEVTYPE_REF}) {
            D3DCAPS9 caps{};
            if (FAILED(m_pD3D->GetDeviceCaps(adapter, type, &caps))) continue;
            // A null reference device draws nothing, so it is not offered.
            if (caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) continue;
            for (size_t f = 0; f < seen.size(); ++f) {
                const D3DFORMAT format = seen[f];
                // This asks about full-screen use; a format that fails here is dropped for
                // windowed use as well.
                if (FAILED(m_pD3D->CheckDeviceType(adapter, type, format, format, FALSE))) continue;
                std::vector<DWORD> candidates;
                const bool tnl = caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT;
                // Candidates run from the most to the least demanding. The first needs both caps
                // bits, the next two only hardware transform and lighting, and the last none, so
                // the list is never empty.
                if (tnl && (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)) candidates.push_back(0x54);
                if (tnl) candidates.insert(candidates.end(), {0x44, 0x84});
                candidates.push_back(0x24);
                DWORD mask = 0, behavior = 0;
                for (DWORD flags : candidates) {
                    // The first behaviour flags with a nonzero answer win, and their mask alone
                    // says which modes are allowed. If each candidate is refused, mask stays 0 and
                    // the format is skipped.
                    mask = requirement ? requirement->ConfirmDevice(caps, flags, format, identifier) : 3;
                    if (mask) {
                        behavior = flags;
                        break;
                    }
                }
                // Stays unknown when no depth buffer is needed, which later switches off the
                // automatic depth-stencil surface.
                D3DFORMAT depth = D3DFMT_UNKNOWN;
                if (mask && (!requirement || requirement->needsDepthBuffer) &&
                    !FindDepthStencilFormat(adapter, type, format, requirement, &depth))
                    mask = 0;
                // Windowed use is kept only for the desktop format at index 0. For another format
                // a mask of 3 becomes 2, full screen only, and a mask of 1 becomes 0 and drops
                // out.
                if (f != 0 || FAILED(m_pD3D->CheckDeviceType(adapter, type, format, format, TRUE))) mask &= ~1u;
                if (!mask) continue;
                // One entry for each mode in this format; a desktop format that the requirement's
                // list did not yield has no modes and so adds nothing.
                for (const D3DDISPLAYMODE& mode : modes) {
                    if (mode.Format != format) continue;
                    SDeviceSettings s;
                    s.adapter = adapter;
                    s.deviceType = type;
                    s.caps = caps;
                    s.behaviorFlags = behavior;
                    s.windowedCapable = (mask & 1) ? TRUE : FALSE;
                    s.fullscreenCapable = (mask & 2) ? TRUE : FALSE;
                    s.width = mode.Width;
                    s.height = mode.Height;
                    s.format = format;
                    s.depthStencilFormat = depth;
                    s.valid = TRUE;
                    out.push_back(s);
                }
            }
        }
    }
    return static_cast<int>(out.size());
}

// ---------------------------------------------------------------------------
// Creation and reset

void CDX3DDeviceBase::ReleaseDevice()
{
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
}

void CDX3DDeviceBase::ReleaseDirect3D()
{
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
}

void CDX3DDeviceBase::SaveWindowState()
{
    // Needs both window handles to be set already. The outer rectangle of the focus window is what
    // CreateDevice puts back in windowed mode, while the client area of the device window gives
    // the size of the windowed back buffer.
    m_savedStyle = GetWindowLongA(m_hFocusWindow, GWL_STYLE);
    m_savedExStyle = GetWindowLongA(m_hFocusWindow, GWL_EXSTYLE);
    m_hSavedMenu = GetMenu(m_hFocusWindow);
    GetWindowRect(m_hFocusWindow, &m_windowRect);
    GetClientRect(m_pp.hDeviceWindow, &m_clientRect);
}

void CDX3DDeviceBase::CopyRequirementPresentation()
{
    if (m_pRequirement) {
        m_pp.BackBufferCount = m_pRequirement->backBufferCount;
        m_pp.SwapEffect = m_pRequirement->swapEffect;
        m_pp.Flags = m_pRequirement->presentationFlags;
    } else {
        m_pp.BackBufferCount = 1;
        m_pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        m_pp.Flags = 0;
    }
}

BOOL CDX3DDeviceBase::CreateDirect3D(HWND focusWindow, HWND deviceWindow, CDX3DDeviceRequirement* requirement,
                                     DWORD* error)
{
    // The old objects must go first, because the pointers are overwritten below and their
    // references would be lost.
    ReleaseDevice();
    ReleaseDirect3D();
    m_hFocusWindow = focusWindow;
    m_pp.hDeviceWindow = deviceWindow;
    m_pRequirement = requirement;
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_pD3D) {
        if (error) *error = DEVICE_ERROR_NO_DIRECT3D;
        return FALSE;
    }
    // Only a wish at this point: CreateDevice overrides it when just one of the two modes has a
    // valid choice.
    m_bWindowed = requirement ? requirement->startWindowed : TRUE;
    CopyRequirementPresentation();
    // Must precede CreateDevice, which in full-screen mode moves the window and overwrites
    // m_clientRect.
    SaveWindowState();
    if (!ChooseCombinations(requirement, error)) {
        ReleaseDirect3D();
        return FALSE;
    }
    // If this fails, the Direct3D object is kept until the next call here or the destructor
    // releases it.
    return CreateDevice(error);
}

BOOL CDX3DDeviceBase::ChooseCombinations(CDX3DDeviceRequirement* requirement, DWORD* error)
{
    // Clearing the flags keeps a choice from an earlier enumeration from passing as current in
    // CreateDevice.
    m_windowedSettings.valid = FALSE;
    m_fullscreenSettings.valid = FALSE;
    std::vector<SDeviceSettings> all;
    EnumerateCombinations(all, requirement);
    bool windowed = false, fullscreen = false;
    for (const SDeviceSettings& s : all) {
        // The two picks are independent: one entry capable of both modes can fill both, and once a
        // slot is filled later entries cannot replace it.
        if (!windowed && s.windowedCapable) {
            m_windowedSettings = s;
            windowed = true;
        }
        if (!fullscreen && s.fullscreenCapable) {
            m_fullscreenSettings = s;
            fullscreen = true;
        }
        if (windowed && fullscreen) break;
    }
    // A windowed choice is enough, even when no full-screen one was found and m_fullscreenSettings
    // stays invalid.
    if (windowed) return TRUE;
    if (fullscreen) {
        if (!requirement || !requirement->windowedRequired) return TRUE;
        if (error) *error = DEVICE_ERROR_NO_WINDOWED;
        return FALSE;
    }
    if (error) *error = DEVICE_ERROR_NO_SETTINGS;
    return FALSE;
}

void CDX3DDeviceBase::FillPresentParameters()
{
    // MoveWindow below can send size messages to the window procedure before it returns; the flag
    // is TRUE throughout that time.
    m_bChanging = TRUE;
    D3DFORMAT depth;
    if (m_bWindowed) {
        // The back buffer takes the size of the client area, so windowed presentation needs no
        // stretching.
        m_pp.BackBufferWidth = static_cast<UINT>(m_clientRect.right - m_clientRect.left);
        m_pp.BackBufferHeight = static_cast<UINT>(m_clientRect.bottom - m_clientRect.top);
        m_pp.Windowed = TRUE;
        m_pp.BackBufferFormat = m_windowedSettings.format;
        depth = m_windowedSettings.depthStencilFormat;
    } else {
        m_pp.BackBufferWidth = m_fullscreenSettings.width;
        m_pp.BackBufferHeight = m_fullscreenSettings.height;
        m_pp.BackBufferFormat = m_fullscreenSettings.format;
        m_pp.Windowed = FALSE;
        depth = m_fullscreenSettings.depthStencilFormat;
        // From here on the client rectangle describes the full-screen mode; the windowed size
        // saved earlier is gone and has to be read again before going back to a window.
        m_clientRect =
            RECT{0, 0, static_cast<LONG>(m_fullscreenSettings.width), static_cast<LONG>(m_fullscreenSettings.height)};
        MoveWindow(m_hFocusWindow, 0, 0, static_cast<int>(m_fullscreenSettings.width),
                   static_cast<int>(m_fullscreenSettings.height), TRUE);
    }
    m_pp.AutoDepthStencilFormat = depth;
    m_pp.EnableAutoDepthStencil = depth != D3DFMT_UNKNOWN;
    if (depth != D3DFMT_UNKNOWN) {
        // With D3DFMT_D24S8 this leaves 8 stencil bits and an epsilon of 2 to the power -24.
        UINT depthBits = 0;
        GetDepthStencilBits(depth, &depthBits, &m_nStencilBits);
        m_fDepthEpsilon = DepthEpsilonOf(depthBits);
    }
    m_bChanging = FALSE;
}

BOOL CDX3DDeviceBase::ReadBackBufferDesc()
{
    IDirect3DSurface9* back = nullptr;
    if (FAILED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return FALSE;
    const HRESULT hr = back->GetDesc(&m_backBufferDesc);
    // GetBackBuffer added a reference. Holding on to it would make a later Reset fail, so it is
    // dropped whether or not GetDesc worked.
    back->Release();
    return SUCCEEDED(hr);
}

BOOL CDX3DDeviceBase::CreateDevice(DWORD* error)
{
    // When only one mode has a valid choice it is forced. This must come before
    // FillPresentParameters and GetCurrentSettings, which both go by m_bWindowed.
    if (m_windowedSettings.valid && !m_fullscreenSettings.valid) m_bWindowed = TRUE;
    if (!m_windowedSettings.valid && m_fullscreenSettings.valid) m_bWindowed = FALSE;
    FillPresentParameters();
    const SDeviceSettings& settings = GetCurrentSettings();
    // The requirement's presentation values once more (its windowed flag is
    // not taken again: the mode was chosen above and the present parameters
    // are filled for it).
    CopyRequirementPresentation();
    ReleaseDevice();
    if (m_pRequirement) {
        // The capabilities are asked of Direct3D, since there is no device at this point and
        // m_caps is not yet filled for the new one. The adjustment comes after the copy above, so
        // the requirement has the last word.
        D3DCAPS9 caps{};
        if (SUCCEEDED(m_pD3D->GetDeviceCaps(settings.adapter, settings.deviceType, &caps)))
            m_pRequirement->AdjustPresentParameters(m_pD3D, caps, m_pp);
    }
    const HRESULT hr = m_pD3D->CreateDevice(settings.adapter, settings.deviceType, m_hFocusWindow,
                                            settings.behaviorFlags | D3DCREATE_MULTITHREADED, &m_pp, &m_pDevice);
    if (FAILED(hr) || !m_pDevice) {
        m_pDevice = nullptr;
        if (error) *error = static_cast<DWORD>(hr);
        return FALSE;
    }
    // Puts the window back at the rectangle from SaveWindowState, takes it out of the topmost
    // windows and shows it.
    if (m_bWindowed)
        SetWindowPos(m_hFocusWindow, HWND_NOTOPMOST, m_windowRect.left, m_windowRect.top,
                     m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top, SWP_SHOWWINDOW);
    m_pDevice->GetDeviceCaps(&m_caps);
    // Without the back buffer's description the viewport size is unknown:
    // the creation fails.
    if (!ReadBackBufferDesc()) {
        ReleaseDevice();
        if (error) *error = static_cast<DWORD>(D3DERR_NOTAVAILABLE);
        return FALSE;
    }
    return TRUE;
}

// Resets the existing device with the stored present parameters. Resources in the default pool
// must have been released beforehand, or Reset fails; on failure the device object is kept, so the
// call can be repeated.
BOOL CDX3DDeviceBase::ResetDevice()
{
    if (!m_pDevice) return FALSE;
    // In windowed mode the size comes from m_clientRect, so a caller following a resize must
    // update that first. In full-screen mode the size set by FillPresentParameters stands.
    if (m_bWindowed) {
        m_pp.BackBufferWidth = static_cast<UINT>(m_clientRect.right - m_clientRect.left);
        m_pp.BackBufferHeight = static_cast<UINT>(m_clientRect.bottom - m_clientRect.top);
    }
    if (m_pRequirement) {
        const SDeviceSettings& settings = GetCurrentSettings();
        D3DCAPS9 caps{};
        if (SUCCEEDED(m_pD3D->GetDeviceCaps(settings.adapter, settings.deviceType, &caps)))
            m_pRequirement->AdjustPresentParameters(m_pD3D, caps, m_pp);
    }
    if (FAILED(m_pDevice->Reset(&m_pp))) return FALSE;
    // The back buffer is a new surface after a reset, possibly of another size, so its description
    // is read again.
    return ReadBackBufferDesc();
}

// ---------------------------------------------------------------------------
// Format queries

BOOL CDX3DDeviceBase::CheckTextureFormat(D3DFORMAT format, DWORD usage)
{
    if (!m_pD3D || format == D3DFMT_UNKNOWN) return FALSE;
    const SDeviceSettings& s = GetCurrentSettings();
    // The format is tested for textures against the display format of the current mode, so the
    // same call can answer differently after a switch between windowed and full screen.
    return SUCCEEDED(m_pD3D->CheckDeviceFormat(s.adapter, s.deviceType, s.format, usage, D3DRTYPE_TEXTURE, format));
}

BOOL CDX3DDeviceBase::CheckRenderTargetFormat(D3DFORMAT format, DWORD usage)
{
    if (!m_pD3D || format == D3DFMT_UNKNOWN) return FALSE;
    const SDeviceSettings& s = GetCurrentSettings();
    // The render-target usage is always added, so callers pass only further usage bits, or 0.
    return SUCCEEDED(m_pD3D->CheckDeviceFormat(s.adapter, s.deviceType, s.format, usage | D3DUSAGE_RENDERTARGET,
                                               D3DRTYPE_SURFACE, format));
}

BOOL CDX3DDeviceBase::CheckDepthStencilFormat(D3DFORMAT format, DWORD usage)
{
    if (!m_pD3D || format == D3DFMT_UNKNOWN) return FALSE;
    const SDeviceSettings& s = GetCurrentSettings();
    return SUCCEEDED(m_pD3D->CheckDeviceFormat(s.adapter, s.deviceType, s.format, usage | D3DUSAGE_DEPTHSTENCIL,
                                               D3DRTYPE_SURFACE, format));
}

BOOL CDX3DDeviceBase::CanAutoGenerateMipmaps(D3DFORMAT format)
{
    // m_caps is all zero until a device has been created, so the answer is FALSE before then.
    if (!m_pD3D || format == D3DFMT_UNKNOWN || !(m_caps.Caps2 & D3DCAPS2_CANAUTOGENMIPMAP)) return FALSE;
    const SDeviceSettings& s = GetCurrentSettings();
    // D3DOK_NOAUTOGEN is a success code that means no.
    return m_pD3D->CheckDeviceFormat(s.adapter, s.deviceType, s.format, D3DUSAGE_AUTOGENMIPMAP, D3DRTYPE_TEXTURE,
                                     format) == D3D_OK;
}

// The type must be offered for the back buffer and for the depth-stencil format, since the two
// surfaces are used together. The count of quality levels handed out is the back buffer's; that of
// the depth format goes to a local and is dropped. The formats come from the present parameters,
// which FillPresentParameters must have set.
BOOL CDX3DDeviceBase::CheckMultiSampleType(D3DMULTISAMPLE_TYPE type, DWORD* quality)
{
    if (!m_pD3D) return FALSE;
    const SDeviceSettings& s = GetCurrentSettings();
    DWORD depthQuality = 0;
    return SUCCEEDED(m_pD3D->CheckDeviceMultiSampleType(s.adapter, s.deviceType, m_pp.BackBufferFormat, m_bWindowed,
                                                        type, quality)) &&
           SUCCEEDED(m_pD3D->CheckDeviceMultiSampleType(s.adapter, s.deviceType, m_pp.AutoDepthStencilFormat,
                                                        m_bWindowed, type, &depthQuality));
}

BOOL CDX3DDeviceBase::CheckFormatConversion(D3DFORMAT source, D3DFORMAT target)
{
    if (!m_pD3D || source == D3DFMT_UNKNOWN || target == D3DFMT_UNKNOWN) return FALSE;
    const SDeviceSettings& s = GetCurrentSettings();
    return SUCCEEDED(m_pD3D->CheckDeviceFormatConversion(s.adapter, s.deviceType, source, target));
}

BOOL CDX3DDeviceBase::GetAdapterIdentifier(D3DADAPTER_IDENTIFIER9* identifier)
{
    if (!m_pD3D || !identifier) return FALSE;
    return SUCCEEDED(m_pD3D->GetAdapterIdentifier(GetCurrentSettings().adapter, 0, identifier));
}

BOOL CDX3DDeviceBase::IsIntel915Family()
{
    D3DADAPTER_IDENTIFIER9 id{};
    if (!GetAdapterIdentifier(&id)) return FALSE;
    // Device numbers are unique only within one vendor, hence the test of both. A failed query has
    // already answered FALSE.
    return id.VendorId == 0x8086 && (id.DeviceId == 0x2582 || id.DeviceId == 0x2782);
}

BOOL CDX3DDeviceBase::IsMinimized() const
{
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be filled in beforehand.
    placement.length = sizeof placement;
    // With no window, or if the query fails, the window counts as not minimised.
    if (!m_hFocusWindow || !GetWindowPlacement(m_hFocusWindow, &placement)) return FALSE;
    return placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE ||
           placement.showCmd == SW_SHOWMINNOACTIVE;
}
