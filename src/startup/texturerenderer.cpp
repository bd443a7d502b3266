/*
 * Shows the video of a DirectShow graph by drawing each sample into the back buffer of a Direct3D
 * 9 device and presenting it. Create has to supply the device first, since the accepted media type
 * and the video surface both depend on it. SetMediaType then builds the surfaces for the agreed
 * format, and DoRenderSample copies a sample into the video surface, stretches it into the
 * destination rectangle and presents. The public calls and the drawing share m_InterfaceLock,
 * because samples arrive on the graph's streaming thread.
 */
#include "startup/texturerenderer.h"

#include <cstdlib>
#include <cstring>

CTextureRenderer::CTextureRenderer(IUnknown* outer, HRESULT* result)
    : CBaseVideoRenderer(CLSID_TextureRenderer, "Texture Renderer", outer, result)
{}

CTextureRenderer::~CTextureRenderer() { ReleaseAll(); }

// Takes no lock itself; SetMediaType calls it with the lock held. Clearing the pointers makes a
// second call harmless and makes DoRenderSample refuse samples until new surfaces exist.
void CTextureRenderer::ReleaseSurfaces()
{
    if (m_pVideoSurface) m_pVideoSurface->Release();
    if (m_pSecondSurface) m_pSecondSurface->Release();
    m_pVideoSurface = m_pSecondSurface = nullptr;
}

void CTextureRenderer::ReleaseAll()
{
    ReleaseSurfaces();
    if (m_pBackBuffer) m_pBackBuffer->Release();
    if (m_pDevice) m_pDevice->Release();
    if (m_pD3D) m_pD3D->Release();
    m_pBackBuffer = nullptr;
    m_pDevice = nullptr;
    m_pD3D = nullptr;
}

// A failure leaves the renderer without a device, since the old one is released first. The video
// surfaces go too, so a media type has to be set again before samples can be drawn. The caller
// must hold its own reference to the device: if the same one is passed again, ReleaseAll drops the
// renderer's reference before the device is used.
HRESULT CTextureRenderer::Create(IDirect3DDevice9* device)
{
    CAutoLock lock(&m_InterfaceLock);
    if (!device) return E_POINTER;
    ReleaseAll();
    D3DCAPS9 caps{};
    HRESULT hr = device->GetDeviceCaps(&caps);
    if (FAILED(hr)) return hr;
    m_nAdapter = caps.AdapterOrdinal;
    m_deviceType = static_cast<D3DDEVTYPE>(caps.DeviceType);
    m_dwStretchCaps = caps.StretchRectFilterCaps;
    D3DDISPLAYMODE mode{};
    if (FAILED(hr = device->GetDisplayMode(0, &mode))) return hr;
    m_displayFormat = mode.Format;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return hr;
    D3DSURFACE_DESC desc{};
    if (FAILED(hr = back->GetDesc(&desc))) {
        back->Release();
        return hr;
    }
    // The back buffer and the IDirect3D9 object arrive with a reference already counted. They stay
    // in locals until all queries have succeeded, so each error path releases just what it
    // obtained.
    IDirect3D9* d3d = nullptr;
    if (FAILED(hr = device->GetDirect3D(&d3d))) {
        back->Release();
        return hr;
    }
    m_pBackBuffer = back;
    m_pD3D = d3d;
    m_pDevice = device;
    // The device is the only one of the three pointers that was passed in rather than obtained, so
    // its reference has to be added by hand.
    m_pDevice->AddRef();
    m_backBufferFormat = desc.Format;
    m_rcTarget = RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    m_rcDest = m_rcTarget;
    m_borderColour = 0xFF000000;
    return S_OK;
}

// The format must be usable as a surface in the current display mode and convertible to the back
// buffer's format, because the final StretchRect performs that conversion. FALSE before Create.
// The callers hold the lock.
BOOL CTextureRenderer::IsFormatUsable(D3DFORMAT format) const
{
    if (!m_pD3D) return FALSE;
    return SUCCEEDED(
               m_pD3D->CheckDeviceFormat(m_nAdapter, m_deviceType, m_displayFormat, 0, D3DRTYPE_SURFACE, format)) &&
           SUCCEEDED(m_pD3D->CheckDeviceFormatConversion(m_nAdapter, m_deviceType, format, m_backBufferFormat));
}

// Prefers YUY2, then UYVY, and falls back to RGB32 without a test. Before Create no format counts
// as usable, so the answer is then RGB32.
GUID CTextureRenderer::GetAcceptedSubtype()
{
    CAutoLock lock(&m_InterfaceLock);
    if (IsFormatUsable(D3DFMT_YUY2)) return MEDIASUBTYPE_YUY2;
    if (IsFormatUsable(D3DFMT_UYVY)) return MEDIASUBTYPE_UYVY;
    return MEDIASUBTYPE_RGB32;
}

HRESULT CTextureRenderer::CheckMediaType(const CMediaType* type)
{
    if (!type) return E_POINTER;
    if (!(type->formattype == FORMAT_VideoInfo)) return E_INVALIDARG;
    if (!(type->majortype == MEDIATYPE_Video)) return E_FAIL;
    // Just one subtype is accepted at a time, the best the device offers, so the upstream filter
    // has to deliver or convert to it.
    return type->subtype == GetAcceptedSubtype() ? S_OK : E_FAIL;
}

HRESULT CTextureRenderer::SetMediaType(const CMediaType* type)
{
    CAutoLock lock(&m_InterfaceLock);
    if (!type || !m_pDevice) return E_POINTER;
    ReleaseSurfaces();
    // CheckMediaType lets only FORMAT_VideoInfo through, which is what makes reading this header
    // valid.
    m_header = type->Format()->bmiHeader;
    m_nVideoWidth = m_header.biWidth;
    // A negative biHeight marks a top-down bitmap. Sizes use the absolute value, while m_header
    // keeps the sign for the drawing of RGB samples.
    m_nVideoHeight = std::abs(m_header.biHeight);
    m_rcSource = RECT{0, 0, m_nVideoWidth, m_nVideoHeight};
    D3DFORMAT format;
    if (m_header.biCompression == MAKEFOURCC('Y', 'U', 'Y', '2')) {
        format = D3DFMT_YUY2;
    } else if (m_header.biCompression == MAKEFOURCC('U', 'Y', 'V', 'Y')) {
        format = D3DFMT_UYVY;
    } else if (m_header.biCompression == BI_RGB) {
        // RGB video gets a surface in the back buffer's own colour layout, without alpha: A8R8G8B8
        // leads to X8R8G8B8. Depths not listed are refused.
        switch (m_backBufferFormat) {
        case D3DFMT_R8G8B8: format = D3DFMT_R8G8B8; break;
        case D3DFMT_R5G6B5: format = D3DFMT_R5G6B5; break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5: format = D3DFMT_X1R5G5B5; break;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: format = D3DFMT_X8R8G8B8; break;
        default: return E_FAIL;
        }
    } else {
        return E_FAIL;
    }
    if (m_nVideoWidth <= 0 || m_nVideoHeight <= 0 || !IsFormatUsable(format)) return E_FAIL;
    m_videoFormat = format;
    HRESULT hr =
        m_pDevice->CreateOffscreenPlainSurface(static_cast<UINT>(m_nVideoWidth), static_cast<UINT>(m_nVideoHeight),
                                               format, D3DPOOL_DEFAULT, &m_pVideoSurface, nullptr);
    if (FAILED(hr)) return hr;
    // The second surface is needed when the device can stretch linearly and filter the back
    // buffer's format but not the video's. Frames are then first converted at their own size and
    // filtered while being stretched. In other cases m_pSecondSurface stays null.
    const BOOL canFilter = (m_dwStretchCaps & (D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR)) != 0;
    const BOOL videoFilters = SUCCEEDED(m_pD3D->CheckDeviceFormat(m_nAdapter, m_deviceType, m_backBufferFormat,
                                                                  D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, format));
    const BOOL backFilters = SUCCEEDED(m_pD3D->CheckDeviceFormat(
        m_nAdapter, m_deviceType, m_backBufferFormat, D3DUSAGE_QUERY_FILTER, D3DRTYPE_TEXTURE, m_backBufferFormat));
    if (canFilter && !videoFilters && backFilters) {
        hr = m_pDevice->CreateOffscreenPlainSurface(static_cast<UINT>(m_nVideoWidth), static_cast<UINT>(m_nVideoHeight),
                                                    m_backBufferFormat, D3DPOOL_DEFAULT, &m_pSecondSurface, nullptr);
        if (FAILED(hr)) return hr;
    }
    m_pDevice->ColorFill(m_pVideoSurface, nullptr, 0xFF000000);
    return S_OK;
}

HRESULT CTextureRenderer::CompleteConnect(IPin* receivePin)
{
    const HRESULT hr = CBaseVideoRenderer::CompleteConnect(receivePin);
    CAutoLock lock(&m_InterfaceLock);
    m_bConnected = TRUE;
    return hr;
}

HRESULT CTextureRenderer::BreakConnect()
{
    const HRESULT hr = CBaseVideoRenderer::BreakConnect();
    CAutoLock lock(&m_InterfaceLock);
    m_bConnected = FALSE;
    return hr;
}

HRESULT CTextureRenderer::DoRenderSample(IMediaSample* sample)
{
    CAutoLock lock(&m_InterfaceLock);
    // Samples are refused until both Create and SetMediaType have succeeded.
    if (!m_pDevice || !m_pVideoSurface || !m_pBackBuffer || !sample) return E_FAIL;
    // A lost device cannot draw, so the sample is turned down before any surface is touched.
    if (FAILED(m_pDevice->TestCooperativeLevel())) return E_FAIL;
    // Fills the whole back buffer, so the area outside m_rcDest shows the border colour.
    m_pDevice->ColorFill(m_pBackBuffer, nullptr, m_borderColour);
    BYTE* bits = nullptr;
    if (FAILED(sample->GetPointer(&bits)) || !bits) return E_FAIL;
    // Bytes per row, rounded up to a multiple of 4 as in a DIB. Example: 24 bits at 638 pixels is
    // 1914 bytes, stored as 1916.
    const UINT rowBytes =
        ((static_cast<UINT>(m_header.biBitCount) * static_cast<UINT>(m_nVideoWidth) + 7) / 8 + 3) & ~3u;
    // A sample shorter than the full picture is refused; the copies below would otherwise read
    // past its end.
    if (static_cast<UINT>(sample->GetActualDataLength()) < rowBytes * static_cast<UINT>(m_nVideoHeight)) return E_FAIL;
    if (m_videoFormat == D3DFMT_YUY2 || m_videoFormat == D3DFMT_UYVY) {
        // The sample's rows into the locked surface, in one block when the
        // pitches agree.
        D3DLOCKED_RECT locked{};
        if (FAILED(m_pVideoSurface->LockRect(&locked, nullptr, 0))) return E_FAIL;
        auto* to = static_cast<BYTE*>(locked.pBits);
        if (static_cast<UINT>(locked.Pitch) == rowBytes) {
            std::memcpy(to, bits, static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(m_nVideoHeight));
        } else {
            // The smaller of the two row lengths is copied, so neither the sample's row nor the
            // surface's row is overrun. Each side then advances by its own pitch.
            const UINT copy = std::min<UINT>(rowBytes, static_cast<UINT>(locked.Pitch));
            for (LONG y = 0; y < m_nVideoHeight; ++y)
                std::memcpy(to + static_cast<std::size_t>(y) * locked.Pitch,
                            bits + static_cast<std::size_t>(y) * rowBytes, copy);
        }
        m_pVideoSurface->UnlockRect();
    } else {
        // RGB: drawn through the surface's device context with the kept
        // bitmap header, which converts to the surface's format.
        HDC dc = nullptr;
        if (FAILED(m_pVideoSurface->GetDC(&dc))) return E_FAIL;
        BITMAPINFO info{};
        info.bmiHeader = m_header;
        const LONG width = m_rcSource.right - m_rcSource.left, height = m_rcSource.bottom - m_rcSource.top;
        // The header's signed height lets GDI turn a bottom-up bitmap upright.
        StretchDIBits(dc, 0, 0, width, height, m_rcSource.left, m_rcSource.top, width, height, bits, &info,
                      DIB_RGB_COLORS, SRCCOPY);
        m_pVideoSurface->ReleaseDC(dc);
    }
    // A change of height decides the filter, else a change of width.
    const LONG sourceHeight = m_rcSource.bottom - m_rcSource.top, destHeight = m_rcDest.bottom - m_rcDest.top;
    const LONG sourceWidth = m_rcSource.right - m_rcSource.left, destWidth = m_rcDest.right - m_rcDest.left;
    D3DTEXTUREFILTERTYPE filter = D3DTEXF_NONE;
    // Linear filtering is used only where the device has the capability for that direction,
    // shrinking or enlarging; an equal size needs none.
    auto choose = [this](LONG from, LONG to) {
        if (to < from) return (m_dwStretchCaps & D3DPTFILTERCAPS_MINFLINEAR) ? D3DTEXF_LINEAR : D3DTEXF_NONE;
        if (to > from) return (m_dwStretchCaps & D3DPTFILTERCAPS_MAGFLINEAR) ? D3DTEXF_LINEAR : D3DTEXF_NONE;
        return D3DTEXF_NONE;
    };
    // Example: 640 x 480 into 800 x 480 has equal heights, so the width decides and the enlarging
    // capability is asked for. Into 800 x 240 the height decides and the shrinking one is asked
    // for.
    filter = destHeight != sourceHeight ? choose(sourceHeight, destHeight) : choose(sourceWidth, destWidth);
    IDirect3DSurface9* from = m_pVideoSurface;
    if (filter == D3DTEXF_LINEAR) {
        if (m_pSecondSurface) {
            // Same size on both sides, so this step only converts the format; the filter is left
            // to the final stretch.
            m_pDevice->StretchRect(m_pVideoSurface, nullptr, m_pSecondSurface, nullptr, D3DTEXF_NONE);
            from = m_pSecondSurface;
            if (FAILED(m_pD3D->CheckDeviceFormat(m_nAdapter, m_deviceType, m_backBufferFormat, D3DUSAGE_QUERY_FILTER,
                                                 D3DRTYPE_TEXTURE, m_backBufferFormat)))
                filter = D3DTEXF_NONE;
        } else if (FAILED(m_pD3D->CheckDeviceFormat(m_nAdapter, m_deviceType, m_backBufferFormat, D3DUSAGE_QUERY_FILTER,
                                                    D3DRTYPE_TEXTURE, m_videoFormat))) {
            filter = D3DTEXF_NONE;
        }
    }
    // The whole source is stretched into m_rcDest, and the result of Present becomes the result
    // for the sample.
    m_pDevice->StretchRect(from, &m_rcSource, m_pBackBuffer, &m_rcDest, filter);
    return m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void CTextureRenderer::GetVideoSize(LONG* width, LONG* height)
{
    CAutoLock lock(&m_InterfaceLock);
    if (width) *width = m_nVideoWidth;
    if (height) *height = m_nVideoHeight;
}

// Only the part inside the back buffer is kept: (600, 0) with size 100 x 100 on a 640 x 480 target
// becomes 600 to 640 by 0 to 100. A rectangle wholly outside, or an empty one, selects the full
// target and returns S_FALSE. The change shows with the next sample.
HRESULT CTextureRenderer::SetDestinationRect(int x, int y, int width, int height)
{
    CAutoLock lock(&m_InterfaceLock);
    const RECT wanted{x, y, x + width, y + height};
    RECT overlap;
    if (IntersectRect(&overlap, &wanted, &m_rcTarget)) {
        m_rcDest = overlap;
        return S_OK;
    }
    m_rcDest = m_rcTarget;
    return S_FALSE;
}

HRESULT CTextureRenderer::SetBorderColour(DWORD colour)
{
    CAutoLock lock(&m_InterfaceLock);
    // Swaps red and blue from the COLORREF order to Direct3D's and makes the colour opaque:
    // 0x00112233 becomes 0xFF332211.
    m_borderColour = 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
    return S_OK;
}

BOOL CTextureRenderer::IsConnected()
{
    CAutoLock lock(&m_InterfaceLock);
    return m_bConnected;
}

D3DFORMAT CTextureRenderer::GetVideoFormat()
{
    CAutoLock lock(&m_InterfaceLock);
    return m_videoFormat;
}

RECT CTextureRenderer::GetDestinationRect()
{
    CAutoLock lock(&m_InterfaceLock);
    return m_rcDest;
}

D3DCOLOR CTextureRenderer::GetBorderColour()
{
    CAutoLock lock(&m_InterfaceLock);
    return m_borderColour;
}

// TRUE while frames take the extra conversion step chosen in SetMediaType.
BOOL CTextureRenderer::HasSecondSurface()
{
    CAutoLock lock(&m_InterfaceLock);
    return m_pSecondSurface != nullptr;
}
