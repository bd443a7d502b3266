/*
 * Builds the keys that name stills and serves their pictures from cells of shared stage textures.
 * Initialize reads the index through Open and then cuts the stages into cells. GetCachedItem binds
 * a still to a cell, where LoadPicture and FillCell read, unpack and blit its picture when no cell
 * holds it yet. GetCell then hands out the texture and coordinates until ReleaseCachedItem drops
 * the last use. Cells are found by id, which equals their position in m_cells. The group functions
 * at the end create, count and delete the caches in one global table.
 */
#include "draw2d/stillcache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "data/datapath.h"
#include "data/mempack.h"
#include "engine3d/core/sharedarray.h"

// ---------------------------------------------------------------------------
// Still keys

namespace {

// Fills the key even when result is FALSE, so callers can set it and return in one expression.
BOOL Key(SStillKey* key, int cache, DWORD group, DWORD number, BOOL result = TRUE)
{
    *key = SStillKey{cache, group, number};
    return result;
}

}  // namespace

BOOL MakeStillKey0(int number, SStillKey* key) { return Key(key, 0, 0, static_cast<DWORD>(number)); }

// Item 1400100 has kind 14 and gives (1, 14, 1400100). For kind 22 the key is left as the caller
// had it.
BOOL MakeItemStillKey(DWORD itemId, SStillKey* key)
{
    const DWORD kind = itemId / 100000;
    if (kind == 22) return FALSE;
    if (kind == 16) return Key(key, 2, 0, itemId);
    return Key(key, 1, kind, itemId);
}

// Index 2 gives number 1400300. An index outside 0 to 3 returns FALSE but still overwrites the
// key, with number 0.
BOOL MakeIndexedItemStillKey(int index, SStillKey* key)
{
    if (index < 0 || index > 3) return Key(key, 1, 14, 0, FALSE);
    return Key(key, 1, 14, 1400100 + 100 * static_cast<DWORD>(index));
}

BOOL MakeStillKey99(DWORD number, SStillKey* key) { return Key(key, 2, 99, number); }
BOOL MakeStillKey5(DWORD number, SStillKey* key) { return Key(key, 2, 5, number); }
BOOL MakeStillKey900(SStillKey* key) { return Key(key, 2, 99, 900); }
BOOL MakeStillKey901(SStillKey* key) { return Key(key, 2, 99, 901); }

// ---------------------------------------------------------------------------
// Files

bool ReadStillIndex(const BYTE* data, DWORD size, SStillIndex& out)
{
    // Reset first, so nothing from an earlier read survives. A failure further down can leave out
    // partly filled, so only a true result makes it usable.
    out = SStillIndex{};
    CMemPack pack(data, size);
    // The reads follow the file's layout: six 4-byte header values with the two counts apart, then
    // all item records, then all image records.
    const DWORD items = pack.ReadDWord();
    out.check1 = pack.ReadDWord();
    out.cellWidth = pack.ReadLong();
    out.cellHeight = pack.ReadLong();
    const DWORD images = pack.ReadDWord();
    out.check2 = pack.ReadDWord();
    if (pack.IsFailed() || out.cellWidth <= 0 || out.cellHeight <= 0 || !out.check1 || !out.check2) return false;
    // The counts must fit the file.
    if (items > pack.GetRemaining() / sizeof(CStillFixItem)) return false;
    // The test above divides the bytes left instead of multiplying the count, which could wrap for
    // a huge count. It also bounds this allocation: 100 bytes left admit at most 5 items of 20
    // bytes.
    out.items.resize(items);
    if (items && !pack.ReadBytes(out.items.data(), items * static_cast<DWORD>(sizeof(CStillFixItem)))) return false;
    // Tested only now, because the items have been consumed and the remaining bytes belong to the
    // images: 56 bytes left admit 2.
    if (images > pack.GetRemaining() / sizeof(CStillImage)) return false;
    out.images.resize(images);
    if (images && !pack.ReadBytes(out.images.data(), images * static_cast<DWORD>(sizeof(CStillImage)))) return false;
    return true;
}

bool DecodeStillPicture(const BYTE* stored, DWORD size, BOOL packed, int width, int height, BOOL copyRows,
                        std::vector<BYTE>& pixels, int& pitch)
{
    pixels.clear();
    pitch = 0;
    // The upper limit also keeps width * 4 small, at most 131072 bytes per row.
    if (width <= 0 || height <= 0 || width > 0x8000 || height > 0x8000) return false;
    if (packed) {
        CMemPackReadFile unpacked;
        if (!unpacked.OpenPackedMemory(stored, size)) return false;
        pixels.assign(unpacked.GetData(), unpacked.GetData() + unpacked.GetSize());
    } else {
        pixels.assign(stored, stored + size);
    }
    // A copy takes the stored bytes per row; a conversion width pixels.
    pitch = copyRows ? static_cast<int>(pixels.size() / static_cast<std::size_t>(height)) : width * 4;
    // Rounds down to whole 4-byte pixels: a quotient of 258 bytes per row becomes 256.
    pitch &= ~3;
    // In the conversion case this rejects short data: 100 by 50 pixels need 400 * 50 = 20000
    // bytes. In the copy case the pitch comes from the size itself, so only rows of fewer than 4
    // bytes fail here, with pitch 0.
    if (pitch <= 0 || static_cast<std::size_t>(pitch) * static_cast<std::size_t>(height) > pixels.size()) {
        pixels.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// CStillCache

CStillCache::~CStillCache() { ReleaseAll(); }

// Leaves the open count alone, since Initialize calls this after the count has already risen to 1.
void CStillCache::ReleaseAll()
{
    m_stages.clear();
    m_fixItems.clear();
    m_images.clear();
    m_items.clear();
    m_cells.clear();
    CloseImageFile();
}

bool CStillCache::Initialize(unsigned pathIndex, int stages, int stageWidth, int stageHeight, int formatMode)
{
    // Only the call that raises the count to 1 loads anything. Later calls ignore their arguments
    // and just add a user, who owes a Close.
    if (++m_nOpen > 1) return true;
    ReleaseAll();
    // The stage sizes and path index must be set before Open, which finds the index file by the
    // one and divides the other by the cell size to get the grid.
    m_nStageWidth = static_cast<int>(RoundUpToPowerOfTwo(static_cast<DWORD>(std::max(stageWidth, 0))));
    m_nStageHeight = static_cast<int>(RoundUpToPowerOfTwo(static_cast<DWORD>(std::max(stageHeight, 0))));
    m_nPathIndex = pathIndex;
    m_nFormatMode = formatMode;
    if (!Open()) return false;
    // Opening the first picture file here makes its absence fail the initialization instead of a
    // later load.
    if (!OpenImageFile(0)) return false;
    m_stageFormat = m_formats.ForStillMode(formatMode);
    // FillCell takes converter 0 as 4-byte texels with the stored row length kept, and the other
    // two as 2-byte texels.
    m_nConverter = m_stageFormat == D3DFMT_A8R8G8B8 ? 0 : m_stageFormat == D3DFMT_A4R4G4B4 ? 1 : 2;
    int id = 0;
    for (int i = 0; i < stages; ++i) {
        auto stage = std::make_unique<SStage>();
        stage->index = i;
        // A stage that cannot be made is not reported here: its cells then
        // fail to load.
        stage->texture.Create(m_pDevice, m_nStageWidth, m_nStageHeight, m_stageFormat);
        m_stages[i] = std::move(stage);
        if (m_nColumns <= 0 || m_nRows <= 0) continue;
        // Cells share out the stage evenly, so they can be larger than the index asks: a cell size
        // of 100 on a 512 stage gives 5 columns of 102 texels, with 2 left over at the edge.
        const int cellWidth = m_nStageWidth / m_nColumns, cellHeight = m_nStageHeight / m_nRows;
        for (int row = 0; row < m_nRows; ++row)
            for (int column = 0; column < m_nColumns; ++column) {
                CCacheReadImage cell;
                // Ids run on across stages, so each equals the cell's position in m_cells. With 64
                // cells per stage, the first cell of stage 1 has id 64. Reordering or removing
                // cells would break the lookups by cellId.
                cell.id = id++;
                cell.stage = i;
                cell.cell =
                    RECT{column * cellWidth, row * cellHeight, (column + 1) * cellWidth, (row + 1) * cellHeight};
                m_cells.push_back(cell);
            }
    }
    return true;
}

bool CStillCache::Open()
{
    std::string pattern;
    if (!GetDataFilePath(m_nPathIndex, pattern)) return false;
    char path[1024];
    // Number 0 in the path pattern selects the index; OpenImageFile passes the file number plus 1,
    // so the two never collide for file numbers from 0 up.
    std::snprintf(path, sizeof path, pattern.c_str(), 0);
    CMemPackReadFile file;
    if (!file.OpenPlainFile(path)) return false;
    SStillIndex index;
    if (!ReadStillIndex(file.GetData(), file.GetSize(), index)) return false;
    m_check1 = index.check1;
    m_check2 = index.check2;
    m_nCellWidth = index.cellWidth;
    m_nCellHeight = index.cellHeight;
    // A cell larger than the stage leaves the cache without cells.
    m_nColumns = m_nStageWidth / index.cellWidth;
    m_nRows = m_nStageHeight / index.cellHeight;
    for (const CStillFixItem& item : index.items) {
        // A repeated group and number, or a repeated image key below, keeps the last record.
        m_fixItems[item.group][item.number] = item;
        // Creates the group's empty map. GetCachedItem refuses groups without one, so only groups
        // named in the index can hold stills.
        m_items[item.group];
    }
    for (const CStillImage& image : index.images) m_images[image.imageKey] = image;
    return true;
}

// A call without a matching open also returns true and puts the count back to 0, so it cannot go
// negative.
bool CStillCache::Close()
{
    if (--m_nOpen > 0) return false;
    m_nOpen = 0;
    ReleaseAll();
    return true;
}

void CStillCache::CloseImageFile()
{
    if (m_bFileOpen) m_file.Abort();
    m_bFileOpen = false;
    m_nOpenFile = -1;
}

// Keeps one picture file open at a time, so successive pictures from the same file need no
// reopening. The old file is closed first; after a failure none is open and the next call tries
// again.
bool CStillCache::OpenImageFile(LONG fileNumber)
{
    if (m_bFileOpen && m_nOpenFile == fileNumber) return true;
    CloseImageFile();
    std::string pattern;
    if (!GetDataFilePath(m_nPathIndex, pattern)) return false;
    char path[1024];
    std::snprintf(path, sizeof path, pattern.c_str(), static_cast<int>(fileNumber) + 1);
    m_bFileOpen = OpenDataFile(m_file, path);
    if (!m_bFileOpen) return false;
    m_nOpenFile = fileNumber;
    return true;
}

CStillCache::SStage* CStillCache::FindStage(int index) const
{
    const auto it = m_stages.find(index);
    return it == m_stages.end() ? nullptr : it->second.get();
}

const CStillFixItem* CStillCache::FindFixItem(DWORD group, DWORD number) const
{
    const auto g = m_fixItems.find(group);
    if (g == m_fixItems.end()) return nullptr;
    const auto n = g->second.find(number);
    return n == g->second.end() ? nullptr : &n->second;
}

const CCacheReadImage* CStillCache::GetCellById(int id) const
{
    return id >= 0 && id < static_cast<int>(m_cells.size()) ? &m_cells[static_cast<std::size_t>(id)] : nullptr;
}

// A null image is a success that leaves a blank cell with its full area used. An image that cannot
// be read or decoded also blanks the cell but returns false.
bool CStillCache::FillCell(CCacheReadImage& cell, const CStillImage* image)
{
    SStage* stage = FindStage(cell.stage);
    if (!stage) return false;
    const int cellWidth = cell.cell.right - cell.cell.left, cellHeight = cell.cell.bottom - cell.cell.top;
    std::vector<BYTE> pixels;
    int pitch = 0;
    bool ok = true;
    if (image) {
        ok = false;
        // The record is checked before the file is touched: a negative size or offset would turn
        // into a huge unsigned value in the casts below.
        if (image->storedBytes > 0 && image->offset >= 0 && OpenImageFile(image->fileNumber)) {
            std::vector<BYTE> stored(static_cast<std::size_t>(image->storedBytes));
            const bool read = ReadDataFileAt(m_file, stored.data(), static_cast<DWORD>(stored.size()),
                                             static_cast<ULONGLONG>(image->offset));
            ++m_nPictureReads;
            ok = read && DecodeStillPicture(stored.data(), static_cast<DWORD>(stored.size()), image->packed != 0,
                                            image->width, image->height, m_nConverter == 0, pixels, pitch);
        }
    }
    // Clear the cell first: a picture smaller than the cell, a missing one
    // or one that failed leaves the rest transparent.
    D3DLOCKED_RECT locked{};
    if (!stage->texture.Lock(&locked, nullptr, 0)) return false;
    const int texel = m_nConverter == 0 ? 4 : 2;
    // Cleared row by row because neighbouring cells lie on the same texture rows, and Pitch may
    // exceed the visible width. With 4-byte texels, a cell at left 64 starts 256 bytes into each
    // row.
    for (int y = cell.cell.top; y < cell.cell.bottom; ++y)
        std::memset(static_cast<BYTE*>(locked.pBits) + static_cast<long>(y) * locked.Pitch +
                        static_cast<long>(cell.cell.left) * texel,
                    0, static_cast<std::size_t>(cellWidth) * texel);
    stage->texture.Unlock(0);
    if (!ok) return false;
    if (image) {
        // Clipped to the cell.
        const int width = std::min(std::min(image->width, pitch / 4), cellWidth);
        const int height = std::min(image->height, cellHeight);
        // The width is the smallest of the picture's, the row's and the cell's: a picture 80 wide
        // with a pitch of 256 bytes holds 64 pixels per row, so 64 are copied.
        stage->texture.Blit(POINT{cell.cell.left, cell.cell.top}, RECT{0, 0, width, height}, pixels.data(), pitch,
                            D3DFMT_A8R8G8B8);
        cell.used = RECT{0, 0, width, height};
    } else {
        cell.used = RECT{0, 0, cellWidth, cellHeight};
    }
    return true;
}

// A key without an image record reaches FillCell as null, so the cell still claims that key and
// later stills with it share the blank cell.
bool CStillCache::LoadPicture(CCacheReadImage& cell, const CStillFixItem& entry)
{
    const auto it = m_images.find(entry.imageKey);
    const CStillImage* image = it == m_images.end() ? nullptr : &it->second;
    const bool ok = FillCell(cell, image);
    // A picture that could not be shown leaves a transparent cell that no
    // still claims.
    cell.imageKey = ok ? entry.imageKey : -1;
    if (!ok) cell.used = RECT{0, 0, 0, 0};
    const float W = static_cast<float>(m_nStageWidth), H = static_cast<float>(m_nStageHeight);
    const float x0 = static_cast<float>(cell.cell.left), y0 = static_cast<float>(cell.cell.top);
    const float w = static_cast<float>(cell.used.right), h = static_cast<float>(cell.used.bottom);
    // Both corners are moved by half a texel: a picture 64 wide in a cell at left 128 of a 512
    // stage spans 128.5/512 to 192.5/512. After a failure the used size is 0 and the corners
    // coincide.
    cell.uv[0] = (x0 + 0.5f) / W;
    cell.uv[1] = (y0 + 0.5f) / H;
    cell.uv[2] = (x0 + w + 0.5f) / W;
    cell.uv[3] = (y0 + h + 0.5f) / H;
    return ok;
}

// Each successful call adds one use and needs one ReleaseCachedItem. Null means an unknown group,
// or no entry or cell to bind.
CCacheItem* CStillCache::GetCachedItem(DWORD group, DWORD number)
{
    const auto g = m_items.find(group);
    if (g == m_items.end()) return nullptr;
    CCacheItem* item = nullptr;
    if (const auto n = g->second.find(number); n != g->second.end()) {
        item = n->second.get();
    } else {
        const CStillFixItem* entry = FindFixItem(group, number);
        if (!entry) {
            // Another entry of the index stands in for a missing number.
            for (const auto& [anyGroup, numbers] : m_fixItems)
                if (!numbers.empty()) {
                    entry = &numbers.begin()->second;
                    break;
                }
        }
        // Without cells there is nothing to bind the still to.
        if (!entry || m_cells.empty()) return nullptr;
        CCacheReadImage* cell = nullptr;
        // Stills with the same image key share one cell, and a picture whose users have all left
        // is found again here without a file read. Negative keys are excluded, because -1 marks
        // cells without a picture.
        for (CCacheReadImage& c : m_cells)
            if (c.imageKey == entry->imageKey && entry->imageKey >= 0) {
                cell = &c;
                break;
            }
        if (!cell) {
            // Searches from the back and takes the first cell that is empty or unused, so an
            // unused picture there is replaced before an empty cell nearer the front.
            for (auto c = m_cells.rbegin(); c != m_cells.rend(); ++c)
                if (c->imageKey < 0 || c->useCount <= 0) {
                    cell = &*c;
                    // The result is not needed: a failed load leaves a transparent cell of used
                    // size 0, and the still is bound to it all the same.
                    LoadPicture(*cell, *entry);
                    break;
                }
        }
        // Every cell in use: the still shares the first.
        if (!cell) cell = &m_cells.front();
        auto made = std::make_unique<CCacheItem>();
        made->group = group;
        made->number = number;
        made->cellId = cell->id;
        item = made.get();
        // Stored under the number asked for, even when another entry stood in, so the next request
        // finds it directly.
        g->second[number] = std::move(made);
    }
    // Both counts rise together, as a cell may serve several stills: two stills used once and
    // twice give their cell 3.
    ++item->useCount;
    ++m_cells[static_cast<std::size_t>(item->cellId)].useCount;
    return item;
}

// Returns the uses left, or 0 for a still that is not held. The last release deletes the item, so
// pointers from GetCachedItem end there, while the cell keeps its picture and key for reuse.
int CStillCache::ReleaseCachedItem(DWORD group, DWORD number)
{
    const auto g = m_items.find(group);
    if (g == m_items.end()) return 0;
    const auto n = g->second.find(number);
    if (n == g->second.end()) return 0;
    CCacheItem* item = n->second.get();
    if (item->useCount > 0) --item->useCount;
    CCacheReadImage& cell = m_cells[static_cast<std::size_t>(item->cellId)];
    if (cell.useCount > 0) --cell.useCount;
    if (item->useCount > 0) return item->useCount;
    g->second.erase(n);
    return 0;
}

int CStillCache::GetWidth(DWORD group, DWORD number) const
{
    const CStillFixItem* entry = FindFixItem(group, number);
    return entry ? entry->width : 0;
}

int CStillCache::GetHeight(DWORD group, DWORD number) const
{
    const CStillFixItem* entry = FindFixItem(group, number);
    return entry ? entry->height : 0;
}

SIZE CStillCache::GetImageSize(DWORD group, DWORD number) const
{
    const CStillFixItem* entry = FindFixItem(group, number);
    return entry ? SIZE{entry->width, entry->height} : SIZE{0, 0};
}

// Works only while the still is held through GetCachedItem; otherwise out is untouched. The size
// is the part copied into the cell, which can be smaller than GetImageSize reports, and the
// texture stays owned by the cache.
bool CStillCache::GetCell(DWORD group, DWORD number, SStillCell* out) const
{
    const auto g = m_items.find(group);
    if (g == m_items.end()) return false;
    const auto n = g->second.find(number);
    if (n == g->second.end()) return false;
    const CCacheReadImage& cell = m_cells[static_cast<std::size_t>(n->second->cellId)];
    SStage* stage = FindStage(cell.stage);
    if (!stage) return false;
    out->texture = &stage->texture;
    out->width = cell.used.right - cell.used.left;
    out->height = cell.used.bottom - cell.used.top;
    std::copy(cell.uv, cell.uv + 4, out->uv);
    return true;
}

// ---------------------------------------------------------------------------
// The thirteen caches

namespace {

struct SCacheRow {
    unsigned pathIndex;
    int stages, width, height, formatMode;
};
// A row's position is its cache index. Row 5, for example, uses path index 41 and 4 stages of 256
// by 256 in format mode 1.
constexpr SCacheRow kCaches[CStillCaches::kCount] = {
    {36, 1, 256, 256, 2}, {37, 1, 512, 512, 1}, {38, 1, 512, 512, 1}, {39, 1, 512, 512, 1}, {40, 1, 256, 256, 1},
    {41, 4, 256, 256, 1}, {42, 2, 256, 256, 1}, {34, 9, 512, 512, 0}, {35, 1, 256, 256, 1}, {43, 1, 128, 128, 1},
    {44, 2, 512, 512, 1}, {45, 1, 512, 512, 1}, {46, 1, 512, 512, 1},
};

// With createAlways an existing cache is deleted whatever its open count; otherwise it is kept and
// gains a user. SetDevice must come first, as new caches take the device and formats from the
// table. A failure stops the loop and leaves the earlier caches open.
bool OpenGroup(int first, int last, bool createAlways)
{
    CStillCaches& caches = GetStillCaches();
    for (int i = first; i <= last; ++i) {
        if (createAlways || !caches[i]) {
            delete caches[i];
            caches[i] = new CStillCache(caches.GetDevice(), caches.GetFormats());
        }
        const SCacheRow& row = kCaches[i];
        if (!caches[i]->Initialize(row.pathIndex, row.stages, row.width, row.height, row.formatMode)) return false;
    }
    return true;
}

void CloseGroup(int first, int last)
{
    CStillCaches& caches = GetStillCaches();
    for (int i = first; i <= last; ++i) {
        // The slot is emptied only when Close reports the last user gone, so a group opened twice
        // has to be closed twice.
        if (caches[i] && caches[i]->Close()) {
            delete caches[i];
            caches[i] = nullptr;
        }
    }
}

}  // namespace

CStillCaches& GetStillCaches()
{
    static CStillCaches caches;
    return caches;
}

CStillCache* GetStillCache(int index) { return GetStillCaches().Get(index); }

bool OpenBaseStillCaches() { return OpenGroup(0, 6, true); }
bool OpenStillCaches7To8() { return OpenGroup(7, 8, false); }
bool OpenStillCaches9To12() { return OpenGroup(9, 12, false); }
void CloseStillCaches7To8() { CloseGroup(7, 8); }
void CloseStillCaches9To12() { CloseGroup(9, 12); }
void CloseAllStillCaches()
{
    // At exit every cache goes, however many users still hold it open.
    CStillCaches& caches = GetStillCaches();
    for (int i = 0; i < CStillCaches::kCount; ++i) {
        if (!caches[i]) continue;
        // Each Close drops one user until it returns true. A cache with a count of 0 also ends the
        // loop, on the first call.
        while (!caches[i]->Close()) {}
        delete caches[i];
        caches[i] = nullptr;
    }
}
