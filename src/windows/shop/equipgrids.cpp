/*
 * Draws equipment records as list rows and grid cells and picks the detail tip for the one under
 * the cursor. A SetList call takes the record pointers out of the window's list and makes one item
 * per pointer, so an item's user value and the child's m_list stay in step. BuildParts later turns
 * the record into primitives at the offsets fixed in the item's constructor. Hovering hands the
 * record to OpenEquipRecordTip, which chooses the tip kind and the data type that goes with it.
 */
#include "windows/shop/equipgrids.h"

#include <algorithm>

#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "ui/itemparts.h"
#include "windows/common/primitivetags.h"

using namespace equipgrid;

namespace {

using windraw::PartAt;

constexpr DWORD kCoin = 340;
constexpr DWORD kCellFrame = 593;

D3DCOLOR Colour(LONG selectable) { return selectable ? kWhite : kGrey; }

// Returns null when the item id yields no still key; the image part then stays empty while the
// other parts are still drawn.
CDrawPrimitive* AddImage(CRyDrawLink& list, LONG itemId, POINT at, UINT layer, D3DCOLOR colour)
{
    SStillKey key;
    return MakeItemStillKey(DWORD(itemId), &key) ? list.AddStillByKeyAt(key, at, layer, colour) : nullptr;
}

// The vector borrows the records and owns none, so a record deleted from the list leaves a
// dangling pointer here until the next SetList.
std::vector<CEquipData*> Pointers(const CEquipDataList& list)
{
    std::vector<CEquipData*> out;
    out.reserve(std::size_t(list.GetCount()));
    for (int i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
    return out;
}

// Refills a child with one item per record, keeping the scroll positions
// within the new ends.
template <class Child, class Item>
void Refill(Child& child, std::vector<CEquipData*>& own, const CEquipDataList& list)
{
    // The pointers are replaced in the same callback that adds the items, so index i means the
    // same record in both. GetRecord relies on this when a click brings the index back.
    RefillItems(child, ERefillSelection::Clear, [&] {
        own = Pointers(list);
        for (DWORD i = 0; i < own.size(); ++i) child.AddItem(new Item(own[i], i));
    });
}

template <class Item>
void HoverTip(CRyBaseWindow& child, Item* item, BOOL shopList)
{
    RECT screen;
    // Without an item, or without a screen rectangle to place the tip against, the tip of this
    // owner is closed instead.
    if (!item || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(child.GetTipOwnerSlot());
        return;
    }
    OpenEquipRecordTip(*item->GetData(), screen, child.GetTipOwnerSlot(), shopList);
}

}  // namespace

// The group decides first: 0 and 3 are settled there, and 1 and 2 stop only for the shop's list.
// What is left goes by kind. A group 1 record of kind 19 thus gives no tip in the list but the
// treasure map tip in a grid, while a group 3 record of kind 19 gives none in either.
E_DETAIL_INFO GetEquipRecordTipKind(LONG itemId, BOOL shopList)
{
    const int group = GetItemKindGroup(itemId);
    const int kind = GetItemKind(itemId);
    switch (group) {
    case 0: return DETAIL_INFO_EQUIP;
    case 3:
        if (kind == 15) return DETAIL_INFO_CONSU_EXP;
        if (kind == 21) return DETAIL_INFO_LOTTERY_EXP;
        return DETAIL_INFO_NONE;
    case 1:
    case 2:
        if (shopList) return DETAIL_INFO_NONE;
        break;
    default: break;
    }
    switch (kind) {
    case 18: return DETAIL_INFO_RECIPE_NOTE_EXP;
    case 19: return DETAIL_INFO_TREASURE_MAP_EXP;
    case 20: return DETAIL_INFO_TREASURE_BOX_EXP;
    default: return DETAIL_INFO_ITEM;
    }
}

void OpenEquipRecordTip(const CEquipData& record, const RECT& screen, const DWORD* owner, BOOL shopList)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    const E_DETAIL_INFO kind = GetEquipRecordTipKind(record.m_nItemId, shopList);
    switch (kind) {
    case DETAIL_INFO_NONE: return;
    case DETAIL_INFO_EQUIP: tips.OpenDetailInfo(kind, screen, SEquipTipData(record), owner); return;
    case DETAIL_INFO_ITEM: {
        SItemTipData data;
        data.itemId = record.m_nItemId;
        tips.OpenDetailInfo(kind, screen, data, owner);
        return;
    }
    // The remaining kinds share one data type, with the skill id read from m_wAttr7. A kind newly
    // returned by GetEquipRecordTipKind lands here unless it gets its own case.
    default: {
        SItemSkillTipData data;
        data.itemId = record.m_nItemId;
        data.skillId = record.m_wAttr7;
        tips.OpenDetailInfo(kind, screen, data, owner);
        return;
    }
    }
}

// ---- The shop's list ---------------------------------------------------------------------------

CListEquipItem::CListEquipItem(const CEquipData* data, DWORD index) : m_pData(data)
{
    // Image, special mark, name, price by its bottom-right corner, coin.
    static constexpr SPartDef kParts[] = {
        {0, 0, 0}, {2, 30, 0}, {52, 6, 0}, {224, 42, CItemParts::PART_BOTTOM_RIGHT}, {228, 26, 0}};
    // The order of kParts is the index BuildParts uses with GetPrim and PartAt, so the two must
    // change together. The price ends at x 224, which leaves 4 before the coin at 228.
    SetPrims(kParts, 5);
    m_dwUser = index;
    SetDisabled(!data->m_nAvailable);
}

void CListEquipItem::BuildParts(const RECT& rect, CRyDrawLink* list)
{
    // When Place returns true the primitives are not rebuilt, so a change in the record shows only
    // once the parts are built anew or SetList makes new items.
    if (Place(rect, list)) return;
    ClearPrims();
    const CEquipData& data = *m_pData;
    const D3DCOLOR colour = Colour(data.m_nAvailable);
    GetPrim(0).primitive = AddImage(*list, data.m_nItemId, PartAt(*this, 0), 12, colour);
    // The low four bits of m_byAttr1 call for the special mark.
    if (data.m_byAttr1 & 0x0F) GetPrim(1).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 1), 12, colour);
    GetPrim(2).primitive = list->AddTextAt(data.GetItemName(), PartAt(*this, 2), 10, colour, -1);
    GetPrim(3).primitive =
        list->AddGold8RightAt(int(ClampInt64To999999999(data.m_llUnitPrice)), PartAt(*this, 3), 10, colour);
    GetPrim(4).primitive = list->AddSpriteAt(kCoin, PartAt(*this, 4), 10, colour);
    SetDisabled(!data.m_nAvailable);
}

// Called here because in a base destructor m_list would be gone and virtual calls would no longer
// reach this class.
CListEquipChild::~CListEquipChild() { EndFromDestructor(); }

int CListEquipChild::RowWidth(const CEquipData& data)
{
    // The name starts at NAME_X, so a name 150 wide needs 202 and gets the minimum of 244, while
    // one 200 wide makes the row 252.
    return std::max<int>(MIN_ROW_WIDTH, MeasureTextWidth(data.GetItemName()) + NAME_X);
}

void CListEquipChild::SetList(const CEquipDataList& list)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_list = Pointers(list);
        for (DWORD i = 0; i < m_list.size(); ++i) AddItem(new CListEquipItem(m_list[i], i), RowWidth(*m_list[i]));
    });
}

void CListEquipChild::OnHoverItem(CSelectListItem* item) { HoverTip(*this, static_cast<CListEquipItem*>(item), TRUE); }

// ---- The traded items' grid ----------------------------------------------------------------------

CGridEquipTradeItem::CGridEquipTradeItem(const CEquipData* data, DWORD index) : m_pData(data)
{
    // Image, special mark, worn mark, count, cell frame.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 30, 2}, {2, 2, 2}, {44, 44, 3}, {2, 2, 0}};
    SetPrims(kParts, 5);
    m_dwUser = index;
    SetDisabled(!data->m_nAvailable);
}

void CGridEquipTradeItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CEquipData& data = *m_pData;
    const D3DCOLOR colour = Colour(data.m_nAvailable);
    GetPrim(0).primitive = AddImage(*list, data.m_nItemId, PartAt(*this, 0), 7, colour);
    if (data.m_byAttr1 & 0x0F) GetPrim(1).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 1), 12, colour);
    // Above 15 means a bit of the high half is set: 0x10 gives the worn mark alone, 0x03 the
    // special mark alone and 0x13 both.
    if (data.m_byAttr1 > 15) GetPrim(2).primitive = list->AddSpriteAt(kWornMark, PartAt(*this, 2), 12, colour);
    if (data.IsCountable())
        GetPrim(3).primitive = list->AddNumber8RightAt(DWORD(data.GetCount()), PartAt(*this, 3), 12, colour);
    GetPrim(4).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 4), 6, kWhite);
    SetDisabled(!data.m_nAvailable);
}

CGridEquipTradeChild::~CGridEquipTradeChild() { EndFromDestructor(); }

void CGridEquipTradeChild::SetList(const CEquipDataList& list)
{
    Refill<CGridEquipTradeChild, CGridEquipTradeItem>(*this, m_list, list);
}

void CGridEquipTradeChild::OnHoverItem(CSelectGridItem* item)
{
    HoverTip(*this, static_cast<CGridEquipTradeItem*>(item), FALSE);
}

// ---- The held items' grid ----------------------------------------------------------------------

CGridEquipHaveItem::CGridEquipHaveItem(const CEquipData* data, DWORD index) : m_pData(data)
{
    // Image, count, special mark, worn mark.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {44, 44, 3}, {2, 30, 2}, {2, 2, 2}};
    // The part order differs from the trade grid's: the count is part 1 here and part 3 there, so
    // indices cannot be carried over between the two BuildParts.
    SetPrims(kParts, 4);
    m_dwUser = index;
}

void CGridEquipHaveItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CEquipData& data = *m_pData;
    // Held items are drawn in white throughout; m_nAvailable is not consulted here.
    GetPrim(0).primitive = AddImage(*list, data.m_nItemId, PartAt(*this, 0), 7, kWhite);
    if (data.IsCountable())
        GetPrim(1).primitive = list->AddNumber8RightAt(DWORD(data.GetCount()), PartAt(*this, 1), 12, kWhite);
    if (data.m_byAttr1 & 0x0F) GetPrim(2).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 2), 12, kWhite);
    if (data.m_byAttr1 > 15) GetPrim(3).primitive = list->AddSpriteAt(kWornMark, PartAt(*this, 3), 12, kWhite);
}

CGridEquipHaveChild::~CGridEquipHaveChild() { EndFromDestructor(); }

void CGridEquipHaveChild::SetList(const CEquipDataList& list)
{
    Refill<CGridEquipHaveChild, CGridEquipHaveItem>(*this, m_list, list);
}

void CGridEquipHaveChild::OnHoverItem(CSelectGridItem* item)
{
    HoverTip(*this, static_cast<CGridEquipHaveItem*>(item), FALSE);
}
