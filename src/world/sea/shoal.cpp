/*
 * Reads shoal data for the 3 x 3 world cells around a given cell, as one model per cell or as byte
 * masks painted into one texture. Both loaders release what was held, open the data file, check
 * its tile table against the file length and set a window position that forces a full first
 * update. The file then stays open, because tiles are read when Update needs them. The model set
 * shifts the tiles it can keep and loads the rest, while the map repaints its whole texture. An
 * empty table marks either object as not loaded.
 */
#include "world/sea/shoal.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "d3d9/d3d9caps.h"
#include "data/datapath.h"

namespace {

enum : unsigned {
    FILE_SHOAL_MODELS = 53,
    FILE_SHOAL_MAP = 54,
};

constexpr DWORD kModelHeaderWords = 5;
// A mask tile larger than this many texels a side is not a shoal map.
constexpr DWORD kMaxTileTexels = 4096;

// Caps a window move at 3 cells either way: from 3 on no tile survives, and the loops in
// CShoalModelSet::Update need bounds within 0..3.
int Clamp3(int v) { return v < -3 ? -3 : v > 3 ? 3 : v; }

// Reads the tile table of width x height entries at offset; false when it
// does not lie inside the file or cannot be read.
bool ReadTable(CShoalFile& file, int width, int height, DWORD offset, std::vector<DWORD>& table)
{
    if (width <= 0 || height <= 0) return false;
    // Taken in 64 bits: even two sides of 2147483647 keep entries * 4 below 2^64, so the size test
    // cannot wrap. Testing offset first keeps length - offset from going below zero.
    const unsigned long long entries = static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height);
    const ULONGLONG length = file.GetSize();
    if (offset > length || entries * 4 > length - offset) return false;
    try {
        table.resize(static_cast<std::size_t>(entries));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Fits 32 bits, since GetSize reports at most 0xFFFFFFFF and the table was found to lie inside
    // that.
    const UINT bytes = static_cast<UINT>(entries * 4);
    if (!file.SeekTo(offset) || file.Read(table.data(), bytes) != bytes) {
        // Emptied after a short read because IsLoaded goes by the table's contents.
        table.clear();
        return false;
    }
    return true;
}

// The path of a data file ("" when the number has none, which no file opens).
std::string DataFilePath(unsigned number)
{
    std::string path;
    return GetDataFilePath(number, path) ? path : std::string();
}

bool OpenDataFile(CShoalFile& file, const char* path)
{
    // Others may read but not write the file while it is held, which keeps the table read at load
    // in step with tiles read later.
    return path && *path && file.Open(path, CFile::modeRead | CFile::shareDenyWrite);
}

}  // namespace

int WrapShoalColumn(int x, int width)
{
    if (width <= 0) return x;
    // The remainder takes the sign of x: with width 64, column -1 gives -1 and is moved to 63,
    // while column 64 gives 0.
    const int m = x % width;
    return m < 0 ? m + width : m;
}

// ---- CShoalFile ---------------------------------------------------------------

CShoalFile::~CShoalFile() { Close(); }

BOOL CShoalFile::Open(const char* path, UINT flags)
{
    Close();
    return m_file.Open(path, flags);
}

DWORD CShoalFile::GetSize() const
{
    if (!m_file.IsOpen()) return 0;
    try {
        const ULONGLONG length = m_file.GetLength();
        // A length beyond 32 bits is reported as 0, so ReadTable rejects any table and Seek allows
        // only position 0.
        return length > 0xFFFFFFFFull ? 0 : static_cast<DWORD>(length);
    } catch (CException* e) {
        // CFile throws exception objects that the catcher must delete. Here and in the methods
        // below they become plain failure values.
        e->Delete();
        return 0;
    }
}

DWORD CShoalFile::GetPosition() const
{
    if (!m_file.IsOpen()) return 0;
    try {
        return static_cast<DWORD>(m_file.GetPosition());
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

// Can return fewer bytes than asked at the end of the file, and 0 on an error, so callers compare
// the result with the count.
DWORD CShoalFile::Read(void* buffer, DWORD count)
{
    if (!m_file.IsOpen() || count == 0) return 0;
    try {
        return m_file.Read(buffer, count);
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

bool CShoalFile::Seek(LONG offset, int origin)
{
    if (!m_file.IsOpen()) return false;
    const long long size = GetSize();
    long long base = 0;
    switch (origin) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = GetPosition(); break;
    case FILE_END: base = size; break;
    default: return false;
    }
    // Summed in 64 bits so that base plus offset cannot wrap. The end of the file itself is a
    // valid position.
    const long long target = base + offset;
    if (target < 0 || target > size) return false;
    try {
        m_file.Seek(target, CFile::begin);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

void CShoalFile::Close()
{
    // Abort closes the handle without throwing, unlike CFile::Close, which matters because the
    // destructor comes through here.
    if (m_file.IsOpen()) m_file.Abort();
}

// ---- CShoalModelSet ---------------------------------------------------------------

bool CShoalModelSet::Load(C3DDevice* device, const CPosition3D& scale, const CPosition3D& offset, int originX,
                          int originZ)
{
    // The temporary path string lives until LoadFile returns, so c_str() stays valid throughout
    // the call.
    return LoadFile(DataFilePath(FILE_SHOAL_MODELS).c_str(), device, scale, offset, originX, originZ);
}

bool CShoalModelSet::LoadFile(const char* path, C3DDevice* device, const CPosition3D& scale, const CPosition3D& offset,
                              int originX, int originZ)
{
    Release();
    m_creator.SetDevice(device);
    if (!OpenDataFile(m_file, path)) return false;
    DWORD header[kModelHeaderWords];
    if (m_file.Read(header, sizeof header) != sizeof header) {
        Release();
        return false;
    }
    m_nWidth = static_cast<int>(header[2]);
    m_nHeight = static_cast<int>(header[3]);
    if (!ReadTable(m_file, m_nWidth, m_nHeight, header[4], m_table)) {
        Release();
        return false;
    }
    m_nOriginX = originX;
    m_nOriginZ = originZ;
    m_nWindowX = m_nWidth + 3;
    // For z from 0 to m_nHeight the first Update gets a dz of 3, so all nine tiles load. The
    // column alone would not ensure this: with width 64, a new x of 5 gives 62, which wraps to -2.
    m_nWindowZ = m_nHeight + 3;
    m_scale = scale;
    m_offset = offset;
    return true;
}

void CShoalModelSet::ReleaseTiles()
{
    for (auto& row : m_tiles)
        for (C3DResource*& tile : row)
            if (tile) {
                tile->Release();
                tile = nullptr;
            }
}

void CShoalModelSet::Release()
{
    ReleaseTiles();
    m_table.clear();
    m_nWidth = m_nHeight = 0;
    m_file.Close();
}

bool CShoalModelSet::TileRange(std::size_t i, DWORD& start, DWORD& size) const
{
    const ULONGLONG length = m_file.GetSize();
    start = m_table[i];
    const ULONGLONG end = i + 1 < m_table.size() ? m_table[i + 1] : length;
    // The tile's bytes must run forward inside the file.
    if (start >= end || end > length) return false;
    size = static_cast<DWORD>(end - start);
    return true;
}

// Rows do not wrap: a z outside the table has no tile, while x is brought round into its columns.
// The caller must release the result; Update keeps it in m_tiles until the tile leaves the window.
C3DResource* CShoalModelSet::LoadTile(int x, int z)
{
    if (!m_file.IsOpen() || m_table.empty() || z < 0 || z >= m_nHeight) return nullptr;
    x = WrapShoalColumn(x, m_nWidth);
    const std::size_t i =
        static_cast<std::size_t>(z) * static_cast<std::size_t>(m_nWidth) + static_cast<std::size_t>(x);
    DWORD start = 0, size = 0;
    if (!TileRange(i, start, size) || !m_file.SeekTo(start)) return nullptr;
    CPartialFile part(&m_file, start, size);
    return m_creator.CreateFromFile(part);
}

// Releases the tiles that leave, rotates the rest into place, loads those that enter and records
// the window. Going from x 10 to 11 gives dx -1: column 0 is released, old columns 1 and 2 move to
// 0 and 1, and column 2 loads world column 12.
void CShoalModelSet::Update(int x, int z)
{
    if (x == m_nWindowX && z == m_nWindowZ) return;
    int dx = m_nWindowX - x;
    // Takes the short way round the ring of columns: with width 64, going from 63 to 0 gives 63,
    // which is above 61 and becomes -1, so two columns are kept.
    if (dx < 3 - m_nWidth) dx += m_nWidth;
    if (dx > m_nWidth - 3) dx -= m_nWidth;
    dx = Clamp3(dx);
    const int dz = Clamp3(m_nWindowZ - z);

    // Clearing the pointer lets a second call pass, as a corner tile can lie in both a leaving
    // column and a leaving row.
    auto release = [this](int r, int c) {
        if (m_tiles[r][c]) {
            m_tiles[r][c]->Release();
            m_tiles[r][c] = nullptr;
        }
    };
    for (int r = 0; r < 3; ++r) {
        for (int c = dx >= 0 ? 3 - dx : 0; c < (dx >= 0 ? 3 : -dx); ++c) release(r, c);
    }
    for (int c = 0; c < 3; ++c) {
        for (int r = dz >= 0 ? 3 - dz : 0; r < (dz >= 0 ? 3 : -dz); ++r) release(r, c);
    }

    C3DResource* old[3][3];
    // Copies pointers only, without touching reference counts. The modulo below maps the nine
    // places one to one, so each tile keeps a single owner and the emptied places land where new
    // tiles go.
    std::memcpy(old, m_tiles, sizeof old);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m_tiles[r][c] = old[((r - dz) % 3 + 3) % 3][((c - dx) % 3 + 3) % 3];

    auto load = [this, x, z, &release](int r, int c) {
        release(r, c);
        m_tiles[r][c] = LoadTile(x + c - 1, z + r - 1);
    };
    const int firstCol = dx >= 0 ? 0 : 3 + dx;
    const int endCol = dx >= 0 ? dx : 3;
    for (int r = 0; r < 3; ++r)
        for (int c = firstCol; c < endCol; ++c) load(r, c);
    const int firstRow = dz >= 0 ? 0 : 3 + dz;
    const int endRow = dz >= 0 ? dz : 3;
    // Columns loaded just above are skipped, so a diagonal move reads its corner tiles once.
    for (int r = firstRow; r < endRow; ++r)
        for (int c = 0; c < 3; ++c)
            if (c < firstCol || c >= endCol) load(r, c);
    m_nWindowX = x;
    m_nWindowZ = z;
}

void CShoalModelSet::Draw(IDirect3DDevice9* device)
{
    if (!device) return;
    D3DMATRIX world{};
    world.m[0][0] = m_scale.x;
    world.m[1][1] = m_scale.y;
    world.m[2][2] = m_scale.z;
    world.m[3][3] = m_scale.w;
    device->SetTransform(D3DTS_WORLD, &world);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const C3DResource* tile = m_tiles[r][c];
            const auto* model =
                tile ? static_cast<const CModelData*>(tile->QueryType(CModelData::GetClassTypeID())) : nullptr;
            if (!model || model->GetMeshBufferCount() == 0) continue;
            // Placing and drawing the tile's groups comes with model drawing.
        }
}

// ---- CShoalMap ---------------------------------------------------------------------

bool CShoalMap::Load(IDirect3DDevice9* device, const CPosition3D& scale, const CPosition3D& offset, int originX,
                     int originZ)
{
    return LoadFile(DataFilePath(FILE_SHOAL_MAP).c_str(), device, scale, offset, originX, originZ);
}

bool CShoalMap::LoadFile(const char* path, IDirect3DDevice9* device, const CPosition3D& scale,
                         const CPosition3D& offset, int originX, int originZ)
{
    Release();
    if (!OpenDataFile(m_file, path)) return false;
    // The side limit keeps later 32-bit products in range: 3 * 4096 is 12288 and 4096 * 4096 is
    // 16777216. Sides of 0 are refused because TileW is a divisor below.
    if (m_file.Read(m_header, sizeof m_header) != sizeof m_header || TileW() == 0 || TileH() == 0 ||
        TileW() > kMaxTileTexels || TileH() > kMaxTileTexels ||
        !ReadTable(m_file, Width(), Height(), m_header[6], m_table)) {
        Release();
        return false;
    }
    m_nOriginX = originX;
    m_nOriginZ = originZ;
    m_nWindowX = Width() + 3;
    m_nWindowZ = Height() + 3;
    m_scale = scale;
    m_offset = offset;

    // The 16-bit format is taken only when the 32-bit one is refused. m_format later tells Update
    // how to pack the colour.
    if (CheckTextureFormat(device, D3DFMT_A8R8G8B8, 0)) {
        m_format = D3DFMT_A8R8G8B8;
        m_nBytesPerTexel = 4;
    } else if (CheckTextureFormat(device, D3DFMT_A4R4G4B4, 0)) {
        m_format = D3DFMT_A4R4G4B4;
        m_nBytesPerTexel = 2;
    } else {
        Release();
        return false;
    }
    UINT width = 3 * TileW();
    UINT height = 3 * TileH();
    D3DCAPS9 caps{};
    if (SUCCEEDED(device->GetDeviceCaps(&caps)) && (caps.TextureCaps & D3DPTEXTURECAPS_POW2) &&
        !(caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL)) {
        auto grow = [](UINT side) {
            if ((side & (side - 1)) == 0) return side;
            UINT p = 1;
            while (p < side) p <<= 1;
            return 2 * p;
        };
        width = grow(width);
        height = grow(height);
    }
    IDirect3DTexture9* texture = nullptr;
    // The managed pool keeps a copy in system memory, so Update can lock the texture and it
    // survives a device reset. One level is enough, as only level 0 is painted.
    if (FAILED(device->CreateTexture(width, height, 1, 0, m_format, D3DPOOL_MANAGED, &texture, nullptr)) || !texture) {
        Release();
        return false;
    }
    m_texture.resource = WrapTextureEntry(texture);
    if (!m_texture.resource) {
        Release();
        return false;
    }
    m_nTextureWidth = width;
    m_nTextureHeight = height;
    m_texture.originX = 0.0f;
    m_texture.originZ = 0.0f;
    // Covers the whole texture, painted or not: with tiles of 64 texels a width of 192 spans 3
    // cells, and a width grown to 512 spans 8.
    m_texture.size = scale.x * static_cast<float>(width) / static_cast<float>(TileW());
    m_texture.height = -offset.y;
    return true;
}

// The unknown format stops Update before it touches the texture. m_header keeps its last values,
// so it is the empty table that blocks ReadTile.
void CShoalMap::Release()
{
    m_table.clear();
    m_file.Close();
    if (m_texture.resource) {
        ReleaseTextureEntry(m_texture.resource, nullptr);
        m_texture.resource = nullptr;
    }
    m_format = D3DFMT_UNKNOWN;
    m_nBytesPerTexel = 0;
}

// The buffer must hold TileW * TileH bytes. After false it may contain part of this tile or all of
// an earlier one, so it must not be painted.
bool CShoalMap::ReadTile(BYTE* buffer, int x, int z)
{
    if (!buffer || !m_file.IsOpen() || m_table.empty() || z < 0 || z >= Height()) return false;
    x = WrapShoalColumn(x, Width());
    const DWORD entry = m_table[static_cast<std::size_t>(z) * static_cast<std::size_t>(Width()) + x];
    if (entry == 0 || !m_file.SeekTo(entry)) return false;
    const UINT bytes = TileW() * TileH();
    return m_file.Read(buffer, bytes) == bytes;
}

void CShoalMap::Update(int x, int z, const float colour[4])
{
    // A new colour alone does not repaint; it is taken up when the cell next changes.
    if ((x == m_nWindowX && z == m_nWindowZ) || m_format == D3DFMT_UNKNOWN || !m_texture.resource) return;
    IDirect3DTexture9* texture = m_texture.GetTexture();
    if (!texture) return;
    // The cast to int drops the fraction: 0.5 gives 127 of 255 or 7 of 15. Nothing is clamped, so
    // a component above 1 would run into the neighbouring channel's bits.
    auto unit = [](float v, float scale) { return static_cast<DWORD>(static_cast<int>(v * scale)); };
    const DWORD value = m_format == D3DFMT_A8R8G8B8 ? (255u << 24) | (unit(colour[0], 255) << 16) |
                                                          (unit(colour[1], 255) << 8) | unit(colour[2], 255)
                                                    : ((unit(colour[3], 15) << 12) | (unit(colour[0], 15) << 8) |
                                                       (unit(colour[1], 15) << 4) | unit(colour[2], 15)) &
                                                          0xFFFF;

    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return;
    BYTE* bits = static_cast<BYTE*>(locked.pBits);
    // Pitch can exceed the bytes of a row's texels, so it gives both this size and the row step
    // below. Texels left at zero have alpha 0, which is what cells without a shoal show.
    std::memset(bits, 0, static_cast<std::size_t>(m_nTextureHeight) * static_cast<std::size_t>(locked.Pitch));
    const DWORD tw = TileW();
    const DWORD th = TileH();
    std::unique_ptr<BYTE[]> mask(new (std::nothrow) BYTE[static_cast<std::size_t>(tw) * th]);
    if (!mask) {
        // The window is not recorded yet, so the next call for this cell tries again.
        texture->UnlockRect(0);
        return;
    }
    m_nWindowX = x;
    m_nWindowZ = z;
    // The painted block starts one column before x, hence the -1. Cells below the origin count 64
    // columns further on: origin 40 and x 3 give 26.
    const int column = x - m_nOriginX - 1 + (x < m_nOriginX ? 64 : 0);
    m_texture.originX = static_cast<float>(column) * m_scale.x + m_offset.x;
    m_texture.originZ = static_cast<float>(z - m_nOriginZ - 1) * m_scale.z + m_offset.z;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (!ReadTile(mask.get(), x + c - 1, z + r - 1)) continue;
            for (DWORD j = 0; j < th; ++j) {
                BYTE* row = bits + static_cast<std::size_t>(r * th + j) * static_cast<std::size_t>(locked.Pitch);
                for (DWORD i = 0; i < tw; ++i) {
                    if (!mask[static_cast<std::size_t>(j) * tw + i]) continue;
                    // With tw 64, cell column 2 and mask byte 5 hit texel 133, which is byte 532
                    // of the row at 4 bytes a texel.
                    const std::size_t texel = static_cast<std::size_t>(c) * tw + i;
                    if (m_nBytesPerTexel == 4)
                        std::memcpy(row + texel * 4, &value, 4);
                    else {
                        const WORD v16 = static_cast<WORD>(value);
                        std::memcpy(row + texel * 2, &v16, 2);
                    }
                }
            }
        }
    texture->UnlockRect(0);
    ++m_nPaints;
}
