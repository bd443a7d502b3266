/*
 * Keeps an item's drawn parts in step with its rectangle: each part sits at the rectangle's corner
 * plus an offset from a table. SetPrims lays down the table with nothing built, the item fills in
 * primitives, and PlaceParts stores list and rectangle before moving them. GetScreenRect and
 * RemoveBuiltParts rely on that stored list.
 */
#include "ui/itemparts.h"

#include "draw2d/fontmanager.h"

int MeasureTextWidth(const WCHAR* text)
{
    RECT r{0, 0, 0, 0};
    GetFontManager().MeasureText(text, &r, 0, -1, -1);
    return static_cast<int>(r.right - r.left);
}

void CItemParts::SetPrims(const SPartDef* table, int n)
{
    // Primitives of an earlier table are forgotten here, not released, so they must be removed
    // first. A negative n leaves the table empty.
    m_parts.SetSize(0);
    m_parts.SetSize(n < 0 ? 0 : n);
    for (int i = 0; i < n; ++i) {
        SItemPart& part = m_parts.GetAt(i);
        part.primitive = nullptr;
        part.x = table[i].x;
        part.y = table[i].y;
        part.flags = table[i].flags;
    }
}

void CItemParts::ClearPrims()
{
    for (INT_PTR i = 0; i < m_parts.GetSize(); ++i) m_parts.GetAt(i).primitive = nullptr;
}

POINT CItemParts::GetPrimPos(const RECT& box, int i) const
{
    const SItemPart& part = m_parts.GetAt(i);
    // For a PART_BOTTOM_RIGHT part this is its bottom-right corner, not the top-left that Place
    // computes.
    return POINT{box.left + part.x, box.top + part.y};
}

int CItemParts::Place(const RECT& box)
{
    int moved = 0;
    for (INT_PTR i = 0; i < m_parts.GetSize(); ++i) {
        SItemPart& part = m_parts.GetAt(i);
        if (!part.primitive) continue;
        LONG x = box.left + part.x, y = box.top + part.y;
        // With the box at (100, 50), offset (30, 20) and a 12 by 8 primitive, the top-left becomes
        // (118, 62).
        if (part.flags & PART_BOTTOM_RIGHT) {
            const RECT r = part.primitive->GetRect();
            x -= r.right - r.left;
            y -= r.bottom - r.top;
        }
        part.primitive->MoveTo(x, y);
        moved = 1;
    }
    return moved;
}

void CItemParts::Remove(CDrawPrimitiveLink* list)
{
    for (INT_PTR i = 0; i < m_parts.GetSize(); ++i) {
        SItemPart& part = m_parts.GetAt(i);
        if (!part.primitive) continue;
        // A null list skips the release, yet the pointer is still cleared.
        if (list) list->Remove(part.primitive, TRUE);
        part.primitive = nullptr;
    }
}

void CItemParts::OffsetFlagged(DWORD flag, int dx, int dy)
{
    for (INT_PTR i = 0; i < m_parts.GetSize(); ++i) {
        SItemPart& part = m_parts.GetAt(i);
        if (part.primitive && (part.flags & flag)) part.primitive->Offset(dx, dy);
    }
}

int CItemParts::GetBuiltCount() const
{
    int n = 0;
    for (INT_PTR i = 0; i < m_parts.GetSize(); ++i)
        if (m_parts.GetAt(i).primitive) ++n;
    return n;
}

BOOL CPartedItem::GetScreenRect(RECT* out) const
{
    *out = m_rect;
    if (!m_pList) return FALSE;
    *out = m_pList->LocalToScreenRect(m_rect);
    return TRUE;
}

int CPartedItem::PlaceParts(const RECT& rect, CDrawPrimitiveLink* list)
{
    m_pList = list;
    m_rect = rect;
    return m_parts.Place(rect);
}

void CPartedItem::RemoveBuiltParts()
{
    if (m_pList) m_parts.Remove(m_pList);
}
