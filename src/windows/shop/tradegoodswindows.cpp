/*
 * Runs the two windows in which the player buys trade goods from a shop or sells held ones, on a
 * shared base class. A window opens with entries that still lack details; the base's timer asks
 * for them in batches, OnWindowAnswer files the answers into the window's own lists, and OnBuilt
 * runs once when all are in. Moving goods changes those lists and ends in Refresh, which
 * recomputes totals and load, refills the grids and sets the buttons. The plan stays local until
 * Submit hands it over; closing hands over an empty one.
 */
#include "windows/shop/tradegoodswindows.h"

#include <algorithm>
#include <any>
#include <cstdio>

#include "data/charalist.h"
#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/buttonfaces.h"
#include "draw2d/drawmanagers.h"
#include "draw2d/fontmanager.h"
#include "draw2d/rows.h"
#include "game/commands/commandsends.h"
#include "game/commands/commandsubmissions.h"
#include "net/protocol/uifields.h"
#include "settings/keystate.h"
#include "settings/sound/soundsystem.h"
#include "ui/screenoverlays.h"
#include "ui/windowmanager.h"

IMPLEMENT_DYNAMIC(CSelectTradeGoodsBuyWindow, CCommandBaseWindow)
IMPLEMENT_DYNAMIC(CSelectTradeGoodsSellWindow, CCommandBaseWindow)

using namespace tradecolours;

namespace {

constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr DWORD kWindowStyle = 0x10;
constexpr DWORD kGoldIcon = 142;
constexpr DWORD kHoldIcon = 188;
constexpr int kSoundClose = 1537;

// Null both without a game core and before the core has an own character, so callers test the
// result.
CCoreCharacter* OwnCharacter()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    return core ? core->GetMyCharacter() : nullptr;
}

// The low byte of a value as a signed 8-bit value.
int SignedByte(LONG value) { return int((value & 0xFF) ^ 0x80) - 0x80; }

// The details road over one array of entries, each with its state member
// (not asked, asked, received).
using Base = CTradeGoodsWindowBase;

// 0 when the first entry not received is still to be asked for, 1 when it
// is waited for, 2 when every entry is received.
template <class Array, class State>
int DetailsStateOf(const Array& entries, State state)
{
    // The first entry not received decides. While an asked entry stands in front, later unasked
    // ones are not reported, so the next batch waits for the answer to the one before. An empty
    // array counts as received.
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        if (entries[i].*state != Base::STATE_RECEIVED) return entries[i].*state == Base::STATE_NOT_ASKED ? 0 : 1;
    return 2;
}

// Marks the entries not asked for yet as asked, in order, while room()
// holds, handing each to take(); answers the indexes marked.
template <class Array, class State, class Room, class Take>
std::vector<INT_PTR> MarkAsked(Array& entries, State state, Room room, Take take)
{
    std::vector<INT_PTR> asked;
    // room() is tested before each entry and sees what take() has already collected, so the limit
    // holds exactly. With room for two keys and five unasked entries, three successive calls mark
    // 2, 2 and 1.
    for (INT_PTR i = 0; i < entries.GetSize() && room(); ++i) {
        if (entries[i].*state != Base::STATE_NOT_ASKED) continue;
        entries[i].*state = Base::STATE_ASKED;
        take(entries[i]);
        asked.push_back(i);
    }
    return asked;
}

// A request that did not go out: what it marked is asked for again.
template <class Array, class State>
void UnmarkAsked(Array& entries, State state, const std::vector<INT_PTR>& asked)
{
    // Only the indexes of the failed call are reset; entries that an earlier request is still
    // waiting for stay asked.
    for (INT_PTR i : asked) entries[i].*state = Base::STATE_NOT_ASKED;
}

// The first asked entry the answer's entry matches; -1 when none.
template <class Array, class State, class Match>
INT_PTR FindAsked(const Array& entries, State state, Match match)
{
    // Received entries are passed over, so when two entries share a key, the second answer for it
    // lands on the second entry and not on the first again.
    for (INT_PTR i = 0; i < entries.GetSize(); ++i)
        if (entries[i].*state == Base::STATE_ASKED && match(entries[i])) return i;
    return -1;
}

// A snapshot of the list's pointers in list order. Loops that remove or delete entries run over
// this copy, because the list's own positions would be lost under them. The records still belong
// to the list.
template <class Record>
std::vector<Record*> Pointers(const CTypedPtrList<CPtrList, Record*>& list)
{
    std::vector<Record*> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
    return out;
}

// Takes the pointer out of the list but leaves the record alive. The callers delete it only on
// TRUE, so a record that was not in the list is never deleted.
template <class Record>
BOOL RemoveFrom(CTypedPtrList<CPtrList, Record*>& list, Record* record)
{
    POSITION pos = list.Find(record);
    if (!pos) return FALSE;
    list.RemoveAt(pos);
    return TRUE;
}

// The new price of an amount by a factor in percent: three significant
// digits of the clamped product.
LONGLONG FactorPrice(LONGLONG base, int factor)
{
    // Multiplying before dividing keeps the precision: 1234 at 95 percent is 117230 / 100 = 1172,
    // with the remainder dropped, and then three digits are kept. The clamp has to come before the
    // cast, since a LONG cannot hold every 64-bit product.
    return RoundToSignificantDigits(LONG(ClampInt64To999999999(base * factor / 100)), 3);
}

void AddGoldRowAt(CRyDrawLink& list, int right, int bottom)
{
    const SIconGoldRow row{CTradeGoodsWindowBase::GetPlayerGold(), kGoldIcon, 0, 1, kWhite};
    AddIconGoldRowRight(list, row, right, bottom, 2);
}

}  // namespace

// ---- The shared part ------------------------------------------------------------------------

CTradeGoodsWindowBase::CTradeGoodsWindowBase(const SCommandWindowInit& init) : m_strClass(init.windowClass) {}

DWORD CTradeGoodsWindowBase::GetPlayerGold()
{
    const CCoreCharacter* own = OwnCharacter();
    return own ? DWORD(own->GetMoney()) : 0;
}

// Closing counts as an answer to the command: SubmitNothing, supplied by each window, hands over
// an empty plan.
int CTradeGoodsWindowBase::Close(int withSound)
{
    if (withSound) PlaySoundEffect(kSoundClose, 0);
    ShowWindow(SHOW_HIDE);
    // Ending the command destroys this window: nothing after.
    SubmitNothing();
    return 1;
}

int CTradeGoodsWindowBase::TakeRequestSerial(int serial)
{
    // Both 0 and -1 mean that the request did not go out. The error shown here also stops OnTimer
    // from trying again on every tick, and the 0 returned tells the caller to unmark its entries.
    if (serial == 0 || serial == -1) {
        ShowError(FormatGameMessage(MESSAGE_SEND_FAILED));
        return 0;
    }
    BeginRequest(serial);
    return 1;
}

// Drives the window's loading. Each tick looks at the details state: unasked entries lead to a
// request, asked ones to waiting, and once all are received the window is completed a single time.
// Large lists therefore need several rounds of request and answer before OnBuilt runs.
void CTradeGoodsWindowBase::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    if (IsErrorShown()) return;
    switch (GetDetailsState()) {
    case STATE_NOT_ASKED:
        ShowNetWait(16, 16);
        RequestDetails();
        break;
    case STATE_ASKED: break;
    default:
        // m_bBuilt keeps later ticks from filling the lists again and resetting the player's
        // selection. After that the ticks only serve the hover tip of the active window.
        if (!m_bBuilt) {
            HideNetWait();
            OnBuilt();
            m_bBuilt = TRUE;
        }
        if (IsActive()) ShowHoverTip();
        break;
    }
}

BOOL CTradeGoodsWindowBase::TakePriceFactorAnswer(const SCommandWindowAnswer& answer)
{
    // The flag record's values: a word, then the state, the cost and the
    // factor bytes.
    if (answer.values.size() >= 4)
        OnPriceFactor(SignedByte(answer.values[1]), int(answer.values[2]), int(answer.values[3]));
    return TRUE;
}

// Code 0 is the press of a button. The price button also reports other codes, which are passed to
// OnPriceFactorHover for the gauge preview. Whatever is not handled here, the close button
// included, goes to the base class.
void CTradeGoodsWindowBase::OnCommand(int id, int code, int value)
{
    if (id == ID_ACT) {
        if (code == 0) Submit();
        return;
    }
    if (id == GetPriceButtonId()) {
        if (code == 0)
            RequestPriceFactor();
        else
            OnPriceFactorHover(code, value);
        return;
    }
    CCommandBaseWindow::OnCommand(id, code, value);
}

int CTradeGoodsWindowBase::RequestPriceFactor()
{
    // The window is locked only after the request has gone out. It stays disabled until
    // OnPriceFactor, so the plan cannot change while its prices are being renegotiated.
    if (!SendPriceFactorRequest(CommandSends())) return 0;
    m_bPriceWait = TRUE;
    EnableWindow(0);
    return 1;
}

void CTradeGoodsWindowBase::OnPriceFactor(int state, int cost, int factor)
{
    // The window is enabled before the wait flag is tested, so even an answer nobody waits for
    // leaves it usable; such an answer changes no price.
    EnableWindow(1);
    if (!m_bPriceWait) return;
    m_bPriceWait = FALSE;
    m_nPriceState = state;
    m_nPriceCost = cost;
    // The new prices must be in the entries before Refresh, which adds up the totals from them.
    ApplyPriceFactor(factor);
    Refresh();
    DrawValues();
}

void CTradeGoodsWindowBase::OnPriceFactorHover(int code, int flag)
{
    // The bar is missing while the price button is hidden, and DrawHold makes a new one at each
    // redraw, so the pointer is tested at every use.
    if (!m_pActBar) return;
    SRyActBarParam param = m_pActBar->GetParam();
    // Codes 1 and 2 show the cost of asking on the gauge, code 2 only while its flag is set; code
    // 3 takes it away. Other codes leave the bar as it is.
    switch (code) {
    case 1: param.cost = DWORD(m_nPriceCost); break;
    case 2: param.cost = flag ? DWORD(m_nPriceCost) : 0; break;
    case 3: param.cost = 0; break;
    default: return;
    }
    m_pActBar->SetBarParam(param);
}

void CTradeGoodsWindowBase::UpdatePriceButton()
{
    CDxWindow* button = GetDlgItem(GetPriceButtonId());
    if (!button) return;
    // State 0 is the only one in which the button can be pressed. PRICE_FACTOR_HIDDEN removes it,
    // and any other state shows it disabled.
    button->EnableWindow(m_nPriceState == 0);
    button->ShowWindow(m_nPriceState != PRICE_FACTOR_HIDDEN ? SHOW_NOACTIVATE : SHOW_HIDE);
}

// Draws the load text, the cargo bar and, unless the price button is hidden, the action gauge.
// These parts carry VALUES_ID, by which DrawValues removes them before it calls this again.
void CTradeGoodsWindowBase::DrawHold(CRyDrawLink& list)
{
    const DWORD load = GetShownLoad();
    // The text never falls below the first load, even when a sale brings the shown load under it.
    const DWORD shown = std::max(load, m_dwFirstLoad);
    const BOOL over = m_dwCapacity < shown;
    WCHAR text[32];
    char narrow[32];
    std::snprintf(narrow, sizeof narrow, "%3d/%3d", int(shown), int(m_dwCapacity));
    int n = 0;
    for (; narrow[n]; ++n) text[n] = WCHAR(narrow[n]);
    text[n] = 0;
    const POINT at = GetHoldRowPoint();
    const SIconCaptionRow row{kHoldIcon, text, VALUES_ID, 2, over ? kRed : kWhite, 0};
    AddIconCaptionRow(list, row, at.x, at.y, 2);
    SRyCargoBarParam bar;
    bar.x = at.x;
    bar.y = at.y + 20;
    bar.width = 84;
    bar.height = 6;
    bar.capacity = m_dwCapacity;
    // The bar has two parts. Within capacity they are the first load and what exceeds it: capacity
    // 100, first 40 and load 60 give 40 and 20. Over capacity both are scaled to fill the bar:
    // first 90 and load 120 give 90 * 100 / 120 = 75 and 25. The division cannot meet a zero,
    // since shown is then greater than the capacity. The product is formed in 64 bits so that it
    // cannot wrap.
    if (over) {
        bar.loadA = DWORD(ULONGLONG(m_dwFirstLoad) * m_dwCapacity / shown);
        bar.loadB = m_dwCapacity - bar.loadA;
    } else {
        bar.loadA = m_dwFirstLoad;
        bar.loadB = load - std::min(m_dwFirstLoad, load);
    }
    if (CRyCargoBar* cargo = list.AddCargoBar(bar, 2)) {
        cargo->SetId(VALUES_ID);
        cargo->SetUserValue(2);
    }
    // Cleared before the early return, so that a hidden price button leaves no pointer to an old
    // bar.
    m_pActBar = nullptr;
    if (m_nPriceState == PRICE_FACTOR_HIDDEN) return;
    const CCoreCharacter* own = OwnCharacter();
    SRyActBarParam act;
    const POINT gauge = GetActBarPoint();
    act.x = gauge.x;
    act.y = gauge.y;
    act.width = 102;
    act.height = 6;
    // A negative gauge value is raised to 0 before the cast; -1 would otherwise become 4294967295.
    act.maximum = own ? DWORD(std::max<LONG>(0, LONG(own->m_gauge[0].nMaximum))) : 0;
    act.current = own ? DWORD(std::max<LONG>(0, LONG(own->m_gauge[0].nCurrent))) : 0;
    act.frame = 1;
    m_pActBar = list.AddActBar(act, 2);
    if (m_pActBar) m_pActBar->SetId(VALUES_ID);
}

// Called from the timer. The user value of the primitive under the cursor picks the text; DrawHold
// gives the cargo bar the value 2. Primitives with other values than 1 and 2 show no tip.
void CTradeGoodsWindowBase::ShowHoverTip()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    POINT client = GetCursorManager().GetPosition();
    ScreenToClient(&client);
    CDrawPrimitive* hit = list->HitTest(client);
    if (!hit) return;
    const RECT rect = hit->GetScreenRect();
    if (hit->GetUserValue() == 1) {
        ShowTooltip(rect, FormatGameMessage(424));
    } else if (hit->GetUserValue() == 2) {
        const DWORD load = GetShownLoad();
        const CParamDigit first{LONG(m_dwFirstLoad)};
        // The subtraction is unsigned, so the smaller of both is taken off: with first 40 and load
        // 30 the rest is 0 and does not wrap.
        const CParamDigit rest(LONG(load - std::min(m_dwFirstLoad, load)));
        ShowTooltip(rect, FormatGameMessage(9553, &first, &rest));
    }
}

// ---- The buy window -------------------------------------------------------------------------

CSelectTradeGoodsBuyWindow::CSelectTradeGoodsBuyWindow(const SCommandWindowInit& init) : CTradeGoodsWindowBase(init)
{
    // A record of another type gives null here and the members keep their initial values. The
    // arrays are copied, because the window marks states and changes prices in them.
    if (const auto* data = std::any_cast<CTradeGoodsBuyData>(&init.record)) {
        m_dwCapacity = DWORD(data->m_nValue[0]);
        m_dwLoad = DWORD(data->m_nValue[1]);
        m_dwFirstLoad = DWORD(data->m_nValue[2]);
        // The state byte is read as signed, so 255 becomes -1, while the cost below it stays
        // unsigned.
        m_nPriceState = SignedByte(data->m_byValue5);
        m_nPriceCost = BYTE(data->m_nValue6);
        m_shopGoods.Copy(data->m_shopGoods);
        m_shipGoods.Copy(data->m_shipGoods);
    }
    // Nothing is planned yet, so the total starts at the present load.
    m_dwTotalLoad = m_dwLoad;
}

// Called in this destructor and not left to the base class, so that virtual calls made on the way
// still reach this class's overrides.
CSelectTradeGoodsBuyWindow::~CSelectTradeGoodsBuyWindow() { EndFromDestructor(); }

BOOL CSelectTradeGoodsBuyWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

void CSelectTradeGoodsBuyWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    RECT measured{0, 0, 0, 0};
    GetFontManager().MeasureText(FormatGameMessage(455), &measured, 0, -1, -1);
    // The height of the caption text depends on the font. The package grid and the stock figure
    // are placed below the caption by it: a height of 14 puts the grid at 84 to 308.
    m_nCaptionHeight = int(measured.bottom - measured.top);
    const int h = m_nCaptionHeight;
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(388, 16, 4, 322, 1, kWhite);
        list->AddSprite(524, 372, 144, 2, kWhite);
        list->AddSprite(525, 372, 124, 2, kWhite);
        list->AddText(FormatGameMessage(455), 300, 40, 2, kWhite, -1);
        AddGoldRowAt(*list, 704, 338);
        list->AddLabelBoxXYWH(16, 16, 276, 20, 2, 447, 16, 0, kBlack);
        list->AddLabelBoxXYWH(300, 16, 80, 20, 2, 452, 16, 0, kBlack);
        // The label gives up the width of the cancel button beside it: with a 24 pixel button, 280
        // becomes 256.
        list->AddLabelBoxXYWH(416, 16, 280 - int(GetButtonImageSize(172).cx), 20, 2, 456, 16, 0, kBlack);
    }
    if (!m_goodsList.HasParentOrChild()) {
        m_goodsList.Create(RECT{16, 40, 292, 328}, 0x10060, ID_GOODS, this);
        m_goodsList.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_packageGrid.HasParentOrChild()) {
        m_packageGrid.Create(RECT{308, h + 70, 370, h + 294}, 0x20, ID_PACKAGES, this);
        m_packageGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_cargoGrid.HasParentOrChild()) {
        m_cargoGrid.Create(RECT{416, 40, 704, 264}, 0x20, ID_CARGO, this);
        m_cargoGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_ACT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    static const SButtonDef kCancelAll[] = {{172, ID_CANCEL_ALL, 704, 16, TRUE}};
    AddButtons(kCancelAll, 1, 0x100000);
    static const SButtonDef kPrice[] = {{148, ID_PRICE, 416, 266, FALSE}};
    AddButtons(kPrice, 1, 0x300000);
    // The lists are normally still empty at this point; this draws the empty state, and OnBuilt
    // repeats both calls when the details are in.
    FillGoodsList();
    Refresh();
}

void CSelectTradeGoodsBuyWindow::FillGoodsList()
{
    if (!m_goodsList.HasParentOrChild()) return;
    m_goodsList.SetList(Pointers(m_shopData));
    m_goodsList.SetFocus();
    if (m_goodsList.GetCount() > 0) {
        m_goodsList.SetCurSel(0);
        // The selection is set directly, not through SelectGoods, because both callers run Refresh
        // right afterwards.
        m_nSelectedGoods = m_goodsList.GetRecord(0)->m_nGoodsId;
    }
}

void CSelectTradeGoodsBuyWindow::OnBuilt()
{
    FillGoodsList();
    Refresh();
}

// Handles the three grids and the cancel button and leaves the rest to the base class. In the
// grids, value is the row or cell index, and an index without a record does nothing.
void CSelectTradeGoodsBuyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_CANCEL_ALL:
        if (code == 0) CancelAll();
        return;
    case ID_GOODS:
        if (code == CListBaseChild::CODE_SELECT)
            if (const CTradeShopData* data = m_goodsList.GetRecord(DWORD(value))) SelectGoods(data->m_nGoodsId);
        return;
    case ID_CARGO:
        if (code == 0)
            if (CTradeShipData* entry = m_cargoGrid.GetRecord(DWORD(value))) CancelGoods(entry);
        return;
    case ID_PACKAGES:
        if (code == 0)
            if (const CShopTradePackage* package = m_packageGrid.GetRecord(DWORD(value))) {
                if (m_shopData.FindByGoodsId(m_nSelectedGoods) && HasRoomForGoods()) {
                    // AddPackage ends in Refresh, which empties m_packages, where the clicked
                    // record lives. The copy keeps the argument valid for the whole call.
                    const CShopTradePackage copy = *package;
                    AddPackage(copy, 1);
                }
            }
        return;
    default: CTradeGoodsWindowBase::OnCommand(id, code, value); return;
    }
}

BOOL CSelectTradeGoodsBuyWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::string_view operation = answer.operation;
    if (operation == "DeliverTradeGoodsBuy") {
        const auto* const* shop = answer.records.size() > 0
                                      ? std::any_cast<CTradeGoodsBuyData::CShopGoodsArray*>(&answer.records[0])
                                      : nullptr;
        const auto* const* ship = answer.records.size() > 1
                                      ? std::any_cast<CTradeGoodsBuyData::CShipGoodsArray*>(&answer.records[1])
                                      : nullptr;
        // An answer without its two lists carries no details to file, so only its result decides
        // whether it is taken.
        if (!shop || !ship || !*shop || !*ship) return answer.result == 1;
        return OnGoodsDetails(**shop, **ship, answer.serial, answer.result) != 0;
    }
    if (operation == "DeliverGoodsBuyList") return TakePriceFactorAnswer(answer);
    return TRUE;
}

// The shop's goods come first: the state of the ship's goods counts only when all of the shop's
// are received.
int CSelectTradeGoodsBuyWindow::GetDetailsState() const
{
    const int shop = DetailsStateOf(m_shopGoods, &CTradeGoodsBuyData::CShopGoods::m_dwValue);
    return shop != 2 ? shop : DetailsStateOf(m_shipGoods, &CTradeGoodsBuyData::CShipGoods::m_dwDetail);
}

// One message asks for both kinds, the shop's goods by record index and the ship's by three-part
// key, each with its own limit of MAX_KEYS. Entries are marked while they are collected, and if
// the send fails exactly those are put back, so they can be asked for again.
int CSelectTradeGoodsBuyWindow::RequestDetails()
{
    std::vector<DWORD> indexes;
    std::vector<CItemID> keys;
    const std::vector<INT_PTR> askedShop = MarkAsked(
        m_shopGoods, &CTradeGoodsBuyData::CShopGoods::m_dwValue, [&] { return indexes.size() < MAX_KEYS; },
        [&](const CTradeGoodsBuyData::CShopGoods& goods) { indexes.push_back(goods.m_byRecord); });
    const std::vector<INT_PTR> askedShip = MarkAsked(
        m_shipGoods, &CTradeGoodsBuyData::CShipGoods::m_dwDetail, [&] { return keys.size() < MAX_KEYS; },
        [&](const CTradeGoodsBuyData::CShipGoods& goods) {
            const DWORD* k = goods.m_dwValue;
            keys.emplace_back(k[0], k[1], k[2]);
        });
    if (indexes.empty() && keys.empty()) return 1;
    if (TakeRequestSerial(CommandSends().SendCommandItems(SUICommandItems::IdsAndKeys(indexes, keys)))) return 1;
    UnmarkAsked(m_shopGoods, &CTradeGoodsBuyData::CShopGoods::m_dwValue, askedShop);
    UnmarkAsked(m_shipGoods, &CTradeGoodsBuyData::CShipGoods::m_dwDetail, askedShip);
    return 0;
}

int CSelectTradeGoodsBuyWindow::OnGoodsDetails(const CTradeGoodsBuyData::CShopGoodsArray& shop,
                                               const CTradeGoodsBuyData::CShipGoodsArray& ship, int serial, int result)
{
    // An answer to another request is reported as taken but changes nothing, since refusing it
    // would count against the window.
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    for (INT_PTR a = 0; a < shop.GetSize(); ++a) {
        const INT_PTR found = FindAsked(m_shopGoods, &CTradeGoodsBuyData::CShopGoods::m_dwValue,
                                        [&](const auto& goods) { return goods.m_byRecord == shop[a].m_byRecord; });
        // Each answered entry must belong to one that was asked for; otherwise the answer is
        // refused. Entries filed before the mismatch stay filed.
        if (found < 0) return 0;
        CTradeGoodsBuyData::CShopGoods& goods = m_shopGoods[found];
        goods.m_nGoodsId = shop[a].m_nGoodsId;
        goods.m_strName = shop[a].m_strName;
        goods.m_nStock = shop[a].m_nStock;
        goods.m_llUnitPrice = shop[a].m_llUnitPrice;
        goods.m_packages = shop[a].m_packages;
        // Marked received before the next search, so FindAsked cannot pick this entry a second
        // time.
        goods.m_dwValue = STATE_RECEIVED;
        AddShopData(goods);
    }
    for (INT_PTR a = 0; a < ship.GetSize(); ++a) {
        const DWORD* w = ship[a].m_dwValue;
        const INT_PTR found =
            FindAsked(m_shipGoods, &CTradeGoodsBuyData::CShipGoods::m_dwDetail, [&](const auto& goods) {
                const DWORD* k = goods.m_dwValue;
                return k[0] == w[0] && k[1] == w[1] && k[2] == w[2];
            });
        if (found < 0) return 0;
        CTradeGoodsBuyData::CShipGoods& goods = m_shipGoods[found];
        goods.m_nGoodsId = ship[a].m_nGoodsId;
        goods.m_strName = ship[a].m_strName;
        goods.m_wHeld = ship[a].m_wHeld;
        goods.m_dwDetail = STATE_RECEIVED;
        AddCargoEntry(goods);
    }
    EndRequest(TRUE);
    return 1;
}

// Makes the shop list's record from a received entry. Its stock is a working copy that planned
// purchases reduce, while m_shopGoods keeps the delivered figure. The packages added here last
// only until the next Refresh, which rebuilds them for the selected goods.
void CSelectTradeGoodsBuyWindow::AddShopData(const CTradeGoodsBuyData::CShopGoods& goods)
{
    auto* data = new CTradeShopData;
    data->m_nGoodsId = goods.m_nGoodsId;
    data->m_strName = goods.m_strName;
    data->m_llUnitPrice = goods.m_llUnitPrice;
    data->m_nStock = goods.m_nStock;
    data->m_nFlag = 1;
    m_shopData.AddTail(data);
    for (POSITION pos = goods.m_packages.GetHeadPosition(); pos;) {
        const CTradeGoodsBuyData::CPackage& p = goods.m_packages.GetNext(pos);
        auto* package = new CShopTradePackage;
        package->m_nGoodsId = goods.m_nGoodsId;
        package->m_strName = goods.m_strName;
        package->m_nIndex = LONG(p.m_dwIndex);
        package->m_llPrice = p.m_llPrice;
        package->m_nFlag = 1;
        m_packages.AddTail(package);
    }
}

void CSelectTradeGoodsBuyWindow::AddCargoEntry(const CTradeGoodsBuyData::CShipGoods& goods)
{
    auto* entry = new CTradeShipData;
    entry->m_nGoodsId = goods.m_nGoodsId;
    entry->m_strName = goods.m_strName;
    entry->m_nHeld = goods.m_wHeld;
    // The flag marks entries with planned packages, and goods already on the ship start without
    // any.
    entry->m_nFlag = 0;
    m_cargo.AddTail(entry);
}

CTradeShipData* CSelectTradeGoodsBuyWindow::FindCargo(LONG goodsId) const
{
    for (POSITION pos = m_cargo.GetHeadPosition(); pos;) {
        CTradeShipData* entry = m_cargo.GetNext(pos);
        if (entry->m_nGoodsId == goodsId) return entry;
    }
    return nullptr;
}

void CSelectTradeGoodsBuyWindow::SelectGoods(LONG goodsId)
{
    m_nSelectedGoods = goodsId;
    Refresh();
}

BOOL CSelectTradeGoodsBuyWindow::HasRoomForGoods() const
{
    // The limit counts kinds, not units. With all places taken, more of a kind already in the
    // cargo can still be bought, but not a new kind.
    return m_cargo.GetCount() < MAX_GOODS_KINDS || FindCargo(m_nSelectedGoods) != nullptr;
}

// Rebuilds everything derived from the plan: the packages of the selected goods, the total price,
// the load, the grids and the buttons. Any change to the cargo, the stock, the prices or the
// selection has to be followed by it, since CanBuy and DrawValues read the totals left here.
void CSelectTradeGoodsBuyWindow::Refresh()
{
    m_packages.DeleteAll();
    if (const CTradeShopData* shop = m_shopData.FindByGoodsId(m_nSelectedGoods)) {
        const CTradeGoodsBuyData::CShopGoods* last = nullptr;
        // When several received entries carry the selected id, the last one supplies the packages.
        for (INT_PTR i = 0; i < m_shopGoods.GetSize(); ++i)
            if (m_shopGoods[i].m_dwValue == STATE_RECEIVED && m_shopGoods[i].m_nGoodsId == m_nSelectedGoods)
                last = &m_shopGoods[i];
        const BOOL room = HasRoomForGoods();
        for (POSITION pos = last ? last->m_packages.GetHeadPosition() : nullptr; pos;) {
            const CTradeGoodsBuyData::CPackage& p = last->m_packages.GetNext(pos);
            // The package's flag says whether it can be taken now: there must be room for the kind
            // and enough stock for one package. With 30 units left, a package of 50 is listed with
            // the flag off.
            auto* package = new CShopTradePackage;
            package->m_nGoodsId = m_nSelectedGoods;
            package->m_strName = shop->m_strName;
            package->m_nIndex = LONG(p.m_dwIndex);
            package->m_llPrice = p.m_llPrice;
            package->m_nFlag = room && shop->m_nStock >= GetDenomination(package->m_nIndex);
            m_packages.AddTail(package);
        }
    }
    m_llTotalPrice = 0;
    DWORD planned = 0;
    for (POSITION pos = m_cargo.GetHeadPosition(); pos;) {
        CTradeShipData* entry = m_cargo.GetNext(pos);
        const DWORD units = entry->GetPackageUnitsTotal();
        entry->m_nFlag = units != 0;
        planned += units;
        m_llTotalPrice += entry->GetTotalPrice();
    }
    // m_dwLoad stays the load the window opened with, and the planned units are added anew each
    // time, so repeated calls do not add up.
    m_dwTotalLoad = m_dwLoad + planned;
    if (m_cargoGrid.HasParentOrChild()) m_cargoGrid.SetList(Pointers(m_cargo));
    // The old package records went away at the top, so the grid has to get the new pointers before
    // anyone picks from it.
    if (m_packageGrid.HasParentOrChild()) m_packageGrid.SetList(Pointers(m_packages));
    DrawValues();
    // Only now are the price and the load up to date for CanBuy.
    if (CDxWindow* buy = GetDlgItem(ID_ACT)) buy->EnableWindow(CanBuy());
    if (CDxWindow* cancel = GetDlgItem(ID_CANCEL_ALL)) cancel->EnableWindow(planned != 0);
    UpdatePriceButton();
}

void CSelectTradeGoodsBuyWindow::DrawValues()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The bar is one of the primitives removed by the next line, so the pointer is dropped first;
    // DrawHold sets it again.
    m_pActBar = nullptr;
    list->RemoveById(VALUES_ID, TRUE);
    const int h = m_nCaptionHeight;
    if (const CTradeShopData* shop = m_shopData.FindByGoodsId(m_nSelectedGoods)) {
        WCHAR text[16];
        char narrow[16];
        std::snprintf(narrow, sizeof narrow, "%4d", int(shop->m_nStock));
        int n = 0;
        for (; narrow[n]; ++n) text[n] = WCHAR(narrow[n]);
        text[n] = 0;
        const SIconCaptionRow stock{kNoIcon, text, VALUES_ID, 0, kWhite, 0};
        AddIconCaptionRowRight(*list, stock, 380, h + 62, 2);
    }
    // The total is clamped to 999999999 before the comparison, the same limit as the displayed
    // figure, and drawn red when the gold does not reach it.
    const BOOL short_ = GetPlayerGold() < ClampUInt64To999999999(ULONGLONG(m_llTotalPrice));
    const SIconCaptionGoldRow total{ClampInt64To999999999(m_llTotalPrice),
                                    kNoIcon,
                                    FormatGameMessage(504),
                                    VALUES_ID,
                                    0,
                                    kWhite,
                                    short_ ? kRed : kWhite};
    AddIconCaptionGoldRowRight(*list, total, 704, 318, 2);
    DrawHold(*list);
}

// Plans count packages of one size. The units are reserved from the shop's working stock at once,
// so that the next choice sees what is left.
void CSelectTradeGoodsBuyWindow::AddPackage(const CShopTradePackage& package, LONG count)
{
    CTradeShopData* shop = m_shopData.FindByGoodsId(m_nSelectedGoods);
    if (!shop || !HasRoomForGoods()) return;
    // A count of 3 packages of 10 needs 30 units; with 25 in stock nothing is added, not even a
    // part.
    const DWORD units = DWORD(GetDenomination(package.m_nIndex)) * DWORD(count);
    if (DWORD(shop->m_nStock) < units) return;
    CTradeShipData* entry = FindCargo(package.m_nGoodsId);
    const BOOL made = entry == nullptr;
    // A kind not yet in the cargo gets a new entry, which joins the list only once it is filled. A
    // known kind takes the packages into its existing entry, so each goods id keeps one.
    if (made) entry = new CTradeShipData;
    entry->m_nGoodsId = package.m_nGoodsId;
    entry->m_strName = package.m_strName;
    entry->AddPackages(package.m_nIndex, count, package.m_llPrice);
    entry->m_nFlag = entry->GetPackageUnitsTotal() != 0;
    if (made) m_cargo.AddTail(entry);
    shop->TakeStock(LONG(units));
    Refresh();
}

BOOL CSelectTradeGoodsBuyWindow::CanBuy() const
{
    // Something must be planned, the gold must cover the price and the load must fit; exact
    // equality is enough for both limits. Price and load are those of the last Refresh.
    if (m_cargo.IsEmpty() || m_cargo.GetPackageUnitsTotal() == 0) return FALSE;
    if (ClampUInt64To999999999(ULONGLONG(m_llTotalPrice)) > GetPlayerGold()) return FALSE;
    return m_dwCapacity >= m_dwTotalLoad;
}

// Takes one entry's plan back. The result 1 means that the entry was removed and the caller's
// pointer is no longer valid; 0 means that it stays, because the ship already held such goods.
int CSelectTradeGoodsBuyWindow::CancelEntry(CTradeShipData* entry)
{
    CTradeShopData* shop = m_shopData.FindByGoodsId(entry->m_nGoodsId);
    // The stock is returned first, because the amount is read from the packages that are cleared
    // or deleted below: 3 packages of 10 give back 30.
    if (shop) shop->AddStock(LONG(entry->GetPackageUnitsTotal()));
    if (entry->m_nHeld != 0) {
        entry->ClearPackages();
        return 0;
    }
    if (RemoveFrom(m_cargo, entry)) delete entry;
    return 1;
}

void CSelectTradeGoodsBuyWindow::CancelGoods(CTradeShipData* entry)
{
    // Goods that the shop does not list have no stock to return to and are left alone.
    if (!entry || !m_cargo.Find(entry) || !m_shopData.FindByGoodsId(entry->m_nGoodsId)) return;
    CancelEntry(entry);
    Refresh();
}

void CSelectTradeGoodsBuyWindow::CancelAll()
{
    // CancelEntry may delete entries, so the loop runs over a snapshot, and one Refresh follows at
    // the end.
    for (CTradeShipData* entry : Pointers(m_cargo)) CancelEntry(entry);
    Refresh();
}

void CSelectTradeGoodsBuyWindow::Submit()
{
    ICommandSubmissions& controller = CommandSubmissions();
    // With nothing planned the empty plan is submitted, the same as on closing, even if the cargo
    // lists goods already held.
    if (m_cargo.GetPackageUnitsTotal() == 0) {
        controller.SubmitTradeGoodsBuy({});
        return;
    }
    std::vector<STradeShipChoice> plan;
    // Every cargo entry is handed over, also held goods for which nothing is planned. Each carries
    // eight package sizes with count and price, and the slot index is the size.
    for (CTradeShipData* entry : Pointers(m_cargo)) {
        STradeShipChoice choice;
        choice.dwShipId = DWORD(entry->m_nGoodsId);
        for (int level = 0; level < 8; ++level) {
            choice.wCount[level] = WORD(entry->GetSlot(level).nCount);
            choice.llPrice[level] = entry->GetSlot(level).llPrice;
        }
        plan.push_back(choice);
    }
    controller.SubmitTradeGoodsBuy(plan);
}

void CSelectTradeGoodsBuyWindow::SubmitNothing() { CommandSubmissions().SubmitTradeGoodsBuy({}); }

int CSelectTradeGoodsBuyWindow::SendPriceFactorRequest(ICommandSends& controller)
{
    return controller.SendGoodsBuyQuery();
}

// Sets the package prices from m_llSecondPrice, which is never changed here, so factors do not
// build on each other: 1000 at 90 gives 900, and a later 80 gives 800, not 720.
void CSelectTradeGoodsBuyWindow::ApplyPriceFactor(int factor)
{
    for (INT_PTR i = 0; i < m_shopGoods.GetSize(); ++i)
        for (POSITION pos = m_shopGoods[i].m_packages.GetHeadPosition(); pos;) {
            CTradeGoodsBuyData::CPackage& p = m_shopGoods[i].m_packages.GetNext(pos);
            p.m_llPrice = FactorPrice(p.m_llSecondPrice, factor);
        }
    // Packages already planned carry their own price and have to follow. This pass reads the
    // prices set by the loop above, so it must come second. Empty slots are skipped, and a slot
    // takes the price of the package whose index equals its level.
    for (CTradeShipData* entry : Pointers(m_cargo)) {
        for (int level = 0; level < 8; ++level) {
            const CTradeShipData::SSlot& slot = entry->GetSlot(level);
            if (!slot.nCount) continue;
            for (INT_PTR i = 0; i < m_shopGoods.GetSize(); ++i) {
                if (m_shopGoods[i].m_nGoodsId != entry->m_nGoodsId) continue;
                for (POSITION pos = m_shopGoods[i].m_packages.GetHeadPosition(); pos;) {
                    const CTradeGoodsBuyData::CPackage& p = m_shopGoods[i].m_packages.GetNext(pos);
                    if (LONG(p.m_dwIndex) == level) entry->SetSlotPrice(level, p.m_llPrice);
                }
            }
        }
    }
}

// ---- The sell window ------------------------------------------------------------------------

CSelectTradeGoodsSellWindow::CSelectTradeGoodsSellWindow(const SCommandWindowInit& init) : CTradeGoodsWindowBase(init)
{
    // As in the buy window, a record of another type leaves the initial values, and the entries
    // are copied because their states and prices change here.
    if (const auto* data = std::any_cast<CTradeGoodsSellData>(&init.record)) {
        m_dwCapacity = DWORD(data->m_nValue[0]);
        m_dwLoad = DWORD(data->m_nValue[1]);
        m_dwFirstLoad = DWORD(data->m_nValue[2]);
        m_nPriceState = SignedByte(data->m_byValue5);
        m_nPriceCost = BYTE(data->m_nValue6);
        m_entries.Copy(data->m_shipGoods);
    }
    m_dwLoadAfterSale = m_dwLoad;
    m_saleGrid.SetSaleSide(1);
}

CSelectTradeGoodsSellWindow::~CSelectTradeGoodsSellWindow() { EndFromDestructor(); }

BOOL CSelectTradeGoodsSellWindow::Create(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, kWindowStyle, WINDOW_ID, parent);
}

// Builds the held goods on the left and the sale on the right, with the buttons between moving
// everything across. Both grids are still empty here and are filled by a later Refresh.
void CSelectTradeGoodsSellWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    if (!m_heldGrid.HasParentOrChild()) {
        m_heldGrid.Create(RECT{16, 40, 304, 264}, 0, ID_HELD, this);
        m_heldGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    if (!m_saleGrid.HasParentOrChild()) {
        m_saleGrid.Create(RECT{356, 40, 644, 264}, 0, ID_SALE, this);
        m_saleGrid.ShowWindow(SHOW_NOACTIVATE);
    }
    static const SCommandButtonPair kButtons[] = {{1, ID_ACT}, {4, ID_CLOSE}};
    CreateCommandButtons(kButtons, 2);
    static const SButtonDef kMoves[] = {{94, ID_MOVE_ALL, 304, 16, TRUE}, {172, ID_RETURN_ALL, 644, 16, TRUE}};
    AddButtons(kMoves, 2, 0x100000);
    static const SButtonDef kPrice[] = {{151, ID_PRICE, 356, 266, FALSE}};
    AddButtons(kPrice, 1, 0x300000);
    AddRadioButton(POINT{24, 272}, 0x120000, ID_OPTION_WHOLE, this);
    AddRadioButton(POINT{24, 292}, 0x120000, ID_OPTION_PART, this);
    if (CRyDrawLink* list = GetDrawLink(LIST_CLIENT)) {
        list->AddVerticalLine(328, 16, 4, 324, 1, kWhite);
        list->AddSprite(524, 312, 148, 2, kWhite);
        list->AddSprite(525, 312, 128, 2, kWhite);
        list->AddText(FormatGameMessage(3604), 44, 272, 2, kWhite, -1);
        list->AddText(FormatGameMessage(3605), 44, 292, 2, kWhite, -1);
        AddGoldRowAt(*list, 644, 340);
        list->AddLabelBoxXYWH(16, 16, 280 - int(GetButtonImageSize(94).cx), 20, 2, 423, 16, 0, kBlack);
        list->AddLabelBoxXYWH(356, 16, 280 - int(GetButtonImageSize(172).cx), 20, 2, 451, 16, 0, kBlack);
    }
    Refresh();
    DrawValues();
    UpdateAmountOptionButtons();
    if (!m_held.IsEmpty()) m_heldGrid.SetFocus();
}

void CSelectTradeGoodsSellWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_MOVE_ALL:
        if (code == 0) MoveAllToSale();
        return;
    case ID_RETURN_ALL:
        if (code == 0) ReturnAllFromSale();
        return;
    case ID_OPTION_WHOLE:
    case ID_OPTION_PART: {
        auto* button = dynamic_cast<CDxButton*>(GetDlgItem(id));
        const int checked = button ? button->GetCheck() : 0;
        // The two radio buttons stand for one client flag: the first one checked clears it, the
        // second one checked sets it. Both are then set from the flag, so they cannot disagree.
        GetClientFlags().Set(FLAG_ASK_AMOUNT, id == ID_OPTION_WHOLE ? !checked : checked);
        UpdateAmountOptionButtons();
        return;
    }
    case ID_HELD:
        if (code == 0)
            if (CTradeSellShipData* entry = m_heldGrid.GetRecord(DWORD(value))) {
                // The cell is in the grid's coordinates, but the calculator is placed in this
                // window's. Its corners therefore go through screen coordinates from one to the
                // other.
                RECT cell{0, 0, 0, 0};
                if (CSelectGridItem* item = m_heldGrid.GetItemAt(value)) {
                    cell = item->GetCell();
                    POINT topLeft{cell.left, cell.top};
                    POINT bottomRight{cell.right, cell.bottom};
                    m_heldGrid.ClientToScreen(&topLeft);
                    m_heldGrid.ClientToScreen(&bottomRight);
                    ScreenToClient(&topLeft);
                    ScreenToClient(&bottomRight);
                    cell = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
                }
                AskAmount(entry, cell);
            }
        return;
    case ID_SALE:
        if (code == 0)
            if (CTradeSellShipData* entry = m_saleGrid.GetRecord(DWORD(value))) ReturnFromSale(entry, TRUE);
        return;
    case ID_CALC: {
        // The amount is read before the calculator is closed below, while its value is certain to
        // be there.
        const WORD amount = WORD(m_calc.GetValue());
        if (code != CRyCalcWin::CODE_OK && code != CRyCalcWin::CODE_CANCEL) return;
        CloseCalculator();
        SetActiveWindow();
        if (code == CRyCalcWin::CODE_CANCEL) return;
        // The calculator hands back the order number given to it in AskAmount, not a pointer. If
        // the entry has left the held list in the meantime, nothing matches and nothing moves.
        for (CTradeSellShipData* entry : Pointers(m_held))
            if (entry->m_dwOrder == DWORD(value)) {
                MoveToSale(entry, amount, TRUE);
                break;
            }
        return;
    }
    default: CTradeGoodsWindowBase::OnCommand(id, code, value); return;
    }
}

BOOL CSelectTradeGoodsSellWindow::OnWindowAnswer(const SCommandWindowAnswer& answer)
{
    const std::string_view operation = answer.operation;
    if (operation == "DeliverTradeGoodsSell") {
        const auto* const* entries =
            answer.records.empty() ? nullptr : std::any_cast<CTradeGoodsSellData::CShipGoodsArray*>(&answer.records[0]);
        if (!entries || !*entries) return answer.result == 1;
        return OnEntryDetails(**entries, answer.serial, answer.result) != 0;
    }
    if (operation == "DeliverGoodsSellList") return TakePriceFactorAnswer(answer);
    return TRUE;
}

int CSelectTradeGoodsSellWindow::GetDetailsState() const
{
    return DetailsStateOf(m_entries, &CTradeGoodsSellData::CShipGoods::m_dwValue);
}

int CSelectTradeGoodsSellWindow::RequestDetails()
{
    std::vector<CItemID> keys;
    // As in the buy window, entries are marked before the send and unmarked if it fails; here a
    // single limit applies, since there is one list.
    const std::vector<INT_PTR> asked = MarkAsked(
        m_entries, &CTradeGoodsSellData::CShipGoods::m_dwValue, [&] { return keys.size() < MAX_KEYS; },
        [&](const CTradeGoodsSellData::CShipGoods& goods) { keys.push_back(goods.m_key); });
    if (keys.empty()) return 1;
    if (TakeRequestSerial(CommandSends().SendItemKeys(keys.data(), int(keys.size())))) return 1;
    UnmarkAsked(m_entries, &CTradeGoodsSellData::CShipGoods::m_dwValue, asked);
    return 0;
}

int CSelectTradeGoodsSellWindow::OnEntryDetails(const CTradeGoodsSellData::CShipGoodsArray& entries, int serial,
                                                int result)
{
    // An answer with another serial is passed over without counting as a refusal.
    if (IsRequestPending() && serial != GetRequestSerial()) return 1;
    if (result != 1) return 0;
    for (INT_PTR a = 0; a < entries.GetSize(); ++a) {
        const INT_PTR found = FindAsked(m_entries, &CTradeGoodsSellData::CShipGoods::m_dwValue,
                                        [&](const auto& goods) { return goods.m_key == entries[a].m_key; });
        if (found < 0) return 0;
        m_entries[found] = entries[a];
        // The assignment above also overwrites the state with the answer's, so it has to be set
        // again, or the timer could go on waiting for this entry.
        m_entries[found].m_dwValue = STATE_RECEIVED;
        AddHeldEntry(m_entries[found]);
    }
    EndRequest(TRUE);
    return 1;
}

void CSelectTradeGoodsSellWindow::AddHeldEntry(const CTradeGoodsSellData::CShipGoods& goods)
{
    auto* entry = new CTradeSellShipData;
    entry->m_key = goods.m_key;
    entry->m_nGoodsId = goods.m_nGoodsId;
    entry->m_strName = goods.m_strName;
    entry->m_wCount = WORD(goods.m_dwAmount);
    entry->m_llPrice = goods.m_llPrice;
    // The total cost is turned into a cost per unit, which Refresh uses for the profit: 5000 for
    // 20 units gives 250. An amount of 0 is divided by 1 instead.
    const LONGLONG cost = ClampInt64To999999999(goods.m_llThird);
    entry->m_fRate = float(double(cost) / double(entry->m_wCount ? entry->m_wCount : 1));
    // The place in the list at the time of adding becomes the number by which the calculator's
    // answer finds the entry.
    entry->m_dwOrder = DWORD(m_held.GetCount());
    entry->m_dwValue = 1;
    m_held.AddTail(entry);
}

// Moves part or all of a held entry to the sale. Goods with the same id are merged there, so the
// sale has one entry per goods id. When the last unit leaves, the held entry is deleted and the
// caller's pointer must not be used again.
void CSelectTradeGoodsSellWindow::MoveToSale(CTradeSellShipData* entry, WORD amount, BOOL refresh)
{
    if (!entry || !m_held.Find(entry)) return;
    CTradeSellShipData* sale = m_sale.FindByGoodsId(entry->m_nGoodsId);
    if (!sale) {
        // The copy takes over key, price, unit cost and order number, and its count starts at 0 so
        // that only the moved amount is added.
        sale = new CTradeSellShipData(*entry);
        sale->m_wCount = 0;
        m_sale.AddTail(sale);
    }
    sale->AddCount(amount);
    if (entry->TakeCount(amount) == 0 && RemoveFrom(m_held, entry)) delete entry;
    if (refresh) Refresh();
}

// The way back, always with the full count. The entry is deleted from the sale in every case, and
// if the held one is gone it is made again from the copy, with its old order number.
void CSelectTradeGoodsSellWindow::ReturnFromSale(CTradeSellShipData* entry, BOOL refresh)
{
    if (!entry || !m_sale.Find(entry)) return;
    CTradeSellShipData* held = m_held.FindByGoodsId(entry->m_nGoodsId);
    if (!held) {
        held = new CTradeSellShipData(*entry);
        held->m_wCount = 0;
        m_held.AddTail(held);
    }
    held->AddCount(entry->m_wCount);
    if (RemoveFrom(m_sale, entry)) delete entry;
    if (refresh) Refresh();
}

void CSelectTradeGoodsSellWindow::MoveAllToSale()
{
    // The count is passed by value, so it stays good when MoveToSale deletes the entry. Refreshing
    // once after the loop avoids refilling the grids for each entry.
    for (CTradeSellShipData* entry : Pointers(m_held)) MoveToSale(entry, entry->m_wCount, FALSE);
    Refresh();
}

void CSelectTradeGoodsSellWindow::ReturnAllFromSale()
{
    for (CTradeSellShipData* entry : Pointers(m_sale)) ReturnFromSale(entry, FALSE);
    Refresh();
}

void CSelectTradeGoodsSellWindow::CloseCalculator()
{
    if (m_calc.HasParentOrChild()) m_calc.Destroy();
}

void CSelectTradeGoodsSellWindow::AskAmount(CTradeSellShipData* entry, const RECT& cell)
{
    if (!entry) return;
    // A single unit leaves nothing to ask. Without the flag, or with the control key held, the
    // whole amount moves at once.
    if (entry->m_wCount < 2 || !GetClientFlags().IsSet(FLAG_ASK_AMOUNT) || IsControlKeyHeld()) {
        MoveToSale(entry, entry->m_wCount, TRUE);
        return;
    }
    CloseCalculator();
    // The entry's count goes in as the calculator's bound, and its order number comes back as the
    // value of the ID_CALC command.
    const SCalcParam param(0, entry->m_wCount, 1, entry->m_dwOrder);
    if (m_calc.Create(POINT{cell.left, cell.bottom - 2}, 0xD8, ID_CALC, param, this)) m_calc.ShowWindow(SHOW_ACTIVATE);
}

void CSelectTradeGoodsSellWindow::UpdateAmountOptionButtons()
{
    const BOOL ask = GetClientFlags().IsSet(FLAG_ASK_AMOUNT);
    if (auto* whole = dynamic_cast<CDxButton*>(GetDlgItem(ID_OPTION_WHOLE))) whole->SetCheck(!ask);
    if (auto* part = dynamic_cast<CDxButton*>(GetDlgItem(ID_OPTION_PART))) part->SetCheck(ask);
}

BOOL CSelectTradeGoodsSellWindow::CanSell() const
{
    // The proceeds must fit under the gold limit. The gold is widened to 64 bits first, so the
    // difference is signed and cannot wrap.
    return !m_sale.IsEmpty() && m_llSaleTotal <= kGoldLimit - LONGLONG(GetPlayerGold());
}

// Recomputes the sale from its list and must follow every move or price change, because CanSell
// and DrawValues read the totals set here.
void CSelectTradeGoodsSellWindow::Refresh()
{
    if (m_heldGrid.HasParentOrChild()) {
        m_held.Sort();
        m_heldGrid.SetList(Pointers(m_held));
    }
    if (m_saleGrid.HasParentOrChild()) m_saleGrid.SetList(Pointers(m_sale));
    m_llSaleTotal = 0;
    m_llProfit = 0;
    DWORD load = m_dwLoad;
    for (CTradeSellShipData* entry : Pointers(m_sale)) {
        const LONGLONG gain = LONGLONG(entry->m_wCount) * entry->m_llPrice;
        m_llSaleTotal += gain;
        // Selling 20 at 300 brings 6000; at a unit cost of 250 the profit is 1000. It becomes
        // negative when the goods cost more than they bring.
        m_llProfit += gain - LONGLONG(double(entry->m_wCount) * double(entry->m_fRate));
        // Sold units leave the load, at most down to 0, since the unsigned value would otherwise
        // wrap: 100 less 20 leaves 80.
        load -= std::min<DWORD>(load, entry->m_wCount);
    }
    m_dwLoadAfterSale = load;
    DrawValues();
    const BOOL sell = CanSell();
    if (CDxWindow* button = GetDlgItem(ID_ACT)) button->EnableWindow(sell);
    if (CDxWindow* button = GetDlgItem(ID_RETURN_ALL)) button->EnableWindow(sell);
    if (CDxWindow* button = GetDlgItem(ID_MOVE_ALL)) button->EnableWindow(!m_held.IsEmpty());
    UpdatePriceButton();
}

void CSelectTradeGoodsSellWindow::DrawValues()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // The bar goes with the removed values, so the pointer is cleared before them.
    m_pActBar = nullptr;
    list->RemoveById(VALUES_ID, TRUE);
    const SIconCaptionGoldRow profit{
        ClampInt64To999999999(m_llProfit), kNoIcon, FormatGameMessage(525), VALUES_ID, 0, kWhite,
        m_llProfit < 0 ? kRed : kWhite};
    AddIconCaptionGoldRowRight(*list, profit, 644, 300, 2);
    const SIconCaptionGoldRow total{
        ClampInt64To999999999(m_llSaleTotal), kNoIcon, FormatGameMessage(505), VALUES_ID, 0, kWhite, kWhite};
    AddIconCaptionGoldRowRight(*list, total, 644, 320, 2);
    DrawHold(*list);
}

void CSelectTradeGoodsSellWindow::Submit()
{
    std::vector<STradeGoodsSellChoice> sale;
    // The price goes along with key and count, so what is submitted is the price last shown,
    // including any factor applied.
    for (CTradeSellShipData* entry : Pointers(m_sale))
        sale.push_back({entry->m_key, entry->m_wCount, entry->m_llPrice});
    CommandSubmissions().SubmitTradeGoodsSell(sale);
}

void CSelectTradeGoodsSellWindow::SubmitNothing() { CommandSubmissions().SubmitTradeGoodsSell({}); }

int CSelectTradeGoodsSellWindow::SendPriceFactorRequest(ICommandSends& controller)
{
    return controller.SendGoodsSellQuery();
}

// Works from m_llSecondPrice like the buy window, so a second factor replaces the first and does
// not multiply it.
void CSelectTradeGoodsSellWindow::ApplyPriceFactor(int factor)
{
    for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
        m_entries[i].m_llPrice = FactorPrice(m_entries[i].m_llSecondPrice, factor);
    // The held and the sale entries are copies with their own price, so both lists are brought in
    // line. The first entry with the same goods id supplies the price, and entries without units
    // are skipped.
    const auto take = [&](CTradeSellShipDataList& list) {
        for (CTradeSellShipData* entry : Pointers(list)) {
            if (!entry->m_wCount) continue;
            for (INT_PTR i = 0; i < m_entries.GetSize(); ++i)
                if (m_entries[i].m_nGoodsId == entry->m_nGoodsId) {
                    entry->m_llPrice = m_entries[i].m_llPrice;
                    break;
                }
        }
    };
    take(m_held);
    take(m_sale);
}
