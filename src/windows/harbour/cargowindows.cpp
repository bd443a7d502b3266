/*
 * Runs two dialogs for sorting a ship's cargo: one collects supplies and goods to discard, the
 * other collects goods to turn into supplies. Each dialog edits its own m_cargo and a second list;
 * a move shifts quantity between them, and Refresh then rebuilds grids, gauge and button states
 * from those arrays. Grid clicks arrive in OnCommand, which moves an entry at once or opens the
 * amount calculator, whose answer comes back as a further command. The grids and the supply panel
 * hold their own copies for display and tips. OK and cancel only post a code to the owner, which
 * has to act on it.
 */
#include "windows/harbour/cargowindows.h"

#include <algorithm>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/tradetips.h"
#include "settings/keystate.h"
#include "settings/options.h"
#include "ui/itemparts.h"
#include "windows/common/hoverhelp.h"

IMPLEMENT_DYNAMIC(CGridCargoBase, CSelectGridChild)
IMPLEMENT_DYNAMIC(CGridCargoChild, CGridCargoBase)
IMPLEMENT_DYNAMIC(CGridCargoTradeChild, CGridCargoBase)
IMPLEMENT_DYNAMIC(CCargoSupplyChild, CRyBaseWindow)
IMPLEMENT_DYNAMIC(CDestroyCargoWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CDivertWindow, CCommandBaseWindow)

using namespace tradecolours;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr int kSupplyKind = 14;
constexpr int kTradeGoodsKind = 16;
// Stands for the days of supply when there are no sailors to use it up.
constexpr LONG kMaxDays = 999;

// A negative command value turns into a huge DWORD and fails the range test, so it gives null like
// an index past the end. The pointer leads into the array and holds only until the array changes.
const CShipCargo* EntryAt(const CShipCargoArray& cargo, DWORD index)
{
    return index < DWORD(cargo.GetSize()) ? &cargo.GetData()[index] : nullptr;
}

// The tip of a cargo entry of the quantity: supplies and trade goods have
// one, anything else none (FALSE).
BOOL OpenCargoTip(const RECT& screen, LONG itemId, LONG quantity, const DWORD* owner)
{
    if (itemId == SHIP_SUPPLY_IDS[0] || itemId == SHIP_SUPPLY_IDS[1] || itemId == SHIP_SUPPLY_IDS[2] ||
        itemId == SHIP_SUPPLY_IDS[3]) {
        SSupplyItemTipData data;
        data.itemId = itemId;
        // Only the first two supply ids get a number of days; the other two keep the default of
        // the tip data.
        if (itemId == SHIP_SUPPLY_IDS[0] || itemId == SHIP_SUPPLY_IDS[1]) data.extra = CargoSupplyDays(quantity);
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SUPPLY_ITEM, screen, data, owner);
        return TRUE;
    }
    if (GetItemKind(itemId) == kTradeGoodsKind) {
        STradeTipData data;
        data.goodsId = itemId;
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TRADE_EXP, screen, data, owner);
        return TRUE;
    }
    return FALSE;
}

// The first list keeps its indices and the second follows on: with 3 supplies, index 3 of the
// joined list is the first goods entry. Both sources stay unchanged.
CShipCargoArray Joined(const CShipCargoArray& first, const CShipCargoArray& second)
{
    CShipCargoArray out;
    out.Copy(first);
    for (INT_PTR i = 0; i < second.GetSize(); ++i) {
        CShipCargo entry = second.GetData()[i];
        out.Add(entry);
    }
    return out;
}

// Adds the amount to the list's entry of the item, or appends a copy of the
// entry with that amount.
void AddToList(CShipCargoArray& list, const CShipCargo& entry, LONG amount)
{
    if (CShipCargo* held = list.FindByItemId(entry.GetItemId())) {
        held->SetQuantity(held->GetQuantity() + amount);
        return;
    }
    // The copy carries over the entry's other values, such as its divert rate, so that the moved
    // part still behaves like the original in grids and tips.
    CShipCargo copy = entry;
    copy.SetQuantity(amount);
    list.Add(copy);
}

// The rectangle starts empty, so a missing control counts as width 0 and the caption beside it
// takes the full space.
int ButtonWidth(CDxWindow& window, int id)
{
    RECT r{};
    if (CDxWindow* button = window.GetDlgItem(id)) button->GetWindowRect(&r);
    return int(r.right - r.left);
}

void Enable(CDxWindow& window, int id, BOOL on)
{
    if (CDxWindow* control = window.GetDlgItem(id)) control->EnableWindow(on);
}

// The amount calculator under the pressed cell of the left grid: at most
// the entry's quantity, at least 1.
void OpenAmountCalculator(CRyCalcWin& calc, const CSelectGridChild& grid, const CShipCargo& entry, DWORD index,
                          DWORD style, CDxWindow* parent)
{
    RECT cell{};
    grid.GetItemRectByData(&cell, index);
    // The cell index goes along as the third value, while the caller remembers the item id, which
    // the answer is matched by.
    const SCalcParam param(DWORD(entry.GetQuantity()), 1, index);
    // The calculator starts two pixels above the cell's lower edge, so the two overlap slightly: a
    // bottom of 84 gives a top of 82.
    if (calc.Create(POINT{cell.left, cell.bottom - 2}, style, CDestroyCargoWindow::ID_CALC, param, parent))
        calc.ShowWindow(CDxWindow::SHOW_ACTIVATE);
}

// Does nothing when no calculator is open, so that destructors and OpenCalculator can call it
// without checking. The window is activated again only while it still exists itself, which matters
// on the way through a destructor.
void CloseAmountCalculator(CRyCalcWin& calc, CDxWindow& window)
{
    if (!calc.HasParentOrChild()) return;
    calc.Destroy();
    if (window.HasParentOrChild()) window.SetActiveWindow();
}

// The calculator's answer: OK or cancel closes it, and OK hands the item it
// was opened for and the amount to take; other codes change nothing.
template <class Take>
void AnswerAmountCalculator(CRyCalcWin& calc, CDxWindow& window, int code, LONG item, Take take)
{
    if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
    // The value has to be read before the calculator is destroyed. The take callback runs last,
    // when the popup is gone and the window can be refreshed.
    const LONG amount = LONG(calc.GetValue());
    CloseAmountCalculator(calc, window);
    if (code == CRyCalcWin::CODE_OK) take(item, amount);
}

// Tells the owner (when there is one) that the choice was confirmed (0) or
// cancelled (1).
void Notify(CDxWindow* owner, int id, int code)
{
    if (owner) owner->PostCommand(id, code, 0);
}

}  // namespace

// The order of the parameters is fixed by the message: supplies first, goods second. Both dialogs
// use it as the help of their hold gauge.
CString CargoHoldHelp(LONG supplies, LONG goods)
{
    const CParamDigit first(supplies);
    const CParamDigit second(goods);
    return FormatGameMessage(9553, &first, &second);
}

// A sailor uses a tenth of a unit a day, so 45 units last 20 sailors 45 * 10 / 20 = 22 days,
// rounded down. Without a core, a character or sailors the result is kMaxDays, which also keeps
// the division from meeting zero.
LONG CargoSupplyDays(LONG quantity)
{
    const CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    const LONG sailors = own ? own->m_values.wShipSailors : 0;
    if (sailors <= 0) return kMaxDays;
    return quantity * 10 / sailors;
}

// ---- Cells and grids -----------------------------------------------------------------------------

CGridCargoItem::CGridCargoItem(const CShipCargo* entry, DWORD index) : CGridTradeItem(index), m_pEntry(entry) {}

// The tint follows the cell's disabled state, which the owning grid sets before adding the cell,
// and not a flag of the record as in the base class. The entry is read through a pointer into the
// grid's m_cargo.
void CGridCargoItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    BuildGoodsCellParts(*this, list, m_pEntry->GetItemId(), DWORD(m_pEntry->GetQuantity()),
                        IsDisabled() ? kGrey : kWhite);
}

CGridCargoChild::~CGridCargoChild() { EndFromDestructor(); }

// The cells point into the storage of m_cargo, so the old ones have to go before Copy replaces it,
// and m_cargo must not change afterwards without a new fill. Each cell's index is its position in
// m_cargo, which GetEntry relies on.
void CGridCargoChild::SetCargo(const CShipCargoArray& cargo)
{
    const CFill fill(*this);
    RemoveAllItems();
    m_cargo.Copy(cargo);
    for (INT_PTR i = 0; i < m_cargo.GetSize(); ++i) AddItem(new CGridCargoItem(&m_cargo.GetData()[i], DWORD(i)));
}

void CGridCargoChild::OnHoverItem(CSelectGridItem* item)
{
    RECT screen;
    const CShipCargo* entry = item ? static_cast<CGridCargoItem*>(item)->GetEntry() : nullptr;
    // One test covers all cases without a tip: no cell, no entry, no screen rectangle, or an item
    // that OpenCargoTip refuses. Each of them closes the tip left from the previous cell.
    if (!entry || !item->GetScreenRect(&screen) ||
        !OpenCargoTip(screen, entry->GetItemId(), entry->GetQuantity(), GetTipOwnerSlot()))
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
}

CGridCargoTradeChild::~CGridCargoTradeChild() { EndFromDestructor(); }

void CGridCargoTradeChild::SetCargo(const CShipCargoArray& cargo)
{
    const CFill fill(*this);
    RemoveAllItems();
    m_cargo.Copy(cargo);
    for (INT_PTR i = 0; i < m_cargo.GetSize(); ++i) {
        const CShipCargo* entry = &m_cargo.GetData()[i];
        auto* cell = new CGridCargoTradeItem(entry, DWORD(i));
        // In an editable grid, goods with a divert rate of 0 are greyed because they yield no
        // supplies; a read-only grid greys nothing. The state is set before AddItem so that the
        // first build already uses it.
        cell->SetDisabled(!IsReadOnly() && entry->GetDivertRate() == 0);
        AddItem(cell);
    }
}

// The entry belongs to the grid's copy and is gone after the next SetCargo. Callers that move
// cargo have to take the id and quantity out before they refresh.
const CShipCargo* CGridCargoBase::GetEntry(DWORD index) const { return EntryAt(m_cargo, index); }

void CGridCargoTradeChild::OnHoverItem(CSelectGridItem* item)
{
    RECT screen;
    const CShipCargo* entry = item ? static_cast<CGridCargoTradeItem*>(item)->GetEntry() : nullptr;
    if (!entry || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    // A read-only grid offers no diversion, so it shows the plain goods tip; otherwise the tip
    // names the supply the goods turn into and the rate.
    if (IsReadOnly()) {
        STradeTipData data;
        data.goodsId = entry->GetItemId();
        GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TRADE_EXP, screen, data, GetTipOwnerSlot());
        return;
    }
    STradeDivertTipData data;
    data.goodsId = entry->GetItemId();
    data.targetItemId = entry->GetDivertSupplyId();
    data.quantity = LONG(entry->GetDivertRate());
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_TRADE_DIVERT, screen, data, GetTipOwnerSlot());
}

// ---- The supply child ----------------------------------------------------------------------------

CCargoSupplyChild::~CCargoSupplyChild()
{
    CloseTip();
    EndFromDestructor();
}

BOOL CCargoSupplyChild::CreateAt(POINT at, int id, CDxWindow* parent)
{
    return CDxWindow::Create(RECT{at.x, at.y, at.x + WIDTH, at.y + HEIGHT}, MODE_CHILD, 0x20, id, parent);
}

void CCargoSupplyChild::OnCreate()
{
    CRyBaseWindow::OnCreate();
    Draw();
}

// May be called before the window exists: the list is kept, Draw returns for want of a draw list,
// and OnCreate draws it later.
void CCargoSupplyChild::SetSupplies(const CShipCargoArray& supplies)
{
    m_supplies.Copy(supplies);
    Draw();
}

void CCargoSupplyChild::Draw()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(ID_FIXED, TRUE);
    list->RemoveById(ID_IMAGE, TRUE);
    // The hovered image is among the primitives just removed, so the pointer must not survive. The
    // next timer tick finds the new image and opens the tip again, now with the current quantity.
    m_pHovered = nullptr;
    if (m_dwCaption) list->AddLabelBoxXYWH(0, 0, WIDTH, 20, 1, m_dwCaption, 16, ID_FIXED, kBlack);
    if (CWindowBrush* back = list->AddWindowBrush(0, 0, 24, WIDTH, 64, 1, kWhite)) {
        back->SetFollowSize(FALSE);
        back->SetId(ID_FIXED);
    }
    for (INT_PTR i = 0; i < m_supplies.GetSize(); ++i) {
        const CShipCargo& entry = m_supplies.GetData()[i];
        // Cells stand 56 pixels apart, which puts the third entry at 8 + 56 * 2 = 120. The offsets
        // of 2 for the frame and 44 for the number match the part table of CGridTradeItem.
        const int x = 8 + 56 * int(i);
        const int y = 32;
        if (CDrawPrimitive* frame = list->AddSprite(CGridTradeItem::CELL_FRAME_SPRITE, x + 2, y + 2, 1, kWhite))
            frame->SetId(ID_FIXED);
        if (CDrawPrimitive* image = AddGoodsStill(*list, entry.GetItemId(), POINT{x, y}, 3, kWhite)) {
            image->SetId(ID_IMAGE);
            // The item id travels with the image so that OnTimer can find the entry from the
            // primitive under the cursor.
            image->SetUserValue(DWORD(entry.GetItemId()));
        }
        if (CDrawPrimitive* number = list->AddNumber8Right(DWORD(entry.GetQuantity()), x + 44, y + 44, 3, kWhite)) {
            // Without this the number would catch the cursor over the corner of the image, and the
            // tip would close there.
            number->SetHitTestable(FALSE);
            number->SetId(ID_FIXED);
        }
    }
}

void CCargoSupplyChild::CloseTip()
{
    if (m_pHovered) GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
    m_pHovered = nullptr;
}

// Hovering is polled here instead of being reported by a grid. Only primitives with the ID_IMAGE
// bit count, so the frame, the brush and empty space close the tip.
void CCargoSupplyChild::OnTimer(DWORD /*ms*/)
{
    const CDrawPrimitive* hit = hoverhelp::PartUnderCursor(*this);
    if (!hit || !(hit->GetId() & ID_IMAGE)) {
        CloseTip();
        return;
    }
    // The same primitive means its tip is already open; opening it again on every tick would be
    // wasted work.
    if (hit == m_pHovered) return;
    m_pHovered = hit;
    const LONG itemId = LONG(hit->GetUserValue());
    const CShipCargo* entry = m_supplies.FindByItemId(itemId);
    if (!OpenCargoTip(hit->GetScreenRect(), itemId, entry ? entry->GetQuantity() : 0, GetTipOwnerSlot())) CloseTip();
}

// ---- The discard window --------------------------------------------------------------------------

CDestroyCargoWindow::~CDestroyCargoWindow()
{
    CloseCalculator();
    EndFromDestructor();
}

// The cargo, the empty discard list and the owner are set before Create, because OnCreate ends in
// Refresh, which reads them.
BOOL CDestroyCargoWindow::CreateFor(const CShipCargoData& cargo, int id, CDxWindow* parent)
{
    m_cargo = cargo;
    m_discard.RemoveAll();
    // Supplies with nothing left get no cell. The loop runs backwards because RemoveAt moves the
    // later entries down, and a forward loop would skip the one after each removal.
    for (INT_PTR i = m_cargo.GetSupplies().GetSize() - 1; i >= 0; --i)
        if (m_cargo.GetSupplies().GetData()[i].GetQuantity() == 0) m_cargo.GetSupplies().RemoveAt(i);
    m_pOwner = parent;
    RECT rect{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, id, parent);
}

void CDestroyCargoWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    if (m_cargoGrid.Create(RECT{16, 40, 304, 272}, 0x60, ID_CARGO, this)) {
        m_cargoGrid.ShowWindow(SHOW_NOACTIVATE);
        m_cargoGrid.SetFocus();
    }
    if (m_discardGrid.Create(RECT{356, 40, 644, 272}, 0x60, ID_DISCARD, this))
        m_discardGrid.ShowWindow(SHOW_NOACTIVATE);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        const int widest =
            std::max(MeasureTextWidth(FormatGameMessage(9551)), MeasureTextWidth(FormatGameMessage(2916)));
        // The captions share one width, at least that of a 288 pixel grid: a widest text of 300
        // gives 332, a text of 200 stays at 288.
        const int width = std::max(288, widest + 32);
        list->AddLabelBoxXYWH(16, 16, width, 20, 2, 9551, 16, 0, kBlack);
        list->AddLabelBoxXYWH(356, 16, width, 20, 2, 2916, 16, 0, kBlack);
        list->AddVerticalLine(328, 16, 4, 282, 1, kWhite);
        list->AddSprite(525, 312, 136, 2, kWhite);
        list->AddSprite(524, 312, 156, 2, kWhite);
    }
    // Comes last, since Refresh fills only grids that exist and enables a button created above.
    Refresh();
}

// Both directions of a move ask here, so an entry returns to the array it came from. Whatever is
// not of the supply kind counts as goods.
CShipCargoArray& CDestroyCargoWindow::SourceOf(LONG itemId)
{
    return GetItemKind(itemId) == kSupplyKind ? m_cargo.GetSupplies() : m_cargo.GetGoods();
}

// Caps the amount at the quantity held and ignores amounts below 1. Of 10 units, a move of 4
// leaves 6 in the source and adds 4 to the discard list; a move of 10 or more removes the source
// entry, so no entry of quantity 0 stays behind.
void CDestroyCargoWindow::MoveToDiscard(LONG itemId, LONG amount)
{
    CShipCargoArray& source = SourceOf(itemId);
    CShipCargo* entry = source.FindByItemId(itemId);
    if (!entry || amount < 1) return;
    amount = std::min(amount, entry->GetQuantity());
    // Copied first, because removing or sorting the source leaves the entry pointer stale.
    const CShipCargo moved = *entry;
    if (amount == entry->GetQuantity()) {
        source.RemoveByItemId(itemId);
    } else {
        entry->SetQuantity(entry->GetQuantity() - amount);
        source.Sort();
    }
    // Has to be asked before AddToList, after which the item is in the list in either case. Only a
    // newly appended entry calls for sorting.
    const BOOL held = m_discard.FindByItemId(itemId) != nullptr;
    AddToList(m_discard, moved, amount);
    if (!held) m_discard.Sort();
    Refresh();
}

void CDestroyCargoWindow::ReturnFromDiscard(LONG itemId)
{
    const CShipCargo* chosen = m_discard.FindByItemId(itemId);
    if (!chosen) return;
    // The copy outlives the removal from m_discard that follows; its whole quantity then goes
    // back, since there is no partial return.
    const CShipCargo entry = *chosen;
    m_discard.RemoveByItemId(itemId);
    CShipCargoArray& source = SourceOf(itemId);
    AddToList(source, entry, entry.GetQuantity());
    source.Sort();
    Refresh();
}

void CDestroyCargoWindow::Refresh()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The old gauge is removed by its id, or each refresh would draw another one over it.
        list->RemoveById(ID_HOLD, TRUE);
        const SCargoGaugeRow gauge{int(m_cargo.GetSupplies().GetTotalQuantity()),
                                   int(m_cargo.GetGoods().GetTotalQuantity()),
                                   int(m_cargo.GetHoldCapacity()),
                                   ID_HOLD,
                                   0,
                                   kWhite};
        AddCargoGaugeRow(*list, gauge, 220, 272, 3);
    }
    // Supplies and goods share one grid, and SetCargo takes its own copy of the temporary list.
    // The command index therefore counts through the joined order and not through either source
    // array.
    if (m_cargoGrid.HasParentOrChild()) m_cargoGrid.SetCargo(Joined(m_cargo.GetSupplies(), m_cargo.GetGoods()));
    if (m_discardGrid.HasParentOrChild()) m_discardGrid.SetCargo(m_discard);
    Enable(*this, ID_OK, m_discard.GetSize() > 0);
}

void CDestroyCargoWindow::OpenCalculator(const CShipCargo& entry, DWORD index)
{
    CloseCalculator();
    // The item is remembered by id and not by pointer, as a refresh before the answer would
    // replace the grid's entries.
    m_nCalcItem = entry.GetItemId();
    OpenAmountCalculator(m_calc, m_cargoGrid, entry, index, 0x1D8, this);
}

void CDestroyCargoWindow::CloseCalculator() { CloseAmountCalculator(m_calc, *this); }

void CDestroyCargoWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    hoverhelp::ShowHelp(*this, ID_HOLD, [&](DWORD) {
        return CargoHoldHelp(m_cargo.GetSupplies().GetTotalQuantity(), m_cargo.GetGoods().GetTotalQuantity());
    });
}

// Counts as cancelling: the owner gets the same code 1 as from the cancel button. The window does
// not destroy itself here.
int CDestroyCargoWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    Notify(m_pOwner, GetWindowId(), 1);
    return 1;
}

void CDestroyCargoWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_CARGO: {
        const CShipCargo* entry = code == 0 ? m_cargoGrid.GetEntry(DWORD(value)) : nullptr;
        if (!entry) return;
        // A single unit leaves nothing to ask, and the control key takes the whole entry; only the
        // remaining case opens the calculator. The id and quantity are passed by value, since the
        // move refreshes the grid that owns the entry.
        if (entry->GetQuantity() == 1)
            MoveToDiscard(entry->GetItemId(), 1);
        else if (IsControlKeyHeld())
            MoveToDiscard(entry->GetItemId(), entry->GetQuantity());
        else
            OpenCalculator(*entry, DWORD(value));
        return;
    }
    case ID_DISCARD:
        if (code == 0)
            if (const CShipCargo* entry = m_discardGrid.GetEntry(DWORD(value))) ReturnFromDiscard(entry->GetItemId());
        return;
    case ID_OK:
    case ID_CANCEL:
        if (code == 0) Notify(m_pOwner, GetWindowId(), id == ID_OK ? 0 : 1);
        return;
    // Takes any code, because the calculator reports OK and cancel through it and
    // AnswerAmountCalculator sorts them out.
    case ID_CALC:
        AnswerAmountCalculator(m_calc, *this, code, m_nCalcItem,
                               [this](LONG item, LONG amount) { MoveToDiscard(item, amount); });
        return;
    default: return;
    }
}

// ---- The divert window ---------------------------------------------------------------------------

CDivertWindow::~CDivertWindow()
{
    CloseCalculator();
    EndFromDestructor();
}

BOOL CDivertWindow::CreateFor(const CShipCargoData& cargo, int id, CDxWindow* parent)
{
    m_cargo = cargo;
    m_divert.RemoveAll();
    // The preview starts equal to the current supplies and is kept apart from them, so that
    // returning goods can always be reflected by computing it afresh.
    m_preview.Copy(m_cargo.GetSupplies());
    m_pOwner = parent;
    RECT rect{0, 0, WIDTH, HEIGHT};
    CenterCommandWindowRect(&rect);
    return CDxWindow::Create(rect, MODE_TOP, 0x10, id, parent);
}

void CDivertWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    static const SButtonDef kRows[] = {{160, ID_DIVERT_ALL, 304, 14, TRUE}, {172, ID_RETURN_ALL, 644, 14, TRUE}};
    AddButtons(kRows, 2, 0x100000);
    AddRadioButton(POINT{24, 224}, 0x120000, ID_WHOLE, this);
    AddRadioButton(POINT{24, 244}, 0x120000, ID_ASK, this);
    SetAmountRadios();
    if (m_goodsGrid.Create(RECT{16, 40, 304, 216}, 0x60, ID_GOODS, this)) {
        m_goodsGrid.ShowWindow(SHOW_NOACTIVATE);
        m_goodsGrid.SetFocus();
    }
    if (m_divertGrid.Create(RECT{356, 40, 644, 216}, 0x60, ID_DIVERT, this)) {
        m_divertGrid.ShowWindow(SHOW_NOACTIVATE);
        m_divertGrid.SetFocus();
    }
    // The caption is set before the child is created, so that its first drawing already includes
    // it.
    m_supplyChild.SetCaption(470);
    if (m_supplyChild.CreateAt(POINT{412, 232}, ID_SUPPLIES, this)) m_supplyChild.ShowWindow(SHOW_NOACTIVATE);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        // The caption gives up the room of the button beside it: a button 80 wide leaves 200 of
        // 280 pixels. The buttons must have been added by now, or their width would read as 0.
        list->AddLabelBoxXYWH(16, 16, 280 - ButtonWidth(*this, ID_DIVERT_ALL), 20, 1, 441, 16, 0, kBlack);
        list->AddLabelBoxXYWH(356, 16, 280 - ButtonWidth(*this, ID_RETURN_ALL), 20, 1, 469, 16, 0, kBlack);
        list->AddVerticalLine(328, 16, 4, 330, 2, kWhite);
        list->AddSprite(525, 312, 108, 2, kWhite);
        list->AddSprite(524, 312, 128, 2, kWhite);
        list->AddText(FormatGameMessage(3009), 44, 224, 1, kWhite, -1);
        list->AddText(FormatGameMessage(3010), 44, 244, 1, kWhite, -1);
    }
    Refresh();
}

// Both radio buttons show one client flag: set means the amount is asked for, clear means the
// whole entry moves. The pair is always set together, so exactly one of the two is checked.
void CDivertWindow::SetAmountRadios()
{
    const BOOL ask = GetClientFlags().IsSet(CLIENTFLAG_CARGO_TRANSFER);
    if (auto* whole = dynamic_cast<CDxButton*>(GetDlgItem(ID_WHOLE))) whole->SetCheck(!ask);
    if (auto* part = dynamic_cast<CDxButton*>(GetDlgItem(ID_ASK))) part->SetCheck(ask);
}

// Leaves the refresh to the caller, so that DivertAll can move many entries and redraw once. The
// divert list is filled before the goods are reduced, because the entry is still read from the
// goods array.
void CDivertWindow::MoveToDivert(LONG itemId, LONG amount)
{
    CShipCargo* entry = m_cargo.GetGoods().FindByItemId(itemId);
    if (!entry || amount < 1) return;
    amount = std::min(amount, entry->GetQuantity());
    AddToList(m_divert, *entry, amount);
    if (amount < entry->GetQuantity())
        entry->SetQuantity(entry->GetQuantity() - amount);
    else
        m_cargo.GetGoods().RemoveByItemId(itemId);
}

void CDivertWindow::ReturnFromDivert(LONG itemId)
{
    const CShipCargo* chosen = m_divert.FindByItemId(itemId);
    if (!chosen) return;
    const CShipCargo entry = *chosen;
    m_divert.RemoveByItemId(itemId);
    AddToList(m_cargo.GetGoods(), entry, entry.GetQuantity());
    m_cargo.GetGoods().Sort();
}

void CDivertWindow::DivertAll()
{
    // Works through a copy, since MoveToDivert removes entries from the goods array and would
    // upset the running index. Goods with a rate below 1 stay in the hold.
    CShipCargoArray goods;
    goods.Copy(m_cargo.GetGoods());
    for (INT_PTR i = 0; i < goods.GetSize(); ++i) {
        const CShipCargo& entry = goods.GetData()[i];
        if (entry.GetDivertRate() >= 1) MoveToDivert(entry.GetItemId(), entry.GetQuantity());
    }
}

// Takes the first entry until none is left; each call removes that entry by its id, which is what
// ends the loop.
void CDivertWindow::ReturnAll()
{
    while (m_divert.GetSize() > 0) ReturnFromDivert(m_divert.GetData()[0].GetItemId());
}

// Works out the supplies from the complete divert list each time, so moves in either direction
// need no correction of an earlier result.
void CDivertWindow::UpdateSupplyPreview()
{
    m_cargo.PreviewDiversion(m_divert.GetData(), int(m_divert.GetSize()), m_preview);
}

void CDivertWindow::Refresh()
{
    // Must come first: the supply panel, the hold check and the gauge below all read m_preview.
    UpdateSupplyPreview();
    if (m_supplyChild.HasParentOrChild()) m_supplyChild.SetSupplies(m_preview);
    if (m_goodsGrid.HasParentOrChild()) m_goodsGrid.SetCargo(m_cargo.GetGoods());
    if (m_divertGrid.HasParentOrChild()) m_divertGrid.SetCargo(m_divert);
    const LONG goods = m_cargo.GetGoods().GetTotalQuantity();
    const LONG supplies = m_preview.GetTotalQuantity();
    const LONG capacity = LONG(m_cargo.GetHoldCapacity());
    // Confirming needs something to divert and a result that fits. With a capacity of 100, 40
    // remaining goods and 70 supplies make 110, so OK is disabled and the gauge turns red; exactly
    // 100 is still allowed.
    Enable(*this, ID_OK, m_divert.GetSize() > 0 && goods + supplies <= capacity);
    BOOL divertible = FALSE;
    for (INT_PTR i = 0; i < m_cargo.GetGoods().GetSize(); ++i)
        if (m_cargo.GetGoods().GetData()[i].GetDivertRate() > 0) divertible = TRUE;
    Enable(*this, ID_DIVERT_ALL, divertible);
    Enable(*this, ID_RETURN_ALL, m_divert.GetSize() > 0);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(ID_HOLD, TRUE);
        const SCargoGaugeRow gauge{int(supplies), int(goods), int(capacity),
                                   ID_HOLD,       0,          capacity < goods + supplies ? kRed : kWhite};
        AddCargoGaugeRow(*list, gauge, 560, 320, 3);
    }
}

// Moves the entry whole when the flag is clear, when it is a single unit or when the control key
// is held; otherwise the calculator asks. After Refresh the entry reference is no longer valid,
// hence the immediate return.
void CDivertWindow::PickGoods(const CShipCargo& entry, DWORD index)
{
    if (!GetClientFlags().IsSet(CLIENTFLAG_CARGO_TRANSFER) || entry.GetQuantity() == 1 || IsControlKeyHeld()) {
        MoveToDivert(entry.GetItemId(), entry.GetQuantity());
        Refresh();
        return;
    }
    CloseCalculator();
    m_nCalcItem = entry.GetItemId();
    OpenAmountCalculator(m_calc, m_goodsGrid, entry, index, 0xD8, this);
}

void CDivertWindow::CloseCalculator() { CloseAmountCalculator(m_calc, *this); }

void CDivertWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (!IsActive()) return;
    hoverhelp::ShowHelp(*this, ID_HOLD, [&](DWORD) {
        // Uses the previewed supplies, so the help agrees with the gauge and not with the supplies
        // before the diversion.
        return CargoHoldHelp(m_preview.GetTotalQuantity(), m_cargo.GetGoods().GetTotalQuantity());
    });
}

int CDivertWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    Notify(m_pOwner, GetWindowId(), 1);
    return 1;
}

void CDivertWindow::OnCommand(int id, int code, int value)
{
    // Controls act on code 0 only; the calculator is let through because its own codes carry the
    // answer.
    if (code != 0 && id != ID_CALC) return;
    switch (id) {
    case ID_GOODS:
        if (const CShipCargo* entry = m_goodsGrid.GetEntry(DWORD(value))) PickGoods(*entry, DWORD(value));
        return;
    case ID_DIVERT:
        if (const CShipCargo* entry = m_divertGrid.GetEntry(DWORD(value))) {
            ReturnFromDivert(entry->GetItemId());
            Refresh();
        }
        return;
    case ID_OK:
    case ID_CANCEL: Notify(m_pOwner, GetWindowId(), id == ID_OK ? 0 : 1); return;
    case ID_DIVERT_ALL:
        DivertAll();
        Refresh();
        return;
    case ID_RETURN_ALL:
        ReturnAll();
        Refresh();
        return;
    case ID_WHOLE:
    case ID_ASK: {
        auto* button = dynamic_cast<CDxButton*>(GetDlgItem(id));
        const int checked = button ? button->GetCheck() : 0;
        // The flag means asking, so the state of the ID_WHOLE button goes in inverted: checked
        // there clears the flag, checked on ID_ASK sets it. SetAmountRadios then brings the other
        // button into line.
        GetClientFlags().Set(CLIENTFLAG_CARGO_TRANSFER, id == ID_WHOLE ? !checked : checked);
        SetAmountRadios();
        return;
    }
    case ID_CALC:
        // Runs only on OK, so a cancelled calculator leaves the lists and the display as they are.
        AnswerAmountCalculator(m_calc, *this, code, m_nCalcItem, [this](LONG item, LONG amount) {
            MoveToDivert(item, amount);
            Refresh();
        });
        return;
    default: return;
    }
}
