/*
 * Builds up a purchase in memory and submits the added amounts when the player buys. The
 * constructor copies the supply data; OnCreate turns it into list records and into m_after, which
 * holds the stock, the addition and the price per good. Clicks reach OnCommand, and a handler that
 * changes the picked good or the additions ends in Refresh, which works out days, price and the
 * buy button anew and refills both grids. Rows and cells keep plain pointers to the window's
 * records, so a record list has to be replaced together with its rows or cells.
 */
#include "windows/harbour/supplywindow.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "data/clientflags.h"
#include "data/datacontext.h"
#include "data/formatmsg.h"
#include "data/gamecore.h"
#include "data/rulehelpers.h"
#include "draw2d/rows.h"
#include "game/commands/commandsubmissions.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/itemtips.h"
#include "settings/sound/soundsystem.h"
#include "ui/itemparts.h"
#include "ui/rybutton.h"
#include "ui/screenoverlays.h"
#include "user/mfc_winapp.h"
#include "user/mfc_wnd.h"
#include "user/winuser.h"
#include "windows/common/hoverhelp.h"
#include "windows/common/primitivetags.h"

IMPLEMENT_DYNAMIC(CListSupplyChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CGridSupplyAmtChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CGridSupplyAfterChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CSelectSupplyWindow, CCommandBaseWindow)

namespace {

using hoverhelp::CursorInFrame;
using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr D3DCOLOR kRed = 0xFFFF8080;
constexpr D3DCOLOR kBlack = 0xFF000000;
constexpr LONGLONG kShownMaximum = 999999999;
constexpr DWORD kCoinSprite = 340;
constexpr DWORD kFrameSprite = 593;

D3DCOLOR ItemColour(LONG enabled) { return enabled ? kWhite : kGrey; }

// A supply cell: the good's still, the frame and a bottom-right number.
void BuildSupplyCell(CPartedItem& item, CRyDrawLink* list, LONG goodsId, DWORD number, D3DCOLOR colour)
{
    item.GetPrim(0).primitive = list->AddStillAt(1, 14, DWORD(goodsId), PartAt(item, 0), 12, colour);
    item.GetPrim(1).primitive = list->AddSpriteAt(kFrameSprite, PartAt(item, 1), 7, colour);
    item.GetPrim(2).primitive = list->AddNumber8RightAt(number, PartAt(item, 2), 12, colour);
}

// Both grids share these parts. BuildSupplyCell fills them by index, so the order has to stay
// still, frame, number. The number is anchored by its bottom-right corner, so a longer one grows
// to the left.
constexpr SPartDef kCellParts[] = {{0, 0, CItemParts::PART_MOVES | CItemParts::PART_HITTEST},
                                   {2, 2, 0},
                                   {44, 44, CItemParts::PART_BOTTOM_RIGHT | CItemParts::PART_MOVES}};

}  // namespace

// ---- The goods list ---------------------------------------------------------------------------------

CListSupplyItem::CListSupplyItem(const CSupplyGoodsData* data, DWORD index) : m_pData(data)
{
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {52, 6, 0}, {160, 42, CItemParts::PART_BOTTOM_RIGHT}, {164, 26, 0}};
    m_dwUser = index;
    SetDisabled(!data->m_nFlag);
    SetPrims(kParts, 4);
}

void CListSupplyItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    if (Place(rect, list)) return;
    ClearPrims();
    const D3DCOLOR colour = ItemColour(m_pData->m_nFlag);
    GetPrim(0).primitive = list->AddStillAt(1, 14, DWORD(m_pData->m_nGoodsId), PartAt(*this, 0), 12, colour);
    GetPrim(1).primitive = list->AddTextAt(m_pData->m_strName.GetString(), PartAt(*this, 1), 10, colour, -1);
    GetPrim(2).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(m_pData->m_llUnitPrice)), PartAt(*this, 2), 10, colour);
    GetPrim(3).primitive = list->AddSpriteAt(kCoinSprite, PartAt(*this, 3), 10, colour);
    SetDisabled(!m_pData->m_nFlag);
}

CListSupplyChild::~CListSupplyChild() { EndFromDestructor(); }

// A long name widens the row: 150 pixels of text need 150 + 52 = 202, while 100 give 152 and get
// the minimum of 184.
int CListSupplyChild::RowWidth(const CSupplyGoodsData& data)
{
    return std::max<int>(MIN_ROW_WIDTH, MeasureTextWidth(data.m_strName.GetString()) + NAME_X);
}

// The rows point at the records of the list passed in, so these have to stay alive until the rows
// are removed or SetList runs again.
void CListSupplyChild::SetList(const CSupplyGoodsDataList& list)
{
    RemoveAllItems();
    for (int i = 0; i < list.GetCount(); ++i)
        AddItem(new CListSupplyItem(list.GetAt(i), DWORD(i)), RowWidth(*list.GetAt(i)));
}

// ---- The grids ----------------------------------------------------------------------------------------

CGridSupplyAmtItem::CGridSupplyAmtItem(const CSupplyAmtData* data, DWORD index) : m_pData(data)
{
    m_dwUser = index;
    SetDisabled(!data->m_nFlag);
    SetPrims(kCellParts, 3);
}

void CGridSupplyAmtItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    BuildSupplyCell(*this, list, m_pData->m_nGoodsId, DWORD(m_pData->m_nAmount), ItemColour(m_pData->m_nFlag));
    SetDisabled(!m_pData->m_nFlag);
}

CGridSupplyAmtChild::~CGridSupplyAmtChild() { EndFromDestructor(); }

void CGridSupplyAmtChild::SetList(const CSupplyAmtDataList& list)
{
    RemoveAllItems();
    for (int i = 0; i < list.GetCount(); ++i) AddItem(new CGridSupplyAmtItem(list.GetAt(i), DWORD(i)));
}

CGridSupplyAfterItem::CGridSupplyAfterItem(const CSupplyAfterData* data, DWORD index) : m_pData(data)
{
    m_dwUser = index;
    SetDisabled(!data->m_nFlag);
    SetPrims(kCellParts, 3);
}

void CGridSupplyAfterItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    // The cell shows the total after the purchase: 20 on board and 15 added give 35. Its flag
    // follows the addition alone, so a good with stock but nothing added is grey.
    BuildSupplyCell(*this, list, m_pData->m_nGoodsId, DWORD(m_pData->m_nAmount + m_pData->m_nAdded),
                    ItemColour(m_pData->m_nFlag));
    SetDisabled(!m_pData->m_nFlag);
}

CGridSupplyAfterChild::~CGridSupplyAfterChild() { EndFromDestructor(); }

void CGridSupplyAfterChild::SetList(const CSupplyAfterDataList& list)
{
    RemoveAllItems();
    for (int i = 0; i < list.GetCount(); ++i) AddItem(new CGridSupplyAfterItem(list.GetAt(i), DWORD(i)));
}

void CGridSupplyAfterChild::OnHoverItem(CSelectGridItem* item)
{
    RECT screen;
    if (!item || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CSupplyAfterData& after = *static_cast<CGridSupplyAfterItem*>(item)->GetData();
    SSupplyTipData data;
    data.itemId = after.m_nGoodsId;
    data.unitPrice = after.m_llUnitPrice;
    data.count = after.m_nAdded;
    // Refresh works out the days for the first two supply goods alone; for the others the record's
    // value is passed on as it stands.
    data.extra = after.m_nDays;
    GetDetailInfoManager().OpenDetailInfo(DETAIL_INFO_SUPPLY, screen, data, GetTipOwnerSlot());
}

// ---- The window ----------------------------------------------------------------------------------------

CSelectSupplyWindow::CSelectSupplyWindow(const CSupplyData& data)
{
    std::copy(std::begin(data.m_wValues), std::end(data.m_wValues), m_data.m_wValues);
    std::copy(std::begin(data.m_byValues), std::end(data.m_byValues), m_data.m_byValues);
    m_data.m_goods.Copy(data.m_goods);
}

CSelectSupplyWindow::~CSelectSupplyWindow()
{
    // The tip is tied to a slot of the after grid, so it is closed before the window and its grids
    // go away.
    GetDetailInfoManager().CloseForOwner(m_afterGrid.GetTipOwnerSlot());
    EndFromDestructor();
}

BOOL CSelectSupplyWindow::CreateCentered(CDxWindow* parent)
{
    return CDxWindow::Create(CenteredCommandWindowRect(WIDTH, HEIGHT), MODE_TOP, 0x10, WINDOW_ID, parent);
}

// Without a game core or an own character the money counts as 0, and CanBuy then refuses a
// purchase that costs anything.
DWORD CSelectSupplyWindow::PlayerMoney()
{
    CGameCore* core = CDataContext::Current().GetGameCore();
    const CCoreCharacter* own = core ? core->GetMyCharacter() : nullptr;
    return own ? DWORD(own->GetMoney()) : 0;
}

// The order matters: the buttons come first because later positions and widths are taken from
// them, then the grids because Refresh fills only those already created, then m_after because
// Refresh sums the totals from it.
void CSelectSupplyWindow::OnCreate()
{
    CCommandBaseWindow::OnCreate();
    static const SCommandButtonPair kButtons[] = {{1, ID_BUY}, {4, ID_CANCEL}};
    CreateCommandButtons(kButtons, 2);
    static const SButtonDef kFree[] = {
        {40, ID_FILL_REMEMBERED, 16, 276, FALSE}, {43, ID_REMEMBER, 356, 108, FALSE}, {172, ID_CLEAR, 588, 14, TRUE}};
    AddButtons(kFree, 3, 0x100000);
    LONG fillRight = 16;
    if (CDxWindow* fill = GetDlgItem(ID_FILL_REMEMBERED)) fillRight = fill->GetRect().right;
    const SButtonDef autoFill{2012, ID_AUTO_FILL, short(fillRight + 8), 276, FALSE};
    AddButtonsFromSet(&autoFill, 1, 6, 0, 0x100000);
    if (auto* button = dynamic_cast<CRyButton*>(GetDlgItem(ID_AUTO_FILL)))
        button->SetToolTipText(FormatGameMessage(2707));

    if (m_goodsList.Create(RECT{16, 40, 216, 272}, 0x10060, ID_GOODS, this)) m_goodsList.ShowWindow(SHOW_NOACTIVATE);
    if (m_amountGrid.Create(RECT{232, 40, 296, 272}, 0x20, ID_AMOUNTS, this)) m_amountGrid.ShowWindow(SHOW_NOACTIVATE);
    if (m_afterGrid.Create(RECT{356, 40, 588, 104}, 0x20, ID_AFTER, this)) m_afterGrid.ShowWindow(SHOW_NOACTIVATE);
    DrawStatic();

    for (INT_PTR i = 0; i < m_data.m_goods.GetSize(); ++i) {
        const CSupplyData::CGoods& g = m_data.m_goods[i];
        auto line = std::make_unique<CSupplyGoodsData>();
        line->m_nGoodsId = g.m_nGoodsId;
        line->m_strName = g.m_strName;
        line->m_llUnitPrice = g.m_llUnitPrice;
        line->m_nFlag = 1;
        m_goods.Add(std::move(line));
    }
    m_goodsList.SetList(m_goods);
    if (m_goods.GetCount() > 0) {
        m_goodsList.SetCurSel(0);
        // Set directly, because SelectGoods would refresh while m_after is still empty. Without
        // goods the selection stays 0.
        m_nSelected = m_goods.GetAt(0)->m_nGoodsId;
    }
    MakeSupplyAfterLines(m_data.m_goods, m_after);
    Refresh();
}

// Runs once, from OnCreate, so the money row keeps the sum at opening, while CanBuy and DrawValues
// read the money again at each refresh.
void CSelectSupplyWindow::DrawStatic()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    list->AddLabelBoxXYWH(16, 16, 200, 20, 2, 401, 16, 0, kBlack);
    list->AddLabelBoxXYWH(224, 16, 80, 20, 2, 409, 16, 0, kBlack);
    LONG clearWidth = 0;
    if (CDxWindow* clear = GetDlgItem(ID_CLEAR)) clearWidth = clear->GetRect().right - clear->GetRect().left;
    list->AddLabelBoxXYWH(356, 16, 224 - clearWidth, 20, 2, 407, 16, 0, kBlack);
    list->AddSprite(525, 312, 52, 2, kWhite);
    list->AddSprite(524, 312, 72, 2, kWhite);
    list->AddVerticalLine(328, 16, 4, 284, 1, kWhite);
    const SIconGoldRow money{std::min<DWORD>(PlayerMoney(), DWORD(kShownMaximum)), 142, TIP_BIT, USER_MONEY, kWhite};
    AddLargeIconGoldRowRight(*list, money, 588, 300, 3);
}

LONG CSelectSupplyWindow::GetSuppliesOnBoard() const
{
    LONG total = 0;
    for (int i = 0; i < m_after.GetCount(); ++i) total += m_after.GetAt(i)->m_nAmount;
    return total;
}

LONG CSelectSupplyWindow::GetSuppliesAdded() const
{
    LONG total = 0;
    for (int i = 0; i < m_after.GetCount(); ++i) total += m_after.GetAt(i)->m_nAdded;
    return total;
}

// Widened to 64 bits before the multiplication, so total x 10 cannot overflow. The division drops
// the remainder: 30 units for 40 sailors give 300 / 40 = 7 days. Counting no sailors as one also
// avoids dividing by zero.
LONG CSelectSupplyWindow::DaysOf(LONG total, LONG sailors)
{
    const LONG divisor = sailors < 2 ? 1 : sailors;
    return std::min<LONG>(LONG(LONGLONG(total) * 10 / divisor), MAX_DAYS);
}

// Needs enough money, a hold total within the capacity and at least one unit added. Without the
// last rule a purchase could send four zeros, which is what Close sends when the player cancels.
BOOL CSelectSupplyWindow::CanBuy() const
{
    const LONGLONG price = std::clamp<LONGLONG>(m_llTotalPrice, 0, kShownMaximum);
    return LONGLONG(PlayerMoney()) >= price && GetCapacity() >= GetHoldTotal() && GetSuppliesAdded() > 0;
}

void CSelectSupplyWindow::Refresh()
{
    // The stock is part of the fleet load, so the total comes to load plus additions: a load of
    // 120 with 50 on board and 10 added gives 70 + 50 + 10 = 130.
    const LONG hold = GetHoldTotal();
    // The amount cells still point at the old records until SetList runs below, so no cell may be
    // built in between.
    m_amounts.DeleteAll();
    for (LONG amount : kAmounts) {
        auto line = std::make_unique<CSupplyAmtData>();
        line->m_nGoodsId = m_nSelected;
        line->m_nAmount = amount;
        // An amount is enabled when it fits whole: a capacity of 100 and a hold of 92 leave 1 and
        // 5 enabled and grey out 10 and 50.
        line->m_nFlag = hold + amount <= GetCapacity() ? 1 : 0;
        m_amounts.Add(std::move(line));
    }
    // Starts at the cap so that the good that runs out first decides: 12 and 30 days give 12. If
    // neither good is listed, it stays 999.
    m_nDaysAfter = MAX_DAYS;
    m_llTotalPrice = 0;
    for (int i = 0; i < m_after.GetCount(); ++i) {
        CSupplyAfterData& after = *m_after.GetAt(i);
        after.m_nFlag = after.m_nAdded != 0 ? 1 : 0;
        if (after.m_nGoodsId == kSupplyIds[0] || after.m_nGoodsId == kSupplyIds[1]) {
            after.m_nDays = DaysOf(after.m_nAmount + after.m_nAdded, GetSailors());
            m_nDaysAfter = std::min(m_nDaysAfter, after.m_nDays);
        }
        m_llTotalPrice += LONGLONG(after.m_nAdded) * after.m_llUnitPrice;
    }
    if (m_amountGrid.HasParentOrChild()) m_amountGrid.SetList(m_amounts);
    if (m_afterGrid.HasParentOrChild()) m_afterGrid.SetList(m_after);
    if (CDxWindow* buy = GetDlgItem(ID_BUY)) buy->EnableWindow(CanBuy());
    DrawValues();
}

void CSelectSupplyWindow::DrawValues()
{
    CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    // Both groups are removed before they are drawn again, or the old values would stay
    // underneath. HOLD_ID contains TIP_BIT, so UpdateTips finds the gauge under the cursor;
    // VALUES_ID does not, so days and price have no tip.
    list->RemoveById(VALUES_ID, TRUE);
    list->RemoveById(HOLD_ID, TRUE);
    const LONG hold = GetHoldTotal();
    const SCargoGaugeRow gauge{
        GetSuppliesOnBoard() + GetSuppliesAdded(), GetOtherLoad(), GetCapacity(), HOLD_ID, USER_HOLD,
        hold > GetCapacity() ? kRed : kWhite};
    AddCargoGaugeRow(*list, gauge, 504, 104, 3);
    const CParamDigit days(m_nDaysAfter);
    if (CDrawPrimitive* text = list->AddTextBottomRight(FormatGameMessage(762, &days), 588, 256, 3, kWhite, -1))
        text->SetId(VALUES_ID);
    // The printed price keeps its sign and is clamped to fit an int. The amount owed cannot go
    // below 0 and turns the price red in the same case in which CanBuy finds too little money.
    const LONGLONG shown = std::clamp<LONGLONG>(m_llTotalPrice, -kShownMaximum, kShownMaximum);
    const LONGLONG owed = std::clamp<LONGLONG>(m_llTotalPrice, 0, kShownMaximum);
    const SGoldRow price{
        int(shown), FormatGameMessage(503), VALUES_ID, 0, kWhite, owed > LONGLONG(PlayerMoney()) ? kRed : kWhite};
    AddLargeGoldRowRight(*list, price, 588, 280, 3);
}

void CSelectSupplyWindow::SelectGoods(LONG goodsId)
{
    m_nSelected = goodsId;
    Refresh();
}

void CSelectSupplyWindow::AddAmount(LONG goodsId, LONG amount)
{
    CSupplyAfterData* after = m_after.Find(goodsId);
    if (!after) return;
    const LONG room = MAX_DAYS - GetHoldTotal();
    if (room > 0) after->m_nAdded += std::min(amount, room);
    Refresh();
}

void CSelectSupplyWindow::ClearGood(LONG goodsId)
{
    if (CSupplyAfterData* after = m_after.Find(goodsId)) after->m_nAdded = 0;
    Refresh();
}

// Replaces the additions rather than raising them, so that stock plus purchase meets the
// remembered amount: 40 remembered with 15 on board adds 25, with 50 on board adds 0. The capacity
// is not tested here; if the hold overflows, Refresh leaves the buy button disabled.
void CSelectSupplyWindow::FillRemembered()
{
    const CClientFlags& flags = GetClientFlags();
    for (int i = 0; i < 4; ++i)
        if (CSupplyAfterData* after = m_after.Find(kSupplyIds[i]))
            after->m_nAdded = std::max<LONG>(flags.GetSupplyAmount(i) - after->m_nAmount, 0);
    Refresh();
}

// Stores the totals after the purchase and not the additions, which is why FillRemembered
// subtracts the stock again. A good without a record is stored as 0. No shown value changes, so no
// refresh follows.
void CSelectSupplyWindow::Remember()
{
    LONG amounts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (const CSupplyAfterData* after = m_after.Find(kSupplyIds[i]))
            amounts[i] = after->m_nAmount + after->m_nAdded;
    CClientFlags& flags = GetClientFlags();
    flags.SetSupplyAmount0(amounts[0]);
    flags.SetSupplyAmount1(amounts[1]);
    flags.SetSupplyAmount2(amounts[2]);
    flags.SetSupplyAmount3(amounts[3]);
}

void CSelectSupplyWindow::ClearAll()
{
    for (int i = 0; i < m_after.GetCount(); ++i) m_after.GetAt(i)->m_nAdded = 0;
    Refresh();
}

// Levels the first two goods and then splits the remaining room between them. With 60 free and
// totals of 10 and 30, the first gets 20, then both get 20 and end at 50. Earlier additions are
// kept and count towards the totals.
void CSelectSupplyWindow::AutoFill()
{
    const LONG free = GetCapacity() - GetHoldTotal();
    CSupplyAfterData* first = m_after.Find(kSupplyIds[0]);
    CSupplyAfterData* second = m_after.Find(kSupplyIds[1]);
    if (free <= 0 || !first || !second) return;
    const LONG a = first->m_nAmount + first->m_nAdded;
    const LONG b = second->m_nAmount + second->m_nAdded;
    LONG given = 0;
    if (a != b) {
        // If the room is smaller than the difference, the lower good takes all of it and the two
        // stay unequal: 10 and 30 with 8 free become 18 and 30.
        given = std::min(std::abs(a - b), free);
        (a < b ? first : second)->m_nAdded += given;
    }
    const LONG rest = free - given;
    // Both goods get the same half, so an odd rest leaves one unit of room free and a rest of 1
    // adds nothing.
    if (rest > 1) {
        first->m_nAdded += rest / 2;
        second->m_nAdded += rest / 2;
    }
    Refresh();
}

// Sends the additions alone, in the order of kSupplyIds. CanBuy is not asked again here; Refresh
// has already set the button by it.
void CSelectSupplyWindow::Buy()
{
    WORD amounts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        if (const CSupplyAfterData* after = m_after.Find(kSupplyIds[i])) amounts[i] = WORD(after->m_nAdded);
    CommandSubmissions().SubmitSupply(amounts);
}

// Cancelling also goes through the submission, with zeros for all four goods in place of the
// amounts added.
int CSelectSupplyWindow::Close(int withSound)
{
    if (withSound) PlaySoundEffect(1537, 0);
    const WORD none[4] = {0, 0, 0, 0};
    CommandSubmissions().SubmitSupply(none);
    return 1;
}

void CSelectSupplyWindow::OnCommand(int id, int code, int value)
{
    switch (id) {
    case ID_BUY:
        if (code == 0) Buy();
        return;
    case ID_FILL_REMEMBERED:
        if (code == 0) FillRemembered();
        return;
    case ID_REMEMBER:
        if (code == 0) Remember();
        return;
    case ID_CLEAR:
        if (code == 0) ClearAll();
        return;
    case ID_AUTO_FILL:
        if (code == 0) AutoFill();
        return;
    case ID_GOODS:
        if (code == CListBaseChild::CODE_SELECT)
            if (const auto* row = dynamic_cast<const CListSupplyItem*>(m_goodsList.GetSelectedItem()))
                SelectGoods(row->GetData()->m_nGoodsId);
        return;
    case ID_AMOUNTS:
        if (code == 0 && value >= 0 && value < m_amounts.GetCount()) {
            const CSupplyAmtData& choice = *m_amounts.GetAt(value);
            // Both numbers are passed by value, because AddAmount refreshes and so deletes the
            // record that choice refers to.
            AddAmount(choice.m_nGoodsId, choice.m_nAmount);
        }
        return;
    case ID_AFTER:
        if (code == 0 && value >= 0 && value < m_after.GetCount()) ClearGood(m_after.GetAt(value)->m_nGoodsId);
        return;
    default: CCommandBaseWindow::OnCommand(id, code, value); return;
    }
}

void CSelectSupplyWindow::OnTimer(DWORD ms)
{
    CCommandBaseWindow::OnTimer(ms);
    UpdateTips();
}

// Runs on each timer tick and looks for the primitive under the cursor. TIP_BIT in the id marks
// those with a tip, and the user value tells the hold gauge from the money row.
void CSelectSupplyWindow::UpdateTips()
{
    if (!IsActive()) return;
    const CRyDrawLink* list = GetDrawLink(LIST_CLIENT);
    if (!list) return;
    const CDrawPrimitive* hit = list->HitTest(list->ScreenToClientPoint(CursorInFrame()));
    if (!hit || !(hit->GetId() & TIP_BIT)) return;
    if (hit->GetUserValue() == USER_HOLD) {
        const CParamDigit supplies(GetSuppliesOnBoard() + GetSuppliesAdded());
        const CParamDigit other(GetOtherLoad());
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(9553, &supplies, &other));
    } else if (hit->GetUserValue() == USER_MONEY) {
        ShowTooltip(hit->GetScreenRect(), FormatGameMessage(424));
    }
}
