/*
 * Loads a ground's textures and buffers from the sections that a resource header points to, and
 * keeps the buffers in step with the device. Create runs the whole load, while CreateBuffers is
 * also the second half of a reset: OnLostDevice drops the buffers and OnResetDevice reopens the
 * file by the stored path to make them again. One game option decides whether that cycle does
 * anything.
 */
#include "world/terrain/groundresource.h"

#include <cstring>

#include "settings/options.h"

namespace {

constexpr int kDefaultPoolSetting = 4;

// Read afresh on each call, so the option must keep its value from the creation of the buffers to
// the next device loss and reset.
bool InDefaultPool() { return GetGameOptions().GetLandMesh() == kDefaultPoolSetting; }

// The sum is made in 64 bits, so a 32-bit offset of 0xFFFFFFF0 with size 0x20 gives 0x100000010
// and fails instead of wrapping to 0x10.
bool Fits(IFile& file, std::uint64_t at, std::uint64_t size) { return at + size <= file.GetSize(); }

// Reads size bytes at offset into the locked buffer; false on a short read.
template <class Buffer>
bool Fill(Buffer* buffer, IFile& file, DWORD offset, DWORD size)
{
    void* bits = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bits, 0)) || !bits) return false;
    // The result is kept rather than returned at once, so that Unlock also runs after a failed
    // seek or read.
    const bool ok = file.SeekTo(offset) && file.Read(bits, size) == size;
    buffer->Unlock();
    return ok;
}

}  // namespace

CGroundDeviceResource::~CGroundDeviceResource()
{
    if (m_pContext) OnDestroyDevice(m_pContext);
    Unregister();
}

bool CGroundDeviceResource::Create(C3DDevice* device, const SGroundResourceHeader& header, DWORD textureFlags,
                                   DWORD textureLevel, IFile& file, const std::string& path)
{
    m_pContext = device;
    Unregister();
    device->AddDeviceMemory(this);
    m_path = path;
    m_dwTextureFlags = textureFlags;
    m_dwTextureLevel = textureLevel;
    if (!Fits(file, header.texturesAt, header.texturesSize)) return false;
    CPartialFile view(&file, header.texturesAt, header.texturesSize);
    if (!LoadTextureSection(device, view, m_textures, textureFlags, textureLevel)) return false;
    return CreateBuffers(device, header, file);
}

bool CGroundDeviceResource::CreateBuffers(C3DDevice* device, const SGroundResourceHeader& header, IFile& file)
{
    // A repeated call would otherwise lose the old pointers without releasing them.
    ReleaseBuffers();
    IDirect3DDevice9* d3d = device ? device->GetDevice() : nullptr;
    const D3DPOOL pool = InDefaultPool() ? D3DPOOL_DEFAULT : D3DPOOL_MANAGED;
    // A vertex buffer record is four 32-bit words and an index buffer record two. Checking before
    // the tables are sized keeps a wild count from asking for more memory than the file could
    // fill.
    if (!Fits(file, header.vertexBuffersAt, std::uint64_t(header.vertexBufferCount) * 16) ||
        !Fits(file, header.indexBuffersAt, std::uint64_t(header.indexBufferCount) * 8))
        return false;
    bool ok = d3d != nullptr;
    std::vector<std::uint32_t> table(std::size_t(header.vertexBufferCount) * 4);
    const auto vbBytes = static_cast<DWORD>(table.size() * 4);
    if (!file.SeekTo(header.vertexBuffersAt) || file.Read(table.data(), vbBytes) != vbBytes) return false;
    m_vertexBuffers.resize(header.vertexBufferCount);
    for (std::size_t i = 0; i < m_vertexBuffers.size(); ++i) {
        SVertexBuffer& r = m_vertexBuffers[i];
        const DWORD offset = table[4 * i], size = table[4 * i + 1];
        r.fvf = table[4 * i + 2];
        r.stride = table[4 * i + 3];
        // A bad entry keeps its place with a null buffer, so the later buffers keep their table
        // index.
        if (size == 0 || r.stride == 0 || !Fits(file, offset, size)) {
            ok = false;
            continue;
        }
        r.size = size;
        if (!d3d || FAILED(d3d->CreateVertexBuffer(size, D3DUSAGE_WRITEONLY, r.fvf, pool, &r.buffer, nullptr)) ||
            !r.buffer) {
            r.buffer = nullptr;
            ok = false;
            continue;
        }
        if (!Fill(r.buffer, file, offset, size)) ok = false;
    }
    table.assign(std::size_t(header.indexBufferCount) * 2, 0);
    const auto ibBytes = static_cast<DWORD>(table.size() * 4);
    if (!file.SeekTo(header.indexBuffersAt) || file.Read(table.data(), ibBytes) != ibBytes) return false;
    m_indexBuffers.assign(header.indexBufferCount, nullptr);
    m_indexCounts.assign(header.indexBufferCount, 0);
    for (std::size_t i = 0; i < m_indexBuffers.size(); ++i) {
        const DWORD offset = table[2 * i], size = table[2 * i + 1];
        if (size < 2 || !Fits(file, offset, size)) {
            ok = false;
            continue;
        }
        // Indices are 16 bits wide: 600 bytes hold 300, and an odd last byte is not counted.
        m_indexCounts[i] = size / 2;
        IDirect3DIndexBuffer9*& b = m_indexBuffers[i];
        if (!d3d || FAILED(d3d->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, pool, &b, nullptr)) || !b) {
            b = nullptr;
            ok = false;
            continue;
        }
        if (!Fill(b, file, offset, size)) ok = false;
    }
    return ok;
}

void CGroundDeviceResource::ReleaseBuffers()
{
    for (IDirect3DIndexBuffer9* b : m_indexBuffers)
        if (b) b->Release();
    m_indexBuffers.clear();
    for (SVertexBuffer& r : m_vertexBuffers)
        if (r.buffer) r.buffer->Release();
    m_vertexBuffers.clear();
}

void CGroundDeviceResource::OnLostDevice(C3DDevice*)
{
    // Direct3D 9 refuses a device reset while default pool resources exist; managed ones it
    // restores itself.
    if (InDefaultPool()) ReleaseBuffers();
}

int CGroundDeviceResource::OnResetDevice(C3DDevice* device)
{
    if (!InDefaultPool()) return 1;
    CDiskFile file;
    if (!file.Open(m_path)) return 0;
    SGroundResourceHeader header{};
    if (file.Read(&header, sizeof(header)) != sizeof(header)) return 0;
    return CreateBuffers(device, header, file) ? 1 : 0;
}

void CGroundDeviceResource::OnDestroyDevice(C3DDevice*)
{
    // No pool test here, since managed buffers belong to the device too.
    ReleaseBuffers();
    m_textures.Release();
}
