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

// An item of a grid or list control: its parts, the list they live in, its
// flags, the owner's 32-bit key (sent with every notification about the
// item) and its rectangle in content coordinates.
class CPartedItem {
public:
    enum : DWORD { FLAG_SHOWN = 0x10000, FLAG_DISABLED = 0x20000 };
    using SPrim = SItemPart;

    CPartedItem() = default;
    CPartedItem(const CPartedItem&) = delete;
    CPartedItem& operator=(const CPartedItem&) = delete;
    virtual ~CPartedItem() = default;

    void SetPrims(const SPartDef* table, int n) { m_parts.SetPrims(table, n); }
    void ClearPrims() { m_parts.ClearPrims(); }
    // An index outside the table raises CInvalidArgException.
    void GetPrimPos(POINT* out, int i) const { *out = m_parts.GetPrimPos(m_rect, i); }
    SPrim& GetPrim(int i) { return m_parts.GetPrim(i); }
    int GetBuiltPartCount() const { return m_parts.GetBuiltCount(); }
    // The rectangle in screen coordinates through the draw list; 0 (and the
    // rectangle as it is) when the item was never placed.
    BOOL GetScreenRect(RECT* out) const;

    DWORD GetUserData() const { return m_dwUser; }
    void SetUserData(DWORD value) { m_dwUser = value; }
    DWORD GetFlags() const { return m_dwFlags; }
    BOOL IsDisabled() const { return (m_dwFlags & FLAG_DISABLED) != 0; }
    void SetDisabled(BOOL on) { m_dwFlags = on ? (m_dwFlags | FLAG_DISABLED) : (m_dwFlags & ~FLAG_DISABLED); }
    CDrawPrimitiveLink* GetDrawList() const { return m_pList; }

protected:
    // Keeps the rectangle and the list and moves the built parts there; 1
    // when some part moved.
    int PlaceParts(const RECT& rect, CDrawPrimitiveLink* list);
    // Every built part leaves the list with release.
    void RemoveBuiltParts();

    CDrawPrimitiveLink* m_pList = nullptr;
    DWORD m_dwFlags = 0;
    DWORD m_dwUser = 0;
    RECT m_rect = {0, 0, 0, 0};
    CItemParts m_parts;
};

// The width in pixels of a text in the game's image font.
int MeasureTextWidth(const WCHAR* text);
