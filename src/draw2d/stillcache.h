// Still image caches: item icons, faces and event pictures stored in
// numbered image files and copied on demand into cells of a few large stage
// textures. A still is named by (cache index, group, number); thirteen
// caches exist, each with its index file, stage size and cell grid. A still
// in use keeps its cell; a still nobody uses keeps its picture there until
// the cell is taken for another one.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "d3d9/d3d9.h"
#include "draw2d/graphicset.h"
#include "draw2d/textureelement.h"
#include "engine3d/device/device.h"
#include "mfc/file.h"
#include "win32/windef.h"

struct SStillKey {
    int cache = 0;
    DWORD group = 0xFFFFFFFF;
    DWORD number = 0;
};

BOOL MakeStillKey0(int number, SStillKey* key);
// Kind = item id / 100000: 22 has no still, 16 is (2, 0, id), others
// (1, kind, id).
BOOL MakeItemStillKey(DWORD itemId, SStillKey* key);
BOOL MakeIndexedItemStillKey(int index, SStillKey* key);
BOOL MakeStillKey99(DWORD number, SStillKey* key);
BOOL MakeStillKey5(DWORD number, SStillKey* key);
BOOL MakeStillKey900(SStillKey* key);
BOOL MakeStillKey901(SStillKey* key);

// One still of the index (20 bytes).
struct CStillFixItem {
    DWORD group, number;
    LONG imageKey, width, height;
};
static_assert(sizeof(CStillFixItem) == 20);

// One stored picture (28 bytes): it lies in image file fileNumber + 1.
struct CStillImage {
    LONG imageKey, width, height, fileNumber, offset, storedBytes, packed;
};
static_assert(sizeof(CStillImage) == 28);

// The index file, checked against its size.
struct SStillIndex {
    DWORD check1 = 0, check2 = 0;
    LONG cellWidth = 0, cellHeight = 0;
    std::vector<CStillFixItem> items;
    std::vector<CStillImage> images;
};
// False when the header is short, a cell size is not above 0, a must-be-
// non-zero value is 0 or the counts reach past the file.
bool ReadStillIndex(const BYTE* data, DWORD size, SStillIndex& out);

// The picture of a record as 32-bit B, G, R, A rows: stored bytes unpacked
// when packed; pitch is bytes per row. False when it cannot be unpacked or
// holds fewer than height rows.
bool DecodeStillPicture(const BYTE* stored, DWORD size, BOOL packed, int width, int height, BOOL copyRows,
                        std::vector<BYTE>& pixels, int& pitch);

// A cell of a stage texture.
struct CCacheReadImage {
    int id = 0;
    int stage = 0;
    RECT cell{};
    LONG imageKey = -1;
    int useCount = 0;
    RECT used{};
    float uv[4] = {0, 0, 0, 0};
};

// A still in use.
struct CCacheItem {
    DWORD group = 0, number = 0;
    int useCount = 0;
    int cellId = 0;
};

// What a still in use shows.
struct SStillCell {
    CTextureElement* texture = nullptr;
    int width = 0, height = 0;
    float uv[4] = {0, 0, 0, 0};
};

class CStillCache {
public:
    struct SStage {
        int index = 0;
        CTextureElement texture;
    };

    CStillCache(C3DDevice* device, const S2DTextureFormats& formats) : m_pDevice(device), m_formats(formats) {}
    ~CStillCache();
    CStillCache(const CStillCache&) = delete;
    CStillCache& operator=(const CStillCache&) = delete;

    bool Initialize(unsigned pathIndex, int stages, int stageWidth, int stageHeight, int formatMode);
    bool Open();
    // True when the last user left and everything was released.
    bool Close();

    CCacheItem* GetCachedItem(DWORD group, DWORD number);
    int ReleaseCachedItem(DWORD group, DWORD number);
    int GetWidth(DWORD group, DWORD number) const;
    int GetHeight(DWORD group, DWORD number) const;
    SIZE GetImageSize(DWORD group, DWORD number) const;
    bool GetCell(DWORD group, DWORD number, SStillCell* out) const;

    int GetOpenCount() const { return m_nOpen; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    const CCacheReadImage* GetCellById(int id) const;
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    D3DFORMAT GetStageFormat() const { return m_stageFormat; }
    // How many pictures were read from the image files.
    int GetPictureReads() const { return m_nPictureReads; }

private:
    void ReleaseAll();
    const CStillFixItem* FindFixItem(DWORD group, DWORD number) const;
    bool OpenImageFile(LONG fileNumber);
    void CloseImageFile();
    bool LoadPicture(CCacheReadImage& cell, const CStillFixItem& entry);
    bool FillCell(CCacheReadImage& cell, const CStillImage* image);
    SStage* FindStage(int index) const;

    C3DDevice* m_pDevice;
    S2DTextureFormats m_formats;
    int m_nFormatMode = 0;
    int m_nConverter = 0;
    D3DFORMAT m_stageFormat = D3DFMT_UNKNOWN;
    unsigned m_nPathIndex = 0;
    DWORD m_check1 = 0, m_check2 = 0;
    LONG m_nOpenFile = -1;
    CFile m_file;
    bool m_bFileOpen = false;
    int m_nOpen = 0;
    int m_nStageWidth = 0, m_nStageHeight = 0;
    int m_nCellWidth = 0, m_nCellHeight = 0;
    int m_nColumns = 0, m_nRows = 0;
    int m_nPictureReads = 0;
    std::map<int, std::unique_ptr<SStage>> m_stages;
    std::map<DWORD, std::map<DWORD, CStillFixItem>> m_fixItems;
    std::map<LONG, CStillImage> m_images;
    std::map<DWORD, std::map<DWORD, std::unique_ptr<CCacheItem>>> m_items;
    std::vector<CCacheReadImage> m_cells;
};

// The thirteen cache slots; a slot is empty until its group is opened.
class CStillCaches {
public:
    static constexpr int kCount = 13;
    CStillCache* Get(int index) const { return index >= 0 && index < kCount ? m_caches[index] : nullptr; }
    CStillCache*& operator[](int index) { return m_caches[index]; }
    // The device and formats new caches are made with.
    void SetDevice(C3DDevice* device, const S2DTextureFormats& formats)
    {
        m_pDevice = device;
        m_formats = formats;
    }
    C3DDevice* GetDevice() const { return m_pDevice; }
    const S2DTextureFormats& GetFormats() const { return m_formats; }

private:
    CStillCache* m_caches[kCount] = {};
    C3DDevice* m_pDevice = nullptr;
    S2DTextureFormats m_formats;
};
CStillCaches& GetStillCaches();
// The cache of an index, null when its slot is empty.
CStillCache* GetStillCache(int index);

// Caches 0 to 6 (start-up), 7 and 8 (start-up preparation and error
// scenes), 9 to 12 (scripted events); false at the first that fails.
bool OpenBaseStillCaches();
bool OpenStillCaches7To8();
bool OpenStillCaches9To12();
void CloseStillCaches7To8();
void CloseStillCaches9To12();
void CloseAllStillCaches();
