/*
 * Keeps a Direct3D 9 device usable through window messages, mode switches and device loss, and
 * feeds it per-frame state. Create replaces the procedures of the focus and device windows, and
 * messages then find the device through the pointer in the window's user data. Size, activation
 * and settings messages, as well as BeginFrame, can lead to RecreateOrReset, which tells the
 * listed objects to let go, resets or recreates the device, sends the cached state again and tells
 * the objects to rebuild. The object list lies between a head and a tail sentinel and does not own
 * its members. The rest creates surfaces and buffers, clears, sets gamma and copies the back
 * buffer to memory.
 */
#include "engine3d/device/device.h"

#include <algorithm>
#include <cstring>

#include "engine3d/device/pixelformat.h"
#include "engine3d/core/colourbyte.h"
#include "engine3d/core/sharedarray.h"
#include "engine3d/device/texturepalette.h"
#include "engine3d/device/vsemulator.h"
#include "user/winuser.h"

// ---------------------------------------------------------------------------
// Links

void CLinkedListItem::InsertBefore(CLinkedListItem* item)
{
    if (!item || item == this) return;
    item->Unlink();
    item->m_pNext = this;
    // Read only after the Unlink above, because item may have been this node's own neighbour: with
    // A, B, this and item B, m_pPrev has by now become A.
    item->m_pPrev = m_pPrev;
    if (m_pPrev) m_pPrev->m_pNext = item;
    m_pPrev = item;
}

void CLinkedListItem::InsertAfter(CLinkedListItem* item)
{
    if (!item || item == this) return;
    item->Unlink();
    item->m_pPrev = this;
    item->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = item;
    m_pNext = item;
}

// Hands back the node that followed, or null at the end, and leaves this node in no list, so a
// second call does nothing and returns null.
CLinkedListItem* CLinkedListItem::Unlink()
{
    CLinkedListItem* next = m_pNext;
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = nullptr;
    m_pNext = nullptr;
    return next;
}

// Ties two sentinels into an empty list. Items are inserted between them, so a walk ends at the
// tail's address.
void CLinkedListItem::InitList(CLinkedListItem& head, CLinkedListItem& tail)
{
    head.Unlink();
    tail.Unlink();
    head.m_pNext = &tail;
    tail.m_pPrev = &head;
}

// ---------------------------------------------------------------------------
// Creation and shutdown

C3DDevice::C3DDevice()
    : m_pPalettePool(std::make_unique<CTexturePalettePool>(64)),
      m_pEmulator(std::make_unique<CDXVertexShaderEmulator>())
{
    CLinkedListItem::InitList(m_memoryHead, m_memoryTail);
}

C3DDevice::~C3DDevice()
{
    // Objects still listed outlive the device: they only leave the list.
    RestoreWindowProcs();
    // The list links point into this object, so they have to go before it does. OnDestroyDevice is
    // not called here; Shutdown is the way to give objects that callback.
    UnlinkAll();
    GetStateStack().Clear();
    ReleaseStageTextures();
}

int C3DDevice::Create(HWND focusWindow, HWND deviceWindow, CDX3DDeviceRequirement* requirement, DWORD* error)
{
    // Puts back procedures left from an earlier Create. Otherwise the device would save its own
    // procedure as the old one, and passing a message on would call itself without end.
    RestoreWindowProcs();
    GetStateStack().Clear();
    if (!CreateDirect3D(focusWindow, deviceWindow, requirement, error)) return 0;
    auto subclass = [this](HWND window, WNDPROC proc) {
        const auto old =
            reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
        SetWindowLongPtrA(window, GWL_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return old;
    };
    // When one window serves as both, the second call saves FocusWindowProc as the old procedure,
    // so a message passes through DeviceWindowProc, then FocusWindowProc, then the application's
    // procedure.
    m_pSavedFocusProc = subclass(m_hFocusWindow, &C3DDevice::FocusWindowProc);
    m_pSavedDeviceProc = subclass(m_pp.hDeviceWindow, &C3DDevice::DeviceWindowProc);
    // The palette pool and the vertex-shader emulator join the list. The
    // new device gets the whole cached state.
    AddDeviceMemory(m_pPalettePool.get());
    if (m_pEmulator->GetFragmentCount() == 0)
        for (auto& fragment : MakeFixedFunctionFragments()) m_pEmulator->AddFragment(std::move(fragment));
    m_pEmulator->Attach(this);
    ApplyAll();
    return 1;
}

// Undoes the subclassing in reverse order. With a single window the first step brings back
// FocusWindowProc and the second the application's procedure; the other way round, FocusWindowProc
// would be left in place. IsWindow skips windows already destroyed, and the cleared pointers turn
// a repeated call into nothing.
void C3DDevice::RestoreWindowProcs()
{
    if (m_pSavedDeviceProc && IsWindow(m_pp.hDeviceWindow))
        SetWindowLongPtrA(m_pp.hDeviceWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pSavedDeviceProc));
    if (m_pSavedFocusProc && IsWindow(m_hFocusWindow))
        SetWindowLongPtrA(m_hFocusWindow, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(m_pSavedFocusProc));
    m_pSavedDeviceProc = nullptr;
    m_pSavedFocusProc = nullptr;
}

void C3DDevice::UnlinkAll()
{
    while (m_memoryHead.GetNext() != &m_memoryTail) m_memoryHead.GetNext()->Unlink();
}

void C3DDevice::Shutdown()
{
    RestoreWindowProcs();
    CLinkedListItem* item = m_memoryHead.GetNext();
    while (item && item != &m_memoryTail) {
        // The next node is read before the Unlink below cuts the link. The object must outlive its
        // own callback, since it is unlinked afterwards, and the device is still there for it to
        // use until ReleaseDevice runs.
        CLinkedListItem* next = item->GetNext();
        auto* object = static_cast<CDXDeviceMemory*>(item);
        object->OnDestroyDevice(this);
        object->Unlink();
        item = next;
    }
    GetStateStack().Clear();
    ReleaseStageTextures();
    ReleaseDevice();
    ReleaseDirect3D();
    m_pRequirement = nullptr;
}

// ---------------------------------------------------------------------------
// Window procedures

LRESULT C3DDevice::FocusWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* device = reinterpret_cast<C3DDevice*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
    if (!device) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_ACTIVATE: device->OnActivate(LOWORD(wParam), reinterpret_cast<HWND>(lParam), HIWORD(wParam)); break;
    case WM_SETTINGCHANGE: device->OnSettingChange(wParam, lParam); break;
    case WM_ACTIVATEAPP:
        // Losing activation in fullscreen puts the linear ramp back, so other programs are not
        // shown with this one's gamma.
        if (wParam == 0 && !device->m_bWindowed) device->ResetGamma();
        break;
    default: break;
    }
    return CallWindowProcA(device->m_pSavedFocusProc, hwnd, message, wParam, lParam);
}

LRESULT C3DDevice::DeviceWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* device = reinterpret_cast<C3DDevice*>(GetWindowLongPtrA(hwnd, GWL_USERDATA));
    if (!device) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_SIZE) device->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
    return CallWindowProcA(device->m_pSavedDeviceProc, hwnd, message, wParam, lParam);
}

void C3DDevice::OnSettingChange(WPARAM wParam, LPARAM lParam)
{
    CallWindowProcA(m_pSavedFocusProc, m_hFocusWindow, WM_SETTINGCHANGE, wParam, lParam);
    if (wParam != 0 || !m_pD3D || !m_windowedSettings.valid) return;
    D3DDISPLAYMODE desktop{};
    if (SUCCEEDED(m_pD3D->GetAdapterDisplayMode(m_windowedSettings.adapter, &desktop)) &&
        desktop.Format == m_windowedSettings.format)
        return;
    std::vector<SDeviceSettings> all;
    EnumerateCombinations(all, m_pRequirement);
    const auto found = std::find_if(all.begin(), all.end(), [](const SDeviceSettings& s) { return s.windowedCapable; });
    if (found != all.end() && SetWindowedSettings(*found)) return;
    // With no windowed mode left, a fullscreen or minimised device only marks its windowed
    // settings invalid, which makes ToggleFullscreen refuse to leave fullscreen. A visible window
    // has to go fullscreen at once, and failing that the program quits.
    if (!m_bWindowed || IsMinimized()) {
        if (found == all.end()) m_windowedSettings.valid = FALSE;
    } else if (!ToggleFullscreen()) {
        OnFatalError();
    }
}

void C3DDevice::OnSize(UINT sizeType, int, int)
{
    if (m_bWindowed) {
        if (sizeType == SIZE_MINIMIZED) return;
        RECT client{};
        GetClientRect(m_pp.hDeviceWindow, &client);
        const LONG width = client.right - client.left, height = client.bottom - client.top;
        if (width > 0 && height > 0 &&
            (static_cast<UINT>(width) != m_pp.BackBufferWidth || static_cast<UINT>(height) != m_pp.BackBufferHeight) &&
            !ResizeWindowed())
            OnFatalError();
    } else if (sizeType != SIZE_MINIMIZED && m_pDevice && IsFullscreenGammaSupported()) {
        SetGammaLevel(m_nGammaLevel);
    }
}

void C3DDevice::OnActivate(UINT state, HWND, BOOL minimized)
{
    if (state == WA_INACTIVE || minimized) return;
    if (GetCurrentSettings().valid) return;
    if (!ToggleFullscreen()) OnFatalError();
}

// The message is only posted, so the caller carries on; the message loop ends later with exit code
// -1.
void C3DDevice::OnFatalError() { PostMessageA(m_hFocusWindow, WM_QUIT, static_cast<WPARAM>(-1), 0); }

// ---------------------------------------------------------------------------
// Loss, reset and mode changes

void C3DDevice::NotifyLost()
{
    CLinkedListItem* item = m_memoryHead.GetNext();
    while (item && item != &m_memoryTail) {
        // An object may unlink itself in its callback, so the next one is fetched beforehand.
        CLinkedListItem* next = item->GetNext();
        static_cast<CDXDeviceMemory*>(item)->OnLostDevice(this);
        item = next;
    }
}

int C3DDevice::NotifyReset()
{
    CLinkedListItem* item = m_memoryHead.GetNext();
    while (item && item != &m_memoryTail) {
        CLinkedListItem* next = item->GetNext();
        if (!static_cast<CDXDeviceMemory*>(item)->OnResetDevice(this)) return 0;
        item = next;
    }
    return 1;
}

// The order matters: listed objects must drop default-pool resources or Reset fails, and a fresh
// or reset device has Direct3D's default state, so the cache is sent before the objects rebuild on
// it. If the device step fails, the objects have been told of the loss but not of a reset, and a
// later call has to get through.
int C3DDevice::RecreateOrReset(BOOL recreate)
{
    if (!m_pDevice) return 0;
    NotifyLost();
    ForgetDeviceLights();
    if (recreate) {
        DWORD error = 0;
        if (!CreateDevice(&error)) return 0;
    } else if (!ResetDevice()) {
        return 0;
    }
    ApplyAll();
    if (!NotifyReset()) return 0;
    ApplyGamma();
    return 1;
}

int C3DDevice::SetWindowedSettings(const SDeviceSettings& settings)
{
    if (!settings.windowedCapable) return 0;
    // Compared before the new settings overwrite the old ones. Adapter and device type are fixed
    // when a device is created, so a change in either needs a new device, while other changes need
    // only a reset.
    const BOOL recreate =
        settings.adapter != m_windowedSettings.adapter || settings.deviceType != m_windowedSettings.deviceType;
    m_windowedSettings = settings;
    m_windowedSettings.valid = TRUE;
    // In fullscreen the settings are only stored, ready for the next ToggleFullscreen.
    if (!m_bWindowed) return 1;
    FillPresentParameters();
    return RecreateOrReset(recreate);
}

int C3DDevice::SetFullscreenSettings(const SDeviceSettings& settings)
{
    if (!settings.fullscreenCapable) return 0;
    const BOOL recreate =
        settings.adapter != m_fullscreenSettings.adapter || settings.deviceType != m_fullscreenSettings.deviceType;
    m_fullscreenSettings = settings;
    m_fullscreenSettings.valid = TRUE;
    if (m_bWindowed) return 1;
    FillPresentParameters();
    return RecreateOrReset(recreate);
}

int C3DDevice::ToggleFullscreen()
{
    if (!m_bWindowed && !m_windowedSettings.valid) return 0;
    // Style and position changes can send size messages while this method runs. With the flag set
    // ResizeWindowed only records the rectangles, and the one reset comes from RecreateOrReset at
    // the end.
    m_bChanging = TRUE;
    if (m_bWindowed) {
        // Has to run before the menu and styles are stripped, because the other branch puts the
        // window back from saved values.
        SaveWindowState();
        SetMenu(m_hFocusWindow, nullptr);
        SetWindowLongA(m_hFocusWindow, GWL_STYLE, static_cast<LONG>(WS_POPUP | WS_VISIBLE));
        SetWindowLongA(m_hFocusWindow, GWL_EXSTYLE, 0);
    } else {
        SetWindowLongA(m_hFocusWindow, GWL_STYLE, m_savedStyle);
        SetWindowLongA(m_hFocusWindow, GWL_EXSTYLE, m_savedExStyle);
        SetWindowPos(m_hFocusWindow, HWND_NOTOPMOST, m_windowRect.left, m_windowRect.top,
                     m_windowRect.right - m_windowRect.left, m_windowRect.bottom - m_windowRect.top, SWP_SHOWWINDOW);
        SetMenu(m_hFocusWindow, m_hSavedMenu);
        if (m_pDevice && IsFullscreenGammaSupported()) SetGammaLevel(256);
    }
    m_bWindowed = !m_bWindowed;
    if (m_bWindowed) ResizeWindowed();
    m_bChanging = FALSE;
    FillPresentParameters();
    const BOOL recreate = m_windowedSettings.adapter != m_fullscreenSettings.adapter ||
                          m_windowedSettings.deviceType != m_fullscreenSettings.deviceType;
    return RecreateOrReset(recreate);
}

int C3DDevice::ResizeWindowed()
{
    if (!m_bWindowed) return 1;
    GetWindowRect(m_hFocusWindow, &m_windowRect);
    GetClientRect(m_pp.hDeviceWindow, &m_clientRect);
    if (m_bChanging) return 1;
    FillPresentParameters();
    if (!m_pDevice) return 0;
    return RecreateOrReset(FALSE);
}

int C3DDevice::RestoreLostDevice()
{
    if (!m_pDevice) return 0;
    // A device that is still lost cannot be reset, so this reports 1 with nothing done and a later
    // call has to try again.
    if (m_pDevice->TestCooperativeLevel() == D3DERR_DEVICELOST) return 1;
    m_pDevice->EvictManagedResources();
    return RecreateOrReset(FALSE);
}

// ---------------------------------------------------------------------------
// Per frame

int C3DDevice::BeginFrame()
{
    // A result of 1 does not mean that a scene is open; BeginDeviceScene does that as a separate
    // step.
    if (!m_pDevice || IsMinimized()) return 0;
    const HRESULT state = m_pDevice->TestCooperativeLevel();
    if (state == D3DERR_DEVICELOST) return 0;
    if (state == D3DERR_DEVICENOTRESET && !RecreateOrReset(FALSE)) return 0;
    // UpdateCamera takes its width and height from this viewport, so the order counts; it also
    // undoes a smaller viewport left by the last frame.
    SetViewport(0, 0, m_backBufferDesc.Width, m_backBufferDesc.Height);
    UpdateCamera();
    if (m_dwClearFlags) ClearWithFlags(m_dwClearFlags, m_clearColour, 1.0f, 0);
    ResetMaterial();
    ResetTextureStages();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    SetWorldMatrix(identity, 0);
    UpdateCamera();
    return 1;
}

void C3DDevice::Present()
{
    if (m_pDevice) m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

// Projection and frustum depend on the viewport's size, so setting only the viewport would leave
// both fitted to the old one.
void C3DDevice::SetViewportAndCamera(DWORD x, DWORD y, DWORD width, DWORD height)
{
    SetViewport(x, y, width, height);
    UpdateCamera();
}

void C3DDevice::Clear(float red, float green, float blue, float alpha)
{
    D3DCOLOR colour = 0;
    SetColorFromFloats(colour, red, green, blue, alpha);
    ClearWithFlags(D3DCLEAR_TARGET, colour, 1.0f, 0);
}

void C3DDevice::ClearWithFlags(DWORD flags, D3DCOLOR colour, float depth, DWORD stencil)
{
    // Direct3D rejects the whole clear when stencil is asked for and the depth buffer has none, so
    // the flag is dropped to keep the colour and depth clear.
    if (m_nStencilBits == 0) flags &= ~static_cast<DWORD>(D3DCLEAR_STENCIL);
    if (m_pDevice) m_pDevice->Clear(0, nullptr, flags, colour, depth, stencil);
}

void C3DDevice::ClearWithColour(DWORD flags, const float colour[4], float depth, DWORD stencil)
{
    D3DCOLOR packed = 0;
    SetColorFromFloats(packed, colour[0], colour[1], colour[2], colour[3]);
    ClearWithFlags(flags, packed, depth, stencil);
}

// ---------------------------------------------------------------------------
// Gamma

void C3DDevice::SetGammaLevel(int step)
{
    if (!m_pDevice || !IsFullscreenGammaSupported()) return;
    D3DGAMMARAMP ramp{};
    for (int offset : {1, 0}) {
        for (int i = 0; i < 256; ++i) {
            // Step 256 maps entry 255 to 65280, a linear ramp; step 128 halves that to 32640; step
            // 512 reaches 65536 at entry 128 and is clamped to 65535. The product is taken in 64
            // bits, so a large step cannot overflow before the clamp.
            const long long value = std::clamp<long long>(offset + static_cast<long long>(i) * step, 0, 65535);
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>(value);
        }
        m_pDevice->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    }
}

void C3DDevice::ApplyGamma()
{
    if (m_pDevice && !m_bWindowed && IsFullscreenGammaSupported()) SetGammaLevel(m_nGammaLevel);
}

void C3DDevice::ResetGamma()
{
    if (m_pDevice && !m_bWindowed && IsFullscreenGammaSupported()) SetGammaLevel(256);
}

// ---------------------------------------------------------------------------
// Camera

void C3DDevice::SetCamera(CCamera* camera)
{
    m_pCamera = camera;
    UpdateCamera();
}

namespace {
// The render-state cache as the camera's target: the view goes left-handed
// (third column negated by SetCameraView), the projection as built, the eye
// into constant 25.
class CRenderStateCameraTarget : public ICameraTransformTarget {
public:
    explicit CRenderStateCameraTarget(CDXRenderState& state) : m_state(state) {}
    void SetCameraView(const D3DXMATRIX& view) override { m_state.SetCameraView(view); }
    void SetProjectionMatrix(const D3DXMATRIX& projection) override { m_state.SetProjectionMatrix(projection); }
    void SetEyePosition(const D3DXVECTOR4& eye) override { m_state.SetEyePosition(eye.x, eye.y, eye.z, eye.w); }

private:
    CDXRenderState& m_state;
};
}  // namespace

void C3DDevice::UpdateCamera()
{
    if (!m_pCamera || !m_pDevice) return;
    const D3DVIEWPORT9& viewport = GetViewport();
    CRenderStateCameraTarget target(*this);
    ApplyCamera(m_pCamera, target, viewport.Width, viewport.Height, &m_frustum);
}

// ---------------------------------------------------------------------------
// Device-memory list and forwarders

void C3DDevice::AddDeviceMemory(CDXDeviceMemory* object)
{
    // Appending before the tail means objects hear of loss and reset in the order they were added.
    // An object already listed moves to the end and is not listed twice.
    if (object) m_memoryTail.InsertBefore(object);
}

int C3DDevice::GetDeviceMemoryCount() const
{
    int n = 0;
    for (const CLinkedListItem* i = m_memoryHead.GetNext(); i && i != &m_memoryTail; i = i->GetNext()) ++n;
    return n;
}

// The caller owns the returned reference. A default-pool buffer has to be released when the device
// is lost, since Reset fails while one exists.
IDirect3DVertexBuffer9* C3DDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (!m_pDevice || FAILED(m_pDevice->CreateVertexBuffer(length, usage, fvf, pool, &buffer, nullptr))) return nullptr;
    return buffer;
}

IDirect3DIndexBuffer9* C3DDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool)
{
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (!m_pDevice || FAILED(m_pDevice->CreateIndexBuffer(length, usage, format, pool, &buffer, nullptr)))
        return nullptr;
    return buffer;
}

IDirect3DSurface9* C3DDevice::CreateRenderTargetSurface(UINT width, UINT height, D3DFORMAT format,
                                                        D3DMULTISAMPLE_TYPE type, DWORD quality, BOOL lockable)
{
    if (!m_pDevice || !m_pD3D) return nullptr;
    const SDeviceSettings& s = GetCurrentSettings();
    DWORD levels = 0;
    if (FAILED(m_pD3D->CheckDeviceMultiSampleType(s.adapter, s.deviceType, format, m_bWindowed, type, &levels)))
        return nullptr;
    // Valid quality values run from 0 to levels - 1: with 3 levels a request of 5 becomes 2, and
    // with none reported it becomes 0.
    const DWORD limit = levels > 0 ? levels - 1 : 0;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(m_pDevice->CreateRenderTarget(width, height, format, type, std::min(quality, limit), lockable, &surface,
                                             nullptr)))
        return nullptr;
    return surface;
}

bool C3DDevice::SetDeviceRenderTargets(IDirect3DSurface9* target, IDirect3DSurface9* depth)
{
    if (!m_pDevice) return false;
    const bool first = SUCCEEDED(m_pDevice->SetRenderTarget(0, target));
    const bool second = SUCCEEDED(m_pDevice->SetDepthStencilSurface(depth));
    return first && second;
}

bool C3DDevice::SetDeviceRenderTarget(IDirect3DSurface9* target)
{
    return m_pDevice && SUCCEEDED(m_pDevice->SetRenderTarget(0, target));
}

// GetRenderTarget adds a reference, which the caller must release; one still held on the back
// buffer makes the next reset fail.
IDirect3DSurface9* C3DDevice::GetDeviceRenderTarget(DWORD index)
{
    IDirect3DSurface9* surface = nullptr;
    if (!m_pDevice || FAILED(m_pDevice->GetRenderTarget(index, &surface))) return nullptr;
    return surface;
}

IDirect3DSurface9* C3DDevice::GetDeviceDepthStencil()
{
    IDirect3DSurface9* surface = nullptr;
    if (!m_pDevice || FAILED(m_pDevice->GetDepthStencilSurface(&surface))) return nullptr;
    return surface;
}

IDirect3DTexture9* C3DDevice::CreateDeviceTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                                  D3DPOOL pool)
{
    IDirect3DTexture9* texture = nullptr;
    if (!m_pDevice || FAILED(m_pDevice->CreateTexture(width, height, levels, usage, format, pool, &texture, nullptr)))
        return nullptr;
    return texture;
}

int C3DDevice::CaptureBackBuffer(void** buffer, DWORD target, BOOL bottomUp)
{
    if (!buffer || !m_pDevice) return 0;
    const UINT width = m_pp.BackBufferWidth;
    const UINT height = m_pp.BackBufferHeight;
    const DWORD bpp = GetPixelBytes(target);
    const std::size_t row = static_cast<std::size_t>(width) * bpp;
    if (width == 0 || height == 0 || bpp == 0) return 0;
    // What *buffer held is released first, so it must not point at memory of another kind. At 800
    // by 600 with 3 bytes a pixel, row is 2400 and the array 1440000 bytes. A later failure
    // returns 0 with the new array still in *buffer, so test the result and not the pointer.
    ReleaseSharedArray(buffer);
    if (!AllocateSharedArray(buffer, row * height)) return 0;

    // Direct copies rows as they are, Strip drops the fourth byte of each 4-byte pixel, and
    // General runs each row through the converter. The cheaper ways are tried first.
    enum class Mode { Direct, Strip, General };
    const D3DFORMAT backFormat = m_pp.BackBufferFormat;
    const D3DFORMAT wanted = D3DFormatFromPixelDesc(target);
    auto usable = [&](D3DFORMAT f) { return CheckRenderTargetFormat(f, 0) && CheckFormatConversion(backFormat, f); };
    Mode mode = Mode::General;
    D3DFORMAT surfaceFormat = backFormat;
    if (wanted != D3DFMT_UNKNOWN && usable(wanted)) {
        mode = Mode::Direct;
        surfaceFormat = wanted;
    } else if (bpp == 3 && PixelClass(target) == PIXEL_CLASS_BGRX) {
        if (backFormat == D3DFMT_X8R8G8B8 || backFormat == D3DFMT_A8R8G8B8) {
            mode = Mode::Strip;
        } else if (usable(D3DFMT_X8R8G8B8)) {
            mode = Mode::Strip;
            surfaceFormat = D3DFMT_X8R8G8B8;
        } else {
            surfaceFormat = D3DFMT_A8R8G8B8;
            if (usable(surfaceFormat)) mode = Mode::Strip;
        }
    }
    CPixelConverter converter;
    // A surface format without a descriptor, or a target without channels,
    // cannot be converted.
    if (mode == Mode::General && !converter.Setup(PixelDescFromD3DFormat(surfaceFormat), target)) return 0;

    // Lockable and without multisampling, because a multisampled surface cannot be locked for
    // reading.
    IDirect3DSurface9* surface = CreateRenderTargetSurface(width, height, surfaceFormat, D3DMULTISAMPLE_NONE, 0, TRUE);
    if (!surface) return 0;
    IDirect3DSurface9* back = nullptr;
    bool copied = false;
    if (SUCCEEDED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
        copied = SUCCEEDED(m_pDevice->StretchRect(back, nullptr, surface, nullptr, D3DTEXF_NONE));
        // GetBackBuffer added a reference, released whether or not the copy worked, since one left
        // over would make the next reset fail.
        back->Release();
    }
    D3DLOCKED_RECT locked{};
    if (!copied || FAILED(surface->LockRect(&locked, nullptr, 0))) {
        surface->Release();
        return 0;
    }
    BYTE* out = static_cast<BYTE*>(*buffer);
    const std::size_t pitch = static_cast<std::size_t>(locked.Pitch);
    for (UINT y = 0; y < height; ++y) {
        const BYTE* src = static_cast<const BYTE*>(locked.pBits) + pitch * y;
        // Bottom-up output mirrors the row index: with height 600, row 0 lands in row 599. The
        // source advances by pitch, which may be wider than the pixels of a row.
        BYTE* dst = out + row * (bottomUp ? height - 1 - y : y);
        switch (mode) {
        case Mode::Direct: std::memcpy(dst, src, std::min(row, pitch)); break;
        case Mode::Strip:
            for (UINT x = 0; x < width; ++x) {
                dst[3 * x + 0] = src[4 * x + 0];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
            break;
        case Mode::General: converter.ConvertRow(src, dst, width); break;
        }
    }
    surface->UnlockRect();
    surface->Release();
    return 1;
}

// Opens the scene that C3DDevice::BeginFrame leaves closed; a null pointer or a missing device
// gives 0, like a failed BeginScene.
int BeginDeviceScene(C3DDevice* device)
{
    return device && device->GetDevice() && SUCCEEDED(device->GetDevice()->BeginScene()) ? 1 : 0;
}

HRESULT LockVertexBuffer(IDirect3DVertexBuffer9* buffer, UINT offset, UINT size, void** data, DWORD flags)
{
    return buffer ? buffer->Lock(offset, size, data, flags) : D3DERR_INVALIDCALL;
}

void SetColorFromFloats(D3DCOLOR& colour, float red, float green, float blue, float alpha)
{
    // Each channel keeps the low 8 bits of its own value.
    auto scaled = [](float v) { return DWORD{LowByteOfScaled(v * 255.0f)}; };
    // Nothing is clamped, so channels belong in 0 to 1: 2.0 scales to 510, whose low byte is 254.
    colour = (scaled(alpha) << 24) | (scaled(red) << 16) | (scaled(green) << 8) | scaled(blue);
}

void CDXRenderState::SetTextureFactorColour(float red, float green, float blue, float alpha)
{
    D3DCOLOR colour = 0;
    SetColorFromFloats(colour, red, green, blue, alpha);
    SetTextureFactor(colour);
}
