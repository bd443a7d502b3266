/*
 * Builds the three parts shared by goods cells and keeps them in the tint and disabled state of
 * the record's m_nFlag, rebuilding them only when Place reports that the existing parts cannot
 * simply be kept.
 */
#include "windows/common/tradecell.h"

#include "draw2d/stillcache.h"
#include "windows/common/primitivetags.h"

using namespace tradecolours;

namespace {

using windraw::PartAt;

constexpr DWORD kHitMoves = CItemParts::PART_HITTEST | CItemParts::PART_MOVES;
constexpr DWORD kCorner = CItemParts::PART_BOTTOM_RIGHT | CItemParts::PART_MOVES;

}  // namespace

CDrawPrimitive* AddGoodsStill(CRyDrawLink& list, LONG goodsId, POINT at, UINT layer, D3DCOLOR colour)
{
    SStillKey key;
    if (!MakeItemStillKey(DWORD(goodsId), &key)) return nullptr;
    return list.AddStillByKeyAt(key, at, layer, colour);
}

CGridTradeItem::CGridTradeItem(DWORD index)
{
    // The rows stand in the order of PART_IMAGE, PART_NUMBER and PART_FRAME, since those values
    // index the parts later.
    static constexpr SPartDef kParts[] = {{0, 0, kHitMoves}, {44, 44, kCorner}, {2, 2, 0}};
    m_dwUser = index;
    SetPrims(kParts, PART_COUNT);
}

CGridTradeItem::CGridTradeItem(const CTradeShipData* data, DWORD index) : CGridTradeItem(index)
{
    m_pData = data;
    SetDisabled(!data->m_nFlag);
}

void BuildGoodsCellParts(CPartedItem& item, CRyDrawLink* list, LONG goodsId, DWORD number, D3DCOLOR colour)
{
    using Item = CGridTradeItem;
    item.GetPrim(Item::PART_IMAGE).primitive = AddGoodsStill(*list, goodsId, PartAt(item, Item::PART_IMAGE), 7, colour);
    item.GetPrim(Item::PART_NUMBER).primitive =
        list->AddNumber8RightAt(number, PartAt(item, Item::PART_NUMBER), 7, colour);
    item.GetPrim(Item::PART_FRAME).primitive =
        list->AddSpriteAt(Item::CELL_FRAME_SPRITE, PartAt(item, Item::PART_FRAME), 6, colour);
}

void CGridTradeItem::BuildParts(const RECT& cell, CRyDrawLink* list)
{
    if (Place(cell, list)) return;
    ClearPrims();
    BuildGoodsCellParts(*this, list, m_pData->m_nGoodsId, DWORD(m_pData->GetUnitsWithHeld()),
                        m_pData->m_nFlag ? kWhite : kGrey);
    // The flag is read again at each rebuild because the record is held by pointer and may have
    // changed since construction; it must therefore outlive the cell.
    SetDisabled(!m_pData->m_nFlag);
}
