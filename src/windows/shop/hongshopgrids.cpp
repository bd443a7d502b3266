/*
 * Shows a window's item wrappers as grid cells or list rows and opens their detail tips. Rebuild
 * makes one cell or row per entry and keeps the raw pointers in the same order, so the index in a
 * click leads back to the entry through GetEntry. Whoever removes an entry from the shown list
 * must therefore call Rebuild before the next click or hover. The two finders decide when an entry
 * of a second list stands for the same item, and Rebuild uses that answer to enable or disable
 * entries.
 */
#include "windows/shop/hongshopgrids.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/tradetips.h"
#include "ui/itemparts.h"
#include "windows/common/itemtips.h"
#include "windows/common/primitivetags.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CGridHongShopChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CListHongShopChild, CListBaseChild)
IMPLEMENT_DYNAMIC(CGridBazaarChild, CGridHongShopChild)
IMPLEMENT_DYNAMIC(CListBazaarChild, CListHongShopChild)

namespace {

using windraw::PartAt;

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kWornMark = 207;
constexpr DWORD kElsewhereMark = 208;
constexpr DWORD kSpecialMark = 206;
constexpr DWORD kCoin = 340;
constexpr DWORD kPriceCaption = 512;

// A company shop list finds by its own rule; another list by id and key.
BOOL InHongShopList(const CItemPtrList& other, const CItemBaseData& item)
{
    // The list's runtime type picks the rule: a company shop list may accept another stack of the
    // same countable item, while other lists need an equal key too.
    if (const auto* shop = dynamic_cast<const CHongShopItemList*>(&other))
        return FindHongShopItem(*shop, item) != nullptr;
    return FindBazaarItem(other, item) != nullptr;
}

D3DCOLOR ItemColour(const CPartedItem& part, const CItemBaseData& item)
{
    // An enabled cell can still be grey: when the second list decides in Rebuild, availability is
    // not asked there, but it still counts for the colour here.
    return part.IsDisabled() || item.GetAvailable() == 0 ? kGrey : kWhite;
}

constexpr int kKindGoods = 16;
constexpr int kKindRecommend = 17;

// The tips of kinds 15 and 17 to 21: plain (also the rows'), priced.
struct SKindTips {
    int kind;
    E_DETAIL_INFO plain, priced;
};
// Kind 17 has the same tip in both columns. OpenHongShopTip relies on that to send it down the
// plain branch even when a price is wanted.
constexpr SKindTips kKindTips[] = {
    {15, DETAIL_INFO_CONSU_EXP, DETAIL_INFO_CONSU_GOLD},
    {21, DETAIL_INFO_LOTTERY_EXP, DETAIL_INFO_LOTTERY_GOLD},
    {kKindRecommend, DETAIL_INFO_RECOMMEND_EXP, DETAIL_INFO_RECOMMEND_EXP},
    {18, DETAIL_INFO_RECIPE_NOTE_EXP, DETAIL_INFO_RECIPE_NOTE_GOLD},
    {19, DETAIL_INFO_TREASURE_MAP_EXP, DETAIL_INFO_TREASURE_MAP_GOLD},
    {20, DETAIL_INFO_TREASURE_BOX_EXP, DETAIL_INFO_TREASURE_BOX_GOLD},
};

// The tip of a trade goods (kind 16) entry.
void OpenGoodsTip(const CItemBaseData& item, const RECT& screen, const DWORD* owner, EHongShopTip column, BOOL flag)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    const auto* other = dynamic_cast<const COtherItem*>(&item);
    // Only a COtherItem carries an average; another class shows 0. The casts below cut the
    // fraction, so an average of 12.7 is shown as 12.
    const float average = other ? other->GetAverageValue() : 0.0f;
    switch (column) {
    case EHongShopTip::Plain: {
        STradeGoldTipData data;
        data.goodsId = item.GetItemId();
        data.price = LONGLONG(average);
        data.priceKind = 1;
        tips.OpenDetailInfo(DETAIL_INFO_TRADE_GOLD, screen, data, owner);
        break;
    }
    case EHongShopTip::Priced: {
        STradeGoldThreeTipData data;
        data.goodsId = item.GetItemId();
        data.priceA = LONG(average);
        data.priceB = LONG(ClampUInt64To999999999(ULONGLONG(item.GetUnitPrice())));
        // Here priceB is for one piece and priceC for the whole stack, so 20 pieces at 300 give
        // 300 and 6000. Both are capped before they are narrowed to LONG.
        data.priceC = LONG(ClampUInt64To999999999(ULONGLONG(MultiplyPrice(item.GetUnitPrice(), item.GetCount()))));
        data.flag = flag ? 1 : 0;
        tips.OpenDetailInfo(DETAIL_INFO_TRADE_GOLD_THREE, screen, data, owner);
        break;
    }
    case EHongShopTip::Row: {
        STradeExhibitTipData data;
        data.goodsId = item.GetItemId();
        data.price = LONGLONG(average);
        tips.OpenDetailInfo(DETAIL_INFO_TRADE_EXHIBIT, screen, data, owner);
        break;
    }
    }
}

CDrawPrimitive* AddIcon(CRyDrawLink& list, const CItemBaseData& item, POINT at, UINT layer, D3DCOLOR colour)
{
    // An id that yields no still key gives a null primitive, which leaves the icon's part empty.
    SStillKey key;
    return MakeItemStillKey(DWORD(item.GetItemId()), &key) ? list.AddStillByKeyAt(key, at, layer, colour) : nullptr;
}

}  // namespace

CItemBaseData* FindHongShopItem(const CHongShopItemList& list, const CItemBaseData& item)
{
    const BOOL strict = list.GetStrictFlag();
    for (int i = 0; i < list.GetCount(); ++i) {
        CItemBaseData* entry = list.GetAt(i);
        if (entry->GetItemId() != item.GetItemId()) continue;
        // With the strict flag off, a search for key 9 accepts a countable entry of the same id
        // with key 7; with it on, only key 9 will do. The first match wins, so list order matters
        // for countable items.
        if (entry->GetItemKey() == item.GetItemKey() || (!strict && entry->IsCountable())) return entry;
    }
    return nullptr;
}

void OpenHongShopTip(const CItemBaseData& item, const RECT& screen, const DWORD* owner, EHongShopTip column, BOOL flag)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    const LONG id = item.GetItemId();
    const int kind = GetItemKind(id);
    const BOOL priced = column == EHongShopTip::Priced;
    // Equipment and ship parts are told by their class and leave before the kind is looked at,
    // because their tips take the item's own record and not just its id.
    if (const auto* equip = dynamic_cast<const CEquipItem*>(&item)) {
        if (priced)
            tips.OpenDetailInfo(DETAIL_INFO_EQUIP_GOLD, screen, SEquipGoldTipData(equip->GetEquipData()), owner);
        else
            tips.OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(equip->GetEquipData()), owner);
        return;
    }
    if (const auto* part = dynamic_cast<const CShipPartsItem*>(&item)) {
        if (priced)
            ShowShipPartsPriceDetailInfo(screen, part->GetPartsData(), owner);
        else
            ShowShipPartsDetailInfo(screen, part->GetPartsData(), owner);
        return;
    }
    if (kind == kKindGoods) {
        OpenGoodsTip(item, screen, owner, column, flag);
        return;
    }
    const auto* other = dynamic_cast<const COtherItem*>(&item);
    // Items that are not a COtherItem pass 0 as the value.
    const WORD value = WORD(other ? other->GetValue() : 0);
    for (const SKindTips& tip : kKindTips) {
        // In the rows kind 17 matches nothing, so the loop runs out and no tip opens.
        if (tip.kind != kind || (column == EHongShopTip::Row && kind == kKindRecommend)) continue;
        const E_DETAIL_INFO shown = priced ? tip.priced : tip.plain;
        // The data type handed over must fit the tip id. Unpriced tips and kind 17 go through
        // OpenItemTip, kinds 15 and 21 use the two-price data, and the rest use the single-price
        // data; a priced kind 18, for example, ends in the last branch.
        if (shown == DETAIL_INFO_RECOMMEND_EXP || !priced) {
            OpenItemTip(shown, screen, id, value, owner);
        } else if (shown == DETAIL_INFO_CONSU_GOLD || shown == DETAIL_INFO_LOTTERY_GOLD) {
            SItemTwoPriceTipData data;
            data.itemId = id;
            data.priceA = item.GetUnitPrice();
            data.skillId = value;
            data.flag = flag ? 1 : 0;
            tips.OpenDetailInfo(shown, screen, data, owner);
        } else {
            SItemPriceTipData data;
            data.itemId = id;
            data.price = item.GetUnitPrice();
            tips.OpenDetailInfo(shown, screen, data, owner);
        }
        return;
    }
}

CItemBaseData* FindBazaarItem(const CItemPtrList& list, const CItemBaseData& item)
{
    for (int i = 0; i < list.GetCount(); ++i) {
        CItemBaseData* entry = list.GetAt(i);
        // The key is compared for countable items as well, so two stacks of one id stay different
        // items here, unlike in FindHongShopItem without its strict flag.
        if (entry->GetItemId() == item.GetItemId() && entry->GetItemKey() == item.GetItemKey()) return entry;
    }
    return nullptr;
}

// ---- The grid ---------------------------------------------------------------------------------

CGridHongShopItem::CGridHongShopItem(CItemBaseData* item, DWORD index, BOOL enabled) : m_pItem(item)
{
    // Icon, frame, count by its bottom-right corner, state mark, special
    // mark.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}, {44, 44, 3}, {2, 2, 2}, {2, 30, 2}};
    // The count must match the table, and BuildParts addresses the parts by their position in it,
    // so a new part belongs at the end.
    SetPrims(kParts, 5);
    m_dwUser = index;
    SetDisabled(!enabled);
}

void CGridHongShopItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // The parts are made only when Place returns false; the old ones are cleared first so that
    // none stays beside its replacement.
    if (Place(cell, list)) return;
    ClearPrims();
    const CItemBaseData& item = *m_pItem;
    const D3DCOLOR colour = ItemColour(*this, item);
    GetPrim(0).primitive = AddIcon(*list, item, PartAt(*this, 0), 7, colour);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 7, colour);
    if (item.IsCountable())
        GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(item.GetCount()), PartAt(*this, 2), 7, colour);
    const BYTE badge = item.GetBadge();
    // Badges 1 and 2 share part 3 and badge 3 has part 4, so a cell shows at most one mark.
    if (badge == 1 || badge == 2)
        GetPrim(3).primitive = list->AddSpriteAt(badge == 1 ? kWornMark : kElsewhereMark, PartAt(*this, 3), 12, colour);
    if (badge == 3) GetPrim(4).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 4), 12, colour);
}

// Each class of the family ends the window in its own destructor: virtual calls made there still
// reach this class's overrides, which they no longer would from a base destructor.
CGridHongShopChild::~CGridHongShopChild() { EndFromDestructor(); }

BOOL CGridHongShopChild::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, EMode mode)
{
    // The mode is set before the base creates the window, so whatever runs during creation already
    // sees it.
    m_mode = mode;
    return CSelectGridChild::Create(rect, style, id, parent);
}

BOOL CGridHongShopChild::IsInOther(const CItemPtrList& other, const CItemBaseData& item) const
{
    return InHongShopList(other, item);
}

BOOL CListHongShopChild::IsInOther(const CItemPtrList& other, const CItemBaseData& item) const
{
    return InHongShopList(other, item);
}

CGridBazaarChild::~CGridBazaarChild() { EndFromDestructor(); }
CListBazaarChild::~CListBazaarChild() { EndFromDestructor(); }

void CGridHongShopChild::Rebuild(const CItemPtrList& list, const CItemPtrList* other)
{
    // The pointers and the cells are refilled in the same pass, which keeps index i the same entry
    // in both.
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_items.clear();
        const BOOL gridEnabled = IsWindowEnabled();
        for (int i = 0; i < list.GetCount(); ++i) {
            CItemBaseData* item = list.GetAt(i);
            m_items.push_back(item);
            // With the default limit of 3, two entries in the other list leave the choice to each
            // item's availability. From the third on only items already in the other list stay
            // enabled, so a full display can still be changed but takes no new ware.
            const BOOL decides = other && other->GetCount() >= OtherLimit();
            const BOOL enabled = gridEnabled && (decides ? IsInOther(*other, *item) : item->GetAvailable() != 0);
            AddItem(new CGridHongShopItem(item, DWORD(i), enabled));
        }
    });
}

void CGridHongShopChild::OnHoverItem(CSelectGridItem* item)
{
    RECT screen;
    // Leaving the cells, or a cell without a screen rectangle, closes the tip that belongs to this
    // child's owner slot.
    if (!item || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    // Belongings get the plain tip, the exhibit and the cart the priced one; the flag is set for
    // the exhibit alone.
    OpenHongShopTip(*static_cast<CGridHongShopItem*>(item)->GetItem(), screen, GetTipOwnerSlot(),
                    m_mode == MODE_BELONGINGS ? EHongShopTip::Plain : EHongShopTip::Priced, m_mode == MODE_EXHIBIT);
}

// ---- The list ---------------------------------------------------------------------------------

CListHongShopItem::CListHongShopItem(CItemBaseData* item, DWORD index, BOOL enabled) : m_pItem(item)
{
    // Icon, count, name, price caption, price, coin, special mark.
    static constexpr SPartDef kParts[] = {{0, 0, 0},   {44, 44, CItemParts::PART_BOTTOM_RIGHT},  {52, 6, 0},
                                          {92, 26, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0},
                                          {2, 30, 0}};
    SetPrims(kParts, 7);
    m_dwUser = index;
    SetDisabled(!enabled);
}

void CListHongShopItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // As in the grid's cells, a true result from Place means there is nothing to build.
    if (Place(rect, list)) return;
    ClearPrims();
    const CItemBaseData& item = *m_pItem;
    const D3DCOLOR colour = ItemColour(*this, item);
    GetPrim(0).primitive = AddIcon(*list, item, PartAt(*this, 0), 12, colour);
    if (item.IsCountable())
        GetPrim(1).primitive = list->AddNumber8RightAt(DWORD(item.GetCount()), PartAt(*this, 1), 12, colour);
    GetPrim(2).primitive = list->AddTextAt(item.GetName(), PartAt(*this, 2), 10, kWhite, -1);
    GetPrim(3).primitive = list->AddTextAt(FormatGameMessage(kPriceCaption), PartAt(*this, 3), 10, colour, -1);
    GetPrim(4).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(item.GetUnitPrice())), PartAt(*this, 4), 10, colour);
    GetPrim(5).primitive = list->AddSpriteAt(kCoin, PartAt(*this, 5), 10, colour);
    if (item.GetBadge() == 3) GetPrim(6).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 6), 12, colour);
}

CListHongShopChild::~CListHongShopChild() { EndFromDestructor(); }

int CListHongShopChild::RowWidth(const CItemBaseData& item)
{
    // A name 150 wide needs 202 and still gets 244; one 220 wide gets 272.
    return std::max<int>(MIN_ROW_WIDTH, MeasureTextWidth(item.GetName()) + NAME_X);
}

void CListHongShopChild::Rebuild(const CItemPtrList& list, const CItemPtrList* other)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_items.clear();
        const BOOL listEnabled = IsWindowEnabled();
        for (int i = 0; i < list.GetCount(); ++i) {
            CItemBaseData* item = list.GetAt(i);
            m_items.push_back(item);
            // The limit is the fixed 8 of this class and not a virtual call as in the grid, so a
            // derived list can change only how items are compared.
            const BOOL decides = other && other->GetCount() >= OTHER_LIMIT;
            const BOOL enabled = listEnabled && (decides ? IsInOther(*other, *item) : item->GetAvailable() != 0);
            AddItem(new CListHongShopItem(item, DWORD(i), enabled), RowWidth(*item));
        }
    });
}

void CListHongShopChild::OnHoverItem(CSelectListItem* item)
{
    RECT screen;
    if (!item || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    // The flag is read only for priced tips, so its value has no effect on a row.
    OpenHongShopTip(*static_cast<CListHongShopItem*>(item)->GetItem(), screen, GetTipOwnerSlot(), EHongShopTip::Row,
                    FALSE);
}
