/*
 * Runs a popup menu of 16-pixel rows. A caller gets a rectangle from CalcMenuSize, may move it
 * with PlaceAtCursor, passes it to Create and then adds the items. Changes to items only set a
 * redraw flag, and OnTimer lays the flagged ones out. Mouse and keys move m_nSelection through
 * Select, and ExecuteSelected acts on it; selection, choice, closing and hiding are each reported
 * by a direct call of the parent's OnCommand.
 */
#include "ui/popupmenu.h"

#include <algorithm>

#include "draw2d/fontmanager.h"
#include "draw2d/imagefont.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "ui/windowmanager.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"

IMPLEMENT_DYNAMIC(CPopupMenu, CRyBaseWindow)

namespace {

// CalcMenuRect and GetFrameMetrics share these metrics, so the computed size allows for the frame
// the window really has.
constexpr SFrameMetrics kMenuFrame{0, 8, 8, 0, 0};
constexpr DWORD kCheckGraphic = 239;

LONG TextWidth(const WCHAR* text) { return MeasureTextWidth(text); }

}  // namespace

CPopupMenu::~CPopupMenu()
{
    if (HasParentOrChild() && this != CDxWindowManager::GetInstance().GetRootWindow()) Destroy();
    ReleaseDrawLinks();
}

const SFrameMetrics& CPopupMenu::GetFrameMetrics() { return kMenuFrame; }

void CPopupMenu::CalcMenuSize(RECT* out, const SMenuRow* rows, int count)
{
    LONG widest = 0;
    BOOL check = FALSE;
    for (int i = 0; i < count; ++i) {
        if (rows[i].type != CMenuItem::TYPE_PLAIN) check = TRUE;
        // A row without text does not widen the menu, not even by its icon, but it still counts
        // for the height and its type for the check column.
        if (!rows[i].text || !*rows[i].text) continue;
        LONG w = TextWidth(rows[i].text);
        if (rows[i].icon != 0xFFFFFFFF) w += GetGraphicSize(rows[i].icon).cx;
        widest = std::max(widest, w);
    }
    // This menu is never created; it only supplies the default m_nSpacing.
    CPopupMenu menu;
    menu.CalcMenuRect(out, widest, count, check);
}

void CPopupMenu::CalcMenuRect(RECT* out, int widest, int count, BOOL checkColumn)
{
    // The 8 are margins of 4 on both sides and the 16 the check column, matching the x of 4 or 20
    // in LayoutItem. Spacing lies only between rows, so three rows take 48 pixels and two
    // spacings, and an empty menu takes none.
    const LONG width = widest + 2 * kMenuFrame.borderWidth + 8 + (checkColumn ? 16 : 0);
    const LONG height = count * 16 + m_nSpacing * std::max(count - 1, 0) + 2 * kMenuFrame.borderHeight;
    *out = RECT{0, 0, width, height};
}

// The rectangle should start at 0, 0, as CalcMenuRect leaves it, to get its corner at the cursor.
// The cursor comes in screen coordinates and is converted to the main window's when there is one.
void CPopupMenu::PlaceAtCursor(RECT* rect)
{
    POINT p{};
    GetCursorPos(&p);
    if (CWnd* frame = AfxGetMainWnd(); frame && frame->m_hWnd) ::ScreenToClient(frame->m_hWnd, &p);
    OffsetRect(rect, p.x, p.y);
    ClampRectToDesktop(rect);
}

// The members are reset before the window is created, as OnCreate sets the highlight. Items have
// to be added afterwards, or the check column they asked for would be lost.
BOOL CPopupMenu::Create(const RECT& rect, int id, CDxWindow* parent)
{
    m_pHighlight = nullptr;
    m_bCheckColumn = FALSE;
    m_nSelection = -1;
    return CDxWindow::Create(rect, MODE_TOP, 0xD8, id, parent);
}

int CPopupMenu::AddItem(DWORD icon, const WCHAR* text, int commandId, WORD type)
{
    auto item = std::make_unique<CMenuItem>();
    item->icon = icon;
    item->commandId = commandId;
    item->type = type;
    item->text = text ? text : u"";
    m_items.push_back(std::move(item));
    // The first item that is not plain opens the check column for the whole menu. Items laid out
    // before it stand at x 4 and have to move to 20, so all are flagged.
    if (type != CMenuItem::TYPE_PLAIN && !m_bCheckColumn) {
        m_bCheckColumn = TRUE;
        for (auto& it : m_items) it->flags |= CMenuItem::FLAG_REDRAW;
    }
    return GetItemCount();
}

int CPopupMenu::AddItems(const SMenuRow* rows, int count)
{
    for (int i = 0; i < count; ++i) AddItem(rows[i].icon, rows[i].text, rows[i].commandId, rows[i].type);
    return GetItemCount();
}

namespace {

// The rows of the items (no icon: none); they point into the list.
std::vector<SMenuRow> RowsOf(const CMenuItemExList& list)
{
    std::vector<SMenuRow> rows;
    rows.reserve(list.size());
    // Only the low 16 bits of dwFlags become the type.
    for (const CMenuItemEx& item : list)
        rows.push_back({DWORD(item.nIcon), item.strText.GetString(), item.nCommandId, WORD(item.dwFlags & 0xFFFF)});
    return rows;
}

}  // namespace

void CPopupMenu::CalcMenuSizeFromList(RECT* out, const CMenuItemExList& list)
{
    const std::vector<SMenuRow> rows = RowsOf(list);
    CalcMenuSize(out, rows.data(), int(rows.size()));
}

int CPopupMenu::AddItemsFromList(const CMenuItemExList& list)
{
    const std::vector<SMenuRow> rows = RowsOf(list);
    return AddItems(rows.data(), int(rows.size()));
}

// Only the first item with this id is changed, and 0 means there is none. The change shows at the
// next timer tick.
int CPopupMenu::CheckItem(int commandId, BOOL on)
{
    for (auto& item : m_items) {
        if (item->commandId != commandId) continue;
        item->SetChecked(on);
        item->SetRedraw(TRUE);
        return 1;
    }
    return 0;
}

int CPopupMenu::EnableItem(int commandId, BOOL enabled)
{
    for (auto& item : m_items) {
        if (item->commandId != commandId) continue;
        item->SetEnabled(enabled);
        item->SetRedraw(TRUE);
        return 1;
    }
    return 0;
}

// 0 stands for an unchecked item as well as for an unknown id.
int CPopupMenu::IsItemChecked(int commandId) const
{
    for (const auto& item : m_items)
        if (item->commandId == commandId) return (item->flags & CMenuItem::FLAG_CHECKED) ? 1 : 0;
    return 0;
}

// When no item has the id, the output string is left as it was.
int CPopupMenu::GetItemText(std::u16string* out, int commandId) const
{
    for (const auto& item : m_items)
        if (item->commandId == commandId) {
            *out = item->text;
            return 1;
        }
    return 0;
}

// Only a change is reported, so moving the mouse within a row stays silent. -1 hides the highlight
// and reports -1. With a spacing of 4, row 2 puts the highlight at y 40.
void CPopupMenu::Select(int index)
{
    if (index == m_nSelection) return;
    m_nSelection = index;
    if (m_pHighlight) {
        m_pHighlight->SetVisible(index >= 0);
        if (index >= 0) m_pHighlight->MoveTo(0, index * (16 + m_nSpacing));
    }
    const CMenuItem* item = GetSelectedItem();
    Notify(m_nId, CODE_SELECTION, item ? item->commandId : -1);
}

void CPopupMenu::SelectIndex(int index)
{
    if (index >= 0 && index < GetItemCount()) Select(index);
}

// The check against the count also covers an index left over after OnDestroy has emptied the list.
CMenuItem* CPopupMenu::GetSelectedItem() const
{
    return m_nSelection >= 0 && m_nSelection < GetItemCount() ? m_items[static_cast<std::size_t>(m_nSelection)].get()
                                                              : nullptr;
}

int CPopupMenu::GetSelectedId() const
{
    const CMenuItem* item = GetSelectedItem();
    return item ? item->commandId : -1;
}

// The parent's handler runs before this returns, so it may already have changed or destroyed the
// menu.
void CPopupMenu::Notify(int id, int code, int value)
{
    if (m_pParent) m_pParent->OnCommand(id, code, value);
}

void CPopupMenu::HideMenu()
{
    ShowWindow(SHOW_HIDE);
    Notify(m_nId, CODE_HIDDEN, 0);
}

void CPopupMenu::ExecuteSelected()
{
    CMenuItem* item = GetSelectedItem();
    if (!item || (item->flags & CMenuItem::FLAG_DISABLED)) return;
    int code = CODE_CHOSEN;
    // A toggle is flipped before the report, so a parent that asks IsItemChecked gets the new
    // state, and the menu stays open. Other types end with CODE_CHOSEN and then CODE_HIDDEN.
    if (item->type == CMenuItem::TYPE_TOGGLE) {
        item->SetChecked(!(item->flags & CMenuItem::FLAG_CHECKED));
        item->SetRedraw(TRUE);
        code = CODE_TOGGLED;
    }
    // Copied because the report may destroy the menu, and OnDestroy frees the item.
    const int command = item->commandId;
    PlaySoundEffect(1536, 0);
    // A report may hide or destroy the menu; what follows works on an
    // unlinked window harmlessly.
    Notify(m_nId, code, command);
    if (code == CODE_CHOSEN) HideMenu();
}

// The parent hears CODE_CLOSED first and then CODE_HIDDEN, so it can tell a menu given up from one
// hidden after a choice.
int CPopupMenu::Close(int)
{
    PlaySoundEffect(1537, 0);
    Notify(m_nId, CODE_CLOSED, 0);
    HideMenu();
    return 1;
}

void CPopupMenu::OnScreenSizeChange() { Close(0); }

int CPopupMenu::HitItem(POINT client) const
{
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    // Negative positions have to go first: division rounds toward zero, so y -5 would otherwise
    // hit row 0.
    if (client.x < 0 || client.y < 0 || client.x >= w || client.y >= h) return -1;
    // The spacing below a row belongs to it: with a spacing of 4, y 0 to 19 is row 0.
    const int index = client.y / (16 + m_nSpacing);
    return index < GetItemCount() ? index : -1;
}

int CPopupMenu::OnMouseMove(UINT, POINT point)
{
    const int index = HitItem(point);
    // Off the rows the last selection stays.
    if (index >= 0) Select(index);
    return 1;
}

int CPopupMenu::OnLButtonDown(UINT, POINT point)
{
    // The modal menu gets every press: outside the client area widened by
    // the borders it closes.
    const LONG w = m_rcClient.right - m_rcClient.left, h = m_rcClient.bottom - m_rcClient.top;
    const SFrameMetrics& frame = GetFrameMetrics();
    const RECT widened{-frame.borderWidth, -frame.borderHeight, w + frame.borderWidth, h + frame.borderHeight};
    if (!PtInRect(&widened, point)) Close(0);
    return 1;
}

int CPopupMenu::OnNcLButtonDown(UINT, POINT) { return 1; }

int CPopupMenu::OnLButtonUp(UINT, POINT point)
{
    const int index = HitItem(point);
    // Choosing happens on release, and only over the row that is selected.
    if (index >= 0 && index == m_nSelection) ExecuteSelected();
    return 1;
}

int CPopupMenu::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Only a key message with a repeat count of 1 steers the menu; others go to the base class.
    if (repeat != 1) return CDxWindow::OnKeyDown(key, repeat, flags);
    const int count = GetItemCount();
    switch (key) {
    case VK_RETURN: ExecuteSelected(); return 1;
    case VK_UP:
        // Both directions wrap: with 3 items, up from 0 gives (0 + 3 - 1) % 3 = 2. With no
        // selection, up starts at the last row and down at the first. The count test avoids a
        // division by zero. Disabled rows can be selected, but ExecuteSelected refuses them.
        if (count > 0) Select(m_nSelection < 0 ? count - 1 : (m_nSelection + count - 1) % count);
        return 1;
    case VK_DOWN:
        if (count > 0) Select(m_nSelection < 0 ? 0 : (m_nSelection + 1) % count);
        return 1;
    default: return CDxWindow::OnKeyDown(key, repeat, flags);
    }
}

void CPopupMenu::OnCreate()
{
    CRyBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    auto* highlight = new CSelectWordBrush;
    highlight->AddRef();
    list->Insert(highlight, 1);
    // The brush is one row high and as wide as the client area; Select only moves and shows it.
    highlight->SetRectColour(RECT{0, 0, m_rcClient.right - m_rcClient.left, 16}, 0xFF40BBA9);
    highlight->SetVisible(FALSE);
    m_pHighlight = highlight;
    m_nSelection = -1;
}

void CPopupMenu::BuildFrame() { SetFrameBrush(4, 0xFFFFFFFF); }

void CPopupMenu::OnSize(int moved, int resized)
{
    CRyBaseWindow::OnSize(moved, resized);
    for (auto& item : m_items) item->flags |= CMenuItem::FLAG_REDRAW;
}

void CPopupMenu::OnTimer(DWORD)
{
    int y = 0;
    for (auto& item : m_items) {
        if (item->flags & CMenuItem::FLAG_REDRAW) {
            LayoutItem(*item, y);
            item->flags &= ~CMenuItem::FLAG_REDRAW;
        }
        // Skipped items advance y too, so each row keeps its place.
        y += 16 + m_nSpacing;
    }
}

// Can run repeatedly for one item: sprites that exist are moved and recoloured, missing ones are
// added, and the check mark is removed once the flag is off.
void CPopupMenu::LayoutItem(CMenuItem& item, int y)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const D3DCOLOR c = (item.flags & CMenuItem::FLAG_DISABLED) ? m_disabledColour : m_textColour;
    if (item.flags & CMenuItem::FLAG_CHECKED) {
        if (!item.checkSprite) item.checkSprite = list->AddSprite(kCheckGraphic, 4, y, 2, c);
        item.checkSprite->MoveTo(4, y);
        item.checkSprite->SetColour(c);
    } else if (item.checkSprite) {
        list->Remove(item.checkSprite, TRUE);
        item.checkSprite = nullptr;
    }
    // With the check column and an icon 16 wide, the icon stands at 20 and the text at 36.
    int x = m_bCheckColumn ? 20 : 4;
    if (item.iconSprite) {
        item.iconSprite->MoveTo(x, y);
        item.iconSprite->SetColour(c);
    } else if (item.icon != 0xFFFFFFFF) {
        item.iconSprite = list->AddSprite(item.icon, x, y, 2, c);
    }
    if (item.icon != 0xFFFFFFFF) x += GetGraphicSize(item.icon).cx;
    // Text in the right colour is only moved; when enabling or disabling changes the colour, it is
    // removed and added anew.
    if (item.textPrimitive && item.textPrimitive->GetColour() == c) {
        item.textPrimitive->MoveTo(x, y);
        return;
    }
    if (item.textPrimitive) list->Remove(item.textPrimitive, TRUE);
    item.textPrimitive = list->AddText(item.text.c_str(), x, y, 2, c, -1);
}

void CPopupMenu::ReleaseDrawLinks()
{
    // The primitives go with the lists, so the items drop their pointers, and the redraw flag
    // makes OnTimer build them again.
    CRyBaseWindow::ReleaseDrawLinks();
    for (auto& item : m_items) {
        item->iconSprite = item->checkSprite = nullptr;
        item->textPrimitive = nullptr;
        item->flags |= CMenuItem::FLAG_REDRAW;
    }
    m_pHighlight = nullptr;
}

void CPopupMenu::OnDestroy()
{
    CRyBaseWindow::OnDestroy();
    // A menu created again starts empty and has to be filled anew.
    m_items.clear();
}
