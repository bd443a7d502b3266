/*
 * Runs a Direct3D 9 device from creation to release and keeps a list of objects whose device
 * resources have to go before a reset and come back after it. Create fills the present parameters,
 * which ResetDevice and ResetViewport later reuse. A frame starts in BeginFrame, which resets the
 * device when needed, sets the viewport and hands over the camera, and it ends in EndFrame. The
 * list links objects it does not own, behind a sentinel inside the device.
 */
#include "engine3d/device.h"

#include "user/winuser.h"

// Unlinking first lets an item move within a list or between lists without leaving its old
// neighbours pointing at it. With a null next the item ends up in no list.
void CLinkedListItem::InsertBefore(CLinkedListItem* next)
{
    Unlink();
    if (!next) return;
    m_pNext = next;
    m_pPrev = next->m_pPrev;
    if (m_pPrev) m_pPrev->m_pNext = this;
    next->m_pPrev = this;
}

void CLinkedListItem::InsertAfter(CLinkedListItem* prev)
{
    Unlink();
    if (!prev) return;
    m_pPrev = prev;
    m_pNext = prev->m_pNext;
    if (m_pNext) m_pNext->m_pPrev = this;
    prev->m_pNext = this;
}

// Joins the two neighbours to each other, so with A, B, C unlinking B leaves A and C adjacent.
// Clearing both pointers makes a second call do nothing.
void CLinkedListItem::Unlink()
{
    if (m_pPrev) m_pPrev->m_pNext = m_pNext;
    if (m_pNext) m_pNext->m_pPrev = m_pPrev;
    m_pPrev = nullptr;
    m_pNext = nullptr;
}

void CDXDeviceState::SetDefaultRenderStates(IDirect3DDevice9* device)
{
    if (!device) return;
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
}

void CDXDeviceState::ResetTextureStages(IDirect3DDevice9* device)
{
    if (!device) return;
    for (DWORD stage = 0; stage < 8; ++stage) device->SetTexture(stage, nullptr);
}

int CEngineResourceManager::RegisterTypes(DWORD count)
{
    if (count == 0) return 0;
    // assign replaces the whole table, so creators registered earlier are lost and RegisterCreator
    // has to come afterwards. A count of 3 accepts types 0 to 2.
    m_types.assign(count, Entry{});
    return 1;
}

void CEngineResourceManager::RegisterCreator(DWORD type, void* creator, CreateFn create, ReleaseFn release)
{
    if (type >= m_types.size()) return;
    m_types[type] = Entry{creator, create, release};
}

void* CEngineResourceManager::Create(DWORD type, const char* name)
{
    if (type >= m_types.size() || !m_types[type].create) return nullptr;
    return m_types[type].create(m_types[type].creator, name);
}

int CEngineResourceManager::Release(DWORD type, void* resource)
{
    if (type >= m_types.size() || !m_types[type].release) return 0;
    return m_types[type].release(m_types[type].creator, resource);
}

C3DDevice::C3DDevice() = default;

C3DDevice::~C3DDevice()
{
    // The device goes first; the listed objects are then only unlinked, not deleted, and get no
    // callback.
    Release();
    while (CLinkedListItem* item = m_memoryHead.GetNext()) item->Unlink();
}

int C3DDevice::Create(HWND focusWindow, HWND deviceWindow, const SDeviceDisplayMode* mode, DWORD* code)
{
    Release();
    m_pD3D = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_pD3D) {
        if (code) *code = DEVICE_ERROR_NO_DIRECT3D;
        return 0;
    }
    SDeviceDisplayMode wanted;
    if (mode) {
        wanted = *mode;
    } else if (deviceWindow) {
        RECT rc{};
        GetClientRect(deviceWindow, &rc);
        // An empty client area, as a minimised window has, keeps the default 800 by 600.
        if (rc.right > rc.left && rc.bottom > rc.top) {
            wanted.width = rc.right - rc.left;
            wanted.height = rc.bottom - rc.top;
        }
    }
    m_hDeviceWindow = deviceWindow ? deviceWindow : focusWindow;
    m_pp = D3DPRESENT_PARAMETERS{};
    m_pp.BackBufferWidth = static_cast<UINT>(wanted.width);
    m_pp.BackBufferHeight = static_cast<UINT>(wanted.height);
    m_pp.BackBufferFormat = wanted.format;
    m_pp.BackBufferCount = 1;
    m_pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_pp.hDeviceWindow = m_hDeviceWindow;
    m_pp.Windowed = wanted.windowed;
    m_pp.EnableAutoDepthStencil = TRUE;
    m_pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    HRESULT hr = m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, focusWindow,
                                      D3DCREATE_HARDWARE_VERTEXPROCESSING, &m_pp, &m_pDevice);
    if (FAILED(hr) || !m_pDevice) {
        m_pDevice = nullptr;
        m_pD3D->Release();
        m_pD3D = nullptr;
        if (code) *code = DEVICE_ERROR_CREATE;
        return 0;
    }
    return 1;
}

int C3DDevice::BeginFrame()
{
    if (!m_pDevice) return 0;
    const HRESULT state = m_pDevice->TestCooperativeLevel();
    // A lost device cannot be reset yet, so the frame is skipped; once it reports that it can be
    // reset, ResetDevice runs from the next line.
    if (state == D3DERR_DEVICELOST) return 0;
    if (state == D3DERR_DEVICENOTRESET && !ResetDevice()) return 0;
    if (m_hDeviceWindow && IsIconic(m_hDeviceWindow)) return 0;
    // UpdateCamera reads the viewport back from the device, so the full-size viewport has to be
    // set first.
    ResetViewport();
    UpdateCamera();
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    UpdateCamera();
    return SUCCEEDED(m_pDevice->BeginScene()) ? 1 : 0;
}

void C3DDevice::EndFrame()
{
    if (!m_pDevice) return;
    m_pDevice->EndScene();
    Present();
}

void C3DDevice::Present()
{
    if (m_pDevice) m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
}

void C3DDevice::ResetViewport()
{
    if (!m_pDevice) return;
    D3DVIEWPORT9 vp{};
    vp.X = 0;
    vp.Y = 0;
    vp.Width = m_pp.BackBufferWidth;
    vp.Height = m_pp.BackBufferHeight;
    vp.MinZ = 0.0f;
    vp.MaxZ = 1.0f;
    m_pDevice->SetViewport(&vp);
}

int C3DDevice::ResetDevice()
{
    if (!m_pDevice) return 0;
    if (m_pDevice->TestCooperativeLevel() == D3DERR_DEVICELOST) return 1;
    m_pDevice->EvictManagedResources();
    // Reset fails while default-pool resources are still held, so the objects let go of theirs
    // first. A callback must not unlink its own object, because the walk reads GetNext afterwards.
    for (CLinkedListItem* item = m_memoryHead.GetNext(); item; item = item->GetNext())
        static_cast<CDXDeviceMemory*>(item)->ReleaseDeviceResources();
    if (FAILED(m_pDevice->Reset(&m_pp))) return 0;
    // A reset puts render states and texture stages back to Direct3D's defaults, so they are set
    // again before the objects rebuild.
    m_state.SetDefaultRenderStates(m_pDevice);
    m_state.ResetTextureStages(m_pDevice);
    for (CLinkedListItem* item = m_memoryHead.GetNext(); item; item = item->GetNext())
        static_cast<CDXDeviceMemory*>(item)->RestoreDeviceResources(m_pDevice);
    return 1;
}

void C3DDevice::Release()
{
    if (m_pDevice) {
        m_pDevice->Release();
        m_pDevice = nullptr;
    }
    if (m_pD3D) {
        m_pD3D->Release();
        m_pD3D = nullptr;
    }
}

void C3DDevice::AddDeviceMemory(CDXDeviceMemory* object)
{
    if (object) object->InsertAfter(&m_memoryHead);
}

int C3DDevice::GetDeviceMemoryCount() const
{
    int n = 0;
    for (CLinkedListItem* item = m_memoryHead.GetNext(); item; item = item->GetNext()) ++n;
    return n;
}

// ---- The current camera ----------------------------------------------------

namespace {
// The device's side of making a camera current: the view goes to Direct3D
// left-handed (third column negated), the projection as built, the eye is kept.
class CDeviceCameraTarget : public ICameraTransformTarget {
public:
    CDeviceCameraTarget(IDirect3DDevice9* device, D3DXVECTOR4* eye) : m_pDevice(device), m_pEye(eye) {}
    void SetCameraView(const D3DXMATRIX& view) override
    {
        D3DXMATRIX lh = view;
        // Vectors are rows here, so the third column yields view-space z: a point at z = -5 comes
        // out at z = 5.
        for (int row = 0; row < 4; ++row) lh.m[row][2] = -lh.m[row][2];
        m_pDevice->SetTransform(D3DTS_VIEW, &lh);
    }
    void SetProjectionMatrix(const D3DXMATRIX& projection) override
    {
        m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
    }
    void SetEyePosition(const D3DXVECTOR4& eye) override { *m_pEye = eye; }

private:
    IDirect3DDevice9* m_pDevice;
    D3DXVECTOR4* m_pEye;
};
}  // namespace

void C3DDevice::SetCamera(CCamera* camera)
{
    // The pointer is kept but not owned: the camera must stay alive until another camera or null
    // is set, as BeginFrame uses it again.
    m_pCamera = camera;
    UpdateCamera();
}

void C3DDevice::UpdateCamera()
{
    if (!m_pCamera || !m_pDevice) return;
    D3DVIEWPORT9 viewport{};
    if (FAILED(m_pDevice->GetViewport(&viewport))) return;
    CDeviceCameraTarget target(m_pDevice, &m_eyePosition);
    ApplyCamera(m_pCamera, target, viewport.Width, viewport.Height, &m_frustum);
}
