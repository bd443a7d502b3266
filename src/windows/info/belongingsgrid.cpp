/*
 * Turns item wrappers into grid cells, markers and detail tips. The belongings window clones a
 * wrapper, stamps the clone with its badge and passes the list to SetItems, which makes one cell
 * per wrapper through the virtual MakeCell. A cell reads icon, count and badge from its wrapper
 * when it is built. Grid and cells hold bare pointers, so the wrappers must live until the next
 * SetItems or the end of the grid. Hovering leads to OpenItemTip, which decides by kind group
 * first and by kind second.
 */
#include "windows/info/belongingsgrid.h"

#include "data/rulehelpers.h"
#include "draw2d/stillcache.h"
#include "hud/tips/detailinfo.h"
#include "hud/tips/equiptips.h"
#include "hud/tips/itemtips.h"
#include "hud/tips/shiptips.h"
#include "ui/itemparts.h"
#include "windows/common/primitivetags.h"
#include "windows/common/shipparttips.h"

IMPLEMENT_DYNAMIC(CGridBelongingsChild, CSelectGridChild)
IMPLEMENT_DYNAMIC(CGridDumpChild, CGridBelongingsChild)

namespace {

using windraw::PartAt;

constexpr DWORD kCellFrame = 593;
constexpr DWORD kWornMark = 207;
constexpr DWORD kElsewhereMark = 208;
constexpr DWORD kSpecialMark = 206;
constexpr int kKindShipClaim = 12;

// The tips of the group 3 and 4 kinds: plain and explaining; whether the
// data carries the value.
struct SKindTip {
    int kind;
    E_DETAIL_INFO plain, explained;
    bool withValue;
};
// OpenItemTip looks a kind up here; one without a row falls through to the general item tip. Kinds
// 15 and 21 differ in the plain tip but share the explaining one.
constexpr SKindTip kKindTips[] = {
    {15, DETAIL_INFO_CONSU, DETAIL_INFO_CONSU_EXP, true},
    {21, DETAIL_INFO_LOTTERY, DETAIL_INFO_CONSU_EXP, true},
    {17, DETAIL_INFO_RECOMMEND, DETAIL_INFO_RECOMMEND_EXP, false},
    {18, DETAIL_INFO_RECIPE_NOTE, DETAIL_INFO_RECIPE_NOTE_EXP, true},
    {19, DETAIL_INFO_TREASURE_MAP, DETAIL_INFO_TREASURE_MAP_EXP, true},
    {20, DETAIL_INFO_TREASURE_BOX, DETAIL_INFO_TREASURE_BOX_EXP, true},
};

}  // namespace

std::unique_ptr<CItemBaseData> CloneHaveItem(const CItemBaseData* source)
{
    // Callers must test the result: null stands both for no source and for a group 2 item.
    if (!source || GetItemKindGroup(source->GetItemId()) == 2) return nullptr;
    return CreateItemCopy(source);
}

BYTE GetHaveItemBadge(CItemBaseData& item, LONG viewedShipId)
{
    const LONG id = item.GetItemId();
    switch (GetItemKindGroup(id)) {
    case 0:
        if (const auto* equip = dynamic_cast<const CEquipItem*>(&item)) {
            // The high four bits are tested first and win: 0x12 gives 1, 0x02 gives 3 and 0x00
            // gives 0.
            const BYTE state = equip->GetEquipData().m_byAttr1;
            if (state & 0xF0) return 1;
            if (state & 0x0F) return 3;
        }
        return 0;
    case 1:
        if (auto* part = dynamic_cast<CShipPartsItem*>(&item)) {
            CShipPartsData& data = part->GetPartsData();
            // The reference ship must be set before the fitted tests below. This writes into the
            // item itself, which is why the parameter is not const.
            data.SetReferenceShipId(viewedShipId);
            if (!data.IsFitted()) return 0;
            return data.IsFittedOnReference() ? 1 : 2;
        }
        return 0;
    // A ship claim borrows marker 1 when its available count is 0.
    case 4: return GetItemKind(id) == kKindShipClaim && item.GetAvailable() == 0 ? 1 : 0;
    default: return 0;
    }
}

// ---- Cells ----------------------------------------------------------------------------------------

CGridBelongingsItem::CGridBelongingsItem(CItemBaseData* item) : m_pItem(item)
{
    // Icon, frame, count (by its bottom-right corner), state marker,
    // special marker.
    static constexpr SPartDef kParts[] = {{0, 0, 6}, {2, 2, 0}, {44, 44, 3}, {2, 2, 2}, {2, 30, 2}};
    // The order fixes the indices that BuildIn uses with GetPrim and PartAt, so a part moved here
    // must be moved there too.
    SetPrims(kParts, 5);
}

void CGridBelongingsItem::BuildIn(const RECT& cell, CRyDrawLink* list, D3DCOLOR colour, BOOL stateMarks)
{
    // When Place reports success the existing parts stay. Otherwise they are cleared and built
    // anew, so a part whose condition no longer holds is not added again.
    if (Place(cell, list)) return;
    ClearPrims();
    const CItemBaseData& item = *m_pItem;
    SStillKey key;
    // Without a still key only the icon is left out; the frame and the rest are still drawn.
    if (MakeItemStillKey(DWORD(item.GetItemId()), &key))
        GetPrim(0).primitive = list->AddStillByKeyAt(key, PartAt(*this, 0), 7, colour);
    GetPrim(1).primitive = list->AddSpriteAt(kCellFrame, PartAt(*this, 1), 7, colour);
    if (item.IsCountable())
        GetPrim(2).primitive = list->AddNumber8RightAt(DWORD(item.GetCount()), PartAt(*this, 2), 7, colour);
    const BYTE badge = item.GetBadge();
    // Badges 1 and 2 exclude each other and share part 3. Badge 3 has its own part and ignores
    // stateMarks.
    if (stateMarks && (badge == 1 || badge == 2))
        GetPrim(3).primitive = list->AddSpriteAt(badge == 1 ? kWornMark : kElsewhereMark, PartAt(*this, 3), 12, colour);
    if (badge == 3) GetPrim(4).primitive = list->AddSpriteAt(kSpecialMark, PartAt(*this, 4), 12, colour);
}

void CGridBelongingsItem::BuildParts(const RECT& cell, CRyDrawLink* list) { BuildIn(cell, list, kWhite, TRUE); }

CGridDumpItem::CGridDumpItem(CItemBaseData* item, BOOL enabled) : CGridBelongingsItem(item), m_bEnabled(enabled)
{
    // Clickability is settled once, here, after m_bEnabled has been initialised; the colour is
    // worked out again at each build.
    SetDisabled(IsGreyed());
}

BOOL CGridDumpItem::IsGreyed() const
{
    const CItemBaseData& item = *GetItem();
    // With m_bEnabled FALSE, a claim with 1 available is grey while a consumable with 1 available
    // stays white.
    return item.GetAvailable() == 0 || (!m_bEnabled && GetItemKind(item.GetItemId()) == kKindShipClaim);
}

void CGridDumpItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    // A claim that is grey only because claims are left out still has something available, so it
    // gets no state marker.
    BuildIn(cell, list, IsGreyed() ? kGrey : kWhite, GetItem()->GetAvailable() == 0);
}

// ---- Grids ----------------------------------------------------------------------------------------

CGridBelongingsChild::~CGridBelongingsChild() { EndFromDestructor(); }
// Runs while the object is still a CGridDumpChild; the base destructor then calls
// EndFromDestructor a second time.
CGridDumpChild::~CGridDumpChild() { EndFromDestructor(); }

void CGridBelongingsChild::SetItems(const CHaveItemList& list)
{
    RefillItems(*this, ERefillSelection::Clear, [&] {
        m_items.clear();
        for (int i = 0; i < list.GetCount(); ++i) m_items.push_back(list.GetAt(i));
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            // MakeCell is virtual, so in a dump grid the cells take the m_bEnabled value in force
            // at this moment.
            CSelectGridItem* cell = MakeCell(m_items[i]);
            cell->SetUserData(DWORD(i));
            AddItem(cell);
        }
    });
}

CItemBaseData* CGridBelongingsChild::GetEntry(DWORD index) const
{
    // The index is unsigned, so -1 converted to DWORD is also out of range and gives null.
    return index < m_items.size() ? m_items[index] : nullptr;
}

void CGridBelongingsChild::OpenItemTip(const CItemBaseData& item, const RECT& screen, const DWORD* owner,
                                       BOOL explained)
{
    CDetailInfoManager& tips = GetDetailInfoManager();
    const LONG id = item.GetItemId();
    const int group = GetItemKindGroup(id);
    const int kind = GetItemKind(id);
    // Nothing can be shown for an empty id or group 2, so a tip this owner still has open is
    // closed.
    if (id == 0 || group == 2) {
        tips.CloseForOwner(owner);
        return;
    }
    if (group == 0) {
        if (const auto* equip = dynamic_cast<const CEquipItem*>(&item))
            tips.OpenDetailInfo(DETAIL_INFO_EQUIP, screen, SEquipTipData(equip->GetEquipData()), owner);
        return;
    }
    if (group == 1) {
        if (const auto* part = dynamic_cast<const CShipPartsItem*>(&item))
            ShowShipPartsDetailInfo(screen, part->GetPartsData(), owner);
        return;
    }
    // Ship claims are handled before the table because their tip needs the ship name and the
    // claim's values.
    if (kind == kKindShipClaim) {
        const auto* claim = dynamic_cast<const CShipClaim*>(&item);
        if (!claim) return;
        SShipClaimTipData data;
        data.shipName = claim->GetShipName();
        data.shipKindId = LONG(claim->GetClaimValue1());
        for (int i = 0; i < SHIP_CLAIM_VALUES; ++i) data.values[i] = claim->GetValue(i);
        tips.OpenDetailInfo(DETAIL_INFO_SHIP_CLAIM, screen, data, owner);
        return;
    }
    const auto* other = dynamic_cast<const COtherItem*>(&item);
    for (const SKindTip& tip : kKindTips) {
        if (tip.kind != kind) continue;
        const E_DETAIL_INFO shown = explained ? tip.explained : tip.plain;
        if (tip.withValue) {
            SItemSkillTipData data;
            data.itemId = id;
            // The value is cut to 16 bits; a wrapper that is not a COtherItem gives 0.
            data.skillId = WORD(other ? other->GetValue() : 0);
            tips.OpenDetailInfo(shown, screen, data, owner);
        } else {
            SItemTipData data;
            data.itemId = id;
            tips.OpenDetailInfo(shown, screen, data, owner);
        }
        return;
    }
    SItemTipData data;
    data.itemId = id;
    tips.OpenDetailInfo(DETAIL_INFO_ITEM, screen, data, owner);
}

void CGridBelongingsChild::OnHoverItem(CSelectGridItem* item)
{
    RECT screen;
    // Leaving the cells, or a cell without a screen rectangle, closes the tip.
    if (!item || !item->GetScreenRect(&screen)) {
        GetDetailInfoManager().CloseForOwner(GetTipOwnerSlot());
        return;
    }
    // The cast holds as long as each MakeCell override returns a class derived from
    // CGridBelongingsItem.
    OpenItemTip(*static_cast<CGridBelongingsItem*>(item)->GetItem(), screen, GetTipOwnerSlot(), ExplainsTips());
}
