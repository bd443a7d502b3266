// The children that show the player's skills inside an owner window.
//
// CSelectDisplayChild is a scrolling child whose items stand freely, each at
// its own place in a content plane that scrolls horizontally. Only the items
// in view hold draw primitives. It draws a press frame and, in cursor mode,
// a cursor frame; the arrow keys move the cursor by the items' geometry; it
// tells its parent of clicks (code 0), cursor moves (code 1) and hover
// changes (code 2) as queued window commands with the item's data.
//
// CDisplaySkillChild lays a skill array out as a skill tree, each skill at
// the place its skill table record gives; a skill the table lacks gets no
// item. CListSkillChild shows the same array as rows (icon, mark, name,
// rank and experience).
#pragma once

#include <memory>
#include <vector>

#include "draw2d/brushes.h"
#include "game/model/skillinfo.h"
#include "ui/itemview.h"
#include "ui/ryscroll.h"
#include "ui/selectlist.h"

class CDrawPrimitive;

class CSelectDisplayItem {
public:
    enum : DWORD { FLAG_SELECTED = 0x10000, FLAG_DISABLED = 0x20000 };
    enum { UP = 0, DOWN = 1, LEFT = 2, RIGHT = 3 };

    // The item's rectangle (content coordinates, before margins) and the
    // size of its frames.
    CSelectDisplayItem(const RECT& rect, SIZE frame);
    virtual ~CSelectDisplayItem() = default;
    CSelectDisplayItem(const CSelectDisplayItem&) = delete;
    CSelectDisplayItem& operator=(const CSelectDisplayItem&) = delete;

    virtual void RemoveParts() = 0;
    // Builds or moves the parts for the placed rectangle.
    virtual void Place(const RECT& placed, CRyDrawLink* list);
    // The content point is on the item.
    virtual BOOL HitTest(POINT content) const = 0;
    virtual void OnHover() {}
    virtual void Select() { m_dwFlags |= FLAG_SELECTED; }
    virtual void Deselect() { m_dwFlags &= ~FLAG_SELECTED; }

    DWORD GetData() const { return m_dwData; }
    void SetData(DWORD data) { m_dwData = data; }
    const RECT& GetRect() const { return m_rcPlaced; }
    void SetRect(const RECT& rect) { m_rcPlaced = rect; }
    // The placed rectangle on the screen; FALSE when never placed.
    BOOL GetScreenRect(RECT* out) const;
    BOOL IsSelected() const { return (m_dwFlags & FLAG_SELECTED) != 0; }
    BOOL IsDisabled() const { return (m_dwFlags & FLAG_DISABLED) != 0; }
    void SetDisabled(BOOL disabled)
    {
        m_dwFlags = disabled ? (m_dwFlags | FLAG_DISABLED) : (m_dwFlags & ~FLAG_DISABLED);
    }
    const int* GetNeighbours() const { return m_neighbours; }
    SIZE GetExtent() const { return m_extent; }
    SIZE GetFrameSize() const { return m_frame; }
    POINT GetBase() const { return m_base; }
    CRyDrawLink* GetList() const { return m_pList; }

protected:
    RECT m_rcPlaced;
    DWORD m_dwData = 0;
    CRyDrawLink* m_pList = nullptr;
    SIZE m_extent;
    SIZE m_frame;
    POINT m_base;
    DWORD m_dwFlags = 0;
    int m_neighbours[4] = {-1, -1, -1, -1};
};

// The owned items in their order; an item loses its parts before it goes.
class CSelectDisplayItemList {
public:
    ~CSelectDisplayItemList() { DeleteAll(); }
    void Add(CSelectDisplayItem* item) { m_items.emplace_back(item); }
    void DeleteItem(CSelectDisplayItem* item);
    void DeleteAll();
    // The item at the index; null outside.
    CSelectDisplayItem* GetAt(int index) const;
    CSelectDisplayItem* FindByData(DWORD data) const;
    int IndexOf(const CSelectDisplayItem* item) const;
    int GetCount() const { return int(m_items.size()); }

private:
    std::vector<std::unique_ptr<CSelectDisplayItem>> m_items;
};

class CSelectDisplayChild : public CItemViewWindow {
    DECLARE_DYNAMIC(CSelectDisplayChild)
public:
    enum : DWORD {
        STYLE_SCROLL = 0x10000,
        STYLE_NO_BACKGROUND = 0x20000,
        STYLE_CURSOR = 0x40000,
        STYLE_LOCKED = 0x80000
    };
    enum { CODE_CLICK = 0, CODE_CURSOR = 1, CODE_HOVER = 2 };
    enum { SCROLL_ID = 13000 };
    static constexpr D3DCOLOR kFrameColour = 0xFF0BD2AA;

    explicit CSelectDisplayChild(int lineStep = 32) : m_nLineStep(lineStep) {}
    ~CSelectDisplayChild() override;

    using CRyBaseWindow::Create;
    BOOL CreateChild(const RECT& rect, DWORD style, int id, CDxWindow* parent);

    // Takes ownership of the item.
    void AddItem(CSelectDisplayItem* item);
    void RemoveItem(CSelectDisplayItem* item);
    int RemoveItemByData(DWORD data);
    void RemoveAllItems();

    int GetCount() const { return m_items.GetCount(); }
    int GetCursorIndex() const { return m_nCursor; }
    CSelectDisplayItem* GetCursorItem() const { return IsValidIndex(m_nCursor) ? m_items.GetAt(m_nCursor) : nullptr; }
    BOOL IsCursorItem(const CSelectDisplayItem* item) const { return item && item == GetCursorItem(); }
    int IndexOf(const CSelectDisplayItem* item) const { return m_items.IndexOf(item); }
    BOOL IsValidIndex(int index) const { return index >= 0 && index < GetCount(); }
    CSelectDisplayItem* GetItemAt(int index) const { return m_items.GetAt(index); }
    CSelectDisplayItem* ItemAtPoint(POINT client) const;
    BOOL IsPointOnItem(const CSelectDisplayItem* item, POINT client) const;
    RECT GetItemScreenRect(DWORD data) const;
    int GetScrollPos() const { return m_scroll.HasParentOrChild() ? m_scroll.GetPos() : 0; }
    CRyScrollH* GetScrollBar() { return m_scroll.HasParentOrChild() ? &m_scroll : nullptr; }
    // The largest right edge of the items plus both margins (0 without
    // items).
    int GetContentWidth() const;

    void SetCursor(int index);
    // The item with the largest bottom edge, then the smaller left edge,
    // then the earlier; -1 without items.
    int PickStartItem() const;
    void MoveCursor(int direction);
    // The index the cursor would move to in the direction.
    int FindTarget(int direction) const;
    void ScrollToCursor();
    void CancelPress();
    void SetMargins(int top, int bottom, int left, int right, int inflate);

    CSelectDisplayItem* GetHoveredItem() const { return m_pHovered; }
    CSelectDisplayItem* GetPressedItem() const { return m_pPressed; }
    const CSelectWordFrameBrush& GetCursorFrame() const { return m_cursorFrame; }
    const CSelectWordFrameBrush& GetPressFrame() const { return m_pressFrame; }
    BOOL IsLayoutDirty() const { return m_bDirty; }

    void OnDestroy() override;
    void OnDraw() override;
    void OnUpdate(DWORD ms) override;
    void OnMove(int moved, int resized) override;
    int OnLButtonDblClk(UINT flags, POINT point) override;
    int OnLButtonDown(UINT flags, POINT point) override;
    int OnLButtonUp(UINT flags, POINT point) override;
    int OnMouseMove(UINT flags, POINT point) override;
    int OnKeyDown(UINT key, UINT repeat, UINT flags) override;
    void OnHoverChange(int over) override;
    void OnCreate() override;
    void OnSize(int moved, int resized) override;
    void OnHScroll(int id) override;
    void BuildFrame() override;
    void ReleaseDrawLinks() override;
    virtual void UpdateScrollBars();
    virtual void OnHoverItem(CSelectDisplayItem*) {}

protected:
    void CancelHover() override { CancelPress(); }
    BOOL IsCursorMode() const { return (m_dwStyle & STYLE_CURSOR) != 0; }
    BOOL IsLocked() const { return (m_dwStyle & STYLE_LOCKED) != 0; }
    void Notify(int code, DWORD value);
    void NotifyHover(CSelectDisplayItem* item);
    RECT FrameRect(const CSelectDisplayItem& item) const;
    void UpdatePressFrame();
    void UpdateCursorFrame();
    void CreateScrollBar();
    void PlaceContentList();

private:
    CSelectDisplayItemList m_items;
    CRyScrollH m_scroll;
    CSelectWordFrameBrush m_cursorFrame;
    CSelectWordFrameBrush m_pressFrame;
    CSelectDisplayItem* m_pHovered = nullptr;
    CSelectDisplayItem* m_pPrevHovered = nullptr;
    CSelectDisplayItem* m_pPressed = nullptr;
    int m_nCursor = -1;
    int m_nLineStep;
    int m_nLeft = 8, m_nTop = 8, m_nRight = 8, m_nBottom = 8;
    int m_nInflate = 4;
    BOOL m_bDirty = TRUE;
};

// A skill of the tree: frame, icon, kind mark, the unlearned overlay and the
// two marks; its data is the skill's index in the child's array.
class CDisplaySkillItem : public CSelectDisplayItem {
public:
    enum { PART_FRAME, PART_ICON, PART_KIND, PART_OVERLAY, PART_MARK1, PART_MARK2, PART_COUNT };
    CDisplaySkillItem(const RECT& rect, const CSkillInfoItem* skill, int kind);
    ~CDisplaySkillItem() override { CDisplaySkillItem::RemoveParts(); }
    void RemoveParts() override;
    void Place(const RECT& placed, CRyDrawLink* list) override;
    BOOL HitTest(POINT content) const override;
    void Select() override;
    void Deselect() override;
    const CSkillInfoItem& GetSkill() const { return *m_pSkill; }
    CDrawPrimitive* GetPart(int part) const { return m_parts[part]; }

private:
    void MoveFaces(int d);

    const CSkillInfoItem* m_pSkill;
    int m_nKind;
    CDrawPrimitive* m_parts[PART_COUNT] = {};
    POINT m_offsets[PART_COUNT] = {};
};

class CDisplaySkillChild : public CSelectDisplayChild {
    DECLARE_DYNAMIC(CDisplaySkillChild)
public:
    CDisplaySkillChild() = default;
    ~CDisplaySkillChild() override;
    // Items for a copy of the array; the scroll bar takes the position
    // (clamped to its range).
    void SetSkills(const CSkillInfoItemArray& skills, int scrollPos);
    const CSkillInfoItemArray& GetSkills() const { return m_skills; }
    // The skill of the cursor item; null for none.
    const CSkillInfoItem* GetCursorSkill() const;
    void OnHoverItem(CSelectDisplayItem* item) override;

private:
    void BuildItems();
    CSkillInfoItemArray m_skills;
};

class CListSkillChild;

class CListSkillItem : public CSelectListItem {
public:
    enum : DWORD { ID_TIP = 0x10000000u };
    CListSkillItem(CListSkillChild& owner, const CSkillInfoItem* skill);
    void BuildParts(const RECT& rect, CRyDrawLink* list) override;
    void OnHover() override;
    const CSkillInfoItem& GetSkill() const { return *m_pSkill; }
    // The tooltip text of a part's user value; empty for none.
    CString PartTipText(DWORD user) const;

private:
    CListSkillChild& m_owner;
    const CSkillInfoItem* m_pSkill;
};

class CListSkillChild : public CListBaseChild {
    DECLARE_DYNAMIC(CListSkillChild)
public:
    enum { MIN_ROW_WIDTH = 416 };
    CListSkillChild() : CListBaseChild(28) {}
    ~CListSkillChild() override { EndFromDestructor(); }
    void SetSkills(const CSkillInfoItemArray& skills);
    const CSkillInfoItemArray& GetSkills() const { return m_skills; }
    const CSkillInfoItem* SelectedSkill() const;
    static int RowWidth(const CSkillInfoItem& skill);

private:
    CSkillInfoItemArray m_skills;
};

// The name of a skill in the game core's skill table; empty when absent.
CString SkillTableName(DWORD skillId);
