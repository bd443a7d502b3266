/*
 * Turns characters into texture cells for two caches that share CFontCacheMap: an array of text
 * pages and a single name-plate page, both held by CGlyphCaches::Current(). Acquire reserves a
 * cell and queues a new character, RenderPending draws the queue into the texture, GetGlyphUV
 * gives the coordinates to draw with, and Release puts the cell back on the free list once its
 * count is 0. The free functions only pick the page and forward to it. A page must be created
 * before it gives out cells, and the step functions must run between acquiring new characters and
 * drawing them.
 */
#include "draw2d/fontcache.h"

#include "draw2d/fontmanager.h"

namespace {

struct SFormatEntry {
    D3DFORMAT format;
};
// Tried in this order; both draw with the font manager.
constexpr SFormatEntry kFormats[2] = {{D3DFMT_A4R4G4B4}, {D3DFMT_A8R8G8B8}};

}  // namespace

CGlyphCaches::~CGlyphCaches()
{
    for (INT_PTR i = 0; i < m_pages.GetSize(); ++i) delete m_pages[i];
    delete m_namePlate.page;
}

int GetGlyphSampling() { return CGlyphCaches::Current().GetSampling(); }

CFontCacheMap::CFontCacheMap(int page, int width, int height)
    : m_nPage(page), m_nWidth(width), m_nHeight(height), m_free((width / 16) * (height / 16) / 4),
      m_released((width / 16) * (height / 16) / 4), m_inUse((width / 16) * (height / 16) / 4)
{}

// Starts from Destroy, so cells acquired earlier become meaningless. A 512 x 512 page gets 32 * 32
// = 1024 cells and hash tables of 1024 * 6 / 5 = 1228 slots.
bool CFontCacheMap::Create(C3DDevice* device)
{
    Destroy();
    m_nColumns = m_nWidth / 16;
    m_nRows = m_nHeight / 16;
    const int cells = m_nColumns * m_nRows;
    m_pElements = new CFontCacheElement[cells > 0 ? cells : 1]();
    for (int i = 0; i < cells; ++i) m_pElements[i].position = m_free.AddTail(&m_pElements[i]);
    const UINT hashSize = static_cast<UINT>(cells * 6 / 5);
    m_released.RemoveAll();
    m_inUse.RemoveAll();
    // The maps are emptied first because InitHashTable may only be called on a map without
    // entries.
    if (hashSize) {
        m_released.InitHashTable(hashSize);
        m_inUse.InitHashTable(hashSize);
    }
    // kFormatNone (2) is one past the last index of kFormats, so it marks that neither format was
    // accepted.
    m_nFormat = kFormatNone;
    for (int i = 0; i < 2; ++i)
        if (device->CheckTextureFormat(kFormats[i].format, 0)) {
            m_nFormat = i;
            break;
        }
    if (m_nFormat != kFormatNone) m_texture.Create(device, m_nWidth, m_nHeight, kFormats[m_nFormat].format);
    return m_texture.GetTexture() != nullptr;
}

const CFontCacheElement* CFontCacheMap::GetElement(int cell) const
{
    if (!m_pElements || cell < 0 || cell >= GetCellCount()) return nullptr;
    return &m_pElements[cell];
}

// Cells are numbered row by row: with 32 columns, cell 70 lies at x = 16 * 6 = 96, y = 16 * 2 =
// 32. m_nColumns is 0 until Create, so callers first make sure the cell exists.
POINT CFontCacheMap::CellOrigin(int cell) const { return POINT{16 * (cell % m_nColumns), 16 * (cell / m_nColumns)}; }

int CFontCacheMap::Acquire(WCHAR code)
{
    if (!m_pElements) return -1;
    CFontCacheElement* e = nullptr;
    if (m_inUse.Lookup(code, e)) {
        // A failed lock in RenderPending empties the queue without drawing, so a cell still
        // undrawn is queued again here.
        if (!e->rendered) m_pending.SetAt(code, e);
    } else if (m_released.Lookup(code, e)) {
        // A revived cell must leave the free list, or the next new character would take it while
        // it is in use. Its picture is still valid, so nothing is queued.
        m_free.RemoveAt(e->position);
        m_released.RemoveKey(code);
        m_inUse.SetAt(code, e);
        e->position = nullptr;
    } else {
        if (m_free.IsEmpty()) return -1;
        e = m_free.RemoveHead();
        // The head of the free list is the cell released longest ago. Its old character must stop
        // being revivable, since the picture is about to be replaced; code 0 means the cell was
        // never used.
        if (e->code) m_released.RemoveKey(e->code);
        e->code = code;
        // The width is measured now, not when drawing, so texture coordinates are right before the
        // glyph is rasterised.
        e->width = static_cast<WORD>(GetFontManager().GetCharSize(code).cx);
        e->height = 16;
        e->position = nullptr;
        e->rendered = FALSE;
        m_inUse.SetAt(code, e);
        m_pending.SetAt(code, e);
    }
    ++e->refCount;
    return static_cast<int>(e - m_pElements);
}

void CFontCacheMap::Release(int cell)
{
    if (!m_pElements || cell < 0 || cell >= GetCellCount()) return;
    CFontCacheElement& e = m_pElements[cell];
    // Without this test the WORD count would wrap to 65535 and the cell would never become free
    // again.
    if (e.refCount == 0) return;  // not in use: nothing to give back
    if (--e.refCount > 0) return;
    m_inUse.RemoveKey(e.code);
    e.position = m_free.AddTail(&e);
    // Only a drawn cell can be revived; one released before its drawing has no picture to reuse.
    if (e.code && e.rendered) m_released.SetAt(e.code, &e);
}

void CFontCacheMap::RenderPending()
{
    if (m_pending.IsEmpty()) return;
    D3DLOCKED_RECT locked{};
    if (m_texture.Lock(&locked, nullptr, 0)) {
        ++m_dwLocks;
        const RECT texture{0, 0, m_nWidth, m_nHeight};
        WORD code = 0;
        CFontCacheElement* e = nullptr;
        for (POSITION pos = m_pending.GetStartPosition(); pos;) {
            m_pending.GetNextAssoc(pos, code, e);
            // A cell released and reassigned before this pass can be queued under two characters.
            // The drawing uses e->code, its current character, and this test skips the second
            // entry.
            if (e->rendered) continue;
            const POINT origin = CellOrigin(static_cast<int>(e - m_pElements));
            const RECT cell{origin.x, origin.y, origin.x + 16, origin.y + 16};
            GetFontManager().DrawGlyphInCell(e->code, locked, texture, cell, kFormats[m_nFormat].format);
            e->rendered = TRUE;
        }
        m_texture.Unlock(0);
    }
    m_pending.RemoveAll();
}

void CFontCacheMap::GetGlyphUV(int cell, float uv[4]) const
{
    const CFontCacheElement* e = GetElement(cell);
    if (!e) {
        uv[0] = uv[1] = uv[2] = uv[3] = 0.0f;
        return;
    }
    const POINT o = CellOrigin(cell);
    const float w = static_cast<float>(m_nWidth), h = static_cast<float>(m_nHeight);
    // The top left corner is inset by half a pixel, the bottom right one moves out by 0 to 0.5.
    // For cell 70 with width 8 and sampling 10 on a 512 page, u runs from 96.5 / 512 to 104.5 /
    // 512.
    const float f = 0.05f * static_cast<float>(GetGlyphSampling());
    uv[0] = (static_cast<float>(o.x) + 0.5f) / w;
    uv[1] = (static_cast<float>(o.y) + 0.5f) / h;
    uv[2] = (static_cast<float>(o.x + e->width) + f) / w;
    uv[3] = (static_cast<float>(o.y + e->height) + f) / h;
}

// The maps and lists hold bare pointers into m_pElements, so all are emptied with it. The column
// and row counts stay, which is why Acquire and Release test m_pElements as well.
void CFontCacheMap::Destroy()
{
    delete[] m_pElements;
    m_pElements = nullptr;
    m_texture.Release();
    m_free.RemoveAll();
    m_released.RemoveAll();
    m_inUse.RemoveAll();
    m_pending.RemoveAll();
}

// ---------------------------------------------------------------------------
// The text cache

CTypedPtrArray<CPtrArray, CFontCacheMap*>& GetFontCache() { return CGlyphCaches::Current().GetPages(); }

bool CreateFontCachePages(C3DDevice* device)
{
    DestroyFontCachePages();
    auto& pages = GetFontCache();
    pages.SetSize(2);
    for (int i = 0; i < 2; ++i) pages[i] = new CFontCacheMap(i, 512, 512);
    for (int i = 0; i < 2; ++i)
        if (!pages[i]->Create(device)) return false;
    return true;
}

void StepFontCache()
{
    auto& pages = GetFontCache();
    for (INT_PTR i = 0; i < pages.GetSize(); ++i) pages[i]->RenderPending();
}

// Earlier pages are tried first, and cell 5 of page 1 gives 1 << 16 | 5 = 65541. A character can
// hold cells on both pages, so a release must name the page it came from.
int AcquireGlyph(WCHAR code)
{
    auto& pages = GetFontCache();
    for (INT_PTR i = 0; i < pages.GetSize(); ++i) {
        const int cell = pages[i]->Acquire(code);
        if (cell >= 0) return static_cast<int>(i) << 16 | cell;
    }
    return -1;
}

void ReleaseGlyph(int page, int cell)
{
    auto& pages = GetFontCache();
    if (page >= 0 && page < pages.GetSize()) pages[page]->Release(cell);
}

void GetGlyphUV(int page, int cell, float uv[4])
{
    auto& pages = GetFontCache();
    if (page >= 0 && page < pages.GetSize()) {
        pages[page]->GetGlyphUV(cell, uv);
    } else {
        uv[0] = uv[1] = uv[2] = uv[3] = 0.0f;
    }
}

CTextureElement* GetGlyphPageTexture(int page)
{
    auto& pages = GetFontCache();
    if (pages.GetSize() == 0) return nullptr;
    if (page < 0 || page >= pages.GetSize()) page = 0;
    return &pages[page]->GetTexture();
}

void DestroyFontCachePages()
{
    auto& pages = GetFontCache();
    for (INT_PTR i = 0; i < pages.GetSize(); ++i) delete pages[i];
    pages.SetSize(0);
}

// ---------------------------------------------------------------------------
// The name-plate cache

CNamePlateFontCache& GetNamePlateFontCache() { return CGlyphCaches::Current().GetNamePlate(); }

bool CreateNamePlateFontCache(C3DDevice* device)
{
    DestroyNamePlateFontCache();
    CNamePlateFontCache& cache = GetNamePlateFontCache();
    cache.page = new CFontCacheMap(0, 256, 256);
    return cache.page->Create(device);
}

void StepNamePlateFontCache()
{
    if (CFontCacheMap* page = GetNamePlateFontCache().page) page->RenderPending();
}

int AcquireNamePlateGlyph(WCHAR code)
{
    CFontCacheMap* page = GetNamePlateFontCache().page;
    return page ? page->Acquire(code) : -1;
}

void ReleaseNamePlateGlyph(int cell)
{
    if (CFontCacheMap* page = GetNamePlateFontCache().page) page->Release(cell);
}

void GetNamePlateGlyphUV(int cell, float uv[4])
{
    if (CFontCacheMap* page = GetNamePlateFontCache().page) {
        page->GetGlyphUV(cell, uv);
    } else {
        uv[0] = uv[1] = uv[2] = uv[3] = 0.0f;
    }
}

CTextureElement* GetNamePlateTexture()
{
    CFontCacheMap* page = GetNamePlateFontCache().page;
    return page ? &page->GetTexture() : nullptr;
}

void DestroyNamePlateFontCache()
{
    CNamePlateFontCache& cache = GetNamePlateFontCache();
    delete cache.page;
    cache.page = nullptr;
}
