#include "windows/shop/hongshopgrids.h"

#include <algorithm>

#include "data/formatmsg.h"
#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "ui/itemparts.h"

IMPLEMENT_DYNAMIC(CGridHongShopChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CListHongShopChild, CListBaseChild)

namespace {

constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
constexpr D3DCOLOR kGrey = 0xFF909090;
constexpr DWORD kCellFrame = 593;
constexpr DWORD kWornMark = 207;
constexpr DWORD kElsewhereMark = 208;
constexpr DWORD kSpecialMark = 206;
constexpr DWORD kCoin = 340;
constexpr DWORD kPriceCaption = 512;

POINT PartAt(CPartedItem& item, int index)
{
    POINT at;
    item.GetPrimPos(&at, index);
    return at;
}

D3DCOLOR ItemColour(const CPartedItem& part, const CItemBaseData& item)
{
    return part.IsDisabled() || item.GetAvailable() == 0 ? kGrey : kWhite;
}

CDrawPrimitive* AddIcon(CRyDrawLink& list, const CItemBaseData& item, POINT at, UINT layer, D3DCOLOR colour)
{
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
        if (entry->GetItemKey() == item.GetItemKey() || (!strict && entry->IsCountable())) return entry;
    }
    return nullptr;
}

BOOL IsHongShopItemSelectable(const CItemBaseData& item, const CHongShopItemList* other, int limit)
{
    if (other && other->GetCount() >= limit) return FindHongShopItem(*other, item) != nullptr;
    return item.GetAvailable() != 0;
}

// ---- The grid ---------------------------------------------------------------------------------

CGridHongShopItem::CGridHongShopItem(CItemBaseData* item, DWORD index, BOOL enabled) : m_pItem(item)
{
    // Icon, frame, count by its bottom-right corner, state mark, special
    // mark.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}, {44, 44, 3}, {2, 2, 2}, {2, 30, 2}};
    SetPrims(kParts, 5);
    m_dwUser = index;
    SetDisabled(!enabled);
}

void CGridHongShopItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    const CItemBaseData& item = *m_pItem;
    const D3DCOLOR colour = ItemColour(*this, item);
    GetPrim(0).primitive = AddIcon(*list, item, PartAt(*this, 0), 7, colour);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 7, colour);
    if (item.IsCountable())
        GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(item.GetCount()), PartAt(*this, 2), 7, colour);
    const BYTE badge = item.GetBadge();
    if (badge == 1 || badge == 2)
        GetPrim(3).primitive = list->AddSpriteAt(badge == 1 ? kWornMark : kElsewhereMark, PartAt(*this, 3), 12, colour);
    if (badge == 3) GetPrim(4).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 4), 12, colour);
}

CGridHongShopChild::~CGridHongShopChild() { EndFromDestructor(); }

BOOL CGridHongShopChild::Create(const RECT& rect, DWORD style, int id, CDxWindow* parent, EMode mode)
{
    m_mode = mode;
    return CSelectGridChild::Create(rect, style, id, parent);
}

void CGridHongShopChild::Rebuild(const CHongShopItemList& list, const CHongShopItemList* other)
{
    SChildViewState view;
    GetViewState(&view);
    RemoveAllItems();
    m_items.clear();
    const BOOL gridEnabled = IsWindowEnabled();
    for (int i = 0; i < list.GetCount(); ++i) {
        CItemBaseData* item = list.GetAt(i);
        m_items.push_back(item);
        const BOOL enabled = gridEnabled && IsHongShopItemSelectable(*item, other, OTHER_LIMIT);
        AddItem(new CGridHongShopItem(item, DWORD(i), enabled));
    }
    view.selection = -1;
    SetViewState(view);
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
    return std::max<int>(MIN_ROW_WIDTH, MeasureTextWidth(item.GetName()) + NAME_X);
}

void CListHongShopChild::Rebuild(const CHongShopItemList& list, const CHongShopItemList* other)
{
    SChildViewState view;
    GetViewState(&view);
    RemoveAllItems();
    m_items.clear();
    const BOOL listEnabled = IsWindowEnabled();
    for (int i = 0; i < list.GetCount(); ++i) {
        CItemBaseData* item = list.GetAt(i);
        m_items.push_back(item);
        const BOOL enabled = listEnabled && IsHongShopItemSelectable(*item, other, OTHER_LIMIT);
        AddItem(new CListHongShopItem(item, DWORD(i), enabled), RowWidth(*item));
    }
    view.selection = -1;
    SetViewState(view);
}
