/*
 * Keeps a list of text entries, lays them out in rows and reports mouse activity to the parent as
 * posted commands. Adding, deleting or resizing recomputes the row rectangles and the scroll
 * range, then sets a dirty flag; OnUpdate rebuilds the visible texts when it finds that flag. The
 * timer and mouse handlers turn the cursor into list content coordinates to find an entry, so hit
 * testing and drawing share the same rectangles. Choosing and closing only notify the owner, which
 * decides what happens to the window.
 */
#include "ui/rycombobox.h"

#include <algorithm>

#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CRyComboBox, CItemViewWindow)

int CalcComboListHeight(int n)
{
    // A negative count is treated as zero. Five rows give 80 + 16 + 16 = 112 pixels, one row gives
    // 32, and an empty list still has its 16 pixels of margin.
    const int rows = n < 0 ? 0 : n;
    return 16 * rows + 4 * std::max(rows - 1, 0) + 16;
}

// Called from this destructor, while the class's members and overrides are still in place.
CRyComboBox::~CRyComboBox() { EndFromDestructor(); }

BOOL CRyComboBox::Create(const RECT& rect, DWORD style, int id, CDxWindow* owner)
{
    m_nCount = static_cast<int>(m_items.size());
    m_nSelection = -1;
    m_bDirty = 1;
    m_pHovered = nullptr;
    // The requested size is kept as the lower limit for FitWidth and as the height ResizeToFit
    // restores.
    m_nCreatedWidth = rect.right - rect.left;
    m_nCreatedHeight = rect.bottom - rect.top;
    // Entries added before the window exists widen it to their texts.
    RECT r = rect;
    r.right = r.left + FitWidth();
    return CDxWindow::Create(r, MODE_TOP, style, id, owner);
}

// The command carries the list's id, the code and a value. Without a parent it is dropped.
void CRyComboBox::Notify(int code, DWORD value)
{
    if (m_pParent) m_pParent->PostCommand(m_nId, code, static_cast<int>(value));
}

// ---- Entries ----------------------------------------------------------------------------------

int CRyComboBox::AddString(const WCHAR* text, D3DCOLOR colour, DWORD data)
{
    // Entries are held by pointer, so their addresses stay put when the vector grows and
    // m_pHovered remains valid after an addition.
    auto item = std::make_unique<CRyComboItem>();
    item->data = data;
    item->colour = colour;
    item->text = text ? text : u"";
    item->textWidth = MeasureTextWidth(item->text.GetString());
    // A provisional rectangle: LayoutItems below sets the final one. The text is measured just
    // once, here.
    item->rect = RECT{4, 0, item->textWidth + 8, 0};
    m_items.push_back(std::move(item));
    const int index = m_nCount;
    m_nCount = static_cast<int>(m_items.size());
    LayoutItems();
    ResizeToFit();
    UpdateScrollBars();
    m_bDirty = 1;
    return index;
}

int CRyComboBox::SetItemEnabled(int index, BOOL enabled)
{
    // The unsigned comparison rejects negative indexes too, as -1 turns into the largest unsigned
    // value.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(m_nCount)) return 0;
    m_items[static_cast<std::size_t>(index)]->enabled = enabled;
    m_bDirty = 1;
    return 1;
}

int CRyComboBox::DeleteString(int index)
{
    if (static_cast<unsigned>(index) < static_cast<unsigned>(m_nCount)) {
        // The hover pointer has to be cleared before erase frees the entry. An index out of range
        // removes nothing, but the layout is still refreshed and the unchanged count returned.
        if (m_pHovered == m_items[static_cast<std::size_t>(index)].get()) m_pHovered = nullptr;
        m_items.erase(m_items.begin() + index);
        if (m_nSelection == index) m_nSelection = -1;
        m_nCount = static_cast<int>(m_items.size());
    }
    LayoutItems();
    ResizeToFit();
    UpdateScrollBars();
    m_bDirty = 1;
    return m_nCount;
}

void CRyComboBox::ResetContent()
{
    while (m_nCount > 0) DeleteString(0);
    UpdateScrollBars();
    m_bDirty = 1;
}

const CRyComboItem* CRyComboBox::GetItem(int index) const
{
    return static_cast<unsigned>(index) < static_cast<unsigned>(m_nCount)
               ? m_items[static_cast<std::size_t>(index)].get()
               : nullptr;
}

// ---- Layout --------------------------------------------------------------------------------------

void CRyComboBox::LayoutItems()
{
    LONG viewWidth = -1;
    if (m_pItemList) {
        const RECT v = m_pItemList->GetOriginRect();
        viewWidth = std::max<LONG>(0, (v.right - v.left) - 2 * INSET);
    }
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        CRyComboItem& item = *m_items[i];
        item.rect.top = INSET + ROW_PITCH * static_cast<LONG>(i);
        item.rect.bottom = item.rect.top + 16;
        item.rect.left = INSET;
        // Once the item list exists, rows span its view, so a click beside a short text still
        // hits. Before that, the measured text width is used, which lets Create size the window.
        item.rect.right = viewWidth >= 0 ? viewWidth + INSET : item.textWidth + INSET;
    }
}

LONG CRyComboBox::FitWidth() const
{
    LONG width = m_nCreatedWidth;
    // The 32 pixels are added to the row's width: a 90-pixel text entered before creation asks for
    // 122, which replaces a created width of 100.
    for (const auto& item : m_items) width = std::max<LONG>(width, item->rect.right - item->rect.left + 32);
    return width;
}

void CRyComboBox::ResizeToFit()
{
    const LONG width = FitWidth();
    // Nothing happens before the window exists or while the created width is enough. Otherwise the
    // top left corner stays and the height returns to the created one.
    if (width <= m_nCreatedWidth || !HasParentOrChild()) return;
    SetWindowRect(RECT{m_rcWindow.left, m_rcWindow.top, m_rcWindow.left + width, m_rcWindow.top + m_nCreatedHeight});
}

void CRyComboBox::UpdateScrollBars()
{
    if (!m_pItemList || !m_pFrameList) return;
    RECT r;
    GetClientScreenRect(&r);
    // The frame covers the client area left of the bar, and the entries lie INSET inside it. The
    // max calls keep a very small window from giving inverted rectangles.
    r.right = std::max(r.left, r.right - SCROLL_WIDTH);
    m_pFrameList->SetScreenRect(r);
    RECT inner = r;
    InflateRect(&inner, -INSET, -INSET);
    inner.right = std::max(inner.left, inner.right);
    inner.bottom = std::max(inner.top, inner.bottom);
    m_pItemList->SetScreenRect(inner);
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    if (m_scroll.HasParentOrChild()) {
        m_scroll.SetWindowRect(RECT{cw - SCROLL_WIDTH, 0, cw, ch});
        // The range ends INSET below the last row: five rows end at 100, giving 104. A client
        // height of 112 leaves an inner height of 104 as well, so they just fit.
        const int range = m_items.empty() ? 0 : static_cast<int>(m_items.back()->rect.bottom) + INSET;
        m_scroll.SetRange(range, inner.bottom - inner.top);
    }
    // Read after SetRange, so the origin follows the position the bar has with its new range.
    m_pItemList->SetOriginXY(0, m_scroll.HasParentOrChild() ? m_scroll.GetPos() : 0);
}

// ---- Hover and drawing ------------------------------------------------------------------------------

CRyComboItem* CRyComboBox::ItemUnderCursor() const
{
    if (!m_pItemList) return nullptr;
    const POINT cursor = GetCursorManager().GetClientPosition();
    const RECT screen = m_pItemList->GetScreenRect();
    // The cursor is made relative to the list and then shifted by the scroll origin. With the
    // list's top at 100, a cursor at 130 and an origin of 20, y becomes 50, inside row 2. The gaps
    // between rows match no entry.
    const POINT content = m_pItemList->AddOrigin(POINT{cursor.x - screen.left, cursor.y - screen.top});
    for (const auto& item : m_items)
        if (PtInRect(&item->rect, content)) return item.get();
    return nullptr;
}

void CRyComboBox::TrackHover()
{
    CRyComboItem* item = ItemUnderCursor();
    // Only a change is posted, so a resting mouse does not flood the owner. Leaving the entries
    // sends value 0, the same as an entry whose data is 0.
    if (item == m_pHovered) return;
    m_pHovered = item;
    Notify(CODE_HOVER, item ? item->data : 0);
}

void CRyComboBox::OnTimer(DWORD ms)
{
    CItemViewWindow::OnTimer(ms);
    CRyComboItem* item = ItemUnderCursor();
    if (m_pHoverBrush) {
        if (item) {
            RECT r = item->rect;
            // The highlight reaches 2 pixels beyond the row on each side, half of the gap to its
            // neighbour.
            InflateRect(&r, 2, 2);
            m_pHoverBrush->SetRectColour(r, kHoverColour);
        }
        m_pHoverBrush->SetVisible(item != nullptr);
    }
    TrackHover();
}

void CRyComboBox::OnUpdate(DWORD ms)
{
    CItemViewWindow::OnUpdate(ms);
    if (!m_bDirty || !m_pItemList) return;
    // The texts share an id, so they can be removed together while the hover brush in the same
    // list stays.
    m_pItemList->RemoveById(kTextId, TRUE);
    const RECT view = m_pItemList->GetOriginRect();
    for (const auto& item : m_items) {
        RECT meet;
        // Rows outside the view get no text, which is why scrolling has to set the dirty flag as
        // well.
        if (!IntersectRect(&meet, &item->rect, &view)) continue;
        D3DCOLOR colour = item->colour;
        if (!item->enabled) {
            // A disabled entry turns grey at half its red value, with alpha kept: 0xFFFFFFFF
            // becomes 0xFF7F7F7F.
            const DWORD half = ((colour >> 16) & 0xFF) / 2;
            colour = (colour & 0xFF000000) | (half << 16) | (half << 8) | half;
        }
        CImageFont* text =
            m_pItemList->AddTextAt(item->text.GetString(), POINT{item->rect.left, item->rect.top}, 3, colour, -1);
        if (text) text->SetId(kTextId);
    }
    m_bDirty = 0;
}

void CRyComboBox::DrawUnderItems() { DrawList(m_pFrameList); }

// ---- Mouse and closing ----------------------------------------------------------------------------------

int CRyComboBox::OnLButtonDown(UINT, POINT point)
{
    // The hover is refreshed first because the mouse may have moved since the last timer tick. A
    // press on a gap or a disabled entry is consumed without a report.
    TrackHover();
    CRyComboItem* item = m_pHovered;
    const RECT client{0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top};
    if (!item && !PtInRect(&client, point)) {
        Close(0);
    } else if (m_pParent && item && item->enabled) {
        PlaySoundEffect(1536, 0);
        Notify(CODE_CHOOSE, item->data);
    }
    return 1;
}

int CRyComboBox::OnLButtonUp(UINT, POINT)
{
    // The release counts only if the cursor is still on the entry last tracked, and that entry is
    // enabled.
    if (m_pParent && m_pHovered && m_pHovered->enabled && ItemUnderCursor() == m_pHovered)
        Notify(CODE_CHOOSE, m_pHovered->data);
    return 1;
}

// Destroys nothing itself: it plays a sound and posts CODE_CLOSE, leaving the window to its owner.
int CRyComboBox::Close(int)
{
    PlaySoundEffect(1537, 0);
    Notify(CODE_CLOSE, 0);
    return 1;
}

void CRyComboBox::OnVScroll(int id)
{
    if (id != SCROLL_ID || !m_pItemList) return;
    m_pItemList->SetOriginXY(0, m_scroll.GetPos());
    m_bDirty = 1;
}

// ---- Life cycle ------------------------------------------------------------------------------------------

void CRyComboBox::OnCreate()
{
    // Both lists are made before the base's OnCreate, since BuildFrame and UpdateScrollBars cannot
    // finish their work without them.
    m_pItemList = MakeClientList(*this);
    m_pFrameList = MakeClientList(*this);
    CRyBaseWindow::OnCreate();
    const LONG cw = m_rcClient.right - m_rcClient.left, ch = m_rcClient.bottom - m_rcClient.top;
    MakeScrollBar(m_scroll, RECT{cw - SCROLL_WIDTH, 0, cw, ch}, SCROLL_ID, SScrollInfo{0, 0, 0, ROW_PITCH});
    m_pHoverBrush = new CSelectWordBrush;
    // The one reference taken is for the list; m_pHoverBrush is just a borrowed pointer for moving
    // and showing the brush.
    m_pHoverBrush->AddRef();
    m_pItemList->Insert(m_pHoverBrush, 2);
    m_pHoverBrush->SetColour(kHoverColour);
    m_pHoverBrush->SetVisible(FALSE);
}

void CRyComboBox::BuildFrame()
{
    SetFrameBrush(0, 0xFFFFFFFF);
    if (!m_pFrameList) return;
    RECT r = m_pFrameList->GetScreenRect();
    // Moves the screen rectangle to (0, 0), as the brush is placed relative to the list.
    OffsetRect(&r, -r.left, -r.top);
    m_pFrameList->AddWindowBrushInRect(4, r, 1, 0xFFFFFFFF);
}

void CRyComboBox::OnSize(int moved, int resized)
{
    CItemViewWindow::OnSize(moved, resized);
    LayoutItems();
    UpdateScrollBars();
    m_bDirty = 1;
}

void CRyComboBox::OnDestroy()
{
    CItemViewWindow::OnDestroy();
    // The entries go with the window, so a later Create starts empty. The count and hover pointer
    // are reset with them, or the pointer would refer to a freed entry.
    m_items.clear();
    m_nCount = 0;
    m_pHovered = nullptr;
}

void CRyComboBox::ReleaseDrawLinks()
{
    CItemViewWindow::ReleaseDrawLinks();
    DeleteWindowList(m_pFrameList);
    // Cleared without a Release, because the button-style second reference was not taken. OnTimer
    // tests the pointer before using it.
    m_pHoverBrush = nullptr;
}
