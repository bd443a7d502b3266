// The part of the device that owns the Direct3D objects: the device
// requirement, the enumerated device settings, creation and reset of the
// device and the format queries.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "win32/windef.h"

// One usable combination of adapter, device type, adapter format, display
// mode and vertex processing.
struct SDeviceSettings {
    UINT adapter = 0;
    D3DDEVTYPE deviceType = D3DDEVTYPE_HAL;
    D3DCAPS9 caps{};
    DWORD behaviorFlags = 0;
    BOOL windowedCapable = FALSE;
    BOOL fullscreenCapable = FALSE;
    UINT width = 0, height = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DFORMAT depthStencilFormat = D3DFMT_UNKNOWN;
    BOOL valid = FALSE;
};

// Codes of a failed creation (the device's own failures give their HRESULT).
enum : DWORD {
    DEVICE_ERROR_NO_DIRECT3D = 0x82000001,
    DEVICE_ERROR_NO_SETTINGS = 0x82000003,
    DEVICE_ERROR_NO_WINDOWED = 0x82000004,
};

// What an application needs of the device; the base answers with defaults.
class CDX3DDeviceRequirement {
public:
    virtual ~CDX3DDeviceRequirement() = default;
    // Mask of the modes the combination may be used in: 1 windowed, 2 full
    // screen.
    virtual DWORD ConfirmDevice(const D3DCAPS9& caps, DWORD behaviorFlags, D3DFORMAT adapterFormat,
                                const D3DADAPTER_IDENTIFIER9& identifier);
    // True when the first mode sorts before the second (a strict order).
    virtual bool CompareModes(const D3DDISPLAYMODE& first, const D3DDISPLAYMODE& second);
    // Depth formats to try, in order; null for no depth buffer. Returns the
    // count.
    virtual UINT GetDepthFormats(const D3DFORMAT** list);
    virtual UINT GetAdapterFormats(const D3DFORMAT** list);
    // Finishes the present parameters; a failure result is passed on.
    virtual HRESULT AdjustPresentParameters(IDirect3D9* d3d, const D3DCAPS9& caps, D3DPRESENT_PARAMETERS& pp);

    BOOL needsDepthBuffer = TRUE;
    BOOL windowedRequired = FALSE;
    BOOL startWindowed = TRUE;
    UINT minWidth = 640, minHeight = 480;
    UINT backBufferCount = 1;
    D3DSWAPEFFECT swapEffect = D3DSWAPEFFECT_DISCARD;
    UINT preferredWidth = 640, preferredHeight = 480;
    UINT preferredRefreshRate = 0;
    D3DFORMAT preferredFormat = D3DFMT_UNKNOWN;
    DWORD presentationFlags = 0;

    static const D3DFORMAT kBaseDepthFormats[6];
    static const D3DFORMAT kBaseAdapterFormats[6];
};

// Depth bits and stencil bits of a depth-stencil format (0, 0 outside 70..80).
void GetDepthStencilBits(D3DFORMAT format, UINT* depthBits, UINT* stencilBits);
// 2 to the power of minus the depth bits (1.0 for 0 bits).
float DepthEpsilonOf(UINT depthBits);

class CDX3DDeviceBase {
public:
    CDX3DDeviceBase();
    ~CDX3DDeviceBase();
    CDX3DDeviceBase(const CDX3DDeviceBase&) = delete;
    CDX3DDeviceBase& operator=(const CDX3DDeviceBase&) = delete;

    // Every usable combination of adapter, device type, display format,
    // screen size and vertex processing for the requirement (or the
    // defaults: the six default formats, every combination usable both
    // ways); the list is made anew on every call. Returns the count.
    int EnumerateCombinations(std::vector<SDeviceSettings>& out, CDX3DDeviceRequirement* requirement);
    int EnumerateSettings(std::vector<SDeviceSettings>& out, CDX3DDeviceRequirement* requirement)
    {
        return EnumerateCombinations(out, requirement);
    }
    // Clears both choices, then takes the first windowed and the first
    // full-screen combination of the list. Success with a windowed choice,
    // or with only a full-screen one unless the requirement insists on
    // windowed use (DEVICE_ERROR_NO_WINDOWED); none: DEVICE_ERROR_NO_SETTINGS.
    BOOL ChooseCombinations(CDX3DDeviceRequirement* requirement, DWORD* error);
    // The first depth format of the requirement's list that the adapter
    // takes; format 0 and success when the list is null.
    BOOL FindDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                CDX3DDeviceRequirement* requirement, D3DFORMAT* out);

    // Format queries against the current mode's settings.
    BOOL CheckTextureFormat(D3DFORMAT format, DWORD usage);
    BOOL CheckRenderTargetFormat(D3DFORMAT format, DWORD usage);
    BOOL CheckDepthStencilFormat(D3DFORMAT format, DWORD usage);
    BOOL CanAutoGenerateMipmaps(D3DFORMAT format);
    BOOL CheckMultiSampleType(D3DMULTISAMPLE_TYPE type, DWORD* quality);
    BOOL CheckFormatConversion(D3DFORMAT source, D3DFORMAT target);
    BOOL IsIntel915Family();
    BOOL GetAdapterIdentifier(D3DADAPTER_IDENTIFIER9* identifier);
    BOOL IsMinimized() const;

    IDirect3D9* GetDirect3D() const { return m_pD3D; }
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    const D3DCAPS9& GetCaps() const { return m_caps; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_pp; }
    const D3DSURFACE_DESC& GetBackBufferDesc() const { return m_backBufferDesc; }
    BOOL IsWindowed() const { return m_bWindowed; }
    const SDeviceSettings& GetWindowedSettings() const { return m_windowedSettings; }
    const SDeviceSettings& GetFullscreenSettings() const { return m_fullscreenSettings; }
    const SDeviceSettings& GetCurrentSettings() const
    {
        return m_bWindowed ? m_windowedSettings : m_fullscreenSettings;
    }
    float GetDepthEpsilon() const { return m_fDepthEpsilon; }
    UINT GetStencilBits() const { return m_nStencilBits; }
    CDX3DDeviceRequirement* GetRequirement() const { return m_pRequirement; }
    HWND GetFocusWindow() const { return m_hFocusWindow; }

protected:
    // Releases the old device and Direct3D, makes Direct3D
    // (DEVICE_ERROR_NO_DIRECT3D when it cannot), takes the requirement's
    // start-windowed flag, back-buffer count, swap effect and presentation
    // flags (1, 1, 1, 0 without one), chooses the combinations and creates
    // the device; Direct3D is released again when no combination serves.
    BOOL CreateDirect3D(HWND focusWindow, HWND deviceWindow, CDX3DDeviceRequirement* requirement, DWORD* error);
    BOOL CreateDevice(DWORD* error);
    void FillPresentParameters();
    BOOL ResetDevice();
    void ReleaseDevice();
    void ReleaseDirect3D();
    void SaveWindowState();
    void CopyRequirementPresentation();
    BOOL ReadBackBufferDesc();

    SDeviceSettings m_windowedSettings;
    SDeviceSettings m_fullscreenSettings;
    BOOL m_bWindowed = TRUE;
    D3DPRESENT_PARAMETERS m_pp{};
    HWND m_hFocusWindow = nullptr;
    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    D3DCAPS9 m_caps{};
    D3DSURFACE_DESC m_backBufferDesc{};
    LONG m_savedStyle = 0, m_savedExStyle = 0;
    RECT m_windowRect{};
    RECT m_clientRect{};
    HMENU m_hSavedMenu = nullptr;
    float m_fDepthEpsilon = 1.0f / 16777216.0f;
    UINT m_nStencilBits = 0;
    CDX3DDeviceRequirement* m_pRequirement = nullptr;
    BOOL m_bChanging = FALSE;
};
