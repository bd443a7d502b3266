/*
 * Ties a sprite's quad to one item of a still cache. The setters go through TakeStill, which gives
 * back the previous item and asks the cache for the new one, and then they set the rectangle.
 * Update and Draw look the cell up by group and number on each call, so no cell is kept between
 * them.
 */
#include "draw2d/stillsprite.h"

#include <algorithm>

// Clearing m_pCache makes a repeated call do nothing, so one take is not answered by two releases.
void CStillSprite::ReleaseStill()
{
    if (!m_pCache) return;
    m_pCache->ReleaseCachedItem(m_dwGroup, m_dwNumber);
    m_pCache = nullptr;
}

void CStillSprite::TakeStill(CStillCache* cache, DWORD group, DWORD number, const D3DCOLOR colours[4])
{
    // Must come before the assignments: the release needs the cache, group and number of the old
    // item.
    ReleaseStill();
    m_pCache = cache;
    m_dwGroup = group;
    m_dwNumber = number;
    std::copy(colours, colours + 4, m_colours);
    if (cache) cache->GetCachedItem(group, number);
}

void CStillSprite::SetStill(CStillCache* cache, DWORD group, DWORD number, int x, int y, const D3DCOLOR colours[4])
{
    TakeStill(cache, group, number, colours);
    // A null cache gives a 0 by 0 rectangle at x, y.
    const int width = cache ? cache->GetWidth(group, number) : 0;
    const int height = cache ? cache->GetHeight(group, number) : 0;
    CDrawPrimitive::SetRect(x, y, width, height);
}

void CStillSprite::SetStill(CStillCache* cache, DWORD group, DWORD number, int x, int y, D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    SetStill(cache, group, number, x, y, colours);
}

void CStillSprite::SetStillInRect(CStillCache* cache, DWORD group, DWORD number, const RECT& rect,
                                  const D3DCOLOR colours[4])
{
    TakeStill(cache, group, number, colours);
    CDrawPrimitive::SetRect(rect);
}

void CStillSprite::SetStillInRect(CStillCache* cache, DWORD group, DWORD number, const RECT& rect, D3DCOLOR colour)
{
    const D3DCOLOR colours[4] = {colour, colour, colour, colour};
    SetStillInRect(cache, group, number, rect, colours);
}

void CStillSprite::SetStillInRect(CStillCache* cache, DWORD group, DWORD number, int x, int y, int width, int height,
                                  D3DCOLOR colour)
{
    RECT r;
    SetRectPosSize(&r, x, y, width, height);
    SetStillInRect(cache, group, number, r, colour);
}

void CStillSprite::Update(C3DDevice* device, BOOL force)
{
    if (!m_pCache) return;
    SStillCell cell;
    // Without a cell there are no texture coordinates: no quad is built.
    const bool found = m_pCache->GetCell(m_dwGroup, m_dwNumber, &cell);
    WriteQuad(device, force, found ? cell.uv : nullptr, SIZE{}, FALSE);
}

int CStillSprite::Draw(C3DDevice* device, const RECT& listScreen, const RECT&)
{
    SStillCell cell;
    // cell.texture is read below only after GetCell has reported success.
    if (!m_pCache || !m_pCache->GetCell(m_dwGroup, m_dwNumber, &cell)) return 0;
    return DrawQuad(device, listScreen, cell.texture->GetTexture());
}
