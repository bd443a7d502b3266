#include "settings/devicerequirement.h"

#include <algorithm>

#include "settings/options.h"

CAppDX3DDeviceRequirement::CAppDX3DDeviceRequirement()
{
    needsDepthBuffer = TRUE;
    windowedRequired = FALSE;
    startWindowed = TRUE;
    minWidth = 800;
    minHeight = 600;
    backBufferCount = 1;
    preferredWidth = 800;
    preferredHeight = 600;
    preferredRefreshRate = 0;
    preferredFormat = D3DFMT_X8R8G8B8;
    presentationFlags = 0;
}

DWORD CAppDX3DDeviceRequirement::ConfirmDevice(const D3DCAPS9& caps, DWORD behaviorFlags, D3DFORMAT,
                                               const D3DADAPTER_IDENTIFIER9&)
{
    if (behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) return 3;
    if (caps.VertexShaderVersion > 0xFFFE0100u && caps.MaxVertexBlendMatrices > 3) return 3;
    return 0;
}

bool CAppDX3DDeviceRequirement::CompareModes(const D3DDISPLAYMODE& first, const D3DDISPLAYMODE& second)
{
    const DWORD a = ((first.Width & 0xFFFF) << 16) | (first.Height & 0xFFFF);
    const DWORD b = ((second.Width & 0xFFFF) << 16) | (second.Height & 0xFFFF);
    if (a != b) return a < b;
    return first.Format > second.Format;
}

UINT CAppDX3DDeviceRequirement::GetDepthFormats(const D3DFORMAT** list)
{
    static const D3DFORMAT kFormats[6] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32,
                                          D3DFMT_D24X8, D3DFMT_D16,     D3DFMT_D15S1};
    if (list) *list = kFormats;
    return 6;
}

HRESULT CAppDX3DDeviceRequirement::AdjustPresentParameters(IDirect3D9* d3d, const D3DCAPS9& caps,
                                                           D3DPRESENT_PARAMETERS& pp)
{
    CDX3DDeviceRequirement::AdjustPresentParameters(d3d, caps, pp);
    const CGameOptions& options = GetGameOptions();
    pp.FullScreen_RefreshRateInHz = 0;
    pp.BackBufferCount = static_cast<UINT>(std::clamp(options.GetBackBufferCount(), 1, 2));
    pp.PresentationInterval = options.IsVerticalSync() ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
    if (!multiSampleAllowed) {
        pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        return D3D_OK;
    }
    const D3DMULTISAMPLE_TYPE type = options.GetMultiSampleType();
    HRESULT hr = d3d ? d3d->CheckDeviceMultiSampleType(caps.AdapterOrdinal, static_cast<D3DDEVTYPE>(caps.DeviceType),
                                                       pp.BackBufferFormat, pp.Windowed, type, nullptr)
                     : D3DERR_INVALIDCALL;
    if (SUCCEEDED(hr))
        hr = d3d->CheckDeviceMultiSampleType(caps.AdapterOrdinal, static_cast<D3DDEVTYPE>(caps.DeviceType),
                                             pp.AutoDepthStencilFormat, pp.Windowed, type, nullptr);
    if (SUCCEEDED(hr)) pp.MultiSampleType = type;
    return hr;
}

CAppDX3DDeviceRequirement& GetDeviceRequirement() { return CAppDX3DDeviceRequirement::Current(); }
