/*
 * Turns lists of trade records into rows and grid cells, draws them, and opens a detail tip for
 * the one under the cursor. A SetList call drops the old items before it builds one item per new
 * record, with the record's index as the item's user data. BuildParts and OnHoverItem both read
 * the record through the item's bare pointer, so the records must outlive the items. In the items
 * built here, one field of the record decides both the grey colour and the disabled state.
 */
#include "windows/shop/tradegrids.h"

#include <algorithm>

#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "hud/tips/tradetips.h"
#include "windows/common/primitivetags.h"

using namespace tradecolours;

namespace {

using windraw::PartAt;

constexpr DWORD kCoinSprite = 340;
constexpr DWORD kHitMoves = CItemParts::PART_HITTEST | CItemParts::PART_MOVES;
constexpr DWORD kCorner = CItemParts::PART_BOTTOM_RIGHT | CItemParts::PART_MOVES;

D3DCOLOR ItemColour(LONG enabled) { return enabled ? kWhite : kGrey; }

// The tip of an item of a child: closed for null, else opened over the
// item's screen rectangle.
template <class Item>
void OpenTip(CRyBaseWindow& child, Item* item, E_DETAIL_INFO kind, const CDetailInfoBase::CDetailData& data)
{
    RECT screen;
    // Without a screen rectangle no tip opens. The item is used at once, so callers handle the
    // null item, which closes the tip, before they come here.
    if (!item->GetScreenRect(&screen)) return;
    GetDetailInfoManager().OpenDetailInfo(kind, screen, data, child.GetTipOwnerSlot());
}

// The old items go first because they point at records of the previous list. The loop index
// becomes the item's user data and is what GetRecord takes back.
template <class Child, class Item, class Record>
void FillChild(Child& child, std::vector<Record*>& own, const std::vector<Record*>& list)
{
    child.RemoveAllItems();
    own = list;
    for (DWORD i = 0; i < own.size(); ++i) child.AddItem(new Item(own[i], i));
}

}  // namespace

// ---- The shop's goods list ------------------------------------------------------------------

CListTradeItem::CListTradeItem(const CTradeShopData* data, DWORD index) : m_pData(data)
{
    // The order is the part number used in BuildParts: icon, name, price, coin. The name's x of 52
    // has to stay equal to NAME_X, which RowWidth adds to the text width.
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {52, 6, 0}, {208, 42, CItemParts::PART_BOTTOM_RIGHT}, {212, 26, 0}};
    m_dwUser = index;
    SetDisabled(!data->m_nFlag);
    SetPrims(kParts, 4);
}

void CListTradeItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // A nonzero result of Place ends the build before ClearPrims, so the primitives of the last
    // build stay as they are.
    if (Place(rect, list)) return;
    ClearPrims();
    const D3DCOLOR colour = ItemColour(m_pData->m_nFlag);
    GetPrim(0).primitive = AddGoodsStill(*list, m_pData->m_nGoodsId, PartAt(*this, 0), 12, colour);
    GetPrim(1).primitive = list->AddTextAt(m_pData->m_strName.GetString(), PartAt(*this, 1), 10, colour, -1);
    // The 64-bit price passes the clamp before the cast to int; a bare cast of 5,000,000,000 would
    // drop its high bits and draw a wrong price.
    GetPrim(2).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(m_pData->m_llUnitPrice)), PartAt(*this, 2), 10, colour);
    GetPrim(3).primitive = list->AddSpriteAt(kCoinSprite, PartAt(*this, 3), 10, colour);
    // Set again on each build because the record's flag can change after the constructor read it.
    SetDisabled(!m_pData->m_nFlag);
}

// A name 150 wide needs 202 and gets the minimum of 244; one 220 wide gets 272.
int CListTradeChild::RowWidth(const CTradeShopData& data)
{
    return std::max<int>(MIN_ROW_WIDTH, MeasureTextWidth(data.m_strName.GetString()) + NAME_X);
}

void CListTradeChild::SetList(const std::vector<CTradeShopData*>& list)
{
    RemoveAllItems();
    m_list = list;
    for (DWORD i = 0; i < m_list.size(); ++i) AddItem(new CListTradeItem(m_list[i], i), RowWidth(*m_list[i]));
}

void CListTradeChild::OnHoverItem(CSelectListItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    STradeTipData data;
    data.goodsId = static_cast<CListTradeItem*>(item)->GetData()->m_nGoodsId;
    OpenTip(*this, item, DETAIL_INFO_TRADE_EXP, data);
}

// ---- The cargo grid ---------------------------------------------------------------------------

void CGridTradeChild::SetList(const std::vector<CTradeShipData*>& list)
{
    FillChild<CGridTradeChild, CGridTradeItem>(*this, m_list, list);
}

// An entry with units in packages opens the buy tip with total price and quantity. With zero units
// there is nothing to total, so only the goods name is shown.
void CGridTradeChild::OnHoverItem(CSelectGridItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CTradeShipData& entry = *static_cast<CGridTradeItem*>(item)->GetData();
    if (const DWORD units = entry.GetPackageUnitsTotal()) {
        STradeBuyTipData data;
        data.goodsId = entry.m_nGoodsId;
        data.price = entry.GetTotalPrice();
        data.quantity = LONG(units);
        OpenTip(*this, item, DETAIL_INFO_TRADE_BUY, data);
    } else {
        STradeTipData data;
        data.goodsId = entry.m_nGoodsId;
        OpenTip(*this, item, DETAIL_INFO_TRADE_NAME, data);
    }
}

// ---- The package grid ---------------------------------------------------------------------------

CGridTradePackageItem::CGridTradePackageItem(const CShopTradePackage* data, DWORD index) : m_pData(data)
{
    static constexpr SPartDef kParts[] = {
        {0, 0, kHitMoves}, {44, 44, kCorner}, {2, 2, 0}, {48, 66, CItemParts::PART_BOTTOM_RIGHT}};
    m_dwUser = index;
    SetDisabled(!data->m_nFlag);
    SetPrims(kParts, 4);
}

void CGridTradePackageItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const D3DCOLOR colour = ItemColour(m_pData->m_nFlag);
    // The helper gets the whole item and draws the goods and the unit count; this method adds only
    // part 3, the price.
    BuildGoodsCellParts(*this, list, m_pData->m_nGoodsId, DWORD(m_pData->GetUnits()), colour);
    GetPrim(3).primitive =
        list->AddPriceRightAt(ClampUInt64To999999999(ULONGLONG(m_pData->m_llPrice)), PartAt(*this, 3), 7, colour);
    SetDisabled(!m_pData->m_nFlag);
}

void CGridTradePackageChild::SetList(const std::vector<CShopTradePackage*>& list)
{
    FillChild<CGridTradePackageChild, CGridTradePackageItem>(*this, m_list, list);
}

// Integer division drops the remainder: 1000 for 3 units gives 333.
LONGLONG CGridTradePackageChild::UnitPrice(const CShopTradePackage& package)
{
    const int units = package.GetUnits();
    return package.m_llPrice / (units ? units : 1);
}

void CGridTradePackageChild::OnHoverItem(CSelectGridItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CShopTradePackage& package = *static_cast<CGridTradePackageItem*>(item)->GetData();
    STradeGoldTipData data;
    data.goodsId = package.m_nGoodsId;
    data.price = UnitPrice(package);
    // The caption of a price per unit.
    data.priceKind = 0;
    OpenTip(*this, item, DETAIL_INFO_TRADE_GOLD, data);
}

// ---- The sell grids ---------------------------------------------------------------------------

CGridTradeSellItem::CGridTradeSellItem(const CTradeSellShipData* data, DWORD index) : m_pData(data)
{
    static constexpr SPartDef kParts[] = {
        {0, 0, kHitMoves}, {44, 44, kCorner}, {2, 2, 0}, {48, 66, CItemParts::PART_BOTTOM_RIGHT}};
    m_dwUser = index;
    SetDisabled(!data->m_dwValue);
    SetPrims(kParts, 4);
}

// The cost is rate times count, cut to a whole number, and only a strictly higher gain keeps the
// normal colour. With rate 10.5 and count 3 the cost is 31: a price of 10 gains 30 and turns red,
// a price of 11 gains 33 and does not.
D3DCOLOR CGridTradeSellItem::PriceColour(const CTradeSellShipData& data)
{
    const DWORD cost = DWORD(LONGLONG(double(data.m_fRate) * data.m_wCount));
    const DWORD gain = DWORD(data.m_wCount) * ClampUInt64To999999999(ULONGLONG(data.m_llPrice));
    if (cost < gain) return ItemColour(LONG(data.m_dwValue));
    return data.m_dwValue ? kRed : kDarkRed;
}

void CGridTradeSellItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const D3DCOLOR colour = ItemColour(LONG(m_pData->m_dwValue));
    BuildGoodsCellParts(*this, list, m_pData->m_nGoodsId, m_pData->m_wCount, colour);
    GetPrim(3).primitive = list->AddPriceRightAt(ClampUInt64To999999999(ULONGLONG(m_pData->m_llPrice)),
                                                 PartAt(*this, 3), 7, PriceColour(*m_pData));
    SetDisabled(!m_pData->m_dwValue);
}

void CGridTradeSellChild::SetList(const std::vector<CTradeSellShipData*>& list)
{
    FillChild<CGridTradeSellChild, CGridTradeSellItem>(*this, m_list, list);
}

void CGridTradeSellChild::OnHoverItem(CSelectGridItem* item)
{
    if (!item) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    const CTradeSellShipData& entry = *static_cast<CGridTradeSellItem*>(item)->GetData();
    STradeGoldTipData data;
    data.goodsId = entry.m_nGoodsId;
    // The sale side shows the total of the entry, so 5 units at 120 give 600. The other side shows
    // the rate without its fraction, so 87.9 gives 87. The kind must change with the price, as it
    // tells the tip which of the two it holds.
    if (m_nSaleSide) {
        data.price = LONGLONG(entry.m_wCount) * entry.m_llPrice;
        data.priceKind = 2;
    } else {
        data.price = LONGLONG(entry.m_fRate);
        data.priceKind = 0;
    }
    OpenTip(*this, item, DETAIL_INFO_TRADE_GOLD, data);
}
