// The part table of a grid cell or a list row: the 2D primitives ("parts")
// an item builds in its control's item list, each at an offset from the
// item's rectangle. The grid items and the list rows keep one each and lay
// their parts out through it.
#pragma once

#include "draw2d/drawprimitive.h"
#include "mfc/collections.h"

// One row of a derived item's static part table.
struct SPartDef {
    LONG x, y;
    DWORD flags;
};

// A part: its primitive (null while not built), its offset and its flags.
struct SItemPart {
    CDrawPrimitive* primitive = nullptr;
    LONG x = 0, y = 0;
    DWORD flags = 0;
};

class CItemParts {
public:
    enum : DWORD {
        PART_BOTTOM_RIGHT = 1,  // the offset places the part's bottom-right corner
        PART_MOVES = 2,         // a grid part shifted by (+2, +2) while shown selected
        PART_HITTEST = 4,       // a grid part that counts for hit testing
    };

    // The table becomes n parts with the offsets and flags of the rows, none
    // built.
    void SetPrims(const SPartDef* table, int n);
    // Every part forgets its primitive (nothing is released).
    void ClearPrims();
    // The place of part i for an item at the rectangle; an index outside
    // the table raises CInvalidArgException.
    POINT GetPrimPos(const RECT& box, int i) const;
    SItemPart& GetPrim(int i) { return m_parts.GetAt(i); }
    const SItemPart& GetPrim(int i) const { return m_parts.GetAt(i); }
    int GetCount() const { return static_cast<int>(m_parts.GetSize()); }
    // Moves every built part to its place for the rectangle; 1 when some
    // part was moved, 0 when none is built.
    int Place(const RECT& box);
    // Removes every built part from the list with release.
    void Remove(CDrawPrimitiveLink* list);
    // Moves the built parts with the flag by (dx, dy).
    void OffsetFlagged(DWORD flag, int dx, int dy);
    // The number of built parts.
    int GetBuiltCount() const;

private:
    CArray<SItemPart, const SItemPart&> m_parts;
};

// The width in pixels of a text in the game's image font.
int MeasureTextWidth(const WCHAR* text);
