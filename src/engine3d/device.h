// The 3D device wrapper over Direct3D 9: device creation for the main window,
// the frame begin with lost-device handling, present, reset, the list of
// objects that hold device resources and the resource manager's type table.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/camera.h"
#include "engine3d/frustum.h"
#include "win32/windef.h"

// A node of the device-memory list.
class CLinkedListItem {
public:
    CLinkedListItem() = default;
    virtual ~CLinkedListItem() { Unlink(); }
    CLinkedListItem(const CLinkedListItem&) = delete;
    CLinkedListItem& operator=(const CLinkedListItem&) = delete;

    // Links this item in front of next (unlinking it from where it was).
    void InsertBefore(CLinkedListItem* next);
    // Links this item behind prev.
    void InsertAfter(CLinkedListItem* prev);
    void Unlink();
    CLinkedListItem* GetNext() const { return m_pNext; }
    CLinkedListItem* GetPrev() const { return m_pPrev; }

private:
    CLinkedListItem* m_pPrev = nullptr;
    CLinkedListItem* m_pNext = nullptr;
};

// Base of every object that owns device resources: released before a reset,
// rebuilt after it.
class CDXDeviceMemory : public CLinkedListItem {
public:
    virtual void ReleaseDeviceResources() {}
    virtual void RestoreDeviceResources(IDirect3DDevice9*) {}
};

// Default render states and texture stages.
class CDXDeviceState {
public:
    void SetDefaultRenderStates(IDirect3DDevice9* device);
    void ResetTextureStages(IDirect3DDevice9* device);
};

// The resource manager: creators by resource type.
class CEngineResourceManager {
public:
    using CreateFn = void* (*)(void* creator, const char* name);
    using ReleaseFn = int (*)(void* creator, void* resource);

    // Makes room for count types; 0 for a count of 0.
    int RegisterTypes(DWORD count);
    void RegisterCreator(DWORD type, void* creator, CreateFn create, ReleaseFn release);
    void* Create(DWORD type, const char* name);
    int Release(DWORD type, void* resource);
    DWORD GetTypeCount() const { return static_cast<DWORD>(m_types.size()); }

private:
    struct Entry {
        void* creator = nullptr;
        CreateFn create = nullptr;
        ReleaseFn release = nullptr;
    };
    std::vector<Entry> m_types;
};

// The display mode the device is created or reset with.
struct SDeviceDisplayMode {
    int width = 800;
    int height = 600;
    D3DFORMAT format = D3DFMT_X8R8G8B8;
    BOOL windowed = TRUE;
};

// Codes Create gives in *code.
enum : DWORD {
    DEVICE_ERROR_NO_DIRECT3D = 0x82000001,
    DEVICE_ERROR_CREATE = 0x82000002,
};

class C3DDevice {
public:
    C3DDevice();
    ~C3DDevice();
    C3DDevice(const C3DDevice&) = delete;
    C3DDevice& operator=(const C3DDevice&) = delete;

    // Creates the device; 0 with the device's failure code in *code.
    int Create(HWND focusWindow, HWND deviceWindow, const SDeviceDisplayMode* mode, DWORD* code);
    // 0 when there is no device, the device is lost, it needs a reset that
    // fails, or the window is minimised; else viewport, clear, begin scene.
    int BeginFrame();
    // Ends the scene and presents.
    void EndFrame();
    void Present();
    void ResetViewport();
    // 1 and nothing done while the device is lost; else releases the device
    // resources, resets and rebuilds them; 0 when the reset failed.
    int ResetDevice();

    // ---- The current camera --------------------------------------------
    // Makes the camera current (null: none) and applies it.
    void SetCamera(CCamera* camera);
    CCamera* GetCamera() const { return m_pCamera; }
    // Hands the current camera's view, projection and eye to the device and
    // rebuilds the frustum for the current viewport; nothing without one.
    void UpdateCamera();
    const CViewFrustum& GetViewFrustum() const { return m_frustum; }
    const D3DXVECTOR4& GetEyePosition() const { return m_eyePosition; }
    // ----------------------------------------------------------------------

    void Release();

    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_pp; }
    CDXDeviceState& GetState() { return m_state; }
    CEngineResourceManager& GetResourceManager() { return m_resources; }
    // Links an object at the head of the device-memory list.
    void AddDeviceMemory(CDXDeviceMemory* object);
    int GetDeviceMemoryCount() const;

    // The texture-settings snapshot shared with the file reader.
    void InitTextureSnapshot() { m_bSnapshotHeld = TRUE; }
    BOOL IsTextureSnapshotHeld() const { return m_bSnapshotHeld; }
    void RefreshTextureSnapshot() { m_bSnapshotHeld = TRUE; }
    void DeleteTextureSnapshot() { m_bSnapshotHeld = FALSE; }

private:
    IDirect3D9* m_pD3D = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
    D3DPRESENT_PARAMETERS m_pp{};
    HWND m_hDeviceWindow = nullptr;
    CDXDeviceState m_state;
    CEngineResourceManager m_resources;
    CLinkedListItem m_memoryHead;  // sentinel: the list follows it
    // The current camera and what it last set.
    CCamera* m_pCamera = nullptr;
    CViewFrustum m_frustum;
    D3DXVECTOR4 m_eyePosition{0, 0, 0, 1};
    BOOL m_bSnapshotHeld = FALSE;
};
