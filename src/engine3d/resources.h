// Device resources as the scenes hold them: reference-counted resources with
// a type, the model data a model creator reads from a file, the texture
// resource a texture creator makes, and the device's texture format check.
//
// The model format itself belongs to the model data code; until it reads
// models, CModelDataCreator keeps a model's bytes without geometry, so that
// what holds models (the shoal tiles) loads, keeps and releases them while
// drawing nothing.
#pragma once

#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/enginefile.h"
#include "win32/windef.h"

class C3DResource {
public:
    // The resource types in the order the application's getters number them.
    enum EType { TEXTURE_SET = 0, MODEL_DATA = 1, MOTION_DATA = 2, CLOTH_DATA = 3, EFFECT_DATA = 4 };

    explicit C3DResource(EType type) : m_type(type) {}
    C3DResource(const C3DResource&) = delete;
    C3DResource& operator=(const C3DResource&) = delete;

    EType GetType() const { return m_type; }
    ULONG AddRef() { return ++m_nRefs; }
    // Deletes the resource when the last reference goes.
    ULONG Release();
    // Resources alive in the process (for leak checks).
    static int GetLiveCount() { return s_nLive; }

protected:
    virtual ~C3DResource() = default;

private:
    struct LiveCounter {
        LiveCounter() { ++s_nLive; }
        ~LiveCounter() { --s_nLive; }
    } m_live;
    EType m_type;
    ULONG m_nRefs = 1;
    static int s_nLive;
};

// A model as read from its file.
class CModelData : public C3DResource {
public:
    explicit CModelData(std::vector<BYTE> bytes) : C3DResource(MODEL_DATA), m_bytes(std::move(bytes)) {}
    const std::vector<BYTE>& GetBytes() const { return m_bytes; }
    // Vertex and index data ready to draw: none until models are decoded.
    bool HasGeometry() const { return false; }

private:
    std::vector<BYTE> m_bytes;
};

// A resource with texture slots, each holding a reference to a texture.
class CTextureResource : public C3DResource {
public:
    explicit CTextureResource(int slots) : C3DResource(TEXTURE_SET), m_slots(static_cast<std::size_t>(slots), nullptr) {}
    int GetSlotCount() const { return static_cast<int>(m_slots.size()); }
    IDirect3DTexture9* GetTexture(int slot) const;
    // Takes over the caller's reference.
    void SetTexture(int slot, IDirect3DTexture9* texture);

protected:
    ~CTextureResource() override;

private:
    std::vector<IDirect3DTexture9*> m_slots;
};

class CModelDataCreator {
public:
    // Creation flag set for devices whose vertex shaders are older than 1.1.
    static constexpr DWORD FLAG_SOFTWARE_SHADERS = 0x10;

    void SetDevice(IDirect3DDevice9* device);
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    DWORD GetFlags() const { return m_dwFlags; }
    // A model from the file's bytes (from its start to its length); null for
    // an empty or unreadable file.
    C3DResource* CreateFromFile(IFile& file);

private:
    IDirect3DDevice9* m_pDevice = nullptr;
    DWORD m_dwFlags = 8;
};

class CTextureCreator {
public:
    void SetDevice(IDirect3DDevice9* device) { m_pDevice = device; }
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    // An empty texture resource with slots texture slots.
    CTextureResource* CreateResource(int slots);

private:
    IDirect3DDevice9* m_pDevice = nullptr;
};

// The device takes textures of the format (with the usage) on its adapter
// and display format.
BOOL CheckTextureFormat(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage);
