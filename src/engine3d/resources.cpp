/*
 * Makes counted resources and ends them when their last reference goes. CModelDataCreator reads a
 * whole file into a CModelData, while CTextureCreator makes an empty slot table that SetTexture
 * fills later. Either way the caller receives the object with a count of one, or null on failure.
 */
#include "engine3d/resources.h"

#include <new>

int C3DResource::s_nLive = 0;

ULONG C3DResource::Release()
{
    const ULONG left = --m_nRefs;
    if (left == 0) delete this;
    return left;
}

IDirect3DTexture9* CTextureResource::GetTexture(int slot) const
{
    return slot >= 0 && slot < GetSlotCount() ? m_slots[static_cast<std::size_t>(slot)] : nullptr;
}

void CTextureResource::SetTexture(int slot, IDirect3DTexture9* texture)
{
    // The caller has given its reference away, so a refused slot must still drop it or the texture
    // leaks. With 4 slots, -1 and 4 both end here.
    if (slot < 0 || slot >= GetSlotCount()) {
        if (texture) texture->Release();
        return;
    }
    IDirect3DTexture9*& held = m_slots[static_cast<std::size_t>(slot)];
    if (held) held->Release();
    held = texture;
}

CTextureResource::~CTextureResource()
{
    for (IDirect3DTexture9* t : m_slots)
        if (t) t->Release();
}

void CModelDataCreator::SetDevice(IDirect3DDevice9* device)
{
    m_pDevice = device;
    D3DCAPS9 caps{};
    const bool old = device && SUCCEEDED(device->GetDeviceCaps(&caps)) && caps.VertexShaderVersion < D3DVS_VERSION(1, 1);
    // Only this one bit changes: flags of 8 become 0x18 for an old device and return to 8 for a
    // newer one, a null one or a failed query.
    m_dwFlags = old ? (m_dwFlags | FLAG_SOFTWARE_SHADERS) : (m_dwFlags & ~FLAG_SOFTWARE_SHADERS);
}

C3DResource* CModelDataCreator::CreateFromFile(IFile& file)
{
    const DWORD length = file.GetSize();
    if (length == 0 || length > 0x7FFFFFFF || !file.Rewind()) return nullptr;
    std::vector<BYTE> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (file.Read(bytes.data(), length) != length) return nullptr;
    return new (std::nothrow) CModelData(std::move(bytes));
}

CTextureResource* CTextureCreator::CreateResource(int slots)
{
    return slots > 0 ? new (std::nothrow) CTextureResource(slots) : nullptr;
}

BOOL CheckTextureFormat(IDirect3DDevice9* device, D3DFORMAT format, DWORD usage)
{
    if (!device) return FALSE;
    IDirect3D9* d3d = nullptr;
    if (FAILED(device->GetDirect3D(&d3d)) || !d3d) return FALSE;
    D3DDEVICE_CREATION_PARAMETERS created{};
    D3DDISPLAYMODE mode{};
    BOOL ok = FALSE;
    if (SUCCEEDED(device->GetCreationParameters(&created)) && SUCCEEDED(device->GetDisplayMode(0, &mode)))
        ok = SUCCEEDED(d3d->CheckDeviceFormat(created.AdapterOrdinal, static_cast<D3DDEVTYPE>(created.DeviceType), mode.Format, usage,
                                              D3DRTYPE_TEXTURE, format));
    // GetDirect3D added a reference, which is dropped whether or not the queries succeeded.
    d3d->Release();
    return ok;
}
