// The device half of a ground: the textures of its resource file's texture
// section and its vertex and index buffers, on the device's restore list.
// With "land_m" 4 the buffers live in the default pool and are rebuilt from
// the file after a device reset; otherwise they are managed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "d3d9/d3d9.h"
#include "engine3d/core/enginefile.h"
#include "engine3d/device/device.h"
#include "world/terrain/texturesection.h"

#pragma pack(push, 1)
struct SGroundResourceHeader {
    std::uint32_t unused;
    std::uint32_t version;
    std::uint32_t groundId;
    std::uint32_t objectsAt;
    std::uint32_t objectCount;
    std::uint32_t treeAt;
    std::uint32_t treeCount;
    std::uint32_t texturesAt;
    std::uint32_t texturesSize;
    std::uint32_t vertexBuffersAt;
    std::uint32_t vertexBufferCount;
    std::uint32_t indexBuffersAt;
    std::uint32_t indexBufferCount;
};
#pragma pack(pop)
static_assert(sizeof(SGroundResourceHeader) == 52);

class CGroundDeviceResource : public CDXDeviceMemory {
public:
    struct SVertexBuffer {
        IDirect3DVertexBuffer9* buffer = nullptr;
        DWORD fvf = 0;
        DWORD stride = 0;
        DWORD size = 0;
    };

    CGroundDeviceResource() = default;
    ~CGroundDeviceResource() override;
    CGroundDeviceResource(const CGroundDeviceResource&) = delete;
    CGroundDeviceResource& operator=(const CGroundDeviceResource&) = delete;

    // Links into the device's restore list, reads the texture section, then
    // the buffers.
    bool Create(C3DDevice* device, const SGroundResourceHeader& header, DWORD textureFlags, DWORD textureLevel,
                IFile& file, const std::string& path);
    // Every buffer of the two tables; a buffer that cannot be made or
    // filled stays null and fails the result. A table or a buffer reaching
    // past the file fails without a buffer.
    bool CreateBuffers(C3DDevice* device, const SGroundResourceHeader& header, IFile& file);
    void ReleaseBuffers();

    void OnLostDevice(C3DDevice* device) override;
    int OnResetDevice(C3DDevice* device) override;
    void OnDestroyDevice(C3DDevice* device) override;

    C3DDevice* GetDeviceContext() const { return m_pContext; }
    const CTextureList& GetTextures() const { return m_textures; }
    const std::vector<SVertexBuffer>& GetVertexBuffers() const { return m_vertexBuffers; }
    const std::vector<IDirect3DIndexBuffer9*>& GetIndexBuffers() const { return m_indexBuffers; }
    // Indices each index buffer holds (from its table entry).
    const std::vector<DWORD>& GetIndexCounts() const { return m_indexCounts; }
    DWORD GetTextureFlags() const { return m_dwTextureFlags; }
    DWORD GetTextureLevel() const { return m_dwTextureLevel; }
    const std::string& GetResourcePath() const { return m_path; }

protected:
    C3DDevice* m_pContext = nullptr;
    CTextureList m_textures;
    std::vector<SVertexBuffer> m_vertexBuffers;
    std::vector<IDirect3DIndexBuffer9*> m_indexBuffers;
    std::vector<DWORD> m_indexCounts;
    std::string m_path;
    DWORD m_dwTextureFlags = 0;
    DWORD m_dwTextureLevel = 0;
};
