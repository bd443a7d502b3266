/*
 * Shows usable items in a sorted grid and submits the one the player picks. The window sorts its
 * items when constructed and hands them to the grid, which makes one cell per item. The grid
 * reports selection, enter and double click to the window's OnCommand, which updates the use
 * button or submits the selected item's key. Closing submits a null key instead. Hovering over a
 * cell opens a tip that belongs to the grid through m_dwTipOwner.
 */
#include "windows/info/useitemwindow.h"

#include <algorithm>

#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "settings/options.h"
#include "ui/detailtips.h"
#include "ui/windowmanager.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CGridUseItemChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CUseItemWindow, CCommandBaseWindow)

namespace {

using windraw::PartAt;

constexpr DWORD kStyle = 0x10;
constexpr DWORD kGridStyle = 0x50060;
constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr DWORD kFrame = 593;

}  // namespace

// The rank that Sort compares first. Group 0 leads the listed kinds, which follow in the order 19,
// 18, 15, 20, 21. Any other kind gets -1 and therefore sorts before rank 1.
int useitem::Order(LONG itemId)
{
    if (GetItemKindGroup(itemId) == 0) return 1;
    switch (GetItemKind(itemId)) {
    case 19: return 2;
    case 18: return 3;
    case 15: return 4;
    case 20: return 5;
    case 21: return 6;
    default: return -1;
    }
}

// Rank decides first, then the smaller id, then the higher grade: the same id with grades 2 and 5
// comes out as 5, 2. The sort is stable, so full ties keep the order they came in.
void useitem::Sort(std::vector<SUseItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const SUseItem& a, const SUseItem& b) {
        const int ra = Order(ItemId(a)), rb = Order(ItemId(b));
        if (ra != rb) return ra < rb;
        if (ItemId(a) != ItemId(b)) return ItemId(a) < ItemId(b);
        return Grade(a) > Grade(b);
    });
}

// ---- cells -------------------------------------------------------------------------------------

CGridUseItem::CGridUseItem(const SUseItem& item) : m_item(item)
{
    // BuildParts relies on this order: part 0 is the picture, part 1 the count, part 2 the frame.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {44, 44, 3}, {2, 2, 0}};
    SetPrims(kParts, 3);
    SetDisabled(useitem::Unusable(item) != 0);
}

void CGridUseItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // When Place has dealt with the cell, nothing is rebuilt; otherwise the old primitives are
    // dropped before new ones are added.
    if (Place(cell, list)) return;
    ClearPrims();
    const D3DCOLOR colour = useitem::Unusable(m_item) ? kGrey : kWhite;
    SStillKey key;
    // Without a still key the picture is left out, while count and frame are still drawn.
    if (MakeItemStillKey(DWORD(useitem::ItemId(m_item)), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    // A single item shows no number; the count appears from 2 upwards.
    if (useitem::Count(m_item) > 1)
        GetPrim(1).primitive = list->AddNumber8RightAt(useitem::Count(m_item), PartAt(*this, 1), 7, colour);
    GetPrim(2).primitive = list->AddSpriteAt(kFrame, PartAt(*this, 2), 6, colour);
    SetDisabled(useitem::Unusable(m_item) != 0);
}

CGridUseItemChild::~CGridUseItemChild()
{
    // The tip is found by the address of m_dwTipOwner, so it is closed while that member still
    // exists.
    GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
    EndFromDestructor();
}

void CGridUseItemChild::SetItems(const std::vector<SUseItem>& items)
{
    RefillItems(*this, ERefillSelection::Keep, [&] {
        m_items = items;
        for (const SUseItem& item : m_items) AddItem(new CGridUseItem(item));
    });
}

const SUseItem* CGridUseItemChild::GetSelectedUseItem() const
{
    const auto* cell = static_cast<const CGridUseItem*>(GetSelectedItem());
    return cell ? &cell->GetItem() : nullptr;
}

void CGridUseItemChild::OnHoverItem(CSelectGridItem* item)
{
    const auto* cell = static_cast<const CGridUseItem*>(item);
    RECT anchor{};
    // Leaving the cells, or a cell without a screen rectangle, closes the tip, as there is nothing
    // to anchor it to.
    if (!cell || !cell->GetScreenRect(&anchor)) {
        GetDetailInfoManager().CloseForOwner(&m_dwTipOwner);
        return;
    }
    // The value 1 stands for an owner without a key yet, so a key is asked for only in that state,
    // before the tip opens.
    if (m_dwTipOwner == 1) AssignTipOwnerKey(&m_dwTipOwner);
    SItemUseTipData data;
    data.itemId = useitem::ItemId(cell->GetItem());
    data.skillId = LONG(useitem::Value(cell->GetItem()));
    data.current = LONG(useitem::Grade(cell->GetItem()));
    data.refusal = LONG(useitem::Unusable(cell->GetItem()));
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_ITEM_USE, anchor, data, &m_dwTipOwner);
}

// ---- the window ---------------------------------------------------------------------------------

CUseItemWindow::CUseItemWindow(std::vector<SUseItem> items) : m_items(std::move(items)) { useitem::Sort(m_items); }

CUseItemWindow::~CUseItemWindow() { EndFromDestructor(); }

BOOL CUseItemWindow::Create(CDxWindow* parent)
{
    RECT rect{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, kStyle, WINDOW_ID, parent);
}

void CUseItemWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) list->AddLabelBoxXYWH(16, 16, 304, 20, 1, 415, 16, 0, 0xFF000000);
    static const SCommandButtonPair kButtons[] = {{1, ID_USE}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    if (m_grid.Create(RECT{16, 40, 320, 328}, kGridStyle, ID_GRID, this)) {
        m_grid.ShowWindow(SHOW_ACTIVATE);
        m_grid.SetItems(m_items);
        // The first item is selected at the start; an empty grid gets -1, for no selection.
        m_grid.SetCurSel(m_items.empty() ? -1 : 0);
    }
    // Has to follow the filling of the grid, because the button's state is read from the grid's
    // selection.
    UpdateUseButton();
    CDxWindowManager::GetInstance().SetFocusWindow(&m_grid);
}

// False both for no selection and for an item with a nonzero Unusable value.
BOOL CUseItemWindow::IsUseEnabled() const
{
    const SUseItem* item = m_grid.GetSelectedUseItem();
    return item && useitem::Unusable(*item) == 0;
}

void CUseItemWindow::UpdateUseButton()
{
    if (CDxWindow* use = GetDlgItem(ID_USE)) use->EnableWindow(IsUseEnabled() ? 1 : 0);
}

void CUseItemWindow::UseSelected()
{
    const SUseItem* item = m_grid.GetSelectedUseItem();
    if (!item) return;
    const CItemID key = useitem::Key(*item);
    CommandSubmissions().SubmitUseItem(&key);
}

// The null key tells the submission that no item was chosen, where UseSelected passes the address
// of a real one.
int CUseItemWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    CommandSubmissions().SubmitUseItem(nullptr);
    return 1;
}

void CUseItemWindow::OnCommand(int id, int code, int value)
{
    // Grid notices end here whatever their code. Other commands, apart from a click on the use
    // button, go on to the base class, the close button's included.
    if (id == ID_GRID) {
        if (code == CSelectGridChild::CODE_SELECT) UpdateUseButton();
        if (code == CSelectGridChild::CODE_ENTER || code == CSelectGridChild::CODE_DOUBLE_CLICK) UseSelected();
        return;
    }
    if (code == 0 && id == ID_USE) {
        UseSelected();
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}
