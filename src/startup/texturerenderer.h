// The program's own video renderer filter: each movie picture is copied into
// an offscreen surface in the video's format, stretched onto the back buffer
// of the application's device and presented, on the streaming thread under
// the filter's lock.
#pragma once

#include "d3d9/d3d9.h"
#include "dshow/dshow.h"

// {D263DED1-88AD-4773-BBEE-D4645C28C466}
inline constexpr GUID CLSID_TextureRenderer = {
    0xD263DED1, 0x88AD, 0x4773, {0xBB, 0xEE, 0xD4, 0x64, 0x5C, 0x28, 0xC4, 0x66}};

class CTextureRenderer : public CBaseVideoRenderer {
public:
    CTextureRenderer(IUnknown* outer, HRESULT* result);
    ~CTextureRenderer() override;

    // E_POINTER without a device; else the device's capabilities, display
    // mode and back buffer; any failing call's code.
    HRESULT Create(IDirect3DDevice9* device);

    HRESULT CheckMediaType(const CMediaType* type) override;
    HRESULT SetMediaType(const CMediaType* type) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;
    HRESULT CompleteConnect(IPin* receivePin) override;
    HRESULT BreakConnect() override;

    void GetVideoSize(LONG* width, LONG* height);
    // S_OK when the rectangle meets the target (the destination becomes the
    // overlap); S_FALSE otherwise (the destination becomes the target).
    HRESULT SetDestinationRect(int x, int y, int width, int height);
    // 0x00BBGGRR; kept as opaque 0xFFRRGGBB.
    HRESULT SetBorderColour(DWORD colour);

    BOOL IsConnected();
    D3DFORMAT GetVideoFormat();
    RECT GetDestinationRect();
    D3DCOLOR GetBorderColour();
    BOOL HasSecondSurface();
    // The subtype accepted on this device.
    GUID GetAcceptedSubtype();

private:
    BOOL IsFormatUsable(D3DFORMAT format) const;
    void ReleaseSurfaces();
    void ReleaseAll();

    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    IDirect3DSurface9* m_pBackBuffer = nullptr;
    UINT m_nAdapter = 0;
    D3DDEVTYPE m_deviceType = D3DDEVTYPE_HAL;
    DWORD m_dwStretchCaps = 0;
    D3DFORMAT m_displayFormat = D3DFMT_UNKNOWN;
    D3DFORMAT m_backBufferFormat = D3DFMT_UNKNOWN;
    IDirect3DSurface9* m_pVideoSurface = nullptr;
    IDirect3DSurface9* m_pSecondSurface = nullptr;
    D3DFORMAT m_videoFormat = D3DFMT_UNKNOWN;
    BITMAPINFOHEADER m_header{};
    LONG m_nVideoWidth = 0;
    LONG m_nVideoHeight = 0;
    RECT m_rcSource{};
    RECT m_rcTarget{};
    RECT m_rcDest{};
    D3DCOLOR m_borderColour = 0xFF000000;
    BOOL m_bConnected = FALSE;
};
