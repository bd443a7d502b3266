// The goods cell of the trade and cargo grids: the goods image, the number
// at the bottom right and the cell frame, white or grey. The trade windows'
// cargo grid shows a fleet entry's units in it; the cargo windows derive
// their cells from it and show a hold entry's quantity.
#pragma once

#include "game/model/marketgoods.h"
#include "ui/selectgrid.h"

namespace tradecolours {
inline constexpr D3DCOLOR kWhite = 0xFFFFFFFF;
inline constexpr D3DCOLOR kGrey = 0xFF909090;
inline constexpr D3DCOLOR kRed = 0xFFFF8080;
inline constexpr D3DCOLOR kDarkRed = 0xFF804040;
}  // namespace tradecolours

// The goods image of an item at a point (nothing when the goods has none).
CDrawPrimitive* AddGoodsStill(CRyDrawLink& list, LONG goodsId, POINT at, UINT layer, D3DCOLOR colour);

// The three first parts of every goods cell: the image and the number in
// layer 7, the frame in layer 6, all in the colour.
void BuildGoodsCellParts(CPartedItem& item, CRyDrawLink* list, LONG goodsId, DWORD number, D3DCOLOR colour);

class CGridTradeItem : public CSelectGridItem {
public:
    enum { PART_IMAGE = 0, PART_NUMBER = 1, PART_FRAME = 2, PART_COUNT = 3 };
    enum : DWORD { CELL_FRAME_SPRITE = 593 };

    CGridTradeItem(const CTradeShipData* data, DWORD index);
    void BuildParts(const RECT& cell, CRyDrawLink* list) override;
    const CTradeShipData* GetData() const { return m_pData; }

protected:
    // A cell of the goods part table for a record the derived cell keeps.
    explicit CGridTradeItem(DWORD index);

private:
    const CTradeShipData* m_pData = nullptr;
};
