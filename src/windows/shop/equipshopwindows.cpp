/*
 * Runs the equipment shop's buy and sell windows on a shared base that first completes their
 * records. Until the window is built, the base's OnTimer asks for missing details one batch at a
 * time; OnItemDetails stores an answer and FinishAnswer lets the next tick ask again or call
 * Build. From then on clicks move copies of records between lists: shop to cart when buying, held
 * to sale and back when selling. After such a change DrawValues must run, since the child grids
 * point into those lists and the buttons depend on the totals. Submitting, even with nothing
 * chosen, ends the command and with it the window.
 */
#include "windows/shop/equipshopwindows.h"

#include <any>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "data/charalist.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rows.h"
#include "game/commands/commandexecution.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "net/protocol/uifields.h"
#include "settings/keystate.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"

IMPLEMENT_DYNAMIC(CSelectEquipItemBuyWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectEquipItemSellWindow, CCommandBaseWindow)

using namespace equipgrid;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr DWORD kWindowStyle = 0x10;
constexpr DWORD kGoldIcon = 142;
constexpr DWORD kSlotsIcon = 147;
constexpr int kSoundClose = 1537;

// The records of a delivery's answer at the index (null when missing).
const CEquipDataArray* RecordsAt(const SCommandWindowAnswer& answer, std::size_t index)
{
    // A missing entry or one of another type gives null. The cast matches the stored type exactly,
    // so pointers to const and non-const arrays each need their own try.
    if (answer.records.size() <= index) return nullptr;
    if (const auto* const* records = std::any_cast<CEquipDataArray*>(&answer.records[index])) return *records;
    if (const auto* const* records = std::any_cast<const CEquipDataArray*>(&answer.records[index])) return *records;
    return nullptr;
}

// A copy of the record merged into the list (the copy is dropped when it
// merged).
void MergeCopy(CEquipDataList& list, const CEquipData& record, LONG count)
{
    // The copy takes the given count in place of the record's own, and the source record is left
    // unchanged.
    auto copy = std::make_unique<CEquipData>(record);
    copy->SetCount(count);
    list.AddMerge(copy);
}

// Takes the record out of the list and deletes it.
void DeleteFrom(CEquipDataList& list, const CEquipData* record)
{
    // The removed record is destroyed when this function returns, so the caller's pointer must not
    // be used afterwards.
    std::unique_ptr<CEquipData> removed;
    list.RemoveQuantity(record, record->GetCount(), removed);
}

// With withoutDetails set, a record matches only while its m_nItemId is still 0; otherwise the key
// alone decides.
CEquipData* FindByKey(CEquipDataArray& array, const CItemID& key, BOOL withoutDetails)
{
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        if (array[i].m_key == key && (!withoutDetails || array[i].m_nItemId == 0)) return &array[i];
    return nullptr;
}

// A child rectangle in the window's client coordinates.
RECT ClientRectOf(CDxWindow& window, const CPartedItem& item)
{
    RECT screen{0, 0, 0, 0};
    if (!item.GetScreenRect(&screen)) return screen;
    POINT topLeft{screen.left, screen.top};
    POINT bottomRight{screen.right, screen.bottom};
    window.ScreenToClient(&topLeft);
    window.ScreenToClient(&bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace

// ---- The shared part ------------------------------------------------------------------------

CEquipShopWindowBase::CEquipShopWindowBase(const SCommandWindowInit& init)
    : m_strClass(init.windowClass), m_bPending(!init.values.empty() && init.values[0] != 0)
{}

// Gives 0 while there is no game core or own character, so a purchase with a price is then
// refused.
DWORD CEquipShopWindowBase::GetPlayerGold()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

// Closing counts as an empty purchase or sale: the virtual SubmitNothing of the buy or sell window
// sends it.
int CEquipShopWindowBase::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    ShowWindow(SHOW_HIDE);
    // Ending the command destroys this window: nothing after.
    SubmitNothing();
    return 1;
}

void CEquipShopWindowBase::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    // Once built, or while an answer is awaited, a tick only serves the tooltips. A nonzero first
    // init value sets m_bPending from the start, so the window then waits without sending a
    // request of its own.
    if (m_bBuilt || m_bPending) {
        if (!IsActive()) return;
        CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
        if (!list) return;
        POINT client = GetCursorManager().GetPosition();
        ScreenToClient(&client);
        CDrawPrimitive* hit = list->HitTest(client);
        if (!hit || !(hit->GetId() & HOVER_ID)) return;
        if (hit->GetUserValue() == 0) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(428));
        // User value 1 is the gold row that AddStaticRows puts in.
        if (hit->GetUserValue() == 1) ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
        return;
    }
    // While the error is shown no new request goes out; otherwise a failed send would be repeated
    // on each tick.
    if (IsErrorShown()) return;
    if (LacksDetails()) {
        ShowNetWait(16, 16);
        const int serial = SendDetailsRequest();
        // Serials 0 and -1 both mean that the send failed. m_bPending is set only after a good
        // send, as no answer would come to clear it.
        if (serial == 0 || serial == -1) {
            ShowError(FormatGameMessage(MESSAGE_SEND_FAILED));
            return;
        }
        BeginRequest(serial);
        m_bPending = TRUE;
        return;
    }
    // Reached once no record lacks details. m_bBuilt then keeps later ticks from creating the
    // children a second time.
    HideNetWait();
    Build();
    m_bBuilt = TRUE;
}

// Clearing m_bPending lets the next tick look at LacksDetails again, so a list longer than one
// request is completed over several rounds.
void CEquipShopWindowBase::FinishAnswer()
{
    EndRequest(TRUE);
    m_bPending = FALSE;
}

void CEquipShopWindowBase::CloseCalculator()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
}

// Replaces the two rows that change with the choice. The old ones are removed by id first, or the
// new text would be drawn over them.
void CEquipShopWindowBase::DrawRows(int slots, LONGLONG total, BOOL totalRed, POINT slotsAt, DWORD caption,
                                    POINT totalAt)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->RemoveById(TOTAL_ID, TRUE);
    list->RemoveById(SLOTS_ID, TRUE);
    char narrow[32];
    // Two ints of up to 11 characters, the slash and the end mark take at most 24, within the 32
    // of both buffers. The text is plain ASCII, so widening it character by character is enough.
    std::snprintf(narrow, sizeof narrow, "%2d/%2d", slots, int(SLOT_LIMIT));
    WCHAR text[32];
    int n = 0;
    for (; narrow[n]; ++n) text[n] = WCHAR(narrow[n]);
    text[n] = 0;
    // Red starts above the limit; a count equal to SLOT_LIMIT is still white.
    const SIconCaptionRow row{kSlotsIcon, text, SLOTS_ID, 0, slots > SLOT_LIMIT ? kRed : kWhite, 0};
    AddIconCaptionRow(*list, row, slotsAt.x, slotsAt.y, 3);
    const CString captionText = FormatGameMessage(caption);
    const SIconCaptionGoldRow totalRow{
        ClampInt64To999999999(total), kNoIcon, captionText.GetString(), TOTAL_ID, 0, kWhite, totalRed ? kRed : kWhite};
    AddIconCaptionGoldRowRight(*list, totalRow, totalAt.x, totalAt.y, 3);
}

// The gold row is added once from Build and is not among the rows DrawRows replaces. HOVER_ID with
// user value 1 is what OnTimer looks for to show its tooltip.
void CEquipShopWindowBase::AddStaticRows(int goldRight, int goldBottom, UINT goldLayer)
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const SIconGoldRow gold{GetPlayerGold(), kGoldIcon, HOVER_ID, 1, kWhite};
    AddIconGoldRowRight(*list, gold, goldRight, goldBottom, goldLayer);
}

// ---- The buy window -------------------------------------------------------------------------

CSelectEquipItemBuyWindow::CSelectEquipItemBuyWindow(const SCommandWindowInit& init, equipslots::LookIdOf looks)
    : CEquipShopWindowBase(init), m_try(nullptr, std::move(looks))
{
    // A record of another type leaves m_data as constructed.
    if (const auto* data = std::any_cast<CSelectEquipItemBuyData>(&init.record)) m_data = *data;
    m_cart.SetSortFlag(FALSE);
}

CSelectEquipItemBuyWindow::~CSelectEquipItemBuyWindow() { EndFromDestructor(); }

BOOL CSelectEquipItemBuyWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CSelectEquipItemBuyWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{232, ID_ACT}, {181, ID_BUY_AND_COMMAND}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 3);
    // Both purchase buttons stay disabled until DrawValues finds a cart that can be paid for and
    // carried, so nothing can be bought while details are still being fetched.
    if (CDxWindow* buy = GetDlgItem(ID_ACT)) buy->EnableWindow(FALSE);
    if (CDxWindow* next = GetDlgItem(ID_BUY_AND_COMMAND)) next->EnableWindow(FALSE);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

void CSelectEquipItemBuyWindow::OnDestroy()
{
    // The try-on window is a member with a window of its own, so it is taken down before the base
    // handles the destruction.
    if (m_try.HasParentOrChild()) m_try.Destroy();
    CEquipShopWindowBase::OnDestroy();
}

// Runs from OnTimer after the details have arrived. The children are created first because the
// closing UpdateTryButton and DrawValues act on them; DrawValues also works out which goods are
// selectable and refills the lists accordingly.
void CSelectEquipItemBuyWindow::Build()
{
    m_goodsList.Create(RECT{16, 40, 292, 328}, 0x60, ID_GOODS, this);
    m_goodsList.ShowWindow(SHOW_NOACTIVATE);
    m_goodsList.SetList(m_shop);
    m_cartGrid.Create(RECT{344, 40, 648, 104}, 0x20, ID_CART, this);
    m_cartGrid.ShowWindow(SHOW_NOACTIVATE);
    m_heldGrid.SetLayout(8, 8, 8, 6, 8, 8, 4);
    m_heldGrid.Create(RECT{344, 144, 648, 264}, 0x90020, ID_HELD, this);
    m_heldGrid.ShowWindow(SHOW_NOACTIVATE);
    m_heldGrid.SetList(m_held);
    static const SButtonDef kTry[] = {{106, ID_TRY, 344, 312, FALSE}};
    AddButtons(kTry, 1, 0x100000);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(316, 16, 4, 316, 1, kWhite);
        list->AddSprite(525, 300, 52, 2, kWhite);
        list->AddSprite(524, 300, 72, 2, kWhite);
        list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 447, 16, 0, kBlack);
        list->AddLabelBoxXYWH(344, 16, 304, 20, 2, 450, 16, 0, kBlack);
        list->AddLabelBoxXYWH(344, 120, 304, 20, 2, 427, 16, 0, kBlack);
    }
    AddStaticRows(648, 332, 3);
    m_goodsList.SetFocus();
    UpdateTryButton();
    DrawValues();
}

void CSelectEquipItemBuyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ACT:
        if (code != 0) return;
        if (m_cart.IsEmpty())
            SubmitNothing();
        else
            SubmitCart();
        return;
    case ID_CLOSE:
        if (code == 0) SubmitNothing();
        return;
    case ID_BUY_AND_COMMAND:
        if (code != 0) return;
        // The purchase goes out before the next command is started. Submitting ends this window,
        // so nothing after this call may touch a member.
        SubmitCart();
        CommandExecution().ExecuteCommand(NEXT_COMMAND);
        return;
    case ID_TRY:
        if (code == 0) OpenTryOn();
        return;
    case CEquipTryWindow::CLOSED:
        if (code != 0) return;
        CloseEquipTry(m_try, *this);
        // Puts back the total and slot rows that OpenTryOn removed.
        DrawValues();
        return;
    case ID_GOODS:
        if (code == CListBaseChild::CODE_CLICK)
            if (CEquipData* item = m_goodsList.GetRecord(DWORD(value))) {
                // The row's rectangle places the calculator below it; without a row the calculator
                // opens at the client origin.
                const CSelectListItem* row = m_goodsList.GetItemAt(value);
                PickShopItem(item, row ? ClientRectOf(*this, *row) : RECT{0, 0, 0, 0});
            }
        return;
    case ID_CART:
        if (code == CSelectGridChild::CODE_CLICK) {
            if (CEquipData* item = m_cartGrid.GetRecord(DWORD(value))) RemoveFromCart(item);
        } else {
            GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        }
        return;
    case ID_CALC: {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        // The amount and the index are read before CloseCalculator destroys the calculator's
        // window. The index is the record's place in m_shop, as PickShopItem passed it.
        const LONG amount = LONG(m_calc.GetValue());
        const DWORD index = m_calc.GetParam().user;
        CloseCalculator();
        if (code == CRyCalcWin::CODE_CANCEL) {
            SetActiveWindow();
            return;
        }
        if (index < DWORD(m_shop.GetCount())) AddToCart(m_shop.GetAt(int(index)), amount);
        return;
    }
    case ID_ERROR_BOX: CCommandBaseWindow::OnCommand(id, code, value); return;
    default: return;
    }
}

// Answers to other operations are accepted untouched. When a record array is missing, the result
// code alone decides what is returned.
BOOL CSelectEquipItemBuyWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::string_view(answer.operation) != "DeliverEquipBuy") return TRUE;
    const CEquipDataArray* shop = RecordsAt(answer, 0);
    const CEquipDataArray* held = RecordsAt(answer, 1);
    if (!shop || !held) return answer.result == 1;
    return OnItemDetails(*shop, *held, answer.serial, answer.result) != 0;
}

// The two lists are judged differently: a shop record arrives with its item id and lacks a price,
// while a held one arrives with its key and lacks the item id.
BOOL CSelectEquipItemBuyWindow::LacksDetails() const
{
    for (INT_PTR i = 0; i < m_data.m_list1.GetSize(); ++i)
        if (m_data.m_list1[i].m_llUnitPrice == 0) return TRUE;
    for (INT_PTR i = 0; i < m_data.m_list2.GetSize(); ++i)
        if (m_data.m_list2[i].m_nItemId == 0) return TRUE;
    return FALSE;
}

// Ids and keys share one limit of MAX_DETAILS. The shop's ids go first, so if they fill the
// request the held keys wait for the next round.
int CSelectEquipItemBuyWindow::SendDetailsRequest()
{
    std::vector<DWORD> ids;
    std::vector<CItemID> keys;
    for (INT_PTR i = 0; i < m_data.m_list1.GetSize() && ids.size() < MAX_DETAILS; ++i)
        if (m_data.m_list1[i].m_llUnitPrice == 0) ids.push_back(DWORD(m_data.m_list1[i].m_nItemId));
    for (INT_PTR i = 0; i < m_data.m_list2.GetSize() && ids.size() + keys.size() < MAX_DETAILS; ++i)
        if (m_data.m_list2[i].m_nItemId == 0) keys.push_back(m_data.m_list2[i].m_key);
    return CommandSends().SendCommandItems(SUICommandItems::IdsAndKeys(ids, keys));
}

int CSelectEquipItemBuyWindow::OnItemDetails(const CEquipDataArray& shop, const CEquipDataArray& held, int serial,
                                             int result)
{
    // An answer with another serial than the awaited one is ignored and reported as handled, not
    // as a failure.
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    for (INT_PTR a = 0; a < shop.GetSize(); ++a) {
        CEquipData* match = nullptr;
        // Only a record still without a price matches, so when an item id occurs twice the second
        // answer fills the second record.
        for (INT_PTR i = 0; i < m_data.m_list1.GetSize() && !match; ++i)
            if (m_data.m_list1[i].m_nItemId == shop[a].m_nItemId && m_data.m_list1[i].m_llUnitPrice == 0)
                match = &m_data.m_list1[i];
        if (!match) return 0;
        *match = shop[a];
        MergeCopy(m_shop, *match, match->GetCount());
    }
    for (INT_PTR a = 0; a < held.GetSize(); ++a) {
        CEquipData* match = FindByKey(m_data.m_list2, held[a].m_key, FALSE);
        // A key that the window does not hold makes the whole answer fail.
        if (!match) return 0;
        *match = held[a];
        MergeCopy(m_held, *match, match->GetCount());
    }
    FinishAnswer();
    return 1;
}

// Decides whether a shop row is selectable. A full cart still takes a countable item that it
// already holds, since that merges and needs no new entry. For group 3 the cart and held counts
// together must be below COUNT_LIMIT: 3 in the cart and 5 held count as 8.
BOOL CSelectEquipItemBuyWindow::CanAdd(const CEquipData& item) const
{
    const CEquipData* inCart = m_cart.FindCountable(item);
    if (m_cart.GetCount() >= CART_LIMIT && !(item.IsCountable() && inCart)) return FALSE;
    if (GetItemKindGroup(item.m_nItemId) != 3) return TRUE;
    const CEquipData* inHeld = m_held.FindCountable(item);
    const LONG count = (inCart ? inCart->GetCount() : 0) + (inHeld ? inHeld->GetCount() : 0);
    return count < COUNT_LIMIT;
}

// How many more fit: with 2 in the cart and 5 held the result is COUNT_LIMIT - 7. An item that is
// not countable goes in one at a time.
LONG CSelectEquipItemBuyWindow::RoomFor(const CEquipData& item) const
{
    if (!item.IsCountable()) return 1;
    const CEquipData* inCart = m_cart.FindCountable(item);
    const CEquipData* inHeld = m_held.FindCountable(item);
    return COUNT_LIMIT - (inCart ? inCart->GetCount() : 0) - (inHeld ? inHeld->GetCount() : 0);
}

void CSelectEquipItemBuyWindow::PickShopItem(CEquipData* item, const RECT& row)
{
    if (!item) return;
    LONG amount = 1;
    const LONG room = RoomFor(*item);
    // The calculator asks for an amount only when more than one fits. With the control key held
    // the whole room is taken at once.
    if (item->IsCountable() && room > 1) {
        if (!IsControlKeyHeld()) {
            CloseCalculator();
            // The index travels through the calculator as its user value and comes back in
            // OnCommand with ID_CALC; the room is passed along with it.
            const SCalcParam param(0, DWORD(room), 1, DWORD(m_shop.IndexOf(item)));
            if (m_calc.CreatePopup(POINT{row.left, row.bottom}, ID_CALC, param, this)) m_calc.ShowWindow(SHOW_ACTIVATE);
            return;
        }
        amount = room;
    }
    AddToCart(item, amount);
}

void CSelectEquipItemBuyWindow::AddToCart(const CEquipData* item, LONG amount)
{
    // An amount of 0 from the calculator adds nothing.
    if (!item || amount < 1) return;
    MergeCopy(m_cart, *item, amount);
    UpdateTryButton();
    DrawValues();
}

void CSelectEquipItemBuyWindow::RemoveFromCart(CEquipData* item)
{
    // The lookup turns away a pointer the cart no longer holds. The whole stack is removed,
    // whatever its count.
    if (!item || m_cart.IndexOf(item) < 0) return;
    DeleteFrom(m_cart, item);
    UpdateTryButton();
    // Must follow the deletion, because the cart grid still points to the deleted record until it
    // is given the list again.
    DrawValues();
}

void CSelectEquipItemBuyWindow::UpdateTryButton()
{
    if (CDxWindow* tryOn = GetDlgItem(ID_TRY)) tryOn->EnableWindow(CartHoldsEquipment());
}

void CSelectEquipItemBuyWindow::OpenTryOn()
{
    // The total and slot rows are taken off while the try-on window is open; its CLOSED command
    // draws them again.
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(TOTAL_ID, TRUE);
        list->RemoveById(SLOTS_ID, TRUE);
    }
    // SLOT_LIMIT - m_nFirstValue is the number of slots in use before the purchase, and each cart
    // entry is counted as one more.
    const DWORD value = DWORD(m_cart.GetCount() + SLOT_LIMIT - int(m_data.m_nFirstValue));
    OpenEquipTry(m_try, m_data.m_equip, m_cart, value, *this);
}

// Group 0 is what counts as equipment here. It enables the try button and is a condition of the
// buy-and-command button.
BOOL CSelectEquipItemBuyWindow::CartHoldsEquipment() const
{
    for (int i = 0; i < m_cart.GetCount(); ++i)
        if (GetItemKindGroup(m_cart.GetAt(i)->m_nItemId) == 0) return TRUE;
    return FALSE;
}

// Sums count times unit price in 64 bits: 3 at 1,500 and 1 at 200 make 4,700.
LONGLONG CSelectEquipItemBuyWindow::GetCartTotal() const
{
    LONGLONG total = 0;
    for (int i = 0; i < m_cart.GetCount(); ++i)
        total += LONGLONG(m_cart.GetAt(i)->GetCount()) * m_cart.GetAt(i)->m_llUnitPrice;
    return total;
}

// Starts from the slots in use and adds one per cart entry, except for a countable item already
// held, which joins its stack. With m_nFirstValue 4, one such item and one new item give
// SLOT_LIMIT - 3.
int CSelectEquipItemBuyWindow::GetSlotsAfterPurchase() const
{
    int slots = SLOT_LIMIT - int(m_data.m_nFirstValue);
    for (int i = 0; i < m_cart.GetCount(); ++i) {
        const CEquipData& item = *m_cart.GetAt(i);
        if (!item.IsCountable() || !m_held.FindCountable(item)) ++slots;
    }
    return slots;
}

// A total equal to the gold and a slot count equal to the limit both still pass.
BOOL CSelectEquipItemBuyWindow::CanBuyCart() const
{
    return !m_cart.IsEmpty() && ClampUInt64To999999999(ULONGLONG(GetCartTotal())) <= GetPlayerGold() &&
           GetSlotsAfterPurchase() <= SLOT_LIMIT;
}

// Brings the whole window in line with the cart and must run after each change to it. The total
// turns red on the same comparison of gold and total that makes CanBuyCart refuse.
void CSelectEquipItemBuyWindow::DrawValues()
{
    const LONGLONG total = GetCartTotal();
    DrawRows(GetSlotsAfterPurchase(), total, GetPlayerGold() < ClampUInt64To999999999(ULONGLONG(total)),
             POINT{580, 264}, 504, POINT{648, 312});
    // Set before the goods list is refilled, because new rows take their enabled state and colour
    // from m_nAvailable.
    for (int i = 0; i < m_shop.GetCount(); ++i) m_shop.GetAt(i)->m_nAvailable = CanAdd(*m_shop.GetAt(i)) ? 1 : 0;
    if (m_goodsList.HasParentOrChild()) m_goodsList.SetList(m_shop);
    if (m_cartGrid.HasParentOrChild()) m_cartGrid.SetList(m_cart);
    if (m_heldGrid.HasParentOrChild()) m_heldGrid.SetList(m_held);
    const BOOL canBuy = CanBuyCart();
    if (CDxWindow* buy = GetDlgItem(ID_ACT)) buy->EnableWindow(canBuy);
    // Going on to the next command also requires equipment in the cart; other goods alone enable
    // just the plain purchase.
    if (CDxWindow* next = GetDlgItem(ID_BUY_AND_COMMAND)) next->EnableWindow(canBuy && CartHoldsEquipment());
}

// The two vectors run in parallel: counts[i] belongs to ids[i]. Shop goods are named by item id,
// unlike the sale, which names held items by key.
void CSelectEquipItemBuyWindow::SubmitCart()
{
    std::vector<DWORD> ids;
    std::vector<WORD> counts;
    for (int i = 0; i < m_cart.GetCount(); ++i) {
        ids.push_back(DWORD(m_cart.GetAt(i)->m_nItemId));
        counts.push_back(WORD(m_cart.GetAt(i)->GetCount()));
    }
    CommandSubmissions().SubmitEquipBuy(ids, counts);
}

// Two empty lists stand for buying nothing.
void CSelectEquipItemBuyWindow::SubmitNothing() { CommandSubmissions().SubmitEquipBuy({}, {}); }

// ---- The sell window ------------------------------------------------------------------------

CSelectEquipItemSellWindow::CSelectEquipItemSellWindow(const SCommandWindowInit& init) : CEquipShopWindowBase(init)
{
    if (const auto* data = std::any_cast<CSelectEquipItemSellData>(&init.record)) m_data = *data;
}

CSelectEquipItemSellWindow::~CSelectEquipItemSellWindow() { EndFromDestructor(); }

BOOL CSelectEquipItemSellWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CSelectEquipItemSellWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_ACT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    // Selling stays disabled until DrawValues finds a sale that CanSellItems accepts.
    if (CDxWindow* sell = GetDlgItem(ID_ACT)) sell->EnableWindow(FALSE);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

// The grids are created empty and get their records from the closing DrawValues, which also sets
// the sell button.
void CSelectEquipItemSellWindow::Build()
{
    m_heldGrid.Create(RECT{16, 40, 320, 272}, 0x10060, ID_HELD, this);
    m_heldGrid.ShowWindow(SHOW_NOACTIVATE);
    m_saleGrid.Create(RECT{372, 40, 676, 272}, 0x10020, ID_SALE, this);
    m_saleGrid.ShowWindow(SHOW_NOACTIVATE);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(344, 16, 4, 312, 1, kWhite);
        list->AddSprite(524, 328, 136, 2, kWhite);
        list->AddSprite(525, 328, 156, 2, kWhite);
        list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 427, 16, 0, kBlack);
        list->AddLabelBoxXYWH(372, 16, 304, 20, 2, 451, 16, 0, kBlack);
    }
    AddStaticRows(676, 328, 2);
    m_heldGrid.SetFocus();
    DrawValues();
}

void CSelectEquipItemSellWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_ACT:
        if (code == 0) SubmitSale();
        return;
    case ID_HELD:
        if (code == CSelectGridChild::CODE_CLICK)
            if (CEquipData* item = m_heldGrid.GetRecord(DWORD(value))) {
                const CSelectGridItem* cell = m_heldGrid.GetItemAt(value);
                PickHeldItem(item, cell ? ClientRectOf(*this, *cell) : RECT{0, 0, 0, 0});
            }
        return;
    case ID_SALE:
        if (code == CSelectGridChild::CODE_CLICK)
            if (CEquipData* item = m_saleGrid.GetRecord(DWORD(value))) ReturnFromSale(item);
        return;
    case ID_CALC: {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        const LONG amount = LONG(m_calc.GetValue());
        const DWORD index = m_calc.GetParam().user;
        // The record is looked up again by its index in m_held, and MoveToSale checks the amount
        // against the count it has now.
        if (code == CRyCalcWin::CODE_OK && index < DWORD(m_held.GetCount()))
            MoveToSale(m_held.GetAt(int(index)), amount);
        CloseCalculator();
        // Both outcomes, OK and cancel, give the activation back to this window.
        SetActiveWindow();
        return;
    }
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

BOOL CSelectEquipItemSellWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::string_view(answer.operation) != "DeliverEquipSell") return TRUE;
    const CEquipDataArray* held = RecordsAt(answer, 0);
    if (!held) return answer.result == 1;
    return OnItemDetails(*held, answer.serial, answer.result) != 0;
}

// A held record arrives with its key alone; an item id of 0 marks it as still without details.
BOOL CSelectEquipItemSellWindow::LacksDetails() const
{
    for (INT_PTR i = 0; i < m_data.m_list.GetSize(); ++i)
        if (m_data.m_list[i].m_nItemId == 0) return TRUE;
    return FALSE;
}

int CSelectEquipItemSellWindow::SendDetailsRequest()
{
    std::vector<CItemID> keys;
    // Takes at most MAX_DETAILS keys; the rest are asked for after this answer, when LacksDetails
    // is still true.
    for (INT_PTR i = 0; i < m_data.m_list.GetSize() && keys.size() < MAX_DETAILS; ++i)
        if (m_data.m_list[i].m_nItemId == 0) keys.push_back(m_data.m_list[i].m_key);
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

// Follows the buy window's rules for serial and result, with the held records as the one list to
// fill.
int CSelectEquipItemSellWindow::OnItemDetails(const CEquipDataArray& held, int serial, int result)
{
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    for (INT_PTR a = 0; a < held.GetSize(); ++a) {
        CEquipData* match = FindByKey(m_data.m_list, held[a].m_key, FALSE);
        if (!match) return 0;
        *match = held[a];
        MergeCopy(m_held, *match, match->GetCount());
    }
    if (m_heldGrid.HasParentOrChild()) m_heldGrid.SetList(m_held);
    FinishAnswer();
    return 1;
}

void CSelectEquipItemSellWindow::PickHeldItem(CEquipData* item, const RECT& cell)
{
    if (!item) return;
    LONG amount = 1;
    // A stack of one, or an item that is not countable, moves without asking. The control key
    // moves the full stack.
    if (item->IsCountable() && item->GetCount() > 1) {
        if (!IsControlKeyHeld()) {
            CloseCalculator();
            const SCalcParam param(0, DWORD(item->GetCount()), 1, DWORD(m_held.IndexOf(item)));
            if (m_calc.CreatePopup(POINT{cell.left, cell.bottom - 2}, ID_CALC, param, this))
                m_calc.ShowWindow(SHOW_ACTIVATE);
            return;
        }
        amount = item->GetCount();
    }
    MoveToSale(item, amount);
}

void CSelectEquipItemSellWindow::MoveToSale(CEquipData* item, LONG amount)
{
    // Refuses an amount above the stack's count and a pointer that is no longer in m_held.
    if (!item || amount < 1 || m_held.IndexOf(item) < 0 || amount > item->GetCount()) return;
    // The copy is made first, because taking the full count removes the record itself from m_held.
    // Moving 4 of 10 leaves 6 held and puts 4 on sale.
    MergeCopy(m_sale, *item, amount);
    std::unique_ptr<CEquipData> removed;
    m_held.RemoveQuantity(item, amount, removed);
    DrawValues();
}

// The stack returns as a whole and merges with what is left of it in m_held. It is copied before
// DeleteFrom destroys it.
void CSelectEquipItemSellWindow::ReturnFromSale(CEquipData* item)
{
    if (!item || m_sale.IndexOf(item) < 0) return;
    MergeCopy(m_held, *item, item->GetCount());
    DeleteFrom(m_sale, item);
    DrawValues();
}

LONGLONG CSelectEquipItemSellWindow::GetSaleTotal() const
{
    LONGLONG total = 0;
    for (int i = 0; i < m_sale.GetCount(); ++i)
        total += LONGLONG(m_sale.GetAt(i)->GetCount()) * m_sale.GetAt(i)->m_llUnitPrice;
    return total;
}

// Gold and proceeds together must stay below kGoldLimit. The proceeds are clamped before the
// addition, so a huge 64-bit total cannot be cut off by the cast to DWORD.
BOOL CSelectEquipItemSellWindow::CanSellItems() const
{
    const DWORD sum = GetPlayerGold() + DWORD(ClampInt64To999999999(GetSaleTotal()));
    return !m_sale.IsEmpty() && sum < kGoldLimit;
}

// SLOT_LIMIT - m_nValue is the use before the sale; the listed entries are taken off and those
// still in m_held added back. If 20 were listed and 18 remain, the result is 2 lower. Selling part
// of a stack frees no slot, as its entry stays.
int CSelectEquipItemSellWindow::GetSlotsAfterSale() const
{
    return m_held.GetCount() + SLOT_LIMIT - int(m_data.m_nValue) - int(m_data.m_nEntryCount);
}

// Runs after each move between the two lists, so that neither grid keeps pointers to removed
// records. The total is not marked red here, since a sale costs nothing.
void CSelectEquipItemSellWindow::DrawValues()
{
    DrawRows(GetSlotsAfterSale(), GetSaleTotal(), FALSE, POINT{252, 272}, 505, POINT{676, 308});
    if (m_heldGrid.HasParentOrChild()) m_heldGrid.SetList(m_held);
    if (m_saleGrid.HasParentOrChild()) m_saleGrid.SetList(m_sale);
    if (CDxWindow* sell = GetDlgItem(ID_ACT)) sell->EnableWindow(CanSellItems());
}

// keys[i] and counts[i] describe the same entry. The key came along when MergeCopy copied the held
// record, so it names the item the character holds.
void CSelectEquipItemSellWindow::SubmitSale()
{
    std::vector<CItemID> keys;
    std::vector<WORD> counts;
    for (int i = 0; i < m_sale.GetCount(); ++i) {
        keys.push_back(m_sale.GetAt(i)->m_key);
        counts.push_back(WORD(m_sale.GetAt(i)->GetCount()));
    }
    CommandSubmissions().SubmitEquipSell(keys, counts);
}

void CSelectEquipItemSellWindow::SubmitNothing() { CommandSubmissions().SubmitEquipSell({}, {}); }
