// Glyph cache: texture pages of 16 x 16 cells, one rasterised character
// each. Characters are acquired while texts lay out, shared by count, and
// released when the texts go; a released cell keeps its picture and can be
// revived until it is taken for another character (least recently released
// first). New characters are rasterised together once per frame with one
// lock of the page. The text cache has two pages of 512 x 512 (handles page
// << 16 | cell), the name-plate cache one page of 256 x 256 (cell numbers).
#pragma once

#include "d3d9/d3d9.h"
#include "draw2d/textureelement.h"
#include "engine3d/device/device.h"
#include "mfc/collections.h"
#include "win32/windef.h"

struct CFontCacheElement {
    POSITION position = nullptr;  // its node in the free list while there
    BOOL rendered = FALSE;
    WORD refCount = 0;
    WORD code = 0;
    WORD width = 0;
    WORD height = 0;
};

class CFontCacheMap {
public:
    static constexpr int kFormatNone = 2;

    CFontCacheMap(int page, int width, int height);
    ~CFontCacheMap() { Destroy(); }
    CFontCacheMap(const CFontCacheMap&) = delete;
    CFontCacheMap& operator=(const CFontCacheMap&) = delete;

    // True when the page texture exists.
    bool Create(C3DDevice* device);
    // The cell index, or -1 when the page is full; the cell's count rises.
    int Acquire(WCHAR code);
    void Release(int cell);
    void RenderPending();
    void GetGlyphUV(int cell, float uv[4]) const;
    void Destroy();

    int GetPage() const { return m_nPage; }
    int GetCellCount() const { return m_nColumns * m_nRows; }
    int GetFormatIndex() const { return m_nFormat; }
    const CFontCacheElement* GetElement(int cell) const;
    INT_PTR GetPendingCount() const { return m_pending.GetCount(); }
    INT_PTR GetReleasedCount() const { return m_released.GetCount(); }
    CTextureElement& GetTexture() { return m_texture; }
    // Locks of the page texture so far (one per frame with new glyphs).
    DWORD GetLockCount() const { return m_dwLocks; }

private:
    POINT CellOrigin(int cell) const;

    int m_nPage;
    CFontCacheElement* m_pElements = nullptr;
    int m_nFormat = kFormatNone;
    int m_nWidth, m_nHeight;
    int m_nColumns = 0, m_nRows = 0;
    CList<CFontCacheElement*, CFontCacheElement*> m_free;
    CMap<WORD, WORD, CFontCacheElement*, CFontCacheElement*> m_released;
    CMap<WORD, WORD, CFontCacheElement*, CFontCacheElement*> m_inUse;
    CMap<WORD, WORD, CFontCacheElement*, CFontCacheElement*> m_pending{10};
    CTextureElement m_texture;
    DWORD m_dwLocks = 0;
};

// The font sampling option (0 to 10) that widens the right and bottom
// texture coordinates of every glyph by 0.05 pixel per step.
void SetGlyphSampling(int sampling);
int GetGlyphSampling();

// The text cache.
CTypedPtrArray<CPtrArray, CFontCacheMap*>& GetFontCache();
bool CreateFontCachePages(C3DDevice* device);
void StepFontCache();
int AcquireGlyph(WCHAR code);
void ReleaseGlyph(int page, int cell);
void GetGlyphUV(int page, int cell, float uv[4]);
CTextureElement* GetGlyphPageTexture(int page);
void DestroyFontCachePages();

// The name-plate cache.
struct CNamePlateFontCache {
    CFontCacheMap* page = nullptr;
    ~CNamePlateFontCache();
};
CNamePlateFontCache& GetNamePlateFontCache();
bool CreateNamePlateFontCache(C3DDevice* device);
void StepNamePlateFontCache();
int AcquireNamePlateGlyph(WCHAR code);
void ReleaseNamePlateGlyph(int cell);
void GetNamePlateGlyphUV(int cell, float uv[4]);
CTextureElement* GetNamePlateTexture();
void DestroyNamePlateFontCache();
