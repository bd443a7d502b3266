/*
 * Keeps a texture of the map blocks around the own ship and stamps the discovered landmarks on it.
 * Update asks for a rebuild each time, but Rebuild goes on only when the window of cells has
 * moved; it then locks the texture, copies the blocks in and draws the marks over them. Blocks
 * come from the block cache or else from the data file. Each pixel is converted to the texture's
 * format on the way, so the format class chosen on opening must match the texture.
 */
#include "hud/parts/kompasmap.h"

#include <array>
#include <cstring>

#include "data/datapath.h"
#include "data/gamecore.h"
#include "engine3d/device/device.h"
#include "game/affairs/affairstack.h"
#include "hud/hudmanagers.h"
#include "hud/parts/skillpanel.h"
#include "settings/options.h"
#include "world/characters/rycharacter.h"

namespace {

constexpr int kBlock = COMPASS_BLOCK_SIDE;
constexpr int kCellColumns = 64;
constexpr int kCellRows = 32;
// Landmarks of other kinds get no mark.
constexpr LONG kLandMarkKind = 6;

// Writes 4 bytes for the 8888 class and 2 for the others. It checks no bounds, so x and y must lie
// inside the texture.
void WritePixel(int formatClass, BYTE* bits, int pitch, int x, int y, DWORD argb)
{
    const DWORD value = CKompasMap::ConvertPixel(formatClass, argb);
    BYTE* row = bits + static_cast<ptrdiff_t>(y) * pitch;
    if (formatClass == CKompasMap::FORMAT_8888) {
        std::memcpy(row + static_cast<size_t>(x) * 4, &value, 4);
    } else {
        const WORD half = static_cast<WORD>(value);
        std::memcpy(row + static_cast<size_t>(x) * 2, &half, 2);
    }
}

}  // namespace

// ---- Block cache -----------------------------------------------------------------

const BYTE* CKompasMap::CCacheTable::Find(int block)
{
    const auto it = m_index.find(block);
    if (it == m_index.end()) return nullptr;
    // Moves the entry to the back of the list. Splicing keeps list iterators valid, so the index
    // needs no update.
    m_entries.splice(m_entries.end(), m_entries, it->second);
    // The pointer belongs to the cache entry and ends with it; DrawBlocks copies the pixels before
    // it adds another block.
    return it->second->data.data();
}

void CKompasMap::CCacheTable::Add(int block, const BYTE* data, size_t length)
{
    if (!m_entries.empty()) {
        m_index.erase(m_entries.front().block);
        m_entries.pop_front();
    }
    // A block already held (under another entry) is replaced.
    if (const auto it = m_index.find(block); it != m_index.end()) {
        m_entries.erase(it->second);
        m_index.erase(it);
    }
    m_entries.push_back(CCache{block, std::vector<BYTE>(data, data + length)});
    m_index[block] = std::prev(m_entries.end());
}

void CKompasMap::CCacheTable::Clear()
{
    m_index.clear();
    m_entries.clear();
}

// The cache belongs to the operation manager, not to this part, so closing the part does not empty
// it.
CKompasMap::CCacheTable& CKompasMap::Cache() { return GetOperationManager().GetCompassBlockCache(); }

// ---- Pixels ----------------------------------------------------------------------

int CKompasMap::GetFormatClass(D3DFORMAT format)
{
    if (format == D3DFMT_A8R8G8B8) return FORMAT_8888;
    if (format == D3DFMT_A4R4G4B4) return FORMAT_4444;
    // Every other format is written as 16-bit 1555.
    return FORMAT_1555;
}

// Keeps the top bits of each channel. 0x80FF8040 becomes 0x8F84 in 4444 and 0xFE08 in 1555, where
// any alpha above 0 sets the single alpha bit.
DWORD CKompasMap::ConvertPixel(int formatClass, DWORD argb)
{
    const DWORD a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (formatClass) {
    case FORMAT_8888: return argb;
    case FORMAT_4444: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    default: return (a != 0 ? 0x8000u : 0u) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    }
}

// The source rows are packed without gaps at 4 bytes a pixel, while the target rows are pitch
// bytes apart. The whole block must fit in the texture at (x, y).
void CKompasMap::CopyBlock(int formatClass, const BYTE* pixels, BYTE* bits, int pitch, int x, int y)
{
    for (int py = 0; py < kBlock; ++py)
        for (int px = 0; px < kBlock; ++px) {
            DWORD argb = 0;
            std::memcpy(&argb, pixels + (static_cast<size_t>(py) * kBlock + px) * 4, 4);
            WritePixel(formatClass, bits, pitch, x + px, y + py, argb);
        }
}

void CKompasMap::StampMark(int formatClass, BYTE* bits, int pitch, int x, int y)
{
    // A plus of five pixels, the centre in one colour and the four arms in another.
    static constexpr int kOffsets[5][2] = {{0, 0}, {0, -1}, {-1, 0}, {1, 0}, {0, 1}};
    for (const auto& o : kOffsets) {
        const int px = x + o[0], py = y + o[1];
        // A mark at the border loses the arms that would fall outside; without the test they would
        // be written to the next row or outside the texture.
        if (px < 0 || py < 0 || px >= kTextureSide || py >= kTextureSide) continue;
        WritePixel(formatClass, bits, pitch, px, py, o[0] == 0 && o[1] == 0 ? kMarkColour : kMarkEdgeColour);
    }
}

// ---- The part --------------------------------------------------------------------

CKompasMap::~CKompasMap()
{
    if (m_pTexture) m_pTexture->Release();
}

void CKompasMap::OnOpen()
{
    if (C3DDevice* device = SceneDevice()) {
        const D3DFORMAT format = GetGameOptions().ChooseMapTextureFormat(*device);
        m_nFormatClass = GetFormatClass(format);
        // A managed texture survives a device reset, so this part needs no reset handling for it.
        m_pTexture = device->CreateDeviceTexture(kTextureSide, kTextureSide, 1, 0, format, D3DPOOL_MANAGED);
    }
    COperationParts::OnOpen();
}

void CKompasMap::OnClose()
{
    if (m_pTexture) m_pTexture->Release();
    m_pTexture = nullptr;
    m_landmarks.clear();
    COperationParts::OnClose();
}

void CKompasMap::Update(float)
{
    const auto* own = dynamic_cast<const CRyCharacter*>(GetHudOwnCharacter());
    if (own && own->IsDrawable()) Rebuild();
}

void CKompasMap::Rebuild()
{
    POINT cells[kWindow * kWindow];
    if (!m_pTexture || !m_pScene || !m_pScene->GetHudWorldCells(kWindow, cells)) return;
    // The first cell stands for the whole window, so a ship moving within its cell costs no file
    // access and no lock.
    if (cells[0].x == m_lastCell.x && cells[0].y == m_lastCell.y) return;
    m_lastCell = cells[0];
    m_landmarks.clear();

    std::string path;
    CMapBlockFile file;
    if (!GetDataFilePath(32, path) || !file.OpenFile(path)) return;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_pTexture->LockRect(0, &locked, nullptr, 0))) return;
    BYTE* bits = static_cast<BYTE*>(locked.pBits);
    DrawBlocks(file, bits, locked.Pitch, cells);
    // The marks must come after the blocks, which would otherwise overwrite them.
    if (const CGameCore* core = GetAffairStack().GetGameCore()) MarkLandMarks(bits, locked.Pitch, cells, *core);
    m_pTexture->UnlockRect(0);
    ++m_nRebuilds;
}

void CKompasMap::DrawBlocks(CMapBlockFile& file, BYTE* bits, int pitch, const POINT* cells)
{
    // The block outside the map: every pixel the outside colour, its bytes
    // in memory order (blue, green, red, alpha).
    static constexpr std::array<BYTE, COMPASS_BLOCK_BYTES> kOutside = [] {
        std::array<BYTE, COMPASS_BLOCK_BYTES> bytes{};
        // Takes the colour apart from the low byte up, which is the order CopyBlock reads back as
        // one DWORD.
        for (size_t i = 0; i < COMPASS_BLOCK_BYTES; ++i) bytes[i] = BYTE(kOutsideColour >> (8 * (i % 4)));
        return bytes;
    }();
    const BYTE* const outside = kOutside.data();
    BYTE block[COMPASS_BLOCK_BYTES];
    for (int r = 0; r < kWindow; ++r)
        for (int c = 0; c < kWindow; ++c) {
            const POINT cell = cells[r * kWindow + c];
            const BYTE* pixels = nullptr;
            // Must be tested before the number is formed: cell (-1, 1) would give 63, a valid
            // block at the far end of the row above.
            if (cell.y < 0 || cell.y >= kCellRows || cell.x < 0 || cell.x >= kCellColumns) {
                pixels = outside;
            } else {
                // Blocks are numbered row by row, 64 to a row: cell (3, 2) is block 131.
                const int b = static_cast<int>(cell.x + kCellColumns * cell.y);
                if (static_cast<DWORD>(b) >= file.GetCount()) continue;
                pixels = Cache().Find(b);
                if (!pixels) {
                    if (!ReadCompassBlock(file, static_cast<DWORD>(b), block)) continue;
                    Cache().Add(b, block, sizeof block);
                    pixels = block;
                }
            }
            CopyBlock(m_nFormatClass, pixels, bits, pitch, kBlock * c, kBlock * r);
        }
}

// Looks up each cell of the window in the core's landmark table and marks the points of the wanted
// kind whose discovery flag is set.
void CKompasMap::MarkLandMarks(BYTE* bits, int pitch, const POINT* cells, const CGameCore& core)
{
    for (int r = 0; r < kWindow; ++r)
        for (int c = 0; c < kWindow; ++c) {
            const POINT cell = cells[r * kWindow + c];
            // Packs the row into the high word and the column into the low word: cell (3, 2) gives
            // 0x00020003. The masks keep a negative column from spilling into the row.
            const DWORD key = (static_cast<DWORD>(cell.y) & 0xFFFF) << 16 | (static_cast<DWORD>(cell.x) & 0xFFFF);
            const CLandMarkList* list = core.m_landmarks.Lookup(key);
            if (!list) continue;
            for (const CLandMarkMapPoint& point : *list) {
                if (point.m_nKind != kLandMarkKind || point.m_nNumber <= 0 || !core.IsDiscoveryFlagSet(point.m_nNumber))
                    continue;
                // Scales the position inside the cell to pixels of its block, so a point halfway
                // across lands in the block's middle. The product is formed in 64 bits so that it
                // cannot overflow.
                const int x =
                    kBlock * c + static_cast<int>(static_cast<long long>(point.m_nCellX) * kBlock / LANDMARK_CELL_SIZE);
                const int y =
                    kBlock * r + static_cast<int>(static_cast<long long>(point.m_nCellZ) * kBlock / LANDMARK_CELL_SIZE);
                StampMark(m_nFormatClass, bits, pitch, x, y);
                // Stores the mark's place as a fraction of the texture side, together with the
                // address of the core's own point.
                m_landmarks.push_back(
                    SLandMarkStore{static_cast<float>(x) / kTextureSide, static_cast<float>(y) / kTextureSide, &point});
            }
        }
}
