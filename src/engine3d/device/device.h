// The one 3D device of the client: creation from the enumerated settings and
// the application's requirement, following the window (resize, activation,
// desktop format change, full-screen toggle), device loss and reset with the
// list of device-memory objects, gamma, and the per-frame begin, clear and
// present. The render-state cache it derives from is in renderstate.h.
#pragma once

#include <memory>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/core/camera.h"
#include "engine3d/device/devicebase.h"
#include "engine3d/core/frustum.h"
#include "engine3d/core/linkeditem.h"
#include "engine3d/device/renderstate.h"
#include "user/winuser.h"
#include "win32/windef.h"

class C3DDevice;
class CCamera;
class CTexturePalettePool;
class CDXVertexShaderEmulator;
class CTextureCreator;

// Base of every object that owns Direct3D resources. The device tells the
// objects of its list, in list order, that the device is lost (release the
// default-pool resources), reset (rebuild them; 0 fails the reset) and gone.
class CDXDeviceMemory : public CLinkedListItem {
public:
    CDXDeviceMemory() = default;
    virtual ~CDXDeviceMemory() { Unregister(); }
    virtual void OnLostDevice(C3DDevice* device) = 0;
    virtual int OnResetDevice(C3DDevice* device) = 0;
    virtual void OnDestroyDevice(C3DDevice* device) = 0;
    // Leaves whatever list holds the object.
    void Unregister() { Unlink(); }
};

// The device's window-event slots.
class CDX3DDevice : public CDXRenderState {
public:
    virtual ~CDX3DDevice() = default;
    virtual void OnSettingChange(WPARAM wParam, LPARAM lParam) = 0;
    virtual void OnSize(UINT sizeType, int width, int height) = 0;
    virtual void OnActivate(UINT state, HWND otherWindow, BOOL minimized) = 0;
    virtual void OnFatalError() = 0;
};

class C3DDevice : public CDX3DDevice {
public:
    C3DDevice();
    ~C3DDevice() override;

    // Creates Direct3D and the device for the requirement (null: defaults)
    // and subclasses both windows; 0 with *error set on failure.
    int Create(HWND focusWindow, HWND deviceWindow, CDX3DDeviceRequirement* requirement, DWORD* error);
    // Restores the window procedures, tells every listed object that the
    // device is gone (unlinking it) and releases the device.
    void Shutdown();

    void OnSettingChange(WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT sizeType, int width, int height) override;
    void OnActivate(UINT state, HWND otherWindow, BOOL minimized) override;
    // Ends the program: WM_QUIT with -1 to the focus window.
    void OnFatalError() override;

    // Mode and settings changes; nonzero on success.
    int RecreateOrReset(BOOL recreate);
    int SetWindowedSettings(const SDeviceSettings& settings);
    int SetFullscreenSettings(const SDeviceSettings& settings);
    int ToggleFullscreen();
    int ResizeWindowed();
    // 1 without doing anything while the device is lost; otherwise resets
    // (a healthy device too, which flushes every resource).
    int RestoreLostDevice();

    // 0 without a usable device (none, minimised, lost, failed reset); else
    // viewport, camera, clear, material and texture stages for a new frame.
    int BeginFrame();
    void Present();
    void SetViewportAndCamera(DWORD x, DWORD y, DWORD width, DWORD height);
    void Clear(float red, float green, float blue, float alpha);
    void ClearWithFlags(DWORD flags, D3DCOLOR colour, float depth, DWORD stencil);
    void ClearWithColour(DWORD flags, const float colour[4], float depth, DWORD stencil);
    void SetClearFlags(DWORD flags) { m_dwClearFlags = flags; }
    void SetClearColour(D3DCOLOR colour) { m_clearColour = colour; }

    // Gamma: two ramps, 1 + i x step and then i x step, each limited to
    // 0..65535, sent when the card offers full-screen gamma.
    void SetGammaLevel(int step);
    // The step ApplyGamma sends (256 until set).
    void SetGammaValue(int step) { m_nGammaLevel = step; }
    int GetGammaValue() const { return m_nGammaLevel; }
    void ApplyGamma();
    void ResetGamma();
    BOOL IsFullscreenGammaSupported() const { return (m_caps.Caps2 & D3DCAPS2_FULLSCREENGAMMA) != 0; }

    // The current camera (null until a scene sets one). UpdateCamera hands
    // its view, projection and eye to the render-state cache and rebuilds the
    // view frustum for the current viewport; nothing without a camera.
    void SetCamera(CCamera* camera);
    CCamera* GetCamera() const { return m_pCamera; }
    void UpdateCamera();
    const CViewFrustum& GetViewFrustum() const { return m_frustum; }
    // The flags of the pass being drawn, which the scenes' renderers set
    // (bit 7: a depth-only prepass of faded figures is wanted), and the
    // pass value a faded figure holds at 0 while its face, hair and
    // clothing draw translucent.
    DWORD GetPassFlags() const { return m_dwPassFlags; }
    void SetPassFlags(DWORD flags) { m_dwPassFlags = flags; }
    float GetPassValue() const { return m_fPassValue; }
    void SetPassValue(float value) { m_fPassValue = value; }

    // The application's texture creator, which the objects drawn on this
    // device load their texture sets with (null until the application
    // hands it over).
    void SetTextureCreator(CTextureCreator* creator) { m_pTextureCreator = creator; }
    CTextureCreator* GetTextureCreator() const { return m_pTextureCreator; }

    // Appends the object at the tail of the device-memory list.
    void AddDeviceMemory(CDXDeviceMemory* object);
    int GetDeviceMemoryCount() const;

    // Device forwarders; null when the device call fails.
    IDirect3DVertexBuffer9* CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
    IDirect3DIndexBuffer9* CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    // A render target with quality min(levels - 1, quality), the levels
    // being those of the format and multisample type in the current mode;
    // null when the type is not offered or the creation fails.
    IDirect3DSurface9* CreateRenderTargetSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE type,
                                                 DWORD quality, BOOL lockable);
    // Render target 0, then the depth-stencil surface (null unbinds it);
    // true only when both succeed.
    bool SetDeviceRenderTargets(IDirect3DSurface9* target, IDirect3DSurface9* depth);
    // Render target 0 only.
    bool SetDeviceRenderTarget(IDirect3DSurface9* target);
    // Counted references the caller releases; null on failure.
    IDirect3DSurface9* GetDeviceRenderTarget(DWORD index);
    IDirect3DSurface9* GetDeviceDepthStencil();
    IDirect3DTexture9* CreateDeviceTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                           D3DPOOL pool);

    // Copies the back buffer into the shared buffer *buffer (sized here) as
    // rows of the target descriptor's layout, the lowest screen row first
    // when bottomUp is set; 1, or 0 on failure.
    int CaptureBackBuffer(void** buffer, DWORD target, BOOL bottomUp);

    // The pool of texture palettes (64 device palette numbers), in the
    // device-memory list from creation on.
    CTexturePalettePool* GetPalettePool() const { return m_pPalettePool.get(); }
    // The fixed-function emulator: its fragments given and attached when the
    // device is created; the model drawing hands it to the cache when a mesh
    // needs more blend matrices than the card has.
    CDXVertexShaderEmulator* GetDeviceEmulator() const { return m_pEmulator.get(); }

private:
    static LRESULT FocusWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT DeviceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void NotifyLost();
    int NotifyReset();
    void RestoreWindowProcs();
    void UnlinkAll();

    WNDPROC m_pSavedFocusProc = nullptr;
    WNDPROC m_pSavedDeviceProc = nullptr;
    CLinkedListItem m_memoryHead, m_memoryTail;
    CCamera* m_pCamera = nullptr;
    CTextureCreator* m_pTextureCreator = nullptr;
    DWORD m_dwClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    D3DCOLOR m_clearColour = 0;
    int m_nGammaLevel = 256;
    DWORD m_dwPassFlags = 0;
    float m_fPassValue = 0.0f;
    CViewFrustum m_frustum;
    std::unique_ptr<CTexturePalettePool> m_pPalettePool;
    std::unique_ptr<CDXVertexShaderEmulator> m_pEmulator;
};

// BeginScene on the device; nonzero when it succeeded.
int BeginDeviceScene(C3DDevice* device);
// IDirect3DVertexBuffer9::Lock; its result.
HRESULT LockVertexBuffer(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, void** data, DWORD flags);
// An ARGB word from four floats, each times 255 and truncated, not clamped.
void SetColorFromFloats(D3DCOLOR& colour, float red, float green, float blue, float alpha);
