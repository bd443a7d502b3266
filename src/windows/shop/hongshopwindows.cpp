/*
 * Runs the two buying windows with their shared cart logic, the exhibit window for the player's
 * own wares, and the pad that sets a ware's quantity and price. The buying and exhibit windows
 * first fetch item details by key in batches from OnTimer and build their contents only when the
 * fetch is complete. After that, clicks reach OnCommand, which moves entries between two owned
 * lists and redraws; the new totals decide whether the confirm button is enabled. Grids and rows
 * hold raw pointers into those lists, so a move must end in a rebuild. Submitting sends key, count
 * and unit price of each entry.
 */
#include "windows/shop/hongshopwindows.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "net/protocol/uifields.h"
#include "settings/keystate.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"
#include "windows/shop/shopwindowparts.h"

IMPLEMENT_DYNAMIC(CHongShopBuyWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CHongShopExhibitWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CBazaarWatchWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CHongShopSettingWin, CCommandBaseWindow)

using namespace shopparts;

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kWindowStyle = 0x10;
constexpr DWORD kGoldIcon = 142;
constexpr DWORD kHoldIcon = 188;
constexpr DWORD kBagIcon = 147;
constexpr DWORD kEmptyCartFace = 172;
constexpr DWORD kButtonStyle = 0x100000;
constexpr DWORD kTryFace = 106;
constexpr int kSoundClose = 1537;
// Results of GetItemKindGroup: group 2 counts against the limit of goods kinds, group 3 against a
// count limit per item id.
constexpr int kGroupGoods = 2;
constexpr int kGroupCounted = 3;

// "%2d/%2d" (or another format of two numbers) as a wide text.
void FormatPair(WCHAR* out, std::size_t size, const char* format, int a, int b)
{
    // The text is cut to 31 characters and then widened one by one, which is right only for plain
    // ASCII such as digits and the slash. The size must be at least 1, because the terminator is
    // written in any case. "%2d/%2d" with 7 and 50 gives " 7/50".
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, format, a, b);
    std::size_t n = 0;
    for (; narrow[n] && n + 1 < size; ++n) out[n] = WCHAR(narrow[n]);
    out[n] = 0;
}

void AddGoldRow(CRyDrawLink& list, int right, int bottom)
{
    // The row carries GOLD_ID and not VALUES_ID, the id DrawValues removes before each redraw,
    // because it is drawn once by DrawStatic.
    const SIconGoldRow row{PlayerGold(), kGoldIcon, CShopCartWindow::GOLD_ID, 0, kWhite};
    AddIconGoldRowRight(list, row, right, bottom, 2);
}

// The client rectangle of a list row, for the calculator under it.
RECT RowRectInParent(CListBaseChild& child, CDxWindow& parent, int index)
{
    // The two windows have different origins, so the corners travel through screen coordinates. An
    // index without a row gives an empty rectangle at the child's top left corner.
    RECT rect{0, 0, 0, 0};
    if (CSelectListItem* row = child.GetItemAt(index)) rect = row->GetRect();
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    child.ClientToScreen(&topLeft);
    child.ClientToScreen(&bottomRight);
    parent.ScreenToClient(&topLeft);
    parent.ScreenToClient(&bottomRight);
    return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

}  // namespace

void ShowShopHoverText(CRyBaseWindow& window, LONG first, LONG second)
{
    CDrawPrimitive* hit = HoveredPrimitive(window);
    // Only the value rows and the gold row have help; their user value picks the text. The two
    // numbers passed in are used by the hold's text alone.
    if (!hit || (hit->GetId() != CShopCartWindow::VALUES_ID && hit->GetId() != CShopCartWindow::GOLD_ID)) return;
    const RECT rect = hit->GetScreenRect();
    switch (hit->GetUserValue()) {
    case CShopCartWindow::HOVER_GOLD: ShowTooltip(rect, FormatGameMessage(424)); break;
    case CShopCartWindow::HOVER_HOLD: {
        const CParamDigit supplies{first};
        const CParamDigit goods{second};
        ShowTooltip(rect, FormatGameMessage(9553, &supplies, &goods));
        break;
    }
    case CShopCartWindow::HOVER_BAG: ShowTooltip(rect, FormatGameMessage(428)); break;
    default: break;
    }
}

BYTE GetHongShopBadge(const CItemBaseData& item, BOOL markWorn)
{
    const auto* equip = dynamic_cast<const CEquipItem*>(&item);
    if (!equip) return item.GetBadge();
    // The high nibble is tested first and only when markWorn is set. A byte of 0x12 gives badge 1
    // with markWorn and 3 without it; 0x10 without markWorn falls through to the item's own badge.
    const BYTE state = equip->GetEquipData().m_byAttr1;
    if (markWorn && state > 15) return 1;
    return (state & 0x0F) != 0 ? 3 : item.GetBadge();
}

void MarkShipPartCondition(CItemBaseData& item, LONG maxDurability)
{
    auto* part = dynamic_cast<CShipPartsItem*>(&item);
    if (!part) return;
    CShipPartsData& data = part->GetPartsData();
    // The maximum is stored before the two tests are asked. An intact part gets badge 1, a worn
    // but usable one 2, and an unusable one keeps the badge it had.
    data.SetMaxDurability(maxDurability);
    if (data.IsUsable()) item.SetBadge(data.IsIntact() ? 1 : 2);
}

// ---- The shared cart window ---------------------------------------------------------------------

void CShopCartWindow::StartFetch()
{
    // Fetch index i stands for key i, so the key array must not change while the fetch runs. Keys
    // that are not in the ask state are marked as announced. Both Create methods call this before
    // the window exists, so the first timer tick finds the fetch ready.
    m_bBuilt = FALSE;
    CIndexPackArray& keys = Keys();
    m_fetch.Reset(int(keys.GetSize()));
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        if (keys[i].m_dwState != CDetailFetch::STATE_ASK) m_fetch.MarkAnnounced(int(i));
}

void CShopCartWindow::CreateButtons(DWORD buyFace)
{
    const SCommandButtonPair buttons[] = {{buyFace, ID_BUY}, {4, ID_CLOSE}};
    CreateCommandButtons(buttons, 2);
    // Buy stays disabled until Refresh finds a cart that CanBuy accepts.
    if (CDxWindow* buy = GetDlgItem(ID_BUY)) buy->EnableWindow(FALSE);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

void CShopCartWindow::OnDestroy()
{
    // The calculator and the try-on window go first, then the entries the children point to, and
    // the base ends the window last.
    CloseAmountCalc();
    if (m_try.HasParentOrChild()) m_try.Destroy();
    Shop().DeleteAll();
    Cart().DeleteAll();
    CCommandBaseWindow::OnDestroy();
}

int CShopCartWindow::GetFetchState() const { return FetchState(m_fetch); }

int CShopCartWindow::RequestNextDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys;
    // The batch holds indexes into Keys(), not keys.
    for (int i : batch) keys.push_back(Keys()[i].m_key);
    // A serial of 0 or less means nothing was sent; the keys then keep their state.
    const int serial = SendDetails(keys);
    if (serial > 0)
        for (int i : batch) Keys()[i].m_dwState = CDetailFetch::STATE_ASKED;
    return serial;
}

void CShopCartWindow::OnTimer(DWORD /*ms*/)
{
    // The fetch stands in for the request time-out of the base.
    if (IsErrorShown()) return;
    // Until the contents are built a tick only advances the fetch. The tick that reports
    // completion builds them, and later ticks only look after the hover text.
    if (!m_bBuilt) {
        const CDetailFetch::EStep step = TickDetailFetch(
            *this, m_fetch, [this](const std::vector<int>& batch) { return RequestNextDetails(batch); }, TRUE);
        if (step == CDetailFetch::EStep::Complete) BuildContents();
        return;
    }
    if (IsActive()) ShowShopHoverText(*this, HeldSupplies(), HeldGoodsLoad());
}

int CShopCartWindow::OnDetails(const CItemPtrList& items, int serial, int result)
{
    // An answer with a serial the fetch does not accept is passed over as handled; 0 is returned
    // only for a failed result or an item that was not asked for.
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    CIndexPackArray& keys = Keys();
    for (int r = 0; r < items.GetCount(); ++r) {
        const CItemBaseData* item = items.GetAt(r);
        // Each delivered item must match a key still being asked for, and matching marks it
        // received.
        const int found =
            m_fetch.ReceiveAsked(0, m_fetch.GetCount(), [&](int i) { return keys[i].m_key == item->GetItemKey(); });
        if (found < 0) return 0;
        keys[found].m_dwState = CDetailFetch::STATE_RECEIVED;
        // An item with no count or no id is gone from the shop. Its key already counts as
        // received, so the fetch can still complete, but no row is made.
        if (item->GetCount() == 0 || item->GetItemId() == 0) continue;
        std::unique_ptr<CItemBaseData> copy = CreateItemCopy(item);
        if (!copy) continue;
        // Without markWorn the equipment byte can only yield the special mark, so nothing in a
        // shop is marked as worn.
        if (GetHongShopBadge(*copy, FALSE) == 3) copy->SetBadge(3);
        Shop().AppendItem(std::move(copy));
    }
    Shop().Sort();
    m_fetch.EndAnswer();
    // The keys take over the fetch's states after the answer is closed, so both tell the same
    // story.
    for (int i = 0; i < m_fetch.GetCount(); ++i) keys[i].m_dwState = DWORD(m_fetch.GetState(i));
    return 1;
}

void CShopCartWindow::BuildContents()
{
    // The flag ends the fetching in OnTimer. The order below matters: DrawStatic measures the
    // button that empties the cart, and Refresh fills the children, so both must exist by then.
    m_bBuilt = TRUE;
    HideNetWait();
    static const SButtonDef kButtons[] = {{kEmptyCartFace, ID_EMPTY_CART, 576, 16, TRUE},
                                          {kTryFace, ID_TRY, 576, 264, TRUE}};
    AddButtons(kButtons, 2, kButtonStyle);
    CreateChildren();
    DrawStatic();
    Refresh();
    ShopList().SetFocus();
}

void CShopCartWindow::DrawStatic()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddVerticalLine(316, 16, 4, 312, 1, kWhite);
    list->AddSprite(525, 300, 80, 2, kWhite);
    list->AddSprite(524, 300, 100, 2, kWhite);
    list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 458, 16, 0, kBlack);
    list->AddLabelBoxXYWH(344, 176, 232, 20, 2, 456, 16, 0, kBlack);
    AddGoldRow(*list, 576, 328);
    int emptyCartWidth = 0;
    if (CDxWindow* button = GetDlgItem(ID_EMPTY_CART)) {
        RECT r;
        button->GetWindowRect(&r);
        emptyCartWidth = int(r.right - r.left);
    }
    // The caption gives way to the button beside it: a button 40 wide leaves 184, and without a
    // button the box is 232 wide like the one below.
    list->AddLabelBoxXYWH(344, 16, 224 - emptyCartWidth + (emptyCartWidth ? 0 : 8), 20, 2, 450, 16, 0, kBlack);
}

void CShopCartWindow::DrawValues()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The old rows go first, since each Refresh draws them again.
    list->RemoveById(VALUES_ID, TRUE);
    WCHAR text[32];
    // Supplies and goods share the hold. The row turns red only above the capacity: 100 of 100 is
    // white, 101 of 100 is red.
    const LONG load = HeldSupplies() + HeldGoodsLoad();
    FormatPair(text, 32, "%d/%d", int(load), int(HoldCapacity()));
    const SIconCaptionRow hold{kHoldIcon, text, VALUES_ID, HOVER_HOLD, HoldCapacity() < load ? kRed : kWhite, 0};
    AddIconCaptionRow(*list, hold, 352, 200, 2);
    // The count is what the bag would hold after buying the cart, not what it holds now.
    const int bag = CountBagAfter();
    FormatPair(text, 32, "%2d/%2d", bag, BAG_LIMIT);
    const SIconCaptionRow bagRow{kBagIcon, text, VALUES_ID, HOVER_BAG, bag > BAG_LIMIT ? kRed : kWhite, 0};
    AddIconCaptionRow(*list, bagRow, 444, 200, 2);
    const int kinds = CountGoodsKindsAfter();
    // This row appears only once the limit is passed, so it has no white state.
    if (kinds > GOODS_KINDS_LIMIT) {
        FormatPair(text, 32, "%2d/%2d", kinds, GOODS_KINDS_LIMIT);
        const SCaptionValueRow row{FormatGameMessage(412), text, VALUES_ID, 0, kRed, kRed};
        AddCaptionValueRow(*list, row, 352, 230, 2);
    }
    const LONGLONG total = ClampInt64To999999999(Cart().SumListedPrice());
    // A total equal to the player's gold stays white, in line with CanBuy.
    const D3DCOLOR priceColour = total > PlayerGold() ? kRed : kWhite;
    const SIconCaptionGoldRow price{total, kNoIcon, FormatGameMessage(504), VALUES_ID, 0, kWhite, priceColour};
    AddIconCaptionGoldRowRight(*list, price, 576, 308, 2);
}

void CShopCartWindow::Refresh()
{
    DrawValues();
    if (CDxWindow* buy = GetDlgItem(ID_BUY)) buy->EnableWindow(CanBuy());
    if (CDxWindow* tryOn = GetDlgItem(ID_TRY)) tryOn->EnableWindow(CartHoldsEquipment());
    // The rows and cells are rebuilt on each refresh because the move before it may have removed
    // an entry they point to.
    RefreshList();
    RefreshCartGrid();
}

void CShopCartWindow::RefreshList()
{
    // Availability depends on what is already in the cart, so it is worked out anew for each entry
    // before the rows, which read it, are rebuilt.
    for (int i = 0; i < Shop().GetCount(); ++i) Shop().GetAt(i)->SetAvailable(IsBuyable(Shop().GetAt(i)));
    RebuildShopList();
}

BOOL CShopCartWindow::CanBuy() const
{
    // These are the same limits that colour the rows in DrawValues, with an empty cart refused as
    // well. Reaching a limit exactly is allowed. A limit changed here must be changed there too,
    // or the colours and the button disagree.
    if (Cart().IsEmpty()) return FALSE;
    if (ULONGLONG(PlayerGold()) < ClampUInt64To999999999(ULONGLONG(Cart().SumListedPrice()))) return FALSE;
    if (CountBagAfter() > BAG_LIMIT || CountGoodsKindsAfter() > GOODS_KINDS_LIMIT) return FALSE;
    return HoldCapacity() >= HeldSupplies() + HeldGoodsLoad();
}

void CShopCartWindow::PutInCart(CItemBaseData* entry, LONG n)
{
    // The entry must still be in the shop list, and n must lie between 1 and its count; anything
    // else is ignored without a refresh.
    if (!entry || n <= 0 || n > entry->GetCount() || Shop().IndexOf(entry) < 0) return;
    // The copy is made before the shop's entry shrinks. Taking 3 out of a stack of 10 puts 3 into
    // the cart and leaves 7.
    std::unique_ptr<CItemBaseData> copy = CreateItemCopy(entry);
    if (!copy) return;
    copy->SetCount(n);
    Cart().AddItem(copy);
    // A wrapper handed out here dies when this method returns, so the entry must not be used after
    // the removal.
    std::unique_ptr<CItemBaseData> emptied;
    Shop().RemoveQuantity(entry, n, emptied);
    Refresh();
}

void CShopCartWindow::TakeOutOfCart(CItemBaseData* entry)
{
    std::unique_ptr<CItemBaseData> taken;
    // The cart entry goes back as a whole; there is no way to return a part of it. Its wrapper
    // moves on to the shop list.
    if (!entry || !Cart().RemoveQuantity(entry, entry->GetCount(), taken)) return;
    Shop().AddItem(taken);
    Refresh();
}

// The loop ends only because each pass removes the first entry, so TakeOutOfCart must go on
// shrinking the cart. Each pass also refreshes the window.
void CShopCartWindow::ClearCart()
{
    while (!Cart().IsEmpty()) TakeOutOfCart(Cart().GetAt(0));
}

LONG CShopCartWindow::GetMovableCount(const CItemBaseData& entry) const
{
    LONG count = entry.GetCount();
    const LONG id = entry.GetItemId();
    // Only group 3 has a limit on what the player may hold. With a stack of 20, a limit of 10, 3
    // in the cart and 4 held, 3 can still move. The result may be 0 or negative, which PutInCart
    // and OpenAmountCalc both refuse.
    if (GetItemKindGroup(id) == kGroupCounted)
        count = std::min(count,
                         entry.GetCountLimit() - Cart().SumListedQuantity(id) - Offer().GetItemCounts().GetNumOf(id));
    return count;
}

void CShopCartWindow::ChooseShopEntry(DWORD index)
{
    CItemBaseData* entry = ShopRowEntry(index);
    if (!entry) return;
    // A single piece or an uncountable entry moves at once, with the control key as many as
    // allowed move, and otherwise the calculator asks. That last path returns early because
    // nothing has moved yet; the ID_CALC case of OnCommand finishes it.
    if (!entry->IsCountable() || entry->GetCount() <= 1) {
        PutInCart(entry, entry->GetCount());
    } else if (IsControlKeyHeld()) {
        PutInCart(entry, GetMovableCount(*entry));
    } else {
        const RECT row = RowRectInParent(ShopList(), *this, int(index));
        OpenAmountCalc(POINT{row.left, row.bottom}, index);
        return;
    }
    // PutInCart refreshes only when it moved something; this rebuilds the rows in the other case
    // too.
    RefreshList();
}

int CShopCartWindow::OpenAmountCalc(POINT at, DWORD index)
{
    // Only one calculator may be open, so an earlier one is closed first.
    CloseAmountCalc();
    const CItemBaseData* entry = ShopRowEntry(index);
    if (!entry) return 0;
    const LONG maximum = GetMovableCount(*entry);
    if (maximum <= 0) return 0;
    // It starts at 0 and accepts 1 up to the movable count. The row's index travels along instead
    // of a pointer, and the entry is looked up again when the answer comes.
    const SCalcParam param(0, DWORD(maximum), 1, index);
    if (!m_calc.CreatePopup(at, ID_CALC, param, this)) return 0;
    m_calc.ShowWindow(SHOW_ACTIVATE);
    return 1;
}

void CShopCartWindow::CloseAmountCalc()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
}

void CShopCartWindow::SendBuy()
{
    CDxWindow* buy = GetDlgItem(ID_BUY);
    // The button's state is the last result of CanBuy, so a disabled button also stops a buy
    // command that arrives by another way.
    if (!buy || !buy->IsWindowEnabled()) return;
    std::vector<SPricedKey> entries;
    for (int i = 0; i < Cart().GetCount(); ++i) {
        const CItemBaseData* item = Cart().GetAt(i);
        SPricedKey entry;
        entry.key = item->GetItemKey();
        entry.wCount = WORD(item->GetCount());
        // The price sent is that of one piece, not of the stack.
        entry.dwPrice = ClampUInt64To999999999(ULONGLONG(item->GetUnitPrice()));
        entries.push_back(entry);
    }
    Submit(entries);
}

void CShopCartWindow::OnCommand(int id, int code, int value)
{
    if (id == ID_BUY) {
        if (code == 0) SendBuy();
    } else if (id == ID_EMPTY_CART) {
        if (code == 0) ClearCart();
    } else if (id == ID_TRY) {
        if (code == 0) OpenTryOn();
    } else if (id == CEquipTryWindow::CLOSED) {
        // The try-on window reports its closing here; it is destroyed and this window shown again
        // before the refresh.
        if (code != 0) return;
        CloseEquipTry(m_try, *this);
        Refresh();
    } else if (id == ShopListId()) {
        if (code == CListBaseChild::CODE_CLICK) ChooseShopEntry(DWORD(value));
    } else if (id == CartGridId()) {
        if (code == CSelectGridChild::CODE_CLICK) {
            // A click in the cart returns the whole entry without asking for a number.
            TakeOutOfCart(CartCellEntry(DWORD(value)));
            RefreshList();
        }
    } else if (id == ID_CALC) {
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        // Amount and index are read before the calculator is destroyed. The window is activated
        // again afterwards, since the popup was opened as the active one.
        const LONG amount = LONG(m_calc.GetValue());
        const DWORD index = m_calc.GetParam().user;
        CloseAmountCalc();
        SetActiveWindow();
        if (code == CRyCalcWin::CODE_OK) {
            PutInCart(ShopRowEntry(index), amount);
            RefreshList();
        }
    } else {
        CCommandBaseWindow::OnCommand(id, code, value);
    }
}

BOOL CShopCartWindow::CartHoldsEquipment() const
{
    // Both the class and kind group 0 are required, so the try-on button stays off for a cart of
    // other wares.
    for (int i = 0; i < Cart().GetCount(); ++i)
        if (dynamic_cast<const CEquipItem*>(Cart().GetAt(i)) && GetItemKindGroup(Cart().GetAt(i)->GetItemId()) == 0)
            return TRUE;
    return FALSE;
}

void CShopCartWindow::OpenTryOn()
{
    CEquipDataList pieces;
    // With sorting off the pieces keep the order of the cart. They are copies, so the try-on
    // window never touches the cart's own records.
    pieces.SetSortFlag(FALSE);
    for (int i = 0; i < Cart().GetCount(); ++i)
        if (const auto* equip = dynamic_cast<const CEquipItem*>(Cart().GetAt(i))) {
            auto copy = std::make_unique<CEquipData>(equip->GetEquipData());
            pieces.AddMerge(copy);
        }
    OpenEquipTry(m_try, Offer().GetEquipData(), pieces, 0, *this);
}

// ---- The company shop's buy window ------------------------------------------------------------

CHongShopBuyWindow::CHongShopBuyWindow()
{
    // The strict flag makes FindHongShopItem compare keys, so two stacks of one countable item
    // stay apart when looked up. The cart is left unsorted.
    m_shop.SetStrictFlag(TRUE);
    m_cart.SetStrictFlag(TRUE);
    m_cart.SetSortFlag(FALSE);
}

CHongShopBuyWindow::~CHongShopBuyWindow() { EndFromDestructor(); }

BOOL CHongShopBuyWindow::Create(const CHongShopBuyData& data, CDxWindow* parent, int storedCode)
{
    // The data is stored before StartFetch walks the keys, and both come before the window is
    // created.
    m_data = data;
    m_nStoredCode = storedCode;
    StartFetch();
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CHongShopBuyWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateButtons(1);
}

BOOL CHongShopBuyWindow::IsHosted() const
{
    CDxWindow* parent = GetParent();
    // A parent that is the root window does not count as a host; the window then stands on the
    // desktop.
    return parent && parent != CDxWindowManager::GetInstance().GetRootWindow();
}

void CHongShopBuyWindow::Leave()
{
    // Without a host a null pointer is passed along with the stored code, which is how the two
    // cases are told apart.
    ICommandWindow* host = IsHosted() ? dynamic_cast<ICommandWindow*>(GetParent()) : nullptr;
    CommandSends().NotifyHongShopWindow(host, m_nStoredCode);
}

int CHongShopBuyWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // On the desktop the command ends and destroys this window.
    Leave();
    return 1;
}

int CHongShopBuyWindow::SendDetails(const std::vector<CItemID>& keys)
{
    SUICommandItems lists;
    lists.wValue = WORD(m_data.GetValue1());
    // The keys go into the second list, index 1; the first list is left as the structure sets it
    // up.
    lists.pKeys[1] = keys.data();
    lists.nKeys[1] = int(keys.size());
    return CommandSends().SendCommandItems(lists);
}

BOOL CHongShopBuyWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    // Answers to other operations are accepted untouched. One without an item list is judged by
    // its result alone.
    if (std::string_view(answer.operation) != "DeliverCompanyShop") return TRUE;
    const CHongShopItemList* items = RecordAt<CHongShopItemList>(answer, 0);
    if (!items) return answer.result == 1;
    return OnDetails(*items, answer.serial, answer.result) != 0;
}

BOOL CHongShopBuyWindow::IsBuyable(const CItemBaseData* entry) const
{
    if (!entry) return FALSE;
    // Only group 3 is limited here. With a limit of 10 and 6 held, 3 in the cart still leaves the
    // entry buyable, while 4 does not. The cart is summed over the id, whatever the keys.
    if (GetItemKindGroup(entry->GetItemId()) != kGroupCounted) return TRUE;
    const LONG id = entry->GetItemId();
    return m_data.GetItemCounts().GetNumOf(id) + m_cart.SumListedQuantity(id) < entry->GetCountLimit();
}

int CHongShopBuyWindow::CountBagAfter() const
{
    // Starts from the cart's entries plus the held stacks and takes one off for each group 3 entry
    // that joins a stack already counted. With 5 held stacks, one of them id 700, and a cart of
    // two entries of 700 and one sword, the result is 5 + 3 - 2 = 6.
    int count = m_cart.CountPlainEntries() + int(m_data.GetPairCount());
    for (int i = 0; i < m_cart.GetCount(); ++i) {
        const LONG id = m_cart.GetAt(i)->GetItemId();
        if (GetItemKindGroup(id) != kGroupCounted) continue;
        BOOL shared = FALSE;
        // Only earlier cart entries are compared, so the first entry of an id still counts for
        // itself.
        for (int j = 0; j < i && !shared; ++j) shared = m_cart.GetAt(j)->GetItemId() == id;
        for (INT_PTR p = 0; p < m_data.GetItemCounts().GetSize() && !shared; ++p)
            shared = m_data.GetItemCounts()[p].m_nItemId == id;
        if (shared) --count;
    }
    return count;
}

int CHongShopBuyWindow::CountGoodsKindsAfter() const
{
    const CArray<int, int&>& held = m_data.GetIdList();
    // Remembers the new ids so that a second cart entry of the same goods adds nothing. With 4
    // kinds held, among them 902, a cart of 901, 901 and 902 gives 5.
    std::vector<LONG> added;
    for (int i = 0; i < m_cart.GetCount(); ++i) {
        const LONG id = m_cart.GetAt(i)->GetItemId();
        if (GetItemKindGroup(id) != kGroupGoods) continue;
        BOOL known = std::find(added.begin(), added.end(), id) != added.end();
        for (INT_PTR h = 0; h < held.GetSize() && !known; ++h) known = held[h] == id;
        if (!known) added.push_back(id);
    }
    return int(held.GetSize() + INT_PTR(added.size()));
}

void CHongShopBuyWindow::Submit(const std::vector<SPricedKey>& entries)
{
    CommandSends().SubmitHongShopBuy(int(m_data.GetValue1()), entries);
    // A hosted window gives control back to its host at once. Buy is then disabled so that the
    // same cart is not sent twice.
    if (IsHosted()) Leave();
    if (CDxWindow* buy = GetDlgItem(ID_BUY)) buy->EnableWindow(FALSE);
}

// ---- The other-stall window -------------------------------------------------------------------

CBazaarWatchWindow::CBazaarWatchWindow(const CBazaarWatchData& data)
{
    m_data = data;
    m_cart.SetSortFlag(FALSE);
}

CBazaarWatchWindow::~CBazaarWatchWindow() { EndFromDestructor(); }

BOOL CBazaarWatchWindow::Create(CDxWindow* parent)
{
    // The keys come with the data given to the constructor, so the fetch can start before the
    // window exists.
    StartFetch();
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CBazaarWatchWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CreateButtons(232);
}

int CBazaarWatchWindow::Close(int withSound) { return shopparts::HideAndEndCommand(*this, withSound); }

int CBazaarWatchWindow::SendDetails(const std::vector<CItemID>& keys)
{
    // A stall needs only the keys; unlike the company shop's request no further value goes with
    // them.
    return CommandSends().SendItemKeys(keys.data(), int(keys.size()));
}

BOOL CBazaarWatchWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::string_view(answer.operation) != "DeliverBazaarWatch") return TRUE;
    const CBazaarItemList* items = RecordAt<CBazaarItemList>(answer, 0);
    if (!items) return answer.result == 1;
    return OnDetails(*items, answer.serial, answer.result) != 0;
}

BOOL CBazaarWatchWindow::IsBuyable(const CItemBaseData* entry) const
{
    if (!entry) return FALSE;
    if (GetItemKindGroup(entry->GetItemId()) != kGroupCounted) return TRUE;
    // Only the cart entry with the same id and key is counted here, not the sum over the id. With
    // a limit of 10 and 6 held, 3 in the cart gives 9 and the entry is still buyable.
    const CItemBaseData* carted = FindBazaarItem(m_cart, *entry);
    const LONG held = m_data.GetItemCounts().GetNumOf(entry->GetItemId());
    return held + (carted ? carted->GetCount() : 0) <= entry->GetCountLimit() - 1;
}

int CBazaarWatchWindow::CountBagAfter() const
{
    int count = m_cart.CountPlainEntries() + int(m_data.GetPairCount());
    const CIDNumPackArray& held = m_data.GetItemCounts();
    for (int i = 0; i < m_cart.GetCount(); ++i) {
        const CItemBaseData* entry = m_cart.GetAt(i);
        // A countable cart entry takes one off for each held stack of its id. With 5 held stacks,
        // one of them id 700, a cart of 700 and a sword gives 5 + 2 - 1 = 6.
        if (!entry->IsCountable()) continue;
        for (INT_PTR p = 0; p < held.GetSize(); ++p) count -= held[p].m_nItemId == entry->GetItemId() ? 1 : 0;
    }
    return count;
}

int CBazaarWatchWindow::CountGoodsKindsAfter() const
{
    const CArray<int, int&>& held = m_data.GetIdList();
    int kinds = int(held.GetSize());
    for (int i = 0; i < m_cart.GetCount(); ++i) {
        const LONG id = m_cart.GetAt(i)->GetItemId();
        if (GetItemKindGroup(id) != kGroupGoods) continue;
        BOOL known = FALSE;
        for (INT_PTR h = 0; h < held.GetSize() && !known; ++h) known = held[h] == id;
        // Each goods entry whose id is not held yet adds one; the comparison is with the held ids
        // only.
        if (!known) ++kinds;
    }
    return kinds;
}

void CBazaarWatchWindow::Submit(const std::vector<SPricedKey>& entries)
{
    // The submit ends the command, which destroys this window.
    CommandSubmissions().SubmitBazaarWatch(DWORD(m_data.GetValue1()), entries);
}

// ---- The setting pad ---------------------------------------------------------------------------

CHongShopSettingWin::~CHongShopSettingWin() { EndFromDestructor(); }

BOOL CHongShopSettingWin::CreateAt(const SHongShopSetting& setting, CDxWindow* parent)
{
    // The setting is stored first because OnCreate reads the ware and the ranges from it.
    m_setting = setting;
    RECT screen;
    CDxWindowManager::GetInstance().GetDesktopRect(&screen);
    const LONG left = (screen.right - screen.left - WIDTH) / 2;
    // The pad is centred by AREA_HEIGHT, while its own height is HEIGHT.
    const LONG top = (screen.bottom - screen.top - AREA_HEIGHT) / 2;
    return CDxWindow::Create(RECT{left, top, left + WIDTH, top + HEIGHT}, MODE_TOP, 0x10010, m_nWindowId, parent);
}

void CHongShopSettingWin::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    // The ware may be null: the pad then opens without picture and name, and the quantity takes no
    // keys.
    const CItemBaseData* ware = m_setting.ware;
    if (list) {
        SStillImageKey key;
        if (ware && ware->GetIcon(key))
            list->AddStill(int(key.m_nCache), DWORD(key.m_nSet), DWORD(key.m_nImage), 16, 16, 7, kWhite);
        if (ware) list->AddText(ware->GetName(), 68, 48, 3, kWhite, -1);
        list->AddVerticalLine(164, 80, 4, 164, 1, kWhite);
        list->AddLabelBoxXYWH(16, 80, 132, 20, 2, 459, 16, 0, kBlack);
        list->AddLabelBoxXYWH(184, 80, 132, 20, 2, 512, 16, 0, kBlack);
        const SIconGoldRow gold{PlayerGold(), kGoldIcon, HELP_ID, 0, kWhite};
        AddIconGoldRowRight(*list, gold, 316, 300, 3);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    // The order is start value, maximum, minimum. Each is raised to 0 first, because a negative
    // number would turn into a huge one when made unsigned.
    const SCalcParam quantity(DWORD(std::max<LONG>(0, m_setting.quantity)),
                              DWORD(std::max<LONG>(0, m_setting.maxQuantity)),
                              DWORD(std::max<LONG>(0, m_setting.minQuantity)), 0);
    if (m_quantity.Create(POINT{16, 104}, CRyCalcWin::STYLE_PLAIN, ID_QUANTITY, quantity, this)) {
        m_quantity.ShowWindow(SHOW_NOACTIVATE);
        // An uncountable ware has no quantity to choose, so its number is shown but cannot be
        // typed over.
        if (!ware || !ware->IsCountable()) m_quantity.DisableKeys();
    }
    const SCalcParam price(ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(0, m_setting.price))),
                           ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(0, m_setting.maxPrice))),
                           ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(0, m_setting.minPrice))), 0);
    if (m_price.Create(POINT{184, 104}, CRyCalcWin::STYLE_COIN, ID_PRICE, price, this))
        m_price.ShowWindow(SHOW_NOACTIVATE);
    // Draws the first total and sets the OK button for the starting values.
    Update();
}

void CHongShopSettingWin::Update()
{
    // The setting follows the two number pads, so the total, the range test and the window that
    // reads the setting later all see the same numbers. A pad that could not be created leaves its
    // value as it was.
    if (m_quantity.HasParentOrChild()) m_setting.quantity = LONG(m_quantity.GetValue());
    if (m_price.HasParentOrChild()) m_setting.price = LONGLONG(m_price.GetValue());
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(TOTAL_ID, TRUE);
        list->RemoveById(TOTAL_ID | HELP_ID, TRUE);
        const LONGLONG total = LONGLONG(m_setting.quantity) * m_setting.price;
        const CString caption(FormatGameMessage(513));
        // The amount shown stops at kLargeTotal; red tells that the real total lies above it.
        const SIconCaptionGoldRow row{
            std::min(total, kLargeTotal),       kNoIcon, caption.GetString(), TOTAL_ID, 0, kWhite,
            total > kLargeTotal ? kRed : kWhite};
        AddIconCaptionGoldRowRight(*list, row, 316, 280, 2);
    }
    // Both ends of the ranges are allowed. A starting quantity of 0 with a minimum of 1 keeps OK
    // disabled until a number is entered.
    const BOOL inRange = m_setting.price >= m_setting.minPrice && m_setting.price <= m_setting.maxPrice &&
                         m_setting.quantity >= m_setting.minQuantity && m_setting.quantity <= m_setting.maxQuantity;
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(inRange ? 1 : 0);
}

void CHongShopSettingWin::Answer(int code)
{
    // The answer, 0 to accept and 1 to cancel, is posted to the parent. The pad does not close
    // itself: the exhibit window reads the setting and then destroys it.
    if (CDxWindow* parent = GetParent()) parent->PostCommand(m_nWindowId, code, 0);
}

BOOL CHongShopSettingWin::IsLargeSetting() const
{
    // The product is taken in 32 bits, which holds the largest countable offer the exhibit window
    // allows, 999 at 50000 or 49950000. Raising those maximums means checking this again.
    const DWORD product = DWORD(m_setting.quantity) * DWORD(m_setting.price);
    return product >= DWORD(kLargeTotal + 1);
}

void CHongShopSettingWin::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_QUANTITY:
    case ID_PRICE:
        if (code == CRyCalcWin::CODE_CHANGED) Update();
        return;
    case ID_OK: {
        if (code != 0) return;
        CDxWindow* ok = GetDlgItem(ID_OK);
        if (!ok || !ok->IsWindowEnabled()) return;
        // A large total must be confirmed first; the reply comes back as ID_QUESTION. Refusing
        // closes only the question and leaves the pad open with its numbers.
        if (IsLargeSetting()) {
            m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3214));
            return;
        }
        Answer(0);
        return;
    }
    case ID_QUESTION:
        if (code == 0) {
            m_question.CloseOver(this);
            Answer(0);
        } else if (code == 1) {
            m_question.CloseOver(this);
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value);
    }
}

int CHongShopSettingWin::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    // Closing the pad counts as cancelling, so the parent always gets an answer and can enable
    // itself again.
    Answer(1);
    return 1;
}

void CHongShopSettingWin::OnTimer(DWORD /*ms*/)
{
    if (!IsActive()) return;
    CDrawPrimitive* hit = HoveredPrimitive(*this);
    if (hit && (hit->GetId() & HELP_ID) != 0 && hit->GetUserValue() == 0)
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
}

// ---- The exhibit window -----------------------------------------------------------------------

namespace {

// Goods carry the average value of their pieces; other wares none.
float AverageOf(const CItemBaseData* ware)
{
    const auto* goods = dynamic_cast<const COtherItem*>(ware);
    return goods ? goods->GetAverageValue() : 0.0f;
}

void SetAverage(CItemBaseData* ware, float average)
{
    if (auto* goods = dynamic_cast<COtherItem*>(ware)) goods->SetAverageValue(average);
}

BOOL IsGoods(const CItemBaseData& ware) { return GetItemKindGroup(ware.GetItemId()) == kGroupGoods; }

// The highest unit price a ware may be offered at.
LONGLONG MaxPriceOf(const CItemBaseData& ware)
{
    // Goods are tested before countability, because the lower maximum has to win for them.
    if (IsGoods(ware)) return 30000;
    return ware.IsCountable() ? 50000 : 10000000;
}

}  // namespace

CHongShopExhibitWindow::CHongShopExhibitWindow(const CHongShopExhibitData& data) : m_data(data)
{
    // The display is worked on as a copy, with the special marks set on it.
    m_exhibit.AssignCopy(m_data.GetItemList());
    for (int i = 0; i < m_exhibit.GetCount(); ++i) {
        CItemBaseData* item = m_exhibit.GetAt(i);
        if (GetHongShopBadge(*item, FALSE) == 3) item->SetBadge(3);
    }
    // This snapshot is the display as it was on opening. The fee, the averages and the test for
    // changes are all measured against it, so it must stay untouched until the window is
    // destroyed.
    m_opening.AssignCopy(m_exhibit);
    const int first = FirstKeyCount();
    // One fetch covers both key lists: the indexes run through the first list and go on into the
    // second.
    m_fetch.Reset(first + int(m_data.GetSecondKeyList().GetSize()));
    for (int i = 0; i < m_fetch.GetCount(); ++i)
        if (KeyAt(i).m_dwState != CDetailFetch::STATE_ASK) m_fetch.MarkAnnounced(i);
}

CHongShopExhibitWindow::~CHongShopExhibitWindow() { EndFromDestructor(); }

SIndexPack& CHongShopExhibitWindow::KeyAt(int index)
{
    const int first = FirstKeyCount();
    // With 4 keys in the first list, index 3 is its last key and index 5 is entry 1 of the second.
    return index < first ? m_data.GetFirstKeyList()[index] : m_data.GetSecondKeyList()[index - first];
}

BOOL CHongShopExhibitWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CHongShopExhibitWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_OK}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(FALSE);
    if (CDxWindow* close = GetDlgItem(ID_CLOSE)) close->SetFocus();
}

void CHongShopExhibitWindow::OnDestroy()
{
    // The pad goes before the lists because its setting holds a raw pointer to a belongings entry.
    if (m_setting.HasParentOrChild()) m_setting.Destroy();
    m_belongings.DeleteAll();
    m_exhibit.DeleteAll();
    m_opening.DeleteAll();
    CCommandBaseWindow::OnDestroy();
}

int CHongShopExhibitWindow::Close(int withSound) { return shopparts::HideAndEndCommand(*this, withSound); }

int CHongShopExhibitWindow::GetFetchState() const { return FetchState(m_fetch); }

int CHongShopExhibitWindow::RequestNextDetails(const std::vector<int>& batch)
{
    std::vector<CItemID> keys[2];
    const int first = FirstKeyCount();
    // The batch may span both lists; each key goes back to the list it came from.
    for (int i : batch) keys[i < first ? 0 : 1].push_back(KeyAt(i).m_key);
    SUICommandItems lists;
    for (int l = 0; l < 2; ++l) {
        lists.pKeys[l] = keys[l].data();
        lists.nKeys[l] = int(keys[l].size());
    }
    const int serial = CommandSends().SendCommandItems(lists);
    // OnTimer compares this size with the maximum to tell a full batch from the last one.
    m_nLastBatch = batch.size();
    if (serial > 0)
        for (int i : batch) KeyAt(i).m_dwState = CDetailFetch::STATE_ASKED;
    return serial;
}

void CHongShopExhibitWindow::OnTimer(DWORD /*ms*/)
{
    if (IsErrorShown()) return;
    if (m_bBuilt) {
        if (IsActive()) ShowHoverText();
        return;
    }
    const CDetailFetch::EStep step = TickDetailFetch(
        *this, m_fetch, [this](const std::vector<int>& batch) { return RequestNextDetails(batch); }, TRUE);
    // A full batch goes out without its serial: its answer, and any other
    // arriving while nothing is pending, is taken; only the last, shorter
    // batch is waited for by serial.
    if (step == CDetailFetch::EStep::Sent && m_nLastBatch >= std::size_t(MAX_KEYS)) EndRequest(FALSE);
    if (step == CDetailFetch::EStep::Complete) BuildContents();
}

void CHongShopExhibitWindow::ShowHoverText()
{
    CDrawPrimitive* hit = HoveredPrimitive(*this);
    if (!hit || (hit->GetId() & HELP_ID) == 0) return;
    const RECT rect = hit->GetScreenRect();
    switch (hit->GetUserValue()) {
    case HOVER_GOLD: ShowTooltip(rect, FormatGameMessage(424)); break;
    case HOVER_GOODS: {
        // The stored part is fixed by the data, while the goods are summed on each hover and so
        // follow what was moved to or from the display.
        const CParamDigit stored{LONG(m_data.GetValue2())};
        const CParamDigit goods{m_belongings.SumKind16Quantity()};
        ShowTooltip(rect, FormatGameMessage(9553, &stored, &goods));
        break;
    }
    case HOVER_BAG: ShowTooltip(rect, FormatGameMessage(428)); break;
    default: break;
    }
}

BOOL CHongShopExhibitWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    if (std::string_view(answer.operation) != "DeliverHongShopExhibit") return TRUE;
    const CHongShopItemList* first = RecordAt<CHongShopItemList>(answer, 0);
    const CHongShopItemList* second = RecordAt<CHongShopItemList>(answer, 1);
    // Both lists must be there to be read; otherwise the result alone decides.
    if (!first || !second) return answer.result == 1;
    return OnDetails(*first, *second, answer.serial, answer.result) != 0;
}

int CHongShopExhibitWindow::OnDetails(const CHongShopItemList& first, const CHongShopItemList& second, int serial,
                                      int result)
{
    if (!m_fetch.Accepts(serial)) return 1;
    if (result != 1) return 0;
    const int firstCount = FirstKeyCount();
    const CHongShopItemList* lists[2] = {&first, &second};
    for (int l = 0; l < 2; ++l) {
        // Items of each list are matched only against that list's own range of keys, so an item
        // cannot use up a key of the other list.
        const int begin = l == 0 ? 0 : firstCount;
        const int end = l == 0 ? firstCount : m_fetch.GetCount();
        for (int r = 0; r < lists[l]->GetCount(); ++r) {
            const CItemBaseData* item = lists[l]->GetAt(r);
            const int found =
                m_fetch.ReceiveAsked(begin, end, [&](int i) { return KeyAt(i).m_key == item->GetItemKey(); });
            if (found < 0) return 0;
            // An item without a count is marked received but does not appear among the belongings.
            if (item->GetCount() == 0) continue;
            std::unique_ptr<CItemBaseData> copy = CreateItemCopy(item);
            if (!copy) continue;
            // Here worn pieces are marked too. The condition of a ship part is set afterwards and
            // replaces the badge from the first step.
            copy->SetBadge(GetHongShopBadge(*copy, TRUE));
            MarkShipPartCondition(*copy, m_data.GetValue1());
            m_belongings.AppendItem(std::move(copy));
        }
    }
    m_belongings.Sort();
    m_fetch.EndAnswer();
    for (int i = 0; i < m_fetch.GetCount(); ++i) KeyAt(i).m_dwState = DWORD(m_fetch.GetState(i));
    return 1;
}

void CHongShopExhibitWindow::BuildContents()
{
    m_bBuilt = TRUE;
    HideNetWait();
    // The grids must exist before Redraw, which ends by filling them.
    CreateShowGrids(*this, m_belongingsGrid, ID_BELONGINGS, m_exhibitGrid, RECT{372, 40, 548, 104}, ID_EXHIBIT);
    DrawStatic();
    Redraw();
    m_belongingsGrid.SetFocus();
}

void CHongShopExhibitWindow::DrawStatic()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddVerticalLine(344, 16, 4, 312, 1, kWhite);
    list->AddSprite(525, 328, 52, 2, kWhite);
    list->AddSprite(524, 328, 72, 2, kWhite);
    list->AddLabelBoxXYWH(16, 16, 304, 20, 2, 423, 16, 0, kBlack);
    list->AddLabelBoxXYWH(372, 16, 176, 20, 2, 458, 16, 0, kBlack);
    static const SLabelBoxEntry kCaption[] = {{372, 120, 460, 0}};
    AddLabelBoxes(*list, kCaption, 1, 0, 2, 16);
    const SIconGoldRow gold{PlayerGold(), kGoldIcon, HELP_ID, HOVER_GOLD, kWhite};
    AddIconGoldRowRight(*list, gold, 604, 328, 3);
}

void CHongShopExhibitWindow::Refresh()
{
    if (m_belongingsGrid.HasParentOrChild()) m_belongingsGrid.Rebuild(m_belongings, &m_exhibit);
    if (!m_exhibitGrid.HasParentOrChild()) return;
    for (int i = 0; i < m_exhibit.GetCount(); ++i) {
        CItemBaseData* entry = m_exhibit.GetAt(i);
        const LONG limit = entry->GetCountLimit();
        // Once the belongings hold the limit of an item, TakeBack could return nothing, so its
        // display entry is greyed. A negative limit means there is none.
        if (entry->IsCountable() && limit >= 0 && m_belongings.SumListedQuantity(entry->GetItemId()) >= limit)
            entry->SetAvailable(0);
    }
    // No second list is passed, so each entry's availability alone decides whether it can be taken
    // back.
    m_exhibitGrid.Rebuild(m_exhibit, nullptr);
}

void CHongShopExhibitWindow::Redraw()
{
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->RemoveById(VALUES_ID, TRUE);
        list->RemoveById(COUNTS_ID, TRUE);
        WCHAR text[32];
        const int current = int(m_belongings.SumKind16Quantity());
        const int base = int(m_data.GetValue2());
        const int maximum = int(m_data.GetValue4());
        // Only the shown numbers stop at 999; the colour uses the real ones. A load of 1050 with
        // room for 1200 reads 999/999 and stays white.
        FormatPair(text, 32, "%3d/%3d", std::min(current + base, 999), std::min(maximum, 999));
        const SIconCaptionRow goods{kHoldIcon, text, COUNTS_ID, HOVER_GOODS, maximum < current + base ? kRed : kWhite,
                                    0};
        AddIconCaptionRow(*list, goods, 380, 144, 3);
        const int entries = m_belongings.CountPlainEntries();
        FormatPair(text, 32, "%2d/%2d", entries, BAG_LIMIT);
        const SIconCaptionRow bag{kBagIcon, text, COUNTS_ID, HOVER_BAG, entries > BAG_LIMIT ? kRed : kWhite, 0};
        AddIconCaptionRow(*list, bag, 472, 144, 3);
        const int kinds = m_belongings.CountKind16();
        if (kinds > GOODS_KINDS_LIMIT) {
            FormatPair(text, 32, "%2d/%2d", kinds, GOODS_KINDS_LIMIT);
            const CString caption(FormatGameMessage(412));
            AddCaptionValueRow(*list, SCaptionValueRow{caption.GetString(), text, VALUES_ID, 0, kWhite, kRed}, 380, 174,
                               3);
        }
        // Above kLargeValue the figure is held there and turns red, and a warning joins it. The
        // warning gets VALUES_ID so that the next Redraw removes it with the other rows.
        const LONGLONG value = ClampInt64To999999999(GetDisplayValue());
        const CString valueCaption(FormatGameMessage(514));
        const SIconCaptionGoldRow valueRow{
            std::min(value, kLargeValue),       kNoIcon, valueCaption.GetString(), VALUES_ID, 0, kWhite,
            value > kLargeValue ? kRed : kWhite};
        AddIconCaptionGoldRowRight(*list, valueRow, 604, 284, 3);
        if (value > kLargeValue)
            if (CDrawPrimitive* warning = list->AddMessageText(3239, 372, 210, 3, kRed, -1)) warning->SetId(VALUES_ID);
        // The fee is stored before CanSubmit is asked below, because that compares the player's
        // gold with the stored value. The branch without a draw list computes it for the same
        // reason.
        m_llFee = ComputeFee();
        const CString feeCaption(FormatGameMessage(522));
        const SIconCaptionGoldRow feeRow{
            std::min(m_llFee, kLargeValue),        kNoIcon, feeCaption.GetString(), VALUES_ID, 0, kWhite,
            PlayerGold() < m_llFee ? kRed : kWhite};
        AddIconCaptionGoldRowRight(*list, feeRow, 604, 308, 3);
    } else {
        m_llFee = ComputeFee();
    }
    if (CDxWindow* ok = GetDlgItem(ID_OK)) ok->EnableWindow(CanSubmit() ? 1 : 0);
    Refresh();
}

LONGLONG CHongShopExhibitWindow::GetDisplayValue() const
{
    LONGLONG value = 0;
    // Adding stops as soon as the large value is passed, so a result above it tells only that it
    // was exceeded, not the full sum.
    for (int i = 0; i < m_exhibit.GetCount() && value <= kLargeValue; ++i) {
        const CItemBaseData* ware = m_exhibit.GetAt(i);
        value += LONGLONG(ware->GetCount()) * ware->GetUnitPrice();
    }
    return value;
}

LONGLONG CHongShopExhibitWindow::ComputeFee() const
{
    const LONGLONG divisor = LONGLONG(LONG(m_data.GetLastValue()));
    if (divisor == 0) return 0;
    LONGLONG sum = 0;
    for (int i = 0; i < m_exhibit.GetCount(); ++i) {
        const CItemBaseData* ware = m_exhibit.GetAt(i);
        LONGLONG counted = ware->GetCount();
        // Pieces that were on display at the same price are not charged again. With 10 at 500 on
        // opening, 15 at 500 count as 5 pieces or 2500, while 15 at 600 count in full as 9000; a
        // divisor of 20 makes that a fee of 125 or 450.
        if (const CItemBaseData* opening = m_opening.FindItem(*ware)) {
            if (opening->GetUnitPrice() == ware->GetUnitPrice())
                counted = std::max<LONGLONG>(0, counted - opening->GetCount());
        }
        sum += counted * ware->GetUnitPrice();
    }
    // A zero divisor has already returned no fee; a negative one is treated as 1.
    return ClampInt64To999999999(sum / std::max<LONGLONG>(1, divisor));
}

BOOL CHongShopExhibitWindow::CanSubmit() const
{
    // An unchanged display cannot be submitted. The other tests follow the limits that colour the
    // rows in Redraw.
    if (m_exhibit.SameContents(m_opening)) return FALSE;
    if (LONG(m_data.GetValue4()) < LONG(m_data.GetValue2()) + m_belongings.SumKind16Quantity()) return FALSE;
    if (m_belongings.CountPlainEntries() > BAG_LIMIT || m_belongings.CountKind16() > GOODS_KINDS_LIMIT) return FALSE;
    return PlayerGold() >= m_llFee;
}

void CHongShopExhibitWindow::OpenSetting(CItemBaseData* ware)
{
    SHongShopSetting setting;
    setting.ware = ware;
    setting.minQuantity = 1;
    setting.minPrice = 1;
    if (ware) {
        setting.quantity = ware->IsCountable() ? 0 : 1;
        setting.maxQuantity = ware->GetCount();
        setting.maxPrice = MaxPriceOf(*ware);
        if (ware->IsCountable()) {
            setting.maxQuantity = std::min<LONG>(setting.maxQuantity, 999);
            if (const CItemBaseData* shown = m_exhibit.FindItem(*ware)) {
                // For a ware already on display the pad sets the new total on display, so stock
                // and display are taken together. The minimum keeps what is left within the count
                // limit: with 20 in stock, 5 displayed and a limit of 22, at least 3 must stay on
                // display and up to 25 may.
                const LONG both = ware->GetCount() + shown->GetCount();
                setting.price = shown->GetUnitPrice();
                setting.quantity = shown->GetCount();
                // A kind without a count limit (-1) keeps nothing back.
                const LONG limit = ware->GetCountLimit();
                setting.minQuantity = limit >= 0 ? std::max<LONG>(1, both - limit) : 1;
                setting.maxQuantity = std::min<LONG>(999, both);
            }
        }
    }
    // CloseSetting enables this window, so it has to come before the pad is created and the window
    // disabled. If the pad cannot be created, the window simply stays enabled.
    CloseSetting();
    if (!m_setting.CreateAt(setting, this)) return;
    m_setting.ShowWindow(SHOW_ACTIVATE);
    EnableWindow(0);
}

void CHongShopExhibitWindow::CloseSetting()
{
    if (m_setting.HasParentOrChild()) m_setting.Destroy();
    EnableWindow(1);
    SetActiveWindow();
}

void CHongShopExhibitWindow::PutOnDisplay(CItemBaseData* ware, LONG quantity)
{
    if (!ware || quantity <= 0 || m_belongings.IndexOf(ware) < 0) return;
    CItemBaseData* shown = m_exhibit.FindItem(*ware);
    const LONG stock = ware->GetCount();
    // The quantity is the new total on display, not an addition. With 20 in stock and 5 displayed,
    // a quantity of 12 leaves 12 on display and 13 in stock.
    const LONG total = stock + (shown ? shown->GetCount() : 0);
    if (quantity > total) return;
    std::unique_ptr<CItemBaseData> copy = CreateItemCopy(ware);
    if (!copy) return;
    copy->SetCount(quantity);
    const CItemBaseData* opening = m_opening.FindItem(*ware);
    if (IsGoods(*ware) && opening) {
        // Weighted by quantities: the opening display's pieces and the
        // stock's.
        const float b = float(opening->GetCount());
        const float d = AverageOf(opening);
        const float e = AverageOf(ware);
        const float c = float(stock);
        const float q = float(quantity);
        // Opening pieces are used first. With 10 of them at an average of 100 and 10 in stock at
        // 130, displaying 4 keeps 100 for these and gives the stock (6 x 100 + 10 x 130) / 16 =
        // 118.75. Displaying 15 takes 5 from the stock: (5 x 130 + 10 x 100) / 15 = 110.
        if (quantity < opening->GetCount()) {
            SetAverage(copy.get(), d);
            if (total > quantity) SetAverage(ware, (d * (b - q) + e * c) / float(total - quantity));
        } else {
            SetAverage(copy.get(), (e * (q - b) + d * b) / q);
        }
    }
    // The old entry is removed and not added to, because the copy already carries the whole new
    // quantity.
    if (shown) {
        std::unique_ptr<CItemBaseData> old;
        m_exhibit.RemoveQuantity(shown, shown->GetCount(), old);
    }
    m_exhibit.AppendItem(std::move(copy));
    m_exhibit.Sort();
    if (total - quantity > 0) {
        // When nothing is left the ware itself is removed, and its pointer must not be used
        // afterwards; Redraw then rebuilds the grids.
        ware->SetCount(total - quantity);
    } else {
        std::unique_ptr<CItemBaseData> emptied;
        m_belongings.RemoveQuantity(ware, ware->GetCount(), emptied);
    }
    Redraw();
}

void CHongShopExhibitWindow::TakeBack(CItemBaseData* ware)
{
    if (!ware || m_exhibit.IndexOf(ware) < 0) return;
    // Only as much returns as the count limit leaves room for: with a limit of 10, 7 held and 5
    // displayed, 3 come back and 2 stay on display.
    LONG amount = ware->GetCount();
    if (ware->IsCountable() && ware->GetCountLimit() >= 0)
        amount = std::min(amount, ware->GetCountLimit() - m_belongings.SumListedQuantity(ware->GetItemId()));
    if (amount <= 0) return;
    std::unique_ptr<CItemBaseData> back = CreateItemCopy(ware);
    if (!back) return;
    back->SetCount(amount);
    CItemBaseData* held = m_belongings.FindItem(*ware);
    if (IsGoods(*ware) && held) {
        const float heldCount = float(held->GetCount());
        // Both stacks get the average weighted by their counts, so it no longer matters which of
        // them gives its value when they are put together. 10 at 100 and 5 at 130 make 110. It
        // must be computed before the removal, which may take the ware away.
        const float blended =
            (AverageOf(held) * heldCount + AverageOf(ware) * float(amount)) / (heldCount + float(amount));
        SetAverage(held, blended);
        SetAverage(back.get(), blended);
    }
    std::unique_ptr<CItemBaseData> removed;
    m_exhibit.RemoveQuantity(ware, amount, removed);
    m_belongings.AddItem(back);
    Redraw();
}

void CHongShopExhibitWindow::Submit()
{
    std::vector<SPricedKey> entries;
    // The whole display is sent, unchanged wares included.
    for (int i = 0; i < m_exhibit.GetCount(); ++i) {
        const CItemBaseData* ware = m_exhibit.GetAt(i);
        SPricedKey entry;
        entry.key = ware->GetItemKey();
        entry.wCount = WORD(ware->GetCount());
        // A negative price is raised to 0 before it is made unsigned.
        entry.dwPrice = ClampUInt64To999999999(ULONGLONG(std::max<LONGLONG>(0, ware->GetUnitPrice())));
        entries.push_back(entry);
    }
    // The submit ends the command, which destroys this window.
    CommandSubmissions().SubmitHongShopExhibit(entries);
}

void CHongShopExhibitWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_BELONGINGS:
        if (code == CSelectGridChild::CODE_CLICK) OpenSetting(m_belongingsGrid.GetEntry(DWORD(value)));
        return;
    case ID_EXHIBIT:
        if (code == CSelectGridChild::CODE_CLICK) TakeBack(m_exhibitGrid.GetEntry(DWORD(value)));
        return;
    case CHongShopSettingWin::WINDOW_ID: {
        if (code != 0 && code != 1) return;
        // The setting is copied because CloseSetting destroys the pad that holds it.
        const SHongShopSetting setting = m_setting.GetSetting();
        CloseSetting();
        // The ware is looked up in the belongings before its pointer is used. The price goes onto
        // the ware first, since PutOnDisplay copies the ware to make the display entry.
        if (code == 0 && setting.ware && m_belongings.IndexOf(setting.ware) >= 0) {
            SetWarePrice(*setting.ware, setting.price);
            PutOnDisplay(setting.ware, setting.quantity);
        }
        return;
    }
    case ID_OK: {
        CDxWindow* ok = GetDlgItem(ID_OK);
        if (code != 0 || !ok || !ok->IsWindowEnabled()) return;
        // A value above the large limit needs a confirmation, and the reply arrives as
        // ID_QUESTION: accepting submits, refusing only closes the question.
        if (GetDisplayValue() <= kLargeValue) {
            Submit();
        } else {
            m_question.AskOver(ID_QUESTION, this, FormatGameMessage(3214));
        }
        return;
    }
    case ID_QUESTION:
        if (code == 0) {
            Submit();
        } else if (code == 1) {
            m_question.CloseOver(this);
        }
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}
